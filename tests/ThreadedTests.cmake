# The test files whose tests run threads: HTTP workers, the network thread, the event sink's
# writer and sender, the local ad network, the sound preparer, an audio device, the simulator's
# jobs, a loopback server, or a game process of their own. Every headless game world starts the
# event sink and the ad network, so a file that builds one (through gameplay/BoardFixture.h or
# the fixtures built on it) belongs here too. Their tests carry the ctest label `threads`, which
# `make test-tsan` runs under ThreadSanitizer. Suites are read from these files, so a new test
# in one of them is labelled without touching this list. A file that includes a fixture or
# support header that starts threads (see the markers below) is found without being listed.
set(ZORBLY_THREADED_TEST_FILES
  ads/AdFlowsTest.cpp
  ads/AdQualityTest.cpp
  ads/AdapterEventsTest.cpp
  ads/AdsPreview.cpp
  ads/FullScreenAdsTest.cpp
  ads/HeaderBiddingTest.cpp
  ads/RequestLoopsTest.cpp
  analytics/GameEventsTest.cpp
  analytics/RemoteConfigTest.cpp
  analytics/SpendEventsTest.cpp
  app/CollectorKillTest.cpp
  app/DeterminismTest.cpp
  app/DriverScriptTest.cpp
  app/HeadlessSoundTest.cpp
  app/ReplayTest.cpp
  app/SimTest.cpp
  app/StartupTest.cpp
  engine/MainThreadQueueTest.cpp
  engine/audio/AudioDeviceTest.cpp
  engine/audio/SoundBankTest.cpp
  gameplay/BoardTest.cpp
  gameplay/BoosterTest.cpp
  gameplay/LifecycleTest.cpp
  gameplay/PlayEffectsTest.cpp
  gameplay/SavedGameTest.cpp
  platform/HttpTest.cpp
  progression/ChooseSkinTest.cpp
  progression/DailyFeaturesTest.cpp
  progression/DamagedCountersTest.cpp
  progression/PiggyBankTest.cpp
  progression/SpinWheelTest.cpp
  screens/EndAndOffersTest.cpp
  screens/FlowScreensTest.cpp
  screens/GameScreenTest.cpp
  screens/PlayerCloseTest.cpp
  screens/ScreenPreview.cpp
  services/EventSinkTest.cpp
  services/IpLookupTest.cpp
  services/PromoIconsTest.cpp
  social/CrossPromotionTest.cpp
  social/LeaderboardTest.cpp
  social/ShareCardTest.cpp
  social/SupportDeskTest.cpp)

# A gtest filter that picks the suites of those files (plain and parameterised, `Prefix/Suite`),
# one discovery with it and one with the rest, so the suite stays a single test binary.
function(zorbly_discover_tests_by_threads target)
  set(suites "")
  set(files "")
  # Files that start threads through the usual ways in, listed or not.
  set(markers "gameplay/BoardFixture\\.h|PlayFixture\\.h|RewardTestSupport\\.h|AdsTestSupport\\.h|support/GameProcess\\.h|support/LoopbackServer\\.h|std::thread|HttpWorker|makeHeadlessGame|ZORBLY_BINARY")
  file(GLOB_RECURSE all_tests RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Preview.cpp)
  list(FILTER all_tests EXCLUDE REGEX "^(server|live)/")
  set(threaded ${ZORBLY_THREADED_TEST_FILES})
  foreach(name ${all_tests})
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name} hits REGEX "${markers}")
    if(hits)
      list(APPEND threaded ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES threaded)
  foreach(name ${threaded})
    set(file ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "tests/ThreadedTests.cmake names ${name}, which is not in tests/")
    endif()
    list(APPEND files ${file})
    file(STRINGS ${file} lines REGEX "^TEST(_F|_P)?\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^TEST(_F|_P)?\\( *([A-Za-z0-9_]+).*" "\\2" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  # A suite added to one of these files reconfigures, so it is labelled before it runs.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  set(patterns "")
  foreach(suite ${suites})
    list(APPEND patterns "${suite}.*" "*/${suite}.*")
  endforeach()
  list(JOIN patterns ":" filter)
  gtest_discover_tests(${target} TEST_FILTER "${filter}" DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS threads)
  gtest_discover_tests(${target} TEST_FILTER "-${filter}" DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

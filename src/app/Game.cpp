#include "app/Game.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>

#include "ads/AdQualityManager.h"
#include "ads/AdsManager.h"
#include "ads/ConsentFormView.h"
#include "ads/ConsentManager.h"
#include "ads/HouseAds.h"
#include "analytics/GameEventLog.h"
#include "app/AdsCommands.h"
#include "app/AnalyticsSetup.h"
#include "app/BoardCommands.h"
#include "app/ClockCommands.h"
#include "app/CrashContext.h"
#include "app/DailyCommands.h"
#include "app/DataCommands.h"
#include "app/Driver.h"
#include "app/FPSDisplay.h"
#include "app/GameScene.h"
#include "app/RewardCommands.h"
#include "app/SceneLoader.h"
#include "content/GameSounds.h"
#include "core/Hook.h"
#include "data/GameData.h"
#include "effects/Compliment.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/SoundPreparer.h"
#include "framework/AudioSystem.h"
#include "framework/GameConfig.h"
#include "framework/SaveGameManager.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/Http.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpener.h"
#include "screens/KeyboardControl.h"
#include "screens/ScreenCommands.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "services/AdQualitySdk.h"
#include "social/MoreGamesContainer.h"
#include "social/ShareCard.h"
#include "social/StateLeaderboard.h"

namespace app {

bool parseWindowSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    if (!parseInt(s.substr(0, x), w) || !parseInt(s.substr(x + 1), h)) return false;
    return w >= 90 && h >= 160 && w <= 8192 && h <= 8192;
}

namespace {
std::filesystem::path defaultDataDir() {
    // The per-user preference folder, as the platform defines it.
    if (char* p = SDL_GetPrefPath("Zorbly", "zorbly")) {
        std::filesystem::path path(p);
        SDL_free(p);
        return path;
    }
    return platform::DataFolder::path();
}
}  // namespace

namespace {
/// The made clips, kept in the data folder so later starts need not make them again.
constexpr const char* kSoundCache = "sounds.cache";

/// Sees the window's first frames go by: its first update comes just before the first frame
/// is drawn, its second one just after that frame was shown.
class FrameWatch : public engine::Node {
  public:
    FrameWatch(std::function<void()> beforeFirst, std::function<void()> afterFirst)
        : Node("FrameWatch"),
          beforeFirst_(std::move(beforeFirst)),
          afterFirst_(std::move(afterFirst)) {}
    void onUpdate() override {
        if (++frames_ == 1) {
            if (beforeFirst_) beforeFirst_();
        } else {
            if (afterFirst_) afterFirst_();
            destroy();
        }
    }

  private:
    std::function<void()> beforeFirst_, afterFirst_;
    int frames_ = 0;
};

// Settings writes that another process's lock kept out of the file go in at a later frame,
// never on the player's tap.
class SettingsRetry : public engine::Node {
  public:
    SettingsRetry() : Node("SettingsRetry") {}
    void onUpdate() override { platform::settings().retryPending(); }
};

// Read once per process: the simulator builds thousands of worlds from the same file.
const GameConfig& processConfig(const std::string& file) {
    static std::mutex mutex;
    static std::map<std::string, GameConfig> loaded;
    std::lock_guard lock(mutex);
    auto it = loaded.find(file);
    if (it == loaded.end())
        it = loaded
                 .emplace(file, GameConfig::load(file.empty() ? GameConfig::defaultFile()
                                                              : std::filesystem::path(file)))
                 .first;
    return it->second;
}
}  // namespace

void buildGame(engine::App& app, const GameOptions& options) {
    engine::World::Scope scope(app.world());
    if (options.clock)
        platform::useClock(std::make_shared<platform::ManualClock>(*options.clock * 1000));
    GameConfig::use(processConfig(options.configFile));
    // How long a headless run's outside services take to answer, in game time.
    app.world().mainQueue->setAnswerDelay(
        std::clamp(GameConfig::current().number("network.latencySeconds", 0), 0.0, 60.0));
    platform::DataFolder::set(options.dataDir.empty() ? defaultDataDir()
                                                      : std::filesystem::path(options.dataDir));
    if (options.crashReports) watchForCrashes(app.world());
    if (options.memorySettings)
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
    if (options.tutorialDone && !GameData::IsFinishTutorialFromStore())
        GameData::SetFinishTutorial();
    app.world().persistentRoot().add<SettingsRetry>();
    // Consent is asked for as start-up begins.
    app.world().root().add<AFramework::Ads::ConsentManager>();
    GameSounds::registerWith(engine::SoundBank::shared());
    AudioSystem::Init();
    AudioSystem::instance().isMute = [] { return GameData::GetIsMute(); };
    AudioSystem::instance().isVibrate = [] { return GameData::GetIsVibrate(); };
    // The ad manager and its saved record come before anything that may ask for an ad.
    auto& ads = AFramework::Ads::AdsManager::instance();
    ads.Init();
    ads.RegisterSaveData();
    app.world().persistentRoot().add<AFramework::Ads::AdQualityManager>(
        std::make_shared<services::LocalAdQuality>(
            app.world().mainQueue, GameConfig::current().flag("ads.quality.refuseStart", false)));
    AFramework::SaveGameManager::Instance().Load(true, true);
    AFramework::Analytics::ProvideGameEventLog();
    if (options.services) startAnalytics(app.world(), {options.remoteConfig});
    if (options.loadingScene) {
        provideSkinHooks();  // the loading scene's look already asks for the current skin
        engine::World* world = &app.world();
        app.world().persistentRoot().add<SceneLoader>([world] { buildGameScene(*world); },
                                                      std::make_shared<platform::CurlHttpClient>());
    } else {
        buildGameScene(app.world());
    }
    app.step(0);  // the scene's first frame: components start, the game is set up
}

std::unique_ptr<engine::App> makeHeadlessGame(GameOptions options, uint64_t seed) {
    engine::AppOptions ao;
    ao.headless = true;
    ao.seed = seed;
    auto app = std::make_unique<engine::App>(ao);
    app->setAudio(std::make_unique<engine::NullAudioDevice>());
    options.headless = true;
    buildGame(*app, options);
    return app;
}

void registerGameCommands(Driver& driver) {
    for (const char* name : {"setting", "unset", "get", "track"}) {
        driver.addCommand(name, [&driver, name](const std::vector<std::string>& args) {
            std::vector<std::string> words{name};
            words.insert(words.end(), args.begin(), args.end());
            std::string error;
            runDataCommand(words, driver.out(), error);
            return error;
        });
    }
    driver.addDumpField([](nlohmann::json& j) { addDataDump(j); });
    for (const char* name : {"popup", "close", "closeall"}) {
        driver.addCommand(name, [name](const std::vector<std::string>& args) {
            std::vector<std::string> words{name};
            words.insert(words.end(), args.begin(), args.end());
            std::string error;
            runScreenCommand(words, error);
            return error;
        });
    }
    driver.addDumpField([](nlohmann::json& j) { addScreenDump(j); });
    driver.addDumpField([&driver](nlohmann::json& j) {
        // The button the keyboard's focus ring is on.
        const KeyboardControl* keys = KeyboardControl::instance();
        const engine::UINode* focused = keys ? keys->focused() : nullptr;
        j["focus"] = focused ? nlohmann::json(driver.elementPath(focused)) : nlohmann::json();
    });
    driver.addDumpField([](nlohmann::json& j) {
        if (const SceneLoader* loader = SceneLoader::current()) {
            const StartupGate& gate = loader->gate();
            j["startup"] = {{"phase", StartupGate::Name(gate.phase())},
                            {"progress", gate.progress()},
                            {"timer", gate.timer()}};
        }
        j["opened"] = platform::openedUrls();
        // What went to the share sheet, with the app each share targets.
        nlohmann::json shared = nlohmann::json::array();
        if (auto* share = dynamic_cast<social::ShareService*>(&core::hook<IShare>()))
            for (const auto& s : share->shares())
                shared.push_back({{"file", s.file}, {"target", s.target}});
        j["shared"] = std::move(shared);
        // The leaderboard view as it shows now (rows and rank), null while it is closed.
        nlohmann::json board;
        if (StateManager* sm = StateManager::instance())
            if (auto* lb = dynamic_cast<social::StateLeaderboard*>(
                    sm->FindPopup(social::StateLeaderboard::kName));
                lb && lb->isShowing)
                board = {{"rows", lb->RowTexts()}, {"rank", lb->RankText()}};
        j["leaderboard"] = std::move(board);
        const social::PromoStatus promo = social::CurrentPromoStatus();
        j["promo"] = {
            {"panel", promo.panel}, {"icons", promo.icons}, {"canShowPromo", promo.canShowPromo}};
    });
    registerBoardCommands(driver);
    registerClockCommands(driver);
    registerAdsCommands(driver);
    registerDailyCommands(driver);
    driver.addDumpField([](nlohmann::json& j) {
        // The multiplier under the compliment's needle while it shows.
        StateManager* sm = StateManager::instance();
        auto* c = sm ? dynamic_cast<Compliment*>(sm->FindPopup("Compliment")) : nullptr;
        j["needle"] = c && c->isShowing ? nlohmann::json(c->MultipleIndex()) : nlohmann::json();
    });
    registerRewardCommands(driver);
}

int runGame(const GameOptions& options) {
    engine::AppOptions ao;
    ao.headless = options.headless;
    ao.windowW = options.windowW;
    ao.windowH = options.windowH;
    ao.seed =
        options.seed
            ? options.seed
            : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    engine::App app(ao);
    if (options.headless) {
        app.setAudio(std::make_unique<engine::NullAudioDevice>());
    } else if (!app.openWindow()) {
        std::cerr << "zorbly: no display to open a window on; run with --headless "
                     "(and --script FILE) instead"
                  << std::endl;
        return 1;
    }
    buildGame(app, options);
    if (!options.headless) {
        AFramework::Ads::HouseAds::Install(app.world());
        AFramework::Ads::ConsentFormView::Install(app.world());
        app.onKey = [&app](int key) {
            if (key == SDLK_F3) {
                engine::World::Scope scope(app.world());
                FPSDisplay::Toggle();
            }
            // Developer keys of the piggy-bank offer: show it, hide it, send its diamonds.
            if (key == SDLK_n || key == SDLK_m || key == SDLK_b) {
                engine::World::Scope scope(app.world());
                StateManager* sm = StateManager::instance();
                if (!sm) return;
                if (key == SDLK_n) sm->stateGame->ShowPiggyBankFreeVideo();
                if (key == SDLK_m) sm->stateGame->HidePiggyBankFreeVideo(true);
                if (key == SDLK_b) sm->stateGame->AddDiamondToPiggyBank();
            }
        };
        std::function<void()> quitAfterFirst, makeSounds;
        if (options.quitAfterFirstFrame) quitAfterFirst = [&app] { app.quit(); };
        // Sound waits until the first frame is on screen and then comes up on a thread of its
        // own: opening the device can take a tenth of a second, making the clips longer. The
        // device reaches the world through its main-thread queue; with no device to hear them
        // on, no clip is made.
        std::unique_ptr<engine::SoundPreparer> sounds;
        // A run given its own --data-dir keeps everything there; a player's run keeps the
        // clips with the user's other caches, away from the saves.
        std::filesystem::path cacheDir = [&app] {
            engine::World::Scope scope(app.world());
            return platform::DataFolder::path();
        }();
        if (options.dataDir.empty())
            if (auto user = platform::DataFolder::userCache(); !user.empty()) cacheDir = user;
        makeSounds = [&app, &sounds, cacheDir] {
            auto queue = app.world().mainQueue;
            sounds = std::make_unique<engine::SoundPreparer>(
                engine::SoundBank::shared(), cacheDir / kSoundCache, [&app, queue] {
                    auto device = std::make_unique<engine::SdlAudioDevice>();
                    const bool open = device->isOpen();
                    auto handed =
                        std::make_shared<std::unique_ptr<engine::AudioDevice>>(std::move(device));
                    queue->post([&app, handed] { app.setAudio(std::move(*handed)); });
                    return open;
                });
        };
        app.world().root().add<FrameWatch>(quitAfterFirst, makeSounds);
        return app.runWindow();
    }
    Driver driver(app, std::cout, std::cerr);
    registerGameCommands(driver);
    if (options.script.empty()) return 0;
    int status = 0;
    if (options.script == "-") {
        status = driver.run(std::cin);
    } else {
        std::ifstream in(options.script);
        if (!in) {
            std::cerr << "error: 0: cannot open script " << options.script << std::endl;
            return 2;
        }
        status = driver.run(in);
    }
    if (options.afterScript) {
        engine::World::Scope scope(app.world());
        options.afterScript();
    }
    return status;
}

}  // namespace app

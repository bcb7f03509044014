// Renders the house ads, the banner strip, the consent form, the ad break and the loading
// message in a few skins to PNG, for looking at them. Not a check: run it on demand with
//   zorbly_tests --gtest_also_run_disabled_tests --gtest_filter='AdsPreview.*'
// Pictures go to $ZORBLY_SCREEN_PREVIEW_DIR, else /tmp/zorbly-screens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ads/AdsManager.h"
#include "ads/ConsentFormView.h"
#include "ads/ConsentManager.h"
#include "ads/HouseAds.h"
#include "app/Game.h"
#include "engine/App.h"
#include "engine/render/SdlRenderer.h"
#include "screens/StateManager.h"
#include "services/LocalAdNetwork.h"
#include "services/LocalConsentService.h"
#include "skins/SkinManager.h"
#include "support/TempWorld.h"

using AFramework::Ads::AdsManager;

namespace {
// Plays a fixed script of ad and consent screens in a headless game, once per skin, and writes a
// 540 by 960 picture at each stage. The script waits for set lengths of stepped time and not for
// states, so the order of the calls and the waits between them decide what each picture shows. An
// ad on screen is ended with `Watch` before the next screen is requested.
std::string out(const std::string& what, const std::string& skin) {
    const char* env = std::getenv("ZORBLY_SCREEN_PREVIEW_DIR");
    // A variable that is set but empty counts as unset; otherwise the path would begin with "/"
    // and point at the root folder.
    return std::string(env && *env ? env : "/tmp/zorbly-screens") + "/" + what + "-" + skin +
           ".png";
}
// Draws the world as it stands, without stepping it. A failed write is reported but the script
// goes on to the other pictures.
void write(engine::World& world, const std::string& file) {
    engine::DrawList list;
    world.buildDrawList(list);
    EXPECT_TRUE(engine::writeFramePng(list, 540, 960, file)) << file;
}
}  // namespace

TEST(AdsPreview, DISABLED_HouseAdsAndConsent) {
    for (const char* skin : {"Default", "Dark", "Pastel"}) {
        auto dir = testing_support::makeTempFolder();
        app::GameOptions go;
        go.clock = 1798106400;  // 2026-12-24T10:00:00Z: never the real date
        go.dataDir = dir.string();
        go.memorySettings = true;
        auto game = app::makeHeadlessGame(go, 5);
        engine::World& w = game->world();
        AFramework::Ads::HouseAds::Install(w);
        AFramework::Ads::ConsentFormView::Install(w);
        engine::World::Scope scope(w);
        SkinManager::instance().UpdateCurrentSkin(skin);
        w.camera.background = SkinManager::instance().CurrentSkinProperty().bgColor;
        auto* net = AdsManager::instance().LocalNetwork();
        // A fill of 1 makes each load succeed, so no picture depends on chance.
        net->settings().fillInterstitial = net->settings().fillRewarded = 1;
        net->settings().fillBanner = 1;
        // Fractions of a frame are cut off: `steps(0.5f)` runs 30 frames.
        auto steps = [&](float s) {
            for (int i = 0; i < static_cast<int>(s * 60); ++i) game->step(1.f / 60);
        };
        // 840 frames, time for the banner and both full-screen ads to load before the first
        // picture.
        steps(14);
        write(w, out("ads-banner", skin));
        AdsManager::instance().ShowInterstitial([](bool) {}, "gameOver");
        steps(1);
        write(w, out("ads-interstitial", skin));
        // The same ad is drawn a second time, now four seconds after it was shown.
        steps(3);
        write(w, out("ads-interstitial-closable", skin));
        net->Watch();
        steps(1);
        AdsManager::instance().ShowRewardVideo([](bool) {}, "freeDiamondGame");
        steps(2);
        write(w, out("ads-rewarded", skin));
        net->Watch();
        steps(1);
        StateManager::instance()->ShowAdBreak();
        steps(0.8f);
        write(w, out("ads-adbreak", skin));
        steps(3);
        net->Watch();
        steps(1);
        AdsManager::instance().ShowMessageOverlay("LOADING SPONSOR MESSAGE...");
        steps(0.3f);
        write(w, out("ads-loading", skin));
        AdsManager::instance().HideMessageOverlay();
        // The region has to be set before `Begin`, because the form is shown only where consent is
        // required.
        AFramework::Ads::ConsentManager::I()->Local()->SetRegionRequiresConsent(true);
        AFramework::Ads::ConsentManager::I()->Begin();
        steps(0.5f);
        write(w, out("ads-consent", skin));
        game.reset();
        std::filesystem::remove_all(dir);
    }
}

// Renders the game's screens in a few skins to PNG for looking at them with our own eyes. Not
// a check: run it on demand with
//   zorbly_tests --gtest_also_run_disabled_tests --gtest_filter='ScreenPreview.*'
// Pictures go to $ZORBLY_SCREEN_PREVIEW_DIR, else /tmp/zorbly-screens. Set
// ZORBLY_SCREEN_PREVIEW_SKINS to a comma-separated list of skin ids to choose the skins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "ads/HouseAds.h"
#include "app/DataCommands.h"
#include "app/Driver.h"
#include "app/Game.h"
#include "data/GameData.h"
#include "engine/App.h"
#include "engine/World.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Controls.h"
#include "engine/ui/IconFont.h"
#include "framework/ExtensionMethods.h"
#include "gameplay/GameManager.h"
#include "platform/DataFolder.h"
#include "screens/GameBarController.h"
#include "screens/PopupLook.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "screens/StateRecord.h"
#include "skins/SkinManager.h"
#include "social/ShareCard.h"
#include "support/TempWorld.h"

using namespace engine;

namespace {

/// Every widget of the popup look on one card.
class DemoPopup : public PopupBase {
  public:
    // Widgets in the upper part are anchored to the card's top edge with negative y offsets, and
    // those in the lower part to its bottom edge with positive ones. A change of the card's height
    // therefore opens or closes the gap between the two groups.
    DemoPopup() : PopupBase("Demo", "THE LOOK", {900, 1240}) {
        using popup_look::AddButton;
        using popup_look::AddLabel;
        text = AddLabel(*content, "Text", "Every popup of the game\nshares this card.", 44);
        text->place({0.5f, 1}, {0, -70}, {800, 120});
        counter = content->add<Counter>("Diamonds", icons::Diamond);
        counter->place({0.5f, 1}, {-40, -210}, {300, 84});
        counter->layout();
        counter->SetValue(1250);
        gift = AddButton(*content, "OnGiftClicked", PopupButton::Style::Round, "", icons::Gift,
                         {110, 110});
        gift->place({0.5f, 1}, {240, -210}, {110, 110});
        badge = gift->add<Badge>("Badge");
        badge->place({1, 1}, {-8, -8}, {50, 50});
        badge->SetCount(3);
        // Row 0 is sound at y -340 and row 1 is vibration at y -460. Only the first toggle is
        // switched on, so that one picture shows both looks.
        for (int i = 0; i < 2; ++i) {
            auto* row = AddLabel(*content, i ? "VibrateLabel" : "SoundLabel",
                                 popup_look::WithIcon(i ? icons::Vibrate : icons::VolumeHigh,
                                                      i ? "Vibration" : "Sound"),
                                 46);
            row->align = TextAlign::Left;
            row->place({0.5f, 1}, {-120, -340.f - i * 120}, {460, 90});
            rows[i] = row;
            auto* t = content->add<Toggle>(i ? "OnVibrateClicked" : "OnSoundClicked");
            t->place({0.5f, 1}, {260, -340.f - i * 120}, {150, 80});
            t->SetIsOn(i == 0, false);
            toggles[i] = t;
        }
        timer = content->add<TimerText>("Timer", 46);
        timer->place({0.5f, 1}, {0, -580}, {800, 70});
        // The format and the remaining seconds (3 h 42 min 10 s is 13330) are both set before the
        // refresh that builds the text from them.
        timer->format = [](double s) { return "Next reward in " + TimerText::Clock(s); };
        timer->remaining = 3 * 3600 + 42 * 60 + 10;
        timer->refresh();
        claim = AddButton(*content, "OnClaimClicked", PopupButton::Style::Primary, "CLAIM 100",
                          icons::Diamond, {620, popup_look::BUTTON_HEIGHT});
        claim->place({0.5f, 0}, {0, 330}, {620, popup_look::BUTTON_HEIGHT});
        later = AddButton(*content, "OnLaterClicked", PopupButton::Style::Secondary, "LATER", 0,
                          {300, 110});
        later->place({0.5f, 0}, {-165, 170}, {300, 110});
        video = AddButton(*content, "OnVideoClicked", PopupButton::Style::Secondary, "FREE",
                          icons::Video, {300, 110});
        video->place({0.5f, 0}, {165, 170}, {300, 110});
        video->SetAvailable(false);
        tiny = AddLabel(*content, "Note", "The video button shows its unavailable look.", 32);
        tiny->place({0.5f, 0}, {0, 60}, {800, 60});
        // Comes last because the override below dereferences the widgets made above.
        UpdateTheme();
    }
    void UpdateTheme() override {
        PopupBase::UpdateTheme();
        // The claim button stands for the whole set of widgets: while it is null, only the base is
        // themed. The note and two of the buttons are made after it in the constructor, so no
        // theme update may come between them.
        if (!claim) return;
        const PopupPalette p = PopupPalette::Current();
        text->color = p.text;
        tiny->color = p.subtext;
        counter->icon->color = p.diamond;
        counter->number->color = p.title;
        for (auto* r : rows) r->color = p.text;
        for (auto* t : toggles) {
            t->onColor = p.primary;
            t->offColor = p.subtext.withAlpha(0.5f);
        }
        timer->color = p.subtext;
        badge->dot->color = p.badge;
        for (PopupButton* b : {claim, later, video, gift}) b->ApplyTheme(p);
    }

    Label* text = nullptr;
    Label* tiny = nullptr;
    Label* rows[2] = {};
    Toggle* toggles[2] = {};
    Counter* counter = nullptr;
    Badge* badge = nullptr;
    TimerText* timer = nullptr;
    PopupButton *claim = nullptr, *later = nullptr, *video = nullptr, *gift = nullptr;
};

/// A preview's game: its own folder, settings in memory, and a fixed date, never the real one
/// (2026-12-24T10:00:00Z).
app::GameOptions previewOptions(const std::filesystem::path& folder, bool tutorialDone = true) {
    app::GameOptions go;
    go.clock = 1798106400;
    go.dataDir = folder.string();
    go.memorySettings = true;
    go.tutorialDone = tutorialDone;
    return go;
}

std::string outDir() {
    // A variable that is set but empty counts as unset.
    const char* env = std::getenv("ZORBLY_SCREEN_PREVIEW_DIR");
    return env && *env ? env : "/tmp/zorbly-screens";
}

std::vector<std::string> skinsToRender() {
    std::vector<std::string> ids{"Default", "Dark", "Pastel", "Cat Lover"};
    // The list replaces the default skins instead of adding to them. It is split at commas alone
    // and spaces are kept, so "Dark,Cat Lover" gives two ids, but a space after a comma would
    // become part of the next id.
    if (const char* env = std::getenv("ZORBLY_SCREEN_PREVIEW_SKINS"); env && *env) {
        ids.clear();
        std::stringstream in(env);
        std::string id;
        while (std::getline(in, id, ',')) ids.push_back(id);
    }
    return ids;
}

std::string fileName(const std::string& what, const std::string& skin) {
    std::string s = what + "-" + skin + ".png";
    // Spaces are replaced in the file's own name only, before the folder is put in front:
    // "game-aim" in "Cat Lover" becomes game-aim-Cat_Lover.png, while a folder with spaces in its
    // path stays as given.
    std::replace(s.begin(), s.end(), ' ', '_');
    return outDir() + "/" + s;
}

void write(World& world, const std::string& file) {
    DrawList list;
    world.buildDrawList(list);
    EXPECT_TRUE(writeFramePng(list, 540, 960, file)) << file;
}

}  // namespace

TEST(ScreenPreview, DISABLED_PopupLook) {
    for (const std::string& id : skinsToRender()) {
        World world;
        World::Scope scope(world);
        testing_support::TempDataFolder data{true};
        // The skin is chosen before the popup is built, since the popup reads the current palette
        // in its constructor.
        SkinManager::instance().UpdateCurrentSkin(id);
        world.camera.background = SkinManager::instance().CurrentSkinProperty().bgColor;
        StateManager& sm = StateManager::Create(world);
        sm.AddPopup<DemoPopup>();
        sm.LoadPopup("Demo");
        // 40 frames, about two thirds of a second, let the popup open before the picture is taken.
        for (int i = 0; i < 40; ++i) world.step(1.f / 60);
        write(world, fileName("popup", id));
    }
}

namespace {
/// One picture of a game: something done in the game's world, then driver commands, then
/// the screenshot.
struct Shot {
    // First part of the picture's file name; the skin id is added to it. The shots of one list
    // share one game, so each starts from what the one before left on the screen, and their order
    // matters.
    std::string name;
    // May be empty. Otherwise it runs inside a scope of the game's world, so it can use the
    // singletons directly.
    std::function<void()> act;
    std::string script;
};

/// A headless game in skin `id` (with the tutorial still to play when `tutorial`).
void RenderGame(const std::string& id, bool tutorial, const std::string& dataSetup,
                const std::vector<Shot>& shots) {
    const auto folder = testing_support::makeTempFolder();
    app::GameOptions go = previewOptions(folder, !tutorial);
    auto game = app::makeHeadlessGame(go, 11);
    std::ostringstream out, err;
    app::Driver driver(*game, out, err);
    app::registerGameCommands(driver);
    auto run = [&](const std::string& script) {
        std::istringstream in(script);
        EXPECT_EQ(driver.run(in), 0) << err.str();
    };
    // A profile past the tutorial starts at home, under the day's popup when one is due; the
    // pictures are of the board behind it, where a player goes who closes that and plays.
    if (!tutorial) {
        auto top = [&] {
            World::Scope scope(game->world());
            return StateManager::instance()->CurrentPopupName();
        };
        run("wait 0.3");
        if (top() != "Home") run("closeall\nwait 0.5");
        run("wait 0.5\ntap Home/OnPlayClicked\nwait 0.5");
    }
    run(dataSetup + "skin " + id + "\n");
    {
        // Values written by the commands above reach the bar as a new scene would show them.
        World::Scope scope(game->world());
        GameBarController* bar = GameBarController::instance();
        bar->RefreshDiamondCounter();
        bar->CheckVisibleHighScore();
        bar->SetBestText(ExtensionMethods::ConvertToSmallText(GameData::GetHighScore(), 4));
    }
    for (const Shot& shot : shots) {
        if (shot.act) {
            World::Scope scope(game->world());
            shot.act();
        }
        run(shot.script);
        EXPECT_TRUE(game->screenshot(fileName(shot.name, id))) << shot.name;
    }
    game.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

StateGame& gameScreen() {
    // Needs a current world. The acts that call this get one from RenderGame.
    return *StateManager::instance()->stateGame;
}
}  // namespace

TEST(ScreenPreview, DISABLED_GameScreen) {
    const std::string board =
        "taptoplay\ncell 0 0 1024\ncell 1 0 64\ncell 2 0 8\ncell 3 0 16384\ncell 4 0 2\n"
        "cell 0 1 512\ncell 1 1 4\ncell 3 1 256\ncell 0 2 32\ncell 1 2 2048\n"
        "cell 3 2 1048576\npreview 128\n";
    for (const std::string& id : skinsToRender()) {
        RenderGame(
            id, false, "setting diamond int 1250\nsetting highscoreClassic text 98765\n",
            {{"game-tap", {}, "wait 0.5\n"},
             {"game-aim", {}, board + "aim 2\nwait 0.3\n"},
             // The board makes room for the banner along the bottom.
             {"game-banner", [] { AFramework::Ads::HouseAds::Install(engine::World::require()); },
              "ads fill banner 1\nwait 14\nrelease 540 960\nsettle\n"},
             {"game-offer", [] { gameScreen().ShowPiggyBankFreeVideo(); },
              "release 540 960\nsettle\nwait 0.5\n"},
             {"game-reward",
              [] { GameBarController::instance()->IncreaseDiamond(100, false, true); },
              "wait 0.75\n"},
             {"game-reward-end", {}, "wait 2\n"},
             {"game-hammer", {}, "tap Game/OnHammerClicked\nwait 0.5\n"},
             {"game-hammer-strike", {}, "press 540 291\nrelease 540 291\nwait 1.05\n"},
             {"game-spanner", {}, "settle\ntap Game/OnSpannerClicked\nwait 0.5\n"}});
        RenderGame(id, false, "setting highNumberClassic text 4096\nsetting diamond int 350\n",
                   {{"game-startfrom", [] { GameManager::instance().Restart(0, 0); },
                     "wait 0.5\ntap Game/StartFromElementClicked(2)\nwait 0.4\n"}});
        RenderGame(id, true, "", {{"game-tutorial", {}, "wait 1\n"}});
        // A chain in the middle of its play: the callout, and the crown on the highest block.
        RenderGame(id, false, "",
                   {{"game-chain",
                     {},
                     "taptoplay\ncell 0 0 4096\ncell 1 0 64\ncell 1 1 32\ncell 1 2 16\n"
                     "cell 1 3 8\ncell 1 4 4\ncell 1 5 2\ncell 2 0 1024\npreview 2\n"
                     "key left\nkey space\nwait 1.3\n"}});
    }
}

// The loading screen as a start-up in each skin shows it: the pair, then what they made.
TEST(ScreenPreview, DISABLED_LoadingScreen) {
    for (const std::string& id : skinsToRender()) {
        const auto folder = testing_support::makeTempFolder();
        {
            // The stored skin is what the loading screen is drawn in.
            engine::AppOptions ao;
            ao.headless = true;
            engine::App tmp(ao);
            World::Scope scope(tmp.world());
            platform::DataFolder::set(folder);
            std::ostringstream out;
            std::string error;
            app::runDataCommand({"setting", "currentSkin", "text", id}, out, error);
            EXPECT_EQ(error, "");
            platform::useSettings(nullptr);
        }
        app::GameOptions go;
        go.clock = 1798106400;
        go.dataDir = folder.string();
        go.loadingScene = true;
        go.tutorialDone = true;
        auto game = app::makeHeadlessGame(go, 11);
        std::ostringstream out, err;
        app::Driver driver(*game, out, err);
        app::registerGameCommands(driver);
        for (auto [name, script] :
             {std::pair{"loading", "wait 0.6\n"}, std::pair{"loading-merged", "wait 0.3\n"}}) {
            std::istringstream in(script);
            EXPECT_EQ(driver.run(in), 0) << err.str();
            EXPECT_TRUE(game->screenshot(fileName(name, id))) << name;
        }
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

// The board with "Patterns" on: the thirteen colours of a skin and the first two that come
// round again, the waiting block and its landing hint; then Pause with the option showing.
TEST(ScreenPreview, DISABLED_Patterns) {
    std::string board = "taptoplay\n";
    for (int k = 0; k < 15; ++k)
        board += "cell " + std::to_string(k % 5) + " " + std::to_string(k / 5) + " " +
                 std::to_string(1 << (k + 1)) + "\n";
    board += "cell 0 3 1048576\ncell 1 3 inf\npreview 128\n";
    for (const std::string& id : skinsToRender())
        RenderGame(
            id, false, "",
            {{"patterns-pause",
              {},
              board + "tap GameBar/OnPauseClicked\nwait 0.6\ntap Pause/OnPatternsClicked\n"
                      "wait 0.4\n"},
             {"patterns-board", {}, "tap Pause/OnResumeClicked\nwait 0.6\naim 2\nwait 0.3\n"},
             {"patterns-record",
              [] {
                  for (int e = 1; e <= 20; ++e) GameData::SaveBigBlock(std::ldexp(1.0, e));
              },
              "popup Record\nwait 0.8\n"},
             {"patterns-skins", {}, "closeall\nwait 0.5\npopup ChooseSkin\nwait 0.8\n"}});
}

// Every popup with "Large text" on, in each skin (Default, Dark and Pastel by default).
TEST(ScreenPreview, DISABLED_LargeText) {
    std::vector<std::string> ids{"Default", "Dark", "Pastel"};
    if (const char* env = std::getenv("ZORBLY_SCREEN_PREVIEW_SKINS"); env && *env)
        ids = skinsToRender();
    for (const std::string& id : ids) {
        testing_support::ScratchFolder folder;
        app::GameOptions go = previewOptions(folder.path());
        auto app = app::makeHeadlessGame(go, 3);
        World& world = app->world();
        World::Scope scope(world);
        GameData::SetLargeText(true);
        SkinManager::instance().UpdateCurrentSkin(id);
        StateManager& sm = *StateManager::instance();
        std::vector<std::string> names;
        for (GameState* p : sm.popups) names.push_back(p->name());
        for (const std::string& name : names) {
            sm.ExitPopUpAll();
            for (int i = 0; i < 30; ++i) app->step(1.f / 60);
            sm.LoadPopup(name);
            for (int i = 0; i < 40; ++i) app->step(1.f / 60);
            write(world, fileName("large-" + name, id));
        }
    }
}

// The flow screens over a real board, in each skin.
TEST(ScreenPreview, DISABLED_FlowScreens) {
    for (const std::string& id : skinsToRender()) {
        for (const char* name :
             {"Home", "ChooseMode", "ChallengeLocked", "Pause", "Record", "RateUs", "DailyReward",
              "DailyGoal", "Continue", "DoubleChance", "HelpCenter"}) {
            testing_support::ScratchFolder folder;
            app::GameOptions go = previewOptions(folder.path());
            auto app = app::makeHeadlessGame(go, 3);
            World& world = app->world();
            World::Scope scope(world);
            SkinManager::instance().UpdateCurrentSkin(id);
            StateManager::instance()->LoadPopup(name);
            for (int i = 0; i < 40; ++i) app->step(1.f / 60);
            write(world, fileName(std::string("flow-") + name, id));
        }
    }
}

#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameBar.h"
#include "data/TimeFromEventHelper.h"
#include "platform/SettingsStore.h"
#include "progression/SpinwheelTimeVerify.h"
#include "progression/StateSpinwheel.h"
#include "screens/SmallSkinUIElement.h"
#include "skins/SkinHooks.h"

namespace {
struct PreviewVideos : IAds {
    bool IsRewardedVideoAvailable() override { return true; }
};
// Before the first video has loaded.
struct NoVideos : IAds {};

// A headless game in skin `id` with `setup` run in its world, then `popup` opened and given
// `seconds` to settle.
void renderGame(const std::string& id, const std::string& file, const std::string& popup,
                const std::function<void()>& setup, float seconds,
                const std::function<void()>& after = {}) {
    testing_support::ScratchFolder folder;
    app::GameOptions go = previewOptions(folder.path(), false);
    auto app = app::makeHeadlessGame(go, 3);
    World& world = app->world();
    World::Scope scope(world);
    core::provide<IAds>(std::make_shared<PreviewVideos>());
    SkinManager::instance().UpdateCurrentSkin(id);
    if (setup) setup();
    if (!popup.empty()) StateManager::instance()->LoadPopup(popup);
    for (int i = 0; i < 40; ++i) app->step(1.f / 60);
    if (after) after();
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) app->step(1.f / 60);
    write(world, fileName(file, id));
}

// The remote values name a skin that a share unlocks.
struct ShareSkin : SkinHooks {
    std::string FreeSkinShare() override { return "Coral"; }
};

StateSpinwheel* wheel() {
    // The cast is unchecked, so this is only for use once the spin wheel popup exists. The
    // callbacks that use it run after renderGame has loaded it.
    return static_cast<StateSpinwheel*>(StateManager::instance()->FindPopup("Spinwheel"));
}
}  // namespace

// The spin wheel idling, in the middle of a spin and stopped on its prize; the piggy bank
// filling, ready and full; the skin chooser; home with a ready bank; the share card.
TEST(ScreenPreview, DISABLED_RewardScreens) {
    for (const std::string& id : skinsToRender()) {
        renderGame(id, "wheel-idle", "Spinwheel", {}, 3);
        renderGame(id, "wheel-spinning", "Spinwheel", {}, 1.2f,
                   [] { wheel()->OnSpinClicked(false); });
        renderGame(id, "wheel-stopped", "Spinwheel", {}, 5.1f,
                   [] { wheel()->OnSpinClicked(false); });
        renderGame(id, "wheel-prize", "Spinwheel", {}, 6.5f, [] { wheel()->OnSpinClicked(false); });
        renderGame(id, "wheel-prize-hammer", "Spinwheel", {}, 0.6f,
                   [] { core::hook<IGameBar>().IncreaseHammer(2, false); });
        // Three gains at once, as the daily reward's last day pays them.
        renderGame(id, "reward-three", "", {}, 0.6f, [] {
            IGameBar& bar = core::hook<IGameBar>();
            bar.IncreaseDiamond(100, false, true);
            bar.IncreaseHammer(2, true);
            bar.IncreaseSpanner(2, true);
        });
        renderGame(
            id, "wheel-loading", "Spinwheel",
            [] { core::provide<IAds>(std::make_shared<NoVideos>()); }, 0.5f);
        renderGame(
            id, "wheel-countdown", "Spinwheel",
            [] {
                platform::settings().setInt("SpinCount", 3);
                TimeFromEventHelper::OnEventExecute("Spinwheel");
                SpinwheelTimeVerify::UpdateTimeToNextSpin();
            },
            2.5f);
        renderGame(
            id, "piggy-filling", "PiggyBank",
            [] { platform::settings().setInt("PiggyBankProgress", 640); }, 0.5f);
        renderGame(
            id, "piggy-ready", "PiggyBank",
            [] { platform::settings().setInt("PiggyBankProgress", 1540); }, 0.5f);
        renderGame(
            id, "piggy-full", "PiggyBank",
            [] { platform::settings().setInt("PiggyBankProgress", 2000); }, 0.5f);
        renderGame(
            id, "skins", "ChooseSkin", [] { platform::settings().setInt("diamond", 420); }, 0.5f);
        renderGame(
            id, "end-share", "End",
            [] {
                RemoteConfigManager::instance().freeSkinShare = "Coral";
                platform::settings().setInt("PiggyBankProgress", 2000);
            },
            1.5f);
        renderGame(
            id, "home-piggy", "Home",
            [] { platform::settings().setInt("PiggyBankProgress", 1600); }, 1.1f);
        // The share card as the end screen shows it: the free-share skin, and the diamonds.
        World world;
        World::Scope scope(world);
        testing_support::TempDataFolder data{true};
        core::provide<SkinHooks>(std::make_shared<ShareSkin>());
        SkinManager::instance().UpdateCurrentSkin(id);
        world.camera.background = SkinManager::instance().CurrentSkinProperty().bgColor;
        StateManager& sm = StateManager::Create(world);
        auto* demo = static_cast<PopupBase*>(
            sm.AddPopup(std::make_unique<PopupBase>("Share", "SHARE TO EARN", Vec2{900, 760})));
        for (bool coin : {false, true}) {
            auto* card = demo->content->add<SmallSkinUIElement>();
            card->place({0.5f, 1}, {0, coin ? -360.f : -120.f}, card->sizeDelta);
            card->UpdateTheme();
            card->UpdateState(coin);
        }
        sm.LoadPopup("Share");
        for (int i = 0; i < 40; ++i) world.step(1.f / 60);
        write(world, fileName("share-card", id));
    }
}

#include <SDL_image.h>

#include <cmath>
#include <fstream>

#include "core/IDailyFeatures.h"
#include "framework/GameConfig.h"
#include "platform/Network.h"
#include "screens/StateHome.h"
#include "services/PromoIcons.h"
#include "social/MoreGamesContainer.h"

namespace {
// A made-up game icon: a diagonal gradient under a simple white motif.
void writeIcon(const std::filesystem::path& file, uint32_t from, uint32_t to, int motif) {
    // The format puts alpha in the top byte, then red, green and blue, which is the order the
    // pixel is packed in below.
    constexpr int kSide = 256;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
    // Takes one 8-bit channel out of a 0xRRGGBB colour: for 0xff7a45, the shifts 16, 8 and 0 give
    // 255, 122 and 69.
    auto channel = [](uint32_t c, int shift) { return static_cast<float>((c >> shift) & 255); };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Runs from 0 in the top left corner to just under 1 in the bottom right one.
            const float t = (x + y) / (2.f * kSide);
            // Coordinates from the icon's centre. Rows go downward, so a positive v is below the
            // middle.
            const float u = x - kSide / 2.f, v = y - kSide / 2.f, r = std::sqrt(u * u + v * v);
            // Coverage of the motif, softened over a pixel or two at its edges.
            auto edge = [](float d) { return std::clamp(0.5f - d / 1.5f, 0.f, 1.f); };
            // The motif's share of this pixel, 0 to 1. The shapes below are signed distances,
            // negative inside, which `edge` turns into coverage: 1 at -0.75, a half on the
            // outline, 0 at 0.75. A max joins two shapes and a product keeps only their overlap.
            float m = 0;
            switch (motif) {
                case 0:  // a ball on a wick
                    // The ball has radius 62 and sits 14 above the centre; the wick is 14 wide and
                    // 52 tall, centred 78 below it.
                    m = std::max(edge(std::hypot(u, v + 14) - 62),
                                 edge(std::max(std::fabs(u) - 7, std::fabs(v - 78) - 26)));
                    break;
                case 1:  // ripples
                    // Rings 14 wide lie at radius 22, 66 and 110. The second factor cuts at 110,
                    // so the outer ring keeps only its inner half.
                    m = edge(std::fabs(std::fmod(r, 44.f) - 22) - 7) * edge(r - 110);
                    break;
                case 2:  // a stack of bars
                    // From bottom to top the half-widths are 70, 58 and 46, and each bar is
                    // shifted 14 further right than the one below.
                    for (int i = 0; i < 3; ++i)
                        m = std::max(m, edge(std::max(std::fabs(u - (i - 1) * 14.f) - 70 + i * 12,
                                                      std::fabs(v - 52 + i * 52.f) - 18)));
                    break;
                default:  // lanes and a runner
                    // The folded |u| puts lanes 10 wide at u = -80, 0 and 80, cut off 100 above
                    // and below the centre. The runner is a disc of radius 28 at u = 40, between
                    // two lanes.
                    m = std::max(edge(std::fabs(std::fmod(std::fabs(u) + 40, 80.f) - 40) - 5) *
                                     edge(std::fabs(v) - 100),
                                 edge(std::hypot(u - 40, v + 30) - 28));
            }
            float rgb[3];
            for (int k = 0; k < 3; ++k) {
                const int shift = 16 - 8 * k;
                const float base = channel(from, shift) * (1 - t) + channel(to, shift) * t;
                // White covers at most 92 %, so a trace of the gradient stays: a base of 69 under
                // full coverage gives 5.5 + 234.6, stored as 240. The blend stays within 0 to 255,
                // so no channel spills into its neighbour when packed.
                rgb[k] = base * (1 - m * 0.92f) + 255 * m * 0.92f;
            }
            // Rows are found by the pitch in bytes, since a surface may pad them.
            auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
            reinterpret_cast<uint32_t*>(row)[x] =
                0xff000000u | static_cast<uint32_t>(rgb[0]) << 16 |
                static_cast<uint32_t>(rgb[1]) << 8 | static_cast<uint32_t>(rgb[2]);
        }
    // The cache folder may not exist yet in a fresh data folder.
    std::filesystem::create_directories(file.parent_path());
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
}

/// The shipped games with their icons in the cache, but for the fourth (`icons` of them).
void seedPromotion(int icons) {
    const std::vector<std::string> entries = social::BuiltInPromoEntries();
    const uint32_t colours[][2] = {
        {0xff7a45, 0xd81b60}, {0x26c6da, 0x3949ab}, {0xffca28, 0xef6c00}, {0x66bb6a, 0x00897b}};
    std::string games;
    for (size_t i = 0; i < entries.size(); ++i) {
        // A copy, because the address in it may be swapped below.
        std::string entry = entries[i];
        std::string icon, id;
        services::parsePromoEntry(entry, icon, id);
        // The first `icons` entries get a picture in the cache: 3 leaves out the fourth, 0 leaves
        // out all of them. The cache file is found by the icon's address, so these entries must
        // keep theirs unchanged.
        if (static_cast<int>(i) < icons) {
            // The colours wrap after four entries; the motif does not, and from the fourth on it
            // is the default one.
            writeIcon(social::PromoIconLoader().CacheFile(icon), colours[i % 4][0],
                      colours[i % 4][1], static_cast<int>(i));
        } else {
            // Nothing listens there: the icon fails at once and the card stays.
            entry = "http://127.0.0.1:9/none.png" + entry.substr(icon.size());
        }
        games += (games.empty() ? "" : ",") + entry;
    }
    // Only the list of games is replaced, in a parsed copy. The other settings keep their default
    // values and the file itself is not written.
    std::ifstream in(GameConfig::defaultFile());
    auto doc = nlohmann::json::parse(in);
    doc["promotion"]["games"] = games;
    GameConfig::use(GameConfig::fromText(doc.dump(), "preview"));
}

// A headless game at rest in skin `id`, no daily popup; `setup`, then `popup` for `seconds`.
void renderPromo(const std::string& id, const std::string& file, const std::function<void()>& setup,
                 const std::string& popup, float seconds) {
    const auto folder = testing_support::makeTempFolder();
    {
        app::GameOptions go = previewOptions(folder);
        auto app = app::makeHeadlessGame(go, 3);
        World& world = app->world();
        World::Scope scope(world);
        core::provide<IAds>(std::make_shared<PreviewVideos>());
        core::provide<IDailyFeatures>(std::make_shared<IDailyFeatures>());
        TimeFromEventHelper::OnEventExecute(StateHome::AUTO_SHOW_SPIN_WHEEL);
        SkinManager::instance().UpdateCurrentSkin(id);
        for (int i = 0; i < 30; ++i) app->step(1.f / 60);
        StateManager::instance()->ExitPopUpAll();
        for (int i = 0; i < 30; ++i) app->step(1.f / 60);
        if (setup) setup();
        if (!popup.empty()) StateManager::instance()->LoadPopup(popup);
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) app->step(1.f / 60);
        write(world, fileName(file, id));
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
}  // namespace

// The maker's other games with three icons and one card still without, with none yet, and
// offline; home with its entry to them; the game bar with the new game's promotion.
TEST(ScreenPreview, DISABLED_CrossPromotion) {
    for (const std::string& id : skinsToRender()) {
        // Three icons come from the cache, and the fourth card stays without one.
        renderPromo(
            id, "moregames", [] { seedPromotion(3); }, "MoreGames", 1);
        renderPromo(
            id, "moregames-loading", [] { seedPromotion(0); }, "MoreGames", 1);
        renderPromo(
            id, "moregames-offline", [] { platform::setInternet(false); }, "MoreGames", 1);
        renderPromo(id, "home", {}, "Home", 1);
        renderPromo(
            id, "game-promo",
            [] {
                // Seeding one icon leaves the first entry's address as it was, so the new game
                // named here, the same built-in entry, finds its picture in the cache.
                seedPromotion(1);
                RemoteConfigManager::instance().newGame = social::BuiltInPromoEntries()[0];
                // The game bar shows the promotion over play, so the prompt is tapped away and no
                // popup is named; the 4 s give it time to appear.
                GameManager::instance().TapToPlay();
            },
            "", 4);
    }
}

// The end screen after a real game: one that beat the best (the banner mid-burst and at rest)
// and one that did not, beside a best with more digits than the short form keeps.
TEST(ScreenPreview, DISABLED_EndScreen) {
    const std::string play =
        "taptoplay\ncell 0 0 512\ncell 1 0 64\ncell 2 0 4096\ncell 3 0 8\n"
        "cell 0 1 32\npreview 64\nshoot 1\n";
    const auto lose = [] { GameManager::instance().Die(); };
    const std::string giveUp = "settle\nwait 0.5\ntap Continue/OnNothanksClicked\n";
    for (const std::string& id : skinsToRender()) {
        // The result card as a share writes it, and the records panel as its share writes it.
        const auto card = [id] {
            EXPECT_TRUE(
                social::WriteShareCard(social::CurrentCard(), fileName("share-result", id)));
        };
        const auto records = [id] {
            auto* record = static_cast<StateRecord*>(StateManager::instance()->FindPopup("Record"));
            record->OnShareClicked();
            std::filesystem::copy_file(platform::DataFolder::path() / "screenshot.png",
                                       fileName("share-records", id),
                                       std::filesystem::copy_options::overwrite_existing);
        };
        RenderGame(id, false, "setting highscoreClassic text 40\n",
                   {{"end-newbest", {}, play},
                    {"end-newbest-burst", lose, giveUp + "wait 1.25\n"},
                    {"end-newbest-rest", card, "wait 2\n"},
                    {"end-records", {}, "popup Record\nwait 1\n"},
                    {"end-records-shared", records, "wait 0.1\n"}});
        RenderGame(id, false, "setting highscoreClassic text 32256\n",
                   {{"end-plain-board", {}, play}, {"end-plain", lose, giveUp + "wait 2\n"}});
    }
}

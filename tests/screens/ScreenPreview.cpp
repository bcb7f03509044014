// Renders the game's screens in a few skins to PNG for looking at them with our own eyes. Not
// a check: run it on demand with
//   zorbly_tests --gtest_also_run_disabled_tests --gtest_filter='ScreenPreview.*'
// Pictures go to $ZORBLY_SCREEN_PREVIEW_DIR, else /tmp/zorbly-screens. Set
// ZORBLY_SCREEN_PREVIEW_SKINS to a comma-separated list of skin ids to choose the skins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/World.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Controls.h"
#include "engine/ui/IconFont.h"
#include "screens/PopupLook.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace {

/// Every widget of the popup look on one card.
class DemoPopup : public PopupBase {
  public:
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
        UpdateTheme();
    }
    void UpdateTheme() override {
        PopupBase::UpdateTheme();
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

std::string outDir() {
    const char* env = std::getenv("ZORBLY_SCREEN_PREVIEW_DIR");
    return env && *env ? env : "/tmp/zorbly-screens";
}

std::vector<std::string> skinsToRender() {
    std::vector<std::string> ids{"Default", "Dark", "Pastel"};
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
        SkinManager::instance().UpdateCurrentSkin(id);
        world.camera.background = SkinManager::instance().CurrentSkinProperty().bgColor;
        StateManager& sm = StateManager::Create(world);
        sm.AddPopup<DemoPopup>();
        sm.LoadPopup("Demo");
        for (int i = 0; i < 40; ++i) world.step(1.f / 60);
        write(world, fileName("popup", id));
    }
}

#include "app/Game.h"
#include "engine/App.h"

// The flow screens over a real board, in each skin.
TEST(ScreenPreview, DISABLED_FlowScreens) {
    for (const std::string& id : skinsToRender()) {
        for (const char* name : {"Home", "ChooseMode", "ChallengeLocked", "Pause", "Record",
                                 "RateUs", "DailyReward", "DailyGoal"}) {
            app::GameOptions go;
            go.memorySettings = true;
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

// Texts that fit where they stand, measured with the game's own font: button labels with room
// at both ends, help answers clear of their list's edge, and panels clear of the game bar.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include "app/SceneLoader.h"
#include "effects/ChainText.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/TextMeasure.h"
#include "gameplay/BoardFixture.h"
#include "gameplay/TutorialHint.h"
#include "platform/SettingsStore.h"
#include "progression/SpinwheelTimeVerify.h"
#include "screens/GameBarController.h"
#include "screens/PopupLook.h"
#include "screens/StateManager.h"
#include "social/SupportDesk.h"

namespace {

class Measure {
  public:
    Measure() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        renderer_ = std::make_unique<engine::SdlRenderer>(sdl_);
    }
    ~Measure() {
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }
    float width(const std::string& text, float px) { return renderer_->measure(text, px); }

  private:
    SDL_Surface* surface_;
    SDL_Renderer* sdl_;
    std::unique_ptr<engine::SdlRenderer> renderer_;
};

void eachButton(engine::Node& n, const std::function<void(PopupButton&)>& f) {
    if (auto* b = dynamic_cast<PopupButton*>(&n)) f(*b);
    for (const auto& c : n.children()) eachButton(*c, f);
}

// Every pill of a popup leaves at least a third of its height free at each end of its label.
void expectRoomyPills(Board& b, Measure& m, const std::string& popup) {
    b.inWorld([&] {
        GameState* s = StateManager::instance()->FindPopup(popup);
        ASSERT_NE(s, nullptr) << popup;
        eachButton(*s, [&](PopupButton& button) {
            if (button.style != PopupButton::Style::Primary &&
                button.style != PopupButton::Style::Secondary)
                return;
            const std::string& text = button.label->text;
            if (text.empty()) return;
            const engine::Vec2 size = button.sizeDelta;
            EXPECT_LE(m.width(text, button.label->fontPx) + 2 * size.y / 3, size.x)
                << popup << ": \"" << text << "\"";
        });
    });
}

TEST(TextFit, PillLabelsKeepRoomAtBothEnds) {
    Measure m;
    Board b;
    for (const char* popup : {"Continue", "Pause", "DoubleChance"}) {
        b.run(std::string("popup ") + popup + "\nwait 0.5");
        expectRoomyPills(b, m, popup);
        b.run("closeall\nwait 0.5");
    }
    // The wheel's longest reason: the day's spins spent, many hours before the next.
    b.inWorld([] {
        for (int i = 0; i < SpinwheelTimeVerify::MAX_SPIN; ++i) SpinwheelTimeVerify::OnSpin();
    });
    b.run("popup Spinwheel\nwait 0.5");
    expectRoomyPills(b, m, "Spinwheel");
}

// Canvas pixels per world unit: the camera shows 12 units over the canvas's 1920 pixels.
constexpr float kPxPerUnit = 160;

TEST(TextFit, TheLoadingTipsTheTutorialWordsAndTheChainCalloutFitTheirRoom) {
    Measure m;
    // A tip in its 940-pixel line, at the loading screen's 42 pixels.
    for (const std::string& tip : app::SceneLoader::Tips()) EXPECT_LE(m.width(tip, 42), 900) << tip;
    // The tutorial's words across the board's five columns, with a column's quarter to spare.
    Board b(7, false, "", "", /*tutorialDone=*/false);
    const float board = (Constant::TOTAL_ROW_WIDTH - 0.25f) * kPxPerUnit;
    b.inWorld([&] {
        const TutorialHint* h = GameManager::instance().tutorialHint;
        ASSERT_NE(h, nullptr);
        for (int i = 0; i < TutorialHint::kSteps; ++i) {
            EXPECT_LE(m.width(TutorialHint::Title(i), h->title().fontSize * 0.1f * kPxPerUnit),
                      board)
                << TutorialHint::Title(i);
            EXPECT_LE(m.width(TutorialHint::Line(i), h->line().fontSize * 0.1f * kPxPerUnit), board)
                << TutorialHint::Line(i);
        }
    });
    // The deepest callout's words inside its pill, half the pill's height free at each end.
    const float em = ChainText::kFontSize * 0.1f * kPxPerUnit;
    for (int depth : {2, 9, 19})
        EXPECT_LE(m.width(ChainText::Words(depth), em) + ChainText::kHeight * kPxPerUnit,
                  ChainText::kWidth * kPxPerUnit)
            << depth;
}

engine::Node* find(engine::Node& n, const std::string& name) {
    if (n.name() == name) return &n;
    for (const auto& c : n.children())
        if (engine::Node* f = find(*c, name)) return f;
    return nullptr;
}

TEST(TextFit, HelpAnswersSitInsideTheirListAtAReadableSize) {
    Board b;
    b.run("popup HelpCenter\nwait 0.5");
    b.inWorld([] {
        GameState& help = *StateManager::instance()->FindPopup(social::StateHelpCenter::kName);
        auto* list = dynamic_cast<engine::UINode*>(find(help, "Faqs"));
        ASSERT_NE(list, nullptr);
        const engine::Rect box = list->canvasRect();
        int seen = 0;
        for (const char* prefix : {"Question", "Answer"})
            for (int i = 1; i <= 2; ++i) {
                auto* l = dynamic_cast<engine::Label*>(find(help, prefix + std::to_string(i)));
                ASSERT_NE(l, nullptr) << prefix << i;
                ++seen;
                const engine::Rect r = l->canvasRect();
                EXPECT_GE(r.x - box.x, 30) << prefix << i << " hugs the list's left edge";
                EXPECT_GE(box.x + box.w - (r.x + r.w), 30) << prefix << i;
                EXPECT_GE(l->fontPx, 40) << prefix << i;
            }
        EXPECT_EQ(seen, 4);
    });
}

// The skins' panel starts below the game bar's pills.
TEST(TextFit, TheSkinsPanelStartsBelowTheBar) {
    Board b;
    b.run("popup ChooseSkin\nwait 1");
    b.inWorld([] {
        auto* skins = static_cast<PopupBase*>(StateManager::instance()->FindPopup("ChooseSkin"));
        const engine::Rect card = skins->card->canvasRect();
        const engine::Rect pill = GameBarController::instance()->freeDiamond->canvasRect();
        EXPECT_LT(card.y + card.h, pill.y) << "the card's top runs into the bar's free diamonds";
    });
}

}  // namespace

namespace {

void eachLabel(engine::Node& n, const std::function<void(engine::Label&)>& f) {
    if (!n.activeInHierarchy()) return;
    if (auto* l = dynamic_cast<engine::Label*>(&n)) f(*l);
    for (const auto& c : n.children()) eachLabel(*c, f);
}

// The widths the labels are fitted with are the renderer's.
TEST(TextFit, LabelsMeasureTextAsTheRendererDraws) {
    Measure m;
    for (const char* text : {"RESUME", "Clear some room and keep this game going", "2,048"})
        for (float px : {30.f, 57.5f, 120.f})
            EXPECT_NEAR(engine::text_measure::lineWidth(text, px), m.width(text, px),
                        0.02f * m.width(text, px) + 1)
                << text << " at " << px;
}

// With "Large text" on, every label of every popup is drawn a quarter larger, its lines
// inside its box (a pill's label box leaves a third of the pill's height free at both ends),
// wrapped where the box has room for more lines.
TEST(TextFit, LargeTextFitsEveryPopupInEachLook) {
    Board b;
    b.run(
        "tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnLargeTextClicked\nwait 0.2\n"
        "closeall\nwait 0.5");
    const auto names = b.inWorld([] {
        std::vector<std::string> out;
        for (GameState* p : StateManager::instance()->popups) out.push_back(p->name());
        return out;
    });
    for (const char* skin : {"Default", "Dark", "Pastel"}) {
        b.run(std::string("skin ") + skin);
        for (const std::string& name : names) {
            b.run("popup " + name + "\nwait 0.6");
            int checked = 0;
            b.inWorld([&] {
                GameState* popup = StateManager::instance()->FindPopup(name);
                eachLabel(*popup, [&](engine::Label& label) {
                    // Icon buttons and block digits keep their size.
                    if (label.text.empty() || label.effectiveAlpha() <= 0.01f ||
                        label.effectiveTextScale() == 1.f)
                        return;
                    ++checked;
                    const auto shown = label.drawnText();
                    const engine::Rect box = label.localRect();
                    const std::string where = std::string(skin) + " " + name + "/" + label.name() +
                                              " \"" + label.text + "\"";
                    EXPECT_FLOAT_EQ(shown.fontPx, label.fontPx * popup_look::LARGE_TEXT_SCALE)
                        << where;
                    EXPECT_LE(engine::text_measure::width(shown.text, shown.fontPx), box.w)
                        << where;
                    const auto lines = std::count(shown.text.begin(), shown.text.end(), '\n') + 1;
                    EXPECT_LE(
                        static_cast<float>(lines) * engine::text_measure::lineSkip(shown.fontPx),
                        box.h * 1.1f)
                        << where;
                });
            });
            EXPECT_GT(checked, 0) << skin << " " << name;
            // Home has no close: the next popup opens over it.
            b.tryRun("closeall");
            b.run("wait 0.5");
        }
    }
}

}  // namespace

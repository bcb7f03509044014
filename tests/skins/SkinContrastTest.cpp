// Icons and accent texts read in every skin, light ones too: icons and pictures at 3:1 against
// what lies behind them, accent texts at 4.5:1, measured on the real screens.
#include <gtest/gtest.h>

#include <regex>

#include "gameplay/BoardFixture.h"
#include "screens/BoosterButton.h"
#include "screens/GameBarController.h"
#include "screens/Pictures.h"
#include "screens/StateDoubleChance.h"
#include "screens/StateEnd.h"
#include "screens/StateGame.h"
#include "skins/SkinTestSupport.h"

namespace {

engine::Color fromTag(const std::string& text) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("<color=#([0-9A-Fa-f]{6})>"))) return {};
    return engine::Color::hex(static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)));
}

TEST(SkinContrast, IconsAndAccentTextsReadInEverySkin) {
    Board b;
    const std::vector<std::string> ids = b.inWorld([] {
        std::vector<std::string> v;
        for (const auto& s : SkinManager::instance().skinProperties) v.push_back(s.ID);
        return v;
    });
    for (const std::string& id : ids) {
        b.run("skin " + id + "\npopup DoubleChance\nwait 0.5");
        b.inWorld([&] {
            const PopupPalette p = PopupPalette::Current();
            // Accent texts on the card: "BEST", "Your rank", the rank in Records, the
            // countdown's hourglass and the number Double Chance offers again.
            EXPECT_GE(ContrastRatio(p.highlight, p.panel), 4.5) << id << " accent";
            auto* chance = static_cast<StateDoubleChance*>(
                StateManager::instance()->FindPopup("DoubleChance"));
            const engine::Color number = fromTag(chance->txtLine1->text);
            EXPECT_GE(ContrastRatio(number, p.panel), 4.5) << id << " Double Chance's number";
            // Icons on the card's round buttons.
            const engine::Color round = popup_look::Over(p.title.withAlpha(0.1f), p.panel);
            EXPECT_GE(ContrastRatio(p.icon, round), 3.0) << id << " popup icon";

            // The tools beside the board, on discs the guide lines do not show through.
            StateGame& game = *StateManager::instance()->stateGame;
            for (BoosterButton* tool : {game.Booster01, game.Booster02}) {
                const bool hammer = tool->kind == BoosterButton::Kind::Hammer;
                const char* name = hammer ? " hammer" : " spanner";
                EXPECT_EQ(tool->color.a, 1.f) << id << name;
                // A picture reads when one of its large parts stands off the disc.
                const engine::Color k = tool->tool->color;
                const double best =
                    hammer ? std::max(ContrastRatio(pictures::HAMMER_HEAD * k, tool->color),
                                      ContrastRatio(pictures::HAMMER_HANDLE * k, tool->color))
                           : ContrastRatio(pictures::SPANNER_BODY * k, tool->color);
                EXPECT_GE(best, 3.0) << id << name;
                EXPECT_GE(ContrastRatio(tool->txtDiscount->color, tool->color), 4.5)
                    << id << name << " discount";
            }
            EXPECT_EQ(game.ButtonPiggy->color.a, 1.f) << id << " piggy bank";
            // The game bar's pause, which is the close over every popup.
            const PopupButton& pause = *GameBarController::instance()->ButtonPause;
            EXPECT_EQ(pause.color.a, 1.f) << id << " pause";
            EXPECT_GE(ContrastRatio(pause.label->color, pause.color), 3.0) << id << " pause";
        });
        b.run("close\nwait 0.5");
    }
}

}  // namespace

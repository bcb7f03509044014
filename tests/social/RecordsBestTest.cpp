// The records show each mode's best and rank as the player meets them: after a game lost and
// ended by taps, and for bests the profile holds but no board heard of, also after a restart.
#include <gtest/gtest.h>

#include "engine/ui/Widgets.h"
#include "gameplay/BoardFixture.h"
#include "screens/PopupLook.h"
#include "screens/ReadableText.h"
#include "screens/StateManager.h"
#include "screens/StateRecord.h"
#include "skins/SkinManager.h"
#include "support/TempWorld.h"

namespace {

// A best of 2048 or more offers a bigger first block; this takes the ordinary start.
const std::string kPlayOn = "tap Game/StartClicked\nwait 0.5\ntaptoplay";

struct Shown {
    std::string bestClassic, rankClassic, bestTime, rankTime;
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& s, std::ostream* os) {
        *os << s.bestClassic << " " << s.rankClassic << " | " << s.bestTime << " " << s.rankTime;
    }
};

Shown records(Board& g) {
    g.run("tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnRecordClicked\nwait 0.5");
    EXPECT_EQ(g.topPopup(), "Record");
    return g.inWorld([] {
        auto* r = static_cast<StateRecord*>(StateManager::instance()->FindPopup("Record"));
        return Shown{r->txtBestClassic->text, r->txtRankClassic->text, r->txtBestTime->text,
                     r->txtRankChallenge->text};
    });
}

/// Merge 4096 + 4096 for a score of 8192, then lose on a full board by touching its last
/// free cell; the continue offer is what shows.
void loseToTheContinueOffer(Board& g) {
    g.run("cell 0 0 4096\ncell 1 0 8\npreview 4096\n" + tapCell(g, 0, 1) + "\nsettle");
    g.run("closeall\nwait 0.5");
    g.run(oneCellFromLost() + "preview 4\n" + tapCell(g, 4, 6) + "\nsettle\nwait 0.5");
    ASSERT_EQ(g.topPopup(), "Continue");
}

TEST(RecordsBest, AGameLostByTapsShowsItsBestAndRank) {
    Board g(7, true);
    loseToTheContinueOffer(g);
    g.waitForInput();
    g.run("tap Continue/OnNothanksClicked\nwait 2");
    ASSERT_EQ(g.topPopup(), "End");
    const std::string score = g.get("highscoreClassic");
    ASSERT_EQ(score, "\"8192\"");
    g.waitForInput();
    g.run("tap End/OnReplayClicked\nwait 1\n" + kPlayOn);
    EXPECT_EQ(records(g), (Shown{"8,192", "#1<sup>st</sup>", "-", "<size=70%>No rank yet"}));
}

// An install that kept its bests in the profile before the boards kept their own (signed in
// then, so no first sign-in posts them now).
TEST(RecordsBest, BestsKeptOnlyInTheProfileShowWithTheirRankOnTheNextStart) {
    testing_support::ScratchFolder dir;
    const std::string before =
        "setting isLoginLB int 1\nsetting highscoreClassic text 32256\n"
        "setting highNumberClassic text 4096\nsetting highscoreTime text 1200\n";
    {
        Board g(7, false, dir.string(), before);
        g.run(kPlayOn);
        EXPECT_EQ(records(g), (Shown{"32,256", "#1<sup>st</sup>", "1,200", "#1<sup>st</sup>"}));
    }
    Board again(8, false, dir.string());
    again.run(kPlayOn);
    EXPECT_EQ(records(again), (Shown{"32,256", "#1<sup>st</sup>", "1,200", "#1<sup>st</sup>"}));
}

const std::string kBestsForLooks =
    "setting highscoreClassic text 32256\nsetting highNumberClassic text 4096\n";

// The accent texts of the leaderboard view and the records read on the card in every skin.
TEST(AccentTexts, ReadOnTheCardInEverySkin) {
    Board g(7, false, "", kBestsForLooks, true);
    g.run(kPlayOn);
    g.run(
        "tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnLeaderBoardButtonClicked\n"
        "wait 0.5");
    ASSERT_EQ(g.topPopup(), "Leaderboard");
    const auto ids = g.inWorld([] {
        std::vector<std::string> out;
        for (const auto& s : SkinManager::instance().skinProperties) out.push_back(s.ID);
        return out;
    });
    ASSERT_GE(ids.size(), 3u);
    for (const std::string& id : ids) {
        g.run("skin " + id + "\nwait 0.1");
        g.inWorld([&] {
            const engine::Color card = PopupPalette::Current().panel;
            auto* sm = StateManager::instance();
            auto label = [&](GameState* popup, const char* path) {
                return static_cast<engine::Label*>(popup->find(path));
            };
            GameState* board = sm->FindPopup("Leaderboard");
            GameState* record = sm->FindPopup("Record");
            for (auto* l : {label(board, "Panel/Card/Content/Rank"),
                            label(board, "Panel/Card/Content/Row1/Name"),
                            label(record, "Panel/Card/Content/RankClassic")}) {
                ASSERT_NE(l, nullptr);
                EXPECT_GE(readable_text::ContrastRatio(l->color, card), 4.5f)
                    << id << " " << l->name();
            }
        });
    }
}

}  // namespace

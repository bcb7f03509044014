// The tutorial's words, shot by shot through the pointer, and their colours in every skin.
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "gameplay/TutorialHint.h"
#include "skins/SkinManager.h"
#include "skins/SkinTestSupport.h"

namespace {

std::string hint(Board& b) {
    return b.inWorld([] {
        const TutorialHint* h = GameManager::instance().tutorialHint;
        return h ? h->shown() : std::string();
    });
}

TEST(TutorialHint, EachShotOfTheTutorialHasItsOwnWordsUntilThePraise) {
    Board b(7, false, "", "", /*tutorialDone=*/false);
    std::vector<std::string> seen{hint(b)};
    for (int column : {2, 2, 4}) {
        b.run(tapCell(b, column, 3) + "\nsettle\nwait 0.3");
        seen.push_back(hint(b));
    }
    for (int i = 0; i < TutorialHint::kSteps; ++i)
        EXPECT_EQ(seen[i], std::string(TutorialHint::Title(i)) + "\n" + TutorialHint::Line(i));
    EXPECT_EQ(seen[0].find("Tap"), seen[0].find('\n') + 1) << "the first shot says to tap";
    // The last shot merges three blocks; the praise takes the words' place, and play follows.
    b.run(tapCell(b, 3, 3) + "\nwait 0.6");
    EXPECT_EQ(hint(b), "");
    b.run("settle");
    EXPECT_EQ(b.dump()["state"], "Playing");
    EXPECT_EQ(b.inWorld([] { return GameManager::instance().tutorialHint; }), nullptr);
}

TEST(TutorialHint, TheWordsReadOnTheBoardInEverySkin) {
    Board b(7, false, "", "", /*tutorialDone=*/false);
    const std::vector<std::string> ids = b.inWorld([] {
        std::vector<std::string> v;
        for (const auto& s : SkinManager::instance().skinProperties) v.push_back(s.ID);
        return v;
    });
    for (const std::string& id : ids) {
        b.run("skin " + id + "\nwait 0.5");
        b.inWorld([&] {
            const TutorialHint* h = GameManager::instance().tutorialHint;
            ASSERT_NE(h, nullptr);
            const engine::Color bg = engine::World::require().camera.background;
            EXPECT_GE(ContrastRatio(h->title().color, bg), 4.5) << id << " title";
            EXPECT_GE(ContrastRatio(h->line().color, bg), 4.5) << id << " line";
            EXPECT_GT(h->title().color.a, 0.99f) << id;
        });
    }
}

}  // namespace

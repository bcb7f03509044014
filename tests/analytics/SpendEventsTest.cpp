// Every place that spends diamonds tells the social network's app events what was bought and
// for how much, as the stand-in writes it into its file; a purchase refused for want of
// diamonds tells it nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/TimeFromEventHelper.h"
#include "gameplay/BoardFixture.h"
#include "services/SocialEvents.h"
#include "support/TempWorld.h"

namespace {

// Plays each purchase in a headless game and compares the spends written to the social events file
// with the expected one. A SpendCase supplies the stored diamonds and free boosters, the steps
// that lead to the right screen, the button that buys and, for boosters, the cells to use them on.
// One parameterized test runs every row the same way and reads the file only after the Board has
// been destroyed. Rows whose names end in Short hold exactly one diamond less than the price, so
// they pin the boundary.
struct Spend {
    std::string content;
    int amount;
    // Lets whole lists of spends be compared in one expectation.
    bool operator==(const Spend&) const = default;
    // googletest finds this by argument lookup and prints the content and amount when a comparison
    // fails.
    friend void PrintTo(const Spend& s, std::ostream* os) {
        *os << "{" << s.content << ", " << s.amount << "}";
    }
};

/// The spends in the social events file of `folder`.
std::vector<Spend> spendsIn(const std::filesystem::path& folder) {
    std::vector<Spend> out;
    std::ifstream in(folder / "social-events.jsonl");
    for (std::string line; std::getline(in, line);) {
        // Parsing without exceptions turns a broken line into a discarded value, which is not an
        // object and is skipped below.
        auto j = nlohmann::json::parse(line, nullptr, false);
        // The object check has to come first, because indexing another kind of value by name
        // throws. Other events share the file and are passed over; an entry without a name
        // compares unequal and is skipped too.
        if (!j.is_object() || j["name"] != services::LocalSocialEvents::kSpentCredits) continue;
        out.push_back(
            {j["params"]["content"].get<std::string>(), j["params"]["amount"].get<int>()});
    }
    return out;
}

struct SpendCase {
    const char* name;
    const char* preset;  ///< stored settings before the game starts
    bool inPlay;         ///< the game is on the board (else where start-up leaves it)
    bool lost;           ///< the game was just lost
    const char* lead;    ///< what the player does before the purchase
    const char* press;   ///< the purchase
    std::vector<std::pair<int, int>> picks;  ///< cells a booster is used on
    // Empty both when the purchase is refused and when the use was free.
    std::optional<Spend> spent;
    friend void PrintTo(const SpendCase& c, std::ostream* os) { *os << c.name; }
};

class SpendSites : public ::testing::TestWithParam<SpendCase> {};

TEST_P(SpendSites, SendWhatWasBoughtAndItsPrice) {
    const SpendCase& c = GetParam();
    const auto folder = testing_support::makeTempFolder();
    {
        // The preset is passed to the constructor because the settings must be in place before the
        // game starts.
        Board b(7, c.inPlay, folder.string(), c.preset);
        // A day on which home has already shown its daily popups.
        b.run("clock set 2026-12-24T10:00:00Z");
        // Done after the clock is set, so that the popups count as shown on the day being played.
        // One opening by itself could otherwise get in the way of the taps.
        b.inWorld([] {
            for (const char* key : {"DailyReward", "AutoShowPiggyBank", "AutoShowSpinWheel"})
                TimeFromEventHelper::OnEventExecute(key);
        });
        // Losing first brings up the Continue offer that the two Continue rows press; the waiting
        // gives it time to open.
        if (c.lost) {
            b.forceEnd();
            b.run("settle\nwait 0.5");
        }
        // May be an empty script, as in the Continue rows, where the loss has already led to the
        // right screen.
        b.run(c.lead);
        b.run(std::string("tap ") + c.press + "\nwait 0.5");
        // Picks are made in the listed order with a pause between them; the hammer takes one cell
        // and the spanner two.
        for (auto [col, row] : c.picks) b.run(tapCell(b, col, row) + "\nwait 0.1");
        b.run("wait 3");
        // Refused, the player is sent to the diamond shop instead.
        const bool refused = !c.spent && c.picks.empty();
        // Checked in both directions: the shop must open on a refusal and stay closed otherwise.
        // FreeHammer also expects no spend, but its pick marks it as a completed use, so it does
        // not count as refused. A new free row without picks would be taken for a refusal.
        EXPECT_EQ(b.dump()["popups"].dump().find("ShopDiamond") != std::string::npos, refused);
    }  // the stand-in's file is complete once the game is gone
    // Holds one spend at most, so comparing the full lists also catches a purchase that was
    // reported twice.
    std::vector<Spend> expected;
    if (c.spent) expected.push_back(*c.spent);
    EXPECT_EQ(spendsIn(folder), expected);
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Fills cells (3, 0) and (3, 1), so the hammer rows' pick of {3, 0} lands on an occupied cell.
const char* kHammerBoard = "\ncell 3 0 4\ncell 3 1 8\nsettle";
// Fills two neighbouring cells, the same two that PaidSpanner picks. Changing the cells here means
// changing those picks as well.
const char* kSpannerBoard = "\ncell 0 0 4\ncell 1 0 8\nsettle";
// SpendCase stores bare pointers, so the text behind kSkin.c_str() has to outlive the rows. A
// constant at namespace scope does; a temporary string would leave the pointer dangling.
const std::string kSkin = "ChooseSkin/Panel/Card/Content/List/Content/SeaGreen/OnBuyClicked";

// The last argument makes the row's name part of the test name, so names must be unique and made
// of letters and digits. A new spending place needs a row that can pay and one that is a diamond
// short: for the challenge, 3600 buys it and 3599 sends the player to the shop. That unlock is
// sold in two places, and both must report the same content and price. StartFrom begins with 300
// diamonds and expects 200, which shows that the price is reported and not the balance.
INSTANTIATE_TEST_SUITE_P(
    Spends, SpendSites,
    ::testing::Values(SpendCase{"PaidHammer",
                                "setting freeHammer int 0\nsetting diamond int 250",
                                true,
                                false,
                                kHammerBoard,
                                "Game/OnHammerClicked",
                                {{3, 0}},
                                Spend{"useHammer", 100}},
                      SpendCase{"HammerShort",
                                "setting freeHammer int 0\nsetting diamond int 99",
                                true,
                                false,
                                kHammerBoard,
                                "Game/OnHammerClicked",
                                {},
                                std::nullopt},
                      // A free use costs nothing, so nothing was spent.
                      SpendCase{"FreeHammer",
                                "setting freeHammer int 1\nsetting diamond int 0",
                                true,
                                false,
                                kHammerBoard,
                                "Game/OnHammerClicked",
                                {{3, 0}},
                                std::nullopt},
                      SpendCase{"PaidSpanner",
                                "setting freeSpanner int 0\nsetting diamond int 150",
                                true,
                                false,
                                kSpannerBoard,
                                "Game/OnSpannerClicked",
                                {{0, 0}, {1, 0}},
                                Spend{"useSpanner", 150}},
                      SpendCase{"SpannerShort",
                                "setting freeSpanner int 0\nsetting diamond int 149",
                                true,
                                false,
                                kSpannerBoard,
                                "Game/OnSpannerClicked",
                                {},
                                std::nullopt},
                      SpendCase{"StartFrom",
                                "setting highNumberClassic text 2048\nsetting diamond int 300",
                                false,
                                false,
                                "wait 0.5\ntap Game/StartFromElementClicked(2)",
                                "Game/StartClicked",
                                {},
                                Spend{"startFrom", 200}},
                      SpendCase{"StartFromShort",
                                "setting highNumberClassic text 2048\nsetting diamond int 199",
                                false,
                                false,
                                "wait 0.5\ntap Game/StartFromElementClicked(2)",
                                "Game/StartClicked",
                                {},
                                std::nullopt},
                      SpendCase{"UnlockFromHome",
                                "setting diamond int 3700",
                                false,
                                false,
                                "popup Home\nwait 0.5\ntap Home/OnChallengeLockClicked\nwait 0.5",
                                "ChallengeLocked/OnPurchaseChallengeClicked",
                                {},
                                Spend{"unlockChallenge", 3600}},
                      SpendCase{"UnlockFromHomeShort",
                                "setting diamond int 3599",
                                false,
                                false,
                                "popup Home\nwait 0.5\ntap Home/OnChallengeLockClicked\nwait 0.5",
                                "ChallengeLocked/OnPurchaseChallengeClicked",
                                {},
                                std::nullopt},
                      SpendCase{"UnlockFromModeChoice",
                                "setting diamond int 3600",
                                false,
                                false,
                                "popup ChooseMode\nwait 0.5",
                                "ChooseMode/OnTimeLockClicked",
                                {},
                                Spend{"unlockChallenge", 3600}},
                      SpendCase{"UnlockFromModeChoiceShort",
                                "setting diamond int 3599",
                                false,
                                false,
                                "popup ChooseMode\nwait 0.5",
                                "ChooseMode/OnTimeLockClicked",
                                {},
                                std::nullopt},
                      SpendCase{"Continue",
                                "setting diamond int 100",
                                true,
                                true,
                                "",
                                "Continue/OnContinueWithCoinClicked",
                                {},
                                Spend{"continue", 100}},
                      SpendCase{"ContinueShort",
                                "setting diamond int 99",
                                true,
                                true,
                                "",
                                "Continue/OnContinueWithCoinClicked",
                                {},
                                std::nullopt},
                      SpendCase{"BuySkin",
                                "setting diamond int 300",
                                false,
                                false,
                                "popup ChooseSkin\nwait 0.5",
                                kSkin.c_str(),
                                {},
                                Spend{"buySkin", 300}},
                      SpendCase{"BuySkinShort",
                                "setting diamond int 299",
                                false,
                                false,
                                "popup ChooseSkin\nwait 0.5",
                                kSkin.c_str(),
                                {},
                                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Restoring saved games the game did not write: damaged members are left out or read as
// defaults and logged once, the rest of the game comes back, and a restored board that is
// already over ends.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "BoardFixture.h"
#include "engine/Log.h"
#include "framework/JsonRead.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/GameManager.h"
#include "gameplay/SavedGame.h"

namespace {

/// The corpus beside this file: name -> text.
const std::map<std::string, std::string>& corpus() {
    // Read once, on the first call. If the file cannot be opened the map stays empty without
    // complaint here; the corpus cases then fail on their empty text and the fuzz test on its
    // count of parsed texts.
    static const std::map<std::string, std::string> texts = [] {
        std::map<std::string, std::string> out;
        std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "damaged-saved-games.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            // Only the first space separates, so a text may hold spaces of its own. A name that
            // comes twice keeps its later text.
            const auto space = line.find(' ');
            out[line.substr(0, space)] = line.substr(space + 1);
        }
        return out;
    }();
    return texts;
}

std::string blocksText(int count, const std::string& block) {
    std::string t;
    t.reserve(count * (block.size() + 1));
    for (int i = 0; i < count; ++i) t += (i ? "," : "") + block;
    return t;
}

/// Texts too large to keep as data.
std::string generated(const std::string& name) {
    if (name == "deep_nesting")
        return R"({"score":4,"blocks":)" + std::string(100, '[') + std::string(100, ']') + "}";
    // Every copy names cell (0, 0) with index 3, the number 2^3 = 8, so only the first can take
    // the cell. With a comma each copy is 28 characters: a million make about 28 million, refused
    // for size, while a thousand are read and leave one 8.
    const std::string block = R"({"col":0,"row":0,"index":3})";
    if (name == "a_million_blocks")
        return R"({"score":8,"currentNumIndex":1,"nextIndex":1,"blocks":[)" +
               blocksText(1000000, block) + R"(],"highestNum":8})";
    if (name == "past_the_board")
        return R"({"score":8,"currentNumIndex":1,"nextIndex":1,"blocks":[)" +
               blocksText(1000, block) + R"(],"highestNum":8})";
    return "";
}

// Corpus names win over generated ones. A name neither knows gives an empty text, which the
// restore test turns into a failure showing the name.
std::string textOf(const std::string& name) {
    auto it = corpus().find(name);
    return it != corpus().end() ? it->second : generated(name);
}

// One saved text and the game expected from it. `name` finds the text and also names the test, so
// it must keep to letters, digits and underscores. `board` is the dumped board as text, one list
// per column, with "D" for a diamond block.
struct RestoreCase {
    const char* name;
    std::string board;
    double score;
    double preview;
    double nextNum;
    double highestNum;
    /// The one line the restore logs; empty when it logs none.
    std::string logged;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(DamagedRestore, KeepsWhatTheGameCanMakeAndLogsOnce) {
    const RestoreCase& c = GetParam();
    const std::string text = textOf(c.name);
    ASSERT_FALSE(text.empty()) << c.name;
    // Set up before the board, because the restore may log as early as the board's construction.
    engine::LogCapture log;
    // The preset stores the text before the game starts, and the false leaves the game waiting for
    // the tap. The newline ends the setting command, so the text itself must hold none.
    Board b(7, false, "", "setting gameDataClassic text " + text + "\n");
    b.run("settle");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), c.board);
    EXPECT_EQ(d["state"], "TouchToPlay");
    EXPECT_EQ(d["score"].get<double>(), c.score);
    EXPECT_EQ(d["preview"].get<double>(), c.preview);
    EXPECT_EQ(d["nextNum"].get<double>(), c.nextNum);
    EXPECT_EQ(d["highestNum"].get<double>(), c.highestNum);
    std::vector<std::string> lines;
    for (const std::string& l : log.lines())
        if (l.rfind("saved game:", 0) == 0) lines.push_back(l);
    if (c.logged.empty()) {
        EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
        ASSERT_EQ(lines.size(), 1u) << lines[0] << " / " << lines.back();
        // Compared as a prefix, so a case can leave off the end of the line, as "larger than" does
        // with the limit.
        EXPECT_EQ(lines[0].substr(0, c.logged.size()), c.logged);
    }
}

const std::string kEmpty = "[[],[],[],[],[]]";
// Left open at the bracket for each case to add its reason. It goes with texts refused as a whole,
// which give a new game: empty board, score 0 and both waiting numbers 2.
const std::string kNewGame = "saved game: the stored text is damaged (";
std::string damaged(const std::string& list) {
    return "saved game: " + list;
}

// A damaged score is expected as 0. The log names up to five members and counts the rest:
// huge_but_readable_numbers has 7, so five names and "and 2 more". A damaged waiting number
// depends on the highest number: with 16384 = 2^14 the range has risen and both become 4, while in
// the other cases they become 2.
INSTANTIATE_TEST_SUITE_P(
    SavedGame, DamagedRestore,
    ::testing::Values(
        RestoreCase{"written_by_the_game", "[[32],[\"D\"],[],[],[]]", 40, 8, 4, 32, ""},
        RestoreCase{"non_power_blocks", "[[8],[],[],[],[]]", 8, 4, 2, 8,
                    damaged("4 damaged member(s) left out or read as defaults: blocks[1].index, "
                            "blocks[2].num, blocks[3].index, blocks[4].num")},
        RestoreCase{"index_beyond_the_largest_number", "[[],[],[4],[],[]]", 8, 2, 2, 4,
                    damaged("2 damaged member(s) left out or read as defaults: blocks[0].index, "
                            "blocks[1].index")},
        // A damaged waiting number becomes the bottom of the range the board sets.
        RestoreCase{"waiting_numbers_not_powers", "[[16],[],[],[],[]]", 8, 2, 2, 16,
                    damaged("2 damaged member(s) left out or read as defaults: currentNum, next")},
        RestoreCase{"waiting_index_minus_2000", "[[16384],[],[],[],[]]", 8, 4, 4, 16384,
                    damaged("2 damaged member(s) left out or read as defaults: currentNumIndex, "
                            "nextIndex")},
        RestoreCase{"negative_score_and_counts", "[[4],[],[],[],[]]", 0, 2, 2, 4,
                    damaged("5 damaged member(s) left out or read as defaults: score, "
                            "gameDuration, hammerCount, SpannerCount, reviveCount")},
        RestoreCase{"fractional_score", "[[4],[],[],[],[]]", 0, 2, 2, 4,
                    damaged("1 damaged member(s) left out or read as defaults: score")},
        // A huge score is still a whole number; huge numbers anywhere else are not.
        RestoreCase{"huge_but_readable_numbers", "[[],[],[8],[],[]]", 1e300, 2, 2, 8,
                    damaged("7 damaged member(s) left out or read as defaults: highestNum, "
                            "gameDuration, reviveCount, currentNumIndex, blocks[0].col and 2 "
                            "more")},
        // One token the parser refuses costs its member, not the game.
        RestoreCase{"overflowing_number", "[[8],[],[],[],[]]", 0, 2, 2, 8,
                    damaged("1 damaged member(s) left out or read as defaults: score")},
        RestoreCase{"unpaired_surrogate", "[[4],[],[],[],[]]", 0, 2, 2, 4,
                    damaged("1 damaged member(s) left out or read as defaults: score")},
        RestoreCase{"nan_and_infinity", kEmpty, 0, 2, 2, 0, kNewGame + "not JSON"},
        RestoreCase{"deep_nesting", kEmpty, 0, 2, 2, 0, kNewGame + "nested deeper than 64 levels"},
        RestoreCase{"a_million_blocks", kEmpty, 0, 2, 2, 0, kNewGame + "larger than"},
        RestoreCase{"past_the_board", "[[8],[],[],[],[]]", 8, 2, 2, 8,
                    damaged("35 damaged member(s) left out or read as defaults: blocks[1] (a "
                            "taken cell)")},
        RestoreCase{"cells_outside_the_board", "[[],[],[],[],[4]]", 4, 2, 2, 4,
                    damaged("7 damaged member(s) left out or read as defaults: blocks[0].col, "
                            "blocks[1].col, blocks[2].row, blocks[3].row, blocks[4].row and 2 "
                            "more")},
        RestoreCase{"two_blocks_on_one_cell", "[[4],[],[],[],[]]", 4, 2, 2, 4,
                    damaged("1 damaged member(s) left out or read as defaults: blocks[1] (a "
                            "taken cell)")},
        RestoreCase{"blocks_not_a_list", kEmpty, 4, 2, 2, 4,
                    damaged("1 damaged member(s) left out or read as defaults: blocks")},
        RestoreCase{"odd_elements_in_the_list", "[[],[],[4],[],[]]", 4, 2, 2, 4,
                    damaged("6 damaged member(s) left out or read as defaults: blocks[0], "
                            "blocks[1], blocks[2], blocks[3], blocks[4].isCoin and 1 more")},
        RestoreCase{"diamond_block_with_any_index", "[[\"D\"],[4],[],[],[]]", 4, 2, 2, 4, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What the reader lets through, whatever the text: the fuzz corpus mutated byte by byte.
TEST(SavedGameReader, NothingItAnswersIsANumberTheGameCannotMake) {
    // A fixed seed, the map's sorted order and plain modulus draws give the same texts on every
    // run, so a failure can be repeated.
    std::mt19937 rng(20261223);
    const char* const replacements[] = {"-1",  "0",  "0.5",  "1e300",     "-2000",
                                        "309", "7",  "35",   "\"x\"",     "null",
                                        "[]",  "{}", "true", "2147483648"};
    int read = 0;
    for (const auto& [name, original] : corpus()) {
        for (int i = 0; i < 400; ++i) {
            std::string t = original;
            for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
                // The modulus needs a text that is not empty. Up to three edits may each drop a
                // character, so a corpus text must have at least three.
                const size_t at = rng() % t.size();
                switch (rng() % 4) {
                    case 0:  // a digit changed
                        if (std::isdigit(static_cast<unsigned char>(t[at])))
                            t[at] = static_cast<char>('0' + rng() % 10);
                        break;
                    case 1:  // a character dropped
                        t.erase(at, 1);
                        break;
                    case 2:  // a character doubled
                        t.insert(at, 1, t[at]);
                        break;
                    default: {  // a value replaced
                        // The value runs from the next colon to the following comma or closing
                        // bracket: in {"score":4,"blocks":[]} an `at` inside score can turn the 4
                        // into -1. A longer list is cut at its first comma, which upsets its
                        // brackets. Without a colon or an end, the break leaves the switch and
                        // this edit changes nothing.
                        const size_t colon = t.find(':', at);
                        if (colon == std::string::npos) break;
                        const size_t end = t.find_first_of(",}]", colon + 1);
                        if (end == std::string::npos) break;
                        t.replace(colon + 1, end - colon - 1,
                                  replacements[rng() % std::size(replacements)]);
                    }
                }
            }
            auto j = AFramework::ReadOrderedJson(t);
            // The reader is given a JSON object only, so mutations that no longer parse to one are
            // skipped. `read` counts the rest, so that a run which tested next to nothing fails.
            if (!j || !j->is_object()) continue;
            ++read;
            const gameplay::SavedGame g = gameplay::ReadSavedGame(*j);
            auto regular = [](double v) {
                const int e = AFramework::ExactExponent(v);
                return e >= 1 && e <= Constant::MAX_INDEX;
            };
            SCOPED_TRACE(t);
            EXPECT_TRUE(std::isfinite(g.score) && g.score >= 0 && std::trunc(g.score) == g.score);
            EXPECT_TRUE(gameplay::IsStoredHighest(g.highestNum));
            EXPECT_TRUE(std::isfinite(g.gameDuration) && g.gameDuration >= 0);
            EXPECT_GE(g.hammerCount, 0);
            EXPECT_GE(g.spannerCount, 0);
            EXPECT_GE(g.reviveCount, 0);
            // Besides a regular number only 0 may come back, so whoever takes a waiting number
            // from the reader must handle 0.
            EXPECT_TRUE(g.currentNum == 0 || regular(g.currentNum));
            EXPECT_TRUE(g.nextNum == 0 || regular(g.nextNum));
            ASSERT_LE(g.blocks.size(), 35u);
            bool taken[5][7] = {};
            for (const auto& b : g.blocks) {
                // This stops the test on a bad cell, since the next lines index `taken` with these
                // values.
                ASSERT_TRUE(b.col >= 0 && b.col < 5 && b.row >= 0 && b.row <= 6);
                EXPECT_FALSE(taken[b.col][b.row]);
                taken[b.col][b.row] = true;
                // -1 is the infinite block. A diamond block's number is left unchecked, as a saved
                // one may carry any index.
                if (!b.isCoin) {
                    EXPECT_TRUE(b.num == -1 || regular(b.num)) << b.num;
                }
            }
        }
    }
    EXPECT_GT(read, 1000);  // most mutations still parse, so the members were exercised
}

// Seven distinct numbers per column, no two neighbours equal.
std::string fullBoardText() {
    std::string blocks;
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 7; ++r) {
            const int shift = c % 2 ? 5 : 0;
            // Exponents climb by 2 per row, modulo 11: column 0 gets 1, 3, 5, 7, 9, 11, 2 and
            // column 1, shifted, gets 7, 9, 11, 2, 4, 6, 8. Cells side by side differ by 4 or 6
            // modulo 11, so they are never equal either. The largest, 2^11 = 2048, must match
            // highestNum below.
            const int e = 1 + (r * 2 + c + shift) % 11;
            blocks += std::string(blocks.empty() ? "" : ",") + "{\"col\":" + std::to_string(c) +
                      ",\"row\":" + std::to_string(r) + ",\"index\":" + std::to_string(e) +
                      ",\"isCoin\":false}";
        }
    return R"({"score":100,"currentNumIndex":1,"nextIndex":1,"blocks":[)" + blocks +
           R"(],"highestNum":2048,"canRevive":true,"reviveCount":0})";
}

// All 35 cells are filled and no neighbours are equal, so the restore merges nothing and no cell
// comes free. Classic then ends without a shot being fired.
TEST(SavedGame, ARestoredFullClassicBoardEndsOnceItSettles) {
    Board b(7, false, "", "setting gameDataClassic text " + fullBoardText() + "\n");
    b.run("settle");
    EXPECT_EQ(b.dump()["state"], "End");
    EXPECT_EQ(b.get("gameDataClassic"), "\"\"");
}

// The same full board that ends Classic, stored under the key of Time, which mode 1 selects. The
// game must still wait for the tap, with the alert already on.
TEST(SavedGame, ARestoredFullTimeBoardResumesAtTheTop) {
    // In Time only crossing the bottom line ends a game, and a restored board starts high.
    Board b(7, false, "",
            "setting mode int 1\nsetting gameDataTime text " + fullBoardText() + "\n");
    b.run("settle");
    auto d = b.dump();
    EXPECT_EQ(d["state"], "TouchToPlay");
    EXPECT_TRUE(d["alert"].get<bool>());
}

// The two 4s lie side by side, so they merge into an 8 while the board settles, before the player
// has done anything. If that merge counted towards the chain, the first shot's merge would not
// sound as match_1.
TEST(SavedGame, MergesOfTheRestoreDoNotDeepenTheFirstChain) {
    Board b(
        7, false, "",
        "setting gameDataClassic text "
        R"({"score":4,"currentNumIndex":3,"nextIndex":1,"blocks":[{"col":0,"row":0,"index":2,"isCoin":false},{"col":1,"row":0,"index":2,"isCoin":false}],"highestNum":4})"
        "\n");
    b.run("settle");
    // An assertion, because the shot relies on this 8. The dump also takes the sounds made so far,
    // so the next one holds only those of the shot.
    ASSERT_EQ(b.dump()["board"].dump(), "[[8],[],[],[],[]]");
    // Index 3 makes the waiting number 8; fired into column 1 it lands beside the restored 8 for
    // exactly one merge.
    b.run("taptoplay\nshoot 1");
    const auto d = b.dump();
    std::vector<std::string> chain;
    for (auto& s : d["sounds"])
        if (s.get<std::string>().rfind("match_", 0) == 0) chain.push_back(s);
    EXPECT_EQ(chain, std::vector<std::string>{"match_1"});
}

// A restore is one step: the blocks, the gap between them closing and the merge after it,
// which the board then plays.
TEST(SavedGame, ARestoreIsOneStepTheBoardThenPlays) {
    Board b(
        7, false, "",
        "setting gameDataClassic text "
        R"({"score":4,"currentNumIndex":1,"nextIndex":1,"blocks":[{"col":0,"row":0,"index":2,"isCoin":false},{"col":0,"row":2,"index":2,"isCoin":false}],"highestNum":4})"
        "\n");
    b.run("settle");
    EXPECT_EQ(b.dump()["board"].dump(), "[[8],[],[],[],[]]");
    const gameplay::Step step = b.inWorld([] { return GameManager::instance().LastStep(); });
    EXPECT_EQ(step.count(gameplay::EventKind::Shifted), 1);
    EXPECT_EQ(step.count(gameplay::EventKind::Merged), 1);
    EXPECT_TRUE(step.move.gapsFirst);
}

}  // namespace

#include "app/BoardCommands.h"

#include <cmath>

#include "app/Driver.h"
#include "data/GameData.h"
#include "engine/Camera.h"
#include "engine/World.h"
#include "framework/CheckedNumber.h"
#include "framework/GPoolManager.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/AlertSignController.h"
#include "gameplay/Block.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "platform/UrlOpener.h"
#include "screens/ScreenCommands.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

namespace app {

using nlohmann::json;

namespace {
/// Canvas point (script coordinates, y down) over a column at the board's middle height.
std::pair<float, float> columnPoint(int col) {
    // The world's camera: the board is drawn higher while a banner shows.
    const engine::Camera& cam = engine::World::require().camera;
    engine::Vec2 c = cam.worldToCanvas({GameManager::GetBlockX(col), 0.5f});
    return {c.x, engine::Camera::kRefHeight - c.y};
}

// Converts a board number or score for the dump. -1, the value parseValue gives for "inf", stays a
// plain -1.
json numberJson(double v) {
    // Below 2^53 the whole part prints as an integer; anything else (huge or damaged values)
    // as the double it is, never through an integer it does not fit.
    if (v == -1) return -1;
    // The bound is 2^53, up to which a double holds every whole number exactly. So 2048.0 prints
    // as 2048, while 2^60 takes the last line and stays a double.
    if (v < 9.007199254740992e15)
        if (auto whole = AFramework::ToInt64Checked(std::trunc(v))) return *whole;
    return v;
}

// Accepts "inf" (stored as -1), "diamond" or a power of two. For "diamond" only the flag is set
// and `v` is left untouched, so a caller that reads `v` anyway must give it a value first.
bool parseValue(const std::string& s, double& v, bool& diamond) {
    diamond = false;
    if (s == "inf") {
        v = -1;
        return true;
    }
    if (s == "diamond") {
        diamond = true;
        return true;
    }
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // A character left at `end` means trailing text, so "8x" is refused, and a number too large
    // for a double comes back infinite and is refused too. Empty text parses as 0 and fails the `v
    // >= 2` test below.
    if (!end || *end || !std::isfinite(v)) return false;
    // The board holds numbers up to 2^308; beyond that a block is the infinite one.
    return AFramework::IsPowerOfTwo(v) && v >= 2 && std::ilogb(v) <= Constant::MAX_INDEX;
}

// `col` is meaningful only when this returns true; valid columns run from 0 to MAX_COLLUMN - 1.
bool parseColumn(const std::string& s, int& col) {
    return parseInt(s, col) && col >= 0 && col < Constant::MAX_COLLUMN;
}
}  // namespace

void registerBoardCommands(Driver& d) {
    auto gm = [] { return GameManager::TryInstance(); };
    d.addCommand("aim", [&d, gm](const std::vector<std::string>& a) {
        int col;
        if (a.size() != 1 || !parseColumn(a[0], col)) return std::string("usage: aim COL (0 to 4)");
        if (!gm()) return std::string("no game");
        auto [x, y] = columnPoint(col);
        if (d.app().world().input.held)
            d.move(x, y);
        else
            d.press(x, y);
        return std::string();
    });
    auto settle = [&d, gm]() -> std::string {
        GameManager* g = gm();
        if (!g) return "no game";
        bool ok = d.runUntil([g] { return !g->IsBusy() && screensAtRest(); }, 120.f);
        return ok ? "" : "the board did not settle within 120 s of game time";
    };
    d.addCommand("settle", [settle](const std::vector<std::string>& a) {
        if (!a.empty()) return std::string("usage: settle");
        return settle();
    });
    d.addCommand("shoot", [&d, gm, settle](const std::vector<std::string>& a) {
        int col;
        if (a.size() != 1 || !parseColumn(a[0], col))
            return std::string("usage: shoot COL (0 to 4)");
        GameManager* g = gm();
        if (!g) return std::string("no game");
        if (g->GameState() != State::Playing && g->GameState() < State::TutorialStep00)
            return std::string("no shot: the game is not in play (state is ") +
                   ToString(g->GameState()) + ")";
        if (!g->CheckShoot(col, g->GetHighestRowToShoot(col)))
            return "no shot: column " + std::to_string(col) + " takes no block now";
        auto [x, y] = columnPoint(col);
        const Block* waiting = g->previewBlock;
        d.press(x, y);
        d.release(x, y);
        // A fired shot takes the waiting block off the launcher.
        if (g->previewBlock == waiting && waiting && !g->shootingBlock) {
            settle();  // the refused aim winds down before the next command
            return std::string(
                "no shot: the board refused it (a popup, a busy board or the "
                "tutorial's column)");
        }
        return settle();
    });
    d.addCommand("cell", [gm](const std::vector<std::string>& a) {
        int col, row;
        double v = 0;
        bool diamond;
        if (a.size() != 3 || !parseColumn(a[0], col) || !parseInt(a[1], row) || row < 0 ||
            row >= Constant::MAX_ROW || !parseValue(a[2], v, diamond))
            return std::string(
                "usage: cell COL ROW VALUE (a power of two from 2 to 2^308, inf or diamond)");
        GameManager* g = gm();
        if (!g) return std::string("no game");
        g->SetCell(col, row, v, diamond);
        if (!diamond && v != -1 && v > g->play.highestNum) g->play.highestNum = v;
        g->CheckAndUpdateHighestAllBlocks();
        return std::string();
    });
    d.addCommand("preview", [gm](const std::vector<std::string>& a) {
        double v;
        bool diamond;
        const bool rider = a.size() == 2 && a[1] == "diamond";
        if ((a.size() != 1 && !rider) || !parseValue(a[0], v, diamond) || diamond)
            return std::string("usage: preview VALUE [diamond]");
        GameManager* g = gm();
        if (!g || !g->previewBlock) return std::string("no waiting block");
        g->previewBlock->SetNumber(v);
        ShootManager::instance().currentNum = v;
        g->notBlock->SetNumber(v);
        // The riding diamond comes as it comes in play, so it is refused where play refuses it.
        if (rider && !g->previewBlock->isHasCoin && !g->SpawnDiamond())
            return std::string("no riding diamond: one is on the board or the offer is open");
        return std::string();
    });
    d.addCommand("next", [](const std::vector<std::string>& a) {
        double v;
        bool diamond;
        if (a.size() != 1 || !parseValue(a[0], v, diamond) || diamond)
            return std::string("usage: next VALUE");
        if (!ShootManager::TryInstance()) return std::string("no game");
        ShootManager::instance().nextNum = v;
        return std::string();
    });
    auto noArgs = [](const std::vector<std::string>& a, const char* name) {
        return a.empty() ? std::string() : std::string("usage: ") + name;
    };
    d.addCommand("background", [&d, noArgs](const std::vector<std::string>& a) {
        if (auto e = noArgs(a, "background"); !e.empty()) return e;
        d.app().world().sendApplicationPause(true);
        d.frame();
        return std::string();
    });
    d.addCommand("foreground", [&d, noArgs](const std::vector<std::string>& a) {
        if (auto e = noArgs(a, "foreground"); !e.empty()) return e;
        d.app().world().sendApplicationPause(false);
        d.frame();
        return std::string();
    });
    d.addCommand("opener", [](const std::vector<std::string>& a) {
        if (a.size() != 1 || (a[0] != "on" && a[0] != "off"))
            return std::string("usage: opener on|off");
        platform::setNoOpener(a[0] == "off");
        return std::string();
    });
    d.addCommand("mode", [&d, gm](const std::vector<std::string>& a) {
        if (a.size() != 1 || (a[0] != "classic" && a[0] != "time"))
            return std::string("usage: mode classic|time");
        GameManager* g = gm();
        if (!g) return std::string("no game");
        g->SetMode(a[0] == "time" ? Gamemode::Time : Gamemode::Classic);
        g->SwitchMode();
        d.frame();
        return std::string();
    });
    // Shorthands that press the real popups' buttons, as a player would.
    auto showing = [](const char* name) {
        StateManager* sm = StateManager::instance();
        if (!sm) return false;
        for (const GameState* p : sm->ShowingPopups())
            if (p->name() == name) return true;
        return false;
    };
    auto press = [&d, showing](const char* popup, const std::string& button) -> std::string {
        if (!showing(popup)) return std::string("the ") + popup + " popup is not showing";
        // Wait for the shield a popup raises while it moves in.
        d.runUntil([] { return !StateManager::instance()->IsShieldEnabled(); }, 2.f);
        if (std::string e = d.execute("tap " + std::string(popup) + "/" + button); !e.empty())
            return e;
        d.runUntil([popup, showing] { return !showing(popup); }, 3.f);
        return std::string();
    };
    d.addCommand("restart", [&d, noArgs, showing, press](const std::vector<std::string>& a) {
        if (auto e = noArgs(a, "restart"); !e.empty()) return e;
        if (showing("Continue")) {
            if (auto e = press("Continue", "OnNothanksClicked"); !e.empty()) return e;
            d.runUntil([showing] { return showing("End"); }, 2.f);
        }
        if (!showing("End")) return std::string("no end screen is showing");
        return press("End", "OnReplayClicked");
    });
    d.addCommand("continue", [&d, gm, noArgs, showing, press](const std::vector<std::string>& a) {
        if (auto e = noArgs(a, "continue"); !e.empty()) return e;
        if (!showing("Continue")) return std::string("the Continue popup is not showing");
        if (auto e = press("Continue", "OnContinueWithCoinClicked"); !e.empty()) return e;
        d.runUntil([gm] { return !gm() || gm()->GameState() != State::End; }, 2.f);
        if (gm() && gm()->GameState() == State::End)
            return std::string("the continue was not paid (too few diamonds?)");
        return std::string();
    });
    d.addCommand("achievement", [noArgs, press](const std::vector<std::string>& a) {
        if (auto e = noArgs(a, "achievement"); !e.empty()) return e;
        return press("Archivement", "Back");
    });
    d.addCommand("taptoplay", [&d, gm, noArgs](const std::vector<std::string>& a) {
        if (auto e = noArgs(a, "taptoplay"); !e.empty()) return e;
        if (!gm()) return std::string("no game");
        GameManager* g = gm();
        if (g->GameState() != State::TouchToPlay)
            return std::string("the game is not waiting for a tap (state is not TouchToPlay)");
        if (StateManager* sm = StateManager::instance(); sm && sm->stateGame->IsStartFromShowing())
            return std::string("the start-from choice shows instead: tap Game/StartClicked");
        // A real tap on the prompt, which the board's surface under it receives.
        engine::UINode* prompt = d.findElement("Game/TapToPlay");
        if (!prompt) return std::string("no tap-to-play prompt on screen");
        engine::Vec2 c = prompt->canvasRect().center();
        const float x = c.x, y = engine::Camera::kRefHeight - c.y;
        d.press(x, y);
        d.release(x, y);
        if (!d.runUntil([g] { return g->GameState() == State::Playing; }, 5.f))
            return std::string("the tap did not start play (state is ") + ToString(g->GameState()) +
                   ")";
        return std::string();
    });
    d.addCommand("skin", [](const std::vector<std::string>& a) {
        if (a.empty()) return std::string("usage: skin ID");
        std::string id = a[0];  // ids may hold spaces ("Cat Lover")
        for (size_t i = 1; i < a.size(); ++i) id += " " + a[i];
        SkinManager& sk = SkinManager::instance();
        if (!sk.GetSkinByID(id)) return "no skin named '" + echo(id) + "'";
        sk.UpdateCurrentSkin(id);
        return std::string();
    });
    d.addDumpField([](json& j) { j["skin"] = SkinManager::instance().CurrentSkinID(); });
    d.addDumpField([gm](json& j) {
        GameManager* g = gm();
        ShootManager* sm = ShootManager::TryInstance();
        if (!g || !sm) return;
        j["state"] = ToString(g->GameState());
        const State st = g->GameState();
        j["tutorial"] = st >= State::TutorialStep00 && st <= State::TutorialStep04
                            ? json(ToString(st))
                            : json(nullptr);
        j["mode"] = g->gameMode == Gamemode::Classic ? "Classic" : "Time";
        j["score"] = numberJson(g->play.score);
        j["highestNum"] = numberJson(g->play.highestNum);
        j["currentNum"] = numberJson(sm->currentNum);
        j["nextNum"] = numberJson(sm->nextNum);
        j["botLimit"] = sm->botLimit;
        j["topLimit"] = sm->topLimit;
        j["preview"] = g->previewBlock ? numberJson(g->previewBlock->num) : json(nullptr);
        // Numbers from the board's model; texts as its nodes draw them.
        json board = json::array(), texts = json::array();
        for (int c = 0; c < Constant::MAX_COLLUMN; ++c) {
            int last = -1;
            for (int r = 0; r < Constant::MAX_ROW; ++r)
                if (!g->play.board.at(c, r).empty()) last = r;
            json col = json::array(), tcol = json::array();
            for (int r = 0; r <= last; ++r) {
                const gameplay::Cell& cell = g->play.board.at(c, r);
                const Block* b = g->blocks[c][r];
                if (cell.empty()) {
                    col.push_back(nullptr);
                    tcol.push_back(nullptr);
                } else if (cell.diamond) {
                    col.push_back("D");
                    tcol.push_back("");
                } else {
                    col.push_back(numberJson(cell.num));
                    tcol.push_back(b ? b->drawnText() : "");
                }
            }
            board.push_back(col);
            texts.push_back(tcol);
        }
        j["board"] = board;
        j["texts"] = texts;
        j["holderY"] = std::round(g->blockHolder->position().y * 10000) / 10000;
        j["hint"] = g->notBlock->isShown() ? g->currentPointerOn : -1;
        j["busy"] = g->IsBusy();
        j["reviveCount"] = g->play.reviveCount;
        j["gameDuration"] = std::round(g->gameDuration * 1e4) / 1e4;
        j["requests"] = {{"rating", g->play.requests.rating},
                         {"compliment", g->play.requests.compliment},
                         {"doubleChance", g->play.requests.doubleChance},
                         {"adBreak", g->play.requests.adBreak}};
        j["alert"] = g->alertSignController->isAlert;
        j["displayScore"] = numberJson(g->currentDisplayScore);
        const bool booster = st >= State::UseBoosterRemove && st <= State::UseBoosterDouble01;
        j["boosters"] = {{"hammer",
                          {{"free", GameData::GetFreeHammer()},
                           {"price", GameManager::HammerPrice(g->play.hammerCount)}}},
                         {"spanner",
                          {{"free", GameData::GetFreeSpanner()},
                           {"price", GameManager::SpannerPrice(g->play.spannerCount)}}},
                         {"active", booster ? json(ToString(st)) : json(nullptr)}};
        json rider = nullptr;
        for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
            for (int r = 0; r < Constant::MAX_ROW; ++r)
                if (const Block* b = g->blocks[c][r]; b && b->isHasCoin)
                    rider = json::array({c, r});
        j["diamondOnBoard"] = rider;
        j["diamondOnPreview"] = g->previewBlock && g->previewBlock->isHasCoin;
    });
}

}  // namespace app

#include "social/ShareCard.h"

#include <algorithm>
#include <cmath>

#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "data/GameData.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/render/DrawList.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/IconFont.h"
#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"
#include "framework/ExtensionMethods.h"
#include "framework/GameConfig.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "platform/DataFolder.h"
#include "platform/UrlOpener.h"
#include "screens/OutsideLinks.h"
#include "screens/StateEnd.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace social {

// Shows two units at most: 125.9 gives "2m5s", while 3725 gives "1h2m" with the seconds dropped.
// Negative values and NaN count as 0 and give "0m0s".
std::string PlayTimeText(double d) {
    if (!(d > 0)) d = 0;
    const long long h = static_cast<long long>(std::floor(d / 3600));
    if (h == 0) {
        const long long m = static_cast<long long>(std::floor(d / 60));
        const long long s = static_cast<long long>(d - 60.0 * static_cast<double>(m));
        return std::to_string(m) + "m" + std::to_string(s) + "s";
    }
    const long long m = static_cast<long long>(std::floor(d / 60 - 60.0 * static_cast<double>(h)));
    return std::to_string(h) + "h" + std::to_string(m) + "m";
}

std::string CardNumber(double value) {
    if (value > 999999) return ExtensionMethods::ConvertToSmallText(value, 4);
    if (!(value > 0)) return "0";
    char buf[32];
    // Floored first because "%.0f" rounds: 1234.9 must read 1234, not a score the player has not
    // reached. Larger values took the short form above, so at most six digits land in the buffer.
    std::snprintf(buf, sizeof buf, "%.0f", std::floor(value));
    return buf;
}

ShareCardData CurrentCard() {
    ShareCardData c;
    c.best = GameData::GetHighScore();
    if (GameManager* gm = GameManager::TryInstance()) {
        c.score = gm->play.score;
        c.timeMode = gm->gameMode == Gamemode::Time;
        c.durationSeconds = gm->gameDuration;
        c.newBest = StateEnd::IsNewBest();
        for (int col = 0; col < Constant::MAX_COLLUMN; ++col) {
            std::vector<double> column;
            for (int row = 0; row < Constant::MAX_ROW; ++row) {
                const Block* b = gm->blocks[col][row];
                column.push_back(b ? b->num : 0);
            }
            c.columns.push_back(std::move(column));
        }
    }
    return c;
}

namespace {
Color rgb(int r, int g, int b) {
    return Color(static_cast<float>(r) / 255, static_cast<float>(g) / 255,
                 static_cast<float>(b) / 255, 1);
}

// Rendered beside its place and renamed over it, so a failed write never leaves half a
// picture where the share target looks.
bool writePng(const DrawList& list, const Viewport& viewport, const std::filesystem::path& file) {
    std::filesystem::path tmp = file;
    tmp += ".part.png";
    if (!writeFramePng(list, viewport.windowW, viewport.windowH, tmp.string(), viewport))
        return false;
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing, so the temporary file can be
    // removed and false returned.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        logLine("Share: cannot keep the picture");
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}
}  // namespace

Image& LayOutShareCard(UINode& parent, const ShareCardData& data) {
    const SkinProperty& skin = SkinManager::instance().CurrentSkinProperty();
    auto* bg = parent.add<Image>("Card");
    bg->place({0.5f, 0.5f}, {0, 0}, {kCardWidth, kCardHeight});
    bg->color = skin.eScoreText;
    auto* inner = bg->add<Image>("Inner");
    inner->stretch(16, 16, 16, 16);
    inner->cornerRadius = 36;
    inner->color = skin.bgColor;

    // Left: what the game was; right: the board as it ended, large enough to read.
    auto text = [&](const std::string& name, const std::string& t, float px, Vec2 pos, Vec2 size,
                    Color c) {
        auto* l = inner->add<Label>(name, t, px);
        l->place({0, 1}, pos, size);
        l->color = c;
        return l;
    };
    const Color bar = skin.gBTopAndBot;
    constexpr float kLeft = 250;  // centre of the left column
    auto* badge = inner->add<Image>("Mode");
    badge->place({0, 1}, {kLeft, -70}, {300, 80});
    badge->cornerRadius = 40;
    badge->color = data.timeMode ? skin.cMTimeBtn : skin.cMClassicBtn;
    // The modes by the names the game gives them everywhere else.
    text("ModeText", data.timeMode ? "Time" : "Classic", 46, {kLeft, -70}, {300, 80},
         data.timeMode ? skin.cMTimeText : skin.cMClassicText);
    // The titles take the card's rim colour: the bar colour of dark skins is the card's own.
    const Color title = skin.eScoreText;
    text("ScoreTitle", "SCORE", 40, {kLeft, -160}, {420, 56}, title);
    text("Score", CardNumber(data.score), 104, {kLeft, -240}, {440, 116}, skin.eScoreValue);
    text("BestTitle", "BEST", 40, {kLeft, -326}, {420, 56}, title);
    text("Best", CardNumber(data.best), 64, {kLeft, -386}, {440, 78}, skin.eBestValue);
    if (data.newBest) {
        auto* mark = inner->add<Image>("NewBestMark");
        mark->place({0, 1}, {kLeft, -452}, {280, 56});
        mark->cornerRadius = 28;
        mark->color = skin.eScoreValue.withAlpha(0.16f);
        text("NewBest", "NEW BEST!", 38, {kLeft, -452}, {280, 56}, skin.eScoreValue);
    }
    text("Duration", icons::glyph(icons::Clock) + " " + PlayTimeText(data.durationSeconds), 40,
         {kLeft, -515}, {420, 56}, title);
    Color hashtag = skin.gBScoreText;
    if (skin.ID == "Classic") hashtag = rgb(84, 84, 75);
    if (skin.ID == "Cat Lover") hashtag = bar;
    if (skin.ID == "Dog Lover") hashtag = rgb(197, 194, 186);
    // Clear of the rim with its descenders: the inner card is 596 high.
    text("Hashtag", "#zorbly", 34, {kLeft, -560}, {420, 48}, hashtag);

    // Only the rows a game uses (down to the losing line), so the blocks are big.
    const int cols = static_cast<int>(data.columns.size());
    int rows = 7;
    for (const auto& column : data.columns)
        for (int r = 0; r < static_cast<int>(column.size()); ++r)
            if (column[static_cast<size_t>(r)] != 0) rows = std::max(rows, r + 1);
    constexpr float kBoardW = 440, kBoardH = 564, kPad = 14;
    auto* border = inner->add<Image>("Board");
    border->place({1, 0.5f}, {-kBoardW / 2 - 16, 0}, {kBoardW, kBoardH});
    border->cornerRadius = 24;
    border->color = title.withAlpha(0.1f);
    if (cols > 0) {
        const float cell = std::min((kBoardW - 2 * kPad) / static_cast<float>(cols),
                                    (kBoardH - 2 * kPad) / static_cast<float>(rows));
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < rows && r < static_cast<int>(data.columns[c].size()); ++r) {
                const double n = data.columns[c][r];
                // Row 0 is the top of the board, where blocks hang from.
                const Vec2 at{(static_cast<float>(c) - (static_cast<float>(cols) - 1) / 2) * cell,
                              -kPad - cell / 2 - static_cast<float>(r) * cell};
                if (!(n >= 2) && n != -1) {
                    // An empty cell still shows, so the picture reads as the board.
                    auto* slot = border->add<Image>("Cell");
                    slot->place({0.5f, 1}, at, {cell - 6, cell - 6});
                    slot->cornerRadius = cell * 0.16f;
                    slot->color = title.withAlpha(0.08f);
                    continue;
                }
                auto* b = border->add<BlockUI>("Block");
                b->place({0.5f, 1}, at, {cell - 6, cell - 6});
                b->UpdateBlockUI(
                    n < 0 ? Constant::MAX_INDEX : std::max(0, static_cast<int>(std::log2(n)) - 1),
                    1.f);
            }
        }
    }

    return *bg;
}

bool WriteShareCard(const ShareCardData& data, const std::filesystem::path& file) {
    // The card is laid out on a canvas of its own, in the middle of the reference canvas,
    // and the crop of that middle is written.
    // In the world for its layout; hidden and gone again before any frame draws it.
    Canvas& canvas = *World::require().root().add<Canvas>("ShareCanvas");
    LayOutShareCard(canvas, data);
    DrawList list;
    list.clearColor = SkinManager::instance().CurrentSkinProperty().bgColor;
    buildUIDrawList(canvas, list);
    canvas.setActive(false);
    canvas.destroy();
    Viewport crop;
    crop.windowW = kCardWidth;
    crop.windowH = kCardHeight;
    crop.scale = 1;
    crop.offsetX = -(Camera::kRefWidth - kCardWidth) / 2;
    crop.offsetY = -(Camera::kRefHeight + kCardHeight) / 2 + kCardHeight;
    return writePng(list, crop, file);
}

ScreenRegion RegionOnScreen(const Rect& panel, const Viewport& screen) {
    const float s = screen.scale;
    const long left = std::lround(screen.offsetX + panel.x * s);
    // The panel's y counts upward from the bottom and the window's downward from the top, so the
    // panel's upper edge, y + h, is subtracted from the reference height.
    const long top = std::lround(screen.offsetY + (Camera::kRefHeight - panel.y - panel.h) * s);
    const long x0 = std::max(0L, left), y0 = std::max(0L, top);
    // The right edge starts from the unclipped left. At scale 0.5 without offset, a panel at x =
    // -20 and 200 wide has left = -10 and ends at 90, so the visible width is 90 and not 100.
    const long x1 = std::min<long>(screen.windowW, left + std::lround(panel.w * s));
    const long y1 = std::min<long>(screen.windowH, top + std::lround(panel.h * s));
    if (!(panel.w > 0 && panel.h > 0) || x1 <= x0 || y1 <= y0) return {};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

bool WriteScreenRegion(const ScreenRegion& region, const std::filesystem::path& file) {
    if (region.w <= 0 || region.h <= 0) return false;
    const World& world = World::require();
    DrawList list;
    world.buildDrawList(list);
    // The screen's own mapping, moved so that the region's corner is the picture's.
    Viewport crop = world.viewport;
    crop.windowW = region.w;
    crop.windowH = region.h;
    // Shifts the mapping without changing its scale: with an offset of 40 and a region starting at
    // pixel 100 the new offset is -60, and what was at pixel 100 lands at 0.
    crop.offsetX -= static_cast<float>(region.x);
    crop.offsetY -= static_cast<float>(region.y);
    return writePng(list, crop, file);
}

std::string ShareTarget(int network) {
    const nlohmann::json& targets = GameConfig::current().at("share.targets");
    // The sign is tested before the cast, which would turn a negative index into a huge one. A bad
    // index or an entry that is not text gives an empty target.
    if (!targets.is_array() || network < 0 || static_cast<size_t>(network) >= targets.size() ||
        !targets[static_cast<size_t>(network)].is_string())
        return {};
    return targets[static_cast<size_t>(network)].get<std::string>();
}

bool ShareService::handOver(const std::filesystem::path& file, int network) {
    // The desktop's share sheet is the system's opener: it cannot pick the target app, so
    // the target is only recorded.
    if (!platform::openDataFile(file)) {
        // The card is written all the same: say where, so it can be shared by hand.
        if (!platform::hasOpener())
            outside_links::ShowNotice("Nothing here can share it. Your card is at:\n" +
                                      file.string());
        return false;
    }
    shares_.push_back({file.filename().string(), ShareTarget(network)});
    return true;
}

void ShareService::OnRecordShare(const Rect& panel) {
    const auto file = platform::DataFolder::path() / kFileName;
    const ScreenRegion region = RegionOnScreen(panel, World::require().viewport);
    // A panel wholly outside the window, or one without area, comes back as an empty region.
    if (region.w <= 0) {
        logLine("Share: the records panel is not on screen; nothing shared");
        return;
    }
    if (WriteScreenRegion(region, file)) handOver(file, 0);
}

void ShareService::ShareResult(bool fromEnd, int network) {
    core::hook<IGameEventLog>().sessionFlag = false;
    const auto file = platform::DataFolder::path() / kFileName;
    if (!WriteShareCard(CurrentCard(), file)) return;
    // Both conditions guard the reward: the picture must have been handed over, and the share must
    // come from the end screen.
    if (!handOver(file, network) || !fromEnd) return;
    // The share is not waited for: the free skin comes as soon as the target opened.
    SkinManager& skins = SkinManager::instance();
    // The unlock comes before the end screen's update, so that the screen is refreshed from the
    // new state.
    if (skins.MeetConditionToActiveFreeSkinShare()) skins.UnlockFreeSkinShare();
    if (StateManager* sm = StateManager::instance())
        if (sm->stateEnd) static_cast<StateEnd*>(sm->stateEnd)->UpdateFreeSkinShare();
}

}  // namespace social

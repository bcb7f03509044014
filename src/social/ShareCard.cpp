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
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        logLine("Share: cannot keep the picture");
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}
}  // namespace

bool WriteShareCard(const ShareCardData& data, const std::filesystem::path& file) {
    const SkinProperty& skin = SkinManager::instance().CurrentSkinProperty();
    // The card is laid out on a canvas of its own, in the middle of the reference canvas,
    // and the crop of that middle is written.
    // In the world for its layout; hidden and gone again before any frame draws it.
    Canvas& canvas = *World::require().root().add<Canvas>("ShareCanvas");
    auto* bg = canvas.add<Image>("Card");
    bg->place({0.5f, 0.5f}, {0, 0}, {kCardWidth, kCardHeight});
    bg->color = skin.eScoreText;
    auto* inner = bg->add<Image>("Inner");
    inner->stretch(16, 16, 16, 16);
    inner->cornerRadius = 36;
    inner->color = skin.bgColor;

    auto text = [&](const std::string& name, const std::string& t, float px, Vec2 pos, Vec2 size,
                    Color c) {
        auto* l = inner->add<Label>(name, t, px);
        l->place({0, 1}, pos, size);
        l->color = c;
        return l;
    };
    const Color bar = skin.gBTopAndBot;
    auto* badge = inner->add<Image>("Mode");
    badge->place({0, 1}, {230, -70}, {380, 80});
    badge->cornerRadius = 40;
    badge->color = skin.cMClassicBtn;
    text("ModeText", data.timeMode ? "Challenge Mode" : "Normal Mode", 44, {230, -70}, {380, 80},
         bar);
    // The titles take the card's rim colour: the bar colour of dark skins is the card's own.
    const Color title = skin.eScoreText;
    text("ScoreTitle", "SCORE", 40, {230, -170}, {380, 60}, title);
    text("Score", CardNumber(data.score), 96, {230, -250}, {420, 110}, skin.eScoreValue);
    text("BestTitle", "BEST", 40, {230, -350}, {380, 60}, title);
    text("Best", CardNumber(data.best), 64, {230, -420}, {420, 80}, skin.eBestValue);
    if (data.score > 0 && data.score >= data.best)
        text("NewBest", "NEW BEST!", 36, {230, -480}, {380, 50}, skin.eScoreValue);
    text("Duration", PlayTimeText(data.durationSeconds), 40, {230, -540}, {380, 60}, title);
    Color hashtag = skin.gBScoreText;
    if (skin.ID == "Classic") hashtag = rgb(84, 84, 75);
    if (skin.ID == "Cat Lover") hashtag = bar;
    if (skin.ID == "Dog Lover") hashtag = rgb(197, 194, 186);
    text("Hashtag", "#zorbly", 34, {230, -590}, {380, 40}, hashtag);

    // The board on the right, with a border around it.
    const int cols = static_cast<int>(data.columns.size());
    const int rows = cols ? static_cast<int>(data.columns[0].size()) : 0;
    auto* border = inner->add<Image>("Board");
    border->place({1, 0.5f}, {-280, 0}, {500, 560});
    border->cornerRadius = 24;
    border->color = bar.withAlpha(0.35f);
    if (cols > 0 && rows > 0) {
        const float cell =
            std::min(480.f / static_cast<float>(cols), 540.f / static_cast<float>(rows));
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < rows && r < static_cast<int>(data.columns[c].size()); ++r) {
                const double n = data.columns[c][r];
                if (!(n >= 2)) continue;
                auto* b = border->add<BlockUI>("Block");
                // Row 0 is the top of the board.
                b->place({0.5f, 1},
                         {(static_cast<float>(c) - (static_cast<float>(cols) - 1) / 2) * cell,
                          -10 - cell / 2 - static_cast<float>(r) * cell},
                         {cell - 6, cell - 6});
                b->UpdateBlockUI(std::max(0, static_cast<int>(std::log2(n)) - 1), 1.f);
            }
        }
    }

    DrawList list;
    list.clearColor = skin.bgColor;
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
    const long top = std::lround(screen.offsetY + (Camera::kRefHeight - panel.y - panel.h) * s);
    const long x0 = std::max(0L, left), y0 = std::max(0L, top);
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
    crop.offsetX -= static_cast<float>(region.x);
    crop.offsetY -= static_cast<float>(region.y);
    return writePng(list, crop, file);
}

std::string ShareTarget(int network) {
    const nlohmann::json& targets = GameConfig::current().at("share.targets");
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
    if (!handOver(file, network) || !fromEnd) return;
    // The share is not waited for: the free skin comes as soon as the target opened.
    SkinManager& skins = SkinManager::instance();
    if (skins.MeetConditionToActiveFreeSkinShare()) skins.UnlockFreeSkinShare();
    if (StateManager* sm = StateManager::instance())
        if (sm->stateEnd) static_cast<StateEnd*>(sm->stateEnd)->UpdateFreeSkinShare();
}

}  // namespace social

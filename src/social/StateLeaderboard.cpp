#include "social/StateLeaderboard.h"

#include <algorithm>

#include "data/GameData.h"
#include "engine/Concat.h"
#include "engine/render/Mesh.h"
#include "engine/ui/IconFont.h"
#include "screens/ReadableText.h"
#include "social/LeaderboardService.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using readable_text::GroupedDigits;

namespace social {

namespace {
const char* scoreBoard(int mode) {
    return mode == 1 ? "time-score" : "classic-score";
}

constexpr float kRowWidth = 840, kRowHeight = 84, kRowPitch = 92, kFirstRowY = -200;
// The pinned row sits under the top's last row, with room for the dots between.
constexpr float kPinnedY = kFirstRowY - kRowPitch * StateLeaderboard::kRows - 40;

// Gold, silver and bronze: the disc, its rim, its shine, the ribbon and the digit on it.
struct MedalLook {
    uint32_t disc, rim, shine, ribbon, digit;
};
constexpr MedalLook kMedals[3] = {{0xf5c542, 0xc98a12, 0xfff1b8, 0xe04848, 0x4a3300},
                                  {0xd5dbe2, 0x98a1ac, 0xf7f9fb, 0x3f7fd1, 0x333a44},
                                  {0xe0a06a, 0xa8612e, 0xf6d2b0, 0x3f9f6a, 0x4a2408}};

// A medal in the unit box: two ribbon tails under a rimmed disc with a shine at the top left.
std::shared_ptr<const Mesh> medalMesh(const MedalLook& look) {
    auto m = std::make_shared<Mesh>();
    const Color ribbon = Color::hex(look.ribbon), fold = lerp(ribbon, Color::black(), 0.25f);
    m->addPolygon({{-0.2f, 0.0f}, {0.02f, 0.0f}, {-0.1f, -0.5f}, {-0.34f, -0.4f}}, ribbon);
    m->addPolygon({{-0.02f, 0.0f}, {0.2f, 0.0f}, {0.34f, -0.4f}, {0.1f, -0.5f}}, fold);
    const Vec2 c{0, 0.1f};
    m->addPolygon(shapes::circleOutline(0.38f, 40, c), Color::hex(look.rim));
    m->addPolygon(shapes::circleOutline(0.3f, 40, c), Color::hex(look.disc));
    m->addPolygon(shapes::circleOutline(0.1f, 20, {c.x - 0.13f, c.y + 0.13f}),
                  Color::hex(look.shine).withAlpha(0.7f));
    return m;
}

/// The player's accent, dark or light enough to read as text on the card.
Color accentText(const PopupPalette& p) {
    return readable_text::ReadableOn(p.primary, p.panel, p.title);
}
}  // namespace

// ---------------------------------------------------------------- LeaderboardRowView

LeaderboardRowView::LeaderboardRowView(std::string name) : Image(std::move(name)) {
    raycastTarget = false;
    cornerRadius = 22;
    mark = add<Image>("Mark");
    mark->raycastTarget = false;
    mark->cornerRadius = 4;
    mark->place({0, 0.5f}, {10, 0}, {8, kRowHeight - 24});
    medal = add<Image>("Medal");
    medal->raycastTarget = false;
    medal->place({0, 0.5f}, {70, -6}, {84, 84});
    rank = AddLabel(*this, "RankText", "", 38);
    rank->place({0, 0.5f}, {70, 0}, {120, kRowHeight});
    who = AddLabel(*this, "Name", "", 42);
    who->align = TextAlign::Left;
    who->place({0, 0.5f}, {150 + 230, 0}, {460, kRowHeight});
    score = AddLabel(*this, "Score", "", 42);
    score->align = TextAlign::Right;
    score->place({1, 0.5f}, {-30 - 140, 0}, {280, kRowHeight});
    Clear();
}

void LeaderboardRowView::Clear() {
    rank->text.clear();
    who->text.clear();
    score->text.clear();
    setActive(false);
}

void LeaderboardRowView::Show(const BoardRow& row, bool odd) {
    const PopupPalette p = PopupPalette::Current();
    setActive(true);
    const Color accent = accentText(p);
    color = row.mine ? p.primary.withAlpha(0.18f) : p.title.withAlpha(odd ? 0.06f : 0.025f);
    mark->setActive(row.mine);
    mark->color = p.primary;
    medal->setActive(row.medal > 0);
    if (row.medal > 0) {
        static const std::shared_ptr<const Mesh> meshes[3] = {
            medalMesh(kMedals[0]), medalMesh(kMedals[1]), medalMesh(kMedals[2])};
        medal->mesh = meshes[row.medal - 1];
        medal->color = Color::white();
        rank->color = Color::hex(kMedals[row.medal - 1].digit);
    } else {
        rank->color = row.mine ? accent : p.subtext;
    }
    rank->fontPx = row.medal > 0 ? 34 : (row.rank >= 1000 ? 30 : 38);
    // On a medal the digit sits on the disc, above the ribbon.
    rank->anchoredPosition = {70, row.medal > 0 ? 3.f : 0.f};
    rank->text = row.rank > 0 ? engine::Concat(row.medal > 0 ? "" : "#", row.rank) : "-";
    who->text = row.name;
    who->color = row.mine ? accent : p.text;
    score->text = GroupedDigits(row.score);
    score->color = row.mine ? accent : p.title;
}

std::string LeaderboardRowView::Text() const {
    const std::string r = rank->text == "-" || rank->text.empty() || rank->text[0] == '#'
                              ? rank->text
                              : "#" + rank->text;
    return engine::Concat(r, "   ", who->text, "   ", score->text);
}

// ---------------------------------------------------------------- StateLeaderboard

StateLeaderboard::StateLeaderboard(std::shared_ptr<LeaderboardService> service)
    : PopupBase(kName, "LEADERBOARD", {940, 1500}), service_(std::move(service)) {
    classic_ = AddButton(*content, "OnClassicClicked", PopupButton::Style::Primary, "CLASSIC",
                         icons::Trophy, {400, 120});
    classic_->place({0.5f, 1}, {-210, -30}, {400, 120});
    classic_->addListener([this] { OnClassicClicked(); });
    time_ = AddButton(*content, "OnTimeClicked", PopupButton::Style::Secondary, "TIME",
                      icons::Timer, {400, 120});
    time_->place({0.5f, 1}, {210, -30}, {400, 120});
    time_->addListener([this] { OnTimeClicked(); });

    // Column heads over the rank, the name and the score.
    const float left = -kRowWidth / 2;
    const struct {
        const char* name;
        const char* text;
        float x, w;
        TextAlign align;
    } heads[] = {{"RankHead", "RANK", left + 70, 140, TextAlign::Center},
                 {"NameHead", "PLAYER", left + 150 + 230, 460, TextAlign::Left},
                 {"ScoreHead", "SCORE", kRowWidth / 2 - 170, 280, TextAlign::Right}};
    for (const auto& h : heads) {
        Label* l = AddLabel(*content, h.name, h.text, 30);
        l->align = h.align;
        l->place({0.5f, 1}, {h.x, -138}, {h.w, 44});
        headers_.push_back(l);
    }
    for (int i = 0; i <= kRows; ++i) {
        auto* row = content->add<LeaderboardRowView>(i < kRows ? "Row" + std::to_string(i + 1)
                                                               : std::string("PinnedRow"));
        const float y = i < kRows ? kFirstRowY - kRowPitch * static_cast<float>(i) : kPinnedY;
        row->place({0.5f, 1}, {0, y}, {kRowWidth, kRowHeight});
        rows_.push_back(row);
    }
    gap_ = AddLabel(*content, "Gap", "...", 44);
    gap_->place({0.5f, 1}, {0, (kFirstRowY - kRowPitch * (kRows - 1) + kPinnedY) / 2 + 8},
                {200, 40});
    gap_->setActive(false);

    // The empty, offline and loading states sit in the middle of the list.
    const float middle = kFirstRowY - kRowPitch * (kRows - 1) / 2.f;
    statusIcon_ = content->add<Icon>("StatusIcon", icons::Trophy);
    statusIcon_->raycastTarget = false;
    statusIcon_->place({0.5f, 1}, {0, middle + 90}, {150, 150});
    status_ = AddLabel(*content, "Status", "", 54);
    status_->place({0.5f, 1}, {0, middle - 40}, {820, 70});
    detail_ = AddLabel(*content, "StatusDetail", "", 38);
    detail_->place({0.5f, 1}, {0, middle - 110}, {820, 60});
    rank_ = AddLabel(*content, "Rank", "", 56);
    rank_->place({0.5f, 0}, {0, 46}, {820, 80});
    UpdateTheme();
    // A sign-in that answers while the view is up brings the board the player opened it for.
    std::weak_ptr<bool> alive = alive_;
    service_->onSignedIn = [this, alive] {
        if (!alive.expired() && isShowing) show(mode_, false);
    };
}

void StateLeaderboard::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!rank_) return;
    const PopupPalette p = PopupPalette::Current();
    classic_->style = mode_ == 0 ? PopupButton::Style::Primary : PopupButton::Style::Secondary;
    time_->style = mode_ == 1 ? PopupButton::Style::Primary : PopupButton::Style::Secondary;
    classic_->ApplyTheme(p);
    time_->ApplyTheme(p);
    for (Label* h : headers_) h->color = p.subtext;
    gap_->color = p.subtext;
    statusIcon_->color = p.subtext.withAlpha(0.8f);
    status_->color = p.title;
    detail_->color = p.subtext;
    rank_->color = accentText(p);
    placeRows();
}

void StateLeaderboard::placeRows() {
    for (LeaderboardRowView* row : rows_) row->Clear();
    for (size_t i = 0; i < shown_.size(); ++i) {
        // A pinned row takes the slot under the top, whatever the top's length.
        const size_t slot = shown_[i].pinned ? rows_.size() - 1 : std::min(i, rows_.size() - 1);
        rows_[slot]->Show(shown_[i], slot % 2 == 1);
    }
}

void StateLeaderboard::OnEnter(bool isAnim) {
    PopupBase::OnEnter(isAnim);
    ShowMode(mode_);
}

void StateLeaderboard::ShowMode(int mode) {
    show(mode, true);
}

void StateLeaderboard::setStatus(uint32_t glyph, const std::string& text,
                                 const std::string& detail) {
    statusIcon_->glyph = glyph;
    statusIcon_->setActive(glyph != 0);
    status_->text = text;
    detail_->text = detail;
}

void StateLeaderboard::writeRank() {
    const int rank = service_->CachedRank(mode_);
    rank_->text = rank > 0 ? "Your rank: #" + GroupedDigits(rank) : "Your rank: -";
}

void StateLeaderboard::show(int mode, bool askRanks) {
    mode_ = mode == 1 ? 1 : 0;
    shown_.clear();
    for (LeaderboardRowView* row : rows_) row->Clear();
    gap_->setActive(false);
    for (Label* h : headers_) h->setActive(false);
    UpdateTheme();
    if (service_->online())
        setStatus(0, "Loading...", "");
    else
        setStatus(0, "", "");
    writeRank();
    // Ranks first: the requests run in order, so the rank is known when the rows arrive.
    // A sign-in asks for them itself once it succeeds.
    if (askRanks && service_->online() && GameData::IsLoginedLB()) service_->UpdateRank();
    const unsigned request = ++request_;
    std::weak_ptr<bool> alive = alive_;
    service_->ReadTop(scoreBoard(mode_), kRows, [this, alive, request](auto rows, bool server) {
        // A slow answer for a tab the player already left is dropped.
        if (alive.expired() || request != request_) return;
        fill(rows, server);
    });
}

void StateLeaderboard::fill(const std::vector<leaderboard::TopEntry>& rows, bool fromServer) {
    const std::string me = LeaderboardService::PlayerId();
    leaderboard::TopEntry own = service_->OwnEntry(mode_);
    const bool offline = !fromServer && service_->online();
    if (offline) {
        // The server's board is out of reach: the player's own best, with no rank.
        shown_ = BoardRows({}, me, {0, me, own.score}, kRows);
    } else if (!fromServer) {
        // The local boards hold the player's own results alone.
        std::vector<leaderboard::TopEntry> mine = rows;
        for (auto& e : mine) e.player = me;
        shown_ = BoardRows(mine, me, own, kRows);
    } else {
        shown_ = BoardRows(rows, me, own, kRows);
    }
    placeRows();
    const bool topShown = !shown_.empty() && !shown_.front().pinned;
    gap_->setActive(topShown && shown_.back().pinned);
    // Column heads only over columns; the empty and offline states have none.
    for (Label* h : headers_) h->setActive(topShown);

    if (offline) {
        const LocalBest best = LeaderboardService::OwnBest(scoreBoard(mode_));
        // Say why the board is missing, unless a sign-in that may still bring it is out.
        const std::string when = best.score <= 0 ? "Finish a game to set your best."
                                 : best.date.empty()
                                     ? "Your best on this device is below"
                                     : "Your best on this device, set " + best.date.substr(0, 10);
        if (service_->signingIn())
            setStatus(0, "Loading...", "");
        else
            setStatus(icons::WifiOff, "Offline", when);
    } else if (!topShown) {
        setStatus(icons::Trophy, "No scores yet", "Finish a game to get on the board.");
    } else {
        setStatus(0, "", "");
    }
    writeRank();
}

std::vector<std::string> StateLeaderboard::RowTexts() const {
    std::vector<std::string> out;
    for (const LeaderboardRowView* row : rows_)
        if (row->activeSelf()) out.push_back(row->Text());
    return out;
}

std::string StateLeaderboard::RankText() const {
    return rank_->text;
}

std::string StateLeaderboard::StatusText() const {
    return status_->text;
}

std::string StateLeaderboard::StatusDetail() const {
    return detail_->text;
}

}  // namespace social

#include "social/StateLeaderboard.h"

#include "data/GameData.h"
#include "engine/Concat.h"
#include "engine/ui/IconFont.h"
#include "social/LeaderboardService.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;

namespace social {

namespace {
const char* scoreBoard(int mode) {
    return mode == 1 ? "time-score" : "classic-score";
}
}  // namespace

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
    for (int i = 0; i < kRows; ++i) {
        auto* row = AddLabel(*content, "Row" + std::to_string(i + 1), "", 44);
        row->align = TextAlign::Left;
        row->place({0.5f, 1}, {0, -200 - 92.f * static_cast<float>(i)}, {780, 84});
        rows_.push_back(row);
    }
    status_ = AddLabel(*content, "Status", "", 40);
    status_->place({0.5f, 0}, {0, 190}, {820, 60});
    rank_ = AddLabel(*content, "Rank", "", 60);
    rank_->place({0.5f, 0}, {0, 90}, {820, 90});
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
    for (Label* row : rows_) row->color = p.text;
    status_->color = p.subtext;
    rank_->color = p.primary;
}

void StateLeaderboard::OnEnter(bool isAnim) {
    PopupBase::OnEnter(isAnim);
    ShowMode(mode_);
}

void StateLeaderboard::ShowMode(int mode) {
    show(mode, true);
}

void StateLeaderboard::show(int mode, bool askRanks) {
    mode_ = mode == 1 ? 1 : 0;
    UpdateTheme();
    for (Label* row : rows_) row->text.clear();
    status_->text = service_->online() ? "Loading..." : "";
    const int rank = service_->CachedRank(mode_);
    rank_->text = rank > 0 ? "Your rank: #" + std::to_string(rank) : "Your rank: -";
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
    const PopupPalette p = PopupPalette::Current();
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (i >= rows.size()) {
            rows_[i]->text.clear();
            continue;
        }
        const auto& e = rows[i];
        const bool mine = !fromServer || e.player == me;
        // Other players are shown by a short tail of their anonymous id, never in full.
        std::string who =
            mine ? "You"
                 : "Player " + e.player.substr(e.player.size() > 6 ? e.player.size() - 6 : 0);
        // The local first place is no rank on a server's board the player cannot reach now.
        if (!fromServer && service_->online())
            rows_[i]->text = engine::Concat(who, "   ", e.score);
        else
            rows_[i]->text = engine::Concat("#", e.rank, "   ", who, "   ", e.score);
        rows_[i]->color = mine ? p.primary : p.text;
    }
    if (fromServer) {
        status_->text = rows.empty() ? "No scores yet" : "";
    } else {
        const LocalBest best = LeaderboardService::OwnBest(scoreBoard(mode_));
        std::string text = best.score <= 0     ? "No scores yet"
                           : best.date.empty() ? "Your best"
                                               : "Your best, " + best.date.substr(0, 10);
        // Say why the board is missing, unless a sign-in that may still bring it is out.
        if (service_->online() && !service_->signingIn()) text = "Offline - " + text;
        status_->text = text;
    }
    const int rank = service_->CachedRank(mode_);
    rank_->text = rank > 0 ? "Your rank: #" + std::to_string(rank) : "Your rank: -";
}

std::vector<std::string> StateLeaderboard::RowTexts() const {
    std::vector<std::string> out;
    for (const Label* row : rows_)
        if (!row->text.empty()) out.push_back(row->text);
    return out;
}

std::string StateLeaderboard::RankText() const {
    return rank_->text;
}

std::string StateLeaderboard::StatusText() const {
    return status_->text;
}

}  // namespace social

#pragma once
// The leaderboard view: a mode's score board (top entries and the player's rank), in the
// popup look, with a tab for each mode. Rows show rank, name and score in columns, medals
// for the first three, and the player's own row marked and pinned below the top.
#include <memory>
#include <vector>

#include "screens/PopupLook.h"
#include "social/LeaderboardRows.h"

namespace social {

class LeaderboardService;

/// One row of the view: a medal or the rank, the name, the score.
class LeaderboardRowView : public engine::Image {
  public:
    explicit LeaderboardRowView(std::string name);
    /// Show `row` (striped when `odd`) in the current skin's colours.
    void Show(const BoardRow& row, bool odd);
    void Clear();
    /// "#1   Brave Otter 27   1,000,000": the row as one text, for tests and the driver.
    std::string Text() const;

    engine::Image* medal;
    engine::Image* mark;  ///< the accent bar of the player's own row
    engine::Label* rank;
    engine::Label* who;
    engine::Label* score;
};

class StateLeaderboard : public PopupBase {
  public:
    static constexpr const char* kName = "Leaderboard";
    static constexpr int kRows = 10;
    explicit StateLeaderboard(std::shared_ptr<LeaderboardService> service);

    void OnEnter(bool isAnim) override;
    void UpdateTheme() override;
    void OnClassicClicked() { ShowMode(0); }
    void OnTimeClicked() { ShowMode(1); }
    /// Show `mode`'s board (0 Classic, 1 Time) and ask for fresh rows.
    void ShowMode(int mode);
    int mode() const { return mode_; }
    /// The texts of the rows shown (the pinned row last), for tests and the driver.
    std::vector<std::string> RowTexts() const;
    /// The rows as the view lays them out.
    const std::vector<BoardRow>& Rows() const { return shown_; }
    std::string RankText() const;
    /// The message over an empty list ("No scores yet", "Offline", "Loading..."), and the
    /// line under it; both empty while rows fill the list.
    std::string StatusText() const;
    std::string StatusDetail() const;

  private:
    void show(int mode, bool askRanks);
    void fill(const std::vector<leaderboard::TopEntry>& rows, bool fromServer);
    void setStatus(uint32_t glyph, const std::string& text, const std::string& detail);
    void writeRank();
    /// Put the rows shown into their slots, in the current skin's colours.
    void placeRows();

    std::shared_ptr<LeaderboardService> service_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int mode_ = 0;
    unsigned request_ = 0;
    PopupButton* classic_ = nullptr;
    PopupButton* time_ = nullptr;
    std::vector<engine::Label*> headers_;
    std::vector<LeaderboardRowView*> rows_;  ///< kRows of the top, then the pinned slot
    std::vector<BoardRow> shown_;
    engine::Label* gap_ = nullptr;  ///< the dots between the top and the pinned row
    engine::Icon* statusIcon_ = nullptr;
    engine::Label* rank_ = nullptr;
    engine::Label* status_ = nullptr;
    engine::Label* detail_ = nullptr;
};

}  // namespace social

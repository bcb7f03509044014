#pragma once
// The leaderboard view: a mode's score board (top entries and the player's rank), in the
// popup look, with a tab for each mode.
#include <memory>
#include <vector>

#include "screens/PopupLook.h"
#include "server/LeaderboardProtocol.h"

namespace social {

class LeaderboardService;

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
    /// The texts of the rows shown, for tests and the driver.
    std::vector<std::string> RowTexts() const;
    std::string RankText() const;
    std::string StatusText() const;

  private:
    void show(int mode, bool askRanks);
    void fill(const std::vector<leaderboard::TopEntry>& rows, bool fromServer);

    std::shared_ptr<LeaderboardService> service_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int mode_ = 0;
    unsigned request_ = 0;
    PopupButton* classic_ = nullptr;
    PopupButton* time_ = nullptr;
    std::vector<engine::Label*> rows_;
    engine::Label* rank_ = nullptr;
    engine::Label* status_ = nullptr;
};

}  // namespace social

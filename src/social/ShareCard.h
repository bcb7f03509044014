#pragma once
// The result card: score, best, mode, play time and the board in the current skin's
// colours, rendered offscreen and written as "screenshot.png" in the data folder; the share
// target then opens it. Provides IShare.
#include <filesystem>
#include <string>
#include <vector>

#include "core/IShare.h"

namespace social {

struct ShareCardData {
    double score = 0, best = 0;
    bool timeMode = false;
    double durationSeconds = 0;
    /// Block numbers by column, bottom row first (0 for an empty cell).
    std::vector<std::vector<double>> columns;
};

inline constexpr int kCardWidth = 1000, kCardHeight = 628;

/// "{0}m{1}s" under an hour, else "{0}h{1}m".
std::string PlayTimeText(double seconds);
/// Above 999999 the short number form, else the whole number.
std::string CardNumber(double value);
/// Render the card and write it to `file` (a temporary name first, so a failed write never
/// leaves half a file). False when nothing was written.
bool WriteShareCard(const ShareCardData& data, const std::filesystem::path& file);
/// The card of the game in progress (or just ended).
ShareCardData CurrentCard();

class ShareService : public IShare {
  public:
    void ShareResult(bool fromEnd, int network) override;
    static constexpr const char* kFileName = "screenshot.png";
};

}  // namespace social

#pragma once
// The result card: score, best, mode, play time and the board in the current skin's
// colours, rendered offscreen and written as "screenshot.png" in the data folder; the share
// target then opens it. The records share writes the part of the screen under the records
// panel to the same file instead. Provides IShare.
#include <filesystem>
#include <string>
#include <vector>

#include "core/IShare.h"
#include "engine/Camera.h"
#include "engine/ui/Widgets.h"

namespace social {

struct ShareCardData {
    double score = 0, best = 0;
    bool timeMode = false;
    double durationSeconds = 0;
    /// This game's score is the mode's best.
    bool newBest = false;
    /// Block numbers by column, top row first (0 for an empty cell).
    std::vector<std::vector<double>> columns;
};

inline constexpr int kCardWidth = 1000, kCardHeight = 628;

/// "{0}m{1}s" under an hour, else "{0}h{1}m".
std::string PlayTimeText(double seconds);
/// Above 999999 the short number form, else the whole number.
std::string CardNumber(double value);
/// Lay the card out under `parent` (a canvas), centred; answers the card.
engine::Image& LayOutShareCard(engine::UINode& parent, const ShareCardData& data);
/// Render the card and write it to `file` (a temporary name first, so a failed write never
/// leaves half a file). False when nothing was written.
bool WriteShareCard(const ShareCardData& data, const std::filesystem::path& file);
/// The card of the game in progress (or just ended).
ShareCardData CurrentCard();

/// A rectangle of the screen in its pixels, y down from the top.
struct ScreenRegion {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ScreenRegion&) const = default;
};
/// Where `panel` (canvas pixels) lies on the screen that `screen` maps the canvas to, cut to
/// the screen; empty when none of it shows.
ScreenRegion RegionOnScreen(const engine::Rect& panel, const engine::Viewport& screen);
/// Draw the world's current frame and write `region` of it to `file`, as the card is written.
bool WriteScreenRegion(const ScreenRegion& region, const std::filesystem::path& file);
/// The app a share to `network` targets ("share.targets" of the configuration; "" when none
/// is configured, for the system's own choice).
std::string ShareTarget(int network);

class ShareService : public IShare {
  public:
    void ShareResult(bool fromEnd, int network) override;
    void OnRecordShare(const engine::Rect& panel) override;
    static constexpr const char* kFileName = "screenshot.png";

    /// One share handed to the share sheet: the file's name and the target app.
    struct Shared {
        std::string file, target;
    };
    /// The shares of this run, oldest first.
    const std::vector<Shared>& shares() const { return shares_; }

  private:
    bool handOver(const std::filesystem::path& file, int network);
    std::vector<Shared> shares_;
};

}  // namespace social

#pragma once
// The game's way out to other programs: the store page, a mail draft, the policy page, a
// saved share card. Where the system has nothing to open them with, a short notice says where
// to go by hand instead of the tap doing nothing.
#include <cstddef>
#include <string>

#include "engine/ui/UINode.h"

namespace engine {
class Image;
class Label;
}  // namespace engine

namespace outside_links {

/// Open `address` with the system's opener; when that cannot be done, show a notice with
/// what a player can use by hand (ShownAddress). Answers whether it opened.
bool Open(const std::string& address);
/// The part of `address` a player can type or paste: the recipient of a mail draft, else
/// the whole address.
std::string ShownAddress(const std::string& address);
/// Show `text` (first line the message, the rest an address) over everything for a few
/// seconds of real time; a new notice replaces the one showing.
void ShowNotice(const std::string& text);
/// `text` in lines of at most `width` characters, broken after a '/', '?' or '&' where one
/// is near the end of a line.
std::string BreakLines(const std::string& text, size_t width);
/// The notice showing now, "" when none.
std::string NoticeText();

}  // namespace outside_links

/// The notice's canvas, over every screen and ad; taps pass through it.
class Notice : public engine::Canvas {
  public:
    static constexpr int SORTING_ORDER = 3500;
    static constexpr float SHOW_SECONDS = 4;
    static constexpr float FADE_SECONDS = 0.3f;
    /// Characters per line of the address part, which the label does not wrap itself.
    static constexpr size_t LINE_CHARS = 36;

    Notice();
    void Show(const std::string& text);
    const std::string& Text() const;
    bool IsShowing() const { return activeSelf(); }
    bool wantsUpdate() const override { return true; }
    void onUpdate() override;

  private:
    engine::Image* panel_;
    engine::Label* label_;
    float left_ = 0;
};

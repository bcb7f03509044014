#pragma once
// The full-screen loading message of the ad flows: a turning spinner and one line of text.
// Showing it stops game time; hiding it lets time run again unless a popup is open.
#include <string>

#include "engine/ui/UINode.h"

namespace engine {
class Label;
class Image;
}  // namespace engine

namespace AFramework::Ads {

class MessageOverlay : public engine::Canvas {
  public:
    static constexpr int SORTING_ORDER = 2000;  ///< above every screen and the shield
    MessageOverlay();

    void Show(const std::string& text);
    void InstantHide();
    bool IsShowing() const { return activeSelf(); }
    const std::string& Text() const;

    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

  private:
    engine::Image* panel_;
    engine::UINode* spinner_;
    engine::Label* label_;
};

}  // namespace AFramework::Ads

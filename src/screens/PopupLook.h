#pragma once
// The game's one popup look, shared by every screen: a card in the current skin's panel
// colour over a dimmed backdrop, with a title and a close button; primary and secondary
// buttons that punch, click and tap the phone; and the colours each screen reads in its
// UpdateTheme. A new popup derives from PopupBase, builds its content under `content` and
// names each button after the operation it calls.
#include <cstdint>
#include <string>

#include "engine/ui/Controls.h"
#include "engine/ui/Widgets.h"
#include "screens/GameState.h"

/// The colours of the popup look in the current skin.
struct PopupPalette {
    engine::Color backdrop;   ///< the dimming behind a popup
    engine::Color panel;      ///< the card
    engine::Color panelEdge;  ///< a thin rim that lifts the card off any backdrop
    engine::Color title, text, subtext;
    engine::Color primary, onPrimary;
    engine::Color secondary, onSecondary;
    engine::Color icon;
    engine::Color highlight;  ///< stars, crowns, selection frames and accent texts on the card
    engine::Color diamond;    ///< the diamond icon wherever a price or balance shows
    engine::Color badge;

    /// The palette of the current skin.
    static PopupPalette Current();
};

/// A button of the popup look: a rounded body with a label (and an icon before it).
class PopupButton : public engine::Button {
  public:
    enum class Style {
        Primary,    ///< the main action: the skin's accent
        Secondary,  ///< the other actions: the second accent, with a rim
        Round,      ///< an icon alone in a circle (close, pause)
        Bare,       ///< an icon or text with no body
    };
    PopupButton(std::string name, Style style, std::string text = {}, uint32_t glyph = 0);

    Style style;
    engine::Label* label;
    /// Text and icon; the icon is drawn before the text.
    void SetText(const std::string& text, uint32_t glyph = 0);
    /// Available: the normal look. Unavailable: faded and not tappable.
    void SetAvailable(bool available);
    bool available() const { return interactable; }
    void ApplyTheme(const PopupPalette& palette);
    /// Lay the label out for the current size (call after resizing).
    void layout();
    void drawUI(engine::DrawList& out, const engine::Affine& toCanvas, float alpha) const override;
};

namespace popup_look {
/// Make a button of the look under `parent`: the press gives the tap sound and a haptic tap
/// (when vibration is on), the click a scale punch.
PopupButton* AddButton(engine::UINode& parent, const std::string& name, PopupButton::Style style,
                       const std::string& text, uint32_t glyph, engine::Vec2 size);
/// A label of the look.
engine::Label* AddLabel(engine::UINode& parent, const std::string& name, const std::string& text,
                        float px);
/// Text with an icon before it, as a label draws it.
std::string WithIcon(uint32_t glyph, const std::string& text);

/// `top` laid over `under` at its own alpha, as one opaque colour.
engine::Color Over(const engine::Color& top, const engine::Color& under);
/// The contrast ratio of two opaque colours (1 to 21).
double Contrast(const engine::Color& a, const engine::Color& b);
/// `c`, moved towards black or white (whichever stands further from `behind`) only as far as
/// it takes to reach `ratio` against `behind`; its alpha is kept.
engine::Color Readable(const engine::Color& c, const engine::Color& behind, double ratio);
/// The grey a picture whose outline is `ink` is multiplied by to reach `ratio` against a
/// light `behind`; white where it already does.
engine::Color DarkeningTint(const engine::Color& ink, const engine::Color& behind, double ratio);

/// Icons and pictures against what lies behind them, and accent texts against theirs.
inline constexpr double ICON_CONTRAST = 3.0;
inline constexpr double TEXT_CONTRAST = 4.5;
/// How much larger popup texts are with "Large text" on.
inline constexpr float LARGE_TEXT_SCALE = 1.25f;

inline constexpr float CARD_RADIUS = 56;
inline constexpr float BUTTON_HEIGHT = 132;
inline constexpr float TITLE_PX = 76;
inline constexpr float TEXT_PX = 46;
}  // namespace popup_look

/// The base of every popup: a centred card with a title and a close button over a dimmed
/// backdrop. The card slides in from the top as every screen's panel does.
class PopupBase : public GameState {
  public:
    /// `cardSize` in canvas pixels; `withClose` adds the close button.
    PopupBase(std::string name, std::string title, engine::Vec2 cardSize, bool withClose = true);

    engine::Image* card;
    engine::Label* title;
    PopupButton* closeButton = nullptr;  ///< "OnCloseClicked"
    /// Where the popup's own content goes: the card below the title.
    engine::UINode* content;

    /// The close button: leave the popup (ExitPopUp). Popups with more to do override it.
    virtual void OnCloseClicked();
    /// OnCloseClicked, where the card has its close button.
    bool CloseByPlayer() override;
    /// Colours the card, the title and the close button; derived popups call it first.
    void UpdateTheme() override;
};

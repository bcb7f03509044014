#include "screens/PopupLook.h"

#include <algorithm>
#include <cmath>

#include "data/GameData.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace {
// The weights add up to 1, so black gives 0 and white gives 1. Green counts most because the eye
// is most sensitive to it.
float luminance(const Color& c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}
// Blends the colour but keeps the opacity of a, so a see-through panel stays as see-through as the
// skin made it.
Color mix(const Color& a, const Color& b, float t) {
    return lerp(a, b, t).withAlpha(a.a);
}
}  // namespace

PopupPalette PopupPalette::Current() {
    const SkinProperty& s = SkinManager::instance().CurrentSkinProperty();
    PopupPalette p;
    const bool light = luminance(s.dElementBG) > 0.5f;
    p.backdrop = Color(0, 0, 0, 1);
    // The card is the skin's panel, lifted a little towards the text so it stands off the
    // board behind the dimming in dark skins too.
    p.panel = mix(s.dElementBG, s.aText, light ? 0.0f : 0.06f);
    p.panelEdge = s.aText.withAlpha(light ? 0.10f : 0.14f);
    p.title = s.aText;
    p.text = s.rText;
    p.subtext = s.cNoThanksText;
    p.primary = s.ePlayBtn;
    p.onPrimary = s.eIcon;
    p.secondary = s.cMTimeBtn;
    p.onSecondary = s.cMTimeText;
    // Light skins author pale golds and greys that vanish on their cream cards; they are
    // deepened just enough to read there.
    p.icon = popup_look::Readable(s.aIcon, popup_look::Over(p.title.withAlpha(0.1f), p.panel),
                                  popup_look::ICON_CONTRAST);
    p.highlight = popup_look::Readable(s.rActiveStar, p.panel, popup_look::TEXT_CONTRAST);
    p.diamond = light ? Color::hex(0x1e9bd7) : Color::hex(0x62dcff);
    p.badge = Color::hex(0xff3b30);
    return p;
}

// ---------------------------------------------------------------- PopupButton

PopupButton::PopupButton(std::string name, Style s, std::string text, uint32_t glyph)
    : Button(std::move(name)), style(s) {
    label = add<Label>("Label", "", popup_look::TEXT_PX);
    label->raycastTarget = false;
    clickPunch = 0.08f;
    SetText(text, glyph);
    layout();
}

// A glyph of 0 means no icon. Text and icon are replaced together, so a caller that changes the
// text has to pass the glyph again to keep it.
void PopupButton::SetText(const std::string& text, uint32_t glyph) {
    label->text = glyph ? popup_look::WithIcon(glyph, text) : text;
}

void PopupButton::SetAvailable(bool on) {
    interactable = on;
    groupAlpha = on ? 1.f : 0.45f;
}

void PopupButton::layout() {
    const Vec2 s = size();
    label->stretch();
    keepsTextSize = style == Style::Round;
    switch (style) {
        case Style::Primary:
        case Style::Secondary:
            // Text that grows keeps a third of the pill's height free at both ends.
            label->stretch(s.y / 3, s.y / 3, 0, 0);
            cornerRadius = s.y * 0.5f;
            shadow = 8;
            label->fontPx = s.y * 0.4f;
            break;
        case Style::Round:
            cornerRadius = std::min(s.x, s.y) * 0.5f;
            shadow = 0;
            label->fontPx = std::min(s.x, s.y) * 0.62f;
            break;
        case Style::Bare:
            cornerRadius = 0;
            shadow = 0;
            label->fontPx = s.y * 0.7f;
            break;
    }
}

void PopupButton::ApplyTheme(const PopupPalette& p) {
    switch (style) {
        case Style::Primary:
            color = p.primary;
            label->color = p.onPrimary;
            break;
        case Style::Secondary:
            color = p.secondary;
            label->color = p.onSecondary;
            break;
        case Style::Round:
            color = p.title.withAlpha(0.1f);
            label->color = p.icon;
            break;
        case Style::Bare:
            color = Color::clear();
            label->color = p.icon;
            break;
    }
}

void PopupButton::drawUI(DrawList& out, const Affine& m, float alpha) const {
    // Returns before the base class draws, so a bare button has no body at all; its label is a
    // child node of its own.
    if (style == Style::Bare) return;
    Button::drawUI(out, m, alpha);
    if (style != Style::Secondary) return;
    // A rim in the label's colour keeps the button visible where its body nearly matches the
    // card (dark skins).
    Rect r = localRect();
    auto mesh = std::make_shared<Mesh>();
    // The inner outline is 6 smaller in width and height, which makes the rim 3 wide on each side.
    // The radius shrinks by the same 3 to keep that width around the corners.
    mesh->addBand(shapes::roundedRectOutline(r.w, r.h, cornerRadius, 8),
                  shapes::roundedRectOutline(r.w - 6, r.h - 6, cornerRadius - 3, 8), Color::white(),
                  Color::white());
    DrawCommand d;
    d.mesh = mesh;
    // The outlines are centred on the origin, so they are moved to the middle of the button's
    // rectangle, wherever its pivot lies.
    d.transform = m * Affine::translate(r.x + r.w / 2, r.y + r.h / 2);
    // The rim fades with the button: at an alpha of 0.45 and an opaque label its opacity is 0.22 *
    // 0.45, about 0.1.
    d.tint = label->color.withAlpha(0.22f * label->color.a * alpha);
    out.commands.push_back(std::move(d));
}

// ---------------------------------------------------------------- helpers

namespace popup_look {

Color Over(const Color& top, const Color& under) {
    return lerp(under, top, top.a).withAlpha(1);
}

double Contrast(const Color& a, const Color& b) {
    auto lum = [](const Color& c) {
        auto ch = [](float v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {
// The least step from `c` towards `target` that reaches `ratio` against `behind` (all of
// the way when even `target` falls short).
Color towards(const Color& c, const Color& target, const Color& behind, double ratio) {
    float a = 0, b = 1;
    for (int i = 0; i < 24; ++i) {
        const float mid = (a + b) / 2;
        (Contrast(lerp(c, target, mid), behind) >= ratio ? b : a) = mid;
    }
    // A little past the edge, so the colour rounded to bytes still passes.
    return lerp(c, target, std::min(1.f, b * 1.04f + 0.01f));
}
}  // namespace

Color Readable(const Color& c, const Color& behind, double ratio) {
    if (Contrast(c, behind) >= ratio) return c;
    const bool darken = Contrast(Color::black(), behind) > Contrast(Color::white(), behind);
    if (!darken) return towards(c, Color::white(), behind, ratio).withAlpha(c.a);
    // Darkening heads for a deep shade of the colour's own hue, so a pale gold turns amber
    // rather than olive; a grey, or a card too light for the shade, goes towards black.
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    if (hi - lo > 0.05f) {
        auto deep = [&](float v) { return (v - lo) / (hi - lo) * 0.42f; };
        const Color shade(deep(c.r), deep(c.g), deep(c.b), 1);
        const Color out = towards(c, shade, behind, ratio);
        if (Contrast(out, behind) >= ratio) return out.withAlpha(c.a);
    }
    return towards(c, Color::black(), behind, ratio).withAlpha(c.a);
}

Color DarkeningTint(const Color& ink, const Color& behind, double ratio) {
    if (Contrast(ink, behind) >= ratio || Contrast(Color::black(), behind) < ratio)
        return Color::white();
    float lo = 0, hi = 1;
    for (int i = 0; i < 24; ++i) {
        const float mid = (lo + hi) / 2;
        const Color k(mid, mid, mid, 1);
        (Contrast(ink * k, behind) >= ratio ? lo : hi) = mid;
    }
    return Color(lo, lo, lo, 1);
}

std::string WithIcon(uint32_t glyph, const std::string& text) {
    if (!glyph) return text;
    // An icon alone gets no trailing space, which would push it off centre.
    return text.empty() ? icons::glyph(glyph) : icons::glyph(glyph) + " " + text;
}

PopupButton* AddButton(UINode& parent, const std::string& name, PopupButton::Style style,
                       const std::string& text, uint32_t glyph, Vec2 size) {
    auto* b = parent.add<PopupButton>(name, style, text, glyph);
    // The size comes before layout, which derives the radius and font from it; the layout done in
    // the constructor ran before this size was set.
    b->sizeDelta = size;
    b->layout();
    b->ApplyTheme(PopupPalette::Current());
    ButtonTapSound::Attach(b);
    return b;
}

Label* AddLabel(UINode& parent, const std::string& name, const std::string& text, float px) {
    auto* l = parent.add<Label>(name, text, px);
    l->raycastTarget = false;
    return l;
}

}  // namespace popup_look

// ---------------------------------------------------------------- PopupBase

PopupBase::PopupBase(std::string name, std::string titleText, Vec2 cardSize, bool withClose)
    : GameState(std::move(name)) {
    alpha = 0.62f;
    background->color = Color(0, 0, 0, 0);
    card = moveablePanel->add<Image>("Card");
    card->place({0.5f, 0.5f}, {0, 0}, cardSize);
    card->cornerRadius = popup_look::CARD_RADIUS;
    card->shadow = 14;
    // The card catches stray taps so they do not fall through to the backdrop.
    card->raycastTarget = true;
    title = popup_look::AddLabel(*card, "Title", titleText, popup_look::TITLE_PX);
    title->anchorMin = {0, 1};
    title->anchorMax = {1, 1};
    title->pivot = {0.5f, 1};
    title->anchoredPosition = {0, -44};
    // Clear of the close button on the right, and as much on the left to stay centred.
    title->sizeDelta = {-260, 100};
    content = card->add<UINode>("Content");
    content->stretch(40, 40, 40, 170);
    if (withClose) {
        closeButton = popup_look::AddButton(*card, "OnCloseClicked", PopupButton::Style::Round, "",
                                            icons::Close, {96, 96});
        closeButton->place({1, 1}, {-70, -70}, {96, 96});
        closeButton->addListener([this] { OnCloseClicked(); });
    }
    UpdateTheme();
}

void PopupBase::OnCloseClicked() {
    if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
}

bool PopupBase::CloseByPlayer() {
    // Without a close button the popup reports false and stays open, so the caller can tell that
    // nothing was closed.
    if (!closeButton) return false;
    OnCloseClicked();
    return true;
}

void PopupBase::UpdateTheme() {
    textScale = GameData::GetLargeText() ? popup_look::LARGE_TEXT_SCALE : 1.f;
    const PopupPalette p = PopupPalette::Current();
    background->color = p.backdrop.withAlpha(background->color.a);
    card->color = p.panel;
    title->color = p.title;
    if (closeButton) closeButton->ApplyTheme(p);
}

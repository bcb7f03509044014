#include "engine/ui/Controls.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/NodeTweens.h"
#include "engine/World.h"

namespace engine {

namespace {
World* worldOf(const Node& n) {
    // A node outside a world falls back to the current one, which can be null too, so callers
    // check the result.
    return n.world() ? n.world() : World::current();
}
}  // namespace

// ---------------------------------------------------------------- Toggle

Toggle::Toggle(std::string name) : Button(std::move(name), Color::white()) {
    addListener([this] { SetIsOn(!isOn_, true); });
}

Toggle::~Toggle() {
    if (World* w = world()) w->tweens.kill(&slideKey_);
}

void Toggle::SetIsOn(bool on, bool notify) {
    // Compared before isOn_ is overwritten. Setting the same state again restarts the slide but
    // does not notify. The listener is called last, when isOn() already gives the new state.
    const bool changed = on != isOn_;
    isOn_ = on;
    World* w = worldOf(*this);
    const float to = on ? 1.f : 0.f;
    if (w) {
        w->tweens.kill(&slideKey_);
        Tween& t = w->tweens.add(&slideKey_, 0.15f);
        // Shared by both callbacks: onBegin stores where the knob stands and apply reads it, so a
        // toggle flipped in mid-slide turns back from there.
        auto from = std::make_shared<float>(knob_);
        t.onBegin = [this, from] { *from = knob_; };
        t.apply = [this, from, to](float e) { knob_ = lerp(*from, to, e); };
        t.SetEase(Ease::OutQuad).SetUpdate(true);
    } else {
        knob_ = to;
    }
    if (changed && notify && onValueChanged) onValueChanged(on);
}

void Toggle::drawUI(DrawList& out, const Affine& m, float alpha) const {
    Rect r = localRect();
    const float radius = r.h / 2;
    const float a = alpha * (effectivelyInteractable() ? 1.f : 0.6f);
    DrawCommand track;
    track.mesh = shapes::roundedRect(r.w, r.h, radius, 10);
    track.transform = m * Affine::translate(r.x + r.w / 2, r.y + r.h / 2);
    track.tint = lerp(offColor, onColor, knob_);
    track.tint.a *= a;
    out.commands.push_back(track);
    // The knob keeps a margin of a tenth of the height. A 100 x 50 track gives radius 25, inset 5
    // and knob radius 20, so its centre runs from 25 to 75 across the track.
    const float inset = r.h * 0.1f;
    const float knobR = radius - inset;
    const float x = lerp(r.x + inset + knobR, r.x + r.w - inset - knobR, knob_);
    DrawCommand k;
    k.mesh = shapes::circle(knobR, 28);
    k.transform = m * Affine::translate(x, r.y + r.h / 2);
    k.tint = knobColor;
    k.tint.a *= a;
    out.commands.push_back(k);
}

// ---------------------------------------------------------------- Badge

Badge::Badge(std::string name) : UINode(std::move(name)) {
    sizeDelta = {56, 56};
    dot = add<Image>("Dot", Color::hex(0xff3b30));
    dot->stretch();
    dot->raycastTarget = false;
    count = dot->add<Label>("Count", "", 34);
    count->stretch();
    SetCount(0);
}

void Badge::SetCount(int n) {
    value_ = std::max(0, n);
    count->text = n > 99 ? "99+" : std::to_string(value_);
    // One digit gets the larger type: at a height of 56 that is about 34.7 px, and 28 px from 10
    // on.
    count->fontPx = size().y * (n > 9 ? 0.5f : 0.62f);
    dot->cornerRadius = size().y / 2;
    setActive(value_ > 0);
}

void Badge::SetDot(bool on) {
    // The dot counts as 1, so value() tells a shown badge from a hidden one in either mode.
    value_ = on ? 1 : 0;
    count->text.clear();
    dot->cornerRadius = size().y / 2;
    setActive(on);
}

// ---------------------------------------------------------------- Counter

Counter::Counter(std::string name, uint32_t glyph) : UINode(std::move(name)) {
    sizeDelta = {240, 72};
    icon = add<Icon>("Icon", glyph);
    number = add<Label>("Number", "0", 52);
    number->align = TextAlign::Left;
    layout();
    show(0);
}

Counter::~Counter() {
    if (World* w = world()) w->tweens.kill(&countKey_);
}

// Uses the current height, so call it again when that changes. With centred pivots, 240 x 72 gives
// a 72-wide icon and a number running from 86.4 to the right edge.
void Counter::layout() {
    const Vec2 s = size();
    icon->place({0, 0.5f}, {s.y / 2, 0}, {s.y, s.y});
    number->anchorMin = {0, 0};
    number->anchorMax = {1, 1};
    number->anchoredPosition = {s.y * 0.6f, 0};
    number->sizeDelta = {-s.y * 1.2f, 0};
}

void Counter::show(double v) {
    // Leaves target_ alone, so the steps of a running count do not disturb the value it ends on.
    shown_ = v;
    number->text = format ? format(v) : std::to_string(static_cast<long long>(v));
}

bool Counter::counting() const {
    World* w = worldOf(*this);
    return w && w->tweens.countOf(&countKey_) > 0;
}

void Counter::SetValue(double v) {
    if (World* w = worldOf(*this)) w->tweens.kill(&countKey_);
    target_ = v;
    show(v);
}

void Counter::CountFromTo(double from, double to, float duration, float delay, bool unscaled) {
    SetValue(from);
    CountTo(to, duration, delay, unscaled);
}

void Counter::CountTo(double to, float duration, float delay, bool unscaled) {
    World* w = worldOf(*this);
    target_ = to;
    // With no world to run a tween, or no time to fill, the count jumps straight to its end.
    if (!w || duration <= 0) {
        SetValue(to);
        return;
    }
    w->tweens.kill(&countKey_);
    Tween& t = w->tweens.add(&countKey_, duration);
    // Read again in onBegin, so the count starts from the number shown at that point. From 3 to
    // 10, halfway gives 6.5 and shows 6.
    auto from = std::make_shared<double>(shown_);
    t.onBegin = [this, from] { *from = shown_; };
    // Whole numbers on the way (truncated towards zero), the exact value at the end.
    t.apply = [this, from, to](float e) { show(std::trunc(*from + (to - *from) * e)); };
    t.SetEase(Ease::Linear).SetDelay(delay).SetUpdate(unscaled);
    t.OnComplete([this, to] { show(to); });
}

void Counter::Bounce() {
    // The old tween has to go before the scale is set, or it would keep writing over the 1.2.
    killTweens(*icon, true);
    icon->setLocalScale(1.2f);
    Tween& t = DOScale(*icon, 1.f, 0.2f);
    t.SetUpdate(true).SetDelay(0.01f);
}

// ---------------------------------------------------------------- TimerText

TimerText::TimerText(std::string name, float px) : Label(std::move(name), "", px) {}

void TimerText::Start(double seconds) {
    // A negative time becomes 0. Starting at 0 does not call onFinished here; the next update that
    // ticks does.
    remaining = std::max(0.0, seconds);
    running = true;
    refresh();
}

void TimerText::refresh() {
    if (format) {
        text = format(remaining);
        return;
    }
    // Frames come sixty times a second, the text changes ten times or once: it is written
    // again only when the digits it shows change. The key is made as the text makes them.
    char key[48];
    char* end = key;
    if (tenthsPx > 0) {
        end =
            std::to_chars(key, key + 32, std::max(0.0, remaining), std::chars_format::fixed, 1).ptr;
        *end++ = '@';
        end = std::to_chars(end, key + sizeof key, static_cast<int>(std::lround(tenthsPx))).ptr;
    } else {
        end = std::to_chars(key, key + sizeof key,
                            static_cast<long long>(std::ceil(std::max(0.0, remaining) - 1e-9)))
                  .ptr;
    }
    const std::string_view k(key, static_cast<size_t>(end - key));
    if (k == shownKey_ && !text.empty()) return;
    shownKey_.assign(k);
    text = tenthsPx > 0 ? Tenths(remaining, tenthsPx) : Clock(remaining);
}

void TimerText::onUpdate() {
    if (!running) return;
    if (canTick && !canTick()) return;
    World* w = world();
    const double dt = unscaled ? w->time.unscaledDeltaTime : w->time.deltaTime;
    remaining = std::max(0.0, remaining - dt);
    refresh();
    if (remaining <= 0) {
        // Cleared before the callback, so onFinished can call Start again and the new count stays
        // running.
        running = false;
        if (onFinished) onFinished();
    }
}

std::string TimerText::Clock(double seconds) {
    // Rounds up, so 59.2 reads "1:00" and "0:00" appears only at the end. The tiny subtraction
    // keeps floating-point noise just above 5 from reading as 6.
    long long s = static_cast<long long>(std::ceil(std::max(0.0, seconds) - 1e-9));
    const long long h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    // One snprintf rather than string sums: GCC 12 at -O3 reads a literal prefixed onto a
    // temporary string as an overlapping copy (-Wrestrict) and would fail a -Werror build.
    char buf[32];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, sec);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", m, sec);
    return buf;
}

// Rounds to the nearest tenth, unlike Clock: 0.04 gives a zero here, where Clock shows "0:01".
std::string TimerText::Tenths(double seconds, float smallPx) {
    // Written every frame while a count runs: built in one buffer, one string at the end.
    char num[64];
    // to_chars ignores the process locale: the point is always a point.
    auto r =
        std::to_chars(num, num + sizeof num, std::max(0.0, seconds), std::chars_format::fixed, 1);
    const std::string_view s(num, static_cast<size_t>(r.ptr - num));
    const size_t dot = s.find('.');
    // Infinity is written without a point and is returned as it is.
    if (dot == std::string_view::npos) return std::string(s);
    char px[16];
    auto p = std::to_chars(px, px + sizeof px, static_cast<int>(std::lround(smallPx)));
    std::string out;
    out.reserve(s.size() + (p.ptr - px) + 16);
    out.append(s.substr(0, dot)).append(".<size=").append(px, p.ptr).append(">");
    out.append(s.substr(dot + 1)).append("</size>");
    return out;
}

// ---------------------------------------------------------------- Shield

Shield::Shield(std::string name) : Image(std::move(name), Color::clear()) {
    stretch();
    raycastTarget = false;
}

Shield::~Shield() {
    if (World* w = world()) w->tweens.kill(&holdKey_);
}

// Also cancels a timed hold, so a plain Raise after RaiseFor lasts until Lower.
void Shield::Raise() {
    if (World* w = worldOf(*this)) w->tweens.kill(&holdKey_);
    raycastTarget = true;
}

void Shield::Lower() {
    if (World* w = worldOf(*this)) w->tweens.kill(&holdKey_);
    raycastTarget = false;
}

// Each call replaces the hold before it, and the time runs from the latest call. Without a world
// no timer is set and the shield stays up until lowered.
void Shield::RaiseFor(float seconds) {
    Raise();
    World* w = worldOf(*this);
    if (!w) return;
    Tween& t = w->tweens.add(&holdKey_, seconds);
    t.SetUpdate(true).OnComplete([this] { raycastTarget = false; });
}

}  // namespace engine

#include "screens/OutsideLinks.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/ui/Widgets.h"
#include "platform/UrlOpener.h"
#include "screens/PopupLook.h"

using namespace engine;

namespace outside_links {

namespace {
Notice* notice() {
    World* w = World::current();
    if (!w) return nullptr;
    if (auto* n = dynamic_cast<Notice*>(w->root().child("Notice"))) return n;
    return w->root().add<Notice>();
}
}  // namespace

std::string BreakLines(const std::string& text, size_t width) {
    std::string out;
    size_t at = 0;
    while (text.size() - at > width) {
        size_t cut = at + width;
        for (size_t i = cut; i > at + width / 2; --i)
            if (text[i - 1] == '/' || text[i - 1] == '?' || text[i - 1] == '&') {
                cut = i;
                break;
            }
        out += text.substr(at, cut - at) + "\n";
        at = cut;
    }
    return out + text.substr(at);
}

bool Open(const std::string& address) {
    if (platform::openUrl(address)) return true;
    const bool mail = address.rfind("mailto:", 0) == 0;
    ShowNotice(std::string(mail ? "No mail app opens here. Write to:\n"
                                : "No browser opens here. The address:\n") +
               ShownAddress(address));
    return false;
}

std::string ShownAddress(const std::string& address) {
    if (address.rfind("mailto:", 0) == 0) {
        const std::string rest = address.substr(7);
        return rest.substr(0, rest.find('?'));
    }
    return address;
}

void ShowNotice(const std::string& text) {
    if (Notice* n = notice()) n->Show(text);
}

std::string NoticeText() {
    World* w = World::current();
    auto* n = w ? dynamic_cast<Notice*>(w->root().child("Notice")) : nullptr;
    return n && n->IsShowing() ? n->Text() : "";
}

}  // namespace outside_links

Notice::Notice() : Canvas("Notice") {
    sortingOrder = SORTING_ORDER;
    blocksRaycasts = false;
    panel_ = add<Image>("Panel");
    panel_->raycastTarget = false;
    panel_->cornerRadius = 40;
    panel_->shadow = 10;
    label_ = popup_look::AddLabel(*panel_, "Text", "", 40);
    label_->stretch(30, 30, 20, 20);
    setActive(false);
}

void Notice::Show(const std::string& text) {
    const size_t firstBreak = text.find('\n');
    std::string shown = text;
    if (firstBreak != std::string::npos)
        shown = text.substr(0, firstBreak + 1) +
                outside_links::BreakLines(text.substr(firstBreak + 1), LINE_CHARS);
    label_->text = shown;
    const float lines = static_cast<float>(1 + std::count(shown.begin(), shown.end(), '\n'));
    panel_->place({0.5f, 0}, {0, 300}, {980, 60 + 52 * lines});
    const PopupPalette p = PopupPalette::Current();
    panel_->color = p.title;
    label_->color = p.panel;
    groupAlpha = 1;
    left_ = SHOW_SECONDS;
    setActive(true);
    setAsLastSibling();
}

const std::string& Notice::Text() const {
    return label_->text;
}

void Notice::onUpdate() {
    // Real time: it shows over popups and ads that stop the game's clock.
    left_ -= world()->time.unscaledDeltaTime;
    groupAlpha = std::clamp(left_ / FADE_SECONDS, 0.f, 1.f);
    if (left_ <= 0) setActive(false);
}

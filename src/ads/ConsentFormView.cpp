#include "ads/ConsentFormView.h"

#include "ads/ConsentManager.h"
#include "ads/OverlayCard.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "engine/ui/Widgets.h"
#include "screens/PopupLook.h"

namespace AFramework::Ads {

using namespace engine;

ConsentFormView::ConsentFormView(services::LocalConsentService& service)
    : Canvas("ConsentForm"), service_(service.weak_from_this()) {
    sortingOrder = SORTING_ORDER;
    const OverlayCard frame = AddOverlayCard(*this, 0.7f, "Card", {0, 0}, {940, 1180});
    backdrop_ = frame.backdrop;
    card_ = frame.card;
    title_ = popup_look::AddLabel(*card_, "Title", "Your privacy", popup_look::TITLE_PX);
    title_->place({0.5f, 1}, {0, -100}, {840, 110});
    text_ = popup_look::AddLabel(
        *card_, "Text",
        "Zorbly is free because of ads.\nMay our ad partners use data\nabout this device to show "
        "ads\nthat suit you better?\n\nYou can play either way.",
        popup_look::TEXT_PX);
    text_->place({0.5f, 0.5f}, {0, 110}, {840, 560});
    accept_ =
        popup_look::AddButton(*card_, "OnAcceptClicked", PopupButton::Style::Primary,
                              "Yes, personalise", icons::Check, {760, popup_look::BUTTON_HEIGHT});
    accept_->place({0.5f, 0}, {0, 330}, {760, popup_look::BUTTON_HEIGHT});
    accept_->addListener([this] { answer(true); });
    decline_ = popup_look::AddButton(*card_, "OnDeclineClicked", PopupButton::Style::Secondary,
                                     "No, thanks", 0, {760, popup_look::BUTTON_HEIGHT});
    decline_->place({0.5f, 0}, {0, 160}, {760, popup_look::BUTTON_HEIGHT});
    decline_->addListener([this] { answer(false); });
    backdrop_->setActive(false);
    if (auto s = service_.lock()) s->SetPresenter(this);
}

ConsentFormView::~ConsentFormView() {
    if (auto s = service_.lock()) s->SetPresenter(nullptr);
}

void ConsentFormView::Install(World& world) {
    World::Scope scope(world);
    ConsentManager* cm = ConsentManager::I();
    // Another consent service brings its own form, so the view is made only for the local one.
    if (!cm || !cm->Local()) return;
    auto* view = world.root().add<ConsentFormView>(*cm->Local());
    // A form asked for before the window had its view is shown now.
    (void)view;
}

void ConsentFormView::ShowConsentForm(std::function<void(bool)> answer) {
    answer_ = std::move(answer);
    // The palette is read at each showing, so a theme changed since the last one is picked up.
    const PopupPalette p = PopupPalette::Current();
    card_->color = p.panel;
    title_->color = p.title;
    text_->color = p.text;
    accept_->ApplyTheme(p);
    decline_->ApplyTheme(p);
    backdrop_->setActive(true);
    setAsLastSibling();
}

void ConsentFormView::HideConsentForm() {
    backdrop_->setActive(false);
    answer_ = nullptr;
}

void ConsentFormView::answer(bool personalised) {
    // Calls a copy, because the callback may lead to HideConsentForm, which clears answer_ and
    // would destroy the function while it runs. Once the form is hidden, a click finds no callback
    // and does nothing.
    if (auto a = answer_) a(personalised);
}

}  // namespace AFramework::Ads

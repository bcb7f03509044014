#include "screens/StateRateUs.h"

#include "data/GameData.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "framework/GameConfig.h"
#include "gameplay/GameManager.h"
#include "screens/OutsideLinks.h"
#include "screens/StateManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

// ---------------------------------------------------------------- RatingCotroller

bool RatingCotroller::isRated() {
    return GameData::isRated();
}

std::string RatingCotroller::StoreAddress() {
    const GameConfig& c = GameConfig::current();
    std::string address = c.text("store.appPage");
    const std::string id = c.text("store.appId");
    // Replaces the first "{0}", three characters long, so "page/{0}" with the id "42" gives
    // "page/42". A pattern without the placeholder is returned unchanged.
    if (auto at = address.find("{0}"); at != std::string::npos) address.replace(at, 3, id);
    return address;
}

void RatingCotroller::RedirectRate() {
    outside_links::Open(StoreAddress());
}

void RatingCotroller::Rate() {
    // The page opens on each call, but the flag is written just once, when it was not set
    // beforehand.
    const bool before = isRated();
    RedirectRate();
    if (!before) GameData::SetRated();
}

// ---------------------------------------------------------------- StateRateUs

StateRateUs::StateRateUs() : PopupBase("RateUs", "RATE US", {880, 1000}) {
    txtWeNeed = AddLabel(*content, "WeNeed", "We Need Your Support", 50);
    txtWeNeed->place({0.5f, 1}, {0, -40}, {800, 80});
    starParent = content->add<UINode>("Stars");
    starParent->place({0.5f, 1}, {0, -190}, {700, 130});
    for (int i = 0; i < 5; ++i) {
        auto* star = starParent->add<Icon>("Star" + std::to_string(i), icons::Star);
        // Five stars centred on the middle one: x runs -270, -135, 0, 135, 270.
        star->place({0.5f, 0.5f}, {(i - 2) * 135.f, 0}, {120, 120});
        stars_.push_back(star);
    }
    encourageText =
        AddLabel(*content, "Encourage",
                 "Enjoying Zorbly? A few stars in the\nstore help us make it better.", 40);
    encourageText->place({0.5f, 1}, {0, -350}, {800, 130});
    btnRate = AddButton(*content, "OnRateClicked", Style::Primary, "RATE", icons::Star, {560, 140});
    btnRate->place({0.5f, 0}, {0, 200}, {560, 140});
    btnRate->addListener([this] { OnRateClicked(); });
    btnLater = AddButton(*content, "Back", Style::Secondary, "LATER", 0, {400, 110});
    btnLater->place({0.5f, 0}, {0, 60}, {400, 110});
    btnLater->addListener([this] { Back(); });
    // Shares its place with LATER, so the two must not be active together.
    btnOK = AddButton(*content, "OnOkClicked", Style::Primary, "OK", 0, {400, 120});
    btnOK->place({0.5f, 0}, {0, 60}, {400, 120});
    btnOK->addListener([this] { Back(); });
    btnOK->setActive(false);
    // A tap beside the card, once the player has answered.
    background->raycastTarget = true;
    background->onClick = [this] { OnBackgroundClicked(); };
    UpdateTheme();
}

void StateRateUs::UpdateTheme() {
    PopupBase::UpdateTheme();
    // OK is the last control the constructor creates, so once it exists the others used below do
    // too.
    if (!btnOK) return;
    const PopupPalette p = PopupPalette::Current();
    txtWeNeed->color = p.title;
    encourageText->color = p.text;
    for (Icon* s : stars_) s->color = p.highlight;
    for (PopupButton* b : {btnRate, btnLater, btnOK}) b->ApplyTheme(p);
}

void StateRateUs::OnEnter(bool isAnim) {
    // The popup object is reused between showings, so visibility and texts go back to the opening
    // question each time.
    btnOK->setActive(false);
    btnLater->setActive(true);
    starParent->setActive(true);
    encourageText->setActive(true);
    title->text = "RATE US";
    txtWeNeed->text = "We Need Your Support";
    btnRate->SetText("RATE", icons::Star);
    AudioSystem::playEffect("Ding1");
    // A time scale of zero halts whatever runs on the world's scaled time while the prompt is up.
    if (World* w = world()) w->time.timeScale = 0;
    PopupBase::OnEnter(isAnim);
}

void StateRateUs::OnRateClicked() {
    // The store opens only while the question is still open; the popup closes in either case.
    if (btnLater->activeSelf()) RatingCotroller::Rate();
    Back();
}

void StateRateUs::OnBackgroundClicked() {
    if (!btnLater->activeSelf()) Back();
}

// The popup is removed first, because ExitPopUp takes the top one and would hit another if the
// returning game had opened something. The ad-break clock is reset last. A missing manager or game
// just skips its own steps.
void StateRateUs::Back() {
    StateManager* sm = StateManager::instance();
    if (sm) sm->ExitPopUp();
    if (GameManager* gm = GameManager::TryInstance()) gm->PrepareOnReturnToGame(true);
    if (sm) sm->ResetAdBreakTime();
}

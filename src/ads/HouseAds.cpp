#include "ads/HouseAds.h"

#include <cmath>

#include "ads/AdsManager.h"
#include "ads/OverlayCard.h"
#include "data/GameData.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "engine/ui/Widgets.h"
#include "screens/ModeSwitch.h"
#include "screens/PopupLook.h"
#include "skins/SkinManager.h"

namespace AFramework::Ads {

using namespace engine;

HouseAds::HouseAds(std::weak_ptr<services::LocalAdNetwork> network)
    : Canvas("HouseAds"), network_(std::move(network)) {
    sortingOrder = SORTING_ORDER;
    // A full-screen ad in the game's look: the offer's picture large, what it is, one call to
    // act, and the countdown or close.
    const OverlayCard frame = AddOverlayCard(*this, 0.9f, "OnAdClicked", {0, 0}, {940, 1560});
    backdrop_ = frame.backdrop;
    card_ = frame.card;
    card_->onClick = [this] {
        if (auto n = network_.lock()) n->ClickFullScreen();
    };
    badge_ = popup_look::AddLabel(*card_, "Badge", "SPONSORED", 34);
    badge_->place({0.5f, 1}, {0, -70}, {600, 50});
    art_ = card_->add<Image>("Art");
    art_->raycastTarget = false;
    art_->cornerRadius = 48;
    art_->place({0.5f, 1}, {0, -440}, {780, 600});
    cardIcon_ = art_->add<Icon>("Icon", icons::Gamepad);
    cardIcon_->place({0.5f, 0.5f}, {0, 0}, {440, 440});
    title_ = popup_look::AddLabel(*card_, "Title", "", popup_look::TITLE_PX);
    title_->place({0.5f, 1}, {0, -850}, {840, 110});
    subtitle_ = popup_look::AddLabel(*card_, "Subtitle", "", popup_look::TEXT_PX);
    subtitle_->place({0.5f, 1}, {0, -990}, {840, 140});
    action_ = popup_look::AddButton(*card_, "OnActionClicked", PopupButton::Style::Primary, "", 0,
                                    {560, popup_look::BUTTON_HEIGHT});
    action_->place({0.5f, 0}, {0, 250}, {560, popup_look::BUTTON_HEIGHT});
    action_->addListener([this] {
        if (auto n = network_.lock()) n->ClickFullScreen();
    });
    countdown_ = popup_look::AddLabel(*card_, "Countdown", "", popup_look::TEXT_PX);
    countdown_->place({0.5f, 0}, {0, 100}, {820, 80});
    close_ = popup_look::AddButton(*card_, "OnCloseClicked", PopupButton::Style::Round, "",
                                   icons::Close, {96, 96});
    close_->place({1, 1}, {-70, -70}, {96, 96});
    close_->addListener([this] { OnCloseClicked(); });
    banner_ = add<Image>("OnBannerClicked");
    // Under the full-screen ad's dim, like the rest of the game.
    banner_->setAsFirstSibling();
    banner_->place({0.5f, 0}, {0, 90}, {1000, 150});
    banner_->cornerRadius = 28;
    banner_->shadow = 8;
    banner_->raycastTarget = true;
    banner_->onClick = [this] { OnBannerClicked(); };
    // The strip reads as an ad at a glance: a tag, what it offers, and a call to act.
    bannerTag_ = banner_->add<Image>("Tag");
    bannerTag_->raycastTarget = false;
    bannerTag_->cornerRadius = 12;
    bannerTag_->place({0, 0.5f}, {70, 0}, {76, 46});
    bannerTagText_ = popup_look::AddLabel(*bannerTag_, "Text", "AD", 28);
    bannerTagText_->stretch();
    bannerIcon_ = banner_->add<Icon>("Icon", icons::Gamepad);
    bannerIcon_->place({0, 0.5f}, {170, 0}, {96, 96});
    bannerText_ = popup_look::AddLabel(*banner_, "Text", "", 42);
    bannerText_->align = TextAlign::Left;
    bannerText_->place({0, 0.5f}, {500, 0}, {500, 100});
    bannerAction_ = banner_->add<Image>("Action");
    bannerAction_->raycastTarget = false;
    bannerAction_->cornerRadius = 40;
    bannerAction_->place({1, 0.5f}, {-120, 0}, {190, 84});
    bannerActionText_ = popup_look::AddLabel(*bannerAction_, "Text", "", 34);
    bannerActionText_->stretch();
    backdrop_->setActive(false);
    banner_->setActive(false);
    if (auto n = network_.lock()) n->SetPresenter(this);
}

HouseAds::~HouseAds() {
    // The world may take the ad manager, and with it the network, down first.
    if (auto n = network_.lock()) n->SetPresenter(nullptr);
}

void HouseAds::Install(World& world) {
    World::Scope scope(world);
    AdsManager* ads = AdsManager::existing();
    if (!ads || !ads->LocalNetwork()) return;
    world.root().add<HouseAds>(ads->LocalNetworkHandle());
}

HouseAds::Promotion HouseAds::promotion() {
    // Every other ad a mode, the others the skins the player could still get, in turn.
    const int n = next_++;
    std::vector<std::string> skins;
    const SkinManager& sm = SkinManager::instance();
    for (const SkinProperty& s : sm.skinProperties) {
        const bool owned = s.dimondToUnlock == -1 || GameData::IsSkinUnlocked(s.ID) ||
                           s.ID == sm.CurrentSkinProperty().ID;
        if (!owned) skins.push_back(s.ID);
    }
    if (n % 2 == 0 || skins.empty()) {
        if (n % 4 == 0)
            return {"Play TIME mode", "The board sinks:\nkeep it up with every merge!", "PLAY",
                    icons::TimerSand, Gamemode::Time};
        return {"Play CLASSIC mode", "Five columns, endless merges.\nHow far can you go?", "PLAY",
                icons::Gamepad, Gamemode::Classic};
    }
    return {"Try the " + skins[(n / 2) % skins.size()] + " skin",
            "A whole new look for\nevery block and the board.", "TRY", icons::Palette,
            std::nullopt};
}

void HouseAds::theme() {
    const PopupPalette p = PopupPalette::Current();
    card_->color = p.panel;
    badge_->color = p.subtext;
    title_->color = p.title;
    subtitle_->color = p.text;
    countdown_->color = p.highlight;
    close_->ApplyTheme(p);
    cardIcon_->color = p.onPrimary;
    art_->color = p.primary;
    action_->ApplyTheme(p);
    banner_->color = p.panel;
    bannerText_->color = p.title;
    bannerTag_->color = p.subtext;
    bannerTagText_->color = p.panel;
    bannerIcon_->color = p.primary;
    bannerAction_->color = p.primary;
    bannerActionText_->color = p.onPrimary;
}

void HouseAds::ShowFullScreen(services::AdUnit unit, const std::string&) {
    theme();
    unit_ = unit;
    showing_ = true;
    const Promotion promo = promotion();
    title_->text = promo.title;
    subtitle_->text = promo.subtitle;
    cardIcon_->glyph = promo.glyph;
    action_->label->text = promo.action;
    left_ = unit == services::AdUnit::RewardedVideo ? REWARDED_LENGTH : INTERSTITIAL_CLOSE_AFTER;
    // A rewarded video may be closed at any time, for nothing; an interstitial only once its
    // countdown has run.
    close_->setActive(unit == services::AdUnit::RewardedVideo);
    shownFor_ = 0;
    card_->interactable = false;
    backdrop_->setActive(true);
    setAsLastSibling();
    tick(0);
}

// Clearing showing_ stops the countdown and makes a late click on the close button do nothing.
void HouseAds::EndFullScreen() {
    showing_ = false;
    backdrop_->setActive(false);
}

void HouseAds::ShowBannerStrip(services::BannerEdge edge) {
    theme();
    const Promotion promo = bannerPromotion_ = promotion();
    bannerText_->text = promo.title;
    bannerIcon_->glyph = promo.glyph;
    bannerActionText_->text = promo.action;
    if (edge == services::BannerEdge::Top)
        banner_->place({0.5f, 1}, {0, -90}, {1000, 150});
    else
        banner_->place({0.5f, 0}, {0, 90}, {1000, 150});
    banner_->setActive(true);
    // The game keeps its board clear of the strip.
    world()->reservedBottom = edge == services::BannerEdge::Bottom ? RESERVED_STRIP : 0;
}

void HouseAds::OnBannerClicked() {
    if (auto n = network_.lock()) n->ClickBanner();
    // Our own banner keeps its word: the mode it offers is one tap away.
    if (bannerPromotion_.mode) mode_switch::PlayFromPromotion(*bannerPromotion_.mode);
}

void HouseAds::HideBannerStrip() {
    banner_->setActive(false);
    world()->reservedBottom = 0;
}

void HouseAds::onUpdate() {
    // Real time: the game's clock stands still behind the ad.
    if (showing_) tick(world()->time.unscaledDeltaTime);
}

void HouseAds::tick(float dt) {
    left_ = std::max(0.f, left_ - dt);
    shownFor_ += dt;
    card_->interactable = action_->interactable = shownFor_ >= IGNORE_TAPS_FOR;
    const int seconds = static_cast<int>(std::ceil(left_));
    if (unit_ == services::AdUnit::RewardedVideo) {
        countdown_->text = left_ > 0 ? "Reward in " + std::to_string(seconds)
                                     : popup_look::WithIcon(icons::Check, "Reward earned");
    } else {
        countdown_->text = left_ > 0 ? "You can close this in " + std::to_string(seconds) : "";
        if (left_ <= 0) close_->setActive(true);
    }
}

void HouseAds::OnCloseClicked() {
    auto n = network_.lock();
    if (!showing_ || !n) return;
    if (unit_ == services::AdUnit::RewardedVideo && left_ > 0)
        n->Skip();
    else
        n->Watch();
}

}  // namespace AFramework::Ads

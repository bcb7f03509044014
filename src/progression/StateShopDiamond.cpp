#include "progression/StateShopDiamond.h"

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameBar.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "platform/SettingsStore.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;

StateShopDiamond::StateShopDiamond() : PopupBase("ShopDiamond", "DIAMONDS", {880, 900}) {
    picture_ = content->add<Icon>("Picture", icons::Diamond);
    picture_->place({0.5f, 1}, {0, -140}, {230, 230});
    picture_->raycastTarget = false;
    text_ = AddLabel(*content, "Text", "Watch a short video for free diamonds.", 42);
    // Room for two lines, where large text wraps.
    text_->place({0.5f, 1}, {0, -330}, {800, 120});
    RewardedVideoPart = content->add<UINode>("RewardedVideoPart");
    RewardedVideoPart->stretch();
    RewardedVideo = AddButton(*RewardedVideoPart, "DiamondVideoWatch", PopupButton::Style::Primary,
                              "", icons::Video, {560, 140});
    RewardedVideo->place({0.5f, 0}, {0, 140}, {560, 140});
    RewardedVideo->addListener([this] { DiamondVideoWatch(); });
    videoDiamond = RewardedVideo->label;
    gone_ = AddLabel(*content, "Thanks", "Thanks! Come back for more.", 42);
    gone_->place({0.5f, 0}, {0, 170}, {800, 70});
    UpdateTheme();
}

void StateShopDiamond::UpdateTheme() {
    PopupBase::UpdateTheme();
    // gone_ is the last widget the constructor creates, so once it is set the picture, the text
    // and the button exist too.
    if (!gone_) return;
    const PopupPalette p = PopupPalette::Current();
    picture_->color = p.diamond;
    text_->color = p.text;
    gone_->color = p.subtext;
    RewardedVideo->ApplyTheme(p);
}

void StateShopDiamond::OnEnter(bool isAnim) {
    RewardedVideoPart->setActive(true);
    gone_->setActive(false);
    core::hook<IGameBar>().HideDiamondShopPlusPanel();
    PopupBase::OnEnter(isAnim);
    AudioSystem::playEffect("Shine");
    if (World* w = world()) w->time.timeScale = 0;
    // The label is written from the same constant the callback pays, so the two amounts cannot
    // drift apart.
    videoDiamond->text = popup_look::WithIcon(icons::Video, "FREE ") +
                         popup_look::WithIcon(icons::Diamond, std::to_string(VIDEO_DIAMOND));
}

void StateShopDiamond::onUpdate() {
    if (!canvasEnabled()) return;
    RewardedVideo->SetAvailable(core::hook<IAds>().IsRewardedVideoAvailable());
}

void StateShopDiamond::DiamondVideoWatch() {
    if (!RewardedVideoPart->activeSelf()) return;
    core::hook<IAds>().ShowRewardedVideo(
        [this](bool earned) {
            // The part is tested again when the video ends: if two videos were started, the second
            // finds it inactive and pays nothing. An unearned video leaves the button up for
            // another try.
            if (!earned || !RewardedVideoPart->activeSelf()) return;
            RewardedVideoPart->setActive(false);
            gone_->setActive(true);
            TrackingManager::TrackEvent("ua_click_rv_diamond");
            // The balance and its milestone flags go in together.
            platform::settings().transaction(
                [] { core::hook<IGameBar>().IncreaseDiamond(VIDEO_DIAMOND, false, true); });
        },
        "freeDiamond");
}

void StateShopDiamond::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
    core::hook<IGameBar>().ShowDiamondShopPlusPanel();
}

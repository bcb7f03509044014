/*
 * Builds a card with two faces in the same space, a skin and an amount of diamonds, and shows one
 * at a time. The constructor makes both, colours them and starts on the skin; afterwards
 * UpdateTheme recolours and UpdateState picks the face. Neither method calls the other, so a
 * caller whose offer and theme both change needs both.
 */
#include "screens/SmallSkinUIElement.h"

#include "analytics/RemoteConfigManager.h"
#include "engine/Concat.h"
#include "engine/ui/IconFont.h"
#include "screens/PopupLook.h"
#include "screens/SkinCard.h"
#include "skins/SkinHooks.h"
#include "skins/SkinManager.h"

using namespace engine;

SmallSkinUIElement::SmallSkinUIElement() : Image("SmallSkinUIElement") {
    sizeDelta = {720, 110};
    cornerRadius = 30;
    raycastTarget = false;

    // The skin: its face in its own colours, its name and a row of its blocks.
    freeSkinGroup = add<UINode>("FreeSkin");
    freeSkinGroup->stretch();
    foreground = freeSkinGroup->add<Image>("Foreground");
    foreground->stretch(6, 6, 6, 6);
    foreground->cornerRadius = 25;
    foreground->raycastTarget = false;
    auto* free = popup_look::AddLabel(*foreground, "Free", "FREE", 30);
    free->place({0, 0.5f}, {70, 0}, {110, 50});
    nameText = popup_look::AddLabel(*foreground, "Name", "", 40);
    nameText->align = TextAlign::Left;
    nameText->place({0, 0.5f}, {270, 0}, {240, 60});
    preview = foreground->add<SkinPreviewRow>("Preview", 5, 40, 8);
    // The row's centre sits half its width plus a margin of 24 in from the right edge: at 232
    // wide, x is -24 - 116 = -140.
    preview->place({1, 0.5f}, {-24 - preview->sizeDelta.x / 2, 0}, preview->sizeDelta);

    // Or the diamonds.
    freeDiamondGroup = add<UINode>("FreeDiamond");
    freeDiamondGroup->stretch();
    auto* icon = freeDiamondGroup->add<Icon>("Icon", icons::Diamond);
    icon->place({0.5f, 0.5f}, {-70, 0}, {80, 80});
    diamondText = popup_look::AddLabel(*freeDiamondGroup, "Amount", "", 64);
    diamondText->place({0.5f, 0.5f}, {50, 0}, {200, 90});
    UpdateTheme();
    UpdateState(false);
}

void SmallSkinUIElement::UpdateTheme() {
    const PopupPalette p = PopupPalette::Current();
    color = p.title.withAlpha(0.12f);
    diamondText->color = p.title;
    static_cast<Icon*>(freeDiamondGroup->child("Icon"))->color = p.diamond;
    SkinManager& skins = SkinManager::instance();
    // The frame and the diamonds are coloured by now in either case. Without a standing offer, or
    // without a skin for its id, the skin face keeps the text and colours it had.
    if (!skins.MeetConditionToActiveFreeSkinShare()) return;
    const SkinProperty* skin = skins.GetSkinByID(SkinManager::hooks().FreeSkinShare());
    if (!skin) return;
    nameText->text = skin_card::Name(*skin);
    nameText->color = skin_card::NameColor(*skin);
    static_cast<Label*>(foreground->child("Free"))->color = skin_card::NameColor(*skin);
    foreground->color = skin_card::BackgroundColor(*skin);
    preview->Show(*skin);
}

void SmallSkinUIElement::UpdateState(bool isFreeCoin) {
    freeDiamondGroup->setActive(isFreeCoin);
    freeSkinGroup->setActive(!isFreeCoin);
    // The amount is read again each time the diamonds are shown, so a changed config value appears
    // at the next call.
    if (isFreeCoin)
        diamondText->text = engine::Concat("+", RemoteConfigManager::instance().shareFreeDiamond);
}

#include "screens/SmallSkinUIElement.h"

#include "analytics/RemoteConfigManager.h"
#include "engine/ui/IconFont.h"
#include "screens/PopupLook.h"
#include "screens/SkinCard.h"
#include "skins/SkinHooks.h"
#include "skins/SkinManager.h"

using namespace engine;

SmallSkinUIElement::SmallSkinUIElement() : Image("SmallSkinUIElement") {
    sizeDelta = {520, 200};
    cornerRadius = 32;
    raycastTarget = false;

    freeSkinGroup = add<UINode>("FreeSkin");
    freeSkinGroup->stretch();
    foreground = freeSkinGroup->add<Image>("Foreground");
    foreground->stretch(8, 8, 8, 8);
    foreground->cornerRadius = 26;
    foreground->raycastTarget = false;
    nameText = popup_look::AddLabel(*foreground, "Name", "", 40);
    nameText->place({0.5f, 1}, {0, -44}, {480, 56});
    preview = foreground->add<SkinPreviewRow>("Preview", 6, 52, 12);
    preview->place({0.5f, 0}, {0, 52}, preview->sizeDelta);

    freeDiamondGroup = add<UINode>("FreeDiamond");
    freeDiamondGroup->stretch();
    auto* icon = freeDiamondGroup->add<Icon>("Icon", icons::Diamond);
    icon->place({0.5f, 0.5f}, {-90, 0}, {110, 110});
    icon->color = PopupPalette::Current().diamond;
    diamondText = popup_look::AddLabel(*freeDiamondGroup, "Amount", "", 84);
    diamondText->place({0.5f, 0.5f}, {60, 0}, {260, 110});
    UpdateTheme();
    UpdateState(false);
}

void SmallSkinUIElement::UpdateTheme() {
    const PopupPalette p = PopupPalette::Current();
    color = p.title.withAlpha(0.12f);
    diamondText->color = p.title;
    static_cast<Icon*>(freeDiamondGroup->child("Icon"))->color = p.diamond;
    SkinManager& skins = SkinManager::instance();
    if (!skins.MeetConditionToActiveFreeSkinShare()) return;
    const SkinProperty* skin = skins.GetSkinByID(SkinManager::hooks().FreeSkinShare());
    if (!skin) return;
    nameText->text = skin_card::Name(*skin);
    nameText->color = skin_card::NameColor(*skin);
    foreground->color = skin_card::BackgroundColor(*skin);
    preview->Show(*skin);
}

void SmallSkinUIElement::UpdateState(bool isFreeCoin) {
    freeDiamondGroup->setActive(isFreeCoin);
    freeSkinGroup->setActive(!isFreeCoin);
    if (isFreeCoin)
        diamondText->text = "+" + std::to_string(RemoteConfigManager::instance().shareFreeDiamond);
}

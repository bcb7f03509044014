#include "screens/StateDoubleChance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Constant.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "framework/ExtensionMethods.h"
#include "gameplay/GameManager.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

namespace {
// The accent as a rich-text colour tag, so the number follows the skin.
std::string colourTag(const engine::Color& c) {
    auto byte = [](float v) {
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
    };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}
}  // namespace

StateDoubleChance::StateDoubleChance() : PopupBase("DoubleChance", "DOUBLE IT!", {880, 900}) {
    txtLine1 = AddLabel(*content, "Text", "", 48);
    txtLine1->place({0.5f, 1}, {0, -40}, {800, 80});
    blockUI = content->add<BlockUI>("Block");
    blockUI->place({0.5f, 1}, {0, -250}, {230, 230});
    doubleBlock =
        AddButton(*content, "OnOkClicked", Style::Primary, "DOUBLE", icons::Video, {560, 140});
    doubleBlock->place({0.5f, 0}, {0, 170}, {560, 140});
    doubleBlock->addListener([this] { OnOkClicked(); });
    doubleBlockWithDiamond = AddButton(*content, "OnDoubleWithDiamondClicked", Style::Secondary, "",
                                       icons::Diamond, {560, 120});
    doubleBlockWithDiamond->place({0.5f, 0}, {0, 40}, {560, 120});
    txtDiamondCost = doubleBlockWithDiamond->label;
    doubleBlockWithDiamond->setActive(false);
    auto* later = AddButton(*content, "Back", Style::Bare, "No thanks", 0, {400, 80});
    later->place({0.5f, 0}, {0, 50}, {400, 80});
    later->addListener([this] { Back(); });
    UpdateTheme();
}

void StateDoubleChance::UpdateTheme() {
    PopupBase::UpdateTheme();
    // A null here means the constructor has not yet reached the widgets used below. The decline
    // button is built later still and has no member, so it is looked up by name and may be absent.
    if (!doubleBlockWithDiamond) return;
    const PopupPalette p = PopupPalette::Current();
    txtLine1->color = p.text;
    doubleBlock->ApplyTheme(p);
    doubleBlockWithDiamond->ApplyTheme(p);
    if (auto* later = dynamic_cast<PopupButton*>(content->child("Back"))) {
        later->ApplyTheme(p);
        later->label->color = p.subtext;
    }
}

void StateDoubleChance::OnEnter(bool isAnim) {
    if (World* w = world()) w->time.timeScale = 0;
    PopupBase::OnEnter(isAnim);
    txtDiamondCost->text =
        popup_look::WithIcon(icons::Diamond, std::to_string(Constant::DIAMOND_TO_DOUBLE));
    doubleBlockWithDiamond->setActive(false);
    doubleBlock->setActive(true);
    const double highest = GameManager::TryInstance() ? GameManager::instance().play.highestNum : 2;
    // Nothing reached yet (a fresh board) shows the first block.
    const int index =
        highest >= 2 && std::isfinite(highest) ? static_cast<int>(std::log2(highest)) - 1 : 0;
    blockUI->UpdateBlockUI(index, 1.f);
    txtLine1->text = "You've created <color=" + colourTag(PopupPalette::Current().highlight) + ">" +
                     ExtensionMethods::ConvertToSmallText(highest, 4) + "</color> again!";
    AudioSystem::playEffect("PopUpDouble");
}

void StateDoubleChance::onUpdate() {
    if (!canvasEnabled()) return;
    doubleBlock->SetAvailable(core::hook<IAds>().IsRewardedVideoAvailable());
}

void StateDoubleChance::OnOkClicked() {
    // The callback captures nothing and looks both managers up when the video ends, so it does not
    // need this popup to exist still. Without a reward the popup stays open.
    core::hook<IAds>().ShowRewardedVideo(
        [](bool earned) {
            if (!earned) return;
            if (GameManager* gm = GameManager::TryInstance()) gm->DoubleHighestBlock();
            if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
        },
        "okDouble");
}

void StateDoubleChance::Back() {
    if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
}

void StateDoubleChance::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
    if (StateManager* sm = StateManager::instance()) sm->ResetAdBreakTime();
}

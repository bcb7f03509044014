#include "screens/StateContinue.h"

#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameBar.h"
#include "core/ISpendEvents.h"
#include "data/GameData.h"
#include "engine/Log.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "framework/CheckedNumber.h"
#include "framework/JsonRead.h"
#include "gameplay/GameManager.h"
#include "platform/SettingsStore.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

StateContinue::StateContinue() : PopupBase("Continue", "CONTINUE?", {900, 960}) {
    txtContinue = AddLabel(*content, "Text", "Clear some room and keep this game going!", 44);
    // Room for two lines, where large text wraps.
    txtContinue->place({0.5f, 1}, {0, -55}, {820, 110});
    clock_ = content->add<Icon>("Picture", icons::TimerSand);
    clock_->place({0.5f, 1}, {0, -220}, {200, 200});
    clock_->raycastTarget = false;

    Part1 = content->add<UINode>("Part1");
    Part1->stretch();
    auto* playOn =
        AddButton(*Part1, "OnPlayOnClicked", Style::Primary, "PLAY ON", icons::Video, {680, 140});
    playOn->place({0.5f, 0}, {0, 330}, {680, 140});
    playOn->addListener([this] { OnPlayOnClicked(); });
    auto* coin =
        AddButton(*Part1, "OnContinueWithCoinClicked", Style::Secondary, "", 0, {720, 120});
    coin->place({0.5f, 0}, {0, 185}, {720, 120});
    coin->addListener([this] { OnContinueWithCoinClicked(); });
    Price00 = coin->label;

    Part2 = content->add<UINode>("Part2");
    Part2->stretch();
    auto* coinOnly =
        AddButton(*Part2, "OnContinueWithCoinClicked", Style::Primary, "", 0, {760, 140});
    coinOnly->place({0.5f, 0}, {0, 290}, {760, 140});
    // The price is the longest text of the screen: a size that leaves room at both ends.
    coinOnly->label->fontPx = 50;
    coinOnly->addListener([this] { OnContinueWithCoinClicked(); });
    Price01 = coinOnly->label;

    auto* no = AddButton(*content, "OnNothanksClicked", Style::Bare, "No thanks", 0, {400, 80});
    no->place({0.5f, 0}, {0, 60}, {400, 80});
    no->addListener([this] { OnNothanksClicked(); });
    buttons_ = {playOn, coin, coinOnly, no};
    UpdateTheme();
}

void StateContinue::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!clock_) return;
    const PopupPalette p = PopupPalette::Current();
    for (PopupButton* b : buttons_) b->ApplyTheme(p);
    // Follows the loop so that the quieter colour replaces the one ApplyTheme gave this label.
    buttons_.back()->label->color = p.subtext;
    txtContinue->color = SkinManager::instance().CurrentSkinProperty().cContinueText;
    clock_->color = p.highlight;
}

// Picks the offer by the number of revives used in this game and stores it in price and video.
// Returns false when the config cannot be used, the list is empty or the entry offers neither way.
bool StateContinue::CheckAndUpdateCanShowContinue() {
    const GameManager* gm = GameManager::TryInstance();
    const int used = gm ? gm->play.reviveCount : 0;
    // Cleared before anything can fail, so an early return leaves no earlier offer behind.
    price = 0;
    video = 0;
    std::string why;
    auto doc = AFramework::ReadJson(RemoteConfigManager::instance().optionContinue, &why);
    const nlohmann::json* list =
        doc && doc->is_object() && doc->contains("data") ? &(*doc)["data"] : nullptr;
    if (!list || !list->is_array()) {
        engine::logLine("OptionContinue is not an offer list; no continue is offered");
        return false;
    }
    // Must come before the next line, where size() - 1 would wrap round on an empty list.
    if (list->empty()) return false;
    // The last entry serves all further continues: with 3 entries, 0, 1 and 2 revives read entries
    // 0, 1 and 2, and 5 revives read entry 2 again.
    const nlohmann::json& entry = (*list)[std::min<size_t>(used, list->size() - 1)];
    // A missing key, a value that is no number or one that ToIntChecked turns down counts as 0,
    // meaning that this way is not offered.
    auto number = [&entry](const char* key) {
        if (!entry.is_object() || !entry.contains(key) || !entry[key].is_number()) return 0;
        return AFramework::ToIntChecked(entry[key].get<double>()).value_or(0);
    };
    // Negative values become 0 as well, so a gem of -5 with no video makes no offer.
    price = std::max(0, number("gem"));
    video = std::max(0, number("video"));
    return price != 0 || video != 0;
}

void StateContinue::OnEnter(bool isAnim) {
    // Only the sign of video matters here: above 0 shows both ways, 0 leaves the diamonds alone.
    Part1->setActive(video > 0);
    Part2->setActive(video <= 0);
    Price00->text = popup_look::WithIcon(icons::Diamond, "CONTINUE FOR " + std::to_string(price));
    Price01->text = Price00->text;
    PopupBase::OnEnter(isAnim);
}

void StateContinue::OnPlayOnClicked() {
    core::hook<IAds>().ShowRewardedVideo(
        [](bool earned) {
            if (!earned) return;
            if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
            if (GameManager* gm = GameManager::TryInstance()) gm->Continue("video");
            TrackingManager::TrackEvent("Continue_Video");
        },
        "playOn");
}

void StateContinue::OnContinueWithCoinClicked() {
    StateManager* sm = StateManager::instance();
    if (GameData::GetDiamond() < price) {
        if (sm) sm->LoadPopup("ShopDiamond");
        return;
    }
    core::hook<ISpendEvents>().LogSpendCreditsEvent("continue", price);
    // The price, the revived game and whatever the continue collected: one commit.
    platform::settings().transaction([&] {
        core::hook<IGameBar>().DecreaseDiamond(price);
        if (sm) sm->ExitPopUp();
        if (GameManager* gm = GameManager::TryInstance()) gm->Continue("diamonds");
    });
    TrackingManager::TrackEvent("Continue_Diamond");
}

void StateContinue::OnNothanksClicked() {
    AudioSystem::playEffect("ClockEnd");
    OnCloseClicked();
}

void StateContinue::OnCloseClicked() {
    // Giving up: the result screen takes this popup's place.
    if (StateManager* sm = StateManager::instance()) {
        // ExitPopUp is not told which popup to leave, so it runs while this one is on top; called
        // after LoadPopup, it could close the result screen instead.
        sm->ExitPopUp();
        sm->LoadPopup("End");
    }
}

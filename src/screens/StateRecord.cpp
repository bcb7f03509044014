#include "screens/StateRecord.h"

#include <cmath>
#include <cstdint>

#include "core/Hook.h"
#include "core/ILeaderboard.h"
#include "core/IShare.h"
#include "data/GameData.h"
#include "engine/Concat.h"
#include "engine/Tweens.h"
#include "engine/ui/IconFont.h"
#include "framework/GPoolManager.h"
#include "gameplay/GameManager.h"
#include "platform/Network.h"
#include "screens/ReadableText.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;

namespace {
constexpr const char* kNoInternet = "<size=70%>No Internet";
constexpr const char* kNoRank = "<size=70%>No rank yet";
}  // namespace

// ---------------------------------------------------------------- RecordUIElement

RecordUIElement::RecordUIElement() : Image("RecordUIElement") {
    // The row takes no touches itself, which leaves them to the list it lies in.
    raycastTarget = false;
    cornerRadius = 28;
    blockUI = add<BlockUI>("BlockUI");
    blockUI->place({0, 0.5f}, {110, 0}, {116, 116});
    txtQuanlity = add<Label>("Quantity", "", 56);
    txtQuanlity->place({1, 0.5f}, {-150, 0}, {260, 90});
    txtQuanlity->align = TextAlign::Right;
}

// The prefab is built on the first call and lives until the program ends, so callers get the same
// pointer each time.
const Prefab* RecordUIElement::Template() {
    static const Prefab p{"RecordUIElement", [] { return std::make_unique<RecordUIElement>(); }};
    return &p;
}

// Index e stands for the number 2^(e + 1): e = 9 is 1024. A count of zero or less is shown as "x0"
// with a gray block.
void RecordUIElement::UpdateUI(int e) {
    const int count = GameData::GetBigBlock(std::pow(2.0, e + 1));
    txtQuanlity->text = engine::Concat("x", std::max(count, 0));
    if (count <= 0)
        blockUI->UpdateBlockUIGray(e);
    else
        blockUI->UpdateBlockUI(e, 1.f);
}

// Odd and even rows get different stripes. Both colours must be set before this call, as it copies
// one of them.
void RecordUIElement::OnSpawn(int e) {
    UpdateUI(e);
    color = (e % 2 != 0) ? color01 : color02;
}

// ---------------------------------------------------------------- StateRecord

StateRecord::StateRecord() : PopupBase("Record", "RECORDS", {940, 1560}) {
    // Each mode's best score and its rank, side by side.
    for (int i = 0; i < 2; ++i) {
        const float x = i ? 210.f : -210.f;
        auto* caption = AddLabel(*content, i ? "TimeRankCaption" : "ClassicRankCaption",
                                 i ? "TIME" : "CLASSIC", 38);
        caption->place({0.5f, 1}, {x, -20}, {380, 56});
        auto* best = AddLabel(*content, i ? "BestTime" : "BestClassic", "-", 66);
        best->place({0.5f, 1}, {x, -90}, {400, 84});
        auto* rank = AddLabel(*content, i ? "RankTime" : "RankClassic", "-", 50);
        rank->place({0.5f, 1}, {x, -165}, {380, 70});
        (i ? timeCaption_ : classicCaption_) = caption;
        (i ? txtBestTime : txtBestClassic) = best;
        (i ? txtRankChallenge : txtRankClassic) = rank;
    }
    // The infinite block's count under the ranks.
    infBlock_ = content->add<BlockUI>("InfBlock");
    infBlock_->place({0.5f, 1}, {-300, -275}, {100, 100});
    infCaption_ = AddLabel(*content, "InfCaption", "Infinite blocks", 42);
    infCaption_->align = TextAlign::Left;
    // A gap after the block picture, as between a label and its icon elsewhere.
    infCaption_->place({0.5f, 1}, {-10, -275}, {400, 80});
    txtQuanlityInfBlock = AddLabel(*content, "InfCount", "x0", 56);
    txtQuanlityInfBlock->align = TextAlign::Right;
    txtQuanlityInfBlock->place({0.5f, 1}, {300, -275}, {200, 80});

    _scrollRect = content->add<ScrollView>("List");
    _scrollRect->stretch(0, 0, 170, 345);
    _scrollRect->cornerRadius = 30;
    elementParent = _scrollRect->content();
    txtNodata =
        AddLabel(*_scrollRect, "NoData", "Make 1024 in Classic\nto start your records.", 46);
    txtNodata->stretch();

    share_ = AddButton(*content, "OnShareClicked", PopupButton::Style::Primary, "SHARE",
                       icons::Share, {440, 120});
    share_->place({0.5f, 0}, {0, 70}, {440, 120});
    share_->addListener([this] { OnShareClicked(); });
    UpdateTheme();
}

void StateRecord::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!share_) return;
    const PopupPalette p = PopupPalette::Current();
    for (Label* l : {classicCaption_, timeCaption_}) l->color = p.subtext;
    for (Label* l : {txtBestClassic, txtBestTime}) l->color = p.title;
    // The skin's star colour, as dark or light as the card needs for it to read.
    for (Label* l : {txtRankClassic, txtRankChallenge})
        l->color = readable_text::ReadableOn(p.highlight, p.panel, p.title);
    infCaption_->color = p.text;
    txtQuanlityInfBlock->color = p.title;
    txtNodata->color = p.subtext;
    _scrollRect->color = p.title.withAlpha(0.05f);
    share_->ApplyTheme(p);
    infBlock_->UpdateBlockUI(308, 1.f);
    for (RecordUIElement* row : _recordUiElements) {
        row->color01 = p.title.withAlpha(0.07f);
        row->color02 = p.title.withAlpha(0.03f);
        row->txtQuanlity->color = p.title;
    }
}

// Numbers ending in 11, 12 or 13 keep "th", the rest go by their last digit: 21 gives
// "#21<sup>st</sup>", while 112 gives "#112<sup>th</sup>". The callers here pass positive ranks.
std::string StateRecord::ConvertRankToText(int rank) {
    const int lastTwo = rank % 100, last = rank % 10;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        if (last == 1) suffix = "st";
        if (last == 2) suffix = "nd";
        if (last == 3) suffix = "rd";
    }
    return engine::Concat("#", rank, "<sup>", suffix, "</sup>");
}

bool StateRecord::HasInternet() {
    return platform::hasInternet();
}

// A rank of zero or less, or a lost connection, leaves the text already there untouched.
void StateRecord::UpdateRankClassicText(int rank) {
    if (rank > 0 && HasInternet()) txtRankClassic->text = ConvertRankToText(rank);
}

void StateRecord::UpdateRankChallengeText(int rank) {
    if (rank > 0 && HasInternet()) txtRankChallenge->text = ConvertRankToText(rank);
}

void StateRecord::OnEnter(bool isAnim) {
    ILeaderboard& boards = core::hook<ILeaderboard>();
    // A failed or missing sign-in of this run is tried again here; the ranks follow it.
    if (boards.IsSignIn())
        boards.UpdateRank();
    else
        boards.SignIn();
    PopupBase::OnEnter(isAnim);
    if (GameManager* gm = GameManager::TryInstance()) GameData::SetHighNum(gm->play.highestNum);

    releaseRows();
    const PopupPalette p = PopupPalette::Current();
    const double best = GameData::GetHighNumClassic();
    const int n = best > 0 ? std::min(308, static_cast<int>(std::floor(std::log2(best)))) : 0;
    for (int e = FIRST_EXPONENT; e < n; ++e) {
        auto* row = GPoolManager::Spawn<RecordUIElement>(RecordUIElement::Template());
        if (!row) continue;
        row->color01 = p.title.withAlpha(0.07f);
        row->color02 = p.title.withAlpha(0.03f);
        row->txtQuanlity->color = p.title;
        row->setParent(elementParent, false);
        row->setLocalScale(1);
        row->OnSpawn(e);
        _recordUiElements.push_back(row);
    }
    txtNodata->setActive(_recordUiElements.empty());
    for (size_t i = 0; i < _recordUiElements.size(); ++i)
        _recordUiElements[i]->UpdateUI(static_cast<int>(i) + FIRST_EXPONENT);
    txtQuanlityInfBlock->text = engine::Concat("x", std::max(GameData::GetBigBlock(-1), 0));
    for (int mode = 0; mode < 2; ++mode) {
        const double best = mode ? GameData::GetHighScoreTime() : GameData::GetHighScoreClassic();
        // Scores stay far below 2^63; a damaged value shows no best.
        (mode ? txtBestTime : txtBestClassic)->text =
            best >= 1 && best < 9e18 ? readable_text::GroupedDigits(static_cast<int64_t>(best))
                                     : std::string(1, '-');
    }

    if (HasInternet()) {
        txtRankClassic->text = txtRankChallenge->text = kNoRank;
        UpdateRankClassicText(boards.CachedRank(0));
        UpdateRankChallengeText(boards.CachedRank(1));
    } else {
        txtRankClassic->text = txtRankChallenge->text = kNoInternet;
    }
    layoutRows();
    _scrollRect->setNormalizedPosition(0);
}

void StateRecord::layoutRows() {
    // The highest number at the top.
    const float width = _scrollRect->size().x - 40;
    const size_t count = _recordUiElements.size();
    // The content is as tall as the rows plus a margin of 10 at the top and bottom, which matches
    // the -10 in the row positions below.
    elementParent->sizeDelta = {0, ROW_HEIGHT * static_cast<float>(count) + 20};
    for (size_t i = 0; i < count; ++i) {
        // The list is stored lowest first and read backwards: with three rows, the top place takes
        // element 2.
        RecordUIElement* row = _recordUiElements[count - 1 - i];
        // A row's centre lies half a row below its upper edge. Rows are 14 lower than their
        // spacing, which leaves the gap between them.
        row->place({0.5f, 1}, {0, -10 - ROW_HEIGHT / 2 - ROW_HEIGHT * static_cast<float>(i)},
                   {width, ROW_HEIGHT - 14});
    }
}

// The pointers are dropped along with the rows, as the pool may hand those to another user.
// Calling it on an empty list does nothing.
void StateRecord::releaseRows() {
    for (RecordUIElement* row : _recordUiElements) GPoolManager::Despawn(row);
    _recordUiElements.clear();
}

void StateRecord::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
    // Rows stay for half a second so the list does not empty while the popup is closing. If it has
    // been reopened by then, the rows belong to the new showing and are left alone.
    tw::DelayedCall(this, 0.5f, [this] {
        if (!isShowing) releaseRows();
    }).SetUpdate(true);
}

void StateRecord::OnShareClicked() {
    // The picture is the panel as the player sees it, wherever the card is laid out, but
    // without the buttons around the records: the capture draws at once, so they are hidden
    // only for it and no frame shows them gone.
    std::vector<UINode*> hidden;
    for (UINode* b : {static_cast<UINode*>(closeButton), static_cast<UINode*>(share_)})
        if (b && b->activeSelf()) {
            b->setActive(false);
            hidden.push_back(b);
        }
    core::hook<IShare>().OnRecordShare(card->canvasRect());
    for (UINode* b : hidden) b->setActive(true);
}

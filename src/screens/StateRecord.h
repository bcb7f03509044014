#pragma once
// "Record": how often the player made each big number, from 1024 up to the best Classic
// number, and the infinite block; and the player's best score and leaderboard rank in both
// modes.
#include <vector>

#include "engine/Prefab.h"
#include "screens/PopupLook.h"

class BlockUI;

/// One row of the records list: the block and how often it was made.
class RecordUIElement : public engine::Image {
  public:
    RecordUIElement();
    BlockUI* blockUI;
    engine::Label* txtQuanlity;
    engine::Color color01, color02;
    /// Fill the row for exponent `e` (the number 2^(e+1)), with its background.
    void OnSpawn(int e);
    /// The same without the background.
    void UpdateUI(int e);
    static const engine::Prefab* Template();
};

class StateRecord : public PopupBase {
  public:
    StateRecord();

    engine::ScrollView* _scrollRect = nullptr;
    engine::UINode* elementParent = nullptr;
    engine::Label* txtRankClassic = nullptr;
    engine::Label* txtRankChallenge = nullptr;
    /// The best score of each mode, over its rank.
    engine::Label* txtBestClassic = nullptr;
    engine::Label* txtBestTime = nullptr;
    engine::Label* txtQuanlityInfBlock = nullptr;
    engine::Label* txtNodata = nullptr;
    /// The rows showing, in ascending order of number.
    std::vector<RecordUIElement*> _recordUiElements;

    static constexpr float ROW_HEIGHT = 150;
    /// Rows start at 1024, the number of exponent 9.
    static constexpr int FIRST_EXPONENT = 9;

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnKeyBack() override {}
    void UpdateTheme() override;

    void UpdateRankClassicText(int rank);
    void UpdateRankChallengeText(int rank);
    /// "#1<sup>st</sup>", "#12<sup>th</sup>", "#23<sup>rd</sup>", "#112<sup>nd</sup>".
    static std::string ConvertRankToText(int rank);
    static bool HasInternet();
    void OnShareClicked();

  private:
    void releaseRows();
    void layoutRows();
    engine::Label* classicCaption_ = nullptr;
    engine::Label* timeCaption_ = nullptr;
    engine::Label* infCaption_ = nullptr;
    BlockUI* infBlock_ = nullptr;
    PopupButton* share_ = nullptr;
};

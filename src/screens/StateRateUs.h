#pragma once
// "RateUs": the rating prompt at the end of a turn, and `RatingCotroller`, which opens the
// store page and remembers that the player went there.
#include "screens/PopupLook.h"

class RatingCotroller {
  public:
    static bool isRated();
    /// Open the store page; the first time, remember the rating so the prompt stops.
    static void Rate();
    /// Open the app's page in the store (the address is a setting of the product).
    static void RedirectRate();
    /// The store page of this app: the configured pattern with "{0}" replaced by the app id.
    static std::string StoreAddress();
};

class StateRateUs : public PopupBase {
  public:
    StateRateUs();

    PopupButton* btnLater = nullptr;
    PopupButton* btnRate = nullptr;
    PopupButton* btnOK = nullptr;
    engine::Label* txtRateUs = nullptr;
    engine::Label* txtWeNeed = nullptr;
    engine::UINode* starParent = nullptr;
    engine::Label* encourageText = nullptr;

    void OnEnter(bool isAnim) override;
    void UpdateTheme() override;
    void OnCloseClicked() override { Back(); }

    void OnRateClicked();
    void OnBackgroundClicked();
    /// Close, resume the interrupted end of turn (the displaced compliment follows) and reset
    /// the ad-break clock. Also the "later" choice.
    void Back();

  private:
    std::vector<engine::Icon*> stars_;
};

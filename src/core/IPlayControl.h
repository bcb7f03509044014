#pragma once
// The play controller as the screen manager reaches it (`GameManager` provides it). Without
// a board the answers keep screens working on their own.
class IPlayControl {
  public:
    virtual ~IPlayControl() = default;
    /// GameManager.isPause: the controller skips its frame work while a popup shows.
    virtual void SetPause(bool paused) { (void)paused; }
    /// Forget every end-of-turn popup the controller has prepared.
    virtual void ResetPrepareToShow() {}
    /// The player is idle; ad breaks wait.
    virtual bool IsLongRest() { return false; }
    virtual void UpdateTheme() {}
    virtual bool IsTutorialFinished() { return true; }
};

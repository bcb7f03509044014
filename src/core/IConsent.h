#pragma once
// The privacy-consent flow as the start-up scene waits on it (`ConsentManager` provides it).
// Without a consent manager there is nothing to wait for.
class IConsent {
  public:
    virtual ~IConsent() = default;
    /// True while start-up must hold the game scene back.
    virtual bool WaitForConsent() { return false; }
};

#pragma once
// Diamonds spent, as the social network's app events count them (the tracking hub provides
// it). Without a hub a spend is reported nowhere.
#include <string>

class ISpendEvents {
  public:
    virtual ~ISpendEvents() = default;
    /// `amount` diamonds were spent on `contentName` ("useHammer", "buySkin", ...).
    virtual void LogSpendCreditsEvent(const std::string& contentName, int amount) {
        (void)contentName, (void)amount;
    }
};

#pragma once
// Remotely tunable values with their built-in defaults. Readers read them at the moment of use,
// so a reader that runs before a fetch sees the default. Fetched documents and JSON values
// (skinPrice) are outside texts: they are read through AFramework::ReadJson, within its limits.
#include <string>

#include "engine/Services.h"

struct RemoteConfigManager {
    int numberToShowCompliment = 2048;
    double doubleMin = 1024;
    double doubleMax = 0;  ///< 0 until a fetch starts: no double-coin chance before that
    float interCooldownTime = 30;
    float afkDuration = 59;
    float activeFromAFKDuration = 29;
    bool canShowSplashAd = true;
    bool ShowInterBeforeCompliment = false;
    std::string skinPrice;
    std::string freeSkinShare;
    int priceChallengeMode = 3600;
    std::string customData = "0 0 0";

    /// The values of the current world.
    static RemoteConfigManager& instance() {
        return engine::Services::current().get<RemoteConfigManager>();
    }
};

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
    /// Ask the header-bidding SDK for a price before banner and interstitial loads.
    bool useHeaderBidding = false;
    /// With header bidding: bid on the video interstitial slot instead of the static one.
    bool useHeaderBiddingVideo = false;
    std::string skinPrice;
    std::string freeSkinShare;
    int priceChallengeMode = 3600;
    std::string customData = "0 0 0";
    int progressBarOption = 0;
    std::string optionContinue =
        R"({"data":[{"gem":100,"video":1},{"gem":200,"video":1},{"gem":500,"video":0},)"
        R"({"gem":1000,"video":0}]})";

    /// The values of the current world.
    static RemoteConfigManager& instance() {
        return engine::Services::current().get<RemoteConfigManager>();
    }
};

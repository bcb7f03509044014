/*
 * Lets a script steer the local ad network, finish the ad on show and answer the consent form, and
 * reports the same state in the dump. Each handler looks up the manager it needs anew on each
 * call, so it copes with a world that has none. A handler returns an empty string when it did its
 * work and otherwise a message saying why not, while requested data goes to the driver's output as
 * a line of JSON.
 */
#include "app/AdsCommands.h"

#include <ostream>

#include "ads/AdsManager.h"
#include "ads/ConsentManager.h"
#include "app/Driver.h"
#include "services/LocalAdNetwork.h"
#include "services/LocalConsentService.h"

namespace app {

using AFramework::Ads::AdsManager;
using AFramework::Ads::ConsentManager;

namespace {
// Null stands both for no ads manager and for a manager without a local network, so callers need
// only one test.
services::LocalAdNetwork* network() {
    AdsManager* ads = AdsManager::existing();
    return ads ? ads->LocalNetwork() : nullptr;
}

// Gives JSON null when no ad is up, which `ad` without arguments prints and the dump stores as
// "showing".
nlohmann::json showingJson() {
    services::LocalAdNetwork* n = network();
    if (!n || !n->showing()) return nullptr;
    const auto& s = *n->showing();
    // Only two names exist here: any unit other than RewardedVideo reads "interstitial".
    return {{"type", s.unit == services::AdUnit::RewardedVideo ? "rewarded" : "interstitial"},
            {"reason", s.placement}};
}

std::string adsCommand(const std::vector<std::string>& a) {
    const std::string usage =
        "usage: ads fill banner|interstitial|rewarded RATE, ads latency SECONDS, "
        "ads network on|off";
    // Tested before the arguments, so without a local network even a misspelt command gets this
    // message and not the usage text.
    services::LocalAdNetwork* n = network();
    if (!n) return std::string("no local ad network");
    if (a.size() == 3 && a[0] == "fill") {
        float rate;
        // `rate` has no starting value; it is read only after parseFloat succeeded. Both ends are
        // allowed, and the rate is judged before the unit name.
        if (!parseFloat(a[2], rate) || rate < 0 || rate > 1)
            return std::string("the fill rate is a number from 0 to 1");
        services::AdUnit unit;
        if (a[1] == "banner")
            unit = services::AdUnit::Banner;
        else if (a[1] == "interstitial")
            unit = services::AdUnit::Interstitial;
        else if (a[1] == "rewarded")
            unit = services::AdUnit::RewardedVideo;
        else
            return usage;
        // fill() hands back a reference into the settings, so the assignment changes that unit's
        // rate and leaves the other units as they were.
        n->settings().fill(unit) = rate;
        return std::string();
    }
    if (a.size() == 2 && a[0] == "latency") {
        float s;
        if (!parseFloat(a[1], s) || s < 0) return std::string("the latency is seconds >= 0");
        // Setting both ends of the range to one value takes the spread out of the delay: `ads
        // latency 1.5` makes minimum and maximum 1.5.
        n->settings().latencyMin = n->settings().latencyMax = s;
        return std::string();
    }
    if (a.size() == 2 && a[0] == "network" && (a[1] == "on" || a[1] == "off")) {
        n->SetNetwork(a[1] == "on");
        return std::string();
    }
    return usage;
}

// Without arguments it only reports, and that works without a network too (it prints null). With
// one argument it ends the showing ad in the chosen way.
std::string adCommand(Driver& d, const std::vector<std::string>& a) {
    if (a.empty()) {
        d.out() << jsonLine(showingJson()) << std::endl;
        return std::string();
    }
    services::LocalAdNetwork* n = network();
    if (!n) return std::string("no local ad network");
    if (a.size() != 1) return std::string("usage: ad, ad watch|skip|fail");
    // Left unset because each branch below either assigns it or returns.
    bool done;
    if (a[0] == "watch")
        done = n->Watch();
    else if (a[0] == "skip")
        done = n->Skip();
    else if (a[0] == "fail")
        done = n->FailShow();
    else
        return std::string("usage: ad, ad watch|skip|fail");
    return done ? std::string() : std::string("no ad is showing");
}

// The report needs only the consent manager; changing the region or answering needs the local
// consent service as well.
std::string consentCommand(Driver& d, const std::vector<std::string>& a) {
    ConsentManager* cm = ConsentManager::I();
    if (!cm) return std::string("no consent manager");
    if (a.empty()) {
        services::LocalConsentService* local = cm->Local();
        d.out() << jsonLine(
                       {{"status", services::consentStatusName(cm->Service().GetConsentStatus())},
                        {"waiting", cm->WaitForConsent()},
                        {"form", local && local->formShowing()}})
                << std::endl;
        return std::string();
    }
    services::LocalConsentService* local = cm->Local();
    if (!local) return std::string("no local consent service");
    if (a.size() == 2 && a[0] == "region" && (a[1] == "required" || a[1] == "not-required")) {
        // Must come before Begin(), so that the renewed start already finds the new region.
        local->SetRegionRequiresConsent(a[1] == "required");
        // The region is asked for when start-up begins; ask again as a new start would.
        cm->Begin();
        return std::string();
    }
    if (a.size() == 2 && a[0] == "answer" && (a[1] == "yes" || a[1] == "no"))
        return local->Answer(a[1] == "yes") ? std::string()
                                            : std::string("no consent form is showing");
    return std::string(
        "usage: consent, consent region required|not-required, "
        "consent answer yes|no");
}
}  // namespace

// The lambdas that print hold the driver by reference, so it must outlive its registered commands.
// `ads` prints nothing and needs no driver.
void registerAdsCommands(Driver& d) {
    d.addCommand("ads", [](const std::vector<std::string>& a) { return adsCommand(a); });
    d.addCommand("ad", [&d](const std::vector<std::string>& a) { return adCommand(d, a); });
    d.addCommand("consent",
                 [&d](const std::vector<std::string>& a) { return consentCommand(d, a); });
    // Written even without an ads manager, so readers find the same keys: showing is null, banner
    // false, rewardedViews 0 and lastReason empty.
    d.addDumpField([](nlohmann::json& j) {
        AdsManager* ads = AdsManager::existing();
        services::LocalAdNetwork* n = network();
        j["ads"] = {{"showing", showingJson()},
                    {"banner", n && n->bannerOnScreen()},
                    {"rewardedViews", ads ? ads->GetRewardAdsViewNumber() : 0},
                    {"lastReason", ads ? AdsManager::LastLocationShowAds() : std::string()}};
    });
}

}  // namespace app

#include "ads/AdsManager.h"

#include "ads/MessageOverlay.h"
#include "core/Hook.h"
#include "core/IDailyQuests.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioDevice.h"
#include "framework/GameConfig.h"
#include "framework/SaveGameManager.h"
#include "screens/StateManager.h"
#include "services/LocalAdNetwork.h"

namespace AFramework::Ads {

namespace {
// Held by the current Services and not by the manager, so the free helpers below can reach it
// without one.
struct AdsWorldState {
    std::string lastLocationShowAds;
    bool audioPaused = false;
    std::vector<std::function<void(bool)>> onBanner, onInterstitial, onReward;
};
AdsWorldState& state() {
    return engine::Services::current().get<AdsWorldState>();
}
}  // namespace

std::shared_ptr<const MediationAdapterConfig> ConfigFromFile() {
    const GameConfig& c = GameConfig::current();
    auto config = std::make_shared<MediationAdapterConfig>();
    config->AdsFirstDelayTime =
        static_cast<float>(c.number("ads.firstDelay", config->AdsFirstDelayTime));
    // The negated test also catches NaN, which fails every comparison. So -3 and NaN both become
    // 10, while 0 stays.
    if (!(config->AdsFirstDelayTime >= 0)) config->AdsFirstDelayTime = 10;
    config->Android.AppId = c.text("ads.appKey");
    config->iOS.AppId = c.text("ads.appKeyIos");
    config->bidAppId = c.text("ads.bidding.appId");
    config->bidBannerSlot = c.text("ads.bidding.bannerSlot");
    config->bidInterstitialSlot = c.text("ads.bidding.interstitialSlot");
    config->bidVideoSlot = c.text("ads.bidding.videoSlot");
    return config;
}

AdsManager::AdsManager() : engine::Node("AdsManager") {
    _Config = ConfigFromFile();
    core::provideUnowned<IAds>(this);
}

AdsManager::~AdsManager() {
    if (engine::World::current()) {
        core::withdraw<IAds>(this);
        forget(this);
    }
}

// Works only before Init, which hands these objects to the adapter. A null sdk makes Init fall
// back to the local network, and that replaces the bidder and the reachability source too.
void AdsManager::UseSdk(std::shared_ptr<services::IMediationSdk> sdk,
                        std::shared_ptr<services::IHeaderBiddingSdk> bidder,
                        const services::INetworkReachability* reachability) {
    if (mInited) {
        engine::logLine("AdsManager: the SDK cannot change after Init");
        return;
    }
    local_.reset();
    localBidder_.reset();
    sdk_ = std::move(sdk);
    bidder_ = std::move(bidder);
    reachability_ = reachability;
}

// A second call does nothing. The adapter gets its reachability source and screen size before its
// own Init runs.
void AdsManager::Init() {
    if (mInited) return;
    mInited = true;
    if (!sdk_) {
        local_ = std::make_shared<services::LocalAdNetwork>(
            services::LocalAdSettings::FromConfig(GameConfig::current()));
        // The local network plays three parts: ad SDK, source of the bids and reachability check.
        localBidder_ = std::make_shared<services::LocalBidSource>(*local_);
        sdk_ = local_;
        bidder_ = localBidder_;
        reachability_ = local_.get();
    }
    _Adapter = add<MediationAdapter>(sdk_, bidder_);
    _Adapter->SetReachability(reachability_);
    if (engine::World* w = world())
        _Adapter->screen = {w->viewport.windowW, w->viewport.windowH, 0};
    _Adapter->Init(_Config);
    _Adapter->SetBannerPosition(_DefaultBannerPosition);
    // Keeps the flag that IsRewardAvailable reads in step with the adapter's events.
    AdapterEvents::current().InternalEventOnRewardAdsChanged.push_back(
        [this](bool available) { isRewardedVideoAvailable = available; });
}

void AdsManager::RegisterSaveData() {
    SaveGameManager::Instance().RegisterMandatoryData("ads", this);
}

// Empty data stands for a record that does not exist yet and marks the fresh one as changed. Text
// that is not an object with a whole number in RewardAdsViewed is logged and counts from 0, so 7
// is kept but 7.5 is not.
void AdsManager::SetData(const std::string& data) {
    if (data.empty()) {
        mSaveData = SaveData{};
        DataChanged = true;
    } else {
        // With exceptions turned off, broken text yields a discarded value, which fails the
        // is_object test below.
        auto j = nlohmann::json::parse(data, nullptr, false);
        mSaveData = SaveData{};
        if (j.is_object() && j.contains("RewardAdsViewed") &&
            j["RewardAdsViewed"].is_number_integer())
            mSaveData.RewardAdsViewed = j["RewardAdsViewed"].get<int>();
        else
            engine::logLine("AdsManager: the saved record is damaged; counting from 0");
    }
    if (_Adapter) _Adapter->StartAdsThread({true, true, true});
}

// The key must stay the same as the one SetData looks for, or the saved count is lost.
nlohmann::ordered_json AdsManager::GetData() {
    return {{"RewardAdsViewed", mSaveData.RewardAdsViewed}};
}

// ------------------------------------------------------------------ banner

void AdsManager::ShowBanner() {
    if (_Adapter) _Adapter->ShowAdsBanner();
}

void AdsManager::HideBanner() {
    if (_Adapter) _Adapter->HideAdsBanner();
}

void AdsManager::SetBannerPosition(BannerPosition position) {
    if (_Adapter) _Adapter->SetBannerPosition(position);
}

// ------------------------------------------------------------------ full screen

namespace {
// The flag is set even when there is no audio device; ResumeGame uses it to tell whether there is
// a pause to undo.
void pauseAudio() {
    state().audioPaused = true;
    if (engine::World* w = engine::World::current(); w && w->audio) w->audio->pauseAll();
}
void stopClock() {
    if (engine::World* w = engine::World::current()) w->time.timeScale = 0;
}
void resetAdBreakTime() {
    if (StateManager* sm = StateManager::instance()) sm->ResetAdBreakTime();
}
}  // namespace

// Resumes the sound only if it was paused here, so calling it without a pause does no harm. The
// clock restarts only in the Game and Spinwheel states; in any other state the time scale stays as
// it is. Without a StateManager the default state name decides.
void AdsManager::ResumeGame() {
    AdsWorldState& s = state();
    engine::World* w = engine::World::current();
    if (s.audioPaused) {
        s.audioPaused = false;
        if (w && w->audio) w->audio->resumeAll();
    }
    StateManager* sm = StateManager::instance();
    const std::string current = sm ? sm->CurrentStateName() : StateManager::defaultGameStateName;
    if (w && (current == "Game" || current == "Spinwheel")) w->time.timeScale = 1;
}

void AdsManager::PauseGameAtBackground() {
    pauseAudio();
    stopClock();
}

bool AdsManager::IsAudioPaused() {
    return state().audioPaused;
}

bool AdsManager::FingerDown() const {
    const engine::World* w = world();
    return w && w->input.held;
}

engine::Task AdsManager::C_AfterRelease(std::function<void()> show) {
    co_await engine::WaitUntil{[this] { return !FingerDown(); }};
    show();
}

void AdsManager::ShowInterstitial(AdCallback callback, const std::string& reason) {
    // A full-screen ad that opens under a finger takes the taps meant for the board: it waits
    // until the finger is lifted.
    if (FingerDown()) {
        StartCoroutine(C_AfterRelease([this, callback = std::move(callback), reason]() mutable {
            ShowInterstitial(std::move(callback), reason);
        }));
        return;
    }
    if (_Adapter && _Adapter->ShowAdsInterstitial(callback, reason)) {
        LastLocationShowAds() = reason;
        pauseAudio();
        stopClock();
        return;
    }
    resetAdBreakTime();
    if (callback) callback(false);
    ResumeGame();
}

void AdsManager::DelayShowInters(AdCallback callback, const std::string& reason) {
    StartCoroutine(C_DelayShowInters(std::move(callback), reason));
}

// The text is taken by value because the coroutine goes on after the caller's string may be gone.
// The two waits add up before the overlay is hidden and the ad requested.
engine::Task AdsManager::C_DelayShowInters(AdCallback callback, std::string reason) {
    co_await engine::WaitRealtime{DELAY_BEFORE_OVERLAY};
    co_await engine::WaitRealtime{DELAY_BEHIND_OVERLAY};
    Overlay().InstantHide();
    ShowInterstitial(std::move(callback), reason);
}

// Without a reachability source the network counts as present, so a refused video is answered at
// once and not with the overlay.
bool AdsManager::hasNetwork() const {
    return !reachability_ || reachability_->IsReachable();
}

void AdsManager::ShowRewardVideo(AdCallback callback, const std::string& reason) {
    if (FingerDown()) {
        StartCoroutine(C_AfterRelease([this, callback = std::move(callback), reason]() mutable {
            ShowRewardVideo(std::move(callback), reason);
        }));
        return;
    }
    pauseAudio();
    stopClock();
    if (_Adapter && _Adapter->ShowAdsReward(callback, reason)) {
        LastLocationShowAds() = reason;
        _Adapter->AddRewardCallback([this](bool result) { OnRewardAdsViewed(result); });
        return;
    }
    resetAdBreakTime();
    if (hasNetwork()) {
        ResumeGame();
        if (callback) callback(false);
        return;
    }
    Overlay().Show("NO INTERNET");
    StartCoroutine(C_NoInternet(std::move(callback)));
}

engine::Task AdsManager::C_NoInternet(AdCallback callback) {
    // The clock is stopped at this point, so a wait in game time would not end.
    co_await engine::WaitRealtime{NO_INTERNET_DURATION};
    Overlay().InstantHide();
    ResumeGame();
    if (callback) callback(false);
}

// Answers from the flag set by the adapter's last event and does not ask the adapter again.
bool AdsManager::IsRewardAvailable() {
    return _Adapter && isRewardedVideoAvailable;
}

bool AdsManager::IsInterstitialAvailable() {
    return _Adapter && _Adapter->IsInterstitialAvailable();
}

bool AdsManager::IsRewardShowing() {
    return _Adapter && _Adapter->RewardedVideoShowing();
}

// A false result, a video without a reward, changes neither the saved count nor the daily quest.
void AdsManager::OnRewardAdsViewed(bool result) {
    if (!result) return;
    ++mSaveData.RewardAdsViewed;
    DataChanged = true;
    // Every video watched to the end counts for the day's video quest.
    core::hook<IDailyQuests>().OnWatchVideoReward();
}

// ------------------------------------------------------------------ message overlay

MessageOverlay& AdsManager::Overlay() {
    // Canvases draw from the root of the world.
    if (!overlay_) overlay_ = world()->root().add<MessageOverlay>();
    // The overlay is made on first use and then reused, so even a hide request may create it.
    return *overlay_;
}

void AdsManager::ShowMessageOverlay(const std::string& text) {
    Overlay().Show(text);
}

void AdsManager::HideMessageOverlay() {
    Overlay().InstantHide();
}

// ------------------------------------------------------------------ shared state

std::string& AdsManager::LastLocationShowAds() {
    // Returned by reference because the show methods store the ad's reason through it.
    return state().lastLocationShowAds;
}
// This list and the two below are handed out by reference, so listeners add themselves directly.
std::vector<std::function<void(bool)>>& AdsManager::EventOnBannerAdsChanged() {
    return state().onBanner;
}
std::vector<std::function<void(bool)>>& AdsManager::EventOnInterstitialAdsChanged() {
    return state().onInterstitial;
}
std::vector<std::function<void(bool)>>& AdsManager::EventOnRewardAdsChanged() {
    return state().onReward;
}
void AdsManager::RaiseBannerAdsChanged(bool shown) {
    AdapterEvents::raise(state().onBanner, shown);
}

}  // namespace AFramework::Ads

#include "analytics/RemoteConfigManager.h"

#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analytics/ServicesInstance.h"
#include "core/Hook.h"
#include "core/ISkinPrices.h"
#include "engine/Log.h"
#include "framework/JsonRead.h"

namespace {

constexpr size_t kMaxText = 64 * 1024;

void keep(const std::string& key, const std::string& why) {
    engine::logLine("Remote config: \"" + key + "\" " + why + "; keeping the default");
}

void readWhole(const services::IRemoteConfigService& s, const std::string& key, float& field,
               int64_t lo, int64_t hi) {
    auto v = s.GetLong(key);
    if (!v) return keep(key, "is not a whole number");
    if (*v < lo || *v > hi) return keep(key, "is out of range");
    field = static_cast<float>(*v);
}

void readWhole(const services::IRemoteConfigService& s, const std::string& key, int& field,
               int64_t lo, int64_t hi) {
    auto v = s.GetLong(key);
    if (!v) return keep(key, "is not a whole number");
    if (*v < lo || *v > hi) return keep(key, "is out of range");
    field = static_cast<int>(*v);
}

void readDecimal(const services::IRemoteConfigService& s, const std::string& key, float& field,
                 double lo, double hi) {
    auto v = s.GetDouble(key);
    if (!v) return keep(key, "is not a number");
    if (*v < lo || *v > hi) return keep(key, "is out of range");
    field = static_cast<float>(*v);
}

void readBool(const services::IRemoteConfigService& s, const std::string& key, bool& field) {
    auto v = s.GetBool(key);
    if (!v) return keep(key, "is not true or false");
    field = *v;
}

void readText(const services::IRemoteConfigService& s, const std::string& key, std::string& field,
              bool jsonObject = false) {
    auto v = s.GetString(key);
    if (!v) return keep(key, "is not a text");
    if (v->size() > kMaxText) return keep(key, "is too long");
    // The readers parse these themselves, but a value that is no object at all would only
    // leave them guessing.
    if (jsonObject) {
        auto doc = AFramework::ReadJson(*v, nullptr, {16, kMaxText});
        if (!doc || !doc->is_object()) return keep(key, "is not a JSON object");
    }
    field = std::move(*v);
}

}  // namespace

const char* RemoteConfigManager::DefaultSkinPrice() {
    return R"({"Default":-1,"SeaGreen":300,"BluePink":300,"Coral":300,"Colorful":300,)"
           R"("Classic":300,"Cartoon":500,"Cerulean":500,"Smoke":500,"Pastel":500,"Dark":500,)"
           R"("Retro":500,"Sand":500,"HotPink":500,"Dog Lover":2500,"Cat Lover":2500})";
}

const char* RemoteConfigManager::DefaultOptionContinue() {
    return R"({"data":[{"gem":100,"video":1},{"gem":200,"video":1},{"gem":500,"video":0},)"
           R"({"gem":1000,"video":0}]})";
}

void RemoteConfigManager::UpdatePara() {
    core::hook<ISkinPrices>().UpdatePrice();
}

RemoteConfigLoader::RemoteConfigLoader(std::shared_ptr<services::IRemoteConfigService> service)
    : engine::Node("RemoteConfigManager"), service_(std::move(service)) {}

RemoteConfigLoader::~RemoteConfigLoader() {
    *alive_ = false;
}

void RemoteConfigLoader::onCreated() {
    if (service_) StartCoroutine(C_WaitAndFetch());
}

engine::Task RemoteConfigLoader::C_WaitAndFetch() {
    co_await engine::WaitUntil{
        [] { return AFramework::Analytics::ServicesInstance::HasInstance(); }};
    Fetch();
}

void RemoteConfigLoader::Fetch() {
    auto& rc = RemoteConfigManager::instance();
    rc.doubleMax = std::pow(2.0, 307);
    std::vector<std::pair<std::string, services::RemoteValue>> defaults = {
        {"InterCooldownTime", double(rc.interCooldownTime)},
        {"RatingCooldownTime", double(rc.ratingCooldownTime)},
        {"AdBreakCooldownTime", double(rc.adBreakCooldownTime)},
        {"NumberToShowCompliment", int64_t(rc.numberToShowCompliment)},
        {"CanShowSplashAd", rc.canShowSplashAd},
        {"BoosterDiscountPercent", double(rc.boosterDiscountPercent)},
        {"FreeSkinShare", rc.freeSkinShare},
        {"ActiveFromAFKDuration", double(rc.activeFromAFKDuration)},
        {"AFKDuration", double(rc.afkDuration)},
        {"NewGame", rc.newGame},
        {"DefaultMode", int64_t(rc.defaultMode)},
        {"ShouldForceUpdate", rc.ShouldForceUpdate},
        {"SkinPrice", rc.skinPrice},
        {"CustomData", rc.customData},
        {"ProgressBarOption", int64_t(rc.progressBarOption)},
        {"PriceChallengeMode", int64_t(rc.priceChallengeMode)},
        {"OptionContinue", rc.optionContinue},
        {"ShowInterBeforeCompliment", rc.ShowInterBeforeCompliment},
        {"UseHeaderBidding", rc.useHeaderBidding},
        {"UseHeaderBiddingVideo", rc.useHeaderBiddingVideo},
    };
    auto alive = alive_;
    service_->SetDefaultsAsync(std::move(defaults), [this, alive] {
        if (!*alive) return;
        service_->FetchAsync(0, [this, alive](services::FetchStatus status) {
            if (!*alive) return;
            if (status != services::FetchStatus::Success) {
                engine::logLine("Load Config Failed.");
            } else {
                engine::logLine("Load Config Completed.");
                service_->ActivateAsync({});
            }
            auto& values = RemoteConfigManager::instance();
            ReadValues(*service_, values);
            values.isFinish = true;
            // Until a start-up scene waits for the fetch, the game scene is already running.
            RemoteConfigManager::UpdatePara();
        });
    });
}

void RemoteConfigLoader::ReadValues(const services::IRemoteConfigService& s,
                                    RemoteConfigManager& rc) {
    readWhole(s, "InterCooldownTime", rc.interCooldownTime, 0, 86400);
    readWhole(s, "RatingCooldownTime", rc.ratingCooldownTime, 0, 7 * 86400);
    readWhole(s, "AdBreakCooldownTime", rc.adBreakCooldownTime, 0, 86400);
    readWhole(s, "NumberToShowCompliment", rc.numberToShowCompliment, 2, 1 << 30);
    readBool(s, "CanShowSplashAd", rc.canShowSplashAd);
    readDecimal(s, "BoosterDiscountPercent", rc.boosterDiscountPercent, 0, 100);
    readWhole(s, "DefaultMode", rc.defaultMode, 0, 1);
    readText(s, "FreeSkinShare", rc.freeSkinShare);
    readWhole(s, "AFKDuration", rc.afkDuration, 1, 86400);
    readWhole(s, "ActiveFromAFKDuration", rc.activeFromAFKDuration, 1, 86400);
    readText(s, "NewGame", rc.newGame);
    readBool(s, "ShouldForceUpdate", rc.ShouldForceUpdate);
    readText(s, "SkinPrice", rc.skinPrice, true);
    readText(s, "CustomData", rc.customData);
    readWhole(s, "ProgressBarOption", rc.progressBarOption, INT_MIN, INT_MAX);
    readWhole(s, "PriceChallengeMode", rc.priceChallengeMode, 0, INT_MAX);
    readText(s, "OptionContinue", rc.optionContinue, true);
    readBool(s, "ShowInterBeforeCompliment", rc.ShowInterBeforeCompliment);
    readBool(s, "UseHeaderBidding", rc.useHeaderBidding);
    readBool(s, "UseHeaderBiddingVideo", rc.useHeaderBiddingVideo);
}

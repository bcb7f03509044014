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

// One pass of the readers: over every key, logging each value it keeps the default for, or
// over one key alone, quietly, to judge a new value.
struct Reading {
    // Held by reference, so the service must outlive the pass.
    const services::IRemoteConfigService& s;
    const std::string* only = nullptr;
    // Turns false on the first rejection and stays so. A key that no reader asks for leaves it
    // true.
    bool accepted = true;

    bool wants(const std::string& key) const { return !only || *only == key; }
    void keep(const std::string& key, const std::string& why) {
        accepted = false;
        if (!only)
            engine::logLine("Remote config: \"" + key + "\" " + why + "; keeping the default");
    }
};

// The bounds are inclusive. The ranges passed for float fields end at 604800, well below 2^24, so
// each whole number in them is exact as a float.
void readWhole(Reading& r, const std::string& key, float& field, int64_t lo, int64_t hi) {
    if (!r.wants(key)) return;
    auto v = r.s.GetLong(key);
    if (!v) return r.keep(key, "is not a whole number");
    if (*v < lo || *v > hi) return r.keep(key, "is out of range");
    field = static_cast<float>(*v);
}

void readWhole(Reading& r, const std::string& key, int& field, int64_t lo, int64_t hi) {
    if (!r.wants(key)) return;
    auto v = r.s.GetLong(key);
    if (!v) return r.keep(key, "is not a whole number");
    // The range is tested on the 64-bit value before narrowing, so lo and hi must themselves fit
    // an int; otherwise the cast below could change the number.
    if (*v < lo || *v > hi) return r.keep(key, "is out of range");
    field = static_cast<int>(*v);
}

void readDecimal(Reading& r, const std::string& key, float& field, double lo, double hi) {
    if (!r.wants(key)) return;
    auto v = r.s.GetDouble(key);
    if (!v) return r.keep(key, "is not a number");
    if (*v < lo || *v > hi) return r.keep(key, "is out of range");
    field = static_cast<float>(*v);
}

void readBool(Reading& r, const std::string& key, bool& field) {
    if (!r.wants(key)) return;
    auto v = r.s.GetBool(key);
    if (!v) return r.keep(key, "is not true or false");
    field = *v;
}

void readText(Reading& r, const std::string& key, std::string& field, bool jsonObject = false) {
    if (!r.wants(key)) return;
    auto v = r.s.GetString(key);
    if (!v) return r.keep(key, "is not a text");
    // Measured in bytes and checked before parsing, so an oversized text is turned away without
    // the cost of reading it as JSON.
    if (v->size() > kMaxText) return r.keep(key, "is too long");
    // The readers parse these themselves, but a value that is no object at all would only
    // leave them guessing.
    if (jsonObject) {
        auto doc = AFramework::ReadJson(*v, nullptr, {16, kMaxText});
        if (!doc || !doc->is_object()) return r.keep(key, "is not a JSON object");
    }
    // Reached only after the checks have passed, so a rejected text leaves the field untouched.
    field = std::move(*v);
}

/// Every remote value the game reads, with its kind and range.
void readAll(Reading& r, RemoteConfigManager& rc) {
    // A key added here also needs an entry in the defaults list of Fetch, which takes its values
    // from the same fields.
    readWhole(r, "InterCooldownTime", rc.interCooldownTime, 0, 86400);
    readWhole(r, "RatingCooldownTime", rc.ratingCooldownTime, 0, 7 * 86400);
    readWhole(r, "AdBreakCooldownTime", rc.adBreakCooldownTime, 0, 86400);
    readWhole(r, "NumberToShowCompliment", rc.numberToShowCompliment, 2, 1 << 30);
    readBool(r, "CanShowSplashAd", rc.canShowSplashAd);
    readDecimal(r, "BoosterDiscountPercent", rc.boosterDiscountPercent, 0, 100);
    readWhole(r, "DefaultMode", rc.defaultMode, 0, 1);
    readText(r, "FreeSkinShare", rc.freeSkinShare);
    readWhole(r, "AFKDuration", rc.afkDuration, 1, 86400);
    readWhole(r, "ActiveFromAFKDuration", rc.activeFromAFKDuration, 1, 86400);
    readText(r, "NewGame", rc.newGame);
    readBool(r, "ShouldForceUpdate", rc.ShouldForceUpdate);
    readText(r, "SkinPrice", rc.skinPrice, true);
    readText(r, "CustomData", rc.customData);
    // Accepts whatever fits an int; the bounds serve only to refuse larger 64-bit values.
    readWhole(r, "ProgressBarOption", rc.progressBarOption, INT_MIN, INT_MAX);
    readWhole(r, "PriceChallengeMode", rc.priceChallengeMode, 0, INT_MAX);
    readText(r, "OptionContinue", rc.optionContinue, true);
    readBool(r, "ShowInterBeforeCompliment", rc.ShowInterBeforeCompliment);
    readBool(r, "UseHeaderBidding", rc.useHeaderBidding);
    readBool(r, "UseHeaderBiddingVideo", rc.useHeaderBiddingVideo);
}

/// A document's values, as a fetch would hand them over.
class DocumentValues : public services::IRemoteConfigService {
  public:
    explicit DocumentValues(const nlohmann::json& doc) : doc_(doc) {}
    void SetDefaultsAsync(std::vector<std::pair<std::string, services::RemoteValue>>,
                          std::function<void()>) override {}
    void FetchAsync(int64_t, std::function<void(services::FetchStatus)>) override {}
    void ActivateAsync(std::function<void(bool)>) override {}
    std::optional<int64_t> GetLong(const std::string& key) const override {
        return find(key) ? services::remote_value::asLong(*find(key)) : std::nullopt;
    }
    std::optional<double> GetDouble(const std::string& key) const override {
        return find(key) ? services::remote_value::asDouble(*find(key)) : std::nullopt;
    }
    std::optional<bool> GetBool(const std::string& key) const override {
        return find(key) ? services::remote_value::asBool(*find(key)) : std::nullopt;
    }
    std::optional<std::string> GetString(const std::string& key) const override {
        return find(key) ? services::remote_value::asString(*find(key)) : std::nullopt;
    }

  private:
    const nlohmann::json* find(const std::string& key) const {
        auto it = doc_.find(key);
        return it == doc_.end() ? nullptr : &*it;
    }
    const nlohmann::json& doc_;
};

}  // namespace

nlohmann::json RemoteConfigManager::Snapshot() const {
    return {
        {"InterCooldownTime", static_cast<int64_t>(interCooldownTime)},
        {"RatingCooldownTime", static_cast<int64_t>(ratingCooldownTime)},
        {"AdBreakCooldownTime", static_cast<int64_t>(adBreakCooldownTime)},
        {"NumberToShowCompliment", numberToShowCompliment},
        {"CanShowSplashAd", canShowSplashAd},
        {"BoosterDiscountPercent", boosterDiscountPercent},
        {"DefaultMode", defaultMode},
        {"FreeSkinShare", freeSkinShare},
        {"AFKDuration", static_cast<int64_t>(afkDuration)},
        {"ActiveFromAFKDuration", static_cast<int64_t>(activeFromAFKDuration)},
        {"NewGame", newGame},
        {"ShouldForceUpdate", ShouldForceUpdate},
        {"SkinPrice", skinPrice},
        {"CustomData", customData},
        {"ProgressBarOption", progressBarOption},
        {"PriceChallengeMode", priceChallengeMode},
        {"OptionContinue", optionContinue},
        {"ShowInterBeforeCompliment", ShowInterBeforeCompliment},
        {"UseHeaderBidding", useHeaderBidding},
        {"UseHeaderBiddingVideo", useHeaderBiddingVideo},
        {"doubleMin", doubleMin},
        {"doubleMax", doubleMax},
    };
}

bool RemoteConfigManager::Restore(const nlohmann::json& snapshot, RemoteConfigManager& rc) {
    if (!snapshot.is_object()) return false;
    DocumentValues doc(snapshot);
    // Key by key: a snapshot may hold only the values that changed.
    for (auto& [key, value] : snapshot.items()) {
        Reading r{doc, &key};
        readAll(r, rc);
        if (!r.accepted)
            engine::logLine("Remote config: \"" + key + "\" of a replay kept its value");
    }
    // Not remote keys, but the double chance is judged by them.
    for (auto [key, field] : {std::pair{"doubleMin", &rc.doubleMin}, {"doubleMax", &rc.doubleMax}})
        if (auto v = doc.GetDouble(key); v && *v >= 0 && std::isfinite(*v)) *field = *v;
    return true;
}

// The adjacent literals join into one JSON object, so each piece but the last must end with its
// comma. The text has to remain an object, because readText refuses anything else under SkinPrice.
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

// With no service the fetch never starts: the fields keep their built-in values and isFinish is
// not set here.
void RemoteConfigLoader::onCreated() {
    if (service_) StartCoroutine(C_WaitAndFetch());
}

// Checks for the platform instance through the engine's wait. If the platform's dependency check
// fails, the wait goes on until a later start succeeds.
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
    service_->SetValueCheck(&RemoteConfigLoader::Accepts);
    service_->SetDefaultsAsync(std::move(defaults), [this, alive] {
        if (!*alive) return;
        service_->FetchAsync(0, [this, alive](services::FetchStatus status) {
            if (!*alive) return;
            // With no address configured there was nothing to fetch, and nothing failed.
            if (status == services::FetchStatus::Success) {
                engine::logLine("Load Config Completed.");
                service_->ActivateAsync({});
            } else if (status != services::FetchStatus::NoSource) {
                engine::logLine("Load Config Failed.");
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
    // With no single key named, the pass covers the whole list and logs what it rejects.
    Reading r{s};
    readAll(r, rc);
}

// Runs the readers for one key against a throwaway manager, so the live values do not change. For
// example, 2 under DefaultMode exceeds the upper bound 1, so accepted turns false and the answer
// is no.
bool RemoteConfigLoader::Accepts(const std::string& key, const nlohmann::json& value) {
    services::SingleRemoteValue one(key, value);
    Reading r{one, &key};
    RemoteConfigManager scratch;
    readAll(r, scratch);
    return r.accepted;  // keys the game does not read are kept as they come
}

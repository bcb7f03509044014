/*
 * Passes game events to three outside services behind one interface, converting typed parameters
 * to the form each service takes. The general backend depends on ServicesInstance: until its start
 * callback has run, events are converted and held in early_, then sent in the order they came. The
 * social backend activates the app and logs spent credits, while the attribution backend sends
 * parameters as text. Callbacks that can arrive late share an alive_ flag with their backend, so
 * one that arrives after the backend's destruction returns without touching it.
 */
#include "analytics/Backends.h"

#include <map>
#include <sstream>

#include "analytics/ServicesInstance.h"
#include "platform/DeviceId.h"
#include "services/AnalyticsPlatform.h"
#include "services/AttributionService.h"
#include "services/SocialEvents.h"

namespace AFramework::Analytics {

std::string ParamText(const ParamValue& value) {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(float v) const { return number(v); }
        std::string operator()(double v) const { return number(v); }
        // Seventeen significant digits let a double be read back exactly. A float is widened
        // first, so 0.1f becomes 0.10000000149011612.
        static std::string number(double v) {
            std::ostringstream s;
            s.precision(17);
            s << v;
            return s.str();
        }
    };
    return std::visit(Visitor{}, value);
}

AnalyticsBackend::AnalyticsBackend() : alive_(std::make_shared<bool>(true)) {}
AnalyticsBackend::~AnalyticsBackend() {
    *alive_ = false;
}

// The callback may run inside this call if the platform has already started, or later if it has
// not. It sets the user before logging anything, and sends the login event ahead of the held ones.
void AnalyticsBackend::Init(const std::vector<std::string>&) {
    const std::string deviceId = platform::DeviceId::get();
    ServicesInstance::ChecAndTryInit([this, alive = alive_, deviceId] {
        if (!*alive) return;
        services::IAnalyticsPlatform* p = ServicesInstance::sInstance();
        p->SetUserId(deviceId);
        p->SetAnalyticsCollectionEnabled(true);
        p->LogEvent(p->LoginEventName(), {});
        InitSuccess = true;
        for (auto& [name, params] : early_) p->LogEvent(name, std::move(params));
        early_.clear();
    });
}

// Integers are widened to 64 bits and floats to double. A bool is the one kind that reaches the
// last branch, so true is sent as the text "true".
services::EventParams AnalyticsBackend::Convert(const Parameters& parameters) {
    services::EventParams out;
    out.reserve(parameters.size());
    for (const auto& [key, value] : parameters) {
        if (auto* s = std::get_if<std::string>(&value))
            out.emplace_back(key, *s);
        else if (auto* i = std::get_if<int32_t>(&value))
            out.emplace_back(key, static_cast<int64_t>(*i));
        else if (auto* l = std::get_if<int64_t>(&value))
            out.emplace_back(key, *l);
        else if (auto* f = std::get_if<float>(&value))
            out.emplace_back(key, static_cast<double>(*f));
        else if (auto* d = std::get_if<double>(&value))
            out.emplace_back(key, *d);
        else
            out.emplace_back(key, ParamText(value));
    }
    return out;
}

void AnalyticsBackend::Track(const std::string& eventName, const Parameters& parameters) {
    services::IAnalyticsPlatform* p = ServicesInstance::sInstance();
    // Both tests matter: the platform instance is set before the waiting callbacks run, so an
    // event tracked by an earlier callback still has to queue behind the login event.
    if (p && InitSuccess) {
        p->LogEvent(eventName, Convert(parameters));
    } else if (early_.size() < kEarlyMax) {
        early_.emplace_back(eventName, Convert(parameters));
    }
}

void AnalyticsBackend::TrackEvent(const std::string& eventName) {
    Track(eventName, {});
}

void AnalyticsBackend::TrackEvent(const std::string& eventName, const Parameters& parameters) {
    Track(eventName, parameters);
}

SocialAnalytics::SocialAnalytics(std::shared_ptr<services::ISocialEvents> sdk)
    : sdk_(std::move(sdk)), alive_(std::make_shared<bool>(true)) {}
SocialAnalytics::~SocialAnalytics() {
    *alive_ = false;
}

// Without an SDK, InitSuccess stays false. An SDK that is already initialized is activated at
// once; otherwise activation waits for its answer.
void SocialAnalytics::Init(const std::vector<std::string>&) {
    if (!sdk_) return;
    if (sdk_->IsInitialized()) {
        sdk_->ActivateApp();
        InitSuccess = true;
        return;
    }
    sdk_->InitAsync([this, alive = alive_] {
        if (!*alive) return;
        sdk_->ActivateApp();
        InitSuccess = true;
    });
}

// Acts on resume only, and skips an SDK still initializing, because the Init callback will
// activate the app itself.
void SocialAnalytics::ApplicationOnPause(bool paused) {
    if (!paused && sdk_ && sdk_->IsInitialized()) sdk_->ActivateApp();
}

void SocialAnalytics::LogSpendCreditsEvent(const std::string& contentName, int amount) {
    if (sdk_) sdk_->LogSpentCredits(contentName, amount);
}

AttributionAnalytics::AttributionAnalytics(std::shared_ptr<services::IAttributionService> sdk)
    : sdk_(std::move(sdk)) {}

void AttributionAnalytics::Init(const std::vector<std::string>&) {
    // The key and the store identifier start the service itself; the backend only notes it.
    InitSuccess = true;
}

// Init sets InitSuccess even when there is no service, so the pointer has to be tested as well.
std::string AttributionAnalytics::InstallId() {
    return InitSuccess && sdk_ ? sdk_->InstallId() : std::string();
}

void AttributionAnalytics::TrackEvent(const std::string& eventName) {
    if (sdk_) sdk_->SendEvent(eventName, {});
}

void AttributionAnalytics::TrackEvent(const std::string& eventName, const Parameters& parameters) {
    if (!sdk_) return;
    // The map orders parameters by key, and a repeated key would keep its last value.
    std::map<std::string, std::string> values;
    for (const auto& [k, v] : parameters) values[k] = ParamText(v);
    sdk_->SendEvent(eventName, values);
}

}  // namespace AFramework::Analytics

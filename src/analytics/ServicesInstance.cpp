/*
 * Starts the analytics platform on first demand and holds callers' callbacks until it is ready.
 * The state belongs to the current world: UsePlatform sets the platform, ChecAndTryInit begins the
 * check, and its answer publishes the instance and runs the waiting callbacks.
 */
#include "analytics/ServicesInstance.h"

#include <vector>

#include "engine/Log.h"
#include "engine/Services.h"
#include "services/AnalyticsPlatform.h"

namespace AFramework::Analytics {

namespace {
struct State {
    std::shared_ptr<services::IAnalyticsPlatform> platform;
    // Points into platform, which keeps it alive; null until the check succeeds.
    services::IAnalyticsPlatform* instance = nullptr;
    bool initializing = false;
    std::vector<std::function<void()>> EventOnInitSuccess;
};
State& state() {
    return engine::Services::current().get<State>();
}
}  // namespace

// Starts nothing, and leaves callbacks already waiting in place for the next start.
void ServicesInstance::UsePlatform(std::shared_ptr<services::IAnalyticsPlatform> platform) {
    State& s = state();
    s.platform = std::move(platform);
    s.instance = nullptr;
    s.initializing = false;
}

services::IAnalyticsPlatform* ServicesInstance::sInstance() {
    auto* s = engine::Services::current().find<State>();
    return s ? s->instance : nullptr;
}

bool ServicesInstance::sIsInitializing() {
    return state().initializing;
}

void ServicesInstance::ChecAndTryInit(std::function<void()> callback) {
    State& s = state();
    if (s.instance) {
        callback();
        return;
    }
    s.EventOnInitSuccess.push_back(std::move(callback));
    if (s.initializing || !s.platform) return;
    // Raised before the call, so an answer delivered inside it can still clear the flag.
    s.initializing = true;
    // The answer comes back on the main thread, so the callbacks may touch the game.
    s.platform->CheckAndFixDependenciesAsync([](bool available, std::string status) {
        State& st = state();
        st.initializing = false;
        if (!available) {
            engine::logLine("Could not resolve all dependencies: " + status);
            return;
        }
        // Published first, so the callbacks can already use sInstance().
        st.instance = st.platform.get();
        auto callbacks = std::move(st.EventOnInitSuccess);
        st.EventOnInitSuccess.clear();
        for (auto& cb : callbacks) cb();
    });
}

}  // namespace AFramework::Analytics

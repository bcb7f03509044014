#include "analytics/TrackingManager.h"

#include "engine/Services.h"

namespace {
struct TrackedEvents {
    std::vector<TrackedEvent> pending;
};
}  // namespace

void TrackingManager::TrackEvent(const std::string& name, const nlohmann::json& parameters) {
    engine::Services::current().get<TrackedEvents>().pending.push_back(
        {name, parameters.is_object() ? parameters : nlohmann::json::object()});
}

std::vector<TrackedEvent> TrackingManager::TakeEvents() {
    std::vector<TrackedEvent> out;
    out.swap(engine::Services::current().get<TrackedEvents>().pending);
    return out;
}

#pragma once
// The one way analytics events leave the game. Until the analytics backends exist it keeps
// every event in the current world, so the automation driver can list them.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

/// One reported event: its name and its parameters (a JSON object).
struct TrackedEvent {
    std::string name;
    nlohmann::json params;
};

class TrackingManager {
  public:
    /// Report `name` with `parameters` (an object; anything else is kept as an empty object).
    static void TrackEvent(const std::string& name,
                           const nlohmann::json& parameters = nlohmann::json::object());
    /// The events reported in this world since the previous call, oldest first.
    static std::vector<TrackedEvent> TakeEvents();
};

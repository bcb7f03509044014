#pragma once
// The analytics platform, the social and attribution services and the remote configuration
// source of a game world, with the components that use them.
#include <string>

namespace engine {
class World;
}

namespace app {

struct AnalyticsSetupOptions {
    /// Replaces the configuration file's remote configuration address for this run.
    std::string remoteConfigAddress;
};

/// Start the services and add the tracking hub, the anonymous sign-in and the remote
/// configuration loader to the world's lasting objects. Call inside the world's scope, with
/// its configuration and data folder in place.
void startAnalytics(engine::World& world, const AnalyticsSetupOptions& options);

}  // namespace app

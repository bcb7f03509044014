#pragma once
// The analytics platform's app instance, started once per run. The general analytics backend
// and the remote configuration wait for it.
#include <functional>
#include <memory>

namespace services {
class IAnalyticsPlatform;
}

namespace AFramework::Analytics {

class ServicesInstance {
  public:
    /// The platform of this world (the app sets it before the tracking hub starts).
    static void UsePlatform(std::shared_ptr<services::IAnalyticsPlatform> platform);
    /// The started instance, or null until the dependency check succeeded.
    static services::IAnalyticsPlatform* sInstance();
    static bool HasInstance() { return sInstance() != nullptr; }
    static bool sIsInitializing();
    /// Run `callback` once the instance exists: now, or on the main thread after a start
    /// that this call begins when none is under way. A failed start keeps the callbacks for
    /// a later one.
    static void ChecAndTryInit(std::function<void()> callback);
};

}  // namespace AFramework::Analytics

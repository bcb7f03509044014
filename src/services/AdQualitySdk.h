#pragma once
// An ad-quality monitor: it watches the ads the mediation SDK shows and reports them against
// the mediation app and, once known, a user. The local stand-in starts unless its settings
// say otherwise and keeps what it was told, for tests and the driver; a real SDK would sit
// behind the same operations.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class MainThreadQueue;
}

namespace services {

enum class AdQualityLogLevel { None, Error, Warning, Info, Verbose };

/// How the monitor starts.
struct AdQualityOptions {
    std::string userId;  ///< empty: not known yet
    bool testMode = false;
    bool childDirected = false;
    std::string deviceId;  ///< empty: none
    AdQualityLogLevel logLevel = AdQualityLogLevel::Info;
};

class IAdQualitySdk {
  public:
    /// `ok`, and on failure the SDK's reason.
    using Done = std::function<void(bool ok, const std::string& reason)>;
    virtual ~IAdQualitySdk() = default;
    /// Start monitoring for the mediation app `appKey`; `done` runs on the main thread.
    virtual void Initialize(const std::string& appKey, const AdQualityOptions& options,
                            Done done) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
};

class LocalAdQuality : public IAdQualitySdk {
  public:
    /// `refuseStart`: the start fails, as a real one does with a key it does not know.
    LocalAdQuality(std::shared_ptr<engine::MainThreadQueue> queue, bool refuseStart);
    ~LocalAdQuality() override { *alive_ = false; }
    void Initialize(const std::string& appKey, const AdQualityOptions& options, Done done) override;
    void SetUserId(const std::string& userId) override;

    bool started() const { return started_; }
    const std::string& userId() const { return options_.userId; }

  private:
    std::shared_ptr<engine::MainThreadQueue> queue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool refuseStart_;
    bool started_ = false;
    AdQualityOptions options_;
};

}  // namespace services

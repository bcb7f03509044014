#pragma once
// The remote configuration source: one JSON document of values, fetched from an address
// (http, https or a local file), activated, and kept in the data folder so that a start
// without a network answers what the last good fetch brought. The operations are the ones an
// outside configuration SDK offers, so one could take this one's place.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Http.h"

namespace engine {
class MainThreadQueue;
}

namespace services {

/// A default handed to the source: a bool, a whole number, a decimal number or a text.
using RemoteValue = std::variant<bool, int64_t, double, std::string>;

/// `NoSource`: no address is configured, so there was nothing to ask; not a failure.
enum class FetchStatus { Success, Failure, Cancelled, NoSource };

class IRemoteConfigService {
  public:
    virtual ~IRemoteConfigService() = default;
    /// Answer `defaults` for keys the active values lack. `done` runs on the main thread.
    virtual void SetDefaultsAsync(std::vector<std::pair<std::string, RemoteValue>> defaults,
                                  std::function<void()> done) = 0;
    /// Fetch the values; with `cacheExpirySeconds` 0 the source is always asked. `done` runs
    /// on the main thread.
    virtual void FetchAsync(int64_t cacheExpirySeconds, std::function<void(FetchStatus)> done) = 0;
    /// Make the last fetched values the active ones (at once) and keep them for later runs;
    /// `done` (true when something was activated) runs on the main thread.
    virtual void ActivateAsync(std::function<void(bool)> done) = 0;

    // The active value of a key, else its default. Nothing when neither exists or the value
    // cannot be read as that kind (a text where a number belongs, 4.5 as a whole number).
    virtual std::optional<int64_t> GetLong(const std::string& key) const = 0;
    virtual std::optional<double> GetDouble(const std::string& key) const = 0;
    virtual std::optional<bool> GetBool(const std::string& key) const = 0;
    /// A text value; a JSON object or array in the document reads as its JSON text.
    virtual std::optional<std::string> GetString(const std::string& key) const = 0;

    /// Whether the game can use `value` under `key`.
    using ValueCheck = std::function<bool(const std::string& key, const nlohmann::json& value)>;
    /// Judge the keys of a fetched document one by one when it is activated: a key that fails
    /// keeps its last good value, so one bad value never costs the others theirs.
    virtual void SetValueCheck(ValueCheck) {}
};

/// How a document's values read as each kind (the getters' rules, for one value).
namespace remote_value {
std::optional<int64_t> asLong(const nlohmann::json& v);
std::optional<double> asDouble(const nlohmann::json& v);
std::optional<bool> asBool(const nlohmann::json& v);
std::optional<std::string> asString(const nlohmann::json& v);
}  // namespace remote_value

/// One key's value alone, read as the source reads it: a new value is judged with the same
/// readers the game uses before it joins the kept document.
class SingleRemoteValue : public IRemoteConfigService {
  public:
    SingleRemoteValue(std::string key, const nlohmann::json& value)
        : key_(std::move(key)), value_(value) {}
    void SetDefaultsAsync(std::vector<std::pair<std::string, RemoteValue>>,
                          std::function<void()>) override {}
    void FetchAsync(int64_t, std::function<void(FetchStatus)>) override {}
    void ActivateAsync(std::function<void(bool)>) override {}
    std::optional<int64_t> GetLong(const std::string& key) const override {
        return key == key_ ? remote_value::asLong(value_) : std::nullopt;
    }
    std::optional<double> GetDouble(const std::string& key) const override {
        return key == key_ ? remote_value::asDouble(value_) : std::nullopt;
    }
    std::optional<bool> GetBool(const std::string& key) const override {
        return key == key_ ? remote_value::asBool(value_) : std::nullopt;
    }
    std::optional<std::string> GetString(const std::string& key) const override {
        return key == key_ ? remote_value::asString(value_) : std::nullopt;
    }

  private:
    std::string key_;
    const nlohmann::json& value_;
};

struct RemoteConfigOptions {
    std::string address;  ///< http(s):// or file://; empty: fetches answer NoSource
    int timeoutMillis = 5000;
    size_t maxBytes = 256 * 1024;
    /// Where the activated document is kept between runs.
    std::filesystem::path activeFile;
};

/// The source the game uses with no outside account.
class LocalRemoteConfigService : public IRemoteConfigService {
  public:
    LocalRemoteConfigService(RemoteConfigOptions options,
                             std::shared_ptr<platform::IHttpClient> client,
                             std::shared_ptr<engine::MainThreadQueue> queue);

    void SetDefaultsAsync(std::vector<std::pair<std::string, RemoteValue>> defaults,
                          std::function<void()> done) override;
    void FetchAsync(int64_t cacheExpirySeconds, std::function<void(FetchStatus)> done) override;
    void ActivateAsync(std::function<void(bool)> done) override;
    std::optional<int64_t> GetLong(const std::string& key) const override;
    std::optional<double> GetDouble(const std::string& key) const override;
    std::optional<bool> GetBool(const std::string& key) const override;
    std::optional<std::string> GetString(const std::string& key) const override;
    void SetValueCheck(ValueCheck check) override { check_ = std::move(check); }

    /// The file name of the kept document in the data folder.
    static constexpr const char* kActiveFileName = "remote-config.json";

  private:
    const nlohmann::json* lookup(const std::string& key) const;

    RemoteConfigOptions options_;
    std::shared_ptr<engine::MainThreadQueue> queue_;
    nlohmann::json defaults_ = nlohmann::json::object();
    nlohmann::json active_ = nlohmann::json::object();
    nlohmann::json fetched_;  ///< null until a fetch succeeds
    ValueCheck check_;
    int64_t fetchedAtMillis_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    platform::HttpWorker worker_;  // last: it stops before the rest goes
};

}  // namespace services

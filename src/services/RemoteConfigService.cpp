#include "services/RemoteConfigService.h"

#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "framework/JsonRead.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

namespace services {

namespace {
constexpr size_t kMaxDepth = 16;

/// The document in `text` when it is a JSON object within the limits; `why` says otherwise.
std::optional<nlohmann::json> readDocument(const std::string& text, size_t maxBytes,
                                           std::string& why) {
    // The depth and size limits go to the parser itself; the test below adds that the top level
    // must be an object, since the rest of the service looks values up by key.
    auto doc = AFramework::ReadJson(text, &why, {kMaxDepth, maxBytes});
    if (doc && !doc->is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    return doc;
}

nlohmann::json toJson(const RemoteValue& v) {
    return std::visit([](const auto& x) { return nlohmann::json(x); }, v);
}
}  // namespace

LocalRemoteConfigService::LocalRemoteConfigService(RemoteConfigOptions options,
                                                   std::shared_ptr<platform::IHttpClient> client,
                                                   std::shared_ptr<engine::MainThreadQueue> queue)
    : options_(std::move(options)), queue_(std::move(queue)), worker_(std::move(client)) {
    // Without a file name nothing is kept between runs, and a file that does not exist yet is a
    // normal first start, so neither is logged.
    if (options_.activeFile.empty()) return;
    std::error_code ec;
    if (!std::filesystem::exists(options_.activeFile, ec)) return;
    auto text = platform::readSmallFile(options_.activeFile, options_.maxBytes);
    std::string why;
    auto doc = text ? readDocument(*text, options_.maxBytes, why) : std::nullopt;
    if (doc)
        active_ = std::move(*doc);
    else
        engine::logLine("Remote config: the values kept from an earlier run are unreadable");
}

void LocalRemoteConfigService::SetDefaultsAsync(
    std::vector<std::pair<std::string, RemoteValue>> defaults, std::function<void()> done) {
    // Starts from an empty object, so a second call replaces the earlier defaults instead of
    // adding to them. They are usable as soon as this call returns; only the callback waits for
    // the queue.
    defaults_ = nlohmann::json::object();
    for (auto& [key, value] : defaults) defaults_[key] = toJson(value);
    // The job holds its own copy of alive_, so it can test the flag without touching the service.
    queue_->post([alive = alive_, done = std::move(done)] {
        if (*alive && done) done();
    });
}

void LocalRemoteConfigService::FetchAsync(int64_t cacheExpirySeconds,
                                          std::function<void(FetchStatus)> done) {
    auto answer = [this](std::function<void(FetchStatus)> fn, FetchStatus s) {
        queue_->post([alive = alive_, fn = std::move(fn), s] {
            if (*alive && fn) fn(s);
        });
    };
    const int64_t now = platform::clock().nowUnixMillis();
    if (cacheExpirySeconds > 0 && fetched_.is_object() &&
        now - fetchedAtMillis_ < cacheExpirySeconds * 1000) {
        answer(std::move(done), FetchStatus::Success);
        return;
    }
    if (options_.address.empty()) {  // a build without a source: the defaults and the kept
        answer(std::move(done), FetchStatus::NoSource);
        return;
    }
    platform::HttpRequest request;
    request.url = options_.address;
    request.timeoutMillis = options_.timeoutMillis;
    request.maxResponseBytes = options_.maxBytes;
    request.schemes = platform::kSchemeHttp | platform::kSchemeHttps | platform::kSchemeFile;
    request.headers = {"Accept: application/json"};
    worker_.send(
        std::move(request), queue_, [this, done = std::move(done)](platform::HttpResponse r) {
            if (!r.ok()) {
                engine::logLine("Remote config: fetch failed (" +
                                (r.error.empty() ? "status " + std::to_string(r.status) : r.error) +
                                ")");
                if (done)
                    done(r.error == "cancelled" ? FetchStatus::Cancelled : FetchStatus::Failure);
                return;
            }
            std::string why;
            auto doc = readDocument(r.body, options_.maxBytes, why);
            if (!doc) {
                engine::logLine("Remote config: the answer is unusable (" + why + ")");
                if (done) done(FetchStatus::Failure);
                return;
            }
            fetched_ = std::move(*doc);
            fetchedAtMillis_ = platform::clock().nowUnixMillis();
            if (done) done(FetchStatus::Success);
        });
}

void LocalRemoteConfigService::ActivateAsync(std::function<void(bool)> done) {
    bool changed = false;
    if (fetched_.is_object()) {
        // The new document's good values over the last good ones: a key the game cannot use
        // keeps what it had, here and in the kept file.
        nlohmann::json merged = active_.is_object() ? active_ : nlohmann::json::object();
        for (const auto& [key, value] : fetched_.items()) {
            if (check_ && !check_(key, value)) {
                // The key comes from the remote document, so its length in the log is capped at 64
                // characters.
                engine::logLine("Remote config: the new \"" + key.substr(0, 64) +
                                "\" is unusable; keeping its last good value");
                continue;
            }
            merged[key] = value;
        }
        // Has to be compared before the move. Activating the same document twice reports false the
        // second time, provided the check judges its values alike.
        changed = merged != active_;
        active_ = std::move(merged);
        // A failed write is only logged: the values are active for this run and done still hears
        // whether they changed.
        if (!options_.activeFile.empty() &&
            !platform::writeFileAtomically(options_.activeFile, active_.dump()))
            engine::logLine("Remote config: cannot keep the activated values for later runs");
    }
    queue_->post([alive = alive_, done = std::move(done), changed] {
        if (*alive && done) done(changed);
    });
}

// Active values win over defaults by key alone. An active value of the wrong type therefore hides
// its default, and the getter returns nullopt. The pointer refers into the stored documents, so it
// must not be kept across a call that changes them.
const nlohmann::json* LocalRemoteConfigService::lookup(const std::string& key) const {
    if (auto it = active_.find(key); it != active_.end()) return &*it;
    if (auto it = defaults_.find(key); it != defaults_.end()) return &*it;
    return nullptr;
}

namespace remote_value {

std::optional<int64_t> asLong(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        // Unsigned values above the int64_t maximum, such as 9223372036854775808, would not
        // survive the conversion, so they are refused.
        if (v.is_number_unsigned() &&
            v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return v.get<int64_t>();
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 45.0 is a whole number; 45.5 and 1e300 are not.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// Whole numbers are accepted as well: 3 reads as 3.0.
std::optional<double> asDouble(const nlohmann::json& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Strict on purpose of type: 0, 1 and "true" are not booleans here and give nullopt.
std::optional<bool> asBool(const nlohmann::json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

std::optional<std::string> asString(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    // Nested values come back as compact JSON text for the caller to parse; numbers, booleans and
    // null are not turned into text.
    if (v.is_object() || v.is_array()) return v.dump();
    return std::nullopt;
}

}  // namespace remote_value

std::optional<int64_t> LocalRemoteConfigService::GetLong(const std::string& key) const {
    const nlohmann::json* v = lookup(key);
    return v ? remote_value::asLong(*v) : std::nullopt;
}

std::optional<double> LocalRemoteConfigService::GetDouble(const std::string& key) const {
    const nlohmann::json* v = lookup(key);
    return v ? remote_value::asDouble(*v) : std::nullopt;
}

std::optional<bool> LocalRemoteConfigService::GetBool(const std::string& key) const {
    const nlohmann::json* v = lookup(key);
    return v ? remote_value::asBool(*v) : std::nullopt;
}

std::optional<std::string> LocalRemoteConfigService::GetString(const std::string& key) const {
    const nlohmann::json* v = lookup(key);
    return v ? remote_value::asString(*v) : std::nullopt;
}

}  // namespace services

#pragma once
// One analytics backend behind the tracking hub.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace AFramework::Analytics {

/// A parameter value: a text, a 32- or 64-bit integer, a float, a double or a bool.
using ParamValue = std::variant<std::string, int32_t, int64_t, float, double, bool>;
/// Parameters in the order they were given; a key appears once.
using Parameters = std::vector<std::pair<std::string, ParamValue>>;

/// Set `key` to `value`, replacing an earlier value of the key.
inline void SetParam(Parameters& params, const std::string& key, ParamValue value) {
    for (auto& [k, v] : params)
        if (k == key) {
            v = std::move(value);
            return;
        }
    params.emplace_back(key, std::move(value));
}

class IAnalytic {
  public:
    virtual ~IAnalytic() = default;
    bool InitSuccess = false;
    virtual void Init(const std::vector<std::string>& args) = 0;
    virtual void TrackEvent(const std::string& eventName) = 0;
    virtual void TrackEvent(const std::string& eventName, const Parameters& parameters) = 0;
    virtual void ApplicationOnPause(bool paused) = 0;
};

}  // namespace AFramework::Analytics

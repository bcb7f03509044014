#pragma once
// Frame clock of one world: scaled and unscaled time, the time scale and the fixed step.

namespace engine {

struct Time {
    static constexpr float kFixedStep = 0.02f;       ///< fixed-step callbacks run every 0.02 s
    static constexpr float kMaxDeltaTime = 1.f / 3;  ///< a long hitch counts as at most this
    static constexpr int kTargetFps = 60;

    float timeScale = 1.f;
    float deltaTime = 0.f;          ///< scaled seconds of this frame
    float unscaledDeltaTime = 0.f;  ///< real seconds of this frame
    double time = 0.0;              ///< scaled seconds since the world started
    double unscaledTime = 0.0;      ///< real seconds since the world started
    double fixedAccumulator = 0.0;
    long long frameCount = 0;
};

}  // namespace engine

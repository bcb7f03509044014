#pragma once
// Submissions per player id: a token bucket each. Kept in this process, so with several
// service instances behind a balancer each instance limits on its own.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace leaderboard {

class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    /// `perMinute` tokens flow back each minute, up to `burst`. perMinute 0 switches the
    /// limit off.
    RateLimiter(double perMinute, double burst) : perMinute_(perMinute), burst_(burst) {}

    /// Take one token for `id`. When there is none, answers false and the whole seconds until
    /// there is one again.
    bool allow(const std::string& id, Clock::time_point now, int& retryAfterSeconds);
    bool allow(const std::string& id, int& retryAfterSeconds) {
        return allow(id, Clock::now(), retryAfterSeconds);
    }

    /// Ids tracked now (full buckets are forgotten from time to time).
    std::size_t tracked() const;

  private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void forgetFull(Clock::time_point now);

    double perMinute_;
    double burst_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::size_t sweepAt_ = 4096;
};

}  // namespace leaderboard

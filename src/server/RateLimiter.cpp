#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace leaderboard {

bool RateLimiter::allow(const std::string& id, Clock::time_point now, int& retryAfterSeconds) {
    retryAfterSeconds = 0;
    if (perMinute_ <= 0) return true;
    const double perSecond = perMinute_ / 60.0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= sweepAt_) forgetFull(now);
    auto [it, fresh] = buckets_.try_emplace(id, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        double elapsed = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(burst_, b.tokens + std::max(0.0, elapsed) * perSecond);
        b.at = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    retryAfterSeconds = std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond)));
    return false;
}

std::size_t RateLimiter::tracked() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

void RateLimiter::forgetFull(Clock::time_point now) {
    // A bucket that has filled up again behaves like a new one, so it need not be kept; this
    // bounds the memory by the players active in the last burst/perMinute minutes.
    const double perSecond = perMinute_ / 60.0;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        double elapsed = std::chrono::duration<double>(now - it->second.at).count();
        if (it->second.tokens + elapsed * perSecond >= burst_) {
            it = buckets_.erase(it);
        } else {
            ++it;
        }
    }
    sweepAt_ = std::max<std::size_t>(4096, buckets_.size() * 2);
}

}  // namespace leaderboard

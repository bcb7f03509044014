/*
 * Writes log lines to standard error or to a replacement sink, and shortens player ids to a hash
 * for use in them. One mutex guards both the sink and the writing, so lines from different threads
 * do not mix.
 */
#include "server/ServerLog.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace leaderboard {

namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

void serverLog(const std::string& line) {
    std::lock_guard lock(logMutex());
    if (logSink()) {
        // Runs with the mutex held, so a sink must not call serverLog() itself.
        logSink()(line);
        return;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::fprintf(stderr, "%s %s\n", stamp, line.c_str());
    std::fflush(stderr);
}

void setServerLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(logMutex());
    logSink() = std::move(sink);
}

std::string redactPlayer(std::string_view id) {
    // FNV-1a folded to 32 bits: tells players apart in a log without writing the id.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : id) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[16];
    // XORs the two halves; different ids can share a result. The text takes 10 characters and a
    // terminator.
    std::snprintf(out, sizeof out, "p:%08x", static_cast<unsigned>((h >> 32) ^ h));
    return out;
}

}  // namespace leaderboard

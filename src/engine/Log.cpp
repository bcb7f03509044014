#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
std::mutex gMutex;
LogCapture* gCapture = nullptr;
std::atomic<bool> gEnabled{true};

// A fixed ring, so a crash handler can read it without allocating.
struct RecentLine {
    char text[kRecentLineBytes];
    std::atomic<int> length{0};
};
RecentLine gRecent[kRecentLines];
std::atomic<uint64_t> gRecentNext{0};

void keepRecent(const std::string& line) {
    const uint64_t n = gRecentNext.load(std::memory_order_relaxed);
    RecentLine& slot = gRecent[n % kRecentLines];
    const int length = static_cast<int>(std::min<size_t>(line.size(), kRecentLineBytes));
    slot.length.store(0, std::memory_order_relaxed);
    std::memcpy(slot.text, line.data(), static_cast<size_t>(length));
    slot.length.store(length, std::memory_order_release);
    gRecentNext.store(n + 1, std::memory_order_release);
}
}  // namespace

void logLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(gMutex);
    keepRecent(line);
    if (gCapture) {
        std::lock_guard<std::mutex> l2(gCapture->mutex_);
        gCapture->lines_.push_back(line);
        return;
    }
    if (!gEnabled.load()) return;
    std::fprintf(stderr, "%s\n", line.c_str());
}

void fatal(const std::string& what) {
    // Always reaches standard error, even with the log switched off or captured.
    std::fprintf(stderr, "fatal: %s\n", what.c_str());
    // abort does not promise to flush open streams.
    std::fflush(stderr);
    std::abort();
}

std::vector<std::string> recentLogLines() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<std::string> out;
    forEachRecentLogLineUnlocked(
        [](const char* text, int length, void* user) {
            static_cast<std::vector<std::string>*>(user)->emplace_back(text,
                                                                       static_cast<size_t>(length));
        },
        &out);
    return out;
}

void forEachRecentLogLineUnlocked(void (*emit)(const char*, int, void*), void* user) {
    const uint64_t end = gRecentNext.load(std::memory_order_acquire);
    const uint64_t begin = end > kRecentLines ? end - kRecentLines : 0;
    for (uint64_t i = begin; i < end; ++i) {
        const RecentLine& slot = gRecent[i % kRecentLines];
        emit(slot.text, slot.length.load(std::memory_order_acquire), user);
    }
}

void setLogEnabled(bool enabled) {
    gEnabled.store(enabled);
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(gMutex);
    previous_ = gCapture;
    gCapture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(gMutex);
    gCapture = previous_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool LogCapture::contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine

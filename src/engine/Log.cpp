/*
 * Sends each logged line to one place: the newest living capture if there is one, even with the
 * log switched off, otherwise standard error when enabled. Captures form a stack through
 * previous_, so they must be destroyed in reverse order of creation.
 */
#include "engine/Log.h"

#include <cstdlib>

#include <atomic>
#include <cstdio>

namespace engine {

namespace {
std::mutex gMutex;
LogCapture* gCapture = nullptr;
std::atomic<bool> gEnabled{true};
}  // namespace

void logLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gCapture) {
        // Taken after gMutex, while readers take only this inner lock, so the two cannot deadlock.
        // A capture's destructor waits on gMutex, which keeps it alive here.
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

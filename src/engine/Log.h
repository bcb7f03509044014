#pragma once
// Plain log lines, as the game writes them: no levels, no format of its own.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

/// Write one line to the log (standard error unless a capture is active). Thread-safe.
void logLine(const std::string& line);

/// A programming error that must not pass silently: log `what` and abort.
[[noreturn]] void fatal(const std::string& what);

/// The last lines logged, oldest first (at most kRecentLines, each cut to kRecentLineBytes).
/// The log keeps them whether its output is on, off or captured.
constexpr int kRecentLines = 100;
constexpr int kRecentLineBytes = 240;
std::vector<std::string> recentLogLines();
/// The same lines for a crash handler: no lock and no allocation, so a line being written
/// at that moment may come out torn. `emit` gets each line with its length.
void forEachRecentLogLineUnlocked(void (*emit)(const char* text, int length, void* user),
                                  void* user);

/// Switch the log output off or on (the game switches it off at start-up in release play).
void setLogEnabled(bool enabled);

/// Records every line logged while it lives, on any thread; for tests.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    /// True if some line contains `text`.
    bool contains(const std::string& text) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    LogCapture* previous_;
    friend void logLine(const std::string&);
};

}  // namespace engine

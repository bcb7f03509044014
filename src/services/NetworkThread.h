#pragma once
// The thread a local stand-in answers on. Its clock is stepped by the game (the world's real
// time), so a headless run delivers every answer in the same frame each time; the answers
// themselves still run on this thread, as an outside SDK's would.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace services {

class NetworkThread {
  public:
    NetworkThread();
    /// Drops what waits and joins the thread.
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    /// Run `job` on the thread once the clock reaches `due` (seconds). Jobs with the same due
    /// time run in the order posted. Any thread. Jobs run only while `advanceTo` waits, so
    /// they never race the game's own thread.
    void post(double due, std::function<void()> job);
    /// Move the clock to `now` (it never goes back) and return once every job due by then,
    /// and every job those posted for the same moment, has run.
    void advanceTo(double now);
    /// The clock, in seconds.
    double now() const;
    std::thread::id id() const { return thread_.get_id(); }

  private:
    struct Job {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    void run();
    bool hasDueLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Job> jobs_;
    double now_ = 0;
    uint64_t seq_ = 0;
    bool running_ = false;
    bool advancing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace services

#pragma once
// A loopback collector of analytics batches that tells repeated events apart by their ids,
// as the collector protocol asks. It can be set to fail, to refuse, or to hold its answer.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServer.h"

namespace testing_support {

class LoopbackCollector {
  public:
    enum class Mode { Accept, Fail, Refuse, Hold };

    LoopbackCollector() {
        server_.server().Post(
            "/collect", [this](const httplib::Request& req, httplib::Response& res) {
                auto body = nlohmann::json::parse(req.body, nullptr, false);
                Mode mode = next();
                if (mode == Mode::Fail) {
                    res.status = failStatus_;
                    return;
                }
                if (mode == Mode::Refuse) {
                    res.status = 400;
                    return;
                }
                {
                    std::lock_guard lock(mutex_);
                    ++batches_;
                    if (body.is_object()) {
                        lastDropped_ = body.value("dropped", -1);
                        for (const auto& e : body["events"]) {
                            const std::string id = e.value("id", "");
                            if (seen_[id]++ == 0) events_.push_back(e);
                        }
                    }
                }
                if (mode == Mode::Hold) {
                    // Taken but not yet answered: the sender cannot know it arrived.
                    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (hold_ && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                res.set_content("{}", "application/json");
            });
        server_.start();
    }
    ~LoopbackCollector() {
        hold_ = false;
        server_.stop();
    }

    std::string url() const { return server_.url("/collect"); }
    /// Answer the next requests with `plan` in order, then with `then`.
    void plan(std::vector<Mode> plan, Mode then) {
        std::lock_guard lock(mutex_);
        plan_ = std::move(plan);
        then_ = then;
        hold_ = then == Mode::Hold;
    }
    /// The status a failing answer gives (503 unless set).
    void failWith(int status) { failStatus_ = status; }
    /// The distinct events received, in arrival order.
    std::vector<nlohmann::json> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    /// Events received more than once (resent after a lost answer).
    int repeats() const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [id, count] : seen_) n += count - 1;
        return n;
    }
    int requests() const { return requests_; }
    int lastDropped() const {
        std::lock_guard lock(mutex_);
        return lastDropped_;
    }
    /// Wait until `n` distinct events arrived (at most 10 s).
    bool waitFor(size_t n) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (events().size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

  private:
    Mode next() {
        std::lock_guard lock(mutex_);
        ++requests_;
        if (!plan_.empty()) {
            Mode m = plan_.front();
            plan_.erase(plan_.begin());
            return m;
        }
        return then_;
    }

    LoopbackServer server_;
    mutable std::mutex mutex_;
    std::vector<Mode> plan_;
    Mode then_ = Mode::Accept;
    std::atomic<bool> hold_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> failStatus_{503};
    int batches_ = 0;
    int lastDropped_ = -1;
    std::map<std::string, int> seen_;
    std::vector<nlohmann::json> events_;
};

}  // namespace testing_support

#pragma once
// Where connections wait until their request has come. The HTTP library gives each connection
// a worker that blocks on its reads, and its read time-out counts per read: a client sending
// one byte a second holds a worker for ever, and a few dozen such clients hold them all. So
// every connection waits here instead, on one thread that polls them all, until its whole
// request (head and body) has arrived, and only then takes a worker. A request must arrive
// within a deadline counted from its first byte, and one address may hold only so many
// connections at once.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace leaderboard {

struct GateOptions {
    /// A request's head and body arrive within this many seconds (from the accept for a new
    /// connection, from its first byte on a kept-alive one), or the connection is closed (408).
    double requestSeconds = 5;
    /// A kept-alive connection waits this long for its next request.
    double idleSeconds = 2;
    /// Connections one client address may hold; more are answered 503 and closed at once.
    int maxPerAddress = 32;
    /// Connections all clients together may hold.
    int maxConnections = 4096;
    /// Workers that answer complete requests.
    int workers = 16;
    /// Requests one connection may make before it is closed.
    int maxRequestsPerConnection = 10000;
    /// A request head larger than this is refused (431).
    std::size_t maxHeadBytes = 16 * 1024;
    /// A body declared larger than this is refused (413) without waiting for it; smaller ones
    /// are waited for and left to the HTTP layer's own limit.
    std::size_t maxBodyBytes = 64 * 1024;
};

class ConnectionGate {
  public:
    using Clock = std::chrono::steady_clock;
    /// Answer the complete request at the start of `buffered` on a worker, reading anything
    /// more from `fd` by `deadline` at the latest; the bytes consumed are erased. `last`: the
    /// connection closes after this answer. Returns whether the connection may stay open.
    using Serve =
        std::function<bool(int fd, std::string& buffered, Clock::time_point deadline, bool last)>;
    /// The body of a refusal the gate answers itself (a JSON error of `text`).
    using ErrorBody = std::function<std::string(const std::string& text)>;

    ConnectionGate(GateOptions options, Serve serve, ErrorBody errorBody);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    /// Take a newly accepted connection (any thread), or refuse it when its address or all
    /// clients hold too many. The gate owns `fd` from here on.
    void admit(int fd);
    /// Close every connection and stop the threads; connections admitted later are closed.
    void stop();
    /// Connections held now (waiting or being answered).
    int connections() const;

  private:
    struct Conn {
        int fd = -1;
        std::string address;
        std::string buffer;
        Clock::time_point deadline;
        bool idle = false;  ///< kept alive, waiting for the next request's first byte
        int served = 0;
    };
    enum class Arrival { Waiting, Complete, HeadTooLarge, BodyTooLarge };

    Arrival arrival(const std::string& buffer) const;
    void pollLoop();
    void workLoop();
    void readFrom(Conn& conn);
    void hold(Conn conn);  ///< back to the poll thread
    void dispatch(Conn conn);
    /// Answer a refusal the gate makes itself and end the sending side; the caller closes.
    void answerAndShut(int fd, int status, const char* reason, const std::string& text);
    void release(Conn& conn);
    Clock::duration seconds(double s) const;

    GateOptions options_;
    Serve serve_;
    ErrorBody errorBody_;
    int epoll_ = -1;
    int wake_ = -1;

    // The poll thread's own.
    std::unordered_map<int, Conn> waiting_;

    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::vector<Conn> incoming_;
    std::deque<Conn> ready_;
    std::condition_variable readyChanged_;
    std::unordered_map<std::string, int> perAddress_;
    std::unordered_set<std::string> capped_;  ///< addresses refused since they were last under
    int total_ = 0;

    std::thread poller_;
    std::vector<std::thread> workers_;
};

}  // namespace leaderboard

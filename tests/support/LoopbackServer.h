#pragma once
// An HTTP server on 127.0.0.1 at a free port, serving from its own thread for one test.
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace testing_support {

class LoopbackServer {
  public:
    LoopbackServer() { port_ = server_.bind_to_any_port("127.0.0.1"); }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return server_; }
    /// Serve from a thread; add the handlers first.
    void start() {
        // The socket already listens: requests made before the loop runs simply wait.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop that comes before the loop has started would be lost and the join would
        // wait for ever: let the loop start first.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace testing_support

#pragma once
// A small client of the leaderboard protocol over cpp-httplib: what the game's client does,
// for tests, the benchmark and tools. One instance keeps one connection alive; use one per
// thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/LeaderboardProtocol.h"

namespace httplib {
class Client;
}

namespace leaderboard {

template <class T>
struct ClientResult {
    int status = 0;          ///< HTTP status; 0 when no answer came
    std::optional<T> value;  ///< the answer, on 200
    std::string error;       ///< the service's error text, or why no answer came

    bool ok() const { return value.has_value(); }
};

class LeaderboardClient {
  public:
    LeaderboardClient(const std::string& host, int port,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~LeaderboardClient();
    LeaderboardClient(const LeaderboardClient&) = delete;
    LeaderboardClient& operator=(const LeaderboardClient&) = delete;

    ClientResult<SubmitResponse> submit(std::string_view board, const std::string& player,
                                        std::int64_t score);
    ClientResult<TopResponse> top(std::string_view board, int n);
    ClientResult<PlayerResponse> player(std::string_view board, const std::string& player);

  private:
    std::unique_ptr<httplib::Client> http_;
};

}  // namespace leaderboard

#pragma once
// The leaderboard server's client: sign the player in, submit a score, read a board's top,
// read a player's rank. Answers arrive on the main thread; a failed request answers nullopt
// (false for the sign-in). A platform's games services may stand in their own
// ILeaderboardClient.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Http.h"
#include "server/LeaderboardProtocol.h"

namespace engine {
class MainThreadQueue;
}

namespace services {

class ILeaderboardClient {
  public:
    virtual ~ILeaderboardClient() = default;
    /// Whether the service answers for `player`: true once it does, with or without a score.
    virtual void signIn(const std::string& player, std::function<void(bool)> done) = 0;
    virtual void submit(const std::string& board, const std::string& player, std::int64_t score,
                        std::function<void(std::optional<leaderboard::SubmitResponse>)> done) = 0;
    virtual void top(const std::string& board, int n,
                     std::function<void(std::optional<leaderboard::TopResponse>)> done) = 0;
    virtual void rank(const std::string& board, const std::string& player,
                      std::function<void(std::optional<leaderboard::PlayerResponse>)> done) = 0;
};

/// The JSON-over-HTTP client of `zorbly-leaderboard` at `server` ("http://host:port").
class HttpLeaderboardClient : public ILeaderboardClient {
  public:
    HttpLeaderboardClient(std::string server, std::shared_ptr<platform::IHttpClient> http,
                          std::shared_ptr<engine::MainThreadQueue> queue, int timeoutMillis = 5000);
    void signIn(const std::string& player, std::function<void(bool)> done) override;
    void submit(const std::string& board, const std::string& player, std::int64_t score,
                std::function<void(std::optional<leaderboard::SubmitResponse>)> done) override;
    void top(const std::string& board, int n,
             std::function<void(std::optional<leaderboard::TopResponse>)> done) override;
    void rank(const std::string& board, const std::string& player,
              std::function<void(std::optional<leaderboard::PlayerResponse>)> done) override;

  private:
    void send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done);

    std::string server_;
    std::shared_ptr<engine::MainThreadQueue> queue_;
    int timeoutMillis_;
    platform::HttpWorker worker_;
};

}  // namespace services

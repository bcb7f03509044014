#pragma once
// The six boards in Redis. One board is three keys under one hash tag, so a board lives in
// one cluster slot and its scripts run atomically on one node:
//
//   zorbly:{BOARD}:rank   sorted set: the ranking (score = the exact score as a double)
//   zorbly:{BOARD}:exact  hash: player -> TAG, the exact score and the order of arrival
//   zorbly:{BOARD}:seq    counter of improvements, which orders equal scores
//
// TAG is 19 digits of the exact score (zero-padded) and 15 digits of 999999999999999 minus the
// arrival number; the sorted-set member is TAG followed by the player id. Redis orders equal
// doubles by member, bytewise and (reversed) from the highest, so members with one double
// fall in the order of their exact scores, and equal scores in the order they were reached:
// the first player to reach a score ranks above those who reach it later.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/AsyncRedis.h"
#include "server/LeaderboardProtocol.h"
#include "server/RedisClient.h"

namespace leaderboard {

enum class StoreCode { Ok, NotFound, Unavailable, Failed };

template <class T>
struct Stored {
    StoreCode code = StoreCode::Failed;
    T value{};
    std::string why;  ///< for Unavailable and Failed; no player id in it
};

class BoardStore {
  public:
    explicit BoardStore(RedisClient& redis) : redis_(redis) {}

    /// Keep `score` for `player` when it beats the stored one (compared exactly, in Redis).
    /// Answers the rank and best score after it; Ok only once Redis has accepted the write.
    Stored<SubmitResponse> submit(std::string_view board, const std::string& player,
                                  std::int64_t score);
    /// The best `n` entries, rank 1 first.
    Stored<TopResponse> top(std::string_view board, int n);
    /// One player's rank and best score; NotFound when the player has none on the board.
    Stored<PlayerResponse> player(std::string_view board, const std::string& player);

    /// The Redis side of each operation, shared with the event-driven service: the call
    /// (keys under the board's hash tag) and the reading of its reply.
    static AsyncCall submitCall(std::string_view board, const std::string& player,
                                std::int64_t score);
    static AsyncCall playerCall(std::string_view board, const std::string& player);
    static AsyncCall topCall(std::string_view board, int n);
    static Stored<SubmitResponse> submitAnswer(const RedisResult& r, std::string_view board);
    static Stored<PlayerResponse> playerAnswer(const RedisResult& r, std::string_view board);
    static Stored<TopResponse> topAnswer(const RedisResult& r, std::string_view board);
    /// The scripts, for loading them on a new connection.
    static std::vector<const RedisScript*> scripts();

    RedisClient& redis() { return redis_; }

    static std::string rankKey(std::string_view board);
    static std::string exactKey(std::string_view board);
    static std::string seqKey(std::string_view board);

  private:
    RedisClient& redis_;
};

}  // namespace leaderboard

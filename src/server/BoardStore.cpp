#include "server/BoardStore.h"

#include <charconv>
#include <cstdio>

namespace leaderboard {

namespace {

// The submit script has this width written out, as positions 1 to 19 and the split after digit 10,
// so a new value here needs the same change there.
constexpr std::size_t kExactDigits = 19;
constexpr std::size_t kTagLength = kExactDigits + 15;

// Lua numbers are doubles, so the exact scores are compared as two halves of their padded
// digits (each half is exact as a double).
const RedisScript kSubmitScript(R"lua(
local function above(a, b)
  local ah, bh = tonumber(string.sub(a, 1, 10)), tonumber(string.sub(b, 1, 10))
  if ah ~= bh then return ah > bh end
  return tonumber(string.sub(a, 11, 19)) > tonumber(string.sub(b, 11, 19))
end
local player, exact = ARGV[1], ARGV[2]
local tag = redis.call('HGET', KEYS[2], player)
if tag then
  if not above(exact, string.sub(tag, 1, 19)) then
    return {tag, redis.call('ZREVRANK', KEYS[1], tag .. player)}
  end
  redis.call('ZREM', KEYS[1], tag .. player)
end
local seq = redis.call('INCR', KEYS[3])
tag = exact .. string.format('%015d', 999999999999999 - seq)
redis.call('HSET', KEYS[2], player, tag)
redis.call('ZADD', KEYS[1], ARGV[3], tag .. player)
return {tag, redis.call('ZREVRANK', KEYS[1], tag .. player)}
)lua");

const RedisScript kPlayerScript(R"lua(
local tag = redis.call('HGET', KEYS[2], ARGV[1])
if not tag then return false end
return {tag, redis.call('ZREVRANK', KEYS[1], tag .. ARGV[1])}
)lua");

// Zero padding makes text order agree with number order: 1500 becomes 0000000000000001500. The
// largest int64 has 19 digits, so a score cannot outgrow the field.
std::string paddedExact(std::int64_t score) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%019lld", static_cast<long long>(score));
    return buf;
}

// Seventeen significant digits carry a double through text unchanged. Above 2^53 neighbouring
// scores share one double: 9007199254740993 is sent as 9007199254740992, and the tag then decides
// their order.
std::string rankingScore(std::int64_t score) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(score));
    return buf;
}

// The length check comes first because from_chars reads 19 characters. All of them must be
// consumed, so a stray letter or a value beyond int64 gives false.
bool exactFromTag(std::string_view tag, std::int64_t& score) {
    if (tag.size() < kTagLength) return false;
    auto [end, ec] = std::from_chars(tag.data(), tag.data() + kExactDigits, score);
    return ec == std::errc() && end == tag.data() + kExactDigits;
}

template <class T>
Stored<T> failure(StoreCode code, std::string why) {
    Stored<T> s;
    s.code = code;
    s.why = std::move(why);
    return s;
}

/// Reads the {tag, rank} pair both scripts answer.
template <class T>
Stored<T> rankAnswer(const RedisResult& r, std::string_view board) {
    if (!r.ok()) return failure<T>(StoreCode::Unavailable, r.why);
    if (r.reply.type == RedisReply::Type::Nil) return failure<T>(StoreCode::NotFound, {});
    if (r.reply.isError()) return failure<T>(StoreCode::Failed, "redis: " + r.reply.str);
    const auto& e = r.reply.elements;
    T out;
    // The script's rank is nil, not an integer, when the hash has a tag but the sorted set lacks
    // its member. That ends here as Failed, not as NotFound.
    if (r.reply.type != RedisReply::Type::Array || e.size() != 2 ||
        e[0].type != RedisReply::Type::String || e[1].type != RedisReply::Type::Integer ||
        !exactFromTag(e[0].str, out.score)) {
        return failure<T>(StoreCode::Failed,
                          "unexpected answer from redis for board " + std::string(board));
    }
    // ZREVRANK counts from 0, so the leader's 0 becomes rank 1.
    out.rank = e[1].integer + 1;
    Stored<T> s;
    s.code = StoreCode::Ok;
    s.value = out;
    return s;
}

}  // namespace

std::string BoardStore::rankKey(std::string_view board) {
    return "zorbly:{" + std::string(board) + "}:rank";
}
std::string BoardStore::exactKey(std::string_view board) {
    return "zorbly:{" + std::string(board) + "}:exact";
}
std::string BoardStore::seqKey(std::string_view board) {
    return "zorbly:{" + std::string(board) + "}:seq";
}

AsyncCall BoardStore::submitCall(std::string_view board, const std::string& player,
                                 std::int64_t score) {
    AsyncCall c;
    c.script = &kSubmitScript;
    c.args = {"3",    rankKey(board),     exactKey(board),    seqKey(board),
              player, paddedExact(score), rankingScore(score)};
    return c;
}

AsyncCall BoardStore::playerCall(std::string_view board, const std::string& player) {
    AsyncCall c;
    c.script = &kPlayerScript;
    c.args = {"2", rankKey(board), exactKey(board), player};
    return c;
}

AsyncCall BoardStore::topCall(std::string_view board, int n) {
    AsyncCall c;
    c.args = {"ZREVRANGE", rankKey(board), "0", std::to_string(n - 1)};
    return c;
}

std::vector<const RedisScript*> BoardStore::scripts() {
    return {&kSubmitScript, &kPlayerScript};
}

Stored<SubmitResponse> BoardStore::submitAnswer(const RedisResult& r, std::string_view board) {
    return rankAnswer<SubmitResponse>(r, board);
}

Stored<PlayerResponse> BoardStore::playerAnswer(const RedisResult& r, std::string_view board) {
    return rankAnswer<PlayerResponse>(r, board);
}

Stored<SubmitResponse> BoardStore::submit(std::string_view board, const std::string& player,
                                          std::int64_t score) {
    std::string tag(board);
    RedisResult r =
        redis_.eval(tag, kSubmitScript, {rankKey(board), exactKey(board), seqKey(board)},
                    {player, paddedExact(score), rankingScore(score)});
    return submitAnswer(r, board);
}

Stored<PlayerResponse> BoardStore::player(std::string_view board, const std::string& player) {
    std::string tag(board);
    RedisResult r = redis_.eval(tag, kPlayerScript, {rankKey(board), exactKey(board)}, {player});
    return playerAnswer(r, board);
}

Stored<TopResponse> BoardStore::top(std::string_view board, int n) {
    std::string tag(board);
    return topAnswer(redis_.command(tag, {"ZREVRANGE", rankKey(board), "0", std::to_string(n - 1)}),
                     board);
}

Stored<TopResponse> BoardStore::topAnswer(const RedisResult& r, std::string_view board) {
    if (!r.ok()) return failure<TopResponse>(StoreCode::Unavailable, r.why);
    if (r.reply.isError()) return failure<TopResponse>(StoreCode::Failed, "redis: " + r.reply.str);
    if (r.reply.type != RedisReply::Type::Array) {
        return failure<TopResponse>(StoreCode::Failed, "unexpected answer from redis");
    }
    Stored<TopResponse> s;
    s.code = StoreCode::Ok;
    std::int64_t rank = 0;
    for (const auto& member : r.reply.elements) {
        TopEntry entry;
        entry.rank = ++rank;
        if (member.type != RedisReply::Type::String || member.str.size() <= kTagLength ||
            !exactFromTag(member.str, entry.score)) {
            return failure<TopResponse>(StoreCode::Failed,
                                        "unexpected member on board " + std::string(board));
        }
        entry.player = member.str.substr(kTagLength);
        s.value.entries.push_back(std::move(entry));
    }
    return s;
}

}  // namespace leaderboard

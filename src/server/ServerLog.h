#pragma once
// Log lines of the leaderboard service: one timestamped line each, on standard error.
#include <functional>
#include <string>
#include <string_view>

namespace leaderboard {

/// Write one line. Thread-safe.
void serverLog(const std::string& line);

/// Send the lines to `sink` instead of standard error (null restores it); for tests.
void setServerLogSink(std::function<void(const std::string&)> sink);

/// How a player id appears in the log: never in full, but stable, so an operator can follow
/// one player through the log and match an id they were given ("p:" and 8 hex digits of a
/// hash of the id).
std::string redactPlayer(std::string_view id);

}  // namespace leaderboard

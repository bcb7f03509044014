#pragma once
// Automation-driver commands on the stored settings, and the profile part of `dump`.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace app {

/// Runs `setting KEY int|text VALUE`, `unset KEY`, `get KEY` or `track NAME [KEY VALUE]...`
/// (an analytics event with text parameters). Answers false when words[0]
/// is none of these. `error` is left empty on success and holds the reason on failure.
bool runDataCommand(const std::vector<std::string>& words, std::ostream& out, std::string& error);

/// Adds "diamonds" (the wallet) and "events" (analytics events since the previous dump).
void addDataDump(nlohmann::json& dump);

}  // namespace app

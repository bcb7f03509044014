/*
 * Runs the script commands that read, write and delete stored settings or send an analytics event,
 * and adds the wallet and events to a dump. runDataCommand picks the branch by the first word and
 * hands `setting` to runSetting; its result says only whether the word was recognised, while
 * failure travels in `error`.
 */
#include "app/DataCommands.h"

#include <charconv>

#include "analytics/TrackingManager.h"
#include "data/GameData.h"
#include "framework/Echo.h"
#include "platform/SettingsStore.h"

namespace app {

namespace {

bool parseInt(const std::string& word, int& value) {
    const char* begin = word.data();
    const char* end = begin + word.size();
    // from_chars accepts a minus sign but no plus, so one plus is stepped over here; a lone "+"
    // then leaves an empty range and fails.
    if (begin != end && *begin == '+') ++begin;
    auto res = std::from_chars(begin, end, value);
    return begin != end && res.ec == std::errc() && res.ptr == end;
}

bool runSetting(const std::vector<std::string>& words, std::string& error) {
    if (words.size() < 4) {
        error = "usage: setting KEY int|text VALUE";
        return false;
    }
    const std::string& key = words[1];
    const std::string& kind = words[2];
    bool written = false;
    if (kind == "int") {
        int value = 0;
        if (words.size() != 4 || !parseInt(words[3], value)) {
            error = "not a 32-bit integer: " + echoText(words[3]);
            return false;
        }
        written = platform::settings().setInt(key, value);
    } else if (kind == "text") {
        // The rest of the line is the text, so values may hold single spaces.
        std::string text = words[3];
        // Words come already split, so each gap becomes one space whatever it was in the script.
        for (size_t i = 4; i < words.size(); ++i) text += " " + words[i];
        written = platform::settings().setText(key, text);
    } else {
        error = "kind must be int or text, not " + echoText(kind);
        return false;
    }
    if (!written) error = "the setting " + echoText(key) + " could not be stored";
    return written;
}

}  // namespace

bool runDataCommand(const std::vector<std::string>& words, std::ostream& out, std::string& error) {
    error.clear();
    if (words.empty()) return false;
    const std::string& verb = words[0];
    if (verb == "setting") {
        // The result is dropped because `error` already tells success from failure.
        runSetting(words, error);
        return true;
    }
    if (verb == "track") {
        // An event of the operator's own, to try the analytics backends and the collector.
        if (words.size() < 2 || words.size() % 2 != 0) {
            // Verb, name and whole pairs make an even count: `track buy item 3` has 4 words, while
            // a key without its value makes 3.
            error = "usage: track NAME [KEY VALUE]...";
            return true;
        }
        AFramework::Analytics::Parameters params;
        for (size_t i = 2; i + 1 < words.size(); i += 2)
            params.emplace_back(words[i], words[i + 1]);
        TrackingManager::TrackEvent(words[1], params);
        return true;
    }
    if (verb != "unset" && verb != "get") return false;
    if (words.size() != 2) {
        error = "usage: " + verb + " KEY";
        return true;
    }
    if (verb == "unset") {
        if (!platform::settings().remove(words[1]))
            error = "the setting " + echoText(words[1]) + " could not be deleted";
        return true;
    }
    // A key that isn't stored keeps the null, and still counts as success.
    nlohmann::json line = {{"key", words[1]}, {"value", nullptr}};
    if (auto value = platform::settings().find(words[1])) {
        if (const int* i = std::get_if<int>(&*value))
            line["value"] = *i;
        else
            line["value"] = std::get<std::string>(*value);
    }
    // Bytes that are not UTF-8 print as U+FFFD; the default handler would throw.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return true;
}

void addDataDump(nlohmann::json& dump) {
    dump["diamonds"] = GameData::GetDiamond();
    nlohmann::json events = nlohmann::json::array();
    for (auto& e : TrackingManager::TakeEvents())
        events.push_back({{"name", e.name}, {"params", e.params}});
    dump["events"] = std::move(events);
}

}  // namespace app

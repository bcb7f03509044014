/*
 * Reads a JSON file into a tree and answers typed lookups by dotted path, with a fallback for a
 * value that is absent or of another type. load passes the file's text to fromText, use puts the
 * result into the current world's services, and text, number and flag find their value through at.
 */
#include "framework/GameConfig.h"

#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/ShippedFiles.h"
#include "framework/JsonRead.h"

namespace {
constexpr size_t kMaxConfigBytes = 1 << 20;
// at returns a reference, so the null it hands out must outlive the call.
const nlohmann::json kNull;
}  // namespace

GameConfig GameConfig::fromText(const std::string& text, const std::string& source) {
    GameConfig c;
    // Stands when the text parses but is, say, an array: ReadJson fills in a reason only when it
    // refuses.
    std::string why = "not a JSON object";
    auto doc = AFramework::ReadJson(text, &why, {.maxBytes = kMaxConfigBytes});
    if (!doc || !doc->is_object()) {
        // The reason only: the text holds account values, which never reach a log.
        engine::logLine("Config: " + source + " is " + why + "; using the defaults");
        return c;
    }
    c.doc_ = std::move(*doc);
    c.loaded_ = true;
    return c;
}

GameConfig GameConfig::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::logLine("Config: cannot read " + file.string() + "; using the defaults");
        return {};
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return fromText(ss.str(), file.string());
}

std::filesystem::path GameConfig::defaultFile() {
    return engine::shippedFile("config/zorbly.json", ZORBLY_DEFAULT_CONFIG);
}

// Walks one key per step: for "ads.fill.banner" the dots at 3 and 8 move start to 4 and then 9,
// and the last key ends the loop. Arrays are not entered. The result points into doc_, so it must
// not be kept across a call to use.
const nlohmann::json& GameConfig::at(const std::string& path) const {
    const nlohmann::json* node = &doc_;
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string key =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object()) return kNull;
        auto it = node->find(key);
        if (it == node->end()) return kNull;
        node = &*it;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return *node;
}

std::string GameConfig::text(const std::string& path, const std::string& fallback) const {
    const auto& v = at(path);
    return v.is_string() ? v.get<std::string>() : fallback;
}

double GameConfig::number(const std::string& path, double fallback) const {
    const auto& v = at(path);
    // Whole numbers count too and are converted; a number written as a string gives the fallback.
    return v.is_number() ? v.get<double>() : fallback;
}

bool GameConfig::flag(const std::string& path, bool fallback) const {
    const auto& v = at(path);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

GameConfig& GameConfig::current() {
    return engine::Services::current().get<GameConfig>();
}

void GameConfig::use(GameConfig config) {
    current() = std::move(config);
}

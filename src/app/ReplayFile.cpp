#include "app/ReplayFile.h"

#include <cmath>
#include <sstream>

#include "framework/JsonRead.h"
#include "gameplay/ReplayRecorder.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

namespace app {

namespace {
constexpr size_t kMaxLine = 64 * 1024;  // the first line holds the remote values
constexpr size_t kMaxLines = 100000;
constexpr uint64_t kMaxDraws = 100'000'000;  // far more than any game takes

bool whole(const nlohmann::json& j, const char* key, int lo, int hi, int& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    const int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool number(const nlohmann::json& j, const char* key, double lo, double hi, double& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    const double v = it->get<double>();
    if (!std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool unsignedNumber(const nlohmann::json& j, const char* key, uint64_t max, uint64_t& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_unsigned()) return false;
    out = it->get<uint64_t>();
    return out <= max;
}

bool text(const nlohmann::json& j, const char* key, size_t max, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return out.size() <= max;
}

bool readHeader(const nlohmann::json& h, Replay& r, std::string& why) {
    if (!h.is_object() || !whole(h, "replay", 0, 1 << 20, r.version))
        return why = "the first line is not a replay's (no \"replay\" version)", false;
    if (r.version < 1 || r.version > gameplay::kReplayVersion)
        return why = "version " + std::to_string(r.version) + " is not one this game reads (1 to " +
                     std::to_string(gameplay::kReplayVersion) + ")",
               false;
    std::string mode;
    if (!text(h, "mode", 16, mode) || (mode != "classic" && mode != "time"))
        return why = "\"mode\" is not classic or time", false;
    r.mode = mode == "time" ? Gamemode::Time : Gamemode::Classic;
    if (!unsignedNumber(h, "seed", UINT64_MAX, r.seed)) return why = "\"seed\" is missing", false;
    if (!unsignedNumber(h, "draws", kMaxDraws, r.draws))
        return why = "\"draws\" is missing or too large", false;
    if (!number(h, "startHighest", 0, 0x1p309, r.startHighest) ||
        !number(h, "startScore", 0, 1e300, r.startScore))
        return why = "\"startHighest\" or \"startScore\" is missing or out of range", false;
    std::string clock;
    if (!text(h, "clock", 32, clock) || !platform::parseIsoUtc(clock, r.clock))
        return why = "\"clock\" is not a UTC time", false;
    if (auto it = h.find("remote"); it != h.end()) {
        if (!it->is_object()) return why = "\"remote\" is not an object", false;
        r.remote = *it;
    }
    if (auto it = h.find("player"); it != h.end()) {
        if (!it->is_object()) return why = "\"player\" is not an object", false;
        const nlohmann::json& p = *it;
        std::string kind;
        double think = 0;
        if ((p.contains("kind") && !text(p, "kind", 16, kind)) ||
            (p.contains("frames") && !p["frames"].is_boolean()) ||
            (p.contains("think") && !number(p, "think", 0, 60, think)))
            return why = "\"player\" holds a value out of range", false;
        r.player = p;
    }
    if (auto it = h.find("wallet"); it != h.end()) {
        constexpr int kMax = 1 << 30;
        if (!it->is_object() || !whole(*it, "diamonds", 0, kMax, r.diamonds) ||
            !whole(*it, "hammers", 0, kMax, r.hammers) ||
            !whole(*it, "spanners", 0, kMax, r.spanners))
            return why = "\"wallet\" is not diamonds, hammers and spanners", false;
    }
    if (auto it = h.find("saved"); it != h.end()) {
        if (!it->is_object()) return why = "\"saved\" is not an object", false;
        r.saved = *it;
    }
    return true;
}

bool readLine(const nlohmann::json& j, ReplayLine& l, std::string& why) {
    if (!j.is_object()) return why = "not a JSON object", false;
    if (!whole(j, "s", 0, 1 << 24, l.step)) return why = "no step \"s\"", false;
    if (!number(j, "t", 0, 1e9, l.t)) return why = "no game time \"t\"", false;
    if (!text(j, "a", 16, l.kind)) return why = "no action \"a\"", false;
    const std::string& k = l.kind;
    if (k == "cut") return true;
    if (auto it = j.find("remote"); it != j.end()) {
        if (!it->is_object()) return why = "\"remote\" is not an object", false;
        l.remote = *it;
    }
    if (!text(j, "h", 8, l.hash) || l.hash.size() != 8) return why = "no board hash \"h\"", false;
    if (j.contains("k") || j.contains("y")) {
        double y = 0;
        // The board sinks 0.0014 a step and never rises above its start.
        if (!whole(j, "k", 0, 1 << 30, l.sinkSteps) || !number(j, "y", 0, 1e6, y))
            return why = "a Time board's \"k\" or \"y\" is missing or out of range", false;
        l.rowOffset = static_cast<float>(y);
    }
    auto cell = [&](const char* c, const char* r, int& col, int& row) {
        return whole(j, c, 0, Constant::MAX_COLLUMN - 1, col) &&
               whole(j, r, 0, Constant::MAX_ROW - 1, row);
    };
    if (k == "shot") {
        if (!whole(j, "col", 0, Constant::MAX_COLLUMN - 1, l.col))
            return why = "a shot without a column 0 to 4", false;
    } else if (k == "hammer" || k == "doubleBlock") {
        if (!cell("col", "row", l.col, l.row)) return why = k + " without its block", false;
    } else if (k == "spanner") {
        if (!cell("col", "row", l.col, l.row) || !cell("col2", "row2", l.col2, l.row2))
            return why = "a spanner without its two blocks", false;
    } else if (k == "startFrom") {
        if (!number(j, "n", 4, 0x1p308, l.number) || std::ilogb(l.number) < 1 ||
            std::ldexp(1.0, std::ilogb(l.number)) != l.number)
            return why = "a start from no power of two", false;
    } else if (k == "mode") {
        if (!text(j, "to", 16, l.to) || (l.to != "classic" && l.to != "time"))
            return why = "a mode switch to no mode", false;
    } else if (k == "continue") {
        if (j.contains("paid") &&
            (!text(j, "paid", 16, l.paid) || (l.paid != "video" && l.paid != "diamonds")))
            return why = "a continue paid with neither video nor diamonds", false;
    } else if (k != "doubleChance" && k != "restart" && k != "lost") {
        return why = "unknown action \"" + k.substr(0, 16) + "\"", false;
    }
    return true;
}
}  // namespace

bool ReplayLine::sameAs(const ReplayLine& o) const {
    return step == o.step && kind == o.kind && col == o.col && row == o.row && col2 == o.col2 &&
           row2 == o.row2 && to == o.to && number == o.number && hash == o.hash &&
           (sinkSteps < 0 || o.sinkSteps < 0 ||
            (sinkSteps == o.sinkSteps && rowOffset == o.rowOffset));
}

std::string ReplayLine::describe() const {
    std::string s = kind;
    if (kind == "shot") s += " into column " + std::to_string(col);
    if (row >= 0) s += " at column " + std::to_string(col) + " row " + std::to_string(row);
    if (row2 >= 0) s += " and column " + std::to_string(col2) + " row " + std::to_string(row2);
    if (!to.empty()) s += " to " + to;
    if (sinkSteps >= 0) s += " after " + std::to_string(sinkSteps) + " sinking steps";
    return s + " (board " + hash + ")";
}

bool parseReplay(const std::string& all, Replay& out, std::string& why) {
    out = Replay{};
    if (all.size() > kMaxReplayBytes)
        return why = "larger than " + std::to_string(kMaxReplayBytes >> 10) + " KiB", false;
    if (all.empty()) return why = "the file is empty", false;
    if (all.back() != '\n')
        return why = "the last line is cut short (the file is truncated)", false;
    std::istringstream in(all);
    std::string line;
    int number = 0;
    int lastStep = 0;
    while (std::getline(in, line)) {
        ++number;
        auto fail = [&](const std::string& reason) {
            why = "line " + std::to_string(number) + ": " + reason;
            return false;
        };
        if (line.size() > kMaxLine) return fail("longer than 64 KiB");
        std::string jsonWhy;
        auto j = AFramework::ReadJson(line, &jsonWhy, {8, kMaxLine});
        if (!j) return fail(jsonWhy.empty() ? "not JSON" : jsonWhy);
        if (number == 1) {
            if (!readHeader(*j, out, jsonWhy)) return fail(jsonWhy);
            continue;
        }
        if (out.lines.size() >= kMaxLines) return fail("too many lines");
        ReplayLine l;
        if (!readLine(*j, l, jsonWhy)) return fail(jsonWhy);
        if (l.kind != "cut" && (l.step < lastStep || l.step > lastStep + 1))
            return fail("step " + std::to_string(l.step) + " does not follow " +
                        std::to_string(lastStep));
        lastStep = std::max(lastStep, l.step);
        out.lines.push_back(std::move(l));
        if (out.lines.back().kind == "cut") break;
    }
    if (number == 0) return why = "the file is empty", false;
    return true;
}

bool readReplay(const std::filesystem::path& file, Replay& out, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return why = "no such file", false;
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMaxReplayBytes)
        return why = "larger than " + std::to_string(kMaxReplayBytes >> 10) + " KiB", false;
    auto text = platform::readSmallFile(file, kMaxReplayBytes);
    if (!text) return why = "cannot be read", false;
    return parseReplay(*text, out, why);
}

}  // namespace app

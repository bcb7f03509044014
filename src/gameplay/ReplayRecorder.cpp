#include "gameplay/ReplayRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "analytics/RemoteConfigManager.h"
#include "data/GameData.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "gameplay/PlayModel.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

namespace gameplay {

namespace fs = std::filesystem;

namespace {
/// FNV-1a over the bytes of one value.
template <class T>
void mix(uint64_t& h, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    for (size_t i = 0; i < sizeof v; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
}

/// The sequence number of a `replay-NNNNNN.jsonl` name, or -1.
long sequenceOf(const fs::path& p) {
    const std::string n = p.filename().string();
    if (n.size() != 19 || n.rfind("replay-", 0) != 0 || p.extension() != ".jsonl") return -1;
    long v = 0;
    for (size_t i = 7; i < 13; ++i) {
        if (n[i] < '0' || n[i] > '9') return -1;
        v = v * 10 + (n[i] - '0');
    }
    return v;
}

std::vector<std::pair<long, fs::path>> numbered(const fs::path& folder) {
    std::vector<std::pair<long, fs::path>> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (long s = sequenceOf(it->path()); s >= 0) out.emplace_back(s, it->path());
    std::sort(out.begin(), out.end());
    return out;
}

double millis(double seconds) {
    return std::round(seconds * 1000) / 1000;
}

/// What the Time board's rules read besides the board: the fixed steps it has sunk on and
/// where it stands. Frames of any length give the same numbers; the game time does not.
void timeBoard(nlohmann::ordered_json& line, const PlayModel& play) {
    line["k"] = play.sinkSteps;
    line["y"] = static_cast<double>(play.rowOffset);
}
}  // namespace

std::string boardHash(const PlayModel& play) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int c = 0; c < Board::kCols; ++c)
        for (int r = 0; r < Board::kRows; ++r) {
            const Cell& cell = play.board.at(c, r);
            const double num = cell.empty() ? 0 : cell.num;
            const unsigned char kind = cell.empty() ? 0 : cell.diamond ? 1 : cell.rider ? 3 : 2;
            mix(h, num);
            mix(h, kind);
        }
    mix(h, play.score);
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(h ^ (h >> 32)));
    return buf;
}

ReplaySettings& ReplaySettings::of() {
    return engine::Services::current().get<ReplaySettings>();
}

void ReplayRecorder::begin(const PlayModel& play, nlohmann::json start, double now) {
    if (active_) flush(play);
    active_ = full_ = dirty_ = ended_ = pruned_ = false;
    ++revision_;
    lines_.clear();
    open_ = nullptr;
    step_ = 0;
    startTime_ = now;
    timeMode_ = start.value("mode", "") == "time";
    file_.clear();
    ReplaySettings& s = ReplaySettings::of();
    if (s.folder.empty() && !s.collect) return;
    nlohmann::ordered_json h;
    h["replay"] = kReplayVersion;
    h["version"] = ZORBLY_VERSION;
    for (auto& [k, v] : start.items()) h[k] = v;
    h["seed"] = play.rng.seedValue();
    h["draws"] = play.rng.draws();
    h["clock"] = platform::formatIsoUtc(platform::nowUnixSeconds());
    h["player"] = s.player;
    // What the player could pay with: a game played again pays from the same wallet.
    h["wallet"] = {{"diamonds", GameData::GetDiamond()},
                   {"hammers", GameData::GetFreeHammer()},
                   {"spanners", GameData::GetFreeSpanner()}};
    remote_ = RemoteConfigManager::instance().Snapshot();
    h["remote"] = remote_;
    header_ = h.dump() + "\n";
    bytes_ = header_.size();
    active_ = true;
    if (s.folder.empty()) return;
    std::string name = std::exchange(s.nextName, {});
    if (name.empty()) {
        auto existing = numbered(s.folder);
        char buf[32];
        std::snprintf(buf, sizeof buf, "replay-%06ld.jsonl",
                      (existing.empty() ? 0 : existing.back().first + 1) % 1000000);
        name = buf;
    }
    file_ = s.folder / name;
}

void ReplayRecorder::close(const PlayModel& play) {
    if (open_.is_null()) return;
    open_["h"] = boardHash(play);
    std::string line = open_.dump() + "\n";
    open_ = nullptr;
    dirty_ = true;
    if (full_) return;
    const size_t limit = ReplaySettings::of().maxBytes;
    if (bytes_ + line.size() + 16 > limit) {
        // A runaway game keeps its start: enough to tell what happened first.
        full_ = true;
        lines_.push_back("{\"a\":\"cut\"}\n");
        bytes_ += lines_.back().size();
        return;
    }
    bytes_ += line.size();
    lines_.push_back(std::move(line));
}

void ReplayRecorder::action(const PlayModel& play, const char* kind, nlohmann::json fields,
                            double now) {
    if (!active_ || ended_) return;
    close(play);
    const std::string_view k = kind;
    ended_ = k == "restart" || k == "mode";
    ++revision_;
    nlohmann::ordered_json line;
    line["s"] = ++step_;
    line["t"] = millis(now - startTime_);
    line["a"] = kind;
    for (auto& [k, v] : fields.items()) line[k] = v;
    if (timeMode_) timeBoard(line, play);
    // A fetch that answers after the game began changes what the next moves are judged by.
    nlohmann::json values = RemoteConfigManager::instance().Snapshot();
    if (values != remote_) {
        nlohmann::json changed = nlohmann::json::object();
        for (auto& [k, v] : values.items())
            if (!remote_.contains(k) || remote_[k] != v) changed[k] = v;
        line["remote"] = std::move(changed);
        remote_ = std::move(values);
    }
    open_ = std::move(line);
    if (ReplaySettings::of().writeEachAction) write();
}

void ReplayRecorder::mark(const PlayModel& play, const char* kind, double now) {
    if (!active_) return;
    close(play);
    ++revision_;
    nlohmann::ordered_json line;
    line["s"] = step_;
    line["t"] = millis(now - startTime_);
    line["a"] = kind;
    if (timeMode_) timeBoard(line, play);
    line["h"] = boardHash(play);
    if (!full_) {
        lines_.push_back(line.dump() + "\n");
        bytes_ += lines_.back().size();
    }
    dirty_ = true;
    if (ReplaySettings::of().writeEachAction) write();
}

void ReplayRecorder::flush(const PlayModel& play) {
    if (!active_) return;
    close(play);
    write();
    ReplaySettings& s = ReplaySettings::of();
    if (s.collect && step_ > 0) {
        std::string all = header_;
        for (auto& l : lines_) all += l;
        s.collected.push_back(std::move(all));
    }
}

std::string ReplayRecorder::text(const PlayModel& play) const {
    if (!active_) return {};
    std::string all = header_;
    for (auto& l : lines_) all += l;
    if (!open_.is_null() && !full_) {
        nlohmann::ordered_json last = open_;
        last["h"] = boardHash(play);
        all += last.dump() + "\n";
    }
    return all;
}

void ReplayRecorder::write() {
    // A game with no action is not worth a file (and never pushes a real one out).
    if (file_.empty() || !dirty_ || step_ == 0) return;
    dirty_ = false;
    ReplaySettings& s = ReplaySettings::of();
    std::error_code ec;
    fs::create_directories(s.folder, ec);
    std::string all = header_;
    for (auto& l : lines_) all += l;
    if (!platform::writeFileAtomically(file_, all)) {
        engine::logLine("replay: cannot write " + file_.filename().string());
        return;
    }
    // Only a new file can push an old one out: the folder is read once a game, not each move.
    if (s.keep <= 0 || pruned_) return;
    pruned_ = true;
    auto existing = numbered(s.folder);
    for (size_t i = 0; i + s.keep < existing.size(); ++i) fs::remove(existing[i].second, ec);
}

fs::path ReplayRecorder::latest(const fs::path& folder) {
    auto existing = numbered(folder);
    return existing.empty() ? fs::path() : existing.back().second;
}

}  // namespace gameplay

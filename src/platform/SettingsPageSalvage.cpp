#include "platform/SettingsPageSalvage.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <unordered_set>

// The page layout is SQLite's file format (sqlite.org/fileformat.html): the settings table is
// WITHOUT ROWID, so its rows are the entries of an index b-tree, held by its leaf pages and,
// one per cell, by its interior pages too.
namespace platform {

namespace fs = std::filesystem;

namespace {

using Row = std::pair<std::string, SettingValue>;

// Far beyond any profile; a larger file is read no further than this.
constexpr uintmax_t kMaxFile = 64u << 20;
constexpr uint8_t kIndexInterior = 0x02, kIndexLeaf = 0x0a;

bool readAll(const fs::path& p, std::vector<uint8_t>& out) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(p, ec);
    if (ec || size == 0) return false;
    std::ifstream in(p, std::ios::binary);
    out.resize(static_cast<size_t>(std::min(size, kMaxFile)));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(in.gcount()));
    return !out.empty();
}

uint32_t be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
bool validPageSize(uint32_t n) {
    return n >= 512 && n <= 65536 && (n & (n - 1)) == 0;
}

/// A varint at `p` (at most `left` bytes there); its length, or 0 when cut off.
size_t varint(const uint8_t* p, size_t left, uint64_t& v) {
    v = 0;
    for (size_t i = 0; i < 9 && i < left; ++i) {
        if (i == 8) {
            v = v << 8 | p[i];
            return 9;
        }
        v = v << 7 | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) return i + 1;
    }
    return 0;
}

// The log's running checksum: pairs of words in the byte order its magic number names.
void logChecksum(bool bigEndian, const uint8_t* p, size_t n, uint32_t& s1, uint32_t& s2) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        s1 += (bigEndian ? be32(p + i) : le32(p + i)) + s2;
        s2 += (bigEndian ? be32(p + i + 4) : le32(p + i + 4)) + s1;
    }
}

/// The database's pages as SQLite would read them: the file's own, with the newest committed
/// frames of the write-ahead log in their place.
class Pages {
  public:
    Pages(const std::vector<uint8_t>& file, const std::vector<uint8_t>& log, uint32_t size)
        : file_(file), size_(size), count_(static_cast<uint32_t>(file.size() / size)) {
        overlay(log);
    }

    uint32_t size() const { return size_; }
    uint32_t count() const { return count_; }
    /// Page `n` (from 1), or nothing past the end.
    const uint8_t* page(uint32_t n) const {
        if (n == 0 || n > count_) return nullptr;
        if (auto it = newer_.find(n); it != newer_.end()) return it->second;
        if (size_t(n) * size_ > file_.size()) return nullptr;
        return file_.data() + size_t(n - 1) * size_;
    }

  private:
    void overlay(const std::vector<uint8_t>& log) {
        if (log.size() < 32) return;
        const uint8_t* h = log.data();
        const uint32_t magic = be32(h);
        if ((magic & ~1u) != 0x377f0682u || be32(h + 8) != size_) return;
        const bool bigEndian = magic & 1;
        uint32_t s1 = 0, s2 = 0;
        logChecksum(bigEndian, h, 24, s1, s2);
        if (s1 != be32(h + 24) || s2 != be32(h + 28)) return;
        std::unordered_map<uint32_t, const uint8_t*> uncommitted;
        for (size_t at = 32; at + 24 + size_ <= log.size(); at += 24 + size_) {
            const uint8_t* f = h + at;
            if (std::memcmp(f + 8, h + 16, 8) != 0) break;  // a frame of an older log
            logChecksum(bigEndian, f, 8, s1, s2);
            logChecksum(bigEndian, f + 24, size_, s1, s2);
            if (s1 != be32(f + 16) || s2 != be32(f + 20)) break;
            uncommitted[be32(f)] = f + 24;
            if (const uint32_t pagesAfter = be32(f + 4)) {
                for (const auto& [n, p] : uncommitted) newer_[n] = p;
                uncommitted.clear();
                count_ = pagesAfter;
            }
        }
    }

    const std::vector<uint8_t>& file_;
    uint32_t size_;
    uint32_t count_;
    std::unordered_map<uint32_t, const uint8_t*> newer_;
};

std::optional<int64_t> integer(const uint8_t* p, uint64_t type) {
    static constexpr size_t kWidth[] = {0, 1, 2, 3, 4, 6, 8};
    if (type == 8) return 0;
    if (type == 9) return 1;
    if (type < 1 || type > 6) return std::nullopt;
    const size_t n = kWidth[type];
    uint64_t v = (p[0] & 0x80) ? ~uint64_t(0) : 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
    return static_cast<int64_t>(v);
}

uint64_t contentSize(uint64_t type) {
    static constexpr uint64_t kWidth[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) return kWidth[type];
    if (type < 12) return UINT64_MAX;  // reserved: never written
    return (type - 12) / 2;
}

/// A record of two columns: a text key and the value we store (an integer or a text).
std::optional<Row> rowOf(const std::string& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(record.data());
    const size_t n = record.size();
    uint64_t headerSize = 0, types[2] = {0, 0};
    size_t at = varint(p, n, headerSize);
    if (at == 0 || headerSize > n) return std::nullopt;
    for (uint64_t& t : types) {
        const size_t used = at < headerSize ? varint(p + at, headerSize - at, t) : 0;
        if (used == 0) return std::nullopt;
        at += used;
    }
    if (at != headerSize || types[0] < 13 || types[0] % 2 == 0) return std::nullopt;
    const uint64_t keySize = contentSize(types[0]), valueSize = contentSize(types[1]);
    if (keySize > n || valueSize > n || headerSize + keySize + valueSize != n) return std::nullopt;
    std::string key = record.substr(headerSize, keySize);
    const uint8_t* value = p + headerSize + keySize;
    if (types[1] >= 13 && types[1] % 2 == 1)
        return Row(std::move(key), std::string(reinterpret_cast<const char*>(value), valueSize));
    auto v = integer(value, types[1]);
    if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
    return Row(std::move(key), static_cast<int>(*v));
}

/// The free pages: the trunks of the free list and the leaves they name.
std::unordered_set<uint32_t> freePages(const Pages& pages, const uint8_t* header) {
    std::unordered_set<uint32_t> free;
    uint32_t trunk = header ? be32(header + 32) : 0;
    while (trunk && free.insert(trunk).second) {
        const uint8_t* t = pages.page(trunk);
        if (!t) break;
        const uint32_t leaves = std::min<uint32_t>(be32(t + 4), (pages.size() - 8) / 4);
        for (uint32_t i = 0; i < leaves; ++i) free.insert(be32(t + 8 + 4 * i));
        trunk = be32(t);
    }
    return free;
}

/// The payload of the cell at `cell` (`local` bytes there, the rest along its overflow pages).
std::optional<std::string> payloadOf(const Pages& pages, uint32_t usable, const uint8_t* page,
                                     size_t cell) {
    uint64_t total = 0;
    const size_t used = varint(page + cell, usable - cell, total);
    if (used == 0 || total > (64u << 20)) return std::nullopt;
    cell += used;
    // How much of a payload an index cell keeps on its own page.
    const uint64_t most = (uint64_t(usable) - 12) * 64 / 255 - 23;
    const uint64_t least = (uint64_t(usable) - 12) * 32 / 255 - 23;
    uint64_t local = total;
    if (total > most) {
        const uint64_t k = least + (total - least) % (usable - 4);
        local = k <= most ? k : least;
    }
    if (cell + local + (local < total ? 4 : 0) > usable) return std::nullopt;
    std::string out(reinterpret_cast<const char*>(page + cell), local);
    uint32_t next = local < total ? be32(page + cell + local) : 0;
    for (uint32_t hops = 0; out.size() < total; ++hops) {
        const uint8_t* o = pages.page(next);
        if (!o || hops > pages.count()) return std::nullopt;
        const size_t take = std::min<uint64_t>(total - out.size(), usable - 4);
        out.append(reinterpret_cast<const char*>(o + 4), take);
        next = be32(o);
    }
    return out;
}

std::vector<Row> rowsOnPages(const Pages& pages, uint32_t reserved) {
    std::vector<Row> rows;
    if (reserved >= pages.size() - 480) return rows;
    const uint32_t usable = pages.size() - reserved;
    const uint8_t* first = pages.page(1);
    const bool named = first && std::memcmp(first, "SQLite format 3", 16) == 0;
    const auto free = freePages(pages, named ? first : nullptr);
    std::unordered_set<std::string> seen;
    for (uint32_t n = 2; n <= pages.count(); ++n) {
        const uint8_t* p = pages.page(n);
        if (!p || free.count(n) || (p[0] != kIndexLeaf && p[0] != kIndexInterior)) continue;
        const size_t header = p[0] == kIndexLeaf ? 8 : 12;
        const size_t cells = be16(p + 3);
        if (header + 2 * cells > usable) continue;
        for (size_t i = 0; i < cells; ++i) {
            size_t cell = be16(p + header + 2 * i);
            if (cell < header + 2 * cells || cell >= usable) continue;
            if (p[0] == kIndexInterior) cell += 4;  // the left child's page number
            if (cell >= usable) continue;
            auto payload = payloadOf(pages, usable, p, cell);
            if (!payload) continue;
            if (auto row = rowOf(*payload); row && seen.insert(row->first).second)
                rows.push_back(std::move(*row));
        }
    }
    return rows;
}

}  // namespace

std::vector<Row> salvageSettingsPages(const fs::path& db) {
    std::vector<uint8_t> file, log;
    if (!readAll(db, file)) return {};
    readAll(db.string() + "-wal", log);
    // The page size the header names; when the header is gone, the log's, else each size
    // SQLite allows, keeping the one that reads the most rows.
    std::vector<uint32_t> sizes;
    uint32_t reserved = 0;
    if (file.size() >= 100 && std::memcmp(file.data(), "SQLite format 3", 16) == 0) {
        uint32_t s = be16(file.data() + 16);
        if (s == 1) s = 65536;
        if (validPageSize(s)) sizes.push_back(s);
        reserved = file[20];
    }
    if (sizes.empty() && log.size() >= 32 && validPageSize(be32(log.data() + 8)))
        sizes.push_back(be32(log.data() + 8));
    if (sizes.empty()) sizes = {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512};
    std::vector<Row> best;
    for (uint32_t size : sizes) {
        auto rows = rowsOnPages(Pages(file, log, size), reserved);
        if (rows.size() > best.size()) best = std::move(rows);
    }
    return best;
}

}  // namespace platform

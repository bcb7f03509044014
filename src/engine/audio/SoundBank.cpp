/*
 * Registers sounds by name, makes their samples on demand and keeps the finished clips in one
 * checksummed file. The registry has one mutex and each sound has another, so a slow synthesis
 * holds up callers waiting for that sound, not lookups. Writing the cache makes what is missing,
 * then stores the clips in the order they were added. Reading checks the whole image before
 * handing over any samples. Both depend on the recipe hash, so register all sounds before calling
 * either.
 */
#include "engine/audio/SoundBank.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/Log.h"

namespace engine {

namespace {

// Part of recipesHash, so a new seed makes existing cache files stale.
constexpr std::uint32_t kSeed = 0x5EED2024u;
constexpr char kCacheMagic[8] = {'Z', 'S', 'N', 'D', 'B', 'A', 'N', 'K'};
// Raise this when the byte layout in writeCache changes; readCache then turns older files down
// without calling them damaged.
constexpr std::uint32_t kCacheFormat = 1;

/// 64-bit FNV-1a: small, fixed, and the same on every run.
struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    template <class T>
    void value(T v) {
        // Hashes the raw bytes, so the width of T matters; callers cast to fixed-width types for
        // that reason.
        bytes(&v, sizeof v);
    }
    void text(const std::string& s) {
        // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a",
        // "bc" hash differently.
        value(static_cast<std::uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
};

template <class T>
void put(std::vector<char>& out, T v) {
    const auto* p = reinterpret_cast<const char*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

/// Reads a cache image front to back; any read past the end leaves it failed for good.
struct Reader {
    const std::vector<char>& data;
    std::size_t pos = 0;
    bool ok = true;
    template <class T>
    T get() {
        T v{};
        // pos never passes data.size(), so the subtraction cannot wrap, whereas pos plus a huge
        // length could.
        if (!ok || data.size() - pos < sizeof v) {
            ok = false;
            return v;
        }
        // Copied rather than cast, because after a name of odd length the value may sit at an
        // unaligned address.
        std::memcpy(&v, data.data() + pos, sizeof v);
        pos += sizeof v;
        return v;
    }
    bool take(void* out, std::size_t n) {
        if (!ok || data.size() - pos < n) return ok = false;
        std::memcpy(out, data.data() + pos, n);
        pos += n;
        return true;
    }
};

}  // namespace

Sound::Sound(SoundRecipe recipe)
    : recipe_(std::move(recipe)),
      samples_(synth::sampleCount(recipe_.layers, AudioClip::kSampleRate)),
      // The same expression as AudioClip::length, so a sound lasts exactly as long before
      // and after its clip is made.
      length_(static_cast<float>(samples_) / AudioClip::kSampleRate) {
    // Name and rate are set here, so readCache has only the samples to fill in.
    clip_.name = recipe_.name;
    clip_.sampleRate = AudioClip::kSampleRate;
}

bool SoundBank::add(SoundRecipe recipe) {
    std::lock_guard lock(mutex_);
    if (byName_.count(recipe.name)) return false;
    auto sound = std::make_unique<Sound>(std::move(recipe));
    order_.push_back(sound.get());
    // The Sound stays put on the heap when its unique_ptr moves, so the name reference and the
    // pointer in order_ both remain valid.
    byName_.emplace(sound->name(), std::move(sound));
    return true;
}

// Returns a copy, so callers can spend a long time on the sounds without holding the registry
// lock.
std::vector<Sound*> SoundBank::entries() const {
    std::lock_guard lock(mutex_);
    return order_;
}

std::vector<const Sound*> SoundBank::sounds() const {
    std::lock_guard lock(mutex_);
    return {order_.begin(), order_.end()};
}

std::vector<std::string> SoundBank::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(order_.size());
    for (const Sound* s : order_) out.push_back(s->name());
    return out;
}

Sound* SoundBank::entry(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const Sound* SoundBank::sound(const std::string& name) const {
    return entry(name);
}

const AudioClip& SoundBank::make(Sound& s) {
    if (const AudioClip* c = s.clip()) return *c;
    std::lock_guard lock(s.making_);
    // Another thread may have made the clip while this one waited. Relaxed is enough because the
    // mutex already orders the two.
    if (!s.ready_.load(std::memory_order_relaxed)) {
        s.clip_ = synthesize(s.recipe_);
        // Set after the clip is complete; the release pairs with the acquire in clip(), which
        // reads without the lock.
        s.ready_.store(true, std::memory_order_release);
    }
    return s.clip_;
}

const AudioClip* SoundBank::find(const std::string& name) {
    Sound* s = entry(name);
    return s ? &make(*s) : nullptr;
}

void SoundBank::makeAll(const std::atomic<bool>* stop) {
    for (Sound* s : entries()) {
        // Tested between sounds, so a clip already begun is still finished.
        if (stop && stop->load()) return;
        make(*s);
    }
}

std::uint64_t SoundBank::recipesHash() const {
    Fnv f;
    f.value(synth::kGeneratorVersion);
    f.value(static_cast<std::int32_t>(AudioClip::kSampleRate));
    f.value(kSeed);
    std::lock_guard lock(mutex_);
    f.value(static_cast<std::uint32_t>(order_.size()));
    for (const Sound* s : order_) {
        const SoundRecipe& r = s->recipe();
        f.text(r.name);
        f.value(r.level);
        f.value(static_cast<std::uint32_t>(r.layers.size()));
        for (const synth::Layer& l : r.layers) {
            f.value(static_cast<std::int32_t>(l.gen));
            // A field added to Layer must be hashed here too, or clips made with its old value
            // would still match.
            for (float v : {l.at, l.dur, l.f0, l.f1, l.gain, l.attack, l.decay, l.bright, l.ratio,
                            l.index, l.band, l.density, l.vibrato})
                f.value(v);
            f.value(static_cast<std::uint8_t>(l.odd));
        }
    }
    return f.h;
}

bool SoundBank::writeCache(const std::filesystem::path& file) {
    // The clip() dereference below needs every clip made, so no other thread may add a sound
    // meanwhile.
    makeAll();
    const std::vector<const Sound*> all = sounds();
    std::vector<char> out(std::begin(kCacheMagic), std::end(kCacheMagic));
    put(out, kCacheFormat);
    put(out, recipesHash());
    put(out, static_cast<std::uint32_t>(all.size()));
    for (const Sound* s : all) {
        const AudioClip& c = *s->clip();
        put(out, static_cast<std::uint32_t>(c.name.size()));
        out.insert(out.end(), c.name.begin(), c.name.end());
        put(out, static_cast<std::uint32_t>(c.samples.size()));
        const auto* p = reinterpret_cast<const char*>(c.samples.data());
        out.insert(out.end(), p, p + c.samples.size() * sizeof(float));
    }
    Fnv sum;
    sum.bytes(out.data(), out.size());
    put(out, sum.h);

    // The temporary file sits beside the target, which keeps the rename within one directory.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        // Closed before the test, since buffered bytes may fail to reach the disk only at this
        // point.
        f.close();
        if (!f) {
            logLine("Could not write the sound cache " + temp.string());
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // Logged first, because remove overwrites ec.
        logLine("Could not write the sound cache " + file.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool SoundBank::readCache(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary | std::ios::ate);
    if (!f) return false;
    std::vector<char> data(static_cast<std::size_t>(std::max<std::streamoff>(0, f.tellg())));
    f.seekg(0);
    f.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (!f) data.clear();  // unreadable counts as damaged
    const auto damaged = [&file](const std::string& why) {
        logLine("Sound cache " + file.string() + " is damaged (" + why + "); making the sounds");
        return false;
    };
    // Magic 8, format 4, hash 8 and count 4 make 24 bytes; with the 8-byte checksum, an empty
    // bank's file is 32 bytes.
    constexpr std::size_t kHeader = sizeof kCacheMagic + 4 + 8 + 4;
    if (data.size() < kHeader + 8 || std::memcmp(data.data(), kCacheMagic, sizeof kCacheMagic))
        return damaged("not a sound cache");
    Reader in{data, sizeof kCacheMagic};
    const auto format = in.get<std::uint32_t>();
    const auto hash = in.get<std::uint64_t>();
    // Another format or other recipes: a stale cache, to be replaced, not a damaged one.
    if (format != kCacheFormat || hash != recipesHash()) return false;

    Fnv sum;
    sum.bytes(data.data(), data.size() - 8);
    std::uint64_t stored = 0;
    std::memcpy(&stored, data.data() + data.size() - 8, 8);
    if (stored != sum.h) return damaged("checksum");

    const std::vector<Sound*> all = entries();
    if (in.get<std::uint32_t>() != all.size()) return damaged("count");
    // Samples gather here until all checks have passed, so a bad entry leaves the bank untouched.
    std::vector<std::vector<float>> clips(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto nameSize = in.get<std::uint32_t>();
        // Checked before the string is allocated, so a wrong size cannot demand gigabytes.
        if (nameSize > all[i]->name().size()) return damaged("entry " + std::to_string(i));
        std::string name(nameSize, '\0');
        in.take(name.data(), name.size());
        const auto n = in.get<std::uint32_t>();
        if (!in.ok || name != all[i]->name() || n != all[i]->sampleCount())
            return damaged("entry " + std::to_string(i));
        clips[i].resize(n);
        if (!in.take(clips[i].data(), n * sizeof(float)))
            return damaged("entry " + std::to_string(i));
    }
    // The reader's bounds include the checksum, so this also catches entries that ran into it.
    if (in.pos != data.size() - 8) return damaged("length");

    for (std::size_t i = 0; i < all.size(); ++i) {
        Sound& s = *all[i];
        std::lock_guard lock(s.making_);
        // A clip made in the meantime stays, as callers may already hold references to its
        // samples.
        if (s.ready_.load(std::memory_order_relaxed)) continue;
        s.clip_.samples = std::move(clips[i]);
        s.ready_.store(true, std::memory_order_release);
    }
    return true;
}

AudioClip SoundBank::synthesize(const SoundRecipe& recipe) {
    AudioClip clip;
    clip.name = recipe.name;
    clip.samples = synth::render(recipe.layers, clip.sampleRate, recipe.level, kSeed);
    return clip;
}

bool SoundBank::writeWav(const AudioClip& clip, const std::string& path) {
    const std::vector<std::uint8_t> bytes = encodeWav(clip);
    // A failed open leaves the stream failed, so the test after the write covers both.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        logLine("Could not write sound file " + path);
        return false;
    }
    return true;
}

SoundBank& SoundBank::shared() {
    // Built on the first call, which C++ guarantees happens once even with several threads.
    static SoundBank bank;
    return bank;
}

}  // namespace engine

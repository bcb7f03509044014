#include "platform/CrashHandler.h"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>

#define BACKWARD_HAS_DW 1
#include <backward.hpp>

#include "engine/Log.h"

namespace platform {

namespace {

constexpr int kMaxFrames = 64;
constexpr size_t kPath = 4096;
// The child that looks the symbols up is given this long before the handler writes the
// report on its own.
constexpr unsigned kSymbolSeconds = 5;
// The handler's own stack; the forked child reads the debug information on it, which takes
// far more than a signal handler usually needs.
constexpr size_t kAltStackBytes = 1 << 20;

struct Fixed {
    char folder[kPath] = {};
    char version[64] = {};
    char build[256] = {};
    char id[33] = {};
    uintptr_t base = 0, end = 0;
    char screen[128] = {};
    std::atomic<int> screenLength{0};
    char game[CrashHandler::kMaxGameBytes] = {};
    std::atomic<size_t> gameLength{0};
    char replay[CrashHandler::kMaxReplayBytes] = {};
    std::atomic<size_t> replayLength{0};
    char reason[512] = {};
    void* frames[kMaxFrames] = {};
    int frameCount = 0;
    int firstFrame = 0;
    void* pc = nullptr;
};
Fixed* gFixed = nullptr;  // allocated once by install()
std::atomic<long> gOwner{0};
std::atomic<bool> gInstalled{false};

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGABRT:
            return "SIGABRT";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
    }
    return "signal";
}

size_t copyText(char* to, size_t room, std::string_view from) {
    const size_t n = std::min(room - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = 0;
    return n;
}

// Appends into a fixed buffer and hands it to write(2) when full: no allocation.
class Out {
  public:
    explicit Out(int fd) : fd_(fd) {}
    ~Out() { flush(); }
    bool ok() const { return ok_; }
    void raw(const char* s, size_t n) {
        while (n > 0) {
            if (used_ == sizeof buf_) flush();
            const size_t k = std::min(n, sizeof buf_ - used_);
            std::memcpy(buf_ + used_, s, k);
            used_ += k;
            s += k;
            n -= k;
        }
    }
    void raw(const char* s) { raw(s, std::strlen(s)); }
    void number(uint64_t v) {
        char tmp[24];
        int i = sizeof tmp;
        do {
            tmp[--i] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        raw(tmp + i, sizeof tmp - static_cast<size_t>(i));
    }
    void hex(uintptr_t v) {
        char tmp[2 + 16];
        int i = sizeof tmp;
        do {
            tmp[--i] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        tmp[--i] = 'x';
        tmp[--i] = '0';
        raw(tmp + i, sizeof tmp - static_cast<size_t>(i));
    }
    /// A JSON string: controls escaped, broken UTF-8 replaced, so any bytes give valid JSON.
    void text(const char* s, size_t n) {
        raw("\"");
        for (size_t i = 0; i < n;) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\') {
                const char e[2] = {'\\', static_cast<char>(c)};
                raw(e, 2);
                ++i;
            } else if (c < 0x20) {
                char e[6] = {
                    '\\', 'u', '0', '0', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
                raw(e, 6);
                ++i;
            } else if (c < 0x80) {
                raw(s + i, 1);
                ++i;
            } else {
                const size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
                bool valid = len > 0 && c < 0xF5 && i + len <= n;
                for (size_t k = 1; valid && k < len; ++k)
                    valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
                if (valid) {
                    raw(s + i, len);
                    i += len;
                } else {
                    raw("?");
                    ++i;
                }
            }
        }
        raw("\"");
    }
    void text(const char* s) { text(s, std::strlen(s)); }
    void flush() {
        size_t at = 0;
        while (at < used_) {
            const ssize_t w = ::write(fd_, buf_ + at, used_ - at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok_ = false;
                break;
            }
            at += static_cast<size_t>(w);
        }
        used_ = 0;
    }

  private:
    int fd_;
    char buf_[8192];
    size_t used_ = 0;
    bool ok_ = true;
};

// Paths are put together in fixed buffers too.
void joinPath(char* to, const char* folder, const char* a, const char* b, const char* c) {
    size_t n = copyText(to, kPath, folder);
    for (const char* part : {"/", a, b, c}) n += copyText(to + n, kPath - n, part);
}

struct Symbol {
    std::string function, file;
    unsigned line = 0;
};

// Only in the forked child: it allocates and reads the debug information.
Symbol lookUp(backward::TraceResolver& resolver, void* address, size_t index) {
    backward::ResolvedTrace t =
        resolver.resolve(backward::ResolvedTrace(backward::Trace(address, index)));
    Symbol s;
    s.function = !t.object_function.empty() ? t.object_function : t.source.function;
    s.file = t.source.filename;
    s.line = t.source.line;
    return s;
}

void writeReport(int fd, const char* signal, int64_t millis, bool symbolise) {
    Fixed& f = *gFixed;
    Out out(fd);
    out.raw("{\"format\":1,\"id\":");
    out.text(f.id);
    out.raw(",\"version\":");
    out.text(f.version);
    out.raw(",\"build\":");
    out.text(f.build);
    out.raw(",\"time\":");
    out.number(static_cast<uint64_t>(millis));
    out.raw(",\"signal\":");
    out.text(signal);
    out.raw(",\"reason\":");
    out.text(f.reason);
    out.raw(",\"screen\":");
    out.text(f.screen, static_cast<size_t>(std::clamp(f.screenLength.load(), 0, 127)));
    out.raw(",\"base\":\"");
    out.hex(f.base);
    out.raw("\"");
    out.raw(",\"symbolised\":");
    out.raw(symbolise ? "true" : "false");
    out.raw(",\"frames\":[");
    std::unique_ptr<backward::TraceResolver> resolver;
    if (symbolise) resolver = std::make_unique<backward::TraceResolver>();
    for (int i = f.firstFrame; i < f.frameCount; ++i) {
        // A return address points after its call; one byte back is the call's own line.
        void* at = f.frames[i];
        if (at != f.pc && i > 0) at = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) - 1);
        if (i > f.firstFrame) out.raw(",");
        out.raw("{\"address\":\"");
        out.hex(reinterpret_cast<uintptr_t>(f.frames[i]));
        out.raw("\"");
        const auto address = reinterpret_cast<uintptr_t>(f.frames[i]);
        if (address >= f.base && address < f.end) {  // in the program, not a library
            out.raw(",\"offset\":\"");
            out.hex(address - f.base);
            out.raw("\"");
        }
        if (resolver) {
            const Symbol s = lookUp(*resolver, at, static_cast<size_t>(i));
            out.raw(",\"function\":");
            out.text(s.function.data(), s.function.size());
            out.raw(",\"file\":");
            out.text(s.file.data(), s.file.size());
            out.raw(",\"line\":");
            out.number(s.line);
        }
        out.raw("}");
    }
    out.raw("],\"log\":[");
    struct Ctx {
        Out* out;
        bool first;
    } ctx{&out, true};
    engine::forEachRecentLogLineUnlocked(
        [](const char* text, int length, void* user) {
            auto* c = static_cast<Ctx*>(user);
            if (!c->first) c->out->raw(",");
            c->first = false;
            c->out->text(text,
                         static_cast<size_t>(std::clamp(length, 0, engine::kRecentLineBytes)));
        },
        &ctx);
    out.raw("],\"game\":");
    const size_t gameLength = std::min(f.gameLength.load(), CrashHandler::kMaxGameBytes);
    if (gameLength == 0) {
        out.raw("null");
    } else {
        out.raw("{\"kind\":\"savedGame\",\"data\":");
        out.text(f.game, gameLength);
        out.raw("}");
    }
    out.raw(",\"replay\":");
    const size_t replayLength = std::min(f.replayLength.load(), CrashHandler::kMaxReplayBytes);
    if (replayLength == 0)
        out.raw("null");
    else
        out.text(f.replay, replayLength);
    out.raw("}\n");
    out.flush();
}

// Writes the report into its temporary file and renames it into place.
bool writeAndPlace(const char* signal, int64_t millis, bool symbolise) {
    char tmpPath[kPath], finalPath[kPath];
    joinPath(tmpPath, gFixed->folder, ".", gFixed->id, symbolise ? ".tmp" : ".raw.tmp");
    char stamp[24];
    {
        int i = sizeof stamp - 1;
        stamp[i] = 0;
        uint64_t v = static_cast<uint64_t>(millis);
        do {
            stamp[--i] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && i > 0);
        std::memmove(stamp, stamp + i, sizeof stamp - static_cast<size_t>(i));
    }
    char name[96];
    size_t n = copyText(name, sizeof name, CrashHandler::kPrefix);
    n += copyText(name + n, sizeof name - n, stamp);
    n += copyText(name + n, sizeof name - n, "-");
    copyText(name + n, sizeof name - n, gFixed->id);
    joinPath(finalPath, gFixed->folder, name, ".json", "");
    const int fd = ::open(tmpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    writeReport(fd, signal, millis, symbolise);
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(tmpPath, finalPath) != 0) {
        ::unlink(tmpPath);
        return false;
    }
    return true;
}

void report(const char* signal, void* pc) {
    Fixed& f = *gFixed;
    f.pc = pc;
    f.frameCount = ::backtrace(f.frames, kMaxFrames);
    // Start the trace at the frame that faulted, past the handler's own frames (this one and
    // the terminate handler's when no signal came).
    f.firstFrame = pc ? 0 : std::min(2, f.frameCount);
    for (int i = 0; pc && i < f.frameCount; ++i)
        if (f.frames[i] == pc) {
            f.firstFrame = i;
            break;
        }
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t millis = int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    ::mkdir(f.folder, 0700);

    const pid_t child = ::_Fork();
    if (child == 0) {
        ::alarm(kSymbolSeconds);  // a child stuck on a lock the crash left held dies
        ::_exit(writeAndPlace(signal, millis, true) ? 0 : 1);
    }
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        char torn[kPath];
        joinPath(torn, f.folder, ".", f.id, ".tmp");
        ::unlink(torn);  // what the child left half written
    }
    writeAndPlace(signal, millis, false);
}

// Answers whether this thread goes on to write the report. A fault inside the handler's own
// work gives up; another thread crashing meanwhile waits for the first report to end the
// process.
bool claim() {
    const long me = ::syscall(SYS_gettid);
    long none = 0;
    if (gOwner.compare_exchange_strong(none, me)) return true;
    if (gOwner.load() != me)
        for (;;) ::pause();
    return false;
}

void onSignal(int sig, siginfo_t*, void* context) {
    if (claim()) {
        void* pc = nullptr;
#if defined(__x86_64__)
        pc = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
        pc = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
        (void)context;
#endif
        if (gFixed->reason[0] == 0) copyText(gFixed->reason, sizeof gFixed->reason, "fatal signal");
        report(signalName(sig), pc);
    }
    // Die of the same signal, as the shell and the system expect.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate() {
    if (claim()) {
        std::string why = "std::terminate without an exception";
        if (std::exception_ptr e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                why = std::string("uncaught exception: ") + x.what();
            } catch (...) {
                why = "uncaught exception of an unknown type";
            }
        }
        copyText(gFixed->reason, sizeof gFixed->reason, why);
        report("terminate", nullptr);
    }
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

// The main program's load address and its ELF build id, read from its own headers.
struct ProgramInfo {
    uintptr_t base = 0, end = 0;
    std::string buildId;
};
ProgramInfo programInfo() {
    ProgramInfo info;
    dl_iterate_phdr(
        [](dl_phdr_info* p, size_t, void* user) {
            auto* out = static_cast<ProgramInfo*>(user);
            out->base = p->dlpi_addr;
            for (int i = 0; i < p->dlpi_phnum; ++i)
                if (p->dlpi_phdr[i].p_type == PT_LOAD)
                    out->end = std::max<uintptr_t>(
                        out->end, p->dlpi_addr + p->dlpi_phdr[i].p_vaddr + p->dlpi_phdr[i].p_memsz);
            for (int i = 0; i < p->dlpi_phnum; ++i) {
                if (p->dlpi_phdr[i].p_type != PT_NOTE) continue;
                const auto* at =
                    reinterpret_cast<const unsigned char*>(p->dlpi_addr + p->dlpi_phdr[i].p_vaddr);
                const unsigned char* end = at + p->dlpi_phdr[i].p_memsz;
                while (at + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
                    const unsigned char* name = at + sizeof(ElfW(Nhdr));
                    const unsigned char* desc = name + ((note->n_namesz + 3) & ~3u);
                    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                        std::memcmp(name, "GNU", 4) == 0) {
                        for (unsigned k = 0; k < note->n_descsz; ++k) {
                            out->buildId += "0123456789abcdef"[desc[k] >> 4];
                            out->buildId += "0123456789abcdef"[desc[k] & 15];
                        }
                        return 1;
                    }
                    at = desc + ((note->n_descsz + 3) & ~3u);
                }
            }
            return 1;  // the first entry is the program itself
        },
        &info);
    return info;
}

}  // namespace

bool CrashHandler::available() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

std::string buildDescription() {
    std::string d;
#ifdef ZORBLY_BUILD_TYPE
    d += ZORBLY_BUILD_TYPE;
#endif
#if defined(__clang__)
    d += " clang " __clang_version__;
#elif defined(__GNUC__)
    d += " gcc " __VERSION__;
#endif
    const std::string id = programInfo().buildId;
    if (!id.empty()) d += " build-id " + id;
    d.erase(0, d.find_first_not_of(' '));  // a build without a type
    return d;
}

bool CrashHandler::install(const std::filesystem::path& folder, std::string_view version,
                           std::string_view build) {
    if (!available()) return false;
    if (!gFixed) gFixed = new Fixed();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    copyText(gFixed->folder, sizeof gFixed->folder, folder.string());
    copyText(gFixed->version, sizeof gFixed->version, version);
    copyText(gFixed->build, sizeof gFixed->build, build);
    if (gInstalled.exchange(true)) return true;
    std::random_device rd;
    for (int i = 0; i < 32; i += 8) {
        uint32_t r = rd();
        for (int k = 0; k < 8; ++k, r >>= 4) gFixed->id[i + k] = "0123456789abcdef"[r & 15];
    }
    const ProgramInfo program = programInfo();
    gFixed->base = program.base;
    gFixed->end = program.end;
    // backtrace() loads its unwinder on first use; do that now, not inside a handler.
    void* warm[4];
    ::backtrace(warm, 4);
    // A stack of its own, so a crash from an overflowed stack is reported too.
    // A guard page below it: an overflow faults instead of writing over the report's data.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* mem = ::mmap(nullptr, kAltStackBytes + page, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem != MAP_FAILED) {
        ::mprotect(mem, page, PROT_NONE);
        stack_t ss{};
        ss.ss_sp = static_cast<char*>(mem) + page;
        ss.ss_size = kAltStackBytes;
        ::sigaltstack(&ss, nullptr);
    }
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    std::set_terminate(onTerminate);
    return true;
}

void CrashHandler::setScreen(std::string_view screen) {
    if (!gFixed) return;
    gFixed->screenLength = 0;
    gFixed->screenLength =
        static_cast<int>(copyText(gFixed->screen, sizeof gFixed->screen, screen));
}

void CrashHandler::setGame(std::string_view savedGame) {
    if (!gFixed) return;
    gFixed->gameLength = 0;
    const size_t n = std::min(savedGame.size(), kMaxGameBytes);
    std::memcpy(gFixed->game, savedGame.data(), n);
    gFixed->gameLength = n;
}

void CrashHandler::setReplay(std::string_view replay) {
    if (!gFixed) return;
    gFixed->replayLength = 0;
    const size_t n = std::min(replay.size(), kMaxReplayBytes);
    std::memcpy(gFixed->replay, replay.data(), n);
    gFixed->replayLength = n;
}

}  // namespace platform

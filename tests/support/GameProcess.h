#pragma once
// The game program itself, run headless on a script in a folder of its own: for tests of what
// only a whole process shows (a restart, a kill, runs side by side).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

inline std::string readWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// `binary --headless --script SCRIPT --data-dir DATA ARGS...` started with `fa`; the clock
/// starts at a fixed date unless `args` set one. Answers its pid, -1 when it did not start.
inline pid_t spawnHeadless(const char* binary, const std::string& script, const std::string& data,
                           std::vector<std::string> args, const posix_spawn_file_actions_t* fa) {
    std::vector<std::string> all = {binary, "--headless", "--script", script, "--data-dir", data};
    bool clock = false;
    for (const auto& a : args) clock = clock || a == "--clock";
    if (!clock) args.insert(args.end(), {"--clock", "2026-12-24T10:00:00Z"});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, binary, fa, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

/// One run of `zorbly --headless` on `script`, its data in `dir`/data, its output in `dir`.
class GameProcess {
  public:
    struct Result {
        int status = -1;  ///< the exit status; -1 when it did not exit normally
        int signal = 0;   ///< the signal that ended it, if one did
        std::string out, err;
    };

    /// Start the run (the clock starts at a fixed date unless `args` set one).
    /// `binary`: another build of the game (the crash tests' own).
    GameProcess(const std::filesystem::path& dir, const std::string& script,
                std::vector<std::string> args = {}, const char* binary = ZORBLY_BINARY)
        : dir_(dir) {
        std::filesystem::create_directories(dir / "data");
        std::ofstream(dir / "script.txt") << script;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, (dir / "out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, (dir / "err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_ = spawnHeadless(binary, (dir / "script.txt").string(), (dir / "data").string(),
                             std::move(args), &fa);
        posix_spawn_file_actions_destroy(&fa);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;
    ~GameProcess() { wait(); }

    /// Wait for the run to end and answer what it printed.
    Result wait() {
        if (pid_ > 0) {
            int ws = 0;
            if (waitpid(pid_, &ws, 0) == pid_) {
                if (WIFEXITED(ws)) result_.status = WEXITSTATUS(ws);
                if (WIFSIGNALED(ws)) result_.signal = WTERMSIG(ws);
            }
            pid_ = -1;
            result_.out = readWholeFile(dir_ / "out.txt");
            result_.err = readWholeFile(dir_ / "err.txt");
        }
        return result_;
    }

    /// Run to the end at once.
    static Result run(const std::filesystem::path& dir, const std::string& script,
                      std::vector<std::string> args = {}, const char* binary = ZORBLY_BINARY) {
        GameProcess p(dir, script, std::move(args), binary);
        return p.wait();
    }

  private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    Result result_;
};

/// The game headless on a script written through a pipe, so it runs as long as a test needs:
/// lines are sent while it runs, `get` answers are read back, and it can be killed mid-way.
class PipedGame {
  public:
    enum class Output { Discard, Answers };

    /// `args` follow the data folder (the clock starts at a fixed date unless they set one).
    /// With `Answers` its output is read back by `get`; otherwise it goes nowhere, so nothing
    /// it prints can fill a pipe nobody reads.
    PipedGame(const std::filesystem::path& data, std::vector<std::string> args = {},
              Output output = Output::Discard) {
        int in[2], out[2] = {-1, -1};
        if (pipe(in) != 0) return;
        if (output == Output::Answers && pipe(out) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        if (out[1] >= 0) {
            posix_spawn_file_actions_adddup2(&fa, out[1], 1);
            posix_spawn_file_actions_addclose(&fa, out[0]);
        } else {
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_ = spawnHeadless(ZORBLY_BINARY, "-", data.string(), std::move(args), &fa);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        if (out[1] >= 0) close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    PipedGame(const PipedGame&) = delete;
    PipedGame& operator=(const PipedGame&) = delete;
    ~PipedGame() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        kill9();
    }
    bool running() const { return pid_ > 0; }

    void send(const std::string& lines) {
        ssize_t n = write(in_, lines.data(), lines.size());
        (void)n;
    }
    /// The value the game answers to `get key`; nothing when no answer came within 20 s.
    std::optional<nlohmann::json> get(const std::string& key) {
        if (out_ < 0) return std::nullopt;
        send("get " + key + "\n");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            for (size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                auto j = nlohmann::json::parse(line, nullptr, false);
                if (!j.is_discarded() && j.is_object() && j.value("key", "") == key)
                    return j["value"];
            }
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        return std::nullopt;
    }
    void kill9() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    /// End the script and wait for a normal exit; answers the exit status.
    int finish() {
        if (in_ >= 0) close(in_);
        in_ = -1;
        // What it still prints must not fill the pipe and hold its exit.
        if (out_ >= 0) {
            char chunk[4096];
            while (read(out_, chunk, sizeof chunk) > 0) {
            }
        }
        int ws = 0;
        if (pid_ <= 0 || waitpid(pid_, &ws, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

}  // namespace testing_support

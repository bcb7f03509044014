#pragma once
// The game program itself, run headless on a script in a folder of its own: for tests of what
// only a whole process shows (a restart, a kill, runs side by side).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

inline std::string readWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
        std::vector<std::string> all = {binary,       "--headless",
                                        "--script",   (dir / "script.txt").string(),
                                        "--data-dir", (dir / "data").string()};
        bool clock = false;
        for (const auto& a : args) clock = clock || a == "--clock";
        if (!clock) args.insert(args.end(), {"--clock", "2026-12-24T10:00:00Z"});
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, binary, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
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

}  // namespace testing_support

#include "server/RedisProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/RedisClient.h"

namespace leaderboard {

namespace {

std::string tailOf(const std::filesystem::path& file, std::size_t lines) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    std::string out;
    // Compared before subtracting because the values are unsigned: with 12 lines and a limit of 5
    // the copy starts at index 7, with 3 lines at 0.
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
        out += "\n  " + all[i];
    }
    return out;
}

}  // namespace

RedisProcess::~RedisProcess() {
    stop();
}

std::string RedisProcess::findServer() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / "redis-server";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

int RedisProcess::freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose, and getsockname() reads the choice back. The socket is closed
    // before returning so that Redis can bind the port; a result of 0 means failure.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

bool RedisProcess::start(std::string& error) {
    if (running()) return true;
    std::error_code ec;
    std::filesystem::create_directories(options_.dir, ec);
    if (ec) {
        error = "cannot make " + options_.dir.string() + ": " + ec.message();
        return false;
    }
    // Redis changes into its --dir, so a relative log path would be looked up from there.
    options_.dir = std::filesystem::absolute(options_.dir);
    server_ = findServer();
    if (server_.empty()) {
        error = "redis-server is not installed (scripts/install-deps installs it)";
        return false;
    }
    // Another program may take a free port between our look and Redis' bind: try a few.
    const int tries = options_.port != 0 || port_ != 0 ? 1 : 5;
    for (int i = 0; i < tries; ++i) {
        int port = options_.port != 0 ? options_.port : port_ != 0 ? port_ : freePort();
        if (startOn(port, error)) return true;
    }
    return false;
}

bool RedisProcess::startOn(int port, std::string& error) {
    const auto dir = options_.dir.string();
    const auto log = (options_.dir / "redis.log").string();
    std::vector<std::string> args{
        "redis-server",
        "--port",
        std::to_string(port),
        "--bind",
        "127.0.0.1",
        "--dir",
        dir,
        "--logfile",
        log,
        "--daemonize",
        "no",
        "--appendonly",
        "yes",
        "--appendfsync",
        "always",
        "--save",
        "",
    };
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        error = "cannot start redis-server";
        return false;
    }
    if (pid == 0) {
        // Redis goes when we go, even when we are killed (strictly: when the thread that
        // started it ends, which for us is the main thread).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Its own process group: Ctrl-C stops the service, which then stops Redis cleanly.
        setpgid(0, 0);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
        }
        // Not our stderr: a Redis (or a child it forked) outliving us would hold the pipe of
        // whoever reads our output, a test runner among them, open.
        int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (logFd >= 0) dup2(logFd, STDERR_FILENO);
        execv(server_.c_str(), argv.data());
        _exit(127);
    }
    pid_ = pid;
    port_ = port;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error = "redis-server exited at start; its log says:" + tailOf(log, 5);
            return false;
        }
        std::string why;
        auto c = RedisConnection::open("127.0.0.1", port, std::chrono::milliseconds(200), why);
        std::vector<RedisReply> replies;
        if (c && c->run({{"PING"}}, replies, why) && replies[0].str == "PONG") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    reap(SIGKILL);
    error = "redis-server did not answer within 10 s; its log says:" + tailOf(log, 5);
    return false;
}

void RedisProcess::reap(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    // Redis may refuse a shutdown (a replica still writing its first append-only file) and
    // keep running: after a while it is killed. Every acknowledged write is on disk already.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR)) break;
        if (signal != SIGKILL && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            signal = SIGKILL;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

void RedisProcess::stop() {
    reap(SIGTERM);
}

void RedisProcess::kill() {
    reap(SIGKILL);
}

}  // namespace leaderboard

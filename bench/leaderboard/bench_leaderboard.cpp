// Leaderboard service throughput: submissions and rank reads per second with 100,000 players on
// a board. Starts its own redis-server (the same durable settings as `make server`) and the
// real zorbly-leaderboard program pinned to one core; Redis and the clients get the others.
//
//   bench_leaderboard [--players N] [--clients C] [--seconds S]
//   bench_leaderboard preload HOST:PORT [--players N]
//       fills all six boards of that Redis with N players each ("p" and 12 digits, the ids
//       redis-benchmark's __rand_int__ makes) and prints the scripts' digests; load.sh uses it.
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/BoardStore.h"
#include "server/LeaderboardClient.h"
#include "server/RedisClient.h"
#include "server/RedisProcess.h"

using namespace leaderboard;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the affinity mask of this process, so a limit set from outside, such as by taskset, is
// respected. The loop counts up, so the list is ascending and main can cut it into two parts. It
// is empty when the call fails, and main then uses cpu 0.
std::vector<int> allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i) {
            if (CPU_ISSET(i, &set)) cpus.push_back(i);
        }
    }
    return cpus;
}

// A pid of 0 means the caller. Threads and children started afterwards inherit the mask, so the
// call has to come before they are started.
void pinTo(pid_t pid, const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    sched_setaffinity(pid, sizeof set, &set);
}

// Pads the number to six digits, so 42 gives player-000042. A longer number is not cut, and the
// buffer has room for any int.
std::string playerId(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "player-%06d", i);
    return buf;
}

/// CPU seconds `pid` has used so far, all its threads together.
double cpuSeconds(pid_t pid) {
    // The program name stands in parentheses as field 2 and may itself hold spaces or parentheses,
    // so the split starts at the last closing one. Two characters further on begins field 3, which
    // is why the loop counts from 3.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    auto close = stat.rfind(')');
    // A process that is gone or a pid of -1 leaves the text empty and counts as 0 seconds.
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    // Fields 14 and 15 are user and system time in clock ticks: at 100 ticks a second, 200 and 50
    // give 2.5 seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Set by main before the first phase, because run reads the CPU time of both processes through
// these globals.
pid_t servicePid = -1;
pid_t redisPid = -1;
int serviceCores = 1;

// Counts only successful calls in done, so perSecond leaves failures out of the rate.
struct Phase {
    long long done = 0;
    long long failed = 0;
    double seconds = 0;
    double serviceCpu = 0;  ///< CPU seconds the service used meanwhile
    double redisCpu = 0;
    double perSecond() const { return seconds > 0 ? done / seconds : 0; }
};

/// Run `work(client, thread, i)` on `clients` threads, each with its own connection, until
/// `total` calls are done or `limit` has passed.
Phase run(int port, int clients, long long total, std::chrono::duration<double> limit,
          const std::function<bool(LeaderboardClient&, int, long long)>& work) {
    // All threads draw their call numbers from one counter, so no number is handed out twice. A
    // thread that draws one at or above total stops without making the call.
    std::atomic<long long> next{0}, done{0}, failed{0};
    const double cpuBefore = cpuSeconds(servicePid);
    const double redisBefore = cpuSeconds(redisPid);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(limit);
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            LeaderboardClient client("127.0.0.1", port);
            for (;;) {
                long long i = next++;
                // The clock is read only at every 64th number, to keep its cost out of the rate.
                // After the deadline each multiple of 64 stops the one thread that draws it, so 16
                // clients need 16 such numbers and still make up to about a thousand calls.
                if (i >= total || ((i & 63) == 0 && Clock::now() >= deadline)) break;
                (work(client, t, i) ? done : failed)++;
            }
        });
    }
    // Time and CPU use are read after the join, so calls finished past the deadline count on both
    // sides of the rate.
    for (auto& t : threads) t.join();
    Phase p;
    p.done = done;
    p.failed = failed;
    p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    p.serviceCpu = cpuSeconds(servicePid) - cpuBefore;
    p.redisCpu = cpuSeconds(redisPid) - redisBefore;
    return p;
}

void report(const char* what, const Phase& p) {
    std::string failed = p.failed ? ", " + std::to_string(p.failed) + " failed" : "";
    // The service's share is relative to all its cores, that of Redis to a single one. With 4 CPU
    // seconds in a 5 second phase on 2 cores the service is 40% busy, while Redis can pass 100%.
    double busy = p.seconds > 0 ? 100 * p.serviceCpu / p.seconds / serviceCores : 0;
    double redisBusy = p.seconds > 0 ? 100 * p.redisCpu / p.seconds : 0;
    std::printf("%-30s %7.0f /s  (%lld in %.2f s; busy: service %3.0f%%, redis %3.0f%%%s)\n", what,
                p.perSecond(), p.done, p.seconds, busy, redisBusy, failed.c_str());
    std::fflush(stdout);
}

/// The boards filled through pipelines of the service's own submit script, a few thousand
/// commands to a round trip; then the digests of the scripts.
int preload(const std::string& address, int players) {
    std::string host, why;
    int port = 0;
    if (!parseHostPort(address, host, port)) {
        std::fprintf(stderr, "preload: expected HOST:PORT\n");
        return 2;
    }
    auto redis = RedisConnection::open(host, port, std::chrono::seconds(30), why);
    if (!redis) {
        std::fprintf(stderr, "preload: %s\n", why.c_str());
        return 1;
    }
    std::vector<RedisReply> replies;
    std::vector<std::string> digests;
    for (const RedisScript* script : BoardStore::scripts()) {
        if (!redis->run({{"SCRIPT", "LOAD", script->source()}}, replies, why)) {
            std::fprintf(stderr, "preload: %s\n", why.c_str());
            return 1;
        }
        script->setSha1(replies[0].str);
        digests.push_back(replies[0].str);
    }
    std::mt19937_64 rng(42);
    for (const auto& board : kBoards) {
        std::vector<std::vector<std::string>> batch;
        for (int i = 0; i < players; ++i) {
            char id[32];
            std::snprintf(id, sizeof id, "p%012d", i);
            std::int64_t score = std::int64_t(rng() % 1000003);
            if (board.kind == BoardKind::Number) score = std::int64_t(1) << (score % 62);
            if (board.kind == BoardKind::Exponent) score %= 1024;
            AsyncCall call = BoardStore::submitCall(board.name, id, score);
            std::vector<std::string> cmd{"EVALSHA", call.script->sha1()};
            cmd.insert(cmd.end(), call.args.begin(), call.args.end());
            batch.push_back(std::move(cmd));
            if (batch.size() == 2000 || i + 1 == players) {
                if (!redis->run(batch, replies, why)) {
                    std::fprintf(stderr, "preload: %s\n", why.c_str());
                    return 1;
                }
                for (const auto& r : replies) {
                    if (r.isError()) {
                        std::fprintf(stderr, "preload: %s\n", r.str.c_str());
                        return 1;
                    }
                }
                batch.clear();
            }
        }
    }
    std::printf("submit %s\nplayer %s\n", digests[0].c_str(), digests[1].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && !std::strcmp(argv[1], "preload")) {
        int n = 100000;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (!std::strcmp(argv[i], "--players")) n = std::max(1, std::atoi(argv[i + 1]));
        }
        return preload(argv[2], n);
    }
    int players = 100000;
    int clients = 16;
    double seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--players")) players = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--clients")) clients = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--cores")) serviceCores = std::max(1, std::atoi(argv[i + 1]));
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "zorbly-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;

    // The service gets the last `serviceCores` cpus; Redis and the clients share the others.
    auto cpus = allowedCpus();
    if (cpus.empty()) cpus.push_back(0);
    serviceCores = std::min<int>(serviceCores, std::max<int>(1, int(cpus.size()) - 1));
    const std::vector<int> serviceCpus(cpus.end() - serviceCores, cpus.end());
    const std::vector<int> others =
        cpus.size() > 1 ? std::vector<int>(cpus.begin(), cpus.end() - serviceCores) : cpus;

    pinTo(0, others);  // this process, its client threads and Redis
    RedisProcess redis(RedisProcess::Options{folder / "redis", 0, {}});
    std::string error;
    if (!redis.start(error)) {
        std::fprintf(stderr, "bench_leaderboard: redis-server could not start: %s\n",
                     error.c_str());
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        return 0;
    }

    const int port = RedisProcess::freePort();
    std::vector<std::string> args{ZORBLY_LEADERBOARD_BINARY, "--redis", redis.address(), "--port",
                                  std::to_string(port), "--rate", "0", "--workers",
                                  std::to_string(serviceCores),
                                  // Every client connects from 127.0.0.1.
                                  "--max-connections-per-address", std::to_string(clients + 4)};
    std::vector<char*> argvService;
    for (auto& a : args) argvService.push_back(a.data());
    argvService.push_back(nullptr);
    const pid_t service = fork();
    if (service == 0) {
        pinTo(0, serviceCpus);
        execv(argvService[0], argvService.data());
        _exit(127);
    }
    servicePid = service;
    redisPid = redis.pid();

    std::printf(
        "leaderboard service on %d core(s); redis and %d clients on %zu other cpu(s); "
        "%d players on one board; redis writes every change to disk before it "
        "answers\n",
        serviceCores, clients, others.size(), players);
    {
        LeaderboardClient probe("127.0.0.1", port, std::chrono::milliseconds(200));
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (probe.top("classic-score", 1).status != 200 && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const auto limit = std::chrono::duration<double>(seconds);
    // Submissions: every player's first score, then random new scores, of which about half
    // beat the standing one.
    auto first = run(port, clients, players, std::chrono::seconds(120),
                     [](LeaderboardClient& c, int, long long i) {
                         std::int64_t score = (i * 7919) % 1000003 * 1000;
                         return c.submit("classic-score", playerId(int(i)), score).ok();
                     });
    report("submissions (new players)", first);
    auto again = run(port, clients, 10LL * players, limit,
                     [players](LeaderboardClient& c, int t, long long i) {
                         thread_local std::mt19937_64 rng(t * 7 + 1);
                         std::int64_t score = std::int64_t(rng() % 1000003) * 1000;
                         return c.submit("classic-score", playerId(int(i % players)), score).ok();
                     });
    report("submissions (existing players)", again);
    auto ranks =
        run(port, clients, 1LL << 40, limit, [players](LeaderboardClient& c, int t, long long) {
            thread_local std::mt19937 rng(t * 13 + 5);
            return c.player("classic-score", playerId(int(rng() % players))).ok();
        });
    report("rank reads (one player)", ranks);
    auto tops = run(port, clients, 1LL << 40, limit, [](LeaderboardClient& c, int, long long) {
        return c.top("classic-score", 100).ok();
    });
    report("top-100 reads", tops);

    kill(service, SIGTERM);
    waitpid(service, nullptr, 0);
    redis.stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (serviceCores == 1) {
        std::printf("goal of 20000 rank reads/s on one core: %s\n",
                    ranks.perSecond() >= 20000 ? "met" : "not met");
    }
    return 0;
}

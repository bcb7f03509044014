/*
 * Passes each accepted connection between one epoll thread and a pool of workers until it is
 * closed. admit counts it and hold queues it in incoming_; pollLoop takes it into waiting_, reads
 * what has come and judges it with arrival; dispatch puts a complete request on ready_, where
 * workLoop picks it up and hands a kept-alive connection back through hold. A Conn is moved along
 * this path, so one place at a time owns its socket. mutex_ guards the two queues, the counts and
 * stopping_, while waiting_ is used by the poll thread alone and needs no lock.
 */
#include "server/ConnectionGate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

#include "server/ServerLog.h"

namespace leaderboard {

namespace {

// The port is left out, so connections from one host count together. Peers whose address cannot be
// read share the name "?" and therefore one cap.
std::string peerAddress(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr, text, sizeof text);
    } else if (addr.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr, text, sizeof text);
    }
    return text;
}

std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// The value of header `name` (lower case) in a request head, trimmed; empty when absent.
std::string headerValue(const std::string& lowerHead, const std::string& name) {
    // The leading line break ties the name to the start of a line, so content-length is not found
    // inside x-content-length.
    const std::string key = "\r\n" + name + ":";
    const auto at = lowerHead.find(key);
    if (at == std::string::npos) return {};
    auto begin = at + key.size();
    auto end = lowerHead.find("\r\n", begin);
    while (begin < end && (lowerHead[begin] == ' ' || lowerHead[begin] == '\t')) ++begin;
    while (end > begin && (lowerHead[end - 1] == ' ' || lowerHead[end - 1] == '\t')) --end;
    return lowerHead.substr(begin, end - begin);
}

}  // namespace

ConnectionGate::ConnectionGate(GateOptions options, Serve serve, ErrorBody errorBody)
    : options_(options), serve_(std::move(serve)), errorBody_(std::move(errorBody)) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    // The threads start last because they use epoll_, wake_ and the callbacks at once.
    poller_ = std::thread([this] { pollLoop(); });
    for (int i = 0; i < std::max(1, options_.workers); ++i)
        workers_.emplace_back([this] { workLoop(); });
}

ConnectionGate::~ConnectionGate() {
    // The threads must be joined before the descriptors they use are closed.
    stop();
    close(epoll_);
    close(wake_);
}

ConnectionGate::Clock::duration ConnectionGate::seconds(double s) const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

int ConnectionGate::connections() const {
    std::lock_guard lock(mutex_);
    return total_;
}

void ConnectionGate::admit(int fd) {
    const std::string address = peerAddress(fd);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            close(fd);
            return;
        }
        // This lookup creates a zero entry for a new address. The refusal below removes it again,
        // or refused addresses would pile up in the map.
        int& held = perAddress_[address];
        if (held >= options_.maxPerAddress || total_ >= options_.maxConnections) {
            // One line when an address reaches its cap, not one for every refusal.
            const bool all = total_ >= options_.maxConnections;
            if (held == 0) perAddress_.erase(address);
            if (capped_.insert(all ? std::string("*") : address).second) {
                serverLog(all ? "connections refused: all clients hold " + std::to_string(total_) +
                                    " connections"
                              : "connections refused: " + address + " holds " +
                                    std::to_string(options_.maxPerAddress) + " connections");
            }
            answerAndShut(fd, 503, "Service Unavailable", "too many connections, try again later");
            // A refused connection was never counted, so it is closed directly. release would
            // lower the counts, and would also lock mutex_, which is already held here.
            close(fd);
            return;
        }
        ++held;
        ++total_;
    }
    // readFrom reads until the socket has nothing more; on a blocking socket that last read would
    // stall the poll thread and every connection it holds.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    Conn conn;
    conn.fd = fd;
    conn.address = address;
    conn.deadline = Clock::now() + seconds(options_.requestSeconds);
    hold(std::move(conn));
}

void ConnectionGate::hold(Conn conn) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            incoming_.push_back(std::move(conn));
            // Marks that the queue now owns the socket. If the gate is stopping, fd stays set and
            // the connection is released below, outside the lock, because release takes mutex_
            // itself.
            conn.fd = -1;
        }
    }
    if (conn.fd >= 0) {
        release(conn);
        return;
    }
    // The wake-up follows the push, so the poll thread finds the connection in incoming_ when it
    // wakes.
    const uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
}

void ConnectionGate::stop() {
    {
        std::lock_guard lock(mutex_);
        // A repeated call, such as the destructor's after an explicit stop, has nothing left to
        // do.
        if (stopping_ && !poller_.joinable()) return;
        stopping_ = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
    readyChanged_.notify_all();
    // Joining waits for a request being answered to finish. Only after both joins are the queues
    // emptied, since until then the poll thread may still dispatch; a worker that calls hold
    // meanwhile has its connection released there.
    if (poller_.joinable()) poller_.join();
    for (auto& w : workers_)
        if (w.joinable()) w.join();
    workers_.clear();
    std::vector<Conn> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(incoming_);
        for (auto& c : ready_) left.push_back(std::move(c));
        ready_.clear();
    }
    for (auto& c : left) release(c);
}

void ConnectionGate::answerAndShut(int fd, int status, const char* reason,
                                   const std::string& text) {
    const std::string body = errorBody_(text);
    const std::string answer =
        "HTTP/1.1 " + std::to_string(status) + " " + reason +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nCache-Control: no-store\r\nConnection: close\r\n" +
        (status == 503 ? "Retry-After: 1\r\n" : "") + "\r\n" + body;
    // Best effort and never blocking: the answer fits any socket's send buffer.
    [[maybe_unused]] auto n = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(fd, SHUT_WR);
}

// Closes the socket and gives back its place in the counts. A second call does nothing, as fd is
// then -1. Call it without mutex_ held. Clearing the capped_ marks lets the next refusal be logged
// again once an address has dropped below its cap.
void ConnectionGate::release(Conn& conn) {
    if (conn.fd < 0) return;
    close(conn.fd);
    conn.fd = -1;
    std::lock_guard lock(mutex_);
    --total_;
    capped_.erase("*");
    auto it = perAddress_.find(conn.address);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
    capped_.erase(conn.address);
}

// Judges from the buffered bytes whether the request at their start is whole. It changes nothing
// and starts afresh each time, so it can be asked again after every read.
ConnectionGate::Arrival ConnectionGate::arrival(const std::string& b) const {
    const auto end = b.find("\r\n\r\n");
    if (end == std::string::npos)
        return b.size() > options_.maxHeadBytes ? Arrival::HeadTooLarge : Arrival::Waiting;
    if (end + 4 > options_.maxHeadBytes) return Arrival::HeadTooLarge;
    // Two bytes past end keep the last header's line break, which headerValue needs to find where
    // that value stops.
    const std::string head = lower(b.substr(0, end + 2));
    const size_t body = b.size() - (end + 4);
    // A client that waits for "100 Continue" sends its body only once answered: the worker
    // reads it, by the same deadline.
    if (headerValue(head, "expect") == "100-continue") return Arrival::Complete;
    if (!headerValue(head, "transfer-encoding").empty()) {
        // The search starts at the head's own closing line breaks, so a chunked body that consists
        // of the final chunk alone is found too.
        if (b.find("\r\n0\r\n\r\n", end) != std::string::npos) return Arrival::Complete;
        return body > options_.maxBodyBytes ? Arrival::BodyTooLarge : Arrival::Waiting;
    }
    const std::string length = headerValue(head, "content-length");
    if (length.empty()) return Arrival::Complete;
    size_t declared = 0;
    auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
    // A length that is not a number is the HTTP layer's to refuse.
    if (ec != std::errc() || ptr != length.data() + length.size()) return Arrival::Complete;
    if (declared > options_.maxBodyBytes) return Arrival::BodyTooLarge;
    // With a declared length of 10, 7 bytes keep waiting and 12 are complete; the 2 extra belong
    // to the next request and stay in the buffer.
    return body >= declared ? Arrival::Complete : Arrival::Waiting;
}

// Drains the socket into the connection's buffer. When the client has closed or the read fails,
// the connection is released and its fd of -1 tells pollLoop to drop the entry.
void ConnectionGate::readFrom(Conn& conn) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = recv(conn.fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            if (conn.idle) {
                conn.idle = false;
                conn.deadline = Clock::now() + seconds(options_.requestSeconds);
            }
            conn.buffer.append(chunk, static_cast<size_t>(n));
            // Bounds the memory one client can take: with the defaults, reading stops just past 80
            // KiB. With that much buffered, arrival no longer answers Waiting, so the connection
            // leaves waiting_ in the same pass.
            if (conn.buffer.size() > options_.maxHeadBytes + options_.maxBodyBytes) break;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        // Closed by the client, or broken.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, conn.fd, nullptr);
        release(conn);
        return;
    }
}

void ConnectionGate::dispatch(Conn conn) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(conn));
    }
    readyChanged_.notify_one();
}

void ConnectionGate::pollLoop() {
    std::vector<epoll_event> events(256);
    for (;;) {
        // Sleep until the nearest deadline, and at most a second.
        auto now = Clock::now();
        auto wait = std::chrono::milliseconds(1000);
        for (const auto& [fd, c] : waiting_) {
            // The cast drops fractions of a millisecond, so one is added: 0.4 ms left becomes a
            // wait of 1, not 0. Otherwise the loop would spin just before a deadline.
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      c.deadline - now + std::chrono::milliseconds(1)));
        }
        const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                                 static_cast<int>(std::max<long long>(0, wait.count())));
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        // Descriptors are kept rather than iterators, because adding connections to waiting_ may
        // rehash it and invalidate them.
        std::vector<int> touched;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                uint64_t count;
                // Reading resets the counter, or epoll would report it again at once. It comes
                // before the swap, so a connection queued after the swap raises a fresh wake-up.
                [[maybe_unused]] auto r = read(wake_, &count, sizeof count);
                std::vector<Conn> taken;
                {
                    std::lock_guard lock(mutex_);
                    taken.swap(incoming_);
                }
                for (auto& c : taken) {
                    epoll_event ev{};
                    ev.events = EPOLLIN | EPOLLRDHUP;
                    ev.data.fd = c.fd;
                    epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
                    const int cfd = c.fd;
                    waiting_[cfd] = std::move(c);
                    // A kept-alive connection may already hold its next request.
                    touched.push_back(cfd);
                }
                continue;
            }
            auto it = waiting_.find(fd);
            if (it == waiting_.end()) continue;
            readFrom(it->second);
            if (it->second.fd < 0) {
                waiting_.erase(it);
                continue;
            }
            touched.push_back(fd);
        }
        for (int fd : touched) {
            auto it = waiting_.find(fd);
            if (it == waiting_.end() || it->second.buffer.empty()) continue;
            const Arrival a = arrival(it->second.buffer);
            if (a == Arrival::Waiting) continue;
            // The socket leaves epoll before a worker gets it; otherwise bytes meant for the
            // worker would keep waking this thread.
            epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            Conn conn = std::move(it->second);
            waiting_.erase(it);
            if (a == Arrival::Complete) {
                dispatch(std::move(conn));
            } else {
                const bool head = a == Arrival::HeadTooLarge;
                answerAndShut(conn.fd, head ? 431 : 413,
                              head ? "Request Header Fields Too Large" : "Payload Too Large",
                              head ? "request head too large" : "body too large");
                release(conn);
            }
        }
        // Deadlines: a request that has not come in time is answered 408; an idle kept-alive
        // connection is just closed.
        now = Clock::now();
        // Deadlines are checked after the arrivals, so a request completed in this pass is
        // dispatched even if its time has just run out.
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            Conn& c = it->second;
            if (c.deadline > now) {
                ++it;
                continue;
            }
            epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
            if (!c.idle)
                answerAndShut(c.fd, 408, "Request Timeout", "the request did not arrive in time");
            release(c);
            it = waiting_.erase(it);
        }
    }
    // Connections still waiting at a stop are closed here without an answer, on the thread that
    // owns them.
    for (auto& [fd, c] : waiting_) release(c);
    waiting_.clear();
}

void ConnectionGate::workLoop() {
    for (;;) {
        Conn conn;
        {
            std::unique_lock lock(mutex_);
            readyChanged_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
            // Requests still in ready_ are left unanswered; stop closes them after the join.
            if (stopping_) return;
            conn = std::move(ready_.front());
            ready_.pop_front();
        }
        // The count includes the request about to be served, so with a limit of 10000 the 10000th
        // is the last, and the connection closes whatever serve_ returns.
        const bool last = ++conn.served >= options_.maxRequestsPerConnection;
        const bool keep = serve_(conn.fd, conn.buffer, conn.deadline, last) && !last;
        if (!keep) {
            release(conn);
            continue;
        }
        // Bytes left over are the start of a further request, which gets the request deadline (5 s
        // by default). With an empty buffer the shorter idle one applies (2 s) until readFrom sees
        // a first byte.
        conn.idle = conn.buffer.empty();
        conn.deadline =
            Clock::now() + seconds(conn.idle ? options_.idleSeconds : options_.requestSeconds);
        hold(std::move(conn));
    }
}

}  // namespace leaderboard

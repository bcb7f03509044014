#include "services/EventSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/Log.h"
#include "platform/AtomicFile.h"

namespace services {

namespace fs = std::filesystem;

namespace {

// Deadlines use the steady clock, so a change of the wall clock neither delays nor hurries a seal
// or a retry.
int64_t steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int openAppend(const fs::path& file) {
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

// A missing or unreadable file counts as 0 bytes.
size_t fileSize(const fs::path& file) {
    std::error_code ec;
    auto n = fs::file_size(file, ec);
    return ec ? 0 : static_cast<size_t>(n);
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts line ends, so a last line without one is not counted.
size_t countLines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Zero padding to 16 digits makes the order of names the order of numbers: batch 7 becomes
// batch-0000000000000007.jsonl and sorts before batch 10.
std::string batchName(uint64_t n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "batch-%016llu.jsonl", static_cast<unsigned long long>(n));
    return buf;
}

bool parseBatchName(const std::string& name, uint64_t& n) {
    unsigned long long v = 0;
    // The length test is 6 for "batch-", 16 digits and 6 for ".jsonl", 28 in all. It keeps other
    // files of the folder, such as the open batch and the dropped count, from passing as batches.
    char tail[8] = {};
    if (name.size() != 28 || std::sscanf(name.c_str(), "batch-%16llu.%5s", &v, tail) != 2 ||
        std::string(tail) != "jsonl")
        return false;
    n = v;
    return true;
}

// The variant's own type decides the JSON type, so numbers stay numbers and only text is quoted.
nlohmann::json paramJson(const EventParam& p) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, p);
}

}  // namespace

std::string randomHexId() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // Each of the four draws gives 32 bits, written as 8 digits from the lowest up: 0x1234abcd
        // becomes "dcba4321".
        uint32_t r = rd();
        for (int k = 0; k < 8; ++k, r >>= 4) id += hex[r & 15];
    }
    return id;
}

// The queue needs a collector address, a folder and a client; lacking one of them, the sink only
// writes the log. The test reads the members, not the moved-from parameters, and so depends on
// their being declared before queueOn_. The threads start in the body, once the members they use
// are ready.
EventSink::EventSink(EventSinkOptions options, EventContext context,
                     std::shared_ptr<platform::IHttpClient> client)
    : options_(std::move(options)),
      context_(std::move(context)),
      client_(std::move(client)),
      queueOn_(!options_.collector.empty() && !options_.queueFolder.empty() && client_) {
    options_.batchSize = std::max<size_t>(1, options_.batchSize);
    writer_ = std::thread([this] { writerLoop(); });
    if (queueOn_) sender_ = std::thread([this] { senderLoop(); });
}

EventSink::~EventSink() {
    {
        std::lock_guard lock(sendMutex_);
        stopSender_ = true;
    }
    sendWake_.notify_all();
    // Joining the sender first means the writer's last seal leaves its batch for the next run, and
    // the writer's final save of the dropped count includes batches the sender saw refused.
    if (sender_.joinable()) sender_.join();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    writerWake_.notify_all();
    writer_.join();
}

void EventSink::push(EventRecord record) {
    bool first;
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() >= kMaxPending) {  // the writer is stuck: count, do not grow
            ++dropped_;
            return;
        }
        first = pending_.empty();
        pending_.push_back(std::move(record));
        // Only accepted records count here; waitWritten compares this number with handled_, so a
        // dropped one must not be waited for.
        ++pushed_;
    }
    // The writer sleeps only when nothing waits: one wake per burst.
    if (first) writerWake_.notify_one();
}

void EventSink::sealSoon() {
    {
        std::lock_guard lock(mutex_);
        sealRequested_ = true;
    }
    writerWake_.notify_one();
}

// The four counters are read one after another, so together they may not show a single instant.
EventSink::Stats EventSink::stats() const {
    return {written_.load(), queued_.load(), dropped_.load(), sent_.load()};
}

// Returns false on a timeout. Handled means the writer is through with the record, even if the
// queue was full or a write failed.
bool EventSink::waitWritten(int timeoutMillis) const {
    std::unique_lock lock(mutex_);
    return writtenWake_.wait_for(lock, std::chrono::milliseconds(timeoutMillis),
                                 [this] { return handled_ >= pushed_; });
}

std::string EventSink::line(const EventRecord& r) {
    nlohmann::json params = nlohmann::json::object();
    for (const auto& [k, v] : r.params) params[k] = paramJson(v);
    nlohmann::ordered_json j;
    j["id"] = r.id.empty() ? context_.session + "-" + std::to_string(++seq_) : r.id;
    j["name"] = r.name;
    j["params"] = std::move(params);
    j["time"] = r.timeMillis;
    j["session"] = context_.session;
    j["device"] = context_.device;
    j["version"] = context_.version;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Runs on the writer thread before its first wait, while the sender still holds back for
// recovered_.
void EventSink::recover() {
    if (!options_.logFile.empty()) {
        std::error_code ec;
        if (!options_.logFile.parent_path().empty())
            fs::create_directories(options_.logFile.parent_path(), ec);
        logFd_ = openAppend(options_.logFile);
        if (logFd_ < 0) engine::logLine("Analytics: cannot open the event log");
        logBytes_ = fileSize(options_.logFile);
    }
    if (!queueOn_) return;
    std::error_code ec;
    fs::create_directories(options_.queueFolder, ec);
    if (auto text = platform::readSmallFile(options_.queueFolder / kDroppedFile, 64)) {
        droppedKept_ = std::strtoull(text->c_str(), nullptr, 10);
        dropped_ = droppedKept_;
    }
    uint64_t queued = 0, sealed = 0;
    for (const auto& path : sealedBatches()) {
        uint64_t n = 0;
        parseBatchName(path.filename().string(), n);
        // Numbering continues above the highest batch found, so a new seal cannot rename over a
        // waiting one.
        nextBatch_ = std::max(nextBatch_, n + 1);
        queued += countLines(readAll(path));
        ++sealed;
    }
    // What an earlier run left open: cut a torn last line, then seal it like any batch.
    const fs::path open = options_.queueFolder / kOpenFile;
    if (fs::exists(open, ec)) {
        std::string text = readAll(open);
        size_t keep = text.rfind('\n');
        // For "a\nb\npar" the last line end is at 3, so 4 bytes are kept and "par" is cut. With no
        // line end at all nothing is kept and the file is removed.
        keep = keep == std::string::npos ? 0 : keep + 1;
        if (keep < text.size()) fs::resize_file(open, keep, ec);
        if (keep == 0) {
            fs::remove(open, ec);
        } else {
            const fs::path target = options_.queueFolder / batchName(nextBatch_++);
            if (::rename(open.c_str(), target.c_str()) == 0) {
                platform::syncFolder(options_.queueFolder);
                queued += countLines(text.substr(0, keep));
                ++sealed;
            }
        }
    }
    queued_ = queued;
    sealed_ = sealed;
}

// Returns the batches oldest first, thanks to the padded names. A folder that cannot be listed
// gives an empty or partial result, not an exception.
std::vector<fs::path> EventSink::sealedBatches() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(options_.queueFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        uint64_t n;
        if (parseBatchName(it->path().filename().string(), n)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void EventSink::appendQueued(const std::string& text, size_t lines) {
    // writeBatch calls this even with nothing left to queue; returning here avoids creating an
    // empty open file and starting its seal timer.
    if (text.empty()) return;
    if (openFd_ < 0) {
        openFd_ = openAppend(options_.queueFolder / kOpenFile);
        // The seal delay runs from the opening of the file, so a steady trickle of events cannot
        // postpone it.
        openedAtMillis_ = steadyMillis();
    }
    if (openFd_ >= 0 && platform::writeAll(openFd_, text)) {
        openLines_ += lines;
        queued_ += lines;
    } else {
        dropped_ += lines;
    }
    if (openLines_ >= options_.batchSize) seal();
}

void EventSink::writeBatch(std::vector<EventRecord>& batch) {
    std::string logText, queueText;
    size_t queuedNow = 0;
    for (const auto& r : batch) {
        std::string l = line(r);
        logText += l;
        if (!queueOn_) continue;
        // queued_ does not yet include the lines gathered in queueText, so they are added for the
        // limit. An event turned away here is still in logText and reaches the log.
        if (queued_.load() + queuedNow >= options_.queueLimit) {
            ++dropped_;
            continue;
        }
        queueText += l;
        // A batch never holds more than its size.
        if (openLines_ + ++queuedNow >= options_.batchSize) {
            // With a batch size of 50, 48 lines already open and 5 new events, the first two are
            // appended and sealed as a full batch, and the other three start the next file.
            appendQueued(queueText, queuedNow);
            queueText.clear();
            queuedNow = 0;
        }
    }
    // The queue before the log: an event seen in the log is safe for the collector too.
    appendQueued(queueText, queuedNow);
    if (logFd_ >= 0 && !logText.empty()) {
        // An empty log is never rotated, so a single burst larger than the limit is written whole
        // instead of pushing out the earlier log for nothing.
        if (logBytes_ + logText.size() > options_.maxLogBytes && logBytes_ > 0) {
            // Keep one earlier log; the queue, not the log, is what the collector needs.
            ::fsync(logFd_);
            ::close(logFd_);
            auto old = options_.logFile;
            old += ".1";
            ::rename(options_.logFile.c_str(), old.c_str());
            logFd_ = openAppend(options_.logFile);
            logBytes_ = 0;
        }
        if (logFd_ >= 0 && platform::writeAll(logFd_, logText)) {
            logBytes_ += logText.size();
            written_ += batch.size();
        }
    }
}

void EventSink::seal() {
    if (openFd_ < 0) return;
    ::fsync(openFd_);
    ::close(openFd_);
    // Clearing the descriptor makes the next append open a fresh file; it also tells the writer
    // loop that no seal is due.
    openFd_ = -1;
    const fs::path open = options_.queueFolder / kOpenFile;
    const fs::path target = options_.queueFolder / batchName(nextBatch_++);
    if (openLines_ > 0 && ::rename(open.c_str(), target.c_str()) == 0) {
        platform::syncFolder(options_.queueFolder);
        ++sealed_;
        wakeSender();
    }
    openLines_ = 0;
    keepDropped();
}

void EventSink::wakeSender() {
    { std::lock_guard lock(sendMutex_); }  // a sender between its test and its wait sees it
    sendWake_.notify_one();
}

// Called on the writer thread only. The remembered value changes only after a successful write, so
// a failed save is tried again at the next seal or at the end.
void EventSink::keepDropped() {
    const uint64_t d = dropped_.load();
    if (!queueOn_ || d == droppedKept_) return;
    if (platform::writeFileAtomically(options_.queueFolder / kDroppedFile, std::to_string(d)))
        droppedKept_ = d;
}

void EventSink::writerLoop() {
    recover();
    // Set only after recover has stored its counts; the sender changes the same counts when it
    // removes a batch.
    recovered_ = true;
    wakeSender();
    std::vector<EventRecord> batch;
    for (;;) {
        bool stop, sealNow;
        {
            std::unique_lock lock(mutex_);
            auto ready = [this] { return stop_ || sealRequested_ || !pending_.empty(); };
            // With a batch open the sleep ends when its seal is due, at once if that has passed;
            // otherwise only an event, a seal request or the stop ends it.
            if (openFd_ >= 0) {
                const int64_t due = openedAtMillis_ + options_.sealMillis;
                writerWake_.wait_for(
                    lock, std::chrono::milliseconds(std::max<int64_t>(0, due - steadyMillis())),
                    ready);
            } else {
                writerWake_.wait(lock, ready);
            }
            // The swap keeps the lock short and gives the emptied vector back for reuse. The stop
            // flag is read under the same lock, so everything handed over before it is written
            // before the loop ends.
            batch.swap(pending_);
            stop = stop_;
            sealNow = sealRequested_;
            sealRequested_ = false;
        }
        if (!batch.empty()) {
            const size_t n = batch.size();
            writeBatch(batch);
            batch.clear();
            {
                std::lock_guard lock(mutex_);
                handled_ += n;
            }
            writtenWake_.notify_all();
        }
        // Sealing comes after the write, so a seal request also covers the events taken in the
        // same round.
        if (openFd_ >= 0 &&
            (stop || sealNow || steadyMillis() >= openedAtMillis_ + options_.sealMillis))
            seal();
        if (stop) break;
    }
    keepDropped();
    if (logFd_ >= 0) {
        ::fsync(logFd_);
        ::close(logFd_);
    }
}

void EventSink::senderLoop() {
    int attempts = 0;
    int64_t retryAt = 0;
    for (;;) {
        {
            // Woken by a seal; otherwise the folder is looked at twice a second.
            std::unique_lock lock(sendMutex_);
            auto ready = [&] {
                return stopSender_.load() ||
                       (recovered_.load() && sealed_.load() > 0 && steadyMillis() >= retryAt);
            };
            const int64_t wait = retryAt > steadyMillis() ? retryAt - steadyMillis() : 500;
            sendWake_.wait_for(lock, std::chrono::milliseconds(wait), ready);
            if (stopSender_) return;
            // The wait can also end by its timeout, with recovery unfinished or a retry not yet
            // due.
            if (!recovered_.load() || steadyMillis() < retryAt) continue;
        }
        auto batches = sealedBatches();
        // The folder is the truth; this corrects the count that lets the wait end early.
        sealed_ = batches.size();
        if (batches.empty()) continue;
        const fs::path file = batches.front();
        const std::string text = readAll(file);
        const size_t lines = countLines(text);
        std::string body = "{\"dropped\":" + std::to_string(dropped_.load()) + ",\"events\":[";
        size_t valid = 0, start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string_view l(text.data() + start, end - start);
            // Damaged lines are left out, because one of them would make the whole body invalid
            // JSON. If no valid line remains, nothing is posted and the file is simply removed.
            if (!l.empty() && nlohmann::json::accept(l)) {
                if (valid++) body += ',';
                body += l;
            }
            start = end + 1;
        }
        body += "]}";
        bool done = valid == 0;
        bool refused = false;
        if (!done) {
            platform::HttpRequest req;
            req.url = options_.collector;
            req.method = "POST";
            req.body = std::move(body);
            req.headers = {"Content-Type: application/json"};
            req.timeoutMillis = options_.timeoutMillis;
            req.maxResponseBytes = 64 * 1024;
            // The client is given the stop flag so that shutdown need not sit out the whole
            // timeout.
            platform::HttpResponse r = client_->send(req, &stopSender_);
            if (stopSender_) return;  // sent again next run; the ids keep it once
            done = r.ok();
            // Only a batch the collector calls malformed is given up; anything else (a wrong
            // key, a missing page) may be mended on its side, so the batch waits for that.
            refused = r.error.empty() && (r.status == 400 || r.status == 413 || r.status == 422);
            if (!done && !refused) {
                ++attempts;
                // The wait doubles with each failure in a row: with the defaults 1000, 2000, 4000
                // and so on to 32000, then 64000 capped to 60000 ms.
                int64_t wait = options_.retryBaseMillis;
                for (int i = 1; i < attempts && wait < options_.retryMaxMillis; ++i) wait *= 2;
                wait = std::min<int64_t>(wait, options_.retryMaxMillis);
                retryAt = steadyMillis() + wait;
                engine::logLine("Analytics: the collector did not take a batch (" +
                                (r.error.empty() ? "status " + std::to_string(r.status) : r.error) +
                                "); trying again in " + std::to_string(wait) + " ms");
                // The file stays, and as the oldest it is picked again, so later batches wait
                // behind it.
                continue;
            }
            if (refused)
                engine::logLine("Analytics: the collector refused a batch (status " +
                                std::to_string(r.status) + "); its events are dropped");
        }
        std::error_code ec;
        fs::remove(file, ec);
        platform::syncFolder(options_.queueFolder);
        // Recovery and the writer counted lines, so lines are subtracted, not valid events. The
        // minimum keeps the unsigned counter from wrapping below zero.
        queued_ -= std::min<uint64_t>(queued_.load(), lines);
        if (sealed_.load() > 0) --sealed_;
        if (refused)
            dropped_ += lines;
        else
            sent_ += valid;
        // A batch that is dealt with ends the back-off, and the next one may go out at once.
        attempts = 0;
        retryAt = 0;
    }
}

}  // namespace services

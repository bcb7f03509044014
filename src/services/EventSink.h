#pragma once
// Where an analytics backend's events go: one JSON line each in a log file of the data
// folder and, when a collector is configured, a bounded queue on disk that a sender posts
// to the collector in batches. All file and network work happens on the sink's own threads;
// the main thread only hands records over.
//
// The queue survives a kill: events are appended to `open.jsonl` in the queue folder as they
// come, and a batch is sealed by renaming it to `batch-N.jsonl` (after an fsync); a start
// seals what an earlier run left open. A batch file is deleted only once the collector
// accepted it, so a kill while posting sends that batch again: the collector tells the copies
// apart by the events' ids.
//
// Collector protocol: POST, Content-Type application/json, body
//   {"dropped": D, "events": [EVENT, ...]}
// where every EVENT is one line of the log ({"id", "name", "params", "time", "session",
// "device", "version"}), "id" is unique per event across runs and installs, and D is the
// number of events this install dropped so far (its queue was full, or a batch was refused).
// Any 2xx answer accepts the batch; 400, 413 and 422 refuse it for good (its events count as
// dropped); every other answer and every network failure is retried with back-off.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Http.h"

namespace services {

/// A parameter value as the analytics services take it.
using EventParam = std::variant<std::string, int64_t, double>;
using EventParams = std::vector<std::pair<std::string, EventParam>>;

/// One event handed to a sink.
struct EventRecord {
    EventRecord(std::string name = {}, EventParams params = {}, int64_t timeMillis = 0,
                std::string id = {})
        : name(std::move(name)),
          params(std::move(params)),
          timeMillis(timeMillis),
          id(std::move(id)) {}
    std::string name;
    EventParams params;
    int64_t timeMillis = 0;
    /// Its id when it has one of its own that must stay the same when it is handed over
    /// again (a crash report); empty: a fresh one.
    std::string id;
};

/// What every line of a sink says besides the event itself.
struct EventContext {
    std::string session;  ///< this run
    std::string device;
    std::string version;
};

struct EventSinkOptions {
    std::filesystem::path logFile;  ///< one line per event; the previous one kept as .1
    size_t maxLogBytes = 8 << 20;
    std::string collector;  ///< http(s) address; empty: no queue and no sending
    std::filesystem::path queueFolder;
    size_t queueLimit = 10000;  ///< events waiting for the collector, at most
    size_t batchSize = 50;
    int sealMillis = 2000;     ///< a batch waits no longer than this for more events
    int timeoutMillis = 5000;  ///< of one POST
    int retryBaseMillis = 1000;
    int retryMaxMillis = 60000;
};

class EventSink {
  public:
    EventSink(EventSinkOptions options, EventContext context,
              std::shared_ptr<platform::IHttpClient> client);
    /// Writes what was handed over, seals the open batch and stops; a post in flight is
    /// abandoned and sent again next run.
    ~EventSink();
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    /// Hand an event over (main thread; a lock and a move).
    void push(EventRecord record);
    /// Seal the open batch now so the sender takes it (the app goes to the background).
    void sealSoon();

    struct Stats {
        uint64_t written = 0;  ///< lines written to the log in this run
        uint64_t queued = 0;   ///< events on disk waiting for the collector
        uint64_t dropped = 0;  ///< events this install dropped (queue full or refused)
        uint64_t sent = 0;     ///< events the collector accepted in this run
    };
    Stats stats() const;
    /// Wait (at most `timeoutMillis`) until everything handed over is written; for tests and
    /// tools, never the main thread of a playing game.
    bool waitWritten(int timeoutMillis) const;

    static constexpr const char* kOpenFile = "open.jsonl";
    /// Events handed over but not yet written, at most; more are dropped and counted.
    static constexpr size_t kMaxPending = 100000;
    static constexpr const char* kDroppedFile = "dropped";

  private:
    void writerLoop();
    void senderLoop();
    void recover();
    void writeBatch(std::vector<EventRecord>& batch);
    void appendQueued(const std::string& text, size_t lines);
    void seal();
    void keepDropped();
    void wakeSender();
    std::string line(const EventRecord& r);
    std::vector<std::filesystem::path> sealedBatches() const;

    EventSinkOptions options_;
    EventContext context_;
    std::shared_ptr<platform::IHttpClient> client_;
    const bool queueOn_;

    // Hand-over from the main thread.
    mutable std::mutex mutex_;
    std::condition_variable writerWake_;
    mutable std::condition_variable writtenWake_;
    std::vector<EventRecord> pending_;
    uint64_t pushed_ = 0;
    uint64_t handled_ = 0;  ///< records the writer has dealt with
    bool sealRequested_ = false;
    bool stop_ = false;

    // The writer's own (its thread only).
    int logFd_ = -1;
    size_t logBytes_ = 0;
    int openFd_ = -1;
    size_t openLines_ = 0;
    int64_t openedAtMillis_ = 0;
    uint64_t nextBatch_ = 1;
    uint64_t seq_ = 0;
    uint64_t droppedKept_ = 0;

    // Shared between the threads.
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> queued_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> sealed_{0};
    std::atomic<bool> recovered_{false};
    std::atomic<bool> stopSender_{false};
    std::mutex sendMutex_;
    std::condition_variable sendWake_;

    std::thread writer_;
    std::thread sender_;
};

/// A random identifier of 32 hexadecimal digits.
std::string randomHexId();

}  // namespace services

#pragma once
// Sends the crash reports an earlier run left in the report folder to the crash endpoint,
// through a disk queue of its own with the event collector's guarantees (see EventSink): at
// least once, nothing lost across kills.
//
// A report is handed to the queue with its own id ("crash-" and the report's id) and removed
// from the report folder once the queue holds it; the queue deletes it once the endpoint took
// it. A kill between the two hands it over again next start, under the same id, so the
// endpoint keeps it once. A report that cannot be read, is too large or is not a report is
// set aside (renamed with ".damaged") with a log line; it is never sent and never read again.
//
// Each report reaches the endpoint as one event named "crash_report" whose parameters are
// "report" (the report's JSON text), "signal" and "crashVersion" (the version that crashed).
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/Http.h"
#include "services/EventSink.h"

namespace services {

struct CrashDeliveryOptions {
    std::filesystem::path reportFolder;
    /// `collector` is the crash endpoint; `queueFolder` the queue's own folder.
    EventSinkOptions queue;
    size_t maxReportBytes = 1 << 20;
    /// Reports handed over in one start, at most; the rest wait for the next.
    size_t maxReports = 20;
};

class CrashReportDelivery {
  public:
    static constexpr const char* kEventName = "crash_report";
    static constexpr const char* kDamagedSuffix = ".damaged";

    /// Starts the queue and a thread that hands the waiting reports over.
    CrashReportDelivery(CrashDeliveryOptions options, EventContext context,
                        std::shared_ptr<platform::IHttpClient> client);
    /// Finishes the hand-over, then stops the queue (a post in flight goes again next run).
    ~CrashReportDelivery();
    CrashReportDelivery(const CrashReportDelivery&) = delete;
    CrashReportDelivery& operator=(const CrashReportDelivery&) = delete;

    const EventSink& queue() const { return *sink_; }

  private:
    void handOver();

    CrashDeliveryOptions options_;
    std::unique_ptr<EventSink> sink_;
    std::thread worker_;
};

}  // namespace services

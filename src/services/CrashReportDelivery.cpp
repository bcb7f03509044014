#include "services/CrashReportDelivery.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/Log.h"
#include "platform/AtomicFile.h"
#include "platform/CrashHandler.h"

namespace services {

namespace fs = std::filesystem;

namespace {

bool isHexId(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void setAside(const fs::path& file, const std::string& why) {
    engine::logLine("Crash reports: " + file.filename().string() + " " + why + "; set aside");
    fs::path aside = file;
    aside += CrashReportDelivery::kDamagedSuffix;
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) fs::remove(file, ec);
}

}  // namespace

CrashReportDelivery::CrashReportDelivery(CrashDeliveryOptions options, EventContext context,
                                         std::shared_ptr<platform::IHttpClient> client)
    : options_(std::move(options)) {
    // One report per post: a report is large, and one bad answer holds back no other.
    options_.queue.batchSize = 1;
    options_.queue.logFile.clear();
    sink_ = std::make_unique<EventSink>(options_.queue, std::move(context), std::move(client));
    worker_ = std::thread([this] { handOver(); });
}

CrashReportDelivery::~CrashReportDelivery() {
    worker_.join();
}

void CrashReportDelivery::handOver() {
    std::vector<fs::path> reports;
    std::error_code ec;
    for (fs::directory_iterator it(options_.reportFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.front() == '.' && name.ends_with(".tmp")) {
            // A crash that could not finish its report; what it holds may be torn.
            setAside(it->path(), "was left half written");
        } else if (name.starts_with(platform::CrashHandler::kPrefix) && name.ends_with(".json")) {
            reports.push_back(it->path());
        }
    }
    std::sort(reports.begin(), reports.end());
    if (reports.size() > options_.maxReports) reports.resize(options_.maxReports);

    std::vector<fs::path> handed;
    for (const fs::path& file : reports) {
        std::error_code sizeError;
        const auto size = fs::file_size(file, sizeError);
        if (sizeError) continue;  // gone meanwhile
        if (size > options_.maxReportBytes) {
            setAside(file, "is too large (" + std::to_string(size) + " bytes)");
            continue;
        }
        auto text = platform::readSmallFile(file, options_.maxReportBytes);
        if (!text) {
            setAside(file, "cannot be read");
            continue;
        }
        const auto report = nlohmann::json::parse(*text, nullptr, false);
        if (!report.is_object() || report.value("format", 0) != 1 || !report.contains("id") ||
            !report["id"].is_string() || !isHexId(report["id"].get<std::string>())) {
            setAside(file, "is not a crash report");
            continue;
        }
        auto textOf = [&](const char* key) {
            auto it = report.find(key);
            return it != report.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const auto time = report.find("time");
        EventParams params{
            {"report", *text}, {"signal", textOf("signal")}, {"crashVersion", textOf("version")}};
        sink_->push({kEventName, std::move(params),
                     time != report.end() && time->is_number_integer() ? time->get<int64_t>() : 0,
                     "crash-" + report["id"].get<std::string>()});
        handed.push_back(file);
    }
    if (handed.empty()) return;
    // Removed only once the queue holds them; a kill before that hands them over again.
    if (!sink_->waitWritten(30000)) return;
    for (const fs::path& file : handed) fs::remove(file, ec);
    platform::syncFolder(options_.reportFolder);
    engine::logLine("Crash reports: " + std::to_string(handed.size()) +
                    " waiting for the crash endpoint");
}

}  // namespace services

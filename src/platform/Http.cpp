/*
 * Performs HTTP and file requests with libcurl, either directly or on a background thread.
 * CurlHttpClient::send blocks until the transfer ends and reports failure through the error text.
 * HttpWorker feeds it queued jobs one at a time, in order, and passes each answer to the main
 * thread through a ticket reserved when the job was queued. The worker's stop flag doubles as the
 * cancel flag of the running transfer, so destruction need not wait for a full timeout.
 */
#include "platform/Http.h"

#include <SDL.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/MainThreadQueue.h"

namespace platform {

namespace {

// curl's global setup must happen once before any handle is used, and send may be called from
// several threads; call_once makes the others wait until it is done.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string body;
    size_t limit = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A body of exactly limit bytes is accepted. With a limit of 100 and 90 bytes held, a block of
    // 11 is refused whole.
    if (t->body.size() + n > t->limit) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A nonzero result makes curl abort. curl calls this during quiet spells too, so a stalled
    // transfer can still be cancelled.
    return t->cancel && t->cancel->load() ? 1 : 0;
}

// Turns the scheme bits into the comma-separated list curl expects; http and https together give
// "http,https".
std::string protocolList(unsigned schemes) {
    std::string s;
    auto add = [&s](const char* p) {
        if (!s.empty()) s += ',';
        s += p;
    };
    if (schemes & kSchemeHttp) add("http");
    if (schemes & kSchemeHttps) add("https");
    if (schemes & kSchemeFile) add("file");
    return s;
}

}  // namespace

unsigned schemeOf(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return 0;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "http") return kSchemeHttp;
    if (scheme == "https") return kSchemeHttps;
    if (scheme == "file") return kSchemeFile;
    return 0;
}

HttpResponse CurlHttpClient::send(const HttpRequest& request, const std::atomic<bool>* cancel) {
    HttpResponse out;
    const unsigned scheme = schemeOf(request.url);
    // Tested before curl is touched: the scheme must be both known and among those this request
    // permits.
    if (scheme == 0 || !(scheme & request.schemes)) {
        out.error = "scheme not allowed";
        return out;
    }
    if (request.method != "GET" && request.method != "POST") {
        out.error = "method not supported";
        return out;
    }
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "no HTTP client";
        return out;
    }
    Transfer t;
    t.limit = request.maxResponseBytes;
    t.cancel = cancel;
    // curl reads a timeout of 0 as no limit, so zero and negative values become 1 ms.
    const long timeout = std::max(1, request.timeoutMillis);
    // Redirects never lead to a file, whatever the first address was.
    const std::string protocols = protocolList(request.schemes);
    const std::string redirects = protocolList(request.schemes & (kSchemeHttp | kSchemeHttps));

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Without this curl may use signals for timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols.c_str());
    // Otherwise curl keeps its default of not following, and a 3xx answer comes back as an
    // ordinary status.
    if (!redirects.empty() && request.maxRedirects > 0) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirects.c_str());
    }
    // Stops early when the size is announced in advance; onData enforces the same limit when it is
    // not.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.maxResponseBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Progress reporting is off by default, and onProgress would never be called without this
    // line.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zorbly");
    curl_slist* headers = nullptr;
    for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps only the pointer, so request.body must stay unchanged until the transfer
        // ends. The explicit size lets the body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // The status has to be read before the handle is cleaned up. The header list is likewise freed
    // only after the transfer, as curl does not copy it.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    // Reasons never repeat the address: it may carry an account's key.
    switch (rc) {
        case CURLE_OK:
            break;
        case CURLE_OPERATION_TIMEDOUT:
            out.error = "timed out";
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            out.error = "too many redirects";
            break;
        case CURLE_FILESIZE_EXCEEDED:
            out.error = "answer too large";
            break;
        case CURLE_WRITE_ERROR:
            // onData's refusal reaches us as a plain write error; the flag tells an oversized
            // answer from other causes.
            out.error = t.tooLarge ? "answer too large" : "write error";
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            out.error = "cancelled";
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            out.error = "scheme not allowed";
            break;
        default:
            out.error = curl_easy_strerror(rc);
            break;
    }
    if (!out.error.empty()) return out;
    // HTTP failures such as 404 are not errors here: they arrive with a status, a body and an
    // empty error text. A file has no status, so it reports 0.
    out.status = scheme == kSchemeFile ? 0 : static_cast<int>(status);
    out.body = std::move(t.body);
    return out;
}

HttpWorker::HttpWorker(std::shared_ptr<IHttpClient> client)
    : client_(std::move(client)), alive_(std::make_shared<bool>(true)) {
    // Started in the body, when the members that run uses have already been constructed.
    thread_ = std::thread([this] { run(); });
}

HttpWorker::~HttpWorker() {
    *alive_ = false;  // answers already posted find their owner gone
    {
        // Setting the flag under the lock keeps the worker from missing the wake-up between
        // testing its condition and going to sleep. Jobs not yet begun give up their tickets here.
        std::lock_guard lock(mutex_);
        stop_ = true;
        for (Job& job : jobs_) job.queue->cancel(job.ticket);
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void HttpWorker::send(HttpRequest request, std::shared_ptr<engine::MainThreadQueue> queue,
                      std::function<void(HttpResponse)> onMain,
                      std::function<void(HttpResponse&)> onWorker) {
    {
        std::lock_guard lock(mutex_);
        // Reserved before queue is moved into the job, and under the lock so that tickets and jobs
        // keep the same order.
        const auto ticket = queue->reserve();
        jobs_.push_back(
            {std::move(request), std::move(queue), std::move(onMain), std::move(onWorker), ticket});
    }
    wake_.notify_one();
}

void HttpWorker::run() {
    // A step on this thread may decode with SDL (promotion icons), whose error text lives in
    // per-thread storage that SDL frees only when asked.
    struct ThreadStorage {
        ~ThreadStorage() { SDL_TLSCleanup(); }
    } storage;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The condition also covers spurious wake-ups and jobs queued before the thread first
            // waits.
            wake_.wait(lock, [this] { return stop_.load() || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so callers can queue more jobs during a long transfer.
        HttpResponse response = client_->send(job.request, &stop_);
        if (job.onWorker && !stop_) job.onWorker(response);
        if (stop_) {
            // This job has already left jobs_, so the destructor cannot cancel its ticket for us.
            job.queue->cancel(job.ticket);
            return;
        }
        // `alive_` is read and cleared on the main thread only.
        job.queue->fulfil(job.ticket, [alive = alive_, fn = std::move(job.onMain),
                                       r = std::move(response)]() mutable {
            // The closure shares ownership of the flag, so it can still be read after the worker
            // is destroyed.
            if (*alive) fn(std::move(r));
        });
    }
}

}  // namespace platform

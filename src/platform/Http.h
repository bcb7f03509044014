#pragma once
// HTTP (and local file) requests through libcurl. Every request has a time-out, a limit on
// the size of the answer, a limit on redirects and a list of the schemes its caller allows,
// so a hostile or broken server can neither hang a worker nor fill memory. Requests block:
// run them on a worker (`HttpWorker`), never on the main thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class MainThreadQueue;
}

namespace platform {

/// Schemes a request may use; redirects may only ever lead to http or https.
enum HttpScheme : unsigned { kSchemeHttp = 1, kSchemeHttps = 2, kSchemeFile = 4 };

struct HttpRequest {
    std::string url;
    std::string method = "GET";        ///< GET or POST
    std::string body;                  ///< sent with POST
    std::vector<std::string> headers;  ///< "Name: value"
    int timeoutMillis = 5000;          ///< the whole request, connection included
    size_t maxResponseBytes = 1 << 20;
    int maxRedirects = 3;
    unsigned schemes = kSchemeHttp | kSchemeHttps;
};

struct HttpResponse {
    /// Empty when the transfer completed (whatever the status); otherwise a short reason
    /// ("timed out", "answer too large", "scheme not allowed", ...).
    std::string error;
    int status = 0;  ///< the HTTP status; 0 for files and failed transfers
    std::string body;
    /// The transfer completed and, over HTTP, the status is 2xx.
    bool ok() const { return error.empty() && (status == 0 || (status >= 200 && status < 300)); }
};

/// Something that performs requests; tests and other services may stand in their own.
class IHttpClient {
  public:
    virtual ~IHttpClient() = default;
    /// Perform `request`, blocking the calling thread. Gives up early once `cancel` is set.
    virtual HttpResponse send(const HttpRequest& request,
                              const std::atomic<bool>* cancel = nullptr) = 0;
};

/// The libcurl client. Safe to use from several threads at once.
class CurlHttpClient : public IHttpClient {
  public:
    HttpResponse send(const HttpRequest& request,
                      const std::atomic<bool>* cancel = nullptr) override;
};

/// The scheme of `url` as one of HttpScheme, or 0 when it has none we know.
unsigned schemeOf(const std::string& url);

/// One worker thread that runs requests in order and hands each answer to the main thread at
/// the place the request reserved in its queue (see MainThreadQueue: a headless world sees it
/// at the next frame, always).
/// Destroying it cancels what is in flight and drops what waits; their callbacks never run.
class HttpWorker {
  public:
    explicit HttpWorker(std::shared_ptr<IHttpClient> client);
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    /// Queue `request`; `onMain` gets the answer on the main thread through `queue`.
    /// `onWorker`, when given, first sees the answer on this worker's thread: decoding and
    /// checking belong there, so the main thread's frame only takes the verdict. It must not
    /// touch game state.
    void send(HttpRequest request, std::shared_ptr<engine::MainThreadQueue> queue,
              std::function<void(HttpResponse)> onMain,
              std::function<void(HttpResponse&)> onWorker = {});

  private:
    struct Job {
        HttpRequest request;
        std::shared_ptr<engine::MainThreadQueue> queue;
        std::function<void(HttpResponse)> onMain;
        std::function<void(HttpResponse&)> onWorker;
        uint64_t ticket = 0;  ///< the answer's place in the main-thread queue
    };
    void run();

    std::shared_ptr<IHttpClient> client_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> stop_{false};
    std::shared_ptr<bool> alive_;
    std::thread thread_;
};

}  // namespace platform

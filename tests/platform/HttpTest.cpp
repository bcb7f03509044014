// The HTTP client against a loopback server: what a good, a slow, a huge, a looping and a
// misdirected answer each come back as.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/MainThreadQueue.h"
#include "platform/Http.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

using platform::HttpRequest;
using testing_support::LoopbackServer;

// Every test gets its own server and client. The routes are in place before start(), so no request
// can arrive ahead of its handler.
class Http : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& s = server.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"hi\":1}", "application/json");
        });
        // 800 ms outlasts both users of this route: the 150 ms timeout in TimesOutOnASlowServer
        // and the 50 ms wait in the worker test. Both act while the answer is still pending.
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            res.set_content("late", "text/plain");
        });
        // 300 * 1024 is 307200 bytes, three times the 102400 that get() accepts.
        s.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(300 * 1024, 'x'), "text/plain");
        });
        s.Get("/loop",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/once",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        s.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/missing",
              [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // Header and body come back in one string, so a single comparison shows that both arrived.
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        server.start();
    }

    // Without a third argument file URLs are refused; a test that wants them passes the schemes
    // itself.
    platform::HttpResponse get(const std::string& url, int timeoutMillis = 2000,
                               unsigned schemes = platform::kSchemeHttp | platform::kSchemeHttps) {
        HttpRequest r;
        r.url = url;
        r.timeoutMillis = timeoutMillis;
        r.maxResponseBytes = 100 * 1024;
        r.schemes = schemes;
        return client.send(r);
    }

    LoopbackServer server;
    platform::CurlHttpClient client;
};

TEST_F(Http, AnswersAndRefusals) {
    // The file scheme is included on purpose: the "/tofile" row must be refused because a redirect
    // led there, not because the caller left files out.
    const unsigned all = platform::kSchemeHttp | platform::kSchemeHttps | platform::kSchemeFile;
    struct Case {
        const char* name;
        std::string url;
        unsigned schemes;
        std::string error;  // "" for a completed transfer
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"plain answer", server.url("/hello"), all, "", 200, "{\"hi\":1}"},
        {"one redirect is followed", server.url("/once"), all, "", 200, "{\"hi\":1}"},
        {"an error status completes", server.url("/missing"), all, "", 404, ""},
        {"larger than the limit", server.url("/huge"), all, "answer too large", 0, ""},
        {"redirect loop", server.url("/loop"), all, "too many redirects", 0, ""},
        {"a redirect never leads to a file", server.url("/tofile"), all, "scheme not allowed", 0,
         ""},
        {"files only when the caller allows", "file:///etc/hostname",
         platform::kSchemeHttp | platform::kSchemeHttps, "scheme not allowed", 0, ""},
        {"unknown scheme", "gopher://127.0.0.1/", all, "scheme not allowed", 0, ""},
        {"no server there", "http://127.0.0.1:1/", all, "Couldn't connect to server", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = get(c.url, 2000, c.schemes);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        // The 404 row has an empty error and still is not ok(): a completed transfer and a good
        // answer are separate things.
        EXPECT_EQ(r.ok(), c.error.empty() && c.status == 200);
    }
}

TEST_F(Http, TimesOutOnASlowServer) {
    auto r = get(server.url("/slow"), 150);
    EXPECT_EQ(r.error, "timed out");
    EXPECT_EQ(r.body, "");
}

TEST_F(Http, ReadsAnAllowedFile) {
    testing_support::TempWorld world;
    auto file = world.folder() / "values.json";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the request reads it.
    std::ofstream(file) << "{\"a\":2}";
    auto r = get("file://" + file.string(), 10000, platform::kSchemeFile);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "{\"a\":2}");
}

TEST_F(Http, PostsItsBody) {
    // Filled in by hand because get() sets no method, header or body.
    HttpRequest r;
    r.url = server.url("/echo");
    r.method = "POST";
    r.body = "{\"events\":[]}";
    r.headers = {"Content-Type: application/json"};
    auto answer = client.send(r);
    EXPECT_TRUE(answer.ok()) << answer.error;
    EXPECT_EQ(answer.body, "application/json|{\"events\":[]}");
}

TEST_F(Http, WorkerAnswersOnTheMainThreadOnly) {
    auto queue = std::make_shared<engine::MainThreadQueue>();
    auto shared = std::make_shared<platform::CurlHttpClient>();
    std::string got;
    {
        platform::HttpWorker worker(shared);
        HttpRequest r;
        r.url = server.url("/hello");
        // `got` is captured by reference without a lock, which holds only because the callback
        // runs inside drain() on this thread.
        worker.send(r, queue, [&got](platform::HttpResponse a) { got = a.body; });
        // Waits up to 200 * 10 ms, two seconds, for the answer to be queued. Running out is not a
        // failure here; the comparison after drain() catches it.
        for (int i = 0; i < 200 && queue->size() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(got, "") << "nothing runs before the queue is drained";
        queue->drain();
        EXPECT_EQ(got, "{\"hi\":1}");
    }
    // A worker that goes away with a request in flight stops at once and never answers.
    bool answered = false;
    {
        platform::HttpWorker worker(shared);
        HttpRequest r;
        r.url = server.url("/slow");
        worker.send(r, queue, [&answered](platform::HttpResponse) { answered = true; });
        // Gives the request time to reach the server. The worker is then destroyed at the end of
        // the block, with most of the 800 ms still to go, and the drain below would run an answer
        // had one been queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    queue->drain();
    EXPECT_FALSE(answered);
}

}  // namespace

// The help centre and the policy page, reached from the screens by the buttons' names; the
// help centre's questions from a FAQ address on a loopback server; and the leaderboard view
// opened from home.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/Hook.h"
#include "core/IDailyFeatures.h"
#include "core/ILeaderboard.h"
#include "data/TimeFromEventHelper.h"
#include "engine/Concat.h"
#include "engine/Log.h"
#include "gameplay/BoardFixture.h"
#include "platform/AtomicFile.h"
#include "platform/DeviceId.h"
#include "platform/UrlOpener.h"
#include "screens/OutsideLinks.h"
#include "screens/StateHome.h"
#include "screens/StateManager.h"
#include "social/StateLeaderboard.h"
#include "social/SupportDesk.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

// A Board prepared for the support screens. Its helpers enter the world's scope themselves, so
// tests call them directly between runs.
class Desk : public Board {
  public:
    explicit Desk(const std::string& dir = "", const std::string& config = "")
        : Board(7, false, dir, "", true, config) {
        // The two calls below work on the current world, and outside run and inWorld none is
        // entered, so the scope has to come first.
        engine::World::Scope s(app().world());
        core::provide<IDailyFeatures>(std::make_shared<IDailyFeatures>());
        TimeFromEventHelper::OnEventExecute(StateHome::AUTO_SHOW_SPIN_WHEEL);
    }
    std::vector<std::string> opened() {
        engine::World::Scope s(app().world());
        return platform::openedUrls();
    }
    std::string top() {
        engine::World::Scope s(app().world());
        auto showing = StateManager::instance()->ShowingPopups();
        // The last popup in the list counts as the top one; with nothing showing the result is an
        // empty string, so back is not called on an empty list.
        return showing.empty() ? "" : showing.back()->name();
    }
    /// The questions of the help centre as its list holds them now.
    std::vector<std::string> questions() {
        engine::World::Scope s(app().world());
        // The popup is looked up by name and not among those showing, so the questions can be read
        // before the help centre has been opened, as the restart test does.
        auto* help = static_cast<social::StateHelpCenter*>(
            StateManager::instance()->FindPopup(social::StateHelpCenter::kName));
        std::vector<std::string> out;
        for (const auto& f : help->faqs()) out.push_back(f.first);
        return out;
    }
    /// Let frames pass (and real time, for the worker) until `done`, for at most 5 s.
    template <class F>
    bool frameUntil(F done) {
        // Each turn advances 0.02 s of game time and at least 10 ms of real time. Both matter: the
        // configured latency of 3 s counts in game time and takes about 150 turns, while the
        // worker and the server need real time.
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            run("wait 0.02");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
};

// Read once during static initialisation, before any test builds a world. Just the questions are
// kept, in the form that Desk::questions returns, so the two compare directly.
const std::vector<std::string> kShipped = [] {
    std::vector<std::string> q;
    for (const auto& f : social::LoadShippedFaqs()) q.push_back(f.first);
    return q;
}();

// A FAQ address on a loopback server; the game's data and configuration in a folder of
// their own that outlives one run.
class RemoteFaqs : public ::testing::Test {
  protected:
    RemoteFaqs() : dir(testing_support::makeTempFolder()) {}
    // The server stops before the folder is removed, so requests have ended by the time the files
    // go.
    ~RemoteFaqs() override {
        server.stop();
        std::filesystem::remove_all(dir);
    }
    /// A configuration whose FAQ address is `path` on the server (configurations are read once
    /// per file, so each gets a name of its own).
    std::string config(const std::string& path, double timeoutSeconds = 3) {
        // The counter gives config-0.json, config-1.json and so on within the test's own folder.
        auto file = dir / ("config-" + std::to_string(configs++) + ".json");
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before its path is handed to a game.
        std::ofstream(file) << nlohmann::json{{"faq",
                                               {{"address", server.url(path)},
                                                {"timeoutSeconds", timeoutSeconds}}},
                                              // Answers come 3 s of game time after the ask.
                                              {"network", {{"latencySeconds", 3}}},
                                              {"policy", {{"supportMail", "support@example.com"}}}}
                                   .dump();
        return file.string();
    }
    // This is the folder a Desk receives as its data folder. It is not created here; tests that
    // plant a kept document have to create it first.
    std::filesystem::path data() const { return dir / "data"; }
    std::filesystem::path kept() const { return data() / social::kFaqFileName; }
    // Lines of the FAQ fetch.
    static std::vector<std::string> supportLines(const engine::LogCapture& log) {
        std::vector<std::string> out;
        for (const auto& l : log.lines())
            if (l.rfind("Support:", 0) == 0) out.push_back(l);
        return out;
    }

    std::filesystem::path dir;
    // Handlers may still run after a failed test body has returned: what they use lives here,
    // and the server stops before it goes.
    std::mutex gateMutex;
    // Signals a change of gateOpen, which is read and written under gateMutex.
    std::condition_variable gate;
    bool gateOpen = false;
    testing_support::LoopbackServer server;
    int configs = 0;
};

const char* kRemoteDoc = R"({"faqs":[{"question":"Where are the new levels?","answer":"Soon."},
    {"question":"Can I play offline?","answer":"Yes, always."}]})";

TEST_F(RemoteFaqs, AGoodDocumentReplacesTheShippedOneAndOutlivesARestartOffline) {
    // The answer waits until the help centre is open, to show that an open list stays put.
    server.server().Get("/help/faq.json", [this](const httplib::Request&, httplib::Response& res) {
        // The predicate form returns at once if the gate is already open, so a notification sent
        // before the wait is not lost. The limit of 5 s keeps a test that fails early from
        // blocking the server's stop.
        std::unique_lock lock(gateMutex);
        gate.wait_for(lock, std::chrono::seconds(5), [this] { return gateOpen; });
        res.set_content(kRemoteDoc, "application/json");
    });
    server.start();
    const std::string cfg = config("/help/faq.json");
    engine::LogCapture log;
    {
        Desk g(data().string(), cfg);
        g.run("popup Home\nwait 0.5\ntap Home/OnMailUsClicked\nwait 0.5");
        ASSERT_EQ(g.top(), "HelpCenter");
        // The handler is still held at the gate, so the list can only come from the shipped
        // document.
        EXPECT_EQ(g.questions(), kShipped);
        {
            // The flag changes under the lock, so it cannot slip in between the handler's check
            // and its wait. The notification follows after the lock is released, so the woken
            // handler does not run into it.
            std::lock_guard lock(gateMutex);
            gateOpen = true;
        }
        gate.notify_all();
        // The kept file appears once the answer has been accepted and written, which makes it the
        // sign that the fetch is over.
        ASSERT_TRUE(g.frameUntil([&] { return std::filesystem::exists(kept()); }));
        EXPECT_EQ(g.questions(), kShipped) << "an open list does not change under the finger";
        // Closing and opening again makes the help centre take up the new document. The waits let
        // the popup finish its change before the next tap.
        g.run("tap HelpCenter/OnCloseClicked\nwait 0.8\ntap Home/OnMailUsClicked\nwait 0.5");
        ASSERT_EQ(g.top(), "HelpCenter");
        EXPECT_EQ(g.questions(),
                  (std::vector<std::string>{"Where are the new levels?", "Can I play offline?"}));
    }
    // A left-over .tmp file would mean that the write had not been completed by its rename.
    EXPECT_FALSE(std::filesystem::exists(kept().string() + ".tmp"));

    // The next run is offline: it shows the kept document, and the failed fetch keeps it.
    server.stop();
    {
        Desk g(data().string(), cfg);
        EXPECT_EQ(g.questions(),
                  (std::vector<std::string>{"Where are the new levels?", "Can I play offline?"}));
        // The refused connection is reported with a "Support:" line. Waiting for it makes sure
        // that the checks below look at the state after the failure and not before it.
        ASSERT_TRUE(g.frameUntil([&] { return !supportLines(log).empty(); }));
        EXPECT_EQ(g.questions().size(), 2u);
        EXPECT_TRUE(std::filesystem::exists(kept()));
    }
    // Neither the address nor anything of the document reaches the log.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
        EXPECT_EQ(line.find("/help/faq.json"), std::string::npos) << line;
    }
}

TEST_F(RemoteFaqs, ABadAnswerKeepsWhatWasThereWithOneLogLine) {
    // 48 answers of 1400 characters make 67200 bytes before the questions and the JSON syntax. The
    // document is well formed, so it is its size that gets it refused; the assertion below guards
    // that condition should the limit change.
    const std::string large = [] {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < 48; ++i)
            list.push_back(
                {{"question", engine::Concat("Q", i)}, {"answer", std::string(1400, 'a')}});
        return nlohmann::json{{"faqs", list}}.dump();
    }();
    ASSERT_GT(large.size(), social::kMaxFaqBytes);
    // One bad answer: what the server sends, how long it waits first, and the text expected in the
    // log line.
    struct Case {
        const char* name;
        int status;
        std::string body;
        int delayMillis;
        const char* logged;
    };
    // Shared with the handler: the slow answer may still be made after the test body ends.
    const auto cases = std::make_shared<const std::vector<Case>>(std::vector<Case>{
        {"not JSON", 200, "<html>Help</html>", 0, "holds no questions"},
        {"no questions", 200, R"({"faqs":[]})", 0, "holds no questions"},
        {"questions without answers", 200, R"({"faqs":[{"question":"Q"}]})", 0,
         "holds no questions"},
        {"too large", 200, large, 0, "answer too large"},
        {"status 500", 500, kRemoteDoc, 0, "status 500"},
        {"time-out", 200, kRemoteDoc, 1500, "timed out"},
    });
    server.server().Get(R"(/faq/(\d+))",
                        [cases](const httplib::Request& req, httplib::Response& res) {
                            // The number in the path is the index into the cases, so /faq/4
                            // answers as "status 500". This way one route serves them all.
                            const Case& c = cases->at(std::stoul(req.matches[1].str()));
                            std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMillis));
                            res.status = c.status;
                            res.set_content(c.body, "application/json");
                        });
    server.start();
    const std::string keptDoc = social::FaqDocument({{"Kept question", "Kept answer"}});
    for (size_t i = 0; i < cases->size(); ++i) {
        const Case& c = (*cases)[i];
        // Every case starts from a folder that holds the kept document and nothing else. It must
        // be in place before the Desk is built, which reads it at the start.
        std::filesystem::remove_all(data());
        std::filesystem::create_directories(data());
        ASSERT_TRUE(platform::writeFileAtomically(kept(), keptDoc));
        // A new capture for each case, made before the game starts; lines of an earlier case would
        // otherwise break the count of one.
        engine::LogCapture log;
        // Only the slow answer meets a short time-out; the rest have time on a loaded machine.
        Desk g(data().string(), config("/faq/" + std::to_string(i), c.delayMillis ? 0.3 : 5));
        ASSERT_TRUE(g.frameUntil([&] { return !supportLines(log).empty(); })) << c.name;
        // Some more frames after the first line, so that a second report of the same failure would
        // show up in the count.
        g.run("wait 0.2");
        auto lines = supportLines(log);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << c.name << ": " << lines[0];
        EXPECT_EQ(lines[0].find("127.0.0.1"), std::string::npos) << lines[0];
        EXPECT_EQ(g.questions(), std::vector<std::string>{"Kept question"}) << c.name;
        // Compares the whole content, so rewriting the file in another form would fail as well,
        // even with the same questions in it.
        EXPECT_EQ(platform::readSmallFile(kept(), social::kMaxFaqBytes), keptDoc) << c.name;
    }
}

TEST_F(RemoteFaqs, ADamagedKeptDocumentGivesTheShippedOne) {
    std::filesystem::create_directories(data());
    // The JSON breaks off in the middle of an entry, like a file whose end is lost.
    std::ofstream(kept()) << R"({"faqs":[{"question":)";
    engine::LogCapture log;
    Desk g(data().string());
    EXPECT_EQ(g.questions(), kShipped);
    EXPECT_TRUE(log.contains("Support: the kept questions could not be read"));
}

TEST(SupportDesk, FaqDocuments) {
    EXPECT_GE(social::LoadShippedFaqs().size(), 3u);
    // Five entries, two usable: the empty question, the missing answer and the bare number are
    // each skipped without spoiling their neighbours. Q5 therefore ends up at index 1.
    auto faqs = social::ParseFaqs(R"({"faqs":[{"question":"Q1","answer":"A1"},
        {"question":"","answer":"no question"}, {"question":"Q3"}, 7,
        {"question":"Q5","answer":"A5"}]})");
    ASSERT_EQ(faqs.size(), 2u);
    EXPECT_EQ(faqs[1], social::Faq("Q5", "A5"));
    // Empty text, a list at the top, a number in place of the list and broken syntax all have to
    // give an empty list without throwing.
    for (const char* bad : {"", "[]", "{\"faqs\":3}", "{not json"})
        EXPECT_TRUE(social::ParseFaqs(bad).empty()) << bad;

    // What a list can show is bounded, and a kept list reads back as it was.
    std::vector<social::Faq> many;
    // Five more than the limit. The two entries made too long below drop out, which still leaves
    // three too many, so both the length limits and the count limit come into play. The quotes and
    // the backslash test the escaping on the way through FaqDocument.
    for (size_t i = 0; i < social::kMaxFaqs + 5; ++i)
        many.emplace_back(engine::Concat("Q", i), "A \"quoted\" \\ answer");
    many[0].second = std::string(social::kMaxAnswerBytes + 1, 'a');
    many[1].first = std::string(social::kMaxQuestionBytes + 1, 'q');
    auto read = social::ParseFaqs(social::FaqDocument(many));
    ASSERT_EQ(read.size(), social::kMaxFaqs);
    EXPECT_EQ(read[0], many[2]);
    // Indices 0 and 1 are dropped, so the list covers index 2 up to 2 + kMaxFaqs - 1, which is
    // kMaxFaqs + 1.
    EXPECT_EQ(read.back(), many[social::kMaxFaqs + 1]);

    // A document that only just fits is kept in a form that still fits when read back.
    nlohmann::json full = nlohmann::json::array();
    // The length of 1270 is tuned to land less than 1000 bytes below the size limit. If kMaxFaqs
    // or kMaxFaqBytes changes, the two assertions below fail and this length has to be adjusted.
    for (size_t i = 0; i < social::kMaxFaqs; ++i)
        full.push_back({{"question", engine::Concat("Q", i)}, {"answer", std::string(1270, 'a')}});
    const std::string near = nlohmann::json{{"faqs", full}}.dump();
    ASSERT_LE(near.size(), social::kMaxFaqBytes);
    ASSERT_GT(near.size(), social::kMaxFaqBytes - 1000);
    const auto accepted = social::ParseFaqs(near);
    ASSERT_EQ(accepted.size(), social::kMaxFaqs);
    const std::string kept = social::FaqDocument(accepted);
    // If the kept form grew beyond the limit, a document accepted once would be refused at the
    // next start.
    EXPECT_LE(kept.size(), social::kMaxFaqBytes);
    EXPECT_EQ(social::ParseFaqs(kept), accepted);
}

TEST(SupportDesk, HelpCentreMailAndPolicyFromHome) {
    Desk g;
    g.run("popup Home\nwait 0.5\ntap Home/OnMailUsClicked\nwait 0.5");
    EXPECT_EQ(g.top(), "HelpCenter");
    g.run("tap HelpCenter/OnContactClicked\ntap HelpCenter/OnPolicyClicked\nwait 0.5");
    EXPECT_EQ(g.top(), "Policy");
    g.run("tap Policy/OnReadPolicyClicked\ntap Policy/SendEmail\nwait 0.2");
    auto urls = g.opened();
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0].rfind("mailto:support@example.com?subject=Zorbly%20-%20Feedback&body=", 0),
              0u)
        << urls[0];
    EXPECT_NE(urls[0].find("Version%3A%20" ZORBLY_VERSION), std::string::npos);
    EXPECT_EQ(urls[1], "https://example.com/zorbly/privacy");
    // The page's contact is the pre-filled question about the policy.
    EXPECT_EQ(urls[2].rfind("mailto:support@example.com?subject=Zorbly%20-%20Privacy%20Policy%20"
                            "Question&body=",
                            0),
              0u)
        << urls[2];
    // Its close leaves the help centre under it.
    g.run("tap Policy/OnCloseClicked\nwait 0.5");
    EXPECT_EQ(g.top(), "HelpCenter");
}

// On a system with nothing to open addresses with, every way out of the game says where to go
// by hand instead of doing nothing.
TEST(SupportDesk, WithoutAnOpenerEveryOutsideActionShowsItsAddress) {
    struct Case {
        const char* name;
        const char* reach;  ///< the script that brings the button on screen
        const char* button;
        const char* address;  ///< "" for the share card's file
    } const cases[] = {
        {"rate", "popup RateUs", "RateUs/OnRateClicked",
         "https://store.example.com/store/apps/details?id=com.example.zorbly"},
        {"mail", "popup End", "End/OnMailClick", "support@example.com"},
        {"contact", "popup Home\nwait 0.5\ntap Home/OnMailUsClicked", "HelpCenter/OnContactClicked",
         "support@example.com"},
        {"policy",
         "popup Home\nwait 0.5\ntap Home/OnMailUsClicked\nwait 0.5\ntap HelpCenter/OnPolicyClicked",
         "Policy/OnReadPolicyClicked", "https://example.com/zorbly/privacy"},
        {"policy contact",
         "popup Home\nwait 0.5\ntap Home/OnMailUsClicked\nwait 0.5\ntap HelpCenter/OnPolicyClicked",
         "Policy/SendEmail", "support@example.com"},
        {"more games", "popup MoreGames", "MoreGames/Panel/Card/Content/Games/Game0/ShowGame",
         "https://store.example.com/store/apps/details?id=com.example.tumblewick"},
        {"publisher", "popup MoreGames", "MoreGames/ButtonShowDeleloperPage",
         "https://store.example.com/store/search?q=pub%3A%22Dorvel%22"},
        {"share", "popup End", "End/OnShare1Clicked", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk g;
        g.inWorld([] { platform::setNoOpener(true); });
        g.run(std::string(c.reach) + "\nwait 0.5");
        ASSERT_EQ(g.tryRun(std::string("tap ") + c.button), "");
        g.run("wait 0.2");
        EXPECT_TRUE(g.opened().empty());
        std::string notice = g.inWorld([] { return outside_links::NoticeText(); });
        const size_t firstLine = notice.find('\n');
        ASSERT_NE(firstLine, std::string::npos) << notice;
        std::string shown = notice.substr(firstLine + 1);
        std::erase(shown, '\n');
        if (*c.address)
            EXPECT_EQ(shown, c.address);
        else
            EXPECT_EQ(std::filesystem::path(shown).filename(), "screenshot.png") << shown;
        // It goes by itself after a few seconds.
        g.run("wait 5");
        EXPECT_EQ(g.inWorld([] { return outside_links::NoticeText(); }), "");
    }
}

TEST(SupportDesk, NoAccountValueOrDeviceIdInTheLog) {
    Desk g;
    engine::LogCapture log;
    g.run("popup Home\nwait 0.5\ntap Home/OnMailUsClicked\nwait 0.5");
    g.run("tap HelpCenter/OnContactClicked\ntap HelpCenter/OnPolicyClicked\nwait 0.5");
    g.run("tap Policy/OnReadPolicyClicked\ntap Policy/SendEmail\nwait 0.2");
    ASSERT_EQ(g.opened().size(), 3u);
    const std::string device = g.inWorld([] { return platform::DeviceId::get(); });
    ASSERT_FALSE(device.empty());
    for (const auto& line : log.lines()) {
        for (const std::string& secret :
             {device, std::string("support@example.com"), std::string("example.com/zorbly")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST(SupportDesk, PolicyAddresses) {
    EXPECT_EQ(social::PolicyAddress("https://example.com/my policy page.html"),
              "https://example.com/my%20policy%20page.html");
    testing_support::TempWorld w;
    const std::string mail = social::PolicyMailAddress();
    EXPECT_NE(mail.find("?subject=Zorbly%20-%20Privacy%20Policy%20Question&body="),
              std::string::npos);
    // In a mailto address a plus sign is a plus sign and not a space, so spaces have to be written
    // as %20.
    EXPECT_EQ(mail.find('+'), std::string::npos);
    EXPECT_EQ(mail.find(' '), std::string::npos);
}

TEST(Leaderboard, ViewShowsBothModesFromTheLocalBoards) {
    Desk g;
    g.run("popup Home\nwait 0.5\ntap Home/OnLeaderboardClicked\nwait 0.5");
    ASSERT_EQ(g.top(), "Leaderboard");
    auto* view = [&] {
        engine::World::Scope s(g.app().world());
        return static_cast<social::StateLeaderboard*>(
            StateManager::instance()->ShowingPopups().back());
    }();
    EXPECT_TRUE(view->RowTexts().empty());
    EXPECT_EQ(view->RankText(), "Your rank: -");
    {
        engine::World::Scope s(g.app().world());
        core::hook<ILeaderboard>().PostLeaderboard(1, 4321, 1024);
    }
    g.run("tap Leaderboard/OnTimeClicked\nwait 0.2");
    EXPECT_EQ(view->mode(), 1);
    ASSERT_EQ(view->RowTexts().size(), 1u);
    EXPECT_EQ(view->RowTexts()[0], "#1   You   4,321");
    EXPECT_EQ(view->RankText(), "Your rank: #1");
    EXPECT_EQ(view->StatusText(), "");
    g.run("tap Leaderboard/OnClassicClicked\nwait 0.2");
    EXPECT_TRUE(view->RowTexts().empty());
    EXPECT_EQ(view->StatusText(), "No scores yet");
}

}  // namespace

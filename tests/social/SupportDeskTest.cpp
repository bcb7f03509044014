// The help centre and the policy page, reached from the screens by the buttons' names, and
// the leaderboard view opened from home.
#include <gtest/gtest.h>

#include "core/Hook.h"
#include "core/IDailyFeatures.h"
#include "core/ILeaderboard.h"
#include "data/TimeFromEventHelper.h"
#include "gameplay/BoardFixture.h"
#include "platform/UrlOpener.h"
#include "screens/StateHome.h"
#include "screens/StateManager.h"
#include "social/StateLeaderboard.h"
#include "social/SupportDesk.h"
#include "support/TempWorld.h"

namespace {

class Desk : public Board {
  public:
    Desk() : Board(7, false) {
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
        return showing.empty() ? "" : showing.back()->name();
    }
};

TEST(SupportDesk, FaqDocuments) {
    EXPECT_GE(social::LoadShippedFaqs().size(), 3u);
    auto faqs = social::ParseFaqs(R"({"faqs":[{"question":"Q1","answer":"A1"},
        {"question":"","answer":"no question"}, {"question":"Q3"}, 7,
        {"question":"Q5","answer":"A5"}]})");
    ASSERT_EQ(faqs.size(), 2u);
    EXPECT_EQ(faqs[1], social::Faq("Q5", "A5"));
    for (const char* bad : {"", "[]", "{\"faqs\":3}", "{not json"})
        EXPECT_TRUE(social::ParseFaqs(bad).empty()) << bad;
}

TEST(SupportDesk, HelpCentreMailAndPolicyFromHome) {
    Desk g;
    g.run("popup Home\nwait 0.5\ntap Home/OnMailUsClicked\nwait 0.5");
    EXPECT_EQ(g.top(), "HelpCenter");
    g.run("tap HelpCenter/OnContactClicked\ntap HelpCenter/OnPolicyClicked");
    auto urls = g.opened();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0].rfind("mailto:support@example.com?subject=Zorbly%20-%20Feedback&body=", 0),
              0u)
        << urls[0];
    EXPECT_NE(urls[0].find("Version%3A%20" ZORBLY_VERSION), std::string::npos);
    EXPECT_EQ(urls[1], "https://example.com/zorbly/privacy");
}

TEST(SupportDesk, PolicyAddresses) {
    EXPECT_EQ(social::PolicyAddress("https://example.com/my policy page.html"),
              "https://example.com/my%20policy%20page.html");
    testing_support::TempWorld w;
    const std::string mail = social::PolicyMailAddress();
    EXPECT_NE(mail.find("?subject=Zorbly%20-%20Privacy%20Policy%20Question&body="),
              std::string::npos);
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
    EXPECT_EQ(view->RowTexts()[0], "#1   You   4321");
    EXPECT_EQ(view->RankText(), "Your rank: #1");
    g.run("tap Leaderboard/OnClassicClicked\nwait 0.2");
    EXPECT_TRUE(view->RowTexts().empty());
}

}  // namespace

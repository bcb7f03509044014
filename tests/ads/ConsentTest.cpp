// The consent wait of start-up: how long it holds, what the form stores, and failures that
// must never hold start-up.
#include <gtest/gtest.h>

#include "ads/ConsentManager.h"
#include "core/Hook.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "services/LocalConsentService.h"

using AFramework::Ads::ConsentManager;
using services::LocalConsentService;

namespace {

// Checks when the consent manager lets start-up go on, by stepping a world frame by frame. The
// tests use either the local service, answered through `Answer`, or a scripted one that replies
// inside each call and leaves the dismissal of the form to the test. Every `ConsentWorld` installs
// an empty in-memory settings store before it adds the manager, so no answer carries over from an
// earlier test. Whether start-up is held is read through the `IConsent` hook and not from the
// manager directly.
class ConsentWorld {
  public:
    explicit ConsentWorld(std::shared_ptr<services::IConsentService> service) {
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
        manager = world.root().add<ConsentManager>(std::move(service));
    }
    engine::World world;
    engine::World::Scope scope{world};
    ConsentManager* manager;
    bool waiting() { return core::hook<IConsent>().WaitForConsent(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.f / 60);
    }
};

// A service whose form can be dismissed without an answer, or whose answers are errors.
class ScriptedService : public services::IConsentService {
  public:
    std::string updateError;
    int shows = 0;
    bool obtained = false;
    std::function<void(const std::string&)> pending;

    // Replies before returning. An empty `updateError` means success.
    void RequestConsentInfoUpdate(const services::ConsentRequestParameters&, Done done) override {
        done(updateError);
    }
    bool IsConsentFormAvailable() override { return true; }
    void LoadConsentForm(FormLoaded done) override {
        // The form keeps a reference to the service, so it must not outlive it.
        struct Form : services::IConsentForm {
            explicit Form(ScriptedService& s) : s(s) {}
            ScriptedService& s;
            void Show(std::function<void(const std::string&)> dismissed) override {
                ++s.shows;
                // Keeping the callback leaves the form open until the test calls `dismiss()`.
                s.pending = std::move(dismissed);
            }
        };
        done(std::make_shared<Form>(*this), "");
    }
    services::ConsentStatus GetConsentStatus() override {
        return obtained ? services::ConsentStatus::Obtained : services::ConsentStatus::Required;
    }
    // The callback is moved out and `pending` cleared before the call, because the callback may
    // show the form again and store a new one. Clearing afterwards would throw that one away. With
    // no form open this does nothing.
    void dismiss() {
        auto d = std::move(pending);
        pending = nullptr;
        if (d) d("");
    }
};

}  // namespace

TEST(Consent, OutsideTheRegulatedRegionsStartUpGoesOnOnceTheStatusAnswers) {
    ConsentWorld w(std::make_shared<LocalConsentService>(false));
    w.frames(1);  // the status request goes out as start-up begins
    EXPECT_TRUE(w.waiting());
    w.frames(1);
    EXPECT_FALSE(w.waiting());
    EXPECT_FALSE(w.manager->needShowPopup);
}

TEST(Consent, WhereConsentIsRequiredStartUpWaitsForTheAnswer) {
    for (bool yes : {true, false}) {
        auto service = std::make_shared<LocalConsentService>(true);
        ConsentWorld w(service);
        w.frames(10);
        EXPECT_TRUE(service->formShowing());
        EXPECT_TRUE(w.waiting());
        // Ten seconds' worth of frames.
        w.frames(600);  // no time limit of its own
        EXPECT_TRUE(w.waiting());
        EXPECT_TRUE(service->Answer(yes));
        // No frame is stepped after the answer, so the wait ends within `Answer` itself. A "no"
        // releases start-up just as a "yes" does.
        EXPECT_FALSE(w.waiting());
        // The default of -1 keeps "nothing stored" apart from a stored refusal, which is 0.
        EXPECT_EQ(platform::settings().getInt(LocalConsentService::ANSWER_KEY, -1), yes ? 1 : 0);
        EXPECT_EQ(LocalConsentService::PersonalisedAllowed(), yes);
        w.frames(10);  // the form is loaded again but not shown: consent is obtained
        EXPECT_FALSE(service->formShowing());
        EXPECT_FALSE(w.waiting());
    }
}

TEST(Consent, AStoredAnswerIsNotAskedForAgain) {
    auto service = std::make_shared<LocalConsentService>(true);
    ConsentWorld w(service);
    // This must come after `ConsentWorld` is built, since its constructor replaces the store, and
    // before the first frame, when the status is requested.
    platform::settings().setInt(LocalConsentService::ANSWER_KEY, 1);
    w.frames(10);
    EXPECT_FALSE(service->formShowing());
    EXPECT_FALSE(w.waiting());
}

TEST(Consent, AFailedStatusRequestNeverHoldsStartUp) {
    auto service = std::make_shared<ScriptedService>();
    service->updateError = "offline";
    engine::LogCapture log;
    ConsentWorld w(service);
    w.frames(2);
    EXPECT_FALSE(w.waiting());
    // After a failed status request the form is not shown at all, even though the service reports
    // one as available.
    EXPECT_EQ(service->shows, 0);
    EXPECT_TRUE(log.contains("offline"));
}

TEST(Consent, AFormDismissedWithoutConsentIsShownAgain) {
    auto service = std::make_shared<ScriptedService>();
    ConsentWorld w(service);
    w.frames(2);
    ASSERT_EQ(service->shows, 1);
    EXPECT_TRUE(w.waiting());
    // Dismissed, still required: shown again, still waiting.
    service->dismiss();
    // The count goes from 1 to 2 inside `dismiss()`, with no frame in between.
    EXPECT_EQ(service->shows, 2);
    EXPECT_TRUE(w.waiting());
    // The status has to change before the dismissal, because the manager looks at it again when
    // the form closes.
    service->obtained = true;
    service->dismiss();
    EXPECT_EQ(service->shows, 2);
    EXPECT_FALSE(w.waiting());
}

/*
 * Decides whether consent is needed and carries the player's answer from a form to the stored
 * settings. An update request has to be dispatched first: until updated_ is set, the status is
 * Unknown and LoadConsentForm yields no form. A loaded Form leads through show() to the presenter,
 * whose reply enters Answer(), which stores it and runs the dismissal callback. A non-empty
 * pendingDismiss_ marks a form that awaits an answer. Queued work, forms and presenter callbacks
 * hold weak pointers, so they do not keep the service alive.
 */
#include "services/LocalConsentService.h"

#include "framework/MainThreadDispatcher.h"
#include "platform/DeviceId.h"
#include "platform/SettingsStore.h"

namespace services {

const char* consentStatusName(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown:
            return "Unknown";
        case ConsentStatus::NotRequired:
            return "NotRequired";
        case ConsentStatus::Required:
            return "Required";
        case ConsentStatus::Obtained:
            return "Obtained";
    }
    return "Unknown";
}

class LocalConsentService::Form : public IConsentForm {
  public:
    explicit Form(std::weak_ptr<LocalConsentService> service) : service_(std::move(service)) {}
    void Show(std::function<void(const std::string&)> dismissed) override {
        if (auto s = service_.lock())
            s->show(std::move(dismissed));
        else if (dismissed)
            dismissed("The consent service is gone");
    }

  private:
    std::weak_ptr<LocalConsentService> service_;
};

void LocalConsentService::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                                   Done done) {
    // Test devices see the regulated region wherever they are.
    if (parameters.debugGeographyRegulated && !parameters.testDeviceIds.empty()) {
        const std::string self = platform::DeviceId::get();
        // A match raises the flag at once, before the queued job sets updated_; without a match
        // the flag stays as it was.
        for (const std::string& id : parameters.testDeviceIds)
            if (id == self) regionRequires_ = true;
    }
    std::weak_ptr<LocalConsentService> self = weak_from_this();
    // Answers come back on a later frame, as a service's would.
    MainThreadDispatcher::Enqueue([self, done = std::move(done)] {
        if (auto s = self.lock()) s->updated_ = true;
        if (done) done("");
    });
}

void LocalConsentService::LoadConsentForm(FormLoaded done) {
    std::weak_ptr<LocalConsentService> self = weak_from_this();
    MainThreadDispatcher::Enqueue([self, done = std::move(done)] {
        // Availability is tested when the job runs, not when it is queued, so an update dispatched
        // in between counts.
        auto s = self.lock();
        if (!done) return;
        if (!s || !s->IsConsentFormAvailable())
            done(nullptr, "No consent form is available");
        else
            done(std::make_shared<Form>(self), "");
    });
}

ConsentStatus LocalConsentService::GetConsentStatus() {
    // The order matters: a stored answer does not show before an update, nor where the region
    // needs no consent.
    if (!updated_) return ConsentStatus::Unknown;
    if (!regionRequires_) return ConsentStatus::NotRequired;
    return platform::settings().hasKey(ANSWER_KEY) ? ConsentStatus::Obtained
                                                   : ConsentStatus::Required;
}

bool LocalConsentService::PersonalisedAllowed() {
    return platform::settings().getInt(ANSWER_KEY, 0) == 1;
}

void LocalConsentService::show(std::function<void(const std::string&)> dismissed) {
    // A form that is already up keeps its first receiver; the new one hears the same answer.
    if (pendingDismiss_) {
        // The presenter is not called again; the two receivers are chained, so one Answer()
        // reaches both, oldest first.
        auto first = std::move(pendingDismiss_);
        pendingDismiss_ = [first, dismissed](const std::string& e) {
            first(e);
            if (dismissed) dismissed(e);
        };
        return;
    }
    // An absent callback becomes an empty function, because an empty pendingDismiss_ would mean
    // that no form is up and Answer() would refuse the reply.
    pendingDismiss_ = dismissed ? std::move(dismissed) : [](const std::string&) {};
    if (presenter_)
        presenter_->ShowConsentForm([self = weak_from_this()](bool yes) {
            if (auto s = self.lock()) s->Answer(yes);
        });
}

void LocalConsentService::SetPresenter(IConsentFormPresenter* presenter) {
    presenter_ = presenter;
    if (presenter_ && pendingDismiss_)
        presenter_->ShowConsentForm([self = weak_from_this()](bool yes) {
            if (auto s = self.lock()) s->Answer(yes);
        });
}

bool LocalConsentService::Answer(bool personalised) {
    if (!pendingDismiss_) return false;
    auto dismissed = std::move(pendingDismiss_);
    // Cleared before the callback runs, so the callback may show another form and a second answer
    // returns false.
    pendingDismiss_ = nullptr;
    const bool stored = platform::settings().setInt(ANSWER_KEY, personalised ? 1 : 0);
    if (presenter_) presenter_->HideConsentForm();
    dismissed(stored ? "" : "The answer could not be stored");
    return true;
}

}  // namespace services

#pragma once
// The local consent service: the configured region decides whether consent is required, the
// player's answer is kept in the stored settings, and a presenter draws its form in the
// window (headless, the automation driver answers it).
#include <memory>
#include <string>

#include "services/ConsentService.h"

namespace services {

/// Draws the consent form (main thread) and reports the player's answer.
class IConsentFormPresenter {
  public:
    virtual ~IConsentFormPresenter() = default;
    virtual void ShowConsentForm(std::function<void(bool personalised)> answer) = 0;
    virtual void HideConsentForm() = 0;
};

class LocalConsentService : public IConsentService,
                            public std::enable_shared_from_this<LocalConsentService> {
  public:
    /// The stored answer: 1 personalised ads allowed, 0 refused; absent: never asked.
    static constexpr const char* ANSWER_KEY = "ConsentAnswer";

    explicit LocalConsentService(bool regionRequiresConsent)
        : regionRequires_(regionRequiresConsent) {}

    void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, Done done) override;
    bool IsConsentFormAvailable() override { return updated_ && regionRequires_; }
    void LoadConsentForm(FormLoaded done) override;
    ConsentStatus GetConsentStatus() override;

    void SetRegionRequiresConsent(bool required) { regionRequires_ = required; }
    bool regionRequiresConsent() const { return regionRequires_; }
    /// A form already waiting for an answer is shown on the new presenter.
    void SetPresenter(IConsentFormPresenter* presenter);
    /// Answer the form on screen; false when none shows.
    bool Answer(bool personalised);
    bool formShowing() const { return static_cast<bool>(pendingDismiss_); }
    /// Whether the player allowed personalised ads (false until asked).
    static bool PersonalisedAllowed();

  private:
    class Form;
    void show(std::function<void(const std::string&)> dismissed);

    bool regionRequires_;
    bool updated_ = false;
    IConsentFormPresenter* presenter_ = nullptr;
    std::function<void(const std::string&)> pendingDismiss_;
};

}  // namespace services

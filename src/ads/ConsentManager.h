#pragma once
// Privacy consent before the game: asks the consent service for the player's status when
// start-up begins, shows its form where consent is required, and tells start-up to wait
// until the form has been answered.
#include <memory>

#include "core/IConsent.h"
#include "engine/Node.h"
#include "services/ConsentService.h"

namespace services {
class LocalConsentService;
}

namespace AFramework::Ads {

class ConsentManager : public engine::Node, public IConsent {
  public:
    /// Use `service`; null: the local consent service set up from the configuration file.
    explicit ConsentManager(std::shared_ptr<services::IConsentService> service = nullptr);
    ~ConsentManager() override;

    /// The instance of the current world, or null.
    static ConsentManager* I();

    bool WaitForConsent() override;
    /// Ask for the status again, as when start-up begins.
    void Begin();

    void onStart() override { Begin(); }

    services::IConsentService& Service() { return *service_; }
    /// The local consent service when it is the one in use, else null.
    services::LocalConsentService* Local() const { return local_; }

    bool consentInfoUpdated = false;
    bool popupLoaded = false;
    bool needShowPopup = false;
    std::shared_ptr<services::IConsentForm> consentForm;

  private:
    void LoadForm();

    std::shared_ptr<services::IConsentService> service_;
    services::LocalConsentService* local_ = nullptr;
    /// Answers that come back after this manager is gone find nothing to touch.
    std::shared_ptr<ConsentManager*> alive_;
};

}  // namespace AFramework::Ads

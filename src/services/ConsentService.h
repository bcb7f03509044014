#pragma once
// What the game needs of the advertising platform's consent service: the player's consent
// status, and a form to ask for it where the law requires. Answers arrive on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    /// Debug settings: treat these test devices as being in a regulated region.
    bool debugGeographyRegulated = false;
    std::vector<std::string> testDeviceIds;
};

class IConsentForm {
  public:
    virtual ~IConsentForm() = default;
    /// Show the form; `dismissed` runs once the player has answered ("" or an error text).
    virtual void Show(std::function<void(const std::string& error)> dismissed) = 0;
};

class IConsentService {
  public:
    using Done = std::function<void(const std::string& error)>;
    using FormLoaded =
        std::function<void(std::shared_ptr<IConsentForm> form, const std::string& error)>;
    virtual ~IConsentService() = default;

    virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                          Done done) = 0;
    virtual bool IsConsentFormAvailable() = 0;
    virtual void LoadConsentForm(FormLoaded done) = 0;
    virtual ConsentStatus GetConsentStatus() = 0;
};

const char* consentStatusName(ConsentStatus status);

}  // namespace services

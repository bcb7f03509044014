/*
 * Takes the player through consent in a chain of callbacks: Begin asks for the status, LoadForm
 * fetches the form, and the form is shown if consent is required. WaitForConsent derives its
 * answer from the flags these steps set, so start-up can poll it. Each callback holds a weak
 * reference to alive_ and stops if the manager has been destroyed meanwhile.
 */
#include "ads/ConsentManager.h"

#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "framework/GameConfig.h"
#include "services/LocalConsentService.h"

namespace AFramework::Ads {

namespace {
struct ConsentSlot {
    ConsentManager* manager = nullptr;
};
}  // namespace

ConsentManager* ConsentManager::I() {
    auto* slot = engine::Services::current().find<ConsentSlot>();
    return slot ? slot->manager : nullptr;
}

// Without a service, a local one is made, and only then is local_ set. It is a plain pointer into
// the object service_ owns. The manager is registered as IConsent without ownership, so the
// destructor has to withdraw it.
ConsentManager::ConsentManager(std::shared_ptr<services::IConsentService> service)
    : engine::Node("ConsentManager"), alive_(std::make_shared<ConsentManager*>(this)) {
    if (!service) {
        const bool required = GameConfig::current().text("consent.region") == "required";
        auto local = std::make_shared<services::LocalConsentService>(required);
        local_ = local.get();
        service = std::move(local);
    }
    service_ = std::move(service);
    engine::Services::current().get<ConsentSlot>().manager = this;
    core::provideUnowned<IConsent>(this);
}

ConsentManager::~ConsentManager() {
    // With no current world there are no per-world services left to deregister from.
    if (!engine::World::current()) return;
    core::withdraw<IConsent>(this);
    // Clears the slot only if it still points here, so a manager created later keeps its
    // registration.
    if (auto* slot = engine::Services::current().find<ConsentSlot>(); slot && slot->manager == this)
        slot->manager = nullptr;
}

// True until the status request has been answered, then only while a form is needed and consent is
// not yet obtained. A failed request leaves needShowPopup false, so start-up goes on.
bool ConsentManager::WaitForConsent() {
    return !popupLoaded ||
           (needShowPopup && service_->GetConsentStatus() != services::ConsentStatus::Obtained);
}

void ConsentManager::Begin() {
    // Reset before the request, since the service may answer within the call and the flags it sets
    // must survive.
    consentInfoUpdated = popupLoaded = needShowPopup = false;
    services::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    parameters.debugGeographyRegulated = true;
    const auto& devices = GameConfig::current().at("consent.testDevices");
    if (devices.is_array())
        for (const auto& d : devices)
            if (d.is_string()) parameters.testDeviceIds.push_back(d.get<std::string>());
    std::weak_ptr<ConsentManager*> alive = alive_;
    service_->RequestConsentInfoUpdate(parameters, [alive](const std::string& error) {
        auto a = alive.lock();
        if (!a) return;
        ConsentManager& self = **a;
        self.consentInfoUpdated = true;
        // Set on failure too, so that an error from the service cannot hold up start-up.
        self.popupLoaded = true;
        if (!error.empty()) {
            engine::logLine("Consent: " + error);
            return;
        }
        if (self.service_->IsConsentFormAvailable()) self.LoadForm();
    });
    // The ad events of the platform are delivered on the main thread: the adapter re-posts
    // every one of them there.
}

void ConsentManager::LoadForm() {
    std::weak_ptr<ConsentManager*> alive = alive_;
    service_->LoadConsentForm(
        [alive](std::shared_ptr<services::IConsentForm> form, const std::string& error) {
            auto a = alive.lock();
            if (!a) return;
            ConsentManager& self = **a;
            if (!error.empty() || !form) {
                engine::logLine("Consent: " + (error.empty() ? std::string("no form") : error));
                return;
            }
            self.consentForm = form;
            // Also ends the cycle: after an answer the form is loaded again, and with the status
            // no longer Required it is only kept in consentForm. If consent is still required, the
            // form is shown once more.
            if (self.service_->GetConsentStatus() != services::ConsentStatus::Required) return;
            // The form takes the player away from the game: the return is not a new session.
            core::hook<IGameEventLog>().sessionFlag = false;
            // Raised before Show, so start-up is already waiting when the form appears.
            self.needShowPopup = true;
            form->Show([alive](const std::string& dismissError) {
                auto a = alive.lock();
                if (!a) return;
                if (!dismissError.empty()) {
                    engine::logLine("Consent: " + dismissError);
                    return;
                }
                (*a)->LoadForm();
            });
        });
}

}  // namespace AFramework::Ads

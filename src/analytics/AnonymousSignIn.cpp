/*
 * Signs the player in anonymously once the platform's app instance is ready and stores the
 * returned id in the current Services, outside the node.
 */
#include "analytics/AnonymousSignIn.h"

#include <memory>

#include "analytics/ServicesInstance.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "services/AnalyticsPlatform.h"

namespace AFramework::Analytics {

namespace {
struct Account {
    std::string userID;
};
}  // namespace

AnonymousSignIn::AnonymousSignIn() : engine::Node("AnonymousSignIn") {}
// Pending callbacks share this flag and can outlast the node; they read false and stop.
AnonymousSignIn::~AnonymousSignIn() {
    *alive_ = false;
}

std::string& AnonymousSignIn::userID() {
    return engine::Services::current().get<Account>().userID;
}

void AnonymousSignIn::onStart() {
    // The account service belongs to the platform's app instance, so it waits for it.
    ServicesInstance::ChecAndTryInit([alive = alive_] {
        if (!*alive) return;
        ServicesInstance::sInstance()->SignInAnonymouslyAsync([alive](bool ok, std::string id) {
            if (!*alive) return;
            // A failed sign-in is only logged, leaving the stored id as it was.
            if (!ok) {
                engine::logLine("SignInAnonymouslyAsync encountered an error");
                return;
            }
            userID() = id;
        });
    });
}

}  // namespace AFramework::Analytics

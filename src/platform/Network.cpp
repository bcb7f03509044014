/*
 * Holds one online flag per current Services instance; it starts true and changes only through
 * setInternet.
 */
#include "platform/Network.h"

#include "engine/Services.h"

namespace platform {
namespace {
struct Reachability {
    bool online = true;
};
}  // namespace
bool hasInternet() {
    return engine::Services::current().get<Reachability>().online;
}
void setInternet(bool reachable) {
    engine::Services::current().get<Reachability>().online = reachable;
}
}  // namespace platform

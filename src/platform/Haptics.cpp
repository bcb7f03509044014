/*
 * Counts light taps in a per-world slot that both functions share; no vibration is produced.
 */
#include "platform/Haptics.h"

#include "engine/Services.h"

namespace platform {

namespace {
struct HapticCount {
    int taps = 0;
};
}  // namespace

void Haptics::lightImpact() {
    ++engine::Services::current().get<HapticCount>().taps;
}

int Haptics::count() {
    return engine::Services::current().get<HapticCount>().taps;
}

}  // namespace platform

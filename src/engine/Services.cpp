/*
 * Tracks which registry the current thread uses and hands out the slot numbers that index every
 * registry.
 */
#include "engine/Services.h"

#include <atomic>

#include "engine/Log.h"

namespace engine {

namespace {
thread_local Services* tCurrent = nullptr;
}

Services& Services::current() {
    if (!tCurrent) fatal("Services::current() outside a game world (enter one with a Scope)");
    return *tCurrent;
}

Services* Services::tryCurrent() {
    return tCurrent;
}

// The counter is atomic because worlds on different threads may ask at once.
size_t Services::nextSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

Services::Scope::Scope(Services& s) : previous_(tCurrent) {
    tCurrent = &s;
}
Services::Scope::~Scope() {
    tCurrent = previous_;
}

}  // namespace engine

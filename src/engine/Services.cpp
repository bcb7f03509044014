#include "engine/Services.h"

#include <atomic>

namespace engine {

namespace {
thread_local Services* tCurrent = nullptr;
}

Services& Services::current() {
    if (tCurrent) return *tCurrent;
    static thread_local Services fallback;
    return fallback;
}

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

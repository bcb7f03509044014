#include "engine/Services.h"

namespace engine {

namespace {
thread_local Services* tCurrent = nullptr;
}

Services& Services::current() {
    if (tCurrent) return *tCurrent;
    static thread_local Services fallback;
    return fallback;
}

Services::Scope::Scope(Services& s) : previous_(tCurrent) { tCurrent = &s; }
Services::Scope::~Scope() { tCurrent = previous_; }

}  // namespace engine

/*
 * Builds typed reads and transactions on the find, beginScope and endScope of whichever store is
 * in use. The store sits in a slot of the current Services, which settings() fills with a SQLite
 * store when empty.
 */
#include "platform/SettingsStore.h"

#include "engine/Services.h"
#include "platform/DataFolder.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SqliteSettingsStore.h"

namespace platform {

namespace {
struct SettingsSlot {
    std::shared_ptr<ISettingsStore> store;
};
}  // namespace

int ISettingsStore::getInt(const std::string& key, int fallback) {
    auto v = find(key);
    if (v)
        if (const int* i = std::get_if<int>(&*v)) return *i;
    return fallback;
}

std::string ISettingsStore::getText(const std::string& key, const std::string& fallback) {
    auto v = find(key);
    if (v)
        if (std::string* s = std::get_if<std::string>(&*v)) return std::move(*s);
    return fallback;
}

void ISettingsStore::transaction(const std::function<void()>& body) {
    beginScope();
    try {
        body();
    } catch (...) {
        // Left open, the scope would keep later writes in the SQLite store's view, unflushed.
        endScope(false);
        throw;
    }
    // Outside the try, so a throw from here cannot end the scope twice.
    endScope(true);
}

ISettingsStore& settings() {
    auto& slot = engine::Services::current().get<SettingsSlot>();
    if (!slot.store)
        slot.store = SqliteSettingsStore::open(DataFolder::path() / SqliteSettingsStore::kFileName);
    return *slot.store;
}

void useSettings(std::shared_ptr<ISettingsStore> store) {
    engine::Services::current().get<SettingsSlot>().store = std::move(store);
}

}  // namespace platform

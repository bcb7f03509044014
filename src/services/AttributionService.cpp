/*
 * Turns text-only events into sink records, and hands out one install identifier that is kept in
 * the settings. Without a sink, events vanish silently while the identifier still works.
 */
#include "services/AttributionService.h"

#include "platform/Clock.h"
#include "platform/SettingsStore.h"

namespace services {

void LocalAttributionService::SendEvent(const std::string& name,
                                        const std::map<std::string, std::string>& values) {
    if (!sink_) return;
    EventParams params;
    params.reserve(values.size());
    for (const auto& [k, v] : values) params.emplace_back(k, v);
    sink_->push({name, std::move(params), platform::clock().nowUnixMillis()});
}

std::string LocalAttributionService::InstallId() {
    // Later calls are answered from memory and skip the settings.
    if (!id_.empty()) return id_;
    auto& store = platform::settings();
    id_ = store.getText("AttributionInstallId", "");
    if (id_.empty()) {
        id_ = randomHexId();
        store.setText("AttributionInstallId", id_);
    }
    return id_;
}

}  // namespace services

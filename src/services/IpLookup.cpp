/*
 * Fetches the device's public IP over HTTP and hands back a checked address. Request gives one
 * fetch to its own worker; the callback runs the body through ipFromAnswer, which lets isIpAddress
 * judge each candidate. A good answer updates the saved setting, while a failed or unusable one
 * falls back to Stored, so the caller may still receive an empty text.
 */
#include "services/IpLookup.h"

#include <arpa/inet.h>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "platform/SettingsStore.h"

namespace services {

bool isIpAddress(const std::string& text) {
    if (text.empty() || text.size() > 45) return false;  // INET6_ADDRSTRLEN - 1
    // Sixteen bytes hold an IPv6 address, the larger of the two binary forms; only the verdict is
    // used, not the bytes.
    unsigned char buf[16];
    if (text.find('%') != std::string::npos) return false;  // no zone ids
    return inet_pton(AF_INET, text.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

// Broken JSON gives a discarded value instead of throwing, which is how a bare address reaches the
// plain-text path. An object never does: a bad "query" still lets "ip" be tried, then the result
// is empty.
std::string ipFromAnswer(const std::string& body) {
    auto doc = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (doc.is_object()) {
        for (const char* key : {"query", "ip"}) {
            auto it = doc.find(key);
            if (it != doc.end() && it->is_string() && isIpAddress(it->get<std::string>()))
                return it->get<std::string>();
        }
        return {};
    }
    std::string text = body;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return isIpAddress(text) ? text : std::string();
}

std::string IpLookup::Stored() {
    std::string ip = platform::settings().getText(kStoredKey, "");
    return isIpAddress(ip) ? ip : std::string();
}

void IpLookup::Request(const std::string& address, std::shared_ptr<platform::IHttpClient> http,
                       std::shared_ptr<engine::MainThreadQueue> queue,
                       std::function<void(const std::string&)> done, int timeoutMillis) {
    // A refused call drops `done` without running it. A failed lookup still counts as the run's
    // one request, so it is not retried.
    if (requested_ || address.empty()) return;  // once per run
    requested_ = true;
    worker_ = std::make_unique<platform::HttpWorker>(std::move(http));
    platform::HttpRequest req;
    req.url = address;
    req.timeoutMillis = timeoutMillis;
    req.maxResponseBytes = 4096;
    req.maxRedirects = 0;
    worker_->send(std::move(req), std::move(queue), [done](platform::HttpResponse r) {
        std::string ip;
        if (!r.ok()) {
            // Neither the address asked nor the answer is logged: both may identify.
            engine::logLine("IP lookup: no answer (" +
                            (r.error.empty() ? "status " + std::to_string(r.status) : r.error) +
                            ")");
        } else {
            ip = ipFromAnswer(r.body);
            if (ip.empty()) engine::logLine("IP lookup: the answer is not an address; ignored");
        }
        if (!ip.empty()) {
            if (ip != platform::settings().getText(kStoredKey, ""))
                platform::settings().setText(kStoredKey, ip);
        } else {
            ip = Stored();
        }
        if (done) done(ip);
    });
}

}  // namespace services

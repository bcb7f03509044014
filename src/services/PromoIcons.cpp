/*
 * Turns an icon address into a checked image file in the cache folder. Load() answers from the
 * cache when the file exists; otherwise the worker downloads the bytes, validates and writes them,
 * and the main-thread queue delivers the path. Only bytes that passed ValidImage are written,
 * which is why a cached file is handed out without another check.
 */
#include "services/PromoIcons.h"

#include <SDL.h>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/render/ImageFile.h"
#include "platform/AtomicFile.h"

namespace services {

bool parsePromoEntry(const std::string& entry, std::string& iconUrl, std::string& appId) {
    auto amp = entry.find('&');
    if (amp == std::string::npos) return false;
    // A further '&' ends the id: in "icon&app&extra" the marks are at 4 and 8, so 8 - 4 - 1 = 3
    // characters give "app". An empty address or id returns false, though both outputs have been
    // written by then.
    auto next = entry.find('&', amp + 1);
    iconUrl = entry.substr(0, amp);
    appId = entry.substr(amp + 1, next == std::string::npos ? std::string::npos : next - amp - 1);
    return !iconUrl.empty() && !appId.empty();
}

PromoIcons::PromoIcons(std::filesystem::path cacheFolder,
                       std::shared_ptr<platform::IHttpClient> http,
                       std::shared_ptr<engine::MainThreadQueue> queue)
    : folder_(std::move(cacheFolder)), queue_(std::move(queue)), worker_(std::move(http)) {}

bool PromoIcons::ValidImage(const std::string& bytes, std::string* why) {
    std::string reason;
    // The byte limit is tested before any decoding; exactly kMaxIconBytes still passes.
    if (bytes.empty() || bytes.size() > kMaxIconBytes) {
        reason = bytes.empty() ? "empty" : "too large";
    } else if (SDL_Surface* s = engine::decodeImage(bytes, kMaxIconSide, reason)) {
        SDL_FreeSurface(s);
        return true;
    }
    if (why) *why = reason;
    return false;
}

std::filesystem::path PromoIcons::CacheFile(const std::string& url) const {
    // The name is a hash of the address, so no part of it reaches the file system.
    return folder_ / ("icon-" + std::to_string(std::hash<std::string>{}(url)) + ".img");
}

void PromoIcons::Load(const std::string& url, std::function<void(std::filesystem::path)> done) {
    const auto file = CacheFile(url);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        // Posted rather than called here, so done does not run inside Load() even on a cache hit.
        queue_->post([done, file] { done(file); });
        return;
    }
    platform::HttpRequest req;
    req.url = url;
    req.timeoutMillis = 10000;
    req.maxResponseBytes = kMaxIconBytes;
    const auto folder = folder_;
    // Decoding and the cache write happen on the worker: a hostile icon costs the worker
    // time, never a frame. The main thread only learns whether there is a file to show.
    auto check = [file, folder](platform::HttpResponse& r) {
        if (!r.ok()) return;
        std::string why;
        if (!ValidImage(r.body, &why)) {
            r.error = "not an image we show: " + why;
        } else {
            std::error_code ec;
            // The error code is not read; the result of the write below decides.
            std::filesystem::create_directories(folder, ec);
            if (!platform::writeFileAtomically(file, r.body)) r.error = "cannot keep it";
        }
        // The bytes are on disk or rejected by now, so the main thread need not receive them.
        r.body.clear();
    };
    worker_.send(
        std::move(req), queue_,
        [done, file](platform::HttpResponse r) {
            if (!r.ok()) {
                engine::logLine("Promotion: an icon was skipped (" +
                                (r.error.empty() ? "status " + std::to_string(r.status) : r.error) +
                                ")");
                done({});
                return;
            }
            done(file);
        },
        std::move(check));
}

}  // namespace services

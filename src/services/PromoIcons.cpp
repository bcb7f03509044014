#include "services/PromoIcons.h"

#include <SDL_image.h>

#include <fstream>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/AtomicFile.h"

namespace services {

bool parsePromoEntry(const std::string& entry, std::string& iconUrl, std::string& appId) {
    auto amp = entry.find('&');
    if (amp == std::string::npos) return false;
    auto next = entry.find('&', amp + 1);
    iconUrl = entry.substr(0, amp);
    appId = entry.substr(amp + 1, next == std::string::npos ? std::string::npos : next - amp - 1);
    return !iconUrl.empty() && !appId.empty();
}

PromoIcons::PromoIcons(std::filesystem::path cacheFolder,
                       std::shared_ptr<platform::IHttpClient> http,
                       std::shared_ptr<engine::MainThreadQueue> queue)
    : folder_(std::move(cacheFolder)), queue_(std::move(queue)), worker_(std::move(http)) {}

bool PromoIcons::ValidImage(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kMaxIconBytes) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) return false;
    const bool ok = s->w > 0 && s->h > 0 && s->w <= kMaxIconSide && s->h <= kMaxIconSide;
    SDL_FreeSurface(s);
    return ok;
}

std::filesystem::path PromoIcons::CacheFile(const std::string& url) const {
    // The name is a hash of the address, so no part of it reaches the file system.
    return folder_ / ("icon-" + std::to_string(std::hash<std::string>{}(url)) + ".img");
}

void PromoIcons::Load(const std::string& url, std::function<void(std::filesystem::path)> done) {
    const auto file = CacheFile(url);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        queue_->post([done, file] { done(file); });
        return;
    }
    platform::HttpRequest req;
    req.url = url;
    req.timeoutMillis = 10000;
    req.maxResponseBytes = kMaxIconBytes;
    const auto folder = folder_;
    worker_.send(std::move(req), queue_, [done, file, folder](platform::HttpResponse r) {
        if (!r.ok() || !ValidImage(r.body)) {
            engine::logLine("Promotion: an icon was skipped (" +
                            (r.ok()            ? std::string("not an image we show")
                             : r.error.empty() ? "status " + std::to_string(r.status)
                                               : r.error) +
                            ")");
            done({});
            return;
        }
        std::error_code ec2;
        std::filesystem::create_directories(folder, ec2);
        if (!platform::writeFileAtomically(file, r.body)) {
            done({});
            return;
        }
        done(file);
    });
}

}  // namespace services

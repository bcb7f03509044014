#pragma once
// Icons of the maker's other games: downloaded once (size-limited), checked by their header
// and then by decoding on the download worker, kept in the data folder's "promo-icons" cache.
// A bad, oversized or missing icon is skipped.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/Http.h"

namespace engine {
class MainThreadQueue;
}

namespace services {

/// A promotion entry: icon address "&" store package id; false when there is no "&".
bool parsePromoEntry(const std::string& entry, std::string& iconUrl, std::string& appId);

class PromoIcons {
  public:
    static constexpr size_t kMaxIconBytes = 512 * 1024;
    static constexpr int kMaxIconSide = 1024;
    PromoIcons(std::filesystem::path cacheFolder, std::shared_ptr<platform::IHttpClient> http,
               std::shared_ptr<engine::MainThreadQueue> queue);
    /// The cached icon of `url`, fetched first when it is not cached; `done(file)` on the
    /// main thread, with an empty path when the icon was skipped.
    void Load(const std::string& url, std::function<void(std::filesystem::path)> done);
    /// True when `bytes` are a PNG or JPEG that declares and decodes to at most kMaxIconSide
    /// a side; otherwise false, with the reason in `why`. The size is read from the header
    /// before decoding. Worker threads only: it decodes.
    static bool ValidImage(const std::string& bytes, std::string* why = nullptr);
    std::filesystem::path CacheFile(const std::string& url) const;

  private:
    std::filesystem::path folder_;
    std::shared_ptr<engine::MainThreadQueue> queue_;
    platform::HttpWorker worker_;
};

}  // namespace services

#pragma once
// Makes every clip of a bank on a thread of its own, so that no frame waits for them: taken
// from the cache file when it holds these recipes' clips, otherwise synthesised and then kept
// in the cache for the next start. The thread touches the bank only, never game state.
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace engine {

class SoundBank;

class SoundPreparer {
  public:
    /// Start at once. An empty `cacheFile` synthesises every time and keeps nothing. `first`
    /// runs on the thread before anything else (opening the sound device, say); when it
    /// answers false, no clip is made.
    SoundPreparer(SoundBank& bank, std::filesystem::path cacheFile,
                  std::function<bool()> first = {});
    /// Stops between two clips and waits for the thread: leaving never waits for all of them.
    ~SoundPreparer();
    SoundPreparer(const SoundPreparer&) = delete;
    SoundPreparer& operator=(const SoundPreparer&) = delete;

    /// Wait until every clip is made (or the work was stopped).
    void wait();
    /// True once the thread has finished.
    bool done() const { return done_.load(); }
    /// True when the clips came from the cache file.
    bool fromCache() const { return fromCache_.load(); }

  private:
    void run();

    SoundBank& bank_;
    std::filesystem::path cacheFile_;
    std::function<bool()> first_;
    std::atomic<bool> stop_{false}, done_{false}, fromCache_{false};
    std::thread thread_;  // last: starts once everything it uses is set
};

}  // namespace engine

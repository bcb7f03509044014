/*
 * Runs one background thread that fills a sound bank from its cache file or by synthesis, reports
 * through atomic flags and is joined on destruction.
 */
#include "engine/audio/SoundPreparer.h"

#include "engine/audio/SoundBank.h"

namespace engine {

SoundPreparer::SoundPreparer(SoundBank& bank, std::filesystem::path cacheFile,
                             std::function<bool()> first)
    : bank_(bank),
      cacheFile_(std::move(cacheFile)),
      first_(std::move(first)),
      thread_([this] { run(); }) {}

SoundPreparer::~SoundPreparer() {
    stop_.store(true);
    wait();
}

void SoundPreparer::wait() {
    if (thread_.joinable()) thread_.join();
}

void SoundPreparer::run() {
    if (first_ && !first_()) {
        done_.store(true);
        return;
    }
    if (!cacheFile_.empty() && bank_.readCache(cacheFile_)) {
        fromCache_.store(true);
    } else {
        bank_.makeAll(&stop_);
        // writeCache makes whatever is missing, so calling it after a stop would first finish all
        // the remaining sounds.
        if (!stop_.load() && !cacheFile_.empty()) bank_.writeCache(cacheFile_);
    }
    done_.store(true);
}

}  // namespace engine

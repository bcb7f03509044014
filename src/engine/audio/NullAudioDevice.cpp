/*
 * Logs clip names instead of playing them and hands out rising handles; taking the log empties it.
 */
#include "engine/audio/NullAudioDevice.h"

#include <utility>

namespace engine {

int NullAudioDevice::play(const AudioClip& clip, float, float) {
    if (clip.empty()) return -1;
    played_.push_back(clip.name);
    return nextHandle_++;
}

std::vector<std::string> NullAudioDevice::takePlayed() {
    return std::exchange(played_, {});
}

}  // namespace engine

/*
 * Keeps one gain in step across a shared set of SDL audio streams. A stream is given the stored
 * gain as it joins, a volume change is written to every member or rolled back, and a read first
 * checks that the members still carry the stored value. One mutex guards both the set and the
 * value and is held through the SDL calls, so joins, removals and changes cannot interleave.
 */
#include "platform/sdl/audio/sdl_master_volume.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_log.h>

#include <cmath>
#include <mutex>
#include <set>
#include <vector>

namespace kestrin::platform::sdl {

namespace {

struct MasterVolumeRegistry {
  std::mutex mutex;
  float master = 1.0f;
  std::set<SDL_AudioStream *> streams;
};

MasterVolumeRegistry &MasterRegistry() {
  static auto *registry = new MasterVolumeRegistry();
  return *registry;
}

bool MasterUsableGain(float gain) { return std::isfinite(gain) && gain >= 0.0f; }

}  // namespace

bool SetApplicationMasterVolume(float volume) {
  if (std::isnan(volume) || std::isinf(volume) || (volume < 0.0f) || volume > 1.0f) {
    return SDL_SetError("SDL application master volume must be finite and within 0..1");
  }
  MasterVolumeRegistry &registry = MasterRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  // Every old gain is read before the first write, so an unreadable gain, which SDL reports as -1,
  // ends the call with nothing changed.
  std::vector<std::pair<SDL_AudioStream *, float>> snapshot;
  for (SDL_AudioStream *stream : registry.streams) {
    const float gain = SDL_GetAudioStreamGain(stream);
    if (!MasterUsableGain(gain)) return false;
    snapshot.emplace_back(stream, gain);
  }
  for (size_t i = 0; i < snapshot.size(); ++i) {
    if (SDL_SetAudioStreamGain(snapshot[i].first, volume)) continue;
    // If the third stream refuses (i = 2), entries 0 and 1 get their old gains back;
    // registry.master still holds the old value.
    for (size_t j = 0; j < i; ++j) {
      if (!SDL_SetAudioStreamGain(snapshot[j].first, snapshot[j].second)) {
        SDL_LogError(SDL_LOG_CATEGORY_AUDIO, "KestrinVantle master volume rollback: %s", SDL_GetError());
      }
    }
    return false;
  }
  registry.master = volume;
  return true;
}

bool GetApplicationMasterVolume(float *volume) {
  MasterVolumeRegistry &registry = MasterRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  for (SDL_AudioStream *stream : registry.streams) {
    const float gain = SDL_GetAudioStreamGain(stream);
    if (!MasterUsableGain(gain) || std::fabs(gain - registry.master) > 1e-6f) {
      return SDL_SetError("SDL application master gain cannot be verified on every active stream");
    }
  }
  if (volume != nullptr) *volume = registry.master;
  return true;
}

bool AddMasterVolumeStream(SDL_AudioStream *stream) {
  MasterVolumeRegistry &registry = MasterRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  if (!SDL_SetAudioStreamGain(stream, registry.master)) return false;
  registry.streams.insert(stream);
  return true;
}

// The set holds raw pointers that later calls pass to SDL, so a stream must leave it before it is
// destroyed.
void RemoveMasterVolumeStream(SDL_AudioStream *stream) {
  MasterVolumeRegistry &registry = MasterRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  registry.streams.erase(stream);
}

size_t CountMasterVolumeStreams() {
  MasterVolumeRegistry &registry = MasterRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  return registry.streams.size();
}

}  // namespace kestrin::platform::sdl

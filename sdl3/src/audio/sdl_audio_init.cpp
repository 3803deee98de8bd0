// Starting and stopping the audio subsystem: driver choice and the driver list.
#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_hints.h>

#include <atomic>
#include <mutex>
#include <string>
#include <strings.h>

#include "sdl3/internal/sdl_subsystems.h"
#include "sdl3/internal/sdl_sysaudio.h"
#include "sdl3/src/audio/sdl_audio_internal.h"

namespace sdl3 {
namespace {

std::atomic<const AudioBootStrap *const *> g_test_bootstraps{nullptr};

// Empty slots do nothing and succeed, so the layer never checks for them.
bool DefaultOpenDevice(SDL_AudioDevice *) { return true; }
void DefaultThreadInit(SDL_AudioDevice *) {}
void DefaultThreadDeinit(SDL_AudioDevice *) {}
bool DefaultWaitDevice(SDL_AudioDevice *) { return true; }
bool DefaultPlayDevice(SDL_AudioDevice *, const Uint8 *, int) { return true; }
Uint8 *DefaultGetDeviceBuf(SDL_AudioDevice *device, int *) { return device->core->buffer.data(); }
void DefaultCloseDevice(SDL_AudioDevice *) {}
void DefaultDeinitialize() {}

void FillDefaults(SDL_AudioDriverImpl &impl) {
  if (!impl.OpenDevice) impl.OpenDevice = DefaultOpenDevice;
  if (!impl.ThreadInit) impl.ThreadInit = DefaultThreadInit;
  if (!impl.ThreadDeinit) impl.ThreadDeinit = DefaultThreadDeinit;
  if (!impl.WaitDevice) impl.WaitDevice = DefaultWaitDevice;
  if (!impl.PlayDevice) impl.PlayDevice = DefaultPlayDevice;
  if (!impl.GetDeviceBuf) impl.GetDeviceBuf = DefaultGetDeviceBuf;
  if (!impl.CloseDevice) impl.CloseDevice = DefaultCloseDevice;
  if (!impl.Deinitialize) impl.Deinitialize = DefaultDeinitialize;
}

bool TryDriverLocked(const AudioBootStrap *bootstrap) {
  AudioState &a = Audio();
  SDL_AudioDriverImpl impl{};
  if (!bootstrap->init(&impl)) return false;
  FillDefaults(impl);
  a.impl = impl;
  a.playback = CreatePlaybackDeviceLocked();
  if (!a.playback) {
    a.impl.Deinitialize();
    a.impl = {};
    return false;
  }
  a.driver = bootstrap;
  a.initialized = true;
  return true;
}

void QuitLocked() {
  AudioState &a = Audio();
  a.closed.wait(a.lock, [&] { return !a.quitting; });  // another quit lets the lock go
  if (!a.initialized) return;
  a.quitting = true;
  CloseAllAudioDevicesLocked();
  a.impl.Deinitialize();
  FreePlaybackDeviceLocked(a.playback);
  a.playback = nullptr;
  a.impl = {};
  a.driver = nullptr;
  a.initialized = false;
  a.quitting = false;
  a.closed.notify_all();
}

}  // namespace

AudioState &Audio() {
  // Never destroyed: a game's threads may still make and drop streams while the process exits.
  static auto *state = new AudioState();
  return *state;
}

const AudioBootStrap *const *AudioBootStraps() {
  const AudioBootStrap *const *test = g_test_bootstraps.load();
  return test ? test : kAudioBootStraps;
}

void SetAudioBootStrapsForTesting(const AudioBootStrap *const *list) { g_test_bootstraps.store(list); }

}  // namespace sdl3

using sdl3::Audio;

bool SDL_InitAudio(const char *driver_name) {
  std::lock_guard lock(Audio().lock);
  // The pass that called back would go on over the freed device.
  if (sdl3::InAudioMixPass()) return SDL_SetError("Can't restart audio from inside an audio callback");
  sdl3::QuitLocked();
  if (!driver_name) driver_name = SDL_GetHint(SDL_HINT_AUDIO_DRIVER);
  const AudioBootStrap *const *list = sdl3::AudioBootStraps();

  if (driver_name && *driver_name) {
    // A comma-separated list of names, tried in order.
    const std::string names = driver_name;
    bool found = false;
    size_t start = 0;
    while (start <= names.size()) {
      size_t comma = names.find(',', start);
      if (comma == std::string::npos) comma = names.size();
      const std::string name = names.substr(start, comma - start);
      for (const AudioBootStrap *const *b = list; *b; ++b) {
        if (strcasecmp((*b)->name, name.c_str()) != 0) continue;
        found = true;
        if (sdl3::TryDriverLocked(*b)) return true;
      }
      start = comma + 1;
    }
    if (!found) return SDL_SetError("%s not available", driver_name);
    return false;  // the driver's own error text stays
  }

  // No choice made: preferred drivers first, then the rest; demand-only drivers never.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AudioBootStrap *const *b = list; *b; ++b) {
      if ((*b)->demand_only || (*b)->is_preferred != (pass == 0)) continue;
      if (sdl3::TryDriverLocked(*b)) return true;
    }
  }
  return SDL_SetError("No available audio device");
}

void SDL_QuitAudio() {
  std::lock_guard lock(Audio().lock);
  if (sdl3::InAudioMixPass()) return;  // as above: audio stops at the next quit outside a callback
  sdl3::QuitLocked();
}

extern "C" {

int SDL_GetNumAudioDrivers(void) {
  int n = 0;
  for (const AudioBootStrap *const *b = sdl3::AudioBootStraps(); *b; ++b) ++n;
  return n;
}

const char *SDL_GetAudioDriver(int index) {
  if (index < 0 || index >= SDL_GetNumAudioDrivers()) {
    SDL_InvalidParamError("index");
    return nullptr;
  }
  return sdl3::AudioBootStraps()[index]->name;
}

const char *SDL_GetCurrentAudioDriver(void) {
  std::lock_guard lock(Audio().lock);
  return Audio().driver ? Audio().driver->name : nullptr;
}

}  // extern "C"

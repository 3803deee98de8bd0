// The "dummy" audio driver: no output at all, but it takes buffers at the pace a real device
// would, on the layer's device thread, so streams drain in real time. Time comes from the
// layer's clock (SDL_GetTicksNS / SDL_DelayNS), which tests replace.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_timer.h>

#include <new>

#include "sdl3/internal/sdl_sysaudio.h"

struct SDL_PrivateAudioData {
  Uint64 start_ns = 0;      // when the frame count below started
  Uint64 frames_done = 0;   // frames taken since start_ns
};

namespace {

// Behind by more than this (a stalled process): start counting afresh instead of catching up.
constexpr Uint64 kMaxLagNs = 100 * SDL_NS_PER_MS;

bool DUMMYAUDIO_OpenDevice(SDL_AudioDevice *device) {
  if (device->recording) return SDL_SetError("The dummy audio driver has no recording device");
  device->hidden = new (std::nothrow) SDL_PrivateAudioData;
  if (!device->hidden) return SDL_OutOfMemory();
  device->hidden->start_ns = SDL_GetTicksNS();
  return true;
}

bool DUMMYAUDIO_WaitDevice(SDL_AudioDevice *device) {
  SDL_PrivateAudioData *h = device->hidden;
  h->frames_done += static_cast<Uint64>(device->sample_frames);
  const Uint64 due = h->start_ns + h->frames_done * SDL_NS_PER_SECOND / static_cast<Uint64>(device->spec.freq);
  const Uint64 now = SDL_GetTicksNS();
  if (now < due) {
    SDL_DelayNS(due - now);
  } else if (now - due > kMaxLagNs) {
    h->start_ns = now;
    h->frames_done = 0;
  }
  return true;
}

bool DUMMYAUDIO_PlayDevice(SDL_AudioDevice *, const Uint8 *, int) { return true; }

void DUMMYAUDIO_CloseDevice(SDL_AudioDevice *device) {
  delete device->hidden;
  device->hidden = nullptr;
}

bool DUMMYAUDIO_Init(SDL_AudioDriverImpl *impl) {
  impl->OpenDevice = DUMMYAUDIO_OpenDevice;
  impl->WaitDevice = DUMMYAUDIO_WaitDevice;
  impl->PlayDevice = DUMMYAUDIO_PlayDevice;
  impl->CloseDevice = DUMMYAUDIO_CloseDevice;
  impl->OnlyHasDefaultPlaybackDevice = true;
  impl->HasRecordingSupport = false;
  return true;
}

}  // namespace

const AudioBootStrap DUMMYAUDIO_bootstrap = {"dummy", "SDL dummy audio driver", DUMMYAUDIO_Init, true, false};

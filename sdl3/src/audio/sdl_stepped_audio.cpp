// The "stepped" audio driver (sdl_stepped_audio.h): no device thread; StepSteppedAudio mixes the
// device's buffers on the caller's thread, each as long as the step's time asks.
#include "sdl3/internal/sdl_stepped_audio.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "sdl3/internal/sdl_sysaudio.h"

namespace {

// The one playback device this driver has. The lock is held while a step mixes; the layer opens
// and closes the device outside its device lock, so taking it there keeps the order of the
// layer's locks (a driver's lock before the device lock).
struct SteppedDevice {
  std::mutex lock;
  SDL_AudioDevice *device = nullptr;
  Uint64 stepped_ns = 0;   // time stepped since the device opened
  Uint64 frames_done = 0;  // frames mixed since then
  int next_bytes = 0;      // the size of the buffer being mixed
  std::vector<Uint8> buffer;
};

SteppedDevice &Stepped() {
  // Never destroyed: a step may come from a thread that outlives static destruction.
  static auto *stepped = new SteppedDevice();
  return *stepped;
}

// The device frames ns holds at freq, without overflow for any time a run can last.
Uint64 FramesIn(Uint64 ns, Uint64 freq) {
  return ns / SDL_NS_PER_SECOND * freq + ns % SDL_NS_PER_SECOND * freq / SDL_NS_PER_SECOND;
}

bool STEPPEDAUDIO_OpenDevice(SDL_AudioDevice *device) {
  if (device->recording) return SDL_SetError("The stepped audio driver has no recording device");
  SteppedDevice &s = Stepped();
  std::lock_guard hold(s.lock);
  try {
    s.buffer.assign(static_cast<size_t>(device->buffer_size), 0);
  } catch (const std::bad_alloc &) {
    return SDL_OutOfMemory();
  }
  s.device = device;
  s.stepped_ns = 0;
  s.frames_done = 0;
  return true;
}

Uint8 *STEPPEDAUDIO_GetDeviceBuf(SDL_AudioDevice *, int *size) {
  SteppedDevice &s = Stepped();  // the step holds the lock
  *size = s.next_bytes;
  return s.buffer.data();
}

bool STEPPEDAUDIO_PlayDevice(SDL_AudioDevice *, const Uint8 *, int) { return true; }

void STEPPEDAUDIO_CloseDevice(SDL_AudioDevice *device) {
  SteppedDevice &s = Stepped();
  std::lock_guard hold(s.lock);
  if (s.device != device) return;
  s.device = nullptr;
  s.buffer = {};
}

bool STEPPEDAUDIO_Init(SDL_AudioDriverImpl *impl) {
  impl->OpenDevice = STEPPEDAUDIO_OpenDevice;
  impl->GetDeviceBuf = STEPPEDAUDIO_GetDeviceBuf;
  impl->PlayDevice = STEPPEDAUDIO_PlayDevice;
  impl->CloseDevice = STEPPEDAUDIO_CloseDevice;
  impl->ProvidesOwnCallbackThread = true;
  impl->OnlyHasDefaultPlaybackDevice = true;
  impl->HasRecordingSupport = false;
  return true;
}

}  // namespace

namespace sdl3 {

void StepSteppedAudio(Uint64 ns) {
  SteppedDevice &s = Stepped();
  std::lock_guard hold(s.lock);
  SDL_AudioDevice *device = s.device;
  if (device == nullptr || ns == 0) return;
  s.stepped_ns += ns;
  const Uint64 due = FramesIn(s.stepped_ns, static_cast<Uint64>(device->spec.freq));
  const int frame_size = SDL_AUDIO_FRAMESIZE(device->spec);
  const Uint64 most = std::min<Uint64>(static_cast<Uint64>(device->sample_frames), s.buffer.size() / frame_size);
  while (s.frames_done < due && most > 0) {
    const Uint64 frames = std::min(due - s.frames_done, most);
    s.next_bytes = static_cast<int>(frames) * frame_size;
    // A device still opening or already closing plays nothing: its time passes unheard.
    if (!SDL_PlaybackAudioThreadIterate(device)) break;
    s.frames_done += frames;
  }
  s.frames_done = due;
}

}  // namespace sdl3

const AudioBootStrap STEPPEDAUDIO_bootstrap = {"stepped", "Silent audio stepped by its caller", STEPPEDAUDIO_Init, true,
                                               false};

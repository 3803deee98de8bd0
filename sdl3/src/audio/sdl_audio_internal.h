// Shared state of the audio subsystem: the driver, the default playback device with its logical
// devices, and every audio stream.
//
// Locks, always taken in this order: the subsystem lock (AudioState::lock: driver, device and
// logical-device tables, stream registry, bindings), a physical device's lock
// (SDL_AudioDeviceCore::lock: what a mix pass reads), a stream's lock. A driver's OpenDevice
// and CloseDevice never run under a device lock, because a driver may hold its own lock while
// it iterates the device (host-pulled audio).
#pragma once

#include <SDL3/SDL_audio.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "sdl3/internal/sdl_sysaudio.h"
#include "sdl3/src/audio/sdl_audio_converter.h"

struct SDL_AudioDevice;
struct SDL_LogicalAudioDevice;

struct SDL_AudioStream {
  SDL_AudioStream(const SDL_AudioSpec &src, const SDL_AudioSpec &dst) : converter(src, dst) {}

  std::recursive_mutex lock;  // recursive: SDL_LockAudioStream may be held around other calls
  sdl3::AudioConverter converter;
  float gain = 1.0f;
  SDL_AudioStreamCallback get_callback = nullptr;
  void *get_userdata = nullptr;
  SDL_LogicalAudioDevice *bound = nullptr;  // written under the subsystem, device and stream locks
  bool simplified = false;                  // made by SDL_OpenAudioDeviceStream: owns its device
};

struct SDL_LogicalAudioDevice {
  SDL_AudioDeviceID id = 0;
  SDL_AudioDevice *physical = nullptr;
  std::atomic<bool> paused{false};
  std::vector<SDL_AudioStream *> streams;  // guarded by the physical device's lock
  bool simplified = false;
};

struct SDL_AudioDeviceCore {
  std::mutex lock;                      // the device lock
  bool shutdown = true;                 // under lock: no mixing (closed, opening or closing)
  bool opened = false;                  // under the subsystem lock
  const SDL_AudioDriverImpl *impl = nullptr;
  std::vector<std::unique_ptr<SDL_LogicalAudioDevice>> logical;  // changed under both locks
  std::thread thread;
  std::vector<Uint8> buffer;            // the default device buffer
  std::vector<float> mix;               // float sum of the streams
  std::vector<float> stream_out;        // one stream's converted output
};

namespace sdl3 {

struct AudioState {
  std::mutex lock;
  bool initialized = false;
  const AudioBootStrap *driver = nullptr;
  SDL_AudioDriverImpl impl{};
  SDL_AudioDevice *playback = nullptr;  // the default playback device
  SDL_AudioDeviceID next_logical_id = 2;
  std::set<SDL_AudioStream *> streams;
};

AudioState &Audio();

// The compiled-in bootstrap list (sdl_audio_bootstrap.cpp) and the list in use, both
// null-terminated.
extern const AudioBootStrap *const kAudioBootStraps[];
const AudioBootStrap *const *AudioBootStraps();

// With the subsystem lock held.
void RegisterAudioStreamLocked(SDL_AudioStream *stream);
void DestroyAudioStreamLocked(SDL_AudioStream *stream);
void CloseAllAudioDevicesLocked();
SDL_AudioDevice *CreatePlaybackDeviceLocked();
void FreePlaybackDeviceLocked(SDL_AudioDevice *device);

// Reads up to `frames` converted float frames (gain applied) for a mix pass or a caller;
// runs the stream's get callback first. Takes the stream lock.
int ReadAudioStreamFloat(SDL_AudioStream *stream, float *out, int frames);

}  // namespace sdl3

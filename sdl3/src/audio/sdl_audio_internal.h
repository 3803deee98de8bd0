// Shared state of the audio subsystem: the driver, the default playback device with its logical
// devices, and every audio stream.
//
// Locks, always taken in this order: the subsystem lock (AudioState::lock: driver, device and
// logical-device tables, stream registry, bindings), a physical device's lock
// (SDL_AudioDeviceCore::lock: what a mix pass reads), a stream's lock, the callback gate
// (AudioState::gate). A driver may hold its own lock while it iterates the device (host-pulled
// audio), so nothing that holds the subsystem lock waits for a mix pass: closing a physical
// device (joining its thread, the driver's CloseDevice, waiting out a pass) and destroying a
// stream whose callback runs elsewhere both let the subsystem lock go while they wait.
//
// A stream's get callback runs with none of the layer's locks held by its caller, so it may
// pause, bind, unbind, clear or destroy: its runner takes what the callback needs under the
// locks, lets them go, calls, and takes them again to re-check that the stream is still there.
#pragma once

#include <SDL3/SDL_audio.h>

#include <atomic>
#include <condition_variable>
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

  // Under the callback gate: a get callback running on `callback_thread` (nested `callback_depth`
  // deep). A stream destroyed inside its own callback is freed by that callback's runner.
  int callback_depth = 0;
  std::thread::id callback_thread;
  bool destroy_pending = false;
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
  bool closing = false;                 // under the subsystem lock: a close waits without it
  int passes = 0;                       // under lock: mix passes running (one at a time)
  std::condition_variable pass_done;    // with lock: a pass ended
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
  // A quit under way: it lets the lock go while it waits for devices and callbacks, and
  // nothing opens, binds or starts again until it is done (closed is told).
  bool quitting = false;
  const AudioBootStrap *driver = nullptr;
  SDL_AudioDriverImpl impl{};
  SDL_AudioDevice *playback = nullptr;  // the default playback device
  SDL_AudioDeviceID next_logical_id = 2;
  std::set<SDL_AudioStream *> streams;
  std::condition_variable_any closed;   // with lock: a physical device finished closing
  std::mutex gate;                      // the callback gate (the last lock in the order)
  std::condition_variable callback_done;  // with gate: a stream's callback returned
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
// Initialised and not quitting: devices may be opened, bound and paused.
bool AudioUsableLocked();
// True on a thread that is inside a device's mix pass (in a stream's callback).
bool InAudioMixPass();
SDL_AudioDevice *CreatePlaybackDeviceLocked();
void FreePlaybackDeviceLocked(SDL_AudioDevice *device);

// Runs the stream's get callback (if any) for a read of `frames` output frames. The caller holds
// no stream lock of its own taking; `device_lock`, when given, is held by the caller and is let
// go for the call. kSkipped: the callback is running on another thread, so it was not called.
// kDestroyed: the callback destroyed the stream; it has been freed (or is freed by the outer
// runner when callbacks nest) and must not be touched.
enum class CallbackRun { kNone, kCalled, kSkipped, kDestroyed };
CallbackRun RunAudioStreamGetCallback(SDL_AudioStream *stream, int frames, std::unique_lock<std::mutex> *device_lock);

// Reads up to `frames` converted float frames (gain applied); no callback. Takes the stream lock.
int ReadAudioStreamFloat(SDL_AudioStream *stream, float *out, int frames);

// With the subsystem lock held: frees a destroyed stream once no other thread runs its callback
// (letting the subsystem lock go while it waits); inside its own callback, leaves it to the runner.
void FreeAudioStreamLocked(SDL_AudioStream *stream);

}  // namespace sdl3

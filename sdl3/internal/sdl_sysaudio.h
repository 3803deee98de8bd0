// The audio driver interface of the layer: what an audio driver fills in and what it may call.
// A driver is one bootstrap record plus the functions its init puts into SDL_AudioDriverImpl;
// it reports failure by setting the error text and returning false or null.
#pragma once

#include <SDL3/SDL_audio.h>

struct SDL_PrivateAudioData;   // each driver defines its own per-device data
struct SDL_AudioDeviceCore;    // the layer's bookkeeping; drivers never look inside

// One physical device. The layer fills spec, sample_frames, buffer_size and work_buffer_size
// with its choice before OpenDevice; the driver may change them in OpenDevice (the layer then
// recomputes what depends on them).
typedef struct SDL_AudioDevice {
  const char *name;
  SDL_AudioDeviceID instance_id;
  bool recording;
  SDL_AudioSpec spec;            // the device's own format
  int sample_frames;             // frames per device buffer
  int buffer_size;               // bytes per device buffer (sample_frames * frame size)
  int work_buffer_size;          // bytes of the float mixing buffer
  int silence_value;             // byte value of silence in spec.format
  struct SDL_PrivateAudioData *hidden;
  struct SDL_AudioDeviceCore *core;
} SDL_AudioDevice;

// Slots a driver fills; empty slots get harmless defaults.
typedef struct SDL_AudioDriverImpl {
  bool (*OpenDevice)(SDL_AudioDevice *device);
  void (*ThreadInit)(SDL_AudioDevice *device);    // on the device thread, before the first buffer
  void (*ThreadDeinit)(SDL_AudioDevice *device);  // on the device thread, after the last buffer
  bool (*WaitDevice)(SDL_AudioDevice *device);    // blocks until the device wants the next buffer
  bool (*PlayDevice)(SDL_AudioDevice *device, const Uint8 *buffer, int buffer_size);
  Uint8 *(*GetDeviceBuf)(SDL_AudioDevice *device, int *buffer_size);  // where to mix the next buffer
  void (*CloseDevice)(SDL_AudioDevice *device);   // never called with the device lock held
  void (*Deinitialize)(void);

  bool ProvidesOwnCallbackThread;     // the layer starts no device thread; the driver iterates
  bool HasRecordingSupport;
  bool OnlyHasDefaultPlaybackDevice;
} SDL_AudioDriverImpl;

typedef struct AudioBootStrap {
  const char *name;
  const char *desc;
  bool (*init)(SDL_AudioDriverImpl *impl);
  bool demand_only;    // used only when named by SDL_HINT_AUDIO_DRIVER
  bool is_preferred;
} AudioBootStrap;

#ifdef __cplusplus
extern "C" {
#endif

// One buffer of the playback device: takes the device lock, asks GetDeviceBuf for the buffer,
// mixes and converts every stream bound to an unpaused logical device into it (silence when
// there is none) and hands it to PlayDevice. False when the device is closed or shutting down,
// or the driver failed. Drivers that provide their own callback thread call this to pull audio.
// Streams' get callbacks run with the device lock let go (so they may pause, bind, unbind or
// destroy); one pass runs at a time per device, and a pass asked for from inside a callback
// plays nothing. A close waits for the pass, so a driver may hold its own lock around this.
bool SDL_PlaybackAudioThreadIterate(SDL_AudioDevice *device);

#ifdef __cplusplus
}
#endif

// The bootstrap records compiled into the layer (see sdl_audio_bootstrap.cpp for the order).
extern const AudioBootStrap DUMMYAUDIO_bootstrap;
extern const AudioBootStrap STEPPEDAUDIO_bootstrap;  // sdl_stepped_audio.h

namespace sdl3 {

// Replaces the bootstrap list (null-terminated) for tests; nullptr restores the built-in list.
// Takes effect at the next audio initialisation.
void SetAudioBootStrapsForTesting(const AudioBootStrap *const *list);

}  // namespace sdl3

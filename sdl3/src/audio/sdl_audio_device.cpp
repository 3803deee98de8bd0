// The default playback device, its logical devices, stream binding and the mix pass.
#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_error.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "sdl3/internal/sdl_sysaudio.h"
#include "sdl3/src/audio/sdl_audio_format.h"
#include "sdl3/src/audio/sdl_audio_internal.h"

namespace sdl3 {
namespace {

// The one physical device. Logical IDs restart at 2 when they run out, which keeps them clear of
// this one.
constexpr SDL_AudioDeviceID kPlaybackDeviceId = 1;
constexpr SDL_AudioSpec kDefaultPlaybackSpec = {SDL_AUDIO_F32, 2, 48000};

// Returns false, as SDL_SetError does, so callers can return its result directly.
bool NotInitialized() { return SDL_SetError("Audio subsystem is not initialized"); }

// Steps the buffer up with the rate to keep its duration similar: 1024 frames at 48000 Hz and 2048
// at 96000 Hz both last about 21 ms.
int DefaultSampleFrames(int freq) {
  if (freq <= 22050) return 512;
  if (freq <= 48000) return 1024;
  if (freq <= 96000) return 2048;
  return 4096;
}

// The sizes that follow from the device's format and buffer length.
void UpdateDeviceSizes(SDL_AudioDevice *device) {
  // buffer_size is in the device's own format while the mix is in floats: 1024 stereo frames of
  // 16-bit samples take 4096 bytes here and 8192 in the mix.
  device->buffer_size = device->sample_frames * SDL_AUDIO_FRAMESIZE(device->spec);
  const int mix_bytes = device->sample_frames * device->spec.channels * static_cast<int>(sizeof(float));
  // Only ever grows, so a larger size already set is kept. OpenPhysicalLocked resets it to 0
  // before each open.
  device->work_buffer_size = std::max(device->work_buffer_size, mix_bytes);
  device->silence_value = SDL_GetSilenceValueForFormat(device->spec.format);
}

// Body of the thread for drivers that do not bring their own. It ends when a pass returns false,
// which includes shutdown, or when WaitDevice fails; ThreadInit and ThreadDeinit both run on this
// thread.
void DeviceThread(SDL_AudioDevice *device) {
  const SDL_AudioDriverImpl *impl = device->core->impl;
  impl->ThreadInit(device);
  while (SDL_PlaybackAudioThreadIterate(device)) {
    if (!impl->WaitDevice(device)) break;
  }
  impl->ThreadDeinit(device);
}

// The thread's mix pass in progress, if any: its callbacks may close logical devices, but the
// physical device they play on stays open until a close outside the pass.
thread_local SDL_AudioDevice *t_mixing = nullptr;

// With the subsystem lock held; lets it go while it waits for the device's pass, thread and
// driver, which may be calling back into the layer meanwhile.
void ClosePhysicalLocked(SDL_AudioDevice *device) {
  AudioState &a = Audio();
  SDL_AudioDeviceCore *core = device->core;
  // Another thread may be in the middle of a close with the subsystem lock released, so its result
  // has to be awaited before opened means anything.
  a.closed.wait(a.lock, [&] { return !core->closing; });
  // From inside a callback the wait below would be for this thread's own pass and never end. The
  // device then stays open, and a later open reuses it.
  if (!core->opened || t_mixing == device) return;
  // Set before the lock is released, so that other openers and closers wait on a.closed instead of
  // acting on a half-closed device.
  core->closing = true;
  a.lock.unlock();
  {
    std::unique_lock lock(core->lock);
    // Stops new passes from starting; a pass already running is waited for, even while its
    // callback has the device lock released.
    core->shutdown = true;
    core->pass_done.wait(lock, [&] { return core->passes == 0; });
  }
  // Joined before CloseDevice, because the thread still calls the driver in WaitDevice and
  // ThreadDeinit. With a driver that has its own thread there is nothing to join.
  if (core->thread.joinable()) core->thread.join();
  core->impl->CloseDevice(device);  // without the device lock: the driver may take its own
  // The subsystem lock is taken again before the device lock: the order is subsystem, device,
  // stream throughout, and reversing it could deadlock.
  a.lock.lock();
  {
    std::lock_guard lock(core->lock);
    device->hidden = nullptr;
    core->buffer = {};
    core->mix = {};
    core->stream_out = {};
  }
  core->opened = false;
  core->closing = false;
  a.closed.notify_all();
}

// Opens the driver, checks the format it settled on, sizes the buffers and starts the thread if
// one is needed. Failures after OpenDevice close the driver again.
bool OpenPhysicalLocked(SDL_AudioDevice *device, const SDL_AudioSpec *requested) {
  SDL_AudioDeviceCore *core = device->core;
  Audio().closed.wait(Audio().lock, [&] { return !core->closing; });
  // Checked after the wait, since quitting may have begun while the lock was released.
  if (Audio().quitting) return SDL_SetError("Audio subsystem is not initialized");
  // The first opener decides the format; a later request leaves the running device as it is.
  if (core->opened) return true;
  device->spec = requested ? *requested : kDefaultPlaybackSpec;
  device->sample_frames = DefaultSampleFrames(device->spec.freq);
  device->work_buffer_size = 0;
  UpdateDeviceSizes(device);
  device->hidden = nullptr;
  // Still shut down while the driver opens: a driver that iterates on its own thread sees
  // a device that does not play until everything below is ready.
  if (!core->impl->OpenDevice(device)) return false;
  // OpenDevice may have changed the spec and the buffer length, so both are checked before any
  // size is computed from them.
  if (!IsSupportedAudioFormat(device->spec.format) || device->spec.channels < 1 ||
      device->spec.channels > kMaxAudioChannels || device->spec.freq < 1 || device->spec.freq > kMaxAudioFrequency ||
      device->sample_frames < 1 || device->sample_frames > 65536) {
    core->impl->CloseDevice(device);
    device->hidden = nullptr;
    return SDL_SetError("Audio driver chose an unusable device format");
  }
  // Computed again from the values the driver settled on.
  UpdateDeviceSizes(device);
  try {
    std::lock_guard lock(core->lock);
    core->buffer.assign(static_cast<size_t>(device->buffer_size), static_cast<Uint8>(device->silence_value));
    core->mix.assign(static_cast<size_t>(device->work_buffer_size) / sizeof(float), 0.0f);
    core->stream_out.assign(core->mix.size(), 0.0f);
  } catch (const std::bad_alloc &) {
    core->impl->CloseDevice(device);
    device->hidden = nullptr;
    return SDL_OutOfMemory();
  }
  // Has to precede the thread start: if that fails, ClosePhysicalLocked would return early on a
  // device not marked as opened.
  core->opened = true;
  {
    std::lock_guard lock(core->lock);
    // From here on passes play, including those a driver starts on its own thread.
    core->shutdown = false;
  }
  if (!core->impl->ProvidesOwnCallbackThread) {
    try {
      core->thread = std::thread(DeviceThread, device);
    } catch (const std::system_error &) {
      ClosePhysicalLocked(device);
      return SDL_SetError("Couldn't create audio thread");
    }
  }
  return true;
}

// Finds logical devices only, so the physical ID gives null. The pointer is good only while the
// subsystem lock is held, since a close frees the record.
SDL_LogicalAudioDevice *FindLogicalLocked(SDL_AudioDeviceID id) {
  AudioState &a = Audio();
  if (!a.playback) return nullptr;
  for (auto &l : a.playback->core->logical)
    if (l->id == id) return l.get();
  return nullptr;
}

// A logical device on the default playback device (or on the physical device behind `devid`).
SDL_LogicalAudioDevice *OpenLogicalLocked(SDL_AudioDeviceID devid, const SDL_AudioSpec *spec, bool paused) {
  AudioState &a = Audio();
  if (!AudioUsableLocked()) {
    NotInitialized();
    return nullptr;
  }
  if (devid == SDL_AUDIO_DEVICE_DEFAULT_RECORDING) {
    SDL_SetError("No recording device available");
    return nullptr;
  }
  // The default ID, the physical ID and any open logical ID all lead to the same physical device.
  if (devid != SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK && devid != kPlaybackDeviceId && !FindLogicalLocked(devid)) {
    SDL_SetError("Invalid audio device instance ID");
    return nullptr;
  }
  if (spec && !ValidateAudioSpec(spec, "spec")) return nullptr;
  SDL_AudioDevice *device = a.playback;
  if (!OpenPhysicalLocked(device, spec)) return nullptr;
  auto logical = std::unique_ptr<SDL_LogicalAudioDevice>(new (std::nothrow) SDL_LogicalAudioDevice);
  if (!logical) {
    // Closes the device only if no other logical device is playing on it.
    if (device->core->logical.empty()) ClosePhysicalLocked(device);
    SDL_OutOfMemory();
    return nullptr;
  }
  logical->id = a.next_logical_id++;
  // Wraps before reaching the two reserved default IDs at the top of the range.
  if (a.next_logical_id >= SDL_AUDIO_DEVICE_DEFAULT_RECORDING) a.next_logical_id = 2;
  logical->physical = device;
  logical->paused = paused;
  SDL_LogicalAudioDevice *result = logical.get();
  // The mix pass walks this list under the device lock, so adding to it needs that lock too.
  std::lock_guard lock(device->core->lock);
  device->core->logical.push_back(std::move(logical));
  return result;
}

// Does nothing for an unbound stream. Both locks are held for the change, so list and back pointer
// are never seen to disagree by a pass.
void UnbindLocked(SDL_AudioStream *stream) {
  SDL_LogicalAudioDevice *logical = stream->bound;
  if (!logical) return;
  std::lock_guard device_lock(logical->physical->core->lock);
  std::lock_guard stream_lock(stream->lock);
  auto &v = logical->streams;
  v.erase(std::remove(v.begin(), v.end(), stream), v.end());
  stream->bound = nullptr;
}

bool BindLocked(SDL_LogicalAudioDevice *logical, SDL_AudioStream *stream) {
  if (stream->bound) return SDL_SetError("Stream is already bound to a device");
  SDL_AudioDevice *device = logical->physical;
  std::lock_guard device_lock(device->core->lock);
  std::lock_guard stream_lock(stream->lock);
  try {
    // Done first because it can run out of memory; on failure the stream still has its old format
    // and no binding.
    logical->streams.push_back(stream);
  } catch (const std::bad_alloc &) {
    return SDL_OutOfMemory();
  }
  // Bound streams deliver floats in the device's layout; the mix pass sums them.
  const SDL_AudioSpec mix_spec = {SDL_AUDIO_F32, device->spec.channels, device->spec.freq};
  // Only the destination changes. A 22050 Hz mono stream on a 48000 Hz stereo device keeps taking
  // mono input and now delivers stereo floats at 48000 Hz.
  stream->converter.SetSpecs(stream->converter.src(), mix_spec);
  stream->bound = logical;
  return true;
}

// The bound streams survive, merely unbound; the logical device itself is freed, so the pointer
// must not be used afterwards.
void CloseLogicalLocked(SDL_LogicalAudioDevice *logical) {
  SDL_AudioDevice *device = logical->physical;
  // Walks a copy, because UnbindLocked erases from the original list.
  for (SDL_AudioStream *s : std::vector<SDL_AudioStream *>(logical->streams)) UnbindLocked(s);
  bool last;
  {
    std::lock_guard lock(device->core->lock);
    auto &v = device->core->logical;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto &p) { return p.get() == logical; }), v.end());
    last = v.empty();
  }
  // Called after the device lock is released: the close takes that lock itself and waits for the
  // running pass, which needs it to finish.
  if (last) ClosePhysicalLocked(device);
}

bool SetPausedLocked(SDL_AudioDeviceID devid, bool paused) {
  if (!AudioUsableLocked()) return NotInitialized();
  SDL_LogicalAudioDevice *logical = FindLogicalLocked(devid);
  if (!logical) return SDL_SetError("Invalid audio device instance ID");
  std::lock_guard lock(logical->physical->core->lock);  // no mix pass is half-way through
  logical->paused = paused;
  return true;
}

// Adds one stream's output into the mix; the first stream is copied.
void Accumulate(float *mix, const float *in, size_t samples, size_t produced, bool first) {
  if (first) {
    std::memcpy(mix, in, produced * sizeof(float));
    // Later streams may deliver more than the first, so the rest must start at zero: with 8
    // samples and 6 produced, 6 are copied and 2 cleared.
    std::fill(mix + produced, mix + samples, 0.0f);
  } else {
    for (size_t i = 0; i < produced; ++i) mix[i] += in[i];
  }
}

// One stream of a pass and the logical device it was bound to when the pass began.
struct PassEntry {
  SDL_LogicalAudioDevice *logical;
  SDL_AudioStream *stream;
};

// With the device lock held. Compares pointers before it reads through them: the stream or its
// logical device may have gone while a callback ran.
bool StillMixable(SDL_AudioDeviceCore *core, const PassEntry &e) {
  const auto &l = core->logical;
  // Has to come first: reading paused through a logical device that was closed would touch freed
  // memory.
  if (std::none_of(l.begin(), l.end(), [&](const auto &p) { return p.get() == e.logical; })) return false;
  if (e.logical->paused) return false;
  const auto &v = e.logical->streams;
  // A stream that a callback moved to another logical device is not found here and sits out the
  // rest of this pass.
  return std::find(v.begin(), v.end(), e.stream) != v.end();
}

// Marks the device's pass as running on this thread for as long as the pass lasts; the device
// lock is held at both ends.
class MixPassScope {
 public:
  explicit MixPassScope(SDL_AudioDevice *device) : core_(device->core) {
    ++core_->passes;
    t_mixing = device;
  }
  ~MixPassScope() {
    t_mixing = nullptr;
    --core_->passes;
    // Wakes both a close waiting for the pass and another thread waiting to start its own.
    core_->pass_done.notify_all();
  }
  MixPassScope(const MixPassScope &) = delete;
  MixPassScope &operator=(const MixPassScope &) = delete;

 private:
  SDL_AudioDeviceCore *core_;
};

}  // namespace

// DestroyAudioStreamLocked acts only on streams entered here, and CloseAllAudioDevicesLocked finds
// them through the same set.
void RegisterAudioStreamLocked(SDL_AudioStream *stream) { Audio().streams.insert(stream); }

void DestroyAudioStreamLocked(SDL_AudioStream *stream) {
  // Only a registered stream: a second destroy, or one racing quit, finds it gone.
  if (Audio().streams.erase(stream) == 0) return;
  // Read before UnbindLocked clears the binding. A stream from SDL_OpenAudioDeviceStream owns its
  // logical device and takes it down with it.
  SDL_LogicalAudioDevice *owned = stream->simplified ? stream->bound : nullptr;
  UnbindLocked(stream);
  if (owned) CloseLogicalLocked(owned);
  FreeAudioStreamLocked(stream);
}

// True only on the thread that runs the pass, as t_mixing is per thread.
bool InAudioMixPass() { return t_mixing != nullptr; }

bool AudioUsableLocked() { return Audio().initialized && !Audio().quitting; }

void CloseAllAudioDevicesLocked() {
  AudioState &a = Audio();
  // A copy, since each destroy removes its stream from the set.
  for (SDL_AudioStream *s : std::vector<SDL_AudioStream *>(a.streams.begin(), a.streams.end()))
    DestroyAudioStreamLocked(s);
  if (!a.playback) return;
  while (!a.playback->core->logical.empty()) CloseLogicalLocked(a.playback->core->logical.back().get());
  // Still needed with no logical device left: if the last one was closed inside a callback, the
  // physical device stayed open.
  ClosePhysicalLocked(a.playback);
}

SDL_AudioDevice *CreatePlaybackDeviceLocked() {
  auto *device = new (std::nothrow) SDL_AudioDevice{};
  auto *core = new (std::nothrow) SDL_AudioDeviceCore;
  if (!device || !core) {
    // Deleting null does nothing, so this frees whichever of the two was allocated.
    delete device;
    delete core;
    SDL_OutOfMemory();
    return nullptr;
  }
  device->name = "Default playback device";
  device->instance_id = kPlaybackDeviceId;
  device->recording = false;
  // Filled in without opening the driver, so SDL_GetAudioDeviceFormat has an answer before the
  // first open.
  device->spec = kDefaultPlaybackSpec;
  device->sample_frames = DefaultSampleFrames(device->spec.freq);
  UpdateDeviceSizes(device);
  device->core = core;
  core->impl = &Audio().impl;
  return device;
}

// The device must be closed first, because destroying a std::thread that is still joinable
// terminates the program.
void FreePlaybackDeviceLocked(SDL_AudioDevice *device) {
  if (!device) return;
  delete device->core;
  delete device;
}

}  // namespace sdl3

using sdl3::Audio;

extern "C" {

// Runs one pass: gets the driver's buffer, calls each stream's callback, sums the streams as
// floats and plays the result. False tells DeviceThread to stop.
bool SDL_PlaybackAudioThreadIterate(SDL_AudioDevice *device) {
  if (!device || !device->core) return false;
  if (sdl3::t_mixing) return false;  // a pass asked for from inside a callback plays nothing
  SDL_AudioDeviceCore *core = device->core;
  std::unique_lock lock(core->lock);
  // Another thread's pass may have the lock released for a callback while it is still using the
  // mix buffers.
  core->pass_done.wait(lock, [&] { return core->passes == 0; });  // the mix buffers are the device's
  if (core->shutdown) return false;
  // Declared after the lock, so it is destroyed first and the pass ends with the lock still held.
  sdl3::MixPassScope pass(device);

  int size = device->buffer_size;
  Uint8 *buffer = core->impl->GetDeviceBuf(device, &size);
  if (!buffer || size < 0) return false;
  const int frame_size = SDL_AUDIO_FRAMESIZE(device->spec);
  const int channels = device->spec.channels;
  // The driver may report a size other than the usual one; the mix buffer's capacity caps it. 4096
  // bytes at 4 bytes per frame give 1024 frames, if the mix holds that many.
  const int frames = std::min(size / frame_size, static_cast<int>(core->mix.size()) / channels);
  const size_t samples = static_cast<size_t>(frames) * channels;

  // The streams to mix, in mixing order, taken before any callback can change the bindings.
  thread_local std::vector<sdl3::PassEntry> entries;
  entries.clear();
  try {
    for (const auto &logical : core->logical) {
      if (logical->paused) continue;
      for (SDL_AudioStream *stream : logical->streams) entries.push_back({logical.get(), stream});
    }
  } catch (const std::bad_alloc &) {
    SDL_OutOfMemory();
    return false;
  }

  bool any = false;
  for (const sdl3::PassEntry &e : entries) {
    if (!sdl3::StillMixable(core, e)) continue;  // an earlier callback unbound, paused or closed it
    const sdl3::CallbackRun run = sdl3::RunAudioStreamGetCallback(e.stream, frames, &lock);
    // The stream is gone, so its entry must not be read again.
    if (run == sdl3::CallbackRun::kDestroyed) continue;
    if (core->shutdown) return false;  // closed meanwhile: its close waits for this pass
    // The callback may have unbound the stream or paused its device, in which case what it queued
    // is not played in this pass.
    if (run == sdl3::CallbackRun::kCalled && !sdl3::StillMixable(core, e)) continue;
    const int n = sdl3::ReadAudioStreamFloat(e.stream, core->stream_out.data(), frames);
    // A stream without data leaves any unset, so the next one is still copied over the old mix
    // contents.
    if (n <= 0) continue;
    sdl3::Accumulate(core->mix.data(), core->stream_out.data(), samples, static_cast<size_t>(n) * channels, !any);
    any = true;
  }
  if (any) {
    sdl3::AudioSamplesFromFloat(device->spec.format, core->mix.data(), buffer, samples);
    // Fills what the mix did not cover. If the driver gave room for 2048 frames and 1024 were
    // mixed, the second half is silence.
    std::memset(buffer + samples * SDL_AUDIO_BYTESIZE(device->spec.format), device->silence_value,
                static_cast<size_t>(size) - samples * SDL_AUDIO_BYTESIZE(device->spec.format));
  } else {
    std::memset(buffer, device->silence_value, static_cast<size_t>(size));
  }
  return core->impl->PlayDevice(device, buffer, size);
}

SDL_AudioDeviceID SDL_OpenAudioDevice(SDL_AudioDeviceID devid, const SDL_AudioSpec *spec) {
  std::lock_guard lock(Audio().lock);
  SDL_LogicalAudioDevice *logical = sdl3::OpenLogicalLocked(devid, spec, false);
  return logical ? logical->id : 0;
}

// Unknown IDs are ignored, and so is the physical device's ID, which is not a logical one.
void SDL_CloseAudioDevice(SDL_AudioDeviceID devid) {
  std::lock_guard lock(Audio().lock);
  if (SDL_LogicalAudioDevice *logical = sdl3::FindLogicalLocked(devid)) sdl3::CloseLogicalLocked(logical);
}

bool SDL_GetAudioDeviceFormat(SDL_AudioDeviceID devid, SDL_AudioSpec *spec, int *sample_frames) {
  if (!spec) return SDL_InvalidParamError("spec");
  std::lock_guard lock(Audio().lock);
  if (!sdl3::AudioUsableLocked()) return sdl3::NotInitialized();
  SDL_AudioDevice *device = Audio().playback;
  // A logical ID is accepted too, but the answer is the format of the physical device, not the one
  // asked for when opening.
  if (devid != SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK && devid != device->instance_id && !sdl3::FindLogicalLocked(devid))
    return SDL_SetError("Invalid audio device instance ID");
  *spec = device->spec;
  if (sample_frames) *sample_frames = device->sample_frames;
  return true;
}

bool SDL_PauseAudioDevice(SDL_AudioDeviceID devid) {
  std::lock_guard lock(Audio().lock);
  return sdl3::SetPausedLocked(devid, true);
}

bool SDL_ResumeAudioDevice(SDL_AudioDeviceID devid) {
  std::lock_guard lock(Audio().lock);
  return sdl3::SetPausedLocked(devid, false);
}

bool SDL_AudioDevicePaused(SDL_AudioDeviceID devid) {
  std::lock_guard lock(Audio().lock);
  SDL_LogicalAudioDevice *logical = sdl3::FindLogicalLocked(devid);
  // An unknown ID reads as not paused and sets no error.
  return logical && logical->paused;
}

bool SDL_BindAudioStream(SDL_AudioDeviceID devid, SDL_AudioStream *stream) {
  if (!stream) return SDL_InvalidParamError("stream");
  std::lock_guard lock(Audio().lock);
  if (!sdl3::AudioUsableLocked()) return sdl3::NotInitialized();
  SDL_LogicalAudioDevice *logical = sdl3::FindLogicalLocked(devid);
  if (!logical) return SDL_SetError("Invalid audio device instance ID");
  return sdl3::BindLocked(logical, stream);
}

void SDL_UnbindAudioStream(SDL_AudioStream *stream) {
  if (!stream) return;
  std::lock_guard lock(Audio().lock);
  sdl3::UnbindLocked(stream);
}

SDL_AudioDeviceID SDL_GetAudioStreamDevice(SDL_AudioStream *stream) {
  if (!stream) {
    SDL_InvalidParamError("stream");
    return 0;
  }
  std::lock_guard lock(Audio().lock);
  return stream->bound ? stream->bound->id : 0;
}

bool SDL_PauseAudioStreamDevice(SDL_AudioStream *stream) {
  if (!stream) return SDL_InvalidParamError("stream");
  std::lock_guard lock(Audio().lock);
  if (!stream->bound) return SDL_InvalidParamError("stream");
  // Pauses the whole logical device, so other streams bound to it fall silent as well.
  return sdl3::SetPausedLocked(stream->bound->id, true);
}

bool SDL_ResumeAudioStreamDevice(SDL_AudioStream *stream) {
  if (!stream) return SDL_InvalidParamError("stream");
  std::lock_guard lock(Audio().lock);
  if (!stream->bound) return SDL_InvalidParamError("stream");
  return sdl3::SetPausedLocked(stream->bound->id, false);
}

bool SDL_AudioStreamDevicePaused(SDL_AudioStream *stream) {
  if (!stream) return SDL_InvalidParamError("stream");
  std::lock_guard lock(Audio().lock);
  return stream->bound && stream->bound->paused;
}

void SDL_DestroyAudioStream(SDL_AudioStream *stream) {
  if (!stream) return;
  std::lock_guard lock(Audio().lock);
  sdl3::DestroyAudioStreamLocked(stream);
}

SDL_AudioStream *SDL_OpenAudioDeviceStream(SDL_AudioDeviceID devid, const SDL_AudioSpec *spec,
                                           SDL_AudioStreamCallback callback, void *userdata) {
  if (!sdl3::ValidateAudioSpec(spec, "spec")) return nullptr;
  std::lock_guard lock(Audio().lock);
  // Opened paused, so nothing plays until SDL_ResumeAudioStreamDevice is called.
  SDL_LogicalAudioDevice *logical = sdl3::OpenLogicalLocked(devid, spec, true);
  if (!logical) return nullptr;
  logical->simplified = true;
  // The destination given here is provisional; BindLocked replaces it with the device's mix
  // format.
  SDL_AudioStream *stream = new (std::nothrow) SDL_AudioStream(*spec, *spec);
  if (!stream) {
    sdl3::CloseLogicalLocked(logical);
    SDL_OutOfMemory();
    return nullptr;
  }
  stream->simplified = true;
  stream->get_callback = callback;
  stream->get_userdata = userdata;
  if (!sdl3::BindLocked(logical, stream)) {
    // Not registered yet, so DestroyAudioStreamLocked would ignore it; a plain delete is needed.
    delete stream;
    sdl3::CloseLogicalLocked(logical);
    return nullptr;
  }
  sdl3::RegisterAudioStreamLocked(stream);
  return stream;
}

}  // extern "C"

// Audio streams: queueing, conversion, gain and reading. Binding to devices lives with the
// devices (sdl_audio_device.cpp).
#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_error.h>

#include <climits>
#include <cmath>
#include <mutex>
#include <thread>
#include <new>
#include <vector>

#include "sdl3/src/audio/sdl_audio_format.h"
#include "sdl3/src/audio/sdl_audio_internal.h"

namespace sdl3 {
namespace {

using StreamLock = std::lock_guard<std::recursive_mutex>;

// Byte counts are worked out in 64 bits and capped here, because the public interface carries them
// as int.
int ClampToInt(Sint64 v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// Ends a callback run however the callback left: takes the device lock back and closes the run
// at the gate; the run that ends the outermost call on a stream destroyed inside it frees it.
class CallbackRunScope {
 public:
  // The run is already counted at the gate by now, so the stream can't be freed under it once the
  // device lock goes.
  CallbackRunScope(SDL_AudioStream *stream, std::unique_lock<std::mutex> *device_lock)
      : stream_(stream), device_lock_(device_lock) {
    if (device_lock_) device_lock_->unlock();
  }
  // The device lock comes back before the gate is taken, as the lock order demands. The outcome is
  // copied under the gate, because once the depth is 0 and the gate is free, a thread waiting in
  // FreeAudioStreamLocked may delete the stream. In nested calls the inner run finds a depth of 1
  // left and only reports the destruction; the outer run frees the stream.
  ~CallbackRunScope() {
    if (device_lock_) device_lock_->lock();
    bool free_now = false;
    {
      std::lock_guard gate(Audio().gate);
      destroyed_ = stream_->destroy_pending;
      if (--stream_->callback_depth == 0) {
        stream_->callback_thread = {};
        free_now = destroyed_;
        Audio().callback_done.notify_all();
      }
    }
    if (free_now) delete stream_;
    if (result_) *result_ = destroyed_ ? CallbackRun::kDestroyed : CallbackRun::kCalled;
  }
  void ReportTo(CallbackRun *result) { result_ = result; }
  CallbackRunScope(const CallbackRunScope &) = delete;
  CallbackRunScope &operator=(const CallbackRunScope &) = delete;

 private:
  SDL_AudioStream *stream_;
  std::unique_lock<std::mutex> *device_lock_;
  bool destroyed_ = false;
  CallbackRun *result_ = nullptr;
};

}  // namespace

// Copies the callback and works out the sizes under the stream lock, claims the run at the gate,
// then calls with both released.
CallbackRun RunAudioStreamGetCallback(SDL_AudioStream *stream, int frames, std::unique_lock<std::mutex> *device_lock) {
  SDL_AudioStreamCallback callback;
  void *userdata;
  int additional, total;
  {
    // `additional` is what the source side must still add for `frames` output frames, `total`
    // the whole request, both in source bytes.
    StreamLock lock(stream->lock);
    callback = stream->get_callback;
    if (!callback) return CallbackRun::kNone;
    userdata = stream->get_userdata;
    const SDL_AudioSpec &src = stream->converter.src();
    const SDL_AudioSpec &dst = stream->converter.dst();
    const Sint64 frame_size = SDL_AUDIO_FRAMESIZE(src);
    // Rounded up to whole source frames. For 480 output frames at 48000 from a 44100 source,
    // total_in is 441; with 100 frames ready, 380 are missing and 349.1 becomes 350. At 4 bytes a
    // frame the callback is told 1400 and 1764.
    const Sint64 total_in = (static_cast<Sint64>(frames) * src.freq + dst.freq - 1) / dst.freq;
    const Sint64 missing = frames - stream->converter.AvailableFrames();
    const Sint64 additional_in = missing > 0 ? (missing * src.freq + dst.freq - 1) / dst.freq : 0;
    additional = ClampToInt(additional_in * frame_size);
    total = ClampToInt(total_in * frame_size);
  }
  {
    std::lock_guard gate(Audio().gate);
    const std::thread::id self = std::this_thread::get_id();
    // One thread at a time calls a stream back; another reader takes what is there meanwhile.
    if (stream->callback_depth > 0 && stream->callback_thread != self) return CallbackRun::kSkipped;
    // A callback that reads its own stream comes through here again on the same thread, so this is
    // a depth and not a flag.
    ++stream->callback_depth;
    stream->callback_thread = self;
  }
  CallbackRun result = CallbackRun::kCalled;
  {
    // The block ends the scope before result is returned, since the destructor writes the final
    // value.
    CallbackRunScope scope(stream, device_lock);
    scope.ReportTo(&result);
    callback(userdata, stream, additional, total);
  }
  return result;
}

// Gain is applied on the way out, so a change also reaches data already queued. Only the n frames
// actually read are scaled.
int ReadAudioStreamFloat(SDL_AudioStream *stream, float *out, int frames) {
  StreamLock lock(stream->lock);
  const int n = stream->converter.Read(out, frames);
  const float gain = stream->gain;
  if (gain != 1.0f) {
    const size_t samples = static_cast<size_t>(n) * stream->converter.dst().channels;
    for (size_t i = 0; i < samples; ++i) out[i] *= gain;
  }
  return n;
}

// Deletes at once if no callback runs, leaves a mark if it runs on this thread, and waits if it
// runs elsewhere. Waiting lets the subsystem lock go, so callers must not rely on shared state
// they read before the call.
void FreeAudioStreamLocked(SDL_AudioStream *stream) {
  AudioState &a = Audio();
  std::unique_lock gate(a.gate);
  if (stream->callback_depth > 0) {
    if (stream->callback_thread == std::this_thread::get_id()) {
      stream->destroy_pending = true;  // its runner frees it when the callback returns
      return;
    }
    // The callback may reach the layer before it returns: wait without the subsystem lock.
    a.lock.unlock();
    a.callback_done.wait(gate, [&] { return stream->callback_depth == 0; });
    // The gate is last in the lock order, so it is released before the subsystem lock is taken
    // again.
    gate.unlock();
    delete stream;
    a.lock.lock();
    return;
  }
  gate.unlock();
  delete stream;
}

}  // namespace sdl3

extern "C" {

SDL_AudioStream *SDL_CreateAudioStream(const SDL_AudioSpec *src_spec, const SDL_AudioSpec *dst_spec) {
  if (!sdl3::ValidateAudioSpec(src_spec, "src_spec") || !sdl3::ValidateAudioSpec(dst_spec, "dst_spec")) return nullptr;
  SDL_AudioStream *stream = new (std::nothrow) SDL_AudioStream(*src_spec, *dst_spec);
  if (!stream) {
    SDL_OutOfMemory();
    return nullptr;
  }
  // No other thread knows the stream until it is registered, so only this step needs the subsystem
  // lock.
  std::lock_guard lock(sdl3::Audio().lock);
  sdl3::RegisterAudioStreamLocked(stream);
  return stream;
}

bool SDL_GetAudioStreamFormat(SDL_AudioStream *stream, SDL_AudioSpec *src_spec, SDL_AudioSpec *dst_spec) {
  if (!stream) return SDL_InvalidParamError("stream");
  sdl3::StreamLock lock(stream->lock);
  if (src_spec) *src_spec = stream->converter.src();
  if (dst_spec) *dst_spec = stream->converter.dst();
  return true;
}

// Both specs are checked before anything changes, so a bad one leaves the stream as it was. A null
// spec keeps that side's format.
bool SDL_SetAudioStreamFormat(SDL_AudioStream *stream, const SDL_AudioSpec *src_spec, const SDL_AudioSpec *dst_spec) {
  if (!stream) return SDL_InvalidParamError("stream");
  if (src_spec && !sdl3::ValidateAudioSpec(src_spec, "src_spec")) return false;
  if (dst_spec && !sdl3::ValidateAudioSpec(dst_spec, "dst_spec")) return false;
  sdl3::StreamLock lock(stream->lock);
  // The binding is written under the stream lock too, so it can't change between this check and
  // the new specs. The source format may change while bound.
  if (dst_spec && stream->bound) return SDL_SetError("Can't change the output format of a bound stream");
  stream->converter.SetSpecs(src_spec ? *src_spec : stream->converter.src(),
                             dst_spec ? *dst_spec : stream->converter.dst());
  return true;
}

float SDL_GetAudioStreamGain(SDL_AudioStream *stream) {
  if (!stream) {
    SDL_InvalidParamError("stream");
    // Can't be mistaken for a real gain, as the setter refuses negative values.
    return -1.0f;
  }
  sdl3::StreamLock lock(stream->lock);
  return stream->gain;
}

bool SDL_SetAudioStreamGain(SDL_AudioStream *stream, float gain) {
  if (!stream) return SDL_InvalidParamError("stream");
  // The negated comparison refuses NaN as well; 0 is allowed and mutes the stream.
  if (!(gain >= 0.0f) || std::isinf(gain)) return SDL_InvalidParamError("gain");
  sdl3::StreamLock lock(stream->lock);
  stream->gain = gain;
  return true;
}

bool SDL_PutAudioStreamData(SDL_AudioStream *stream, const void *buf, int len) {
  if (!stream) return SDL_InvalidParamError("stream");
  if (!buf) return SDL_InvalidParamError("buf");
  if (len < 0) return SDL_InvalidParamError("len");
  if (len == 0) return true;
  sdl3::StreamLock lock(stream->lock);
  const int frame_size = SDL_AUDIO_FRAMESIZE(stream->converter.src());
  // S16 stereo has 4-byte frames, so 10 bytes are refused and nothing is queued.
  if (len % frame_size != 0) return SDL_SetError("Can't add partial sample frames");
  if (!stream->converter.Put(buf, len / frame_size)) return SDL_OutOfMemory();
  return true;
}

// Lets the get callback top up the stream, then reads and converts. Returns the bytes written,
// which may be fewer than len, or -1 on error. A len with a partial frame is rounded down: 10
// bytes at 4 a frame ask for 2 frames.
int SDL_GetAudioStreamData(SDL_AudioStream *stream, void *buf, int len) {
  if (!stream) {
    SDL_InvalidParamError("stream");
    return -1;
  }
  if (!buf) {
    SDL_InvalidParamError("buf");
    return -1;
  }
  if (len < 0) {
    SDL_InvalidParamError("len");
    return -1;
  }
  int frames;
  {
    sdl3::StreamLock lock(stream->lock);
    frames = len / SDL_AUDIO_FRAMESIZE(stream->converter.dst());
  }
  if (frames == 0) return 0;
  // The callback runs without this call's stream lock: it may clear or destroy the stream.
  if (sdl3::RunAudioStreamGetCallback(stream, frames, nullptr) == sdl3::CallbackRun::kDestroyed) {
    SDL_SetError("Audio stream was destroyed in its own callback");
    return -1;
  }
  sdl3::StreamLock lock(stream->lock);
  // Fetched again because the callback may have changed the output format: 4096 bytes are 512
  // frames of F32 stereo but 1024 of S16 stereo, and the old count would no longer fit buf.
  const SDL_AudioSpec dst = stream->converter.dst();
  frames = len / SDL_AUDIO_FRAMESIZE(dst);
  if (frames == 0) return 0;
  std::vector<float> tmp;
  try {
    tmp.resize(static_cast<size_t>(frames) * dst.channels);
  } catch (const std::bad_alloc &) {
    SDL_OutOfMemory();
    return -1;
  }
  const int n = sdl3::ReadAudioStreamFloat(stream, tmp.data(), frames);
  // Gain may have pushed samples past 1.0; integer formats clamp them here.
  sdl3::AudioSamplesFromFloat(dst.format, tmp.data(), buf, static_cast<size_t>(n) * dst.channels);
  return n * SDL_AUDIO_FRAMESIZE(dst);
}

// Counts output bytes without running the get callback, so data it would add on demand is not
// included.
int SDL_GetAudioStreamAvailable(SDL_AudioStream *stream) {
  if (!stream) {
    SDL_InvalidParamError("stream");
    return -1;
  }
  sdl3::StreamLock lock(stream->lock);
  return sdl3::ClampToInt(stream->converter.AvailableFrames() * SDL_AUDIO_FRAMESIZE(stream->converter.dst()));
}

int SDL_GetAudioStreamQueued(SDL_AudioStream *stream) {
  if (!stream) {
    SDL_InvalidParamError("stream");
    return -1;
  }
  sdl3::StreamLock lock(stream->lock);
  return sdl3::ClampToInt(stream->converter.QueuedBytes());
}

bool SDL_FlushAudioStream(SDL_AudioStream *stream) {
  if (!stream) return SDL_InvalidParamError("stream");
  sdl3::StreamLock lock(stream->lock);
  stream->converter.Flush();
  return true;
}

// Acts only on the converter; gain, callback and device binding stay.
bool SDL_ClearAudioStream(SDL_AudioStream *stream) {
  if (!stream) return SDL_InvalidParamError("stream");
  sdl3::StreamLock lock(stream->lock);
  stream->converter.Clear();
  return true;
}

// The lock stays held after the return, and reads on other threads wait for it. The same thread
// must unlock it as many times as it locked it.
bool SDL_LockAudioStream(SDL_AudioStream *stream) {
  if (!stream) return SDL_InvalidParamError("stream");
  stream->lock.lock();
  return true;
}

bool SDL_UnlockAudioStream(SDL_AudioStream *stream) {
  if (!stream) return SDL_InvalidParamError("stream");
  stream->lock.unlock();
  return true;
}

// Both fields change under one lock, so a run never pairs a new callback with old userdata. A null
// callback turns the calls off.
bool SDL_SetAudioStreamGetCallback(SDL_AudioStream *stream, SDL_AudioStreamCallback callback, void *userdata) {
  if (!stream) return SDL_InvalidParamError("stream");
  sdl3::StreamLock lock(stream->lock);
  stream->get_callback = callback;
  stream->get_userdata = userdata;
  return true;
}

}  // extern "C"

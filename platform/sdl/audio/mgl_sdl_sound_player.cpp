#include "platform/sdl/audio/mgl_sdl_sound_player.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_log.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "common/movenagl/object/mgl_deferred_ends.h"
#include "platform/sdl/audio/sdl_master_volume.h"
#include "platform/sdl/audio/sound_log_throttle.h"
#include "system/thread/s_thread.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSDLSoundPlayer, "MovenaGL::MGLSDLSoundPlayer", MGLSoundPlayerInterface)

struct SDLSoundOutput {
  SDLSoundOutput();
  ~SDLSoundOutput();

  // The device's mix waits for it only a little (FillStaticSoundOnPull).
  std::mutex mutex;
  std::condition_variable_any wake;
  SDL_AudioStream *stream = nullptr;
  int32_t sampleCode = 1;
  uint32_t frequency = 0;
  uint32_t channels = 1;
  uint32_t bytesPerSample = 2;
  uint32_t frameSize = 2;
  uint64_t queueTarget = 0;
  uint64_t framesWritten = 0;
  uint64_t positionBase = 0;
  uint64_t stoppedPosition = 0;
  uint64_t stopGeneration = 0;
  uint64_t callbackGeneration = 0;
  std::vector<float> staticPcm;
  std::vector<float> scratch;
  uint64_t staticCursor = 0;
  uint64_t staticStart = 0;
  float volumes[2] = {1.0f, 1.0f};
  std::function<void()> refill;
  bool audioInitialised = false;
  bool closing = false;
  bool failed = false;
  bool isStatic = false;
  bool prepared = false;
  bool playing = false;
  bool loop = false;
  bool callbackRunning = false;
  bool tailFlushed = false;
  // Its player went away inside its own refill callback: the feeder drops it afterwards.
  bool abandoned = false;
  uint32_t pauseDepth = 0;
};

namespace {

using SoundLock = std::unique_lock<std::mutex>;

std::atomic<int> g_live_sound_outputs{0};
// While set, the feeder does no work (tests stand for a starved processor with it).
std::atomic<bool> g_feeders_held{false};
// While set, the feeder thread does no work: FeedStep does it on its caller's thread.
std::atomic<bool> g_feeder_stepped{false};
// Set on a thread while its FeedStep runs the outputs' turns.
thread_local bool t_feeding_step = false;
// Outputs whose playing flag is set, and how many may be (a game that starts a sound every
// frame and never stops one must not make the mix, or the feeder, unbounded).
std::atomic<uint32_t> g_playing_outputs{0};
std::atomic<uint32_t> g_playing_limit{MGLSDLSoundPlayer::kDefaultPlayingLimit};

// One thread feeds every open output, in turn, every 2 ms or when an operation pokes it. It
// starts with the first Open and lives as long as the process, as does its state: it may
// still be at work while a host that failed to stop the session exits.
struct SoundFeeder {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::shared_ptr<SDLSoundOutput>> outputs;  // under mutex
  bool started = false;                                  // under mutex
  bool poked = false;                                    // under mutex
  std::atomic<std::thread::id> id{};
};

SoundFeeder &Feeder() {
  static auto *feeder = new SoundFeeder();
  return *feeder;
}

// Where the outputs' turns run: the feeder thread, or a thread inside FeedStep.
bool OnFeederThread() { return t_feeding_step || std::this_thread::get_id() == Feeder().id.load(); }

// Inside the output's own refill callback: the one place where waiting for that callback to
// return would wait for ourselves.
bool InOwnCallback(const SDLSoundOutput &out) { return out.callbackRunning && OnFeederThread(); }

void PokeFeeder() {
  SoundFeeder &feeder = Feeder();
  {
    std::lock_guard<std::mutex> hold(feeder.mutex);
    feeder.poked = true;
  }
  feeder.wake.notify_one();
}

// A change another thread may wait for, made by an operation: wakes the output's waiters and
// the feeder at once. (The feeder's own changes only wake the waiters.)
void Broadcast(SDLSoundOutput &out) {
  out.wake.notify_all();
  PokeFeeder();
}

void SetSoundPlaying(SDLSoundOutput &out, bool playing) {
  if (out.playing == playing) return;
  out.playing = playing;
  if (playing) {
    g_playing_outputs.fetch_add(1);
  } else {
    g_playing_outputs.fetch_sub(1);
  }
}

// Counts the output as playing when the cap allows; Play then sets the flag itself.
bool ReservePlayingSlot() {
  const uint32_t limit = g_playing_limit.load();
  uint32_t playing = g_playing_outputs.load();
  do {
    if (playing >= limit) return false;
  } while (!g_playing_outputs.compare_exchange_weak(playing, playing + 1));
  return true;
}

// Drops the caller's holds on the system lock for the scope and takes them back after.
class SoundSystemLockRelease {
 public:
  SoundSystemLockRelease() : count_(SSystem::UnlockAllSystem()) {}
  ~SoundSystemLockRelease() {
    if (SSystem::SystemLock != nullptr) SSystem::SystemLock->LockRestore(count_);
  }
  SoundSystemLockRelease(const SoundSystemLockRelease &) = delete;
  SoundSystemLockRelease &operator=(const SoundSystemLockRelease &) = delete;

 private:
  int32_t count_;
};

void FailSoundOutput(SDLSoundOutput &out, const char *word) {
  LogSoundFailure(word, SDL_GetError());
  out.failed = true;
  SetSoundPlaying(out, false);
  out.wake.notify_all();
}

// Frames of float data queued in the stream; -1 when there is no stream (SDL error set).
int64_t QueuedSoundFrames(SDLSoundOutput &out) {
  const int bytes = SDL_GetAudioStreamQueued(out.stream);
  if (bytes < 0) return -1;
  const int64_t capped = std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max());
  return capped / (static_cast<int64_t>(out.channels) * 4);
}

// The sample code of a (kind, bits) pair; -1 when unsupported.
int32_t SoundSampleCode(uint32_t kind, uint32_t bits) {
  if (kind == 0 && bits == 8) return 0;
  if (kind == 0 && bits == 16) return 1;
  if (kind == 0 && bits == 32) return 2;
  if (kind == 1 && bits == 32) return 3;
  return -1;
}

// Converts count samples to float; false (output untouched beyond its size) for a NaN or an
// infinite float sample.
bool ConvertSoundSamples(const SDLSoundOutput &out, const uint8_t *data, uint64_t count, std::vector<float> &into) {
  into.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    switch (out.sampleCode) {
      case 0: into[i] = (static_cast<float>(data[i]) - 128.0f) / 128.0f; break;
      case 1: {
        int16_t v;
        std::memcpy(&v, data + i * 2, 2);
        into[i] = static_cast<float>(v) / 32768.0f;
        break;
      }
      case 2: {
        int32_t v;
        std::memcpy(&v, data + i * 4, 4);
        into[i] = static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
        break;
      }
      default: {
        float v;
        std::memcpy(&v, data + i * 4, 4);
        if (!std::isfinite(v)) return false;
        into[i] = v;
        break;
      }
    }
  }
  return true;
}

bool QueueSoundFrames(SDLSoundOutput &out, const float *samples, uint64_t frames) {
  const uint64_t count = frames * out.channels;
  try {
    out.scratch.resize(count);
  } catch (const std::bad_alloc &) {
    SDL_OutOfMemory();
    FailSoundOutput(out, "queue PCM");
    return false;
  }
  for (uint64_t i = 0; i < count; ++i) out.scratch[i] = samples[i] * out.volumes[out.channels == 1 ? 0 : i % 2];
  if (!SDL_PutAudioStreamData(out.stream, out.scratch.data(), static_cast<int>(count * 4))) {
    FailSoundOutput(out, "queue PCM");
    return false;
  }
  out.framesWritten += frames;
  out.tailFlushed = false;
  return true;
}

bool ClearSoundStream(SDLSoundOutput &out) {
  if (!SDL_ClearAudioStream(out.stream)) {
    FailSoundOutput(out, "clear stream");
    return false;
  }
  out.framesWritten = 0;
  out.tailFlushed = false;
  return true;
}

bool RefillStaticSound(SDLSoundOutput &out) {
  int64_t queued = QueuedSoundFrames(out);
  if (queued < 0) {
    SDL_InvalidParamError("stream");
    FailSoundOutput(out, "query stream queue");
    return false;
  }
  const uint64_t total = out.staticPcm.size() / out.channels;
  while (static_cast<uint64_t>(queued) < out.queueTarget && total >= 1) {
    if (out.staticCursor >= total) {
      if (!out.loop) break;
      out.staticCursor = out.staticStart;
    }
    const uint64_t n = std::min<uint64_t>(total - out.staticCursor, out.queueTarget - queued);
    if (n == 0) break;
    if (!QueueSoundFrames(out, out.staticPcm.data() + out.staticCursor * out.channels, n)) return false;
    out.staticCursor += n;
    queued += static_cast<int64_t>(n);
  }
  if (!out.loop && out.staticCursor >= total && !out.tailFlushed) {
    if (out.stream == nullptr || !SDL_FlushAudioStream(out.stream)) {
      FailSoundOutput(out, "flush static PCM");
      return false;
    }
    out.tailFlushed = true;
  }
  return true;
}

// The stream's get callback: runs where the device mixes (the host's pull), under the device
// and stream locks, when the stream holds less than the mix asks for. A static sound is all in
// memory, so its next stretch is queued here and then, and the pull never waits for the feeder
// thread (on a starved processor the feeder can come later than the 50 ms it keeps queued).
// The output's lock is waited for only a few milliseconds: its holders take the device and
// stream locks after it, so one of them may be waiting for this mix to end; the feeder holds
// it only for a moment at a time.
// The wait tries the lock in turns rather than with a timed lock: the standard library's timed
// lock (pthread_mutex_clocklock) is one the thread sanitizer does not see, so it takes the
// unlock that follows for one of a mutex nobody locked.
constexpr std::chrono::milliseconds kPullLockWait{4};

SoundLock TakePullLock(SDLSoundOutput &out) {
  SoundLock lock(out.mutex, std::try_to_lock);
  const auto giveUp = std::chrono::steady_clock::now() + kPullLockWait;
  while (!lock.owns_lock() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::yield();
    (void)lock.try_lock();
  }
  return lock;
}

void SDLCALL FillStaticSoundOnPull(void *user, SDL_AudioStream *, int additional, int) {
  auto &out = *static_cast<SDLSoundOutput *>(user);
  if (additional <= 0) return;
  SoundLock lock = TakePullLock(out);
  if (!lock.owns_lock() || !out.isStatic || !out.playing || out.pauseDepth != 0 || out.failed || out.closing) return;
  RefillStaticSound(out);
}

// Removes and destroys the stream and quits the audio subsystem when this output started it.
void ReleaseSoundStream(SDLSoundOutput &out) {
  if (out.stream != nullptr) {
    kestrin::platform::sdl::RemoveMasterVolumeStream(out.stream);
    SDL_DestroyAudioStream(out.stream);
    out.stream = nullptr;
  }
  if (out.audioInitialised) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    out.audioInitialised = false;
  }
}

void UnregisterSoundOutput(const SDLSoundOutput *out) {
  SoundFeeder &feeder = Feeder();
  std::lock_guard<std::mutex> hold(feeder.mutex);
  std::erase_if(feeder.outputs, [out](const std::shared_ptr<SDLSoundOutput> &listed) { return listed.get() == out; });
}

// One turn of the feeder for one output: top up a static sound or ask a streamed one's
// listener for data, with the output's lock held except while the listener runs.
void FeedSoundOutput(const std::shared_ptr<SDLSoundOutput> &shared) {
  SDLSoundOutput &out = *shared;
  SoundLock lock(out.mutex);
  if (out.abandoned) {
    lock.unlock();
    UnregisterSoundOutput(&out);
    return;
  }
  // A refill callback under way on the other feeding thread (the feeder changing over to or
  // from stepped turns) is that thread's turn.
  if (out.closing || !out.playing || out.pauseDepth != 0 || out.failed || out.callbackRunning ||
      g_feeders_held.load(std::memory_order_relaxed)) {
    return;
  }
  try {
    if (out.isStatic) {
      if (!RefillStaticSound(out) || out.loop) return;
      const int64_t queued = QueuedSoundFrames(out);
      if (queued < 0) {
        FailSoundOutput(out, "query drained PCM");
        return;
      }
      if (queued == 0 && out.staticCursor >= out.staticPcm.size() / out.channels) {
        out.stoppedPosition = out.framesWritten + out.positionBase;
        SetSoundPlaying(out, false);
        if (!SDL_PauseAudioStreamDevice(out.stream)) FailSoundOutput(out, "pause drained stream");
        out.wake.notify_all();
      }
      return;
    }
    const int64_t queued = QueuedSoundFrames(out);
    if (queued < 0) {
      FailSoundOutput(out, "query streaming PCM");
      return;
    }
    if (!out.refill || static_cast<uint64_t>(queued) >= out.queueTarget) return;
    std::function<void()> refill = out.refill;
    const uint64_t written = out.framesWritten;
    const uint64_t generation = out.stopGeneration;
    out.callbackGeneration = generation;
    out.callbackRunning = true;
    lock.unlock();
    // The listener may end the player inside the call: the output's stream, and the audio
    // subsystem it started, then go below on this thread, and the engine's end waits for that
    // as it waits for the call.
    MGLNotificationScope notification;
    bool threw = false;
    try {
      refill();
    } catch (...) {
      threw = true;
    }
    refill = nullptr;
    lock.lock();
    out.callbackRunning = false;
    out.wake.notify_all();
    if (out.abandoned) {
      ReleaseSoundStream(out);
      lock.unlock();
      UnregisterSoundOutput(&out);
      return;
    }
    if (threw) {
      SDL_SetError("exception in decoder refill callback");
      FailSoundOutput(out, "refill PCM");
      return;
    }
    if (out.playing && !out.closing && !out.failed && out.stopGeneration == generation &&
        out.framesWritten == written && !out.tailFlushed) {
      if (!SDL_FlushAudioStream(out.stream)) {
        FailSoundOutput(out, "flush streaming tail");
      } else {
        out.tailFlushed = true;
      }
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    out.callbackRunning = false;
    SDL_SetError("exception in PCM feeder thread");
    FailSoundOutput(out, "feeder thread");
  }
}

void ReleaseSoundThreadStorage() {
  try {
    SSystem::SThread::ReleaseThreadLocalStorage();
  } catch (...) {
    SDL_LogError(SDL_LOG_CATEGORY_AUDIO, "KestrinVantle audio worker cleanup threw an exception");
  }
}

void RunSoundFeeder() {
  SoundFeeder &feeder = Feeder();
  std::vector<std::shared_ptr<SDLSoundOutput>> batch;
  std::unique_lock<std::mutex> lock(feeder.mutex);
  for (;;) {
    if (feeder.outputs.empty()) {
      // Idle: what the listeners left in this thread's named storage goes now.
      lock.unlock();
      ReleaseSoundThreadStorage();
      lock.lock();
      feeder.wake.wait(lock, [&] { return !feeder.outputs.empty(); });
    } else if (!feeder.poked) {
      const bool stepped = g_feeder_stepped.load(std::memory_order_relaxed);
      feeder.wake.wait_for(lock, std::chrono::milliseconds(stepped ? 100 : 2));
    }
    feeder.poked = false;
    if (g_feeder_stepped.load(std::memory_order_relaxed)) continue;
    try {
      batch = feeder.outputs;
    } catch (const std::bad_alloc &) {
      continue;
    }
    lock.unlock();
    for (const std::shared_ptr<SDLSoundOutput> &shared : batch) FeedSoundOutput(shared);
    // The last owner of an output whose player went away frees it here.
    batch.clear();
    lock.lock();
  }
}

// Lists the output with the feeder, starting the feeder first when none runs yet; false
// (SDL error set) when the thread cannot be started or the list cannot grow.
bool RegisterSoundOutput(const std::shared_ptr<SDLSoundOutput> &shared) {
  SoundFeeder &feeder = Feeder();
  {
    std::lock_guard<std::mutex> hold(feeder.mutex);
    try {
      if (!feeder.started) {
        std::thread thread(RunSoundFeeder);
        feeder.id.store(thread.get_id());
        thread.detach();
        feeder.started = true;
      }
      feeder.outputs.push_back(shared);
    } catch (const std::exception &) {
      return SDL_SetError("cannot start PCM refill thread");
    }
    feeder.poked = true;
  }
  feeder.wake.notify_one();
  return true;
}

// Close on an unlocked output; false inside its own refill callback.
bool CloseSoundOutput(SDLSoundOutput &out) {
  SoundLock lock(out.mutex);
  if (InOwnCallback(out)) return false;
  out.closing = true;
  SetSoundPlaying(out, false);
  ++out.stopGeneration;
  out.wake.notify_all();
  // A refill callback running on the feeder returns before the stream goes.
  out.wake.wait(lock, [&] { return !out.callbackRunning; });
  ReleaseSoundStream(out);
  out.staticPcm.clear();
  out.scratch.clear();
  out.prepared = false;
  out.pauseDepth = 0;
  lock.unlock();
  UnregisterSoundOutput(&out);
  return true;
}

}  // namespace

SDLSoundOutput::SDLSoundOutput() { g_live_sound_outputs.fetch_add(1); }

SDLSoundOutput::~SDLSoundOutput() {
  SetSoundPlaying(*this, false);
  ReleaseSoundStream(*this);
  g_live_sound_outputs.fetch_sub(1);
}

int MGLSDLSoundPlayer::LiveOutputsForTesting() { return g_live_sound_outputs.load(); }

void MGLSDLSoundPlayer::HoldFeedersForTesting(bool held) { g_feeders_held.store(held); }

void MGLSDLSoundPlayer::SetFeederStepped(bool stepped) { g_feeder_stepped.store(stepped); }

void MGLSDLSoundPlayer::FeedStep() {
  SoundFeeder &feeder = Feeder();
  std::vector<std::shared_ptr<SDLSoundOutput>> batch;
  {
    std::lock_guard<std::mutex> hold(feeder.mutex);
    try {
      batch = feeder.outputs;
    } catch (const std::bad_alloc &) {
      return;
    }
  }
  struct FeedingHere {
    FeedingHere() { t_feeding_step = true; }
    ~FeedingHere() { t_feeding_step = false; }
  };
  {
    FeedingHere here;
    for (const std::shared_ptr<SDLSoundOutput> &shared : batch) FeedSoundOutput(shared);
  }
  // The last owner of an output whose player went away frees it here.
  batch.clear();
}

void MGLSDLSoundPlayer::SetPlayingLimit(uint32_t limit) { g_playing_limit.store(limit); }
uint32_t MGLSDLSoundPlayer::GetPlayingLimit() { return g_playing_limit.load(); }
uint32_t MGLSDLSoundPlayer::PlayingOutputs() { return g_playing_outputs.load(); }

MGLSoundPlayerInterface *MGLSDLSoundPlayer::Create(void *) {
  try {
    return new MGLSDLSoundPlayer();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

MGLSDLSoundPlayer::MGLSDLSoundPlayer() : output_(std::make_shared<SDLSoundOutput>()) {}

MGLSDLSoundPlayer::~MGLSDLSoundPlayer() {
  SDLSoundOutput &out = *output_;
  {
    SoundSystemLockRelease release;
    if (!CloseSoundOutput(out)) {
      // A listener released its player inside its refill callback: the feeder cannot wait for
      // itself, so the output is left to it; it drops the output when the callback returns and
      // frees it as its last owner.
      SoundLock lock(out.mutex);
      out.closing = true;
      SetSoundPlaying(out, false);
      out.refill = nullptr;
      out.abandoned = true;
      ++out.stopGeneration;
      out.wake.notify_all();
      lock.unlock();
      output_.reset();
      return;
    }
  }
  CloseSoundOutput(out);
}

MGLError MGLSDLSoundPlayer::Open(const MGLSoundFormat &format) {
  const int32_t code = SoundSampleCode(format.format, format.bitsPerSample);
  if (code < 0 || (format.channels != 1 && format.channels != 2)) return -1;
  if (format.frequency == 0 || format.frequency > 384000) return 1;
  SoundSystemLockRelease release;
  SDLSoundOutput &out = *output_;
  if (!CloseSoundOutput(out)) return 1;
  SoundLock lock(out.mutex);
  if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
    FailSoundOutput(out, "initialize audio");
    return 1;
  }
  out.audioInitialised = true;
  SDL_AudioSpec spec;
  spec.format = SDL_AUDIO_F32;
  spec.channels = static_cast<int>(format.channels);
  spec.freq = static_cast<int>(format.frequency);
  out.stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
  if (out.stream == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    out.audioInitialised = false;
    FailSoundOutput(out, "open playback device");
    return 1;
  }
  // The stream is destroyed before the output is freed (ReleaseSoundStream), and destroying it
  // unbinds it under the device lock, so no pull calls back into a freed output.
  if (!SDL_SetAudioStreamGetCallback(out.stream, FillStaticSoundOnPull, &out) ||
      !kestrin::platform::sdl::AddMasterVolumeStream(out.stream)) {
    SDL_DestroyAudioStream(out.stream);
    out.stream = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    out.audioInitialised = false;
    FailSoundOutput(out, "apply application master volume");
    return 1;
  }
  out.sampleCode = code;
  out.frequency = format.frequency;
  out.channels = format.channels;
  out.bytesPerSample = format.bitsPerSample / 8;
  out.frameSize = out.channels * out.bytesPerSample;
  out.queueTarget = std::max<uint64_t>(format.frequency / 20, 1);
  out.framesWritten = out.positionBase = out.stoppedPosition = 0;
  SetSoundPlaying(out, false);
  out.closing = out.failed = out.isStatic = out.prepared = out.tailFlushed = out.abandoned = false;
  out.pauseDepth = 0;
  if (!RegisterSoundOutput(output_)) {
    ReleaseSoundStream(out);
    FailSoundOutput(out, "create refill thread");
    return 1;
  }
  return 0;
}

MGLError MGLSDLSoundPlayer::Close() {
  SoundSystemLockRelease release;
  return CloseSoundOutput(*output_) ? 0 : 1;
}

MGLError MGLSDLSoundPlayer::WriteStatic(const void *data, uint64_t size) {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream == nullptr || out.playing || out.closing || size == 0 || out.failed || size % out.frameSize != 0 ||
      data == nullptr) {
    return 1;
  }
  std::vector<float> converted;
  try {
    if (!ConvertSoundSamples(out, static_cast<const uint8_t *>(data), size / out.bytesPerSample, converted)) return 1;
  } catch (const std::bad_alloc &) {
    return 1;
  }
  if (!ClearSoundStream(out)) return 1;
  out.staticPcm = std::move(converted);
  out.positionBase = out.stoppedPosition = out.staticCursor = out.staticStart = 0;
  out.isStatic = true;
  out.prepared = true;
  return 0;
}

MGLError MGLSDLSoundPlayer::PrepareStream(uint64_t size) {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream == nullptr || out.playing || out.closing || out.failed || size % out.frameSize != 0) return 1;
  if (!ClearSoundStream(out)) return 1;
  if (size > 0) {
    const uint64_t frames = size / out.frameSize;
    if (frames > 2ull * out.frequency) return 1;
    out.queueTarget = frames;
  }
  out.staticPcm.clear();
  out.isStatic = false;
  out.prepared = true;
  out.positionBase = out.stoppedPosition = 0;
  return 0;
}

uint64_t MGLSDLSoundPlayer::Write(const void *data, uint64_t size) {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream == nullptr || !out.prepared || out.isStatic || out.closing || data == nullptr || out.failed ||
      size % out.frameSize != 0) {
    return 0;
  }
  if (InOwnCallback(out) && out.stopGeneration != out.callbackGeneration) return 0;
  const int64_t queued = QueuedSoundFrames(out);
  if (queued < 0 || static_cast<uint64_t>(queued) >= out.queueTarget) return 0;
  const uint64_t n = std::min<uint64_t>(out.queueTarget - static_cast<uint64_t>(queued), size / out.frameSize);
  std::vector<float> converted;
  try {
    if (!ConvertSoundSamples(out, static_cast<const uint8_t *>(data), n * out.channels, converted)) return 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (!QueueSoundFrames(out, converted.data(), n)) return 0;
  Broadcast(out);
  return n * out.frameSize;
}

MGLError MGLSDLSoundPlayer::Play(uint32_t flags) {
  if (flags > 1) return -1;
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream == nullptr || !out.prepared || out.playing || out.closing || out.failed) return 1;
  if (flags == 1 && !out.isStatic) return 1;
  if (!ReservePlayingSlot()) {
    const uint32_t limit = g_playing_limit.load();
    SDL_SetError("%u sounds are playing already", static_cast<unsigned>(limit));
    LogSoundFailure("play", SDL_GetError());
    return 1;
  }
  // Counted from here; every refusal below gives the slot back.
  auto refuse = [] {
    g_playing_outputs.fetch_sub(1);
    return 1;
  };
  out.loop = flags == 1;
  out.pauseDepth = 0;
  if (out.isStatic) {
    if (!ClearSoundStream(out)) return refuse();
    out.staticCursor = out.positionBase = out.stoppedPosition = out.staticStart;
    if (!RefillStaticSound(out)) return refuse();
  }
  if (!SDL_ResumeAudioStreamDevice(out.stream)) {
    FailSoundOutput(out, "resume playback");
    return refuse();
  }
  out.playing = true;
  Broadcast(out);
  return 0;
}

MGLError MGLSDLSoundPlayer::Stop() {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream == nullptr || out.closing) return 1;
  const bool paused = SDL_PauseAudioStreamDevice(out.stream);
  if (!paused) FailSoundOutput(out, "stop playback");
  Broadcast(out);
  if (!paused) return 1;
  if (out.playing) {
    const int64_t queued = std::max<int64_t>(QueuedSoundFrames(out), 0);
    out.stoppedPosition =
        static_cast<uint64_t>(std::max<int64_t>(static_cast<int64_t>(out.framesWritten) - queued, 0)) + out.positionBase;
  }
  SetSoundPlaying(out, false);
  out.pauseDepth = 0;
  ++out.stopGeneration;
  if (!ClearSoundStream(out)) return 1;
  out.positionBase = 0;
  return 0;
}

MGLError MGLSDLSoundPlayer::Pause() {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream == nullptr || !out.playing || out.closing || out.failed ||
      out.pauseDepth == std::numeric_limits<uint32_t>::max()) {
    return 1;
  }
  if (out.pauseDepth == 0 && !SDL_PauseAudioStreamDevice(out.stream)) {
    FailSoundOutput(out, "pause playback");
    return 1;
  }
  ++out.pauseDepth;
  return 0;
}

MGLError MGLSDLSoundPlayer::Restart() {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream == nullptr || !out.playing || out.pauseDepth == 0 || out.closing || out.failed) return 1;
  if (out.pauseDepth > 1) {
    --out.pauseDepth;
  } else {
    if (!SDL_ResumeAudioStreamDevice(out.stream)) {
      FailSoundOutput(out, "restart playback");
      return 1;
    }
    out.pauseDepth = 0;
  }
  Broadcast(out);
  return 0;
}

MGLError MGLSDLSoundPlayer::GetVolume(float *volumes, uint32_t count) {
  if (volumes == nullptr || count == 0) return 1;
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  volumes[0] = out.volumes[0];
  if (count >= 2) volumes[1] = out.volumes[1];
  for (uint32_t i = 2; i < count; ++i) volumes[i] = 1.0f;
  return 0;
}

MGLError MGLSDLSoundPlayer::SetVolume(const float *volumes, uint32_t count) {
  if (volumes == nullptr || count == 0) return 1;
  const float first = volumes[0];
  const float second = count == 1 ? volumes[0] : volumes[1];
  if (!std::isfinite(first) || !std::isfinite(second)) return 1;
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  out.volumes[0] = std::clamp(first, 0.0f, 1.0f);
  out.volumes[1] = std::clamp(second, 0.0f, 1.0f);
  return 0;
}

bool MGLSDLSoundPlayer::IsPlaying() {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  return out.playing && !out.failed;
}

bool MGLSDLSoundPlayer::IsPaused() {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  return out.pauseDepth != 0;
}

int64_t MGLSDLSoundPlayer::GetPlayingPosition() {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream != nullptr && out.playing) {
    const int64_t queued = std::max<int64_t>(QueuedSoundFrames(out), 0);
    return std::max<int64_t>(static_cast<int64_t>(out.framesWritten) - queued, 0) +
           static_cast<int64_t>(out.positionBase);
  }
  return static_cast<int64_t>(out.stoppedPosition);
}

MGLError MGLSDLSoundPlayer::SeekPosition(uint64_t position) {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  if (out.stream == nullptr || out.closing || out.failed || !out.isStatic || !out.prepared ||
      position % out.frameSize != 0) {
    return 1;
  }
  const uint64_t frame = position / out.frameSize;
  if (frame >= out.staticPcm.size() / out.channels) return 1;
  if (!SDL_PauseAudioStreamDevice(out.stream)) {
    FailSoundOutput(out, "pause for seek");
    return 1;
  }
  if (!ClearSoundStream(out)) return 1;
  out.staticCursor = out.staticStart = out.stoppedPosition = out.positionBase = frame;
  if (out.playing) {
    if (!RefillStaticSound(out)) return 1;
    if (out.pauseDepth == 0 && !SDL_ResumeAudioStreamDevice(out.stream)) {
      FailSoundOutput(out, "resume after seek");
      return 1;
    }
  }
  return 0;
}

MGLSoundPlayerListener *MGLSDLSoundPlayer::SetListener(MGLSoundPlayerListener *listener) {
  SoundSystemLockRelease release;
  SDLSoundOutput &out = *output_;
  {
    SoundLock lock(out.mutex);
    if (!InOwnCallback(out)) out.wake.wait(lock, [&] { return !out.callbackRunning; });
    if (listener != nullptr) {
      out.refill = [this, listener] { listener->OnStreamRequest(this); };
    } else {
      out.refill = nullptr;
    }
    Broadcast(out);
  }
  MGLSoundPlayerListener *previous = listener_;
  listener_ = listener;
  return previous;
}

uint64_t MGLSDLSoundPlayer::GetQueueTargetFrames() {
  SDLSoundOutput &out = *output_;
  SoundLock lock(out.mutex);
  return out.queueTarget;
}

}  // namespace MovenaGL

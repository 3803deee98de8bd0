/*
 * Wraps an inner player behind a handle and adds what the inner one lacks: volume lines shared by
 * all handles, timed fades, and a list of playing handles. Every volume change, whether from a
 * caller, a line gain or a fade step, reaches the inner player through ApplyVolume, which leaves
 * the stored volumes untouched. Play puts the handle on the list that RefreshAllVolumes and the
 * fade service thread walk. The audio lock guards the list and the service flags and is taken
 * before a handle's own lock_. Both locks are taken again by threads that hold them, so they must
 * allow re-entry.
 */
#include "common/movenagl/audio/mgl_audio_player.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>

#include "common/movenagl/audio/mgl_audio_decoding_player.h"
#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_forwarding_runtime_class.h"
#include "system/thread/s_thread.h"

namespace MovenaGL {

MGL_IMPLEMENT_FORWARDING_RUNTIME_CLASS(MGLAudioPlayer, "MovenaGL::MGLAudioPlayer", MGLAudioPlayerInterface, inner_)

namespace {

// Each line starts at full gain and so changes nothing until it is set. The gains are atomic
// because they are stored and read without a common lock.
struct AudioLineGains {
  AudioLineGains() {
    for (std::atomic<float> &gain : gains) gain.store(1.0f);
  }
  std::atomic<float> gains[MGLAudioPlayer::lineCount];
};
AudioLineGains g_audioLineGains;

// Guarded by the audio lock.
MGLAudioPlayer *g_audioPlayingHead = nullptr;
// Set while a service thread exists or is being started; at most one runs at a time.
bool g_audioServiceRunning = false;
// Asks the running thread for one more pass even if it finds no fade.
bool g_audioServiceRestart = false;
// Blocks new service threads from StopServiceThread until AllowServiceThread.
bool g_audioServiceStopping = false;

}  // namespace

MGLAudioPlayer::MGLAudioPlayer() = default;

// The handle leaves the list before its inner player is deleted. Both list walks hold the audio
// lock from start to end, so neither can still be using it then.
MGLAudioPlayer::~MGLAudioPlayer() {
  {
    SSystem::SCriticalSection::ScopedLock audio(AudioLock);
    SSystem::SCriticalSection::ScopedLock own(&lock_);
    Unlink();
  }
  if (ownsInner_) delete inner_;
}

// An owned inner player is deleted when another replaces it; passing the same one again only
// changes who owns it.
void MGLAudioPlayer::SetInnerPlayer(MGLAudioPlayerInterface *inner, bool owns) {
  if (ownsInner_ && inner_ != inner) delete inner_;
  inner_ = inner;
  ownsInner_ = owns;
}

MGLError MGLAudioPlayer::Open(const wchar_t *path, int64_t mode, SSystem::SEnvironmentInterface *environment) {
  if (inner_ == nullptr) SetInnerPlayer(new MGLAudioDecodingPlayer, true);
  const MGLError result = inner_->Open(path, mode, environment);
  // The inner player may be new and at full volume, so volumes and lines set before the opening
  // are applied now.
  ApplyVolume();
  return result;
}

MGLError MGLAudioPlayer::Create(SSystem::SFileInterface *file, bool ownsFile, int64_t mode) {
  if (inner_ == nullptr) SetInnerPlayer(new MGLAudioDecodingPlayer, true);
  const MGLError result = inner_->Create(file, ownsFile, mode);
  ApplyVolume();
  return result;
}

// Copies the volumes and the line mask but no running fade. The clone is not on the playing list,
// and its volumes reach the inner player at its first Play.
MGLAudioPlayerInterface *MGLAudioPlayer::ClonePlayer() {
  auto *clone = new MGLAudioPlayer;
  if (inner_ != nullptr) clone->SetInnerPlayer(inner_->ClonePlayer(), true);
  SSystem::SCriticalSection::ScopedLock own(&lock_);
  clone->lineMask_ = lineMask_;
  clone->volumes_ = volumes_;
  return clone;
}

MGLError MGLAudioPlayer::Close() {
  {
    // The lock covers the unlinking alone, so closing the inner player does not hold up other
    // handles.
    SSystem::SCriticalSection::ScopedLock audio(AudioLock);
    Unlink();
  }
  return inner_ != nullptr ? inner_->Close() : 1;
}

MGLError MGLAudioPlayer::Play(uint64_t flags) {
  if (inner_ == nullptr) return 1;
  // Applied before the start, so that the first samples already have the right gain.
  ApplyVolume();
  // A handle whose Play then fails stays listed until it is stopped, closed or deleted, or until
  // RefreshAllVolumes finds it silent.
  LinkPlaying();
  return inner_->Play(flags);
}

MGLError MGLAudioPlayer::Stop() {
  {
    SSystem::SCriticalSection::ScopedLock audio(AudioLock);
    Unlink();
    // A duration of 0 means no fade; the volumes stay at the level the fade had reached.
    fadeDuration_.store(0);
  }
  return inner_ != nullptr ? inner_->Stop() : 1;
}

// This and the plain forwarders below answer 1, false, 0 or null while there is no inner player.
MGLError MGLAudioPlayer::SetLoop(bool loop, int64_t loopStart, int64_t loopEnd) {
  return inner_ != nullptr ? inner_->SetLoop(loop, loopStart, loopEnd) : 1;
}
MGLError MGLAudioPlayer::Pause() { return inner_ != nullptr ? inner_->Pause() : 1; }
MGLError MGLAudioPlayer::Restart() { return inner_ != nullptr ? inner_->Restart() : 1; }
bool MGLAudioPlayer::IsPlaying() { return inner_ != nullptr && inner_->IsPlaying(); }
bool MGLAudioPlayer::IsPaused() { return inner_ != nullptr && inner_->IsPaused(); }
uint32_t MGLAudioPlayer::GetSampleFrequency() { return inner_ != nullptr ? inner_->GetSampleFrequency() : 0; }
int64_t MGLAudioPlayer::GetTotalLength() { return inner_ != nullptr ? inner_->GetTotalLength() : 0; }
int64_t MGLAudioPlayer::GetPosition() { return inner_ != nullptr ? inner_->GetPosition() : 0; }
void MGLAudioPlayer::SeekPosition(int64_t position) {
  if (inner_ != nullptr) inner_->SeekPosition(position);
}
MGLAudioInputStream *MGLAudioPlayer::GetAudioStream() { return inner_ != nullptr ? inner_->GetAudioStream() : nullptr; }
void MGLAudioPlayer::ReleaseAudioStream(MGLAudioInputStream *stream) {
  if (inner_ != nullptr) inner_->ReleaseAudioStream(stream);
}
void MGLAudioPlayer::SetSharableMutex(SSystem::SSharableMutex *mutex) {
  if (inner_ != nullptr) inner_->SetSharableMutex(mutex);
}

// Channels that were never set read as 1.
MGLError MGLAudioPlayer::GetVolume(float *volumes, uint32_t count) {
  SSystem::SCriticalSection::ScopedLock own(&lock_);
  for (uint32_t i = 0; i < count; ++i) volumes[i] = i < volumes_.size() ? volumes_[i] : 1.0f;
  return 0;
}

// The stored list grows but never shrinks: setting one channel of two leaves the second as it was.
MGLError MGLAudioPlayer::SetVolume(const float *volumes, uint32_t count) {
  {
    SSystem::SCriticalSection::ScopedLock own(&lock_);
    if (volumes_.size() < count) volumes_.resize(count, 1.0f);
    std::copy(volumes, volumes + count, volumes_.begin());
  }
  if (inner_ != nullptr) ApplyVolume();
  return 0;
}

void MGLAudioPlayer::ApplyVolume() {
  if (inner_ == nullptr) return;
  SSystem::SCriticalSection::ScopedLock own(&lock_);
  float applied[kMaxAppliedChannels];
  std::fill(std::begin(applied), std::end(applied), 1.0f);
  const uint32_t stored = std::min<uint32_t>(static_cast<uint32_t>(volumes_.size()), kMaxAppliedChannels);
  std::copy(volumes_.begin(), volumes_.begin() + stored, applied);
  // At least two channels are sent, so line gains also reach a stereo sound for which no volumes
  // were set.
  const uint32_t n = std::max<uint32_t>(stored, 2);
  for (uint32_t line = 0; line < lineCount; ++line) {
    if ((lineMask_ & (1u << line)) == 0) continue;
    const float gain = g_audioLineGains.gains[line].load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i) applied[i] *= gain;
  }
  inner_->SetVolume(applied, n);
}

// The head of the list has no previous entry either, so it needs the second test. The caller holds
// the audio lock.
bool MGLAudioPlayer::IsListedLocked() const { return previous_ != nullptr || g_audioPlayingHead == this; }

// Does nothing for a handle that is not listed. Clearing both links at the end is what makes a
// repeated call harmless.
void MGLAudioPlayer::Unlink() {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  if (!IsListedLocked()) return;
  if (previous_ != nullptr) previous_->next_ = next_;
  else g_audioPlayingHead = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
}

void MGLAudioPlayer::UnlinkPlaying() {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  Unlink();
}

void MGLAudioPlayer::LinkPlaying() {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  if (!IsListedLocked()) {
    next_ = g_audioPlayingHead;
    if (next_ != nullptr) next_->previous_ = this;
    previous_ = nullptr;
    g_audioPlayingHead = this;
  }
  // A fade begun before Play is not advanced, since the service walks listed handles only, and its
  // thread may have ended by now. Starting it here lets that fade run.
  if (fadeDuration_.load() != 0) StartServiceLocked();
}

uint32_t MGLAudioPlayer::GetVolumeLineMask() {
  SSystem::SCriticalSection::ScopedLock own(&lock_);
  return lineMask_;
}

void MGLAudioPlayer::SetVolumeLineMask(uint32_t mask) {
  {
    SSystem::SCriticalSection::ScopedLock own(&lock_);
    lineMask_ = mask;
  }
  ApplyVolume();
}

void MGLAudioPlayer::ClearAllVolumeLines() { SetVolumeLineMask(3); }

void MGLAudioPlayer::SetVolumeLine(uint32_t line) { SetVolumeLineMask(GetVolumeLineMask() | (1u << (line % 32))); }

void MGLAudioPlayer::ResetVolumeLine(uint32_t line) {
  SetVolumeLineMask((GetVolumeLineMask() & ~(1u << (line % 32))) | 3);
}

// The new gain reaches listed handles at once and the others when their volume is next applied, at
// the latest on Play. A line out of range is ignored.
void MGLAudioPlayer::SetLineVolume(uint32_t line, float gain) {
  if (line >= lineCount) return;
  g_audioLineGains.gains[line].store(gain);
  RefreshAllVolumes();
}

float MGLAudioPlayer::GetLineVolume(uint32_t line) {
  return line < lineCount ? g_audioLineGains.gains[line].load() : 1.0f;
}

void MGLAudioPlayer::RefreshAllVolumes() {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  MGLAudioPlayer *player = g_audioPlayingHead;
  while (player != nullptr) {
    // Read before the body, because Unlink clears next_. Handles whose sound ended by itself are
    // dropped from the list here.
    MGLAudioPlayer *next = player->next_;
    if (player->IsPlaying()) player->ApplyVolume();
    else player->Unlink();
    player = next;
  }
}

// The caller holds lock_. A duration of 0 is what the other methods read as no fade.
void MGLAudioPlayer::ClearFadeLocked() {
  fadeStart_.clear();
  fadeTarget_.clear();
  fadeDuration_.store(0);
  fadeElapsed_ = 0;
}

// A fade already running is dropped where it stands, and the new one starts from the volumes
// reached so far, so the level does not jump. A duration of 0 sets the volumes at once.
void MGLAudioPlayer::BeginFadeVolume(const float *volumes, uint32_t count, uint32_t durationMs) {
  if (IsVolumeFading()) {
    SSystem::SCriticalSection::ScopedLock audio(AudioLock);
    SSystem::SCriticalSection::ScopedLock own(&lock_);
    ClearFadeLocked();
  }
  if (durationMs == 0) {
    SetVolume(volumes, count);
    return;
  }
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  {
    SSystem::SCriticalSection::ScopedLock own(&lock_);
    fadeStart_ = volumes_;
    fadeTarget_.assign(volumes, volumes + count);
    // Channels without a stored volume start at 1, the value GetVolume reports for them. Both
    // lists must end up equally long, or ServicePass skips the fade.
    if (fadeStart_.size() < fadeTarget_.size()) fadeStart_.resize(fadeTarget_.size(), 1.0f);
    // A shorter target list keeps the current volumes of the further channels, so the fade
    // advances instead of hanging.
    for (size_t i = fadeTarget_.size(); i < fadeStart_.size(); ++i) fadeTarget_.push_back(fadeStart_[i]);
    fadeElapsed_ = 0;
    fadeDuration_.store(durationMs);
  }
  StartServiceLocked();
}

// Ends a fade at its target at once; without a fade nothing changes. The target is copied first
// because clearing the fade empties it.
void MGLAudioPlayer::FlushFadeVolume() {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  SSystem::SCriticalSection::ScopedLock own(&lock_);
  if (fadeDuration_.load() == 0) return;
  const std::vector<float> target = fadeTarget_;
  ClearFadeLocked();
  if (!target.empty()) SetVolume(target.data(), static_cast<uint32_t>(target.size()));
}

// Leaves the volumes at the level the fade had reached.
void MGLAudioPlayer::CancelFadeVolume() {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  SSystem::SCriticalSection::ScopedLock own(&lock_);
  ClearFadeLocked();
}

bool MGLAudioPlayer::IsServiceThreadRunning() {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  return g_audioServiceRunning;
}

// Must be called without the audio lock: the thread needs that lock to see the flag and end, so a
// caller holding it would run into the time-out. The flag stays set after a time-out too, and even
// a time-out of 0 gets one look.
bool MGLAudioPlayer::StopServiceThread(uint32_t timeoutMs) {
  const uint64_t deadline = SDL_GetTicks() + timeoutMs;
  for (;;) {
    {
      SSystem::SCriticalSection::ScopedLock audio(AudioLock);
      g_audioServiceStopping = true;
      if (!g_audioServiceRunning) return true;
    }
    if (SDL_GetTicks() >= deadline) return false;
    SDL_DelayNS(1000000);
  }
}

void MGLAudioPlayer::AllowServiceThread() {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  g_audioServiceStopping = false;
}

// The caller holds the audio lock.
void MGLAudioPlayer::StartServiceLocked() {
  if (g_audioServiceStopping) return;
  if (g_audioServiceRunning) {
    g_audioServiceRestart = true;
    return;
  }
  g_audioServiceRunning = true;
  if (SSystem::SThread::RunOnStockThread(&MGLAudioPlayer::ServiceThread, nullptr) == nullptr) {
    // Without a thread nobody else would clear the flag, and StopServiceThread would wait in vain.
    g_audioServiceRunning = false;
  }
}

// Moves every listed fade on by the elapsed time and returns true while one is unfinished. Each
// step is worked out from the start values, so uneven passes add up no error: from 1 to 0 over
// 1000 ms, 250 ms gives 0.75. Nothing in the loop may unlink a handle, since next_ is read after
// the body.
bool MGLAudioPlayer::ServicePass(uint32_t elapsedMs) {
  SSystem::SCriticalSection::ScopedLock audio(AudioLock);
  bool fading = false;
  for (MGLAudioPlayer *player = g_audioPlayingHead; player != nullptr; player = player->next_) {
    SSystem::SCriticalSection::ScopedLock own(&player->lock_);
    const uint32_t duration = player->fadeDuration_.load();
    const size_t count = player->fadeStart_.size();
    if (duration == 0 || count != player->fadeTarget_.size()) continue;
    player->fadeElapsed_ += elapsedMs;
    if (player->fadeElapsed_ < duration) {
      // A fade of no channels moves nothing but still runs out its time.
      if (count != 0) {
        const double t = static_cast<double>(player->fadeElapsed_) / duration;
        std::vector<float> v(count);
        for (size_t i = 0; i < count; ++i) {
          const float difference = player->fadeTarget_[i] - player->fadeStart_[i];
          v[i] = static_cast<float>(player->fadeStart_[i] + difference * t);
        }
        player->SetVolume(v.data(), static_cast<uint32_t>(count));
      }
      fading = true;
    } else {
      // The last step sets the exact target instead of a rounded value near it.
      player->FlushFadeVolume();
    }
  }
  return fading;
}

void MGLAudioPlayer::ServiceThread(void *) {
  const uint64_t base = SDL_GetTicks();
  for (;;) {
    const uint64_t previous = SDL_GetTicks() - base;
    SDL_DelayNS(uint64_t{kServicePassMs} * 1000000);
    // The time really slept is measured, so a sleep that overruns does not stretch the fade.
    const auto delta = static_cast<uint32_t>(SDL_GetTicks() - base - previous);
    // Held from the stop test until the running flag is cleared. StartServiceLocked therefore
    // either finds the thread still running and has its restart request seen, or finds it finished
    // and starts another. Each turn of the loop releases it, so the sleep holds nobody up.
    SSystem::SCriticalSection::ScopedLock audio(AudioLock);
    if (g_audioServiceStopping) {
      g_audioServiceRunning = false;
      return;
    }
    const bool fading = ServicePass(delta);
    if ((fading || g_audioServiceRestart) && !g_audioServiceStopping) {
      g_audioServiceRestart = false;
      continue;
    }
    g_audioServiceRunning = false;
    return;
  }
}

}  // namespace MovenaGL

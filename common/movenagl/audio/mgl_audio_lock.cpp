#include "common/movenagl/audio/mgl_audio_lock.h"

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/object/mgl_deferred_ends.h"
#include "system/platform/system_start.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

SSystem::SCriticalSection *AudioLock = nullptr;

namespace {
constexpr uint32_t kServiceStopTimeoutMs = 2000;
}  // namespace

void CreateAudioLock() {
  if (AudioLock == nullptr) AudioLock = new SSystem::SCriticalSection;
  MGLAudioPlayer::AllowServiceThread();
}

void DestroyAudioLock() {
  // A player its script deleted inside its own notification goes away after that call, on
  // another thread, and still uses the audio system then. One that does not end in time keeps
  // the audio system (the wait reports it) rather than end over a freed lock.
  if (!mglFinishDeferredEnds()) return;
  MGLAudioDecoderInterface::ReleaseStandardDecoders();
  // A fade's service thread holds the lock for each pass: it ends before the lock goes. One
  // that does not end within the time-out keeps the lock alive rather than use a freed one.
  if (!MGLAudioPlayer::StopServiceThread(kServiceStopTimeoutMs)) return;
  delete AudioLock;
  AudioLock = nullptr;
}

namespace {

// The engine's start registers the decoders and makes the lock before any sound plays; the
// hooks are plain data of the system start, filled during static initialisation.
struct AudioStartHookInstaller {
  AudioStartHookInstaller() {
    SSystem::StartHooks.create_audio_decoders = &MGLAudioDecoderInterface::RegisterStandardDecoders;
    SSystem::StartHooks.create_audio_lock = &CreateAudioLock;
    SSystem::StartHooks.destroy_audio_lock = &DestroyAudioLock;
  }
} audioStartHookInstaller;

}  // namespace

}  // namespace MovenaGL

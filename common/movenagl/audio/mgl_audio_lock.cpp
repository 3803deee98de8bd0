#include "common/movenagl/audio/mgl_audio_lock.h"

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "system/platform/system_start.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

SSystem::SCriticalSection *AudioLock = nullptr;

void CreateAudioLock() {
  if (AudioLock == nullptr) AudioLock = new SSystem::SCriticalSection;
}

void DestroyAudioLock() {
  MGLAudioDecoderInterface::ReleaseStandardDecoders();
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

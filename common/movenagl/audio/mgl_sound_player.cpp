/*
 * Before a platform player exists, calls are answered here: operations that need an output return
 * 1, Close returns 0, and the queries report zero or false. The first Open that gets a player from
 * the factory keeps it until destruction, even across Close, so later Opens reuse it. The listener
 * is stored in the handle as well, which lets it be set before Open.
 */
#include "common/movenagl/audio/mgl_sound_player.h"

#include "common/movenagl/audio/mgl_forwarding_runtime_class.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

const BSLClassRecord MGLSoundPlayerListener::kClassRecord{"MovenaGL::MGLSoundPlayerListener", nullptr, nullptr};

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSoundPlayerInterface, "MovenaGL::MGLSoundPlayerInterface", SSystem::SObject)
MGL_IMPLEMENT_FORWARDING_RUNTIME_CLASS(MGLSoundPlayer, "MovenaGL::MGLSoundPlayer", MGLSoundPlayerInterface, platform_)

MGLSoundPlayer::Factory MGLSoundPlayer::PlatformFactory = nullptr;
void *MGLSoundPlayer::PlatformFactoryUser = nullptr;

// Both values change under one lock, and Open copies both under the same lock, so a factory is
// never paired with another factory's user pointer. Handles that already have a player keep it.
void MGLSoundPlayer::SetPlatformFactory(Factory factory, void *user) {
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  PlatformFactory = factory;
  PlatformFactoryUser = user;
}

MGLSoundPlayer::~MGLSoundPlayer() {
  // The factory hands over ownership: what it returns must be deletable through the interface.
  if (owns_) delete platform_;
}

MGLError MGLSoundPlayer::Open(const MGLSoundFormat &format) {
  if (platform_ == nullptr) {
    Factory factory = nullptr;
    void *user = nullptr;
    {
      SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
      factory = PlatformFactory;
      user = PlatformFactoryUser;
    }
    // The platform player drops and restores the system lock, which must not happen under
    // ReferenceLock (system_locks.h).
    if (factory == nullptr) return 1;
    platform_ = factory(user);
    // A null result leaves platform_ null, so the next Open asks the factory again.
    if (platform_ == nullptr) return 1;
    owns_ = true;
    // A listener set before Open reaches the new player here, before that player is opened.
    platform_->SetListener(listener_);
  }
  return platform_->Open(format);
}

MGLError MGLSoundPlayer::Close() { return platform_ ? platform_->Close() : 0; }
MGLError MGLSoundPlayer::WriteStatic(const void *data, uint64_t size) {
  return platform_ ? platform_->WriteStatic(data, size) : 1;
}
MGLError MGLSoundPlayer::PrepareStream(uint64_t size) { return platform_ ? platform_->PrepareStream(size) : 1; }
// Without a player the answer is 0 because this is a byte count, not an error code; 1 would mean
// one byte was taken.
uint64_t MGLSoundPlayer::Write(const void *data, uint64_t size) { return platform_ ? platform_->Write(data, size) : 0; }
MGLError MGLSoundPlayer::Play(uint32_t flags) { return platform_ ? platform_->Play(flags) : 1; }
MGLError MGLSoundPlayer::Stop() { return platform_ ? platform_->Stop() : 1; }
MGLError MGLSoundPlayer::Pause() { return platform_ ? platform_->Pause() : 1; }
MGLError MGLSoundPlayer::Restart() { return platform_ ? platform_->Restart() : 1; }
MGLError MGLSoundPlayer::GetVolume(float *volumes, uint32_t count) {
  return platform_ ? platform_->GetVolume(volumes, count) : 1;
}
MGLError MGLSoundPlayer::SetVolume(const float *volumes, uint32_t count) {
  return platform_ ? platform_->SetVolume(volumes, count) : 1;
}
bool MGLSoundPlayer::IsPlaying() { return platform_ ? platform_->IsPlaying() : false; }
bool MGLSoundPlayer::IsPaused() { return platform_ ? platform_->IsPaused() : false; }
int64_t MGLSoundPlayer::GetPlayingPosition() { return platform_ ? platform_->GetPlayingPosition() : 0; }
MGLError MGLSoundPlayer::SeekPosition(uint64_t position) { return platform_ ? platform_->SeekPosition(position) : 1; }

MGLSoundPlayerListener *MGLSoundPlayer::SetListener(MGLSoundPlayerListener *listener) {
  MGLSoundPlayerListener *previous = listener_;
  listener_ = listener;
  // Once a player exists, its own answer is returned as the previous listener.
  if (platform_ != nullptr) return platform_->SetListener(listener);
  return previous;
}

}  // namespace MovenaGL

/*
 * Wraps one movie player, inner_, which the first Open or Create makes and later ones reuse.
 * Playback, position, stream and video calls go straight to it, while volume calls and the playing
 * list go through audio_, which is pointed at the same player. Whenever inner_ is opened, closed
 * or deleted, audio_ is detached first. Until inner_ exists, calls do nothing beyond returning a
 * fixed value such as 1, 0, false or null.
 */
#include "common/movenagl/movie/mgl_media_player.h"

#include "common/movenagl/movie/mgl_mxi_media_player.h"

namespace MovenaGL {

// Written out rather than by the usual macro: a class the handle does not know itself is
// asked of the embedded audio player and then of the movie player inside.
const BSLClassRecord MGLMediaPlayer::kClassRecord{
    "MovenaGL::MGLMediaPlayer", BSLRuntimeClassDetail::PrimaryRecord<MGLMediaPlayerInterface>(), nullptr};
const BSLClassRecord *MGLMediaPlayer::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLMediaPlayer::GetClassName() const { return kClassRecord.name; }
bool MGLMediaPlayer::IsKindOf(const BSLClassRecord *cls) const {
  return BSLRuntimeClassDetail::KindOf<MGLMediaPlayer, MGLMediaPlayerInterface>(this, cls) || audio_.IsKindOf(cls) ||
         (inner_ != nullptr && inner_->IsKindOf(cls));
}
// The first match wins, so a class that both the handle and audio_ satisfy yields the handle. Any
// other result points at an object inside the handle and must not outlive it.
void *MGLMediaPlayer::DynamicCast(const BSLClassRecord *cls) {
  if (void *self = BSLRuntimeClassDetail::Cast<MGLMediaPlayer, MGLMediaPlayerInterface>(this, cls)) return self;
  if (void *embedded = audio_.DynamicCast(cls)) return embedded;
  return inner_ != nullptr ? inner_->DynamicCast(cls) : nullptr;
}

MGLMediaPlayer::~MGLMediaPlayer() {
  // audio_ leaves the playing list and lets go of the player before the delete, because as a
  // member it is destroyed only after this body and would otherwise still point at a deleted
  // object.
  audio_.UnlinkPlaying();
  audio_.SetInnerPlayer(nullptr, false);
  if (ownsInner_) delete inner_;
}

MGLError MGLMediaPlayer::Open(const wchar_t *path, int64_t mode, SSystem::SEnvironmentInterface *environment) {
  if (inner_ == nullptr) {
    inner_ = new MGLMXIMediaPlayer;
    ownsInner_ = true;
  }
  // Detached while the player changes its source, and attached again only on success. After a
  // failure inner_ is kept, so another Open can reuse it.
  audio_.SetInnerPlayer(nullptr, false);
  const MGLError result = inner_->Open(path, mode, environment);
  if (result == 0) audio_.SetInnerPlayer(inner_, false);
  return result;
}

// Follows the same steps as Open for a file that is already open; ownsFile is handed on unchanged.
MGLError MGLMediaPlayer::Create(SSystem::SFileInterface *file, bool ownsFile, int64_t mode) {
  if (inner_ == nullptr) {
    inner_ = new MGLMXIMediaPlayer;
    ownsInner_ = true;
  }
  audio_.SetInnerPlayer(nullptr, false);
  const MGLError result = inner_->Create(file, ownsFile, mode);
  if (result == 0) audio_.SetInnerPlayer(inner_, false);
  return result;
}

MGLAudioPlayerInterface *MGLMediaPlayer::ClonePlayer() {
  auto *clone = new MGLMediaPlayer;
  if (inner_ != nullptr) {
    // The cast relies on the movie player's clone being of its own class. The new handle owns that
    // copy and deletes it.
    clone->inner_ = static_cast<MGLMXIMediaPlayer *>(inner_->ClonePlayer());
    clone->ownsInner_ = true;
    clone->audio_.SetInnerPlayer(clone->inner_, false);
    // Only the line number is carried over; the clone's audio_ is a fresh one.
    clone->volumeLine_ = volumeLine_;
  }
  return clone;
}

MGLError MGLMediaPlayer::Close() {
  audio_.SetInnerPlayer(nullptr, false);
  // The player object stays, so the handle can be opened again.
  return inner_ != nullptr ? inner_->Close() : 1;
}

MGLError MGLMediaPlayer::Play(uint64_t flags) {
  if (inner_ == nullptr) return 1;
  // Attached again here because Close, or an Open that failed, leaves audio_ without a player.
  audio_.SetInnerPlayer(inner_, false);
  // Setting the mask applies the stored volumes times the gains of its lines.
  audio_.SetVolumeLineMask((1u << (volumeLine_ % 32)) | 3u);
  audio_.LinkPlaying();
  return inner_->Play(flags);
}

MGLError MGLMediaPlayer::Stop() {
  if (inner_ == nullptr) return 1;
  // Leaves the list before the player stops, the reverse of Play.
  audio_.UnlinkPlaying();
  return inner_->Stop();
}

MGLError MGLMediaPlayer::SetLoop(bool loop, int64_t loopStart, int64_t loopEnd) {
  return inner_ != nullptr ? inner_->SetLoop(loop, loopStart, loopEnd) : 1;
}
MGLError MGLMediaPlayer::Pause() { return inner_ != nullptr ? inner_->Pause() : 1; }
MGLError MGLMediaPlayer::Restart() { return inner_ != nullptr ? inner_->Restart() : 1; }

MGLError MGLMediaPlayer::GetVolume(float *volumes, uint32_t count) {
  // Asked of audio_ rather than of the player, since audio_ holds the stored volumes, before the
  // gains of the lines.
  return inner_ != nullptr ? audio_.GetVolume(volumes, count) : 1;
}
MGLError MGLMediaPlayer::SetVolume(const float *volumes, uint32_t count) {
  return inner_ != nullptr ? audio_.SetVolume(volumes, count) : 1;
}

bool MGLMediaPlayer::IsPlaying() { return inner_ != nullptr && inner_->IsPlaying(); }
bool MGLMediaPlayer::IsPaused() { return inner_ != nullptr && inner_->IsPaused(); }
uint32_t MGLMediaPlayer::GetSampleFrequency() { return inner_ != nullptr ? inner_->GetSampleFrequency() : 0; }
int64_t MGLMediaPlayer::GetTotalLength() { return inner_ != nullptr ? inner_->GetTotalLength() : 0; }
// Zero is also the answer without a player, so it does not prove that a movie is at its start.
int64_t MGLMediaPlayer::GetPosition() { return inner_ != nullptr ? inner_->GetPosition() : 0; }
void MGLMediaPlayer::SeekPosition(int64_t position) {
  if (inner_ != nullptr) inner_->SeekPosition(position);
}
MGLAudioInputStream *MGLMediaPlayer::GetAudioStream() { return inner_ != nullptr ? inner_->GetAudioStream() : nullptr; }
void MGLMediaPlayer::ReleaseAudioStream(MGLAudioInputStream *stream) {
  if (inner_ != nullptr) inner_->ReleaseAudioStream(stream);
}
void MGLMediaPlayer::SetSharableMutex(SSystem::SSharableMutex *mutex) {
  // The mutex is not remembered here: one set before the first Open or Create does not reach the
  // player made later.
  if (inner_ != nullptr) inner_->SetSharableMutex(mutex);
}

MGLError MGLMediaPlayer::GetVideoSize(uint32_t &width, uint32_t &height) {
  return inner_ != nullptr ? inner_->GetVideoSize(width, height) : 1;
}
MGLError MGLMediaPlayer::SetVideoView(MGLAbstractWindow *window, const MGLRect &destination, uint64_t viewFlags) {
  // Unlike its neighbours this reports success without a player.
  return inner_ != nullptr ? inner_->SetVideoView(window, destination, viewFlags) : 0;
}
MGLError MGLMediaPlayer::DrawVideo(MGLPaintContextInterface *context, const MGLRect &destination, uint64_t paintFlags,
                                   uint64_t parameter) {
  return inner_ != nullptr ? inner_->DrawVideo(context, destination, paintFlags, parameter) : 1;
}
MGLMediaPlayerFrameNotification *MGLMediaPlayer::SetNotificationListener(MGLMediaPlayerFrameNotification *listener) {
  // Null can mean that there is no player, in which case the listener was not kept; register it
  // after Open or Create.
  return inner_ != nullptr ? inner_->SetNotificationListener(listener) : nullptr;
}
MGLVideoInputStream *MGLMediaPlayer::GetVideoStream() { return inner_ != nullptr ? inner_->GetVideoStream() : nullptr; }
void MGLMediaPlayer::ReleaseVideoStream(MGLVideoInputStream *stream) {
  if (inner_ != nullptr) inner_->ReleaseVideoStream(stream);
}

}  // namespace MovenaGL

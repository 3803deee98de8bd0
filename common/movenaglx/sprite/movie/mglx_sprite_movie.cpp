/*
 * Shows a movie in the sprite tree by leaving the decoding to a media player and reacting to its
 * notifications. Opening makes a player through a replaceable factory and attaches it once the
 * movie has opened; playing first tells the player where the video lies in the window. Frame
 * notices then keep that rectangle current and request redraws, and Draw paints the picture
 * beneath the sprite's own content. The decoding thread shares the player pointer, so it is taken
 * away under the sprite lock, but the player is destroyed with the lock given up. Loading restores
 * settings and leaves playing to FinishLoading.
 */
#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"
#include "common/movenaglx/sprite/widget/mglx_widget_window_hooks.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

BSLObject *CreateMovieSprite() { return new MGLSpriteMovie(); }

const MGLClassRegistration kMovieSpriteRegistration(MGLSpriteMovie::kClassRecord);

MGLMediaPlayer *MovieDefaultPlayer() { return new MGLMediaPlayer(); }

std::mutex movieFactoryMutex;
MGLSpriteMovie::PlayerFactory movieFactory = MovieDefaultPlayer;

MGLMediaPlayer *MovieCreatePlayer() {
  MGLSpriteMovie::PlayerFactory factory;
  {
    // The pointer is copied under the mutex and called after its release. The mutex is not
    // recursive, so a factory that itself called SetPlayerFactory would deadlock if it ran under
    // the hold.
    std::lock_guard<std::mutex> hold(movieFactoryMutex);
    factory = movieFactory;
  }
  return factory();
}

// Destroys a player whose listener is already cleared. Its decoding thread may be waiting for
// the system lock in a frame notification, and its destructor waits for that thread, so every
// level the calling thread holds is given up meanwhile and taken back afterwards.
void MovieDestroyPlayer(MGLMediaPlayer *player) {
  if (player == nullptr) return;
  const int32_t held = SSystem::UnlockAllSystem();
  delete player;
  if (held > 0 && SSystem::SystemLock != nullptr) SSystem::SystemLock->LockRestore(held);
}

// UTF-16 back to wide characters, surrogate pairs joined.
std::vector<wchar_t> MovieUTF16ToWide(const SSystem::SString &text) {
  std::vector<wchar_t> wide;
  const char16_t *units = text.GetText();
  const uint32_t n = text.GetLength();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t u = units[i];
    // A pair is joined only when a low surrogate follows. D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, and the extra increment skips the second unit. A lone surrogate is passed
    // on unchanged.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    wide.push_back(static_cast<wchar_t>(u));
  }
  // The terminating zero lets LoadObject pass data() as a C string; an empty text still yields one
  // element.
  wide.push_back(0);
  return wide;
}

// These bits and the volume count are part of the saved stream: SaveObject writes them and
// LoadObject reads them back, so changing a value breaks existing streams.
constexpr uint32_t kMovieStatePlaying = 1;
constexpr uint32_t kMovieStatePaused = 2;
constexpr uint32_t kMovieStateLoop = 16;
constexpr uint32_t kMovieVolumeCount = 8;

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMovie, "MovenaGL::MGLSpriteMovie", CreateMovieSprite, MGLSprite)

void MGLSpriteMovie::SetPlayerFactory(PlayerFactory factory) {
  std::lock_guard<std::mutex> hold(movieFactoryMutex);
  movieFactory = factory != nullptr ? factory : MovieDefaultPlayer;
}

// Copies the base part alone. The movie members start at their defaults, and Duplicate fills them
// in afterwards, because a player has to be cloned rather than shared.
MGLSpriteMovie::MGLSpriteMovie(const MGLSpriteMovie &source) : MGLSprite(source) {}

MGLSpriteMovie::~MGLSpriteMovie() {
  DetachWidgetFromParent(this);
  // Clears the listener and waits for the player to go while the members still exist, so no
  // notification can reach a sprite that is half destroyed.
  DropPlayer();
}

const wchar_t *MGLSpriteMovie::GetElementName() { return L"MovieSprite"; }

const wchar_t *MGLSpriteMovie::GetSerialClassName() { return L"RuxalTez4.MovieSprite"; }

void MGLSpriteMovie::GetMovieSize(int32_t *width, int32_t *height) const {
  if (width != nullptr) *width = videoWidth_;
  if (height != nullptr) *height = videoHeight_;
}

void MGLSpriteMovie::RequestRedraw() {
  SpriteLists::LockScope hold(this, __LINE__);
  if (IsVisible()) PostUpdateToParent();
}

void MGLSpriteMovie::DropPlayer() {
  MGLMediaPlayer *player = nullptr;
  {
    SpriteLists::LockScope hold(this, __LINE__);
    if (player_ != nullptr) {
      // Posted while player_ is still set, because GetRectangle counts the video area only as long
      // as there is a player.
      if (IsVisible()) PostUpdateToParent();
      player = player_;
      player_ = nullptr;
      playerPresent_ = 0;
      player->SetNotificationListener(nullptr);
    }
  }
  // Runs after the scope above has ended. The pointer was moved to a local, so a notification that
  // gets the lock meanwhile finds player_ null and returns.
  MovieDestroyPlayer(player);
}

void MGLSpriteMovie::ForgetMovie() {
  path_ = SSystem::SString();
  loop_ = false;
  videoWidth_ = 0;
  videoHeight_ = 0;
}

int32_t MGLSpriteMovie::OpenMovieFile(const wchar_t *path, SSystem::SEnvironmentInterface *environment) {
  // The old movie goes before the new one is tried, so a failed open leaves the sprite empty
  // rather than on its previous movie.
  if (player_ != nullptr) {
    DropPlayer();
    ForgetMovie();
  }
  MGLMediaPlayer *player = MovieCreatePlayer();
  if (player == nullptr) return 1;
  const MGLError error = player->Open(path, MGLAudioPlayerInterface::modeOpenAuto, environment);
  if (error != 0) {
    MovieDestroyPlayer(player);
    return error;
  }
  // The player is attached after Open has succeeded; until then it has no listener, and a failed
  // one can be destroyed without touching the sprite's members.
  AdoptPlayer(player, path);
  return 0;
}

int32_t MGLSpriteMovie::OpenMovieStream(SSystem::SFileInterface *file, const wchar_t *path) {
  if (player_ != nullptr) {
    DropPlayer();
    ForgetMovie();
  }
  // Tested after the old movie was dropped, so a null file still closes the current movie.
  if (file == nullptr) return 1;
  MGLMediaPlayer *player = MovieCreatePlayer();
  if (player == nullptr) {
    // The file belongs to the sprite from the call on, so it is deleted here when there is no
    // player to take it. Once Create has been called, this method no longer deletes it.
    delete file;
    return 1;
  }
  const MGLError error = player->Create(file, true, MGLAudioPlayerInterface::modeOpenAuto);
  if (error != 0) {
    MovieDestroyPlayer(player);
    return error;
  }
  AdoptPlayer(player, path);
  return 0;
}

void MGLSpriteMovie::AdoptPlayer(MGLMediaPlayer *player, const wchar_t *path) {
  SpriteLists::LockScope hold(this, __LINE__);
  path_ = SSystem::SString(path != nullptr ? path : L"");
  player_ = player;
  playerPresent_ = 1;
  // Reset before the listener is set; the other way round, an end notice arriving at once from the
  // new player could be wiped out.
  endOfDuration_.store(false);
  player->SetNotificationListener(this);
  uint32_t width = 0, height = 0;
  // A player that cannot tell its size, such as one without a picture, is kept with a 0 by 0
  // video. Larger sizes are capped at INT32_MAX so the signed members cannot turn negative.
  if (player->GetVideoSize(width, height) != 0) width = height = 0;
  videoWidth_ = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
  videoHeight_ = static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX));
  if (IsVisible()) PostUpdateToParent();
}

int32_t MGLSpriteMovie::CloseMovieFile() {
  DropPlayer();
  ForgetMovie();
  return 0;
}

int32_t MGLSpriteMovie::PlayMovie(uint64_t flags) {
  if (player_ == nullptr) return 1;
  // Set before UpdateVideoView, which passes a different mode to the player depending on it.
  drawDirect_ = (flags & playDrawDirect) != 0;
  UpdateVideoView();
  // Cleared before Play, so the end of a very short movie is not lost.
  endOfDuration_.store(false);
  return player_->Play(flags);
}

int32_t MGLSpriteMovie::RestartMovie() {
  if (player_ == nullptr) return 1;
  UpdateVideoView();
  return player_->Restart();
}

int32_t MGLSpriteMovie::SetMovieLoop(bool loop, int64_t loopStart, int64_t loopEnd) {
  if (player_ == nullptr) return 1;
  SpriteLists::LockScope hold(this, __LINE__);
  // Asked again because the first test ran without the lock and the player may have been dropped
  // in between. The members below mirror what the player was told, since Duplicate and SaveObject
  // read them from here.
  if (player_ == nullptr) return 1;
  player_->SetLoop(loop, loopStart, loopEnd);
  loop_ = loop;
  loopStart_ = loopStart;
  loopEnd_ = loopEnd;
  return 0;
}

MGLSpriteRect MGLSpriteMovie::ComputeViewRect() {
  // Edges are inclusive: a 640 by 480 movie starts as 0, 0, 639, 479, and a size of 0 gives a
  // right edge of -1. Each level up the tree then rewrites the rectangle in place, and the walk
  // ends early at a level that cannot convert it.
  MGLSpriteRect r{0, 0, videoWidth_ - 1, videoHeight_ - 1};
  SpriteLists::LockScope hold(this, __LINE__);
  for (MGLSprite *level = this; level != nullptr; level = level->GetParent()) {
    if (!level->LocalToGlobalRect(&r)) break;
  }
  return r;
}

void MGLSpriteMovie::UpdateVideoView() {
  if (player_ == nullptr) return;
  const MGLSpriteRect r = ComputeViewRect();
  // Computed in 64 bits because the edges may lie far apart: left -2147483648 and right 2147483647
  // give 4294967296, which is then clamped to 2147483647.
  const int64_t width = int64_t{r.right} - r.left + 1, height = int64_t{r.bottom} - r.top + 1;
  viewRect_ = MGLRect{r.left, r.top, static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)),
                      static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX))};
  const MGLWidgetWindowHooks hooks = mglxGetWidgetWindowHooks();
  // Without the hook there is no window sprite, and the player is given a null window.
  // OnFrameNotify tries again on later frames as long as this stays null.
  viewWindow_ = hooks.findWindowSprite != nullptr ? hooks.findWindowSprite(this) : nullptr;
  MGLAbstractWindow *window = nullptr;
  if (viewWindow_ != nullptr) {
    window = static_cast<MGLAbstractWindow *>(viewWindow_->DynamicCast(&MGLAbstractWindow::kClassRecord));
  }
  SpriteLists::LockScope hold(this, __LINE__);
  // The player is tested again under the lock, as it may have gone while the window was looked up.
  if (player_ != nullptr) player_->SetVideoView(window, viewRect_, drawDirect_ ? 0 : 2);
}

void MGLSpriteMovie::OnFrameNotify(MGLMediaPlayerInterface *player) {
  {
    // The lock is taken again inside ComputeViewRect and UpdateVideoView, so this relies on holds
    // being able to nest on one thread.
    SpriteLists::LockScope hold(this, __LINE__);
    (void)player;
    if (player_ == nullptr) return;
    const MGLSpriteRect r = ComputeViewRect();
    const MGLRect now{r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
    if (viewWindow_ == nullptr || now.x != viewRect_.x || now.y != viewRect_.y || now.width != viewRect_.width ||
        now.height != viewRect_.height) {
      UpdateVideoView();
    }
  }
  RequestRedraw();
}

// Touches nothing but the atomic flag, so the decoding thread does not wait for the sprite lock
// here. Whoever polls HasEndedOfDuration sees the change.
void MGLSpriteMovie::OnEndOfDuration() { endOfDuration_.store(true); }

void MGLSpriteMovie::OnPlayEnd(MGLMediaPlayerInterface *player) {
  (void)player;
  OnEndOfDuration();
}

void MGLSpriteMovie::Draw(MGLPaintContextInterface *context, const Virtual3DParam *camera, int32_t view) {
  if (context != nullptr && IsVisible() && player_ != nullptr) {
    MGLPaintParam param{};
    MGLAffine affine = kMGLIdentityAffine;
    if (ComputeTransform(&param, &affine, camera, view)) {
      context->PushTransformation();
      context->AppendTransformation(affine, static_cast<uint32_t>(param.nTransparency));
      // The target is in the sprite's own coordinates, since the pushed transformation already
      // places it. The pop must match the push, or what is drawn next would inherit the movie's
      // transformation.
      player_->DrawVideo(context, MGLRect{0, 0, videoWidth_, videoHeight_}, param.nFlags, 0);
      context->PopTransformation();
    }
  }
  // Drawn after the video, so the sprite's own content lies on top of it.
  MGLSprite::Draw(context, camera, view);
}

bool MGLSpriteMovie::GetRectangle(MGLSpriteRect *rect) {
  if (rect == nullptr) return false;
  if (player_ != nullptr) {
    MGLSpriteRect video{0, 0, videoWidth_ - 1, videoHeight_ - 1};
    if (LocalToGlobalRect(&video)) {
      MGLSpriteRect own{0, 0, -1, -1};
      // The result covers both the video and the sprite's own area: a video from 0 to 639 and
      // content from 600 to 699 give 0 to 699. If the video's rectangle cannot be converted, the
      // base result stands alone.
      if (!MGLSprite::GetRectangle(&own)) {
        *rect = video;
      } else {
        *rect = MGLSpriteRect{std::min(own.left, video.left), std::min(own.top, video.top),
                              std::max(own.right, video.right), std::max(own.bottom, video.bottom)};
      }
      return true;
    }
  }
  return MGLSprite::GetRectangle(rect);
}

MGLObject *MGLSpriteMovie::Duplicate() {
  auto *copy = new MGLSpriteMovie(*this);
  if (player_ != nullptr) {
    copy->path_ = path_;
    MGLAudioPlayerInterface *clone = player_->ClonePlayer();
    auto *player = clone != nullptr ? BSLCast<MGLMediaPlayer>(clone) : nullptr;
    if (player == nullptr) {
      // The clone is of another kind than the sprite can hold, or null, so it is given back and
      // the copy stays without a player, though it keeps the path.
      delete clone;
    } else {
      copy->player_ = player;
      copy->playerPresent_ = 1;
      copy->videoWidth_ = videoWidth_;
      copy->videoHeight_ = videoHeight_;
      player->SetNotificationListener(copy);
    }
  }
  // The copy has a player only if this sprite has one, which is why player_ can be used below
  // without a test. Loop and position are set before playing begins.
  if (copy->player_ != nullptr) {
    {
      SpriteLists::LockScope hold(copy, __LINE__);
      copy->player_->SetLoop(loop_, loopStart_, loopEnd_);
      copy->loop_ = loop_;
      copy->loopStart_ = loopStart_;
      copy->loopEnd_ = loopEnd_;
    }
    copy->player_->SeekPosition(player_->GetPosition());
    if (player_->IsPlaying()) {
      copy->PlayMovie(drawDirect_ ? playDrawDirect : 0);
      // A paused movie still counts as playing here, so the copy is started first and then paused.
      if (player_->IsPaused()) copy->player_->Pause();
    }
  }
  return copy;
}

int32_t MGLSpriteMovie::SaveObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  uint32_t state = 0, lines = 1;
  int64_t position = 0;
  float volumes[kMovieVolumeCount];
  std::fill(volumes, volumes + kMovieVolumeCount, 1.0f);
  if (player_ != nullptr) {
    if (player_->IsPlaying()) {
      state |= kMovieStatePlaying;
      if (player_->IsPaused()) state |= kMovieStatePaused;
    }
    lines = player_->GetAudioPlayer().GetVolumeLineMask();
    position = player_->GetPosition();
    // A failed query may leave the array partly written, so it is refilled with full volume.
    if (player_->GetVolume(volumes, kMovieVolumeCount) != 0) std::fill(volumes, volumes + kMovieVolumeCount, 1.0f);
  }
  // A looping movie that is paused is saved as 1 + 2 + 16 = 19. The loop bit comes from the member
  // and is written even without a player.
  if (loop_) state |= kMovieStateLoop;
  const uint32_t length = path_.GetLength();
  bool whole = SpriteStream::WriteValue(stream, length);
  if (length != 0) {
    for (uint32_t i = 0; i < length && whole; ++i) {
      whole = SpriteStream::WriteValue(stream, static_cast<uint16_t>(path_.GetText()[i]));
    }
  }
  whole = whole && SpriteStream::WriteValue(stream, state);
  whole = whole && SpriteStream::WriteValue(stream, lines);
  whole = whole && SpriteStream::WriteValue(stream, position);
  for (uint32_t i = 0; i < kMovieVolumeCount && whole; ++i) whole = SpriteStream::WriteValue(stream, volumes[i]);
  whole = whole && SpriteStream::WriteValue(stream, loopStart_);
  whole = whole && SpriteStream::WriteValue(stream, loopEnd_);
  return whole ? 0 : 1;
}

int32_t MGLSpriteMovie::LoadObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  uint32_t length = 0;
  if (!SpriteStream::ReadValue(stream, &length)) return 1;
  SSystem::SString path;
  // Zero and 0xFFFFFFFF both stand for no path. Other lengths are checked against the stream
  // before the vector is allocated, so a damaged count cannot request a huge block.
  if (length != 0xFFFFFFFFu && length != 0) {
    if (SpriteStream::CountFits(stream, length, 2)) {
      std::vector<char16_t> units(length);
      bool whole = true;
      for (uint32_t i = 0; i < length && whole; ++i) {
        uint16_t unit = 0;
        whole = SpriteStream::ReadValue(stream, &unit);
        units[i] = static_cast<char16_t>(unit);
      }
      if (whole) path.AssignUTF16(units.data(), static_cast<int64_t>(length));
    } else {
      return 1;
    }
  }
  uint32_t state = 0, lines = 0;
  int64_t position = 0, loopStart = 0, loopEnd = 0;
  float volumes[kMovieVolumeCount];
  bool whole = SpriteStream::ReadValue(stream, &state);
  whole = whole && SpriteStream::ReadValue(stream, &lines);
  whole = whole && SpriteStream::ReadValue(stream, &position);
  for (uint32_t i = 0; i < kMovieVolumeCount && whole; ++i) whole = SpriteStream::ReadValue(stream, &volumes[i]);
  whole = whole && SpriteStream::ReadValue(stream, &loopStart);
  whole = whole && SpriteStream::ReadValue(stream, &loopEnd);
  // The whole record is read before a movie is opened, so a short stream leaves the current movie
  // as it was.
  if (!whole) return 1;
  resumePlaying_ = false;
  resumePaused_ = false;
  if (path.IsEmpty()) return 0;
  const std::vector<wchar_t> wide = MovieUTF16ToWide(path);
  // A movie that cannot be opened does not fail the load: its record has been read completely, so
  // the stream stands at the right place for what follows.
  if (OpenMovieFile(wide.data()) != 0) return 0;
  // The two lowest lines are switched on whatever was saved: a stored mask of 4 becomes 7.
  player_->GetAudioPlayer().SetVolumeLineMask(lines | 3u);
  {
    SpriteLists::LockScope hold(this, __LINE__);
    player_->SetLoop((state & kMovieStateLoop) != 0, loopStart, loopEnd);
    loop_ = (state & kMovieStateLoop) != 0;
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
  }
  player_->SetVolume(volumes, kMovieVolumeCount);
  player_->SeekPosition(position);
  // Playing is only noted here; FinishLoading starts it, after the base class has finished its own
  // part.
  resumePlaying_ = (state & kMovieStatePlaying) != 0;
  resumePaused_ = (state & kMovieStatePaused) != 0;
  return 0;
}

int32_t MGLSpriteMovie::FinishLoading() {
  if (const int32_t result = MGLSprite::FinishLoading()) return result;
  if (resumePlaying_ && player_ != nullptr) {
    // Direct drawing is not in the stream, so a restored movie starts without it.
    drawDirect_ = false;
    UpdateVideoView();
    endOfDuration_.store(false);
    player_->Play(0);
    if (resumePaused_) player_->Pause();
  }
  return 0;
}

}  // namespace MovenaGL

/*
 * Lets a script open, play, seek and query a movie shown by a native sprite. Names resolve to
 * indices from kOpenMovie upwards, InvokeMemberFunction checks and converts the arguments, and the
 * public methods do the work on movie_. The inherited player_ is only a handle onto the movie's
 * own player, so OpenMovie creates it after the movie and CloseMovie drops it before. CloseMovie
 * is the common way back to the empty state and also runs at the start of OpenMovie, on its later
 * failures, on release and on destruction. Playing and seeking both stop the movie first.
 */
#include "bindings/lindrel/objects/media/bvs_movie_sprite.h"

#include <cwchar>
#include <memory>
#include <new>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "common/movenagl/movie/mgl_mxi_media_player.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/structures/bvs_structure.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovieSprite, "BVSMovieSprite", BVSSprite)

const char BVSMovieSprite::kUnknownMethod[] = "Unknown MovieSprite method";
const char BVSMovieSprite::kAssignRequires[] = "MovieSprite assignment requires MovieSprite";
const char BVSMovieSprite::kNotCommitted[] = "MovieSprite restoration has not been committed";

namespace {

// The order must match the Method enum, because a name's position is added to kOpenMovie:
// "SeekFrame" at position 5 gives 5125. A new entry needs its enum value in the same place and a
// higher kMovieMethodCount.
const wchar_t *const kMovieMethods[] = {L"OpenMovie",       L"CloseMovie",    L"PlayMovie",      L"StopMovie",
                                        L"IsMoviePlaying",  L"SeekFrame",     L"GetCurrentFrame", L"GetTotalFrame",
                                        L"GetTotalTime",    L"GetInfo",       L"GetImageInfo"};
constexpr int32_t kMovieMethodCount = 11;

const wchar_t *TextOf(const EWideString &text) { return text.GetText() != nullptr ? text.GetText() : L""; }

}  // namespace

// The native is allocated without throwing, so the methods test movie_ for null. The cast goes
// through MovieNative, the type really created, before it reaches the movie base.
BVSMovieSprite::BVSMovieSprite() : BVSSprite(new (std::nothrow) MovieNative()) {
  movie_ = static_cast<MovenaGL::MGLSpriteMovie *>(static_cast<MovieNative *>(GetNative()));
  // The movie's sound follows total volume 0.
  totalVolumeIndex_.store(0);
}

// Closing must happen here, while the native still exists: the Sprite base that owns it is
// destroyed after this body.
BVSMovieSprite::~BVSMovieSprite() { CloseMovie(); }

// Knows only the movie's own names; ResolveMemberFunction turns to the Sprite when this gives -1.
int32_t BVSMovieSprite::FindMovieMethod(const wchar_t *name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kMovieMethodCount; ++i) {
    if (std::wcscmp(kMovieMethods[i], name) == 0) return kOpenMovie + i;
  }
  return -1;
}

MovenaGL::MGLMXIMediaPlayer *BVSMovieSprite::GetMXIPlayer() const {
  MovenaGL::MGLMediaPlayer *player = movie_ != nullptr ? movie_->GetPlayer() : nullptr;
  return player != nullptr ? player->GetInnerPlayer() : nullptr;
}

const wchar_t *BVSMovieSprite::GetTypeName() const { return L"MovieSprite"; }

BVSObject *BVSMovieSprite::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (std::wcscmp(name, L"MovieSprite") == 0 || std::wcscmp(name, L"Sprite") == 0 ||
      std::wcscmp(name, L"Resource") == 0) {
    return this;
  }
  return nullptr;
}

// Bad arguments return 3 before anything is closed, so the current movie survives them. Past that
// point the old movie is gone, and a failure leaves the object with none.
int32_t BVSMovieSprite::OpenMovie(const wchar_t *path, BVSEnvironment *environment) {
  if (path == nullptr || *path == 0 || environment == nullptr || movie_ == nullptr) return 3;
  // The path may be this object's own file name, which closing empties.
  const EWideString scriptPath(path);
  CloseMovie();
  // Only the native gets the resolved path. fileName_ keeps the script's spelling, which Duplicate
  // and Assign pass back to OpenMovie to be resolved again.
  const EWideString fullPath = environment->ResolveScriptPath(TextOf(scriptPath));
  if (movie_->OpenMovieFile(TextOf(fullPath), static_cast<SSystem::SEnvironment *>(environment)) != 0) return 1;
  uint32_t width = 0, height = 0;
  // A file that yields no video size is refused. Closing the native is enough here, since the
  // name, environment and sound handle are not set yet; the failures further down need the full
  // CloseMovie.
  if (movie_->GetPlayer()->GetVideoSize(width, height) != 0) {
    movie_->CloseMovieFile();
    return 1;
  }
  environment_ = environment;
  fileName_ = scriptPath;
  // The Resource plays the movie's sound through a handle that does not own the player.
  auto sound = std::shared_ptr<MovenaGL::MGLAudioPlayer>(new (std::nothrow) MovenaGL::MGLAudioPlayer);
  if (sound == nullptr) {
    CloseMovie();
    return 1;
  }
  sound->SetInnerPlayer(movie_->GetPlayer(), false);
  bool volumeFailed = false;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player_ = std::move(sound);
    // The failure is only noted inside the block, because CloseMovie locks mediaMutex_ itself and
    // a std::mutex must not be locked twice by the same thread.
    volumeFailed = ApplyVolumeLocked() != nullptr;
  }
  if (volumeFailed) {
    CloseMovie();
    return 1;
  }
  return 0;
}

// Can be called with no movie open and always returns 0. Besides the player it resets the play
// flags, the loop range and a pending restore, so nothing of the old movie reaches the next one.
int32_t BVSMovieSprite::CloseMovie() {
  CancelVolumeEnvelope();
  std::shared_ptr<MovenaGL::MGLAudioPlayer> dropped;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    dropped = std::move(player_);
  }
  // The handle must go before the player it points into.
  dropped.reset();
  if (movie_ != nullptr) movie_->CloseMovieFile();
  fileName_ = EWideString();
  environment_ = nullptr;
  playFlags_ = 0;
  loopStart_ = 0;
  loopEnd_ = kWholeMovie;
  movieRestorePending_ = false;
  return 0;
}

bool BVSMovieSprite::StopBeforeChange() {
  MovenaGL::MGLMediaPlayer *player = movie_ != nullptr ? movie_->GetPlayer() : nullptr;
  if (player == nullptr) return true;
  // Read before Stop, which changes the answer. An idle player that reports a failed stop does not
  // hinder the change.
  const bool wasPlaying = player->IsPlaying();
  return player->Stop() == 0 || !wasPlaying;
}

// The steps build on one another: flags are checked before the movie is disturbed, the movie is
// stopped, then decode flags, volume and loop are set, and playback starts last. An unknown bit,
// such as flags 4, gives -1 and a running movie plays on.
int32_t BVSMovieSprite::PlayMovie(uint32_t flags, int32_t totalVolumeIndex) {
  if (movie_ == nullptr || !movie_->HasMovie()) return 1;
  if ((flags & ~kPlayFlagMask) != 0) return -1;
  if (!StopBeforeChange()) return 1;
  if (MovenaGL::MGLMXIMediaPlayer *mxi = GetMXIPlayer()) {
    // Replaces bits 10 and 11 and keeps the player's other decode flags: 0x801 with play flags
    // 0x402 becomes 0x001 | 0x400 = 0x401.
    mxi->SetDecodeFlags((mxi->GetDecodeFlags() & ~0xC00u) | (flags & 0xC00u));
  }
  // An index out of range, such as the script default -1, keeps the volume class already chosen.
  // The store comes before ApplyVolume so that the new class counts for this playback.
  if (totalVolumeIndex >= 0 && totalVolumeIndex < static_cast<int32_t>(kTotalVolumeClasses)) {
    totalVolumeIndex_.store(static_cast<uint32_t>(totalVolumeIndex));
  }
  if (ApplyVolume() != nullptr) return 1;
  // The whole-movie mark is translated to -1 for the native; widening it as it stands would give
  // an end of 4294967295 instead.
  const int64_t end = loopEnd_ == kWholeMovie ? -1 : static_cast<int64_t>(loopEnd_);
  if (movie_->SetMovieLoop((flags & kPlayLoop) != 0, loopStart_, end) != 0) return 1;
  playFlags_ = flags;
  std::lock_guard<std::mutex> hold(mediaMutex_);
  return movie_->PlayMovie(0) == 0 ? 0 : 1;
}

// Having no movie counts as already stopped and returns 0.
int32_t BVSMovieSprite::StopMovie() {
  if (movie_ == nullptr || movie_->GetPlayer() == nullptr) return 0;
  return StopBeforeChange() ? 0 : 1;
}

// Accepts frames from 0 to the frame count less one: with 300 frames, 299 is fine and 300 returns
// 3. The sign is tested before the unsigned cast. A playing movie stays stopped after the seek.
int32_t BVSMovieSprite::SeekFrame(int64_t frame) {
  MovenaGL::MGLMediaPlayer *player = movie_ != nullptr ? movie_->GetPlayer() : nullptr;
  MovenaGL::MGLMXIMediaPlayer *mxi = GetMXIPlayer();
  if (player == nullptr || mxi == nullptr || frame < 0 || static_cast<uint64_t>(frame) >= mxi->GetFrameCount()) {
    return 3;
  }
  if (!StopBeforeChange()) return 1;
  {
    // The hold covers only the seek and ends with the block, before the sprite is notified.
    BVSSpriteObjects::SpriteSystemLockHold hold;
    // The movie player goes back to the key frame only when the frame lies behind or in
    // another key-frame group.
    if (static_cast<uint64_t>(frame) != mxi->GetDisplayedFrame()) mxi->SeekPosition(frame);
  }
  // Sent even when the frame was already on display and no seek was made.
  movie_->OnFrameNotify(player);
  return 0;
}

bool BVSMovieSprite::IsMoviePlaying() {
  MovenaGL::MGLMediaPlayer *player = movie_ != nullptr ? movie_->GetPlayer() : nullptr;
  return player != nullptr && player->IsPlaying();
}

uint64_t BVSMovieSprite::GetCurrentFrame() {
  MovenaGL::MGLMXIMediaPlayer *mxi = GetMXIPlayer();
  return mxi != nullptr ? mxi->GetDisplayedFrame() : 0;
}

uint64_t BVSMovieSprite::GetTotalFrame() {
  MovenaGL::MGLMXIMediaPlayer *mxi = GetMXIPlayer();
  return mxi != nullptr ? mxi->GetFrameCount() : 0;
}

// Looks through image slots 4 down to 1 for one holding the displayed frame, and falls back to
// slot 0. If frame 12 is displayed, slot 4 holds 13 and slot 3 holds 12, slot 3 is returned.
// Without an MXI player the Sprite's own image is used.
MovenaGL::MGLImageObject *BVSMovieSprite::GetImage() {
  if (MovenaGL::MGLMXIMediaPlayer *mxi = GetMXIPlayer()) {
    const int64_t current = static_cast<int64_t>(mxi->GetDisplayedFrame());
    for (uint32_t index : {4u, 3u, 2u, 1u}) {
      if (mxi->GetFrameImage(index) != nullptr && mxi->GetImageFrame(index) == current) return mxi->GetFrameImage(index);
    }
    return mxi->GetFrameImage(0);
  }
  return BVSSprite::GetImage();
}

// The movie's player answers while there is one; the Resource is asked only when no movie player
// exists.
bool BVSMovieSprite::IsPlaying() {
  if (MovenaGL::MGLMediaPlayer *player = movie_ != nullptr ? movie_->GetPlayer() : nullptr) return player->IsPlaying();
  return BVSResource::IsPlaying();
}

const char *BVSMovieSprite::ReleaseMedia() {
  // The movie and its sound handle go first, before the base classes release their own media.
  CloseMovie();
  return BVSSprite::ReleaseMedia();
}

// The copy opens the file again and so gets a player of its own, moved to the frame displayed
// here. It is left stopped, with default play flags and loop range, because OpenMovie resets them.
// If the reopening or the seek fails, the half-made copy is deleted and null returned.
BVSObject *BVSMovieSprite::Duplicate() {
  auto *copy = new (std::nothrow) BVSMovieSprite();
  if (copy == nullptr) return nullptr;
  if (copy->CopyFrom(this) != nullptr) {
    delete copy;
    return nullptr;
  }
  if (fileName_.GetLength() != 0 && movie_ != nullptr && movie_->HasMovie()) {
    const EWideString name = fileName_;
    if (copy->OpenMovie(TextOf(name), environment_) != 0 ||
        copy->SeekFrame(static_cast<int64_t>(GetCurrentFrame())) != 0) {
      delete copy;
      return nullptr;
    }
  }
  // Set after the movie is opened, when the copy has its player.
  copy->SetVolume(volumeLeft_.load(), volumeRight_.load());
  return copy;
}

// The sprite state is copied first, then the other's movie is reopened here at its displayed
// frame. Failures from OpenMovie and SeekFrame come back as result codes.
const char *BVSMovieSprite::Assign(BVSContextServices *context, BVSObject *source) {
  auto *other = BSLCast<BVSMovieSprite>(FollowReferences(source));
  if (other == nullptr || other->IsTypeOf(L"MovieSprite") == nullptr) return kAssignRequires;
  if (other == this) return nullptr;
  if (const char *failed = CopyFrom(other)) return failed;
  if (other->movie_ != nullptr && other->movie_->HasMovie()) {
    const EWideString name = other->fileName_;
    if (const int32_t opened = OpenMovie(TextOf(name), other->environment_)) return BVSContext::ResultCode(opened);
    if (const int32_t sought = SeekFrame(static_cast<int64_t>(other->GetCurrentFrame()))) {
      return BVSContext::ResultCode(sought);
    }
  } else {
    // Taking over from a sprite without a movie must also drop the one held here.
    CloseMovie();
  }
  // Done last, because the name, environment and frame are read from the source until then.
  if (context != nullptr) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSMovieSprite::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                                  const wchar_t *name) {
  const int32_t own = FindMovieMethod(name);
  if (own >= 0) {
    *functionIndex = own;
    return nullptr;
  }
  return BVSSprite::ResolveMemberFunction(context, functionIndex, name);
}

const char *BVSMovieSprite::PushImageInfo(BVSContextServices *context) {
  MovenaGL::MGLImageObject *image = GetImage();
  MovenaGL::MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) return BVSContext::ResultCode(1);
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  // Without an execution context a bare structure of the same type name is made, so the members
  // below can be filled either way.
  BVSStructure *record = execution != nullptr ? execution->CreateStructureOrEmpty(L"ImageInfo")
                                              : new (std::nothrow) BVSStructure(L"ImageInfo");
  if (record == nullptr) return BVSContext::ResultCode(1);
  // The pitch can be negative, so its size is taken before the byte count is formed: -2560 with
  // 480 rows gives 2560 * 480 = 1228800. It is widened before the negation, since the lowest
  // 32-bit value has no positive counterpart in 32 bits.
  const int64_t pitch = info.pitchLine < 0 ? -static_cast<int64_t>(info.pitchLine) : info.pitchLine;
  record->SetMemberInteger(L"nFormatType", static_cast<int32_t>(info.format));
  record->SetMemberInteger(L"nImageWidth", static_cast<int32_t>(info.width));
  record->SetMemberInteger(L"nImageHeight", static_cast<int32_t>(info.height));
  record->SetMemberInteger(L"nBitsPerPixel", static_cast<int32_t>(info.depth));
  record->SetMemberInteger(L"nFrameCount", static_cast<int32_t>(GetTotalFrame()));
  record->SetMemberInteger(L"nResourceBytes", static_cast<int32_t>(pitch * static_cast<int64_t>(info.height)));
  record->SetMemberInteger(L"xHotSpot", info.ptOriginX);
  record->SetMemberInteger(L"yHotSpot", info.ptOriginY);
  context->PushObject(record);
  return nullptr;
}

const char *BVSMovieSprite::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                 ObjectList &arguments) {
  if (functionIndex < kOpenMovie) return BVSSprite::InvokeMemberFunction(context, functionIndex, arguments);
  if (functionIndex > kLastMovieMethod) return kUnknownMethod;
  // Counts include the object itself: OpenMovie needs exactly 2, PlayMovie takes 1 to 3, SeekFrame
  // 1 or 2, and the others exactly 1.
  const uint32_t most = functionIndex == kOpenMovie ? 2 : functionIndex == kPlayMovie ? 3 : functionIndex == kSeekFrame ? 2 : 1;
  const uint32_t least = functionIndex == kOpenMovie ? 2 : 1;
  if (arguments.count < least || arguments.count > most) return BVSMessage::kArgumentCount;
  switch (functionIndex) {
    case kOpenMovie: {
      EWideString path;
      if (const char *failure = BVSSpriteObjects::SpriteStringArgument(context, arguments, 1, L"", &path)) return failure;
      return BVSStringMembers::PushInteger(context, OpenMovie(TextOf(path), BVSFile::ScriptEnvironmentOf(context)));
    }
    case kCloseMovie:
      return BVSStringMembers::PushInteger(context, CloseMovie());
    case kPlayMovie: {
      // Omitted arguments mean no flags and an unchanged volume class.
      int32_t flags = 0, index = -1;
      if (const char *failure = BVSSpriteObjects::SpriteIntegerArgument(arguments, 1, 0, &flags)) return failure;
      if (const char *failure = BVSSpriteObjects::SpriteIntegerArgument(arguments, 2, -1, &index)) return failure;
      return BVSStringMembers::PushInteger(context, PlayMovie(static_cast<uint32_t>(flags), index));
    }
    case kStopMovie:
      return BVSStringMembers::PushInteger(context, StopMovie());
    case kIsMoviePlaying:
      // Truth is pushed as -1, not 1.
      return BVSStringMembers::PushInteger(context, IsMoviePlaying() ? -1 : 0);
    case kSeekFrame: {
      int32_t frame = 0;
      if (const char *failure = BVSSpriteObjects::SpriteIntegerArgument(arguments, 1, 0, &frame)) return failure;
      return BVSStringMembers::PushInteger(context, SeekFrame(frame));
    }
    case kGetCurrentFrame:
      return BVSStringMembers::PushInteger(context, static_cast<int64_t>(GetCurrentFrame()));
    case kGetTotalFrame:
      return BVSStringMembers::PushInteger(context, static_cast<int64_t>(GetTotalFrame()));
    case kGetTotalTime: {
      MovenaGL::MGLMXIMediaPlayer *mxi = GetMXIPlayer();
      return BVSStringMembers::PushInteger(context, mxi != nullptr ? static_cast<int64_t>(mxi->GetTotalTime()) : 0);
    }
    default:  // GetInfo, GetImageInfo
      return PushImageInfo(context);
  }
}

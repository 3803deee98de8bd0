// A MovieSprite in a saved script state: the Sprite's record without the movie's sound, then
// which movie was open, the frame it showed, whether it played and how. Reading only records
// all that; the commit reopens the movie once the Sprite part is rebuilt.
#include <limits>

#include "base/bsl_file_object.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/movie/mgl_mxi_media_player.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/checked_state_file.h"
#include "bindings/lindrel/objects/media/bvs_movie_sprite.h"

namespace {

const char *SavingCode(int32_t code) { return BVSContext::ResultCode(code); }

// These values are stored in the record, so they can't be renumbered without misreading older
// states. kPlaying must stay the largest, because Deserialize refuses anything above it.
constexpr uint32_t kNoMovie = 0, kOpenStopped = 1, kPlaying = 2;

// The eight words after the name.
struct SavedMovieWords {
  // The order of these members is the order of the words in the file; WriteWords and ReadWords
  // must both follow any change to it.
  uint32_t reserved0, reserved1, state, frame, flags, loopStart, loopEnd, reserved2;
};
static_assert(sizeof(SavedMovieWords) == 32);

// Writes each word low byte first whatever the host's byte order: frame 300 (0x12C) becomes 2C 01
// 00 00.
bool WriteWords(BSLFileObject &file, const SavedMovieWords &words) {
  const uint32_t values[8] = {words.reserved0, words.reserved1, words.state,   words.frame,
                              words.flags,     words.loopStart, words.loopEnd, words.reserved2};
  uint8_t bytes[32];
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(values[i] >> (8 * b));
  }
  return file.Write(bytes, sizeof bytes) == sizeof bytes;
}

// Rebuilds the words from low byte to high, the reverse of WriteWords. A short read returns false
// and leaves words untouched.
bool ReadWords(BSLFileObject &file, SavedMovieWords &words) {
  uint8_t bytes[32];
  if (file.Read(bytes, sizeof bytes) != sizeof bytes) return false;
  uint32_t values[8];
  for (int i = 0; i < 8; ++i) {
    values[i] = 0;
    for (int b = 0; b < 4; ++b) values[i] |= uint32_t{bytes[4 * i + b]} << (8 * b);
  }
  words = {values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
  return true;
}

}  // namespace

const char *BVSMovieSprite::Serialize(BSLFileObject *file, BVSContextServices *context) {
  // Between Deserialize and the commit the members describe a movie that isn't open yet, so saving
  // then would record it as no movie.
  if (movieRestorePending_) return kNotCommitted;
  MovenaGL::MGLMediaPlayer *player = movie_ != nullptr ? movie_->GetPlayer() : nullptr;
  // Starts as the "no movie" record, where the frame is kWholeMovie; an open player replaces the
  // state and frame below.
  SavedMovieWords words{0, 0, kNoMovie, kWholeMovie, playFlags_, loopStart_, loopEnd_, 0};
  if (player != nullptr) {
    words.state = player->IsPlaying() ? kPlaying : kOpenStopped;
    const uint64_t frame = GetCurrentFrame();
    // The frame has to fit a 32-bit word, and 0xFFFFFFFF itself is refused too. An open movie
    // without a name is refused because Deserialize wouldn't accept such a record.
    if (frame > std::numeric_limits<uint32_t>::max() - 1 || fileName_.GetLength() == 0) return SavingCode(3);
    words.frame = static_cast<uint32_t>(frame);
  }
  // Copied before fileName_ is emptied below, since the movie's name is still written after the
  // Sprite's record.
  const EWideString name = fileName_;
  const char *failed = nullptr;
  if (player != nullptr) {
    // The Sprite's save must not store the movie as the Resource's sound.
    std::shared_ptr<MovenaGL::MGLAudioPlayer> sound;
    {
      std::lock_guard<std::mutex> hold(mediaMutex_);
      sound = std::move(player_);
      fileName_ = EWideString();
    }
    struct PutBack {
      BVSMovieSprite &self;
      std::shared_ptr<MovenaGL::MGLAudioPlayer> &sound;
      const EWideString &name;
      // Restores the sound and the name when the scope ends, however the Sprite's save returns,
      // even by an exception.
      ~PutBack() {
        std::lock_guard<std::mutex> hold(self.mediaMutex_);
        self.player_ = std::move(sound);
        self.fileName_ = name;
      }
    };
    {
      PutBack restore{*this, sound, name};
      failed = BVSSprite::Serialize(file, context);
    }
    // Runs after the scope has closed, when the sound is back in player_.
    if (failed == nullptr && ApplyVolume() != nullptr) failed = SavingCode(1);
  } else {
    failed = BVSSprite::Serialize(file, context);
  }
  if (failed != nullptr) return failed;
  KestrinVantleLegacy::CheckedStateFile out(file);
  const bool written = out.WriteWideString(name) && WriteWords(out, words);
  return written && !out.Failed() ? nullptr : SavingCode(1);
}

const char *BVSMovieSprite::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  if (const char *failed = BVSSprite::Deserialize(file, context)) return failed;
  KestrinVantleLegacy::CheckedStateFile in(file);
  EWideString name;
  SavedMovieWords words{};
  if (!in.ReadWideString(name) || !ReadWords(in, words) || in.Failed()) return SavingCode(1);
  const bool named = name.GetLength() != 0;
  // Refuses a record whose parts contradict each other before the movie's members are changed. An
  // open movie needs a name and a real frame, while "no movie" needs an empty name and kWholeMovie
  // as its frame; state 3, or a loop from 50 to 40, is refused as well.
  if (words.state > kPlaying || words.reserved0 != 0 || words.reserved1 != 0 || (words.flags & ~kPlayFlagMask) != 0 ||
      words.reserved2 != 0 || words.loopEnd < words.loopStart ||
      (words.state != kNoMovie && (words.frame == kWholeMovie || !named)) ||
      (words.state == kNoMovie && (words.frame != kWholeMovie || named))) {
    return SavingCode(3);
  }
  fileName_ = words.state == kNoMovie ? EWideString() : name;
  playFlags_ = words.flags;
  loopStart_ = words.loopStart;
  loopEnd_ = words.loopEnd;
  savedState_ = words.state;
  savedFrame_ = words.frame;
  movieRestorePending_ = true;
  return nullptr;
}

// Commits what Deserialize recorded: the Sprite part first, then open, seek, set the loop and, if
// it was playing, play. movieRestorePending_ is cleared only on success, so after a failed step
// the recorded state is still there for another commit.
const char *BVSMovieSprite::ResolveLoadedReferences(BVSContextServices *context) {
  if (!movieRestorePending_) return BVSSprite::ResolveLoadedReferences(context);
  // Local copies, so the steps below can change the members without losing the recorded values.
  const EWideString name = fileName_;
  const uint32_t state = savedState_, frame = savedFrame_, flags = playFlags_;
  const uint32_t loopStart = loopStart_, loopEnd = loopEnd_;
  const uint32_t totalVolumeIndex = totalVolumeIndex_.load();
  auto putBack = [&] {
    savedState_ = state;
    savedFrame_ = frame;
    playFlags_ = flags;
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    totalVolumeIndex_.store(totalVolumeIndex);
  };
  // The Sprite part must not start the movie's sound as a Resource sound of its own.
  totalVolumeIndex_.store(kNoTotalVolume);
  const char *committed = BVSSprite::ResolveLoadedReferences(context);
  totalVolumeIndex_.store(totalVolumeIndex);
  if (committed != nullptr) return committed;
  if (state == kNoMovie) {
    movieRestorePending_ = false;
    return nullptr;
  }
  auto fail = [&](const char *result) {
    // The movie is closed before the members are put back, so that nothing closing does to them
    // remains. The name is restored here because putBack leaves it out.
    CloseMovie();
    putBack();
    fileName_ = name;
    movieRestorePending_ = true;
    return result;
  };
  if (const int32_t opened = OpenMovie(name.GetText(), BVSFile::ScriptEnvironmentOf(context))) {
    return fail(SavingCode(opened));
  }
  MovenaGL::MGLMXIMediaPlayer *mxi = GetMXIPlayer();
  const uint64_t frames = mxi != nullptr ? mxi->GetFrameCount() : 0;
  // The movie file may differ from the one that was saved, so positions are checked against its
  // real length. With 100 frames, frame 99 passes and 100 doesn't, but a loop end of 100 is
  // allowed.
  if (mxi == nullptr || frame >= frames || loopStart >= frames || (loopEnd != kWholeMovie && loopEnd > frames)) {
    return fail(SavingCode(3));
  }
  if (const int32_t sought = SeekFrame(frame)) return fail(SavingCode(sought));
  // Opening and seeking may have changed the members, so the recorded flags, loop and volume index
  // return before playback uses them.
  putBack();
  // SetMovieLoop takes -1 where the record holds kWholeMovie.
  const int64_t end = loopEnd == kWholeMovie ? -1 : static_cast<int64_t>(loopEnd);
  if (movie_->SetMovieLoop((flags & kPlayLoop) != 0, loopStart, end) != 0) return fail(SavingCode(1));
  if (state == kPlaying) {
    if (const int32_t played = PlayMovie(flags, static_cast<int32_t>(totalVolumeIndex))) {
      return fail(SavingCode(played));
    }
  }
  movieRestorePending_ = false;
  return nullptr;
}

// The script's "MovieSprite": a Sprite whose native sprite shows an MXI movie with its sound.
// The movie's sound is also the Resource's sound, so the Resource's volumes and play test
// apply to it. Saving records what was playing; the commit after a load reopens the movie,
// seeks to the saved frame and resumes.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"

class BVSEnvironment;

namespace MovenaGL {
class MGLMXIMediaPlayer;
}  // namespace MovenaGL

class BVSMovieSprite : public BVSSprite {
  BSL_DECLARE_RUNTIME_CLASS(BVSMovieSprite)

 public:
  enum Method : int32_t {
    kOpenMovie = 5120, kCloseMovie, kPlayMovie, kStopMovie, kIsMoviePlaying, kSeekFrame, kGetCurrentFrame,
    kGetTotalFrame, kGetTotalTime, kGetInfo, kGetImageInfo,
    kLastMovieMethod = kGetImageInfo
  };
  // Bit 1 loops; bits 10 and 11 go to the MXI player; bit 0 is kept.
  static constexpr uint32_t kPlayFlagMask = 0xC03;
  static constexpr uint32_t kPlayLoop = 0x02;
  static constexpr uint32_t kWholeMovie = 0xFFFFFFFFu;

  static const char kUnknownMethod[];    // "Unknown MovieSprite method"
  static const char kAssignRequires[];   // "MovieSprite assignment requires MovieSprite"
  static const char kNotCommitted[];     // "MovieSprite restoration has not been committed"

  using MovieNative = BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteMovie>;

  BVSMovieSprite();
  ~BVSMovieSprite() override;

  static int32_t FindMovieMethod(const wchar_t *name);

  // The integer results of the script methods.
  int32_t OpenMovie(const wchar_t *path, BVSEnvironment *environment);
  int32_t CloseMovie();
  int32_t PlayMovie(uint32_t flags, int32_t totalVolumeIndex);
  int32_t StopMovie();
  int32_t SeekFrame(int64_t frame);
  bool IsMoviePlaying();
  uint64_t GetCurrentFrame();
  uint64_t GetTotalFrame();

  MovenaGL::MGLSpriteMovie *GetMovieNative() const { return movie_; }
  // The MXI player inside the movie's player handle, or null.
  MovenaGL::MGLMXIMediaPlayer *GetMXIPlayer() const;
  uint32_t GetPlayFlags() const { return playFlags_; }
  bool IsMovieRestorePending() const { return movieRestorePending_; }

  // ---- BVSObject ----
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  // The Sprite's record, then the movie record (movie_sprite_saving.cpp).
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;

  // ---- Resource ----
  MovenaGL::MGLImageObject *GetImage() override;
  bool IsPlaying() override;
  const char *ReleaseMedia() override;

 private:
  // Stops the player before a change; false only when a playing movie refused to stop.
  bool StopBeforeChange();
  const char *PushImageInfo(BVSContextServices *context);

  MovenaGL::MGLSpriteMovie *movie_ = nullptr;  // the native, owned by the Sprite
  BVSEnvironment *environment_ = nullptr;
  uint32_t playFlags_ = 0;
  uint32_t loopStart_ = 0;
  uint32_t loopEnd_ = kWholeMovie;
  uint32_t savedState_ = 0;
  uint32_t savedFrame_ = kWholeMovie;
  bool movieRestorePending_ = false;
};

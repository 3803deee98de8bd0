// A sprite that plays a movie through a media player and shows its frames at the sprite's
// place in the tree. The player decodes on its own thread and notifies the sprite of each new
// frame (the sprite then keeps the player's view rectangle in step and asks for a redraw) and
// of the end of the movie.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/movenagl/movie/mgl_media_player.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLSpriteMovie : public MGLSprite, public MGLMediaPlayerFrameNotification {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMovie)

 public:
  // Bit 0 of PlayMovie's flags: the player draws straight into the window.
  static constexpr uint64_t playDrawDirect = 1;
  // Creates the player a movie opens with (tests install doubles); null restores the default.
  using PlayerFactory = MGLMediaPlayer *(*)();
  static void SetPlayerFactory(PlayerFactory factory);

  MGLSpriteMovie() = default;
  MGLSpriteMovie(const MGLSpriteMovie &source);
  MGLSpriteMovie &operator=(const MGLSpriteMovie &) = delete;
  ~MGLSpriteMovie() override;

  MGLObject *Duplicate() override;
  // The base state, then path, state flags, volume lines, position, eight volumes, loop start
  // and end; 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  int32_t FinishLoading() override;
  void Draw(MGLPaintContextInterface *context, const Virtual3DParam *camera, int32_t view) override;
  bool GetRectangle(MGLSpriteRect *rect) override;
  const wchar_t *GetElementName() override;
  const wchar_t *GetSerialClassName() override;

  // 0, or the player's error (the sprite is then without a movie). The environment opens the
  // file; without one the process's own file opening does.
  int32_t OpenMovieFile(const wchar_t *path, SSystem::SEnvironmentInterface *environment = nullptr);
  // The same for a file the caller already opened (through its own confinement); the sprite
  // owns the file from here, whatever the result. The path is only recorded.
  int32_t OpenMovieStream(SSystem::SFileInterface *file, const wchar_t *path);
  int32_t CloseMovieFile();
  // 1 without a movie, else the player's Play result.
  int32_t PlayMovie(uint64_t flags);
  // 1 without a movie, else the player's Restart result.
  int32_t RestartMovie();
  int32_t SetMovieLoop(bool loop, int64_t loopStart, int64_t loopEnd);
  void UpdateVideoView();

  // Player notifications (decoding thread).
  virtual void OnFrameNotify(MGLMediaPlayerInterface *player) override;
  virtual void OnEndOfDuration();
  void OnPlayEnd(MGLMediaPlayerInterface *player) override;

  // Script accessors.
  MGLMediaPlayer *GetPlayer() const { return player_; }
  bool HasMovie() const { return playerPresent_ != 0; }
  const SSystem::SString &GetMoviePath() const { return path_; }
  void GetMovieSize(int32_t *width, int32_t *height) const;
  bool HasEndedOfDuration() const { return endOfDuration_.load(); }
  void ResetEndOfDuration() { endOfDuration_.store(false); }
  bool IsMovieLoop() const { return loop_; }
  int64_t GetLoopStart() const { return loopStart_; }
  int64_t GetLoopEnd() const { return loopEnd_; }
  bool IsDrawDirect() const { return drawDirect_; }
  MGLSprite *GetViewWindow() const { return viewWindow_; }
  MGLRect GetViewRect() const { return viewRect_; }

 private:
  // Asks the parent to redraw the sprite when it is visible.
  void RequestRedraw();
  // Takes the player out of the members under the lock and destroys it outside every hold of
  // the system lock (its thread may be waiting for that lock in OnFrameNotify).
  void DropPlayer();
  // Takes a player that opened its movie: the sprite's record of it and its video size.
  void AdoptPlayer(MGLMediaPlayer *player, const wchar_t *path);
  // The video rectangle in window coordinates (under the lock).
  MGLSpriteRect ComputeViewRect();
  void ForgetMovie();

  MGLMediaPlayer *player_ = nullptr;
  int32_t playerPresent_ = 0;
  SSystem::SString path_;
  std::atomic<bool> endOfDuration_{false};
  bool resumePlaying_ = false;
  bool resumePaused_ = false;
  bool drawDirect_ = false;
  bool loop_ = false;
  int64_t loopStart_ = 0;
  int64_t loopEnd_ = 0;
  int32_t videoWidth_ = 0;
  int32_t videoHeight_ = 0;
  MGLSprite *viewWindow_ = nullptr;
  MGLRect viewRect_{0, 0, 0, 0};
};

}  // namespace MovenaGL

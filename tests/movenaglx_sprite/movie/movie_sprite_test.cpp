// The movie sprite with a player double: opening and closing, the end-of-duration flag, the
// view kept in step on frame notifications, the saved tail and its restoring, and destruction
// by a lock holder while the player's thread waits in a frame notification.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"
#include "system/file/s_byte_buffer.h"
#include "system/thread/system_locks.h"
#include "tests/movenaglx_sprite/sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSpriteMovie;

// Counts the players alive, through the double's constructor and destructor, so a test can check
// that the sprite destroyed what the factory or a clone created. The count is shared by the whole
// process: a player left over from one test would show up in the next one that reads it.
std::atomic<int> movieTestLivePlayers{0};

// A player that opens any path not containing "bad", shows a 64 x 32 picture, remembers what
// it was told, and can run a decoding thread that sends one frame notification.
class MovieTestPlayer : public MovenaGL::MGLMediaPlayer {
 public:
  MovieTestPlayer() { ++movieTestLivePlayers; }
  ~MovieTestPlayer() override {
    // The join must come first. The thread's lambda uses entering_ and listener_ through this, and
    // destroying a std::thread that is still joinable ends the process. It also makes the
    // destructor block until a notification in progress has returned, which the lock test at the
    // end depends on.
    if (thread_.joinable()) thread_.join();
    --movieTestLivePlayers;
  }
  MovenaGL::MGLError Open(const wchar_t *path, int64_t, SSystem::SEnvironmentInterface *) override {
    // 7 is a value the sprite has no reason to produce itself, so a test can tell that the
    // player's own error came through. A refused path leaves path_ as it was.
    if (path == nullptr || std::wcsstr(path, L"bad") != nullptr) return 7;
    path_ = path;
    return 0;
  }
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override {
    // A clone takes over the path and nothing else. Position, loop, volumes and the playing flags
    // start at their defaults, so a copied movie shows them only if they were set on the clone
    // afterwards.
    auto *clone = new MovieTestPlayer();
    clone->path_ = path_;
    return clone;
  }
  MovenaGL::MGLError Play(uint64_t) override {
    // Playing clears the pause, while Pause() leaves playing_ set. A paused movie therefore has
    // both flags true, and it is reached only by Play followed by Pause, in that order.
    playing_ = true;
    paused_ = false;
    return 0;
  }
  MovenaGL::MGLError Pause() override {
    paused_ = true;
    return 0;
  }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError SetLoop(bool loop, int64_t start, int64_t end) override {
    loop_ = loop;
    loopStart_ = start;
    loopEnd_ = end;
    return 0;
  }
  bool IsPlaying() override { return playing_; }
  bool IsPaused() override { return paused_; }
  int64_t GetPosition() override { return position_; }
  void SeekPosition(int64_t position) override { position_ = position; }
  MovenaGL::MGLError GetVolume(float *volumes, uint32_t count) override {
    // Eight volumes are stored. A caller asking for more gets 1.0 for the rest, and SetVolume
    // drops whatever lies beyond the eighth.
    for (uint32_t i = 0; i < count; ++i) volumes[i] = i < 8 ? volume_[i] : 1.0f;
    return 0;
  }
  MovenaGL::MGLError SetVolume(const float *volumes, uint32_t count) override {
    for (uint32_t i = 0; i < count && i < 8; ++i) volume_[i] = volumes[i];
    return 0;
  }
  MovenaGL::MGLError GetVideoSize(uint32_t &width, uint32_t &height) override {
    width = 64;
    height = 32;
    return 0;
  }
  MovenaGL::MGLError SetVideoView(MovenaGL::MGLAbstractWindow *, const MovenaGL::MGLRect &rect,
                                  uint64_t flags) override {
    // The window is ignored; rectangle, flags and the number of calls are kept, so a test can tell
    // a repeated call from an unchanged view.
    viewRect_ = rect;
    viewFlags_ = flags;
    ++viewCalls_;
    return 0;
  }
  MovenaGL::MGLMediaPlayerFrameNotification *SetNotificationListener(
      MovenaGL::MGLMediaPlayerFrameNotification *listener) override {
    // Hands back the previous listener. The exchange is atomic because the decoding thread loads
    // the same pointer.
    return listener_.exchange(listener);
  }
  // Starts the decoding thread; `entering` turns true just before it notifies.
  void StartFrameThread() {
    // entering_ is raised before listener_ is loaded, so a test that sees it true knows the thread
    // is running, not that the notification has begun. If the listener was taken away in between,
    // no call is made.
    thread_ = std::thread([this] {
      entering_.store(true);
      if (auto *listener = listener_.load()) listener->OnFrameNotify(this);
    });
  }

  std::wstring path_;
  bool playing_ = false, paused_ = false, loop_ = false;
  int64_t loopStart_ = 0, loopEnd_ = 0, position_ = 0;
  float volume_[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  MovenaGL::MGLRect viewRect_{0, 0, 0, 0};
  // Starts at a value that no test expects, so a 0 or 2 read later proves that SetVideoView was
  // called.
  uint64_t viewFlags_ = 99;
  int viewCalls_ = 0;
  std::atomic<MovenaGL::MGLMediaPlayerFrameNotification *> listener_{nullptr};
  std::atomic<bool> entering_{false};
  std::thread thread_;
};

MovenaGL::MGLMediaPlayer *MovieTestMakePlayer() { return new MovieTestPlayer(); }

class MovieSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locks are created once and stay for the following tests, as TearDown leaves them alone.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    MGLSpriteMovie::SetPlayerFactory(MovieTestMakePlayer);
  }
  // The factory is static, so without this reset later tests in the process would go on getting
  // the double.
  void TearDown() override { MGLSpriteMovie::SetPlayerFactory(nullptr); }
};

// The cast is unchecked. It holds because the fixture's factory and ClonePlayer create nothing but
// this type; a sprite without a player gives null.
MovieTestPlayer *MovieTestPlayerOf(MGLSpriteMovie &sprite) { return static_cast<MovieTestPlayer *>(sprite.GetPlayer()); }

// With no movie open the operations answer 1 instead of touching a player, while closing counts as
// done and answers 0.
TEST_F(MovieSpriteTest, WithoutMovieOperationsAnswerOne) {
  MGLSpriteMovie sprite;
  EXPECT_EQ(sprite.PlayMovie(0), 1);
  EXPECT_EQ(sprite.SetMovieLoop(true, -1, -1), 1);
  EXPECT_EQ(sprite.RestartMovie(), 1);
  EXPECT_FALSE(sprite.IsMovieLoop());
  EXPECT_FALSE(sprite.IsDrawDirect());
  EXPECT_EQ(sprite.CloseMovieFile(), 0);
}

TEST_F(MovieSpriteTest, FailingSecondOpenLeavesNoMovie) {
  MGLSpriteMovie sprite;
  ASSERT_EQ(sprite.OpenMovieFile(L"first.mxi"), 0);
  // The loop is switched on so that the later check for no loop proves the failed open reset it.
  ASSERT_EQ(sprite.SetMovieLoop(true, 3, 9), 0);
  int32_t width = 0, height = 0;
  sprite.GetMovieSize(&width, &height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 32);
  EXPECT_TRUE(sprite.IsMovieLoop());
  // The first movie is given up even though the second cannot be opened: the sprite ends with no
  // player, no path and no loop rather than falling back to the old one.
  EXPECT_EQ(sprite.OpenMovieFile(L"bad.mxi"), 7);
  EXPECT_FALSE(sprite.HasMovie());
  EXPECT_EQ(sprite.GetPlayer(), nullptr);
  EXPECT_TRUE(sprite.GetMoviePath().IsEmpty());
  EXPECT_FALSE(sprite.IsMovieLoop());
  // Width still holds 64 from the earlier call, so reading 0 shows that the sprite wrote it.
  sprite.GetMovieSize(&width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(movieTestLivePlayers.load(), 0) << "both players are destroyed";
  EXPECT_EQ(sprite.PlayMovie(0), 1);
}

TEST_F(MovieSpriteTest, EndOfDurationFlagFollowsThePlayer) {
  MGLSpriteMovie sprite;
  ASSERT_EQ(sprite.OpenMovieFile(L"a.mxi"), 0);
  EXPECT_FALSE(sprite.HasEndedOfDuration());
  // The double does not report the end by itself, so the listener method is called by hand. The
  // flag then stays up until PlayMovie or ResetEndOfDuration lowers it, and both ways are tried.
  sprite.OnPlayEnd(sprite.GetPlayer());
  EXPECT_TRUE(sprite.HasEndedOfDuration());
  ASSERT_EQ(sprite.PlayMovie(MGLSpriteMovie::playDrawDirect), 0);
  EXPECT_FALSE(sprite.HasEndedOfDuration());
  EXPECT_TRUE(sprite.IsDrawDirect());
  // Direct drawing gives the player view flags of 0; a play without that option gives 2, as the
  // next test checks.
  EXPECT_EQ(MovieTestPlayerOf(sprite)->viewFlags_, 0u);
  sprite.OnPlayEnd(sprite.GetPlayer());
  sprite.ResetEndOfDuration();
  EXPECT_FALSE(sprite.HasEndedOfDuration());
}

TEST_F(MovieSpriteTest, FrameNotificationFollowsAMovedSprite) {
  MovenaGL::MGLSprite root;
  auto *sprite = new MGLSpriteMovie();
  root.AddOwnedChild(sprite);
  ASSERT_EQ(sprite->OpenMovieFile(L"a.mxi"), 0);
  ASSERT_EQ(sprite->PlayMovie(0), 0);
  MovieTestPlayer *player = MovieTestPlayerOf(*sprite);
  EXPECT_EQ(player->viewFlags_, 2u);
  EXPECT_EQ(player->viewRect_.width, 64);
  EXPECT_EQ(player->viewRect_.height, 32);
  // The starting corner is read instead of assumed, so the later checks are about the shift alone:
  // 30 across and 40 down.
  const int32_t x0 = player->viewRect_.x, y0 = player->viewRect_.y;
  sprite->SetPosition(30, 40);
  const int callsBefore = player->viewCalls_;
  // Moving the sprite does not have to reach the player at once; the notification is the point
  // where the new rectangle must have been handed over.
  sprite->OnFrameNotify(player);
  EXPECT_GT(player->viewCalls_, callsBefore);
  EXPECT_EQ(player->viewRect_.x, x0 + 30);
  EXPECT_EQ(player->viewRect_.y, y0 + 40);
  // Unmoved, but with no window found yet: the view is given again.
  const int callsUnmoved = player->viewCalls_;
  sprite->OnFrameNotify(player);
  EXPECT_GT(player->viewCalls_, callsUnmoved);
  // Edges are inclusive, so right and bottom of -1 make an empty rectangle to start from. A 64
  // wide picture spans 0 to 63, hence the + 1 below.
  MovenaGL::MGLSpriteRect rect{0, 0, -1, -1};
  ASSERT_TRUE(sprite->GetRectangle(&rect));
  EXPECT_EQ(rect.right - rect.left + 1, 64);
}

TEST_F(MovieSpriteTest, SavedTailWithoutMovieIsTheDocumentedBytes) {
  MovenaGL::MGLSprite plain;
  sprite_test::MemoryStream base;
  ASSERT_EQ(plain.SaveObject(&base.file), 0);
  // A plain sprite's save has the length of the base part, so everything after that many bytes in
  // the movie sprite's save is the movie tail. The tail without a path is 4 + 4 + 4 + 8 + 32 + 8 +
  // 8 = 68 bytes.
  const std::vector<uint8_t> baseBytes = base.Written();

  MGLSpriteMovie sprite;
  sprite_test::MemoryStream saved;
  ASSERT_EQ(sprite.SaveObject(&saved.file), 0);
  const std::vector<uint8_t> all = saved.Written();
  ASSERT_GT(all.size(), baseBytes.size());
  const std::vector<uint8_t> tail(all.begin() + static_cast<std::ptrdiff_t>(baseBytes.size()), all.end());
  const std::vector<uint8_t> golden = {
      0, 0, 0, 0,                          // path length
      0, 0, 0, 0,                          // state flags
      1, 0, 0, 0,                          // volume lines
      0, 0, 0, 0, 0, 0, 0, 0,              // position
      0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,  // eight volumes of 1.0
      0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,
      0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,
      0, 0, 0, 0, 0, 0, 0, 0,  // loop start
      0, 0, 0, 0, 0, 0, 0, 0,  // loop end
  };
  EXPECT_EQ(tail, golden);

  // A stream that takes nothing more than the base part makes the save fail.
  sprite_test::MemoryStream shortStream(static_cast<uint32_t>(baseBytes.size() + 6));
  // Six bytes beyond the base part take the path length and half of the state flags, so the write
  // fails inside the tail and the save has to report it.
  EXPECT_EQ(sprite.SaveObject(&shortStream.file), 1);
}

TEST_F(MovieSpriteTest, PlayingPausedMovieIsRestoredFromItsSave) {
  MGLSpriteMovie sprite;
  ASSERT_EQ(sprite.OpenMovieFile(L"op\U0001F3A5.mxi"), 0);
  ASSERT_EQ(sprite.SetMovieLoop(true, 5, 500), 0);
  ASSERT_EQ(sprite.PlayMovie(MGLSpriteMovie::playDrawDirect), 0);
  MovieTestPlayer *player = MovieTestPlayerOf(sprite);
  // Pausing has to follow PlayMovie, because the double's Play() clears the pause. The values set
  // from here on go straight into the player, so the save must ask the player for them.
  player->Pause();
  player->SeekPosition(1234);
  player->volume_[3] = 0.25f;
  player->GetAudioPlayer().SetVolumeLineMask(0x10);
  sprite_test::MemoryStream saved;
  ASSERT_EQ(sprite.SaveObject(&saved.file), 0);

  SSystem::SByteBuffer input;
  sprite_test::LoadStream(&input, saved.Written());
  MGLSpriteMovie restored;
  ASSERT_EQ(restored.LoadObject(&input), 0);
  // Restoring takes two steps, LoadObject and then FinishLoading, and the player is looked at only
  // after both.
  ASSERT_EQ(restored.FinishLoading(), 0);
  MovieTestPlayer *again = MovieTestPlayerOf(restored);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->path_, std::wstring(L"op\U0001F3A5.mxi"));
  // Counted in UTF-16 units: 2 for "op", 2 for the emoji and 4 for ".mxi" make 8.
  EXPECT_EQ(restored.GetMoviePath().GetLength(), 8u) << "the emoji is a surrogate pair";
  EXPECT_EQ(again->position_, 1234);
  EXPECT_TRUE(again->playing_);
  EXPECT_TRUE(again->paused_);
  EXPECT_TRUE(again->loop_);
  EXPECT_EQ(again->loopStart_, 5);
  EXPECT_EQ(again->loopEnd_, 500);
  EXPECT_EQ(again->volume_[3], 0.25f);
  // The mask was set to 0x10 and reads back as 0x10 | 0x03 = 0x13.
  EXPECT_EQ(again->GetAudioPlayer().GetVolumeLineMask(), 0x13u) << "the two master lines are always on";
  EXPECT_FALSE(restored.IsDrawDirect()) << "a restored movie draws through the sprite";

  // A tail cut short is refused without a crash.
  const std::vector<uint8_t> bytes = saved.Written();
  // Going by the tail's layout, one byte less cuts the loop end, and 40 bytes less cuts the
  // volumes: 16 bytes of loop marks and 24 bytes of volumes are gone, leaving two of the eight.
  for (size_t cut : {bytes.size() - 1, bytes.size() - 40}) {
    SSystem::SByteBuffer truncated;
    sprite_test::LoadStream(&truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    MGLSpriteMovie broken;
    EXPECT_EQ(broken.LoadObject(&truncated), 1) << cut;
  }
}

TEST_F(MovieSpriteTest, DuplicateCopiesThePlayingMovie) {
  MGLSpriteMovie sprite;
  ASSERT_EQ(sprite.OpenMovieFile(L"a.mxi"), 0);
  ASSERT_EQ(sprite.SetMovieLoop(true, 1, 2), 0);
  ASSERT_EQ(sprite.PlayMovie(0), 0);
  MovieTestPlayerOf(sprite)->SeekPosition(77);
  // The caller owns the copy, which is why it is deleted below. It arrives as the base type, and
  // the cast checks that it really is a movie sprite.
  MovenaGL::MGLObject *copy = sprite.Duplicate();
  auto *movie = BSLCast<MGLSpriteMovie>(copy);
  ASSERT_NE(movie, nullptr);
  MovieTestPlayer *player = MovieTestPlayerOf(*movie);
  ASSERT_NE(player, nullptr);
  // Each sprite has a player of its own, so seeking or closing one leaves the other alone.
  EXPECT_NE(player, MovieTestPlayerOf(sprite));
  EXPECT_EQ(player->position_, 77);
  EXPECT_TRUE(player->playing_);
  EXPECT_TRUE(movie->IsMovieLoop());
  EXPECT_FALSE(player->paused_);
  delete copy;

  // A paused source gives a paused copy that draws as the source does.
  ASSERT_EQ(sprite.PlayMovie(MGLSpriteMovie::playDrawDirect), 0);
  MovieTestPlayerOf(sprite)->Pause();
  std::unique_ptr<MovenaGL::MGLObject> pausedCopy(sprite.Duplicate());
  auto *pausedMovie = BSLCast<MGLSpriteMovie>(pausedCopy.get());
  ASSERT_NE(pausedMovie, nullptr);
  EXPECT_TRUE(MovieTestPlayerOf(*pausedMovie)->playing_);
  EXPECT_TRUE(MovieTestPlayerOf(*pausedMovie)->paused_);
  // Unlike a movie restored from a save, a duplicate keeps drawing directly.
  EXPECT_TRUE(pausedMovie->IsDrawDirect());
}

TEST_F(MovieSpriteTest, LockHolderDestroysTheSpriteWhileItsPlayerWaitsInANotification) {
  auto *sprite = new MGLSpriteMovie();
  ASSERT_EQ(sprite->OpenMovieFile(L"a.mxi"), 0);
  MovieTestPlayer *player = MovieTestPlayerOf(*sprite);
  // Two holds, so that giving up just one would not be enough. The notification needs the lock and
  // the player's destructor joins the thread, so with a hold still in place delete would wait
  // forever.
  ASSERT_EQ(sprite->Lock(-1), 0);
  ASSERT_EQ(sprite->Lock(-1), 0);
  // Started after the holds are taken, otherwise the notification could be over before the sprite
  // is deleted.
  player->StartFrameThread();
  while (!player->entering_.load()) std::this_thread::yield();
  delete sprite;  // returns: the player's thread gets the lock while the player is destroyed
  EXPECT_EQ(movieTestLivePlayers.load(), 0);
  EXPECT_EQ(SSystem::SystemLock->GetLockCount(), 2) << "the caller's holds are given back";
  // The sprite is gone, so the two holds taken through it are released on the system lock itself.
  SSystem::SystemLock->Unlock();
  SSystem::SystemLock->Unlock();
}

}  // namespace

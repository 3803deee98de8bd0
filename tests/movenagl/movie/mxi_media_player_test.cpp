// The MXI media player: times and states, the decode thread on the fake clock (ends, loops,
// frame notifications), catching up by dropping waiting bidirectional frames, drawing the
// displayed frame, the sound reaching a platform player fed by its own thread, and stopping
// while another thread holds the system lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "common/movenagl/movie/mgl_mxi_media_player.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "tests/movenagl/movie/movie_test_support.h"
#include "tests/system/fake_clock.h"

namespace {

using movie_test::Bytes;
using movie_test::MemoryFile;
using movie_test::MovieSpec;
using MovenaGL::MGLMXIMediaPlayer;

// A platform sound player with a feeder thread of its own that asks its listener for data
// while it plays, and keeps every byte it takes (at most 4,096 per write).
class MovieFeederPlatform : public MovenaGL::MGLSoundPlayerInterface {
 public:
  // Publishes the object so that a test can find the platform its player obtained from the
  // factory; the player's own pointer is not reached from the tests.
  MovieFeederPlatform() { last.store(this); }
  ~MovieFeederPlatform() override {
    // The feeder uses the mutexes, the listener and the received bytes, so it is told to quit and
    // joined before those members are destroyed. If Open was never called there is no thread to
    // join.
    quit_.store(true);
    if (feeder_.joinable()) feeder_.join();
    MovieFeederPlatform *self = this;
    // Clears `last` just when it still names this object. If a newer platform has registered
    // itself meanwhile, the exchange fails and the newer pointer stays.
    last.compare_exchange_strong(self, nullptr);
  }
  MovenaGL::MGLError Open(const MovenaGL::MGLSoundFormat &format) override {
    opened = format;
    // One feeder serves the whole life of the object: opening again keeps the running thread, and
    // Close just clears the playing flag, which leaves the thread idling until the destructor.
    if (!feeder_.joinable()) feeder_ = std::thread([this] { Feed(); });
    return 0;
  }
  MovenaGL::MGLError Close() override {
    playing.store(false);
    return 0;
  }
  // Answers an error, while PrepareStream below answers success, so sound arrives here through
  // Write alone.
  MovenaGL::MGLError WriteStatic(const void *, uint64_t) override { return 1; }
  MovenaGL::MGLError PrepareStream(uint64_t) override { return 0; }
  uint64_t Write(const void *data, uint64_t size) override {
    // A write may be taken in part: of 10,000 bytes offered 4,096 are kept and 4,096 is returned,
    // so the caller has to go on from there with the rest.
    const uint64_t n = std::min<uint64_t>(size, 4096);
    std::lock_guard<std::mutex> guard(mutex_);
    received.insert(received.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + n);
    return n;
  }
  MovenaGL::MGLError Play(uint32_t) override {
    std::lock_guard<std::mutex> guard(mutex_);
    // Starts the record afresh, so that byte 0 of `received` is the first byte of this play. The
    // clearing comes before the playing flag is set, as the feeder asks for data as soon as it
    // sees the flag.
    received.clear();
    playing.store(true);
    return 0;
  }
  // Lowers the flag and leaves the bytes in place, so a test can still examine them after
  // stopping. A request the feeder has already begun runs to its end and may still add some.
  MovenaGL::MGLError Stop() override {
    playing.store(false);
    return 0;
  }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *volumes, uint32_t count) override {
    std::lock_guard<std::mutex> guard(mutex_);
    // Channels beyond those last set read as full volume: after setting two volumes, asking for
    // five gives those two and then 1.0 three times.
    for (uint32_t i = 0; i < count; ++i) volumes[i] = i < volumes_.size() ? volumes_[i] : 1.0f;
    return 0;
  }
  MovenaGL::MGLError SetVolume(const float *volumes, uint32_t count) override {
    std::lock_guard<std::mutex> guard(mutex_);
    volumes_.assign(volumes, volumes + count);
    return 0;
  }
  bool IsPlaying() override { return playing.load(); }
  bool IsPaused() override { return false; }
  int64_t GetPlayingPosition() override { return 0; }
  MovenaGL::MGLError SeekPosition(uint64_t) override { return 1; }
  // Like the SDL player's, a change of listener waits for a request in progress, so that the
  // old listener is not called once this returns.
  MovenaGL::MGLSoundPlayerListener *SetListener(MovenaGL::MGLSoundPlayerListener *listener) override {
    // Feed holds this mutex during the whole call to the listener. The listener can still call
    // Write from there, because Write takes the other mutex.
    std::lock_guard<std::mutex> guard(request_);
    return listener_.exchange(listener);
  }

  // Hands out a copy made under the lock, since the feeder may be appending, and so reallocating
  // the vector, at the same moment.
  Bytes Received() {
    std::lock_guard<std::mutex> guard(mutex_);
    return received;
  }
  std::vector<float> Volumes() {
    std::lock_guard<std::mutex> guard(mutex_);
    return volumes_;
  }

  // The most recently constructed platform, or null once that one is destroyed. The pointer is
  // good only as long as the platform lives, so the tests use it while their player exists.
  static inline std::atomic<MovieFeederPlatform *> last{nullptr};
  MovenaGL::MGLSoundFormat opened{};
  std::atomic<bool> playing{false};
  Bytes received;

 private:
  // Runs on the feeder thread and polls without regard to any clock, so the sound is taken as fast
  // as the listener supplies it, even where a test uses the fake clock.
  void Feed() {
    while (!quit_.load()) {
      {
        std::lock_guard<std::mutex> guard(request_);
        MovenaGL::MGLSoundPlayerListener *listener = listener_.load();
        if (playing.load() && listener != nullptr) listener->OnStreamRequest(this);
      }
      // The request mutex is let go before yielding, which gives a waiting SetListener its chance
      // between two requests.
      std::this_thread::yield();
    }
  }
  // Guards `received` and `volumes_`, which the feeder, the player and the test thread reach; the
  // flags and the listener pointer are atomic instead.
  std::mutex mutex_;
  std::mutex request_;  // held while the listener is asked
  std::vector<float> volumes_;
  std::atomic<MovenaGL::MGLSoundPlayerListener *> listener_{nullptr};
  std::atomic<bool> quit_{false};
  std::thread feeder_;
};

// Matches the factory signature of the sound player and ignores the context pointer. The new
// object is handed over to the caller: the tests look at it through `last` and do not delete it.
MovenaGL::MGLSoundPlayerInterface *MakeMovieFeederPlatform(void *) { return new MovieFeederPlatform; }

// Records the displayed frame at every notification and the notifications seen at each end.
class FrameRecorder : public MovenaGL::MGLMediaPlayerFrameNotification {
 public:
  // What the player reports at one notification: the frame on display, and the frame it last
  // sought to and how many frames it then skipped, which show how a loop got back to its start.
  struct Shown {
    uint64_t frame, lastSeek, lastSkip;
  };
  void OnFrameNotify(MovenaGL::MGLMediaPlayerInterface *player) override {
    // The cast holds because this recorder is registered with MGLMXIMediaPlayer objects alone.
    auto *mxi = static_cast<MGLMXIMediaPlayer *>(player);
    std::lock_guard<std::mutex> guard(mutex);
    shown.push_back({mxi->GetDisplayedFrame(), mxi->GetLastSeekFrame(), mxi->GetLastSkip()});
  }
  void OnPlayEnd(MovenaGL::MGLMediaPlayerInterface *) override {
    std::lock_guard<std::mutex> guard(mutex);
    // Stores how many frames had been notified when the end came. With an entry of 99, shown[98]
    // is the last frame before the end and shown[99] the first one after the loop.
    endsAt.push_back(shown.size());
    // Counted in an atomic as well, so that a test can read the number of ends without taking the
    // mutex.
    ends.fetch_add(1);
  }
  std::mutex mutex;
  std::vector<Shown> shown;
  std::vector<size_t> endsAt;
  std::atomic<int> ends{0};
};

class MXIMediaPlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locks the audio classes use have to exist before a test creates its first player.
    audio_test::EnsureAudioLocks();
    MovenaGL::CreateAudioLock();
  }
  // The factory is shared by all sound players, so one installed by a test is removed here and
  // does not reach the tests that follow.
  void TearDown() override { MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr); }
  // Waits (without sleeping) until the condition holds or 20 s have passed.
  template <class Condition>
  static bool Eventually(Condition condition) {
    // The limit is measured in real time and not on the fake clock, so it bounds the wait however
    // the fake time moves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      // Reached only after the condition has failed, so a condition that already holds gives true
      // without a look at the time.
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // A movie of 8 x 8 pixels with its length in milliseconds. The height is negative in the spec,
  // yet the player reports it as a positive 8.
  static MovieSpec Small(uint32_t frames, uint64_t totalTime, uint64_t keyInterval = 0) {
    MovieSpec spec;
    spec.width = 8;
    spec.height = -8;
    spec.frames = frames;
    spec.totalTime = totalTime;
    spec.keyInterval = keyInterval;
    return spec;
  }
};

TEST_F(MXIMediaPlayerFixture, PositionsAreMillisecondsAndSeeksAreFrames) {
  MGLMXIMediaPlayer player;
  EXPECT_EQ(player.Play(0), 1);  // closed
  ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(300, 10000, 30))), true, 0), 0);
  EXPECT_EQ(player.GetSampleFrequency(), 1000u);
  EXPECT_EQ(player.GetTotalLength(), 10000);
  // The argument is a frame number while the position read back is a time: frame 150 of 300 in a
  // movie of 10,000 ms lies at 150 x 10,000 / 300 = 5,000 ms.
  player.SeekPosition(150);
  EXPECT_EQ(player.GetState(), MGLMXIMediaPlayer::stateStopped);
  EXPECT_EQ(player.GetDisplayedFrame(), 150u);
  EXPECT_EQ(player.GetPosition(), 5000);
  uint32_t width = 0, height = 0;
  EXPECT_EQ(player.GetVideoSize(width, height), 0);
  EXPECT_EQ(width, 8u);
  EXPECT_EQ(height, 8u);
  EXPECT_EQ(player.Close(), 0);
  // After Close the player answers as it did before Create: the size request fails again.
  EXPECT_EQ(player.GetVideoSize(width, height), 1);
  EXPECT_EQ(player.Open(L"/nonexistent/movie.mxi", 0, nullptr), 1);
}

TEST_F(MXIMediaPlayerFixture, OperationsAnswerOnlyInTheirStates) {
  ruxal_test::FakeClock clock(1000000);
  MGLMXIMediaPlayer player;
  // 50 frames over 100,000 ms are 2,000 ms apart. The movie must not run to its end during the
  // checks, because IsPlaying would then turn false by itself.
  ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(50, 100000))), true, 0), 0);
  // In the stopped state there is nothing to restart, pause or stop, so all three answer 1 and
  // leave the state alone.
  EXPECT_EQ(player.Restart(), 1);
  EXPECT_EQ(player.Pause(), 1);
  EXPECT_EQ(player.Stop(), 1);
  ASSERT_EQ(player.Play(0), 0);
  EXPECT_EQ(player.Play(0), 1);
  // Restart is the counterpart of Pause, not of Stop: it fails while the movie is running and
  // succeeds below once it is paused.
  EXPECT_EQ(player.Restart(), 1);
  EXPECT_TRUE(player.IsPlaying());
  ASSERT_EQ(player.Pause(), 0);
  EXPECT_TRUE(player.IsPaused());
  // A paused player still counts as playing, so IsPlaying alone does not tell whether frames are
  // advancing.
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_EQ(player.Restart(), 0);
  EXPECT_EQ(player.GetState(), MGLMXIMediaPlayer::statePlaying);
  EXPECT_EQ(player.Stop(), 0);
  EXPECT_EQ(player.GetState(), MGLMXIMediaPlayer::stateStopped);
  EXPECT_FALSE(player.IsPlaying());
  // A seek while playing keeps the thread running.
  ASSERT_EQ(player.Play(0), 0);
  player.SeekPosition(0);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_EQ(player.Close(), 0);
  EXPECT_EQ(player.GetState(), MGLMXIMediaPlayer::stateClosed);
}

TEST_F(MXIMediaPlayerFixture, AnUnloopedMovieEndsOnceAndStaysInItsPlayingState) {
  ruxal_test::FakeClock clock(2000000);
  MGLMXIMediaPlayer player;
  ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(10, 200))), true, 0), 0);
  FrameRecorder recorder;
  EXPECT_EQ(player.SetNotificationListener(&recorder), nullptr);
  ASSERT_EQ(player.Play(0), 0);
  // IsPlaying and the state differ here: the first turns false when the loop has run out, while
  // the state stays statePlaying until Stop is called. That is why the Stop further down still
  // answers 0.
  ASSERT_TRUE(Eventually([&] { return !player.IsPlaying(); }));
  EXPECT_EQ(recorder.ends.load(), 1);
  EXPECT_EQ(player.GetState(), MGLMXIMediaPlayer::statePlaying);
  EXPECT_EQ(player.GetDisplayedFrame(), 9u);
  // A lossless movie shows every frame, in order.
  for (size_t i = 0; i < recorder.shown.size(); ++i) EXPECT_EQ(recorder.shown[i].frame, i + 1);
  EXPECT_EQ(player.Stop(), 0);
  // The recorder is declared after the player and is therefore destroyed first. Taking it back
  // here leaves the player without a pointer to it; the answer is the listener that was set
  // before.
  EXPECT_EQ(player.SetNotificationListener(nullptr), &recorder);
}

TEST_F(MXIMediaPlayerFixture, LoopsRestartAtTheirStartFrame) {
  const struct {
    const char *name;
    uint32_t frames;
    uint64_t keyInterval;
    // The end is exclusive, so with 100 the last frame shown is 99; -1 stands for the end of the
    // movie, here frame 59 of 60.
    int64_t loopStart, loopEnd;
    // How the second row gets back to frame 40: the nearest key frame at or before it is 30, and
    // the frames 31 to 39, nine of them, are passed over before 40 is shown.
    uint64_t lastShown, firstAfter, seek, skip;
  } rows[] = {
      {"loop end 100", 120, 0, 0, 100, 99, 0, 0, 0},
      {"loop start 40 at interval 30", 60, 30, 40, -1, 59, 40, 30, 9},
  };
  for (const auto &row : rows) {
    ruxal_test::FakeClock clock(2000000);
    MGLMXIMediaPlayer player;
    // Four milliseconds per frame, so 120 frames make a movie of 480 ms.
    ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(row.frames, row.frames * 4, row.keyInterval))),
                            true, 0),
              0);
    FrameRecorder recorder;
    player.SetNotificationListener(&recorder);
    player.SetLoop(true, row.loopStart, row.loopEnd);
    ASSERT_EQ(player.Play(0), 0);
    ASSERT_TRUE(Eventually([&] {
      std::lock_guard<std::mutex> guard(recorder.mutex);
      // Waits for two frames beyond the first end, so that shown[end] certainly exists. The lock
      // is needed because the decode thread is still appending.
      return !recorder.endsAt.empty() && recorder.shown.size() > recorder.endsAt[0] + 1;
    })) << row.name;
    // Stop joins the decode thread, so the recorder can be read without its mutex from here on.
    player.Stop();
    const size_t end = recorder.endsAt[0];
    // Without a frame before the end, `end - 1` below would wrap round to a huge index.
    ASSERT_GE(end, 1u);
    EXPECT_EQ(recorder.shown[end - 1].frame, row.lastShown) << row.name;
    const FrameRecorder::Shown after = recorder.shown[end];
    EXPECT_EQ(after.frame, row.firstAfter) << row.name;
    // The seek and skip of a loop back to frame 0 are not compared, so the zeros in the first row
    // are not expectations.
    if (row.firstAfter != 0) {
      EXPECT_EQ(after.lastSeek, row.seek) << row.name;
      EXPECT_EQ(after.lastSkip, row.skip) << row.name;
    }
  }
}

TEST_F(MXIMediaPlayerFixture, OnlyWaitingBidirectionalFramesAreDroppedToCatchUp) {
  const struct {
    const char *name;
    // At 450 ms frame 450 x 300 / 10,000 = 13 is due, three past the displayed frame 10. At 300 ms
    // it is frame 9, so the player is not late.
    uint64_t elapsed, displayed;
    int64_t pending;
    // Being three late drops two frames, which leaves the third to be shown, and five waiting
    // frames do not raise that number. With none waiting, or with -1 for a lossless movie, nothing
    // is dropped.
    uint64_t drops;
  } rows[] = {
      // 300 frames over 10,000 ms: frame n is due at n x 33.3 ms.
      {"3 late, 2 waiting", 450, 10, 2, 2},
      {"3 late, 5 waiting", 450, 10, 5, 2},
      {"on time", 300, 10, 2, 0},
      {"3 late, lossless", 450, 10, -1, 0},
      {"late, none waiting", 450, 10, 0, 0},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(MGLMXIMediaPlayer::CatchUpDrops(300, 10000, row.elapsed, row.displayed, row.pending), row.drops) << row.name;
  }
  // With no frames or no duration there is no rate to measure lateness by, and the answer is to
  // drop nothing.
  EXPECT_EQ(MGLMXIMediaPlayer::CatchUpDrops(0, 10000, 450, 10, 2), 0u);
  EXPECT_EQ(MGLMXIMediaPlayer::CatchUpDrops(300, 0, 450, 10, 2), 0u);
}

// A paint buffer that keeps the transformation of every drawing.
class AffineRecordingPaintBuffer : public MovenaGL::MGLPaintBuffer {
 public:
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *clip) override {
    // The transformation is copied, as the caller owns the one pointed to. A drawing without one
    // leaves no entry, so the size of the list counts the transformed drawings.
    if (param != nullptr && param->pAffine != nullptr) affines.push_back(*param->pAffine);
    return MovenaGL::MGLPaintBuffer::DrawImage(param, image, clip);
  }
  std::vector<MovenaGL::MGLAffine> affines;
};

TEST_F(MXIMediaPlayerFixture, DrawVideoScalesTheFrameIntoTheRectangle) {
  MovieSpec spec = Small(1, 100);
  spec.width = 640;
  spec.height = -480;
  MGLMXIMediaPlayer player;
  AffineRecordingPaintBuffer paint;
  EXPECT_EQ(player.DrawVideo(&paint, MovenaGL::MGLRect{0, 0, 320, 240}, 0, 0), 1);  // nothing open
  ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(spec)), true, 0), 0);
  MovenaGL::MGLSmartImage target;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatRGB;
  info.depth = 32;
  info.width = 400;
  info.height = 300;
  ASSERT_EQ(target.CreateBuffer(&info, 0, 1, 0), 0);
  ASSERT_EQ(paint.AttachTargetImage(&target, nullptr, nullptr), 0);
  // The last two values of the rectangle are its width and height: 320 / 640 and 240 / 480 both
  // give the 0.5 expected below. Taken as right and bottom edges they would give 310 / 640
  // instead. The left and top values, 10 and 20, become the shift in a13 and a23.
  player.DrawVideo(&paint, MovenaGL::MGLRect{10, 20, 320, 240}, 0, 0);
  // The target is declared after the paint buffer and is destroyed before it, so it is detached
  // while both exist.
  paint.DetachTargetImage();
  ASSERT_EQ(paint.affines.size(), 1u);
  EXPECT_FLOAT_EQ(paint.affines[0].a11, 0.5f);
  EXPECT_FLOAT_EQ(paint.affines[0].a22, 0.5f);
  EXPECT_FLOAT_EQ(paint.affines[0].a12, 0.0f);
  EXPECT_FLOAT_EQ(paint.affines[0].a21, 0.0f);
  EXPECT_FLOAT_EQ(paint.affines[0].a13, 10.0f);
  EXPECT_FLOAT_EQ(paint.affines[0].a23, 20.0f);
}

// A window that records what the decode thread asks of it after each frame, and hands out a
// paint buffer as its render context.
class ViewRecordingWindow : public MovenaGL::MGLAbstractWindow {
 public:
  int32_t CaptureMouse(int32_t) override { return 0; }
  int32_t ReleaseMouse(int32_t) override { return 0; }
  MovenaGL::MGLError PostUpdate(const MovenaGL::WindowRect *) override {
    Record('P');
    return 0;
  }
  MovenaGL::MGLError UpdateWindow(MovenaGL::FramePacer *) override {
    Record('U');
    return 0;
  }
  void *GetRenderContext(int32_t value) override {
    Record('C');
    contextValue.store(value);
    // A void pointer carries no type, so the address is first turned into that of the interface
    // part. The receiver can then cast it back to the interface without being off by the offset of
    // a base class.
    return static_cast<MovenaGL::MGLPaintContextInterface *>(&paint);
  }
  void ReleaseRenderContext(void *) override { Record('R'); }
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  std::string Calls() {
    std::lock_guard<std::mutex> guard(mutex);
    return calls;
  }
  AffineRecordingPaintBuffer paint;
  std::atomic<int32_t> contextValue{0};

 private:
  // Appends one letter per call, so the string keeps the order of the calls as well as their
  // number. The decode thread writes it while the test thread may read it, hence the lock.
  void Record(char c) {
    std::lock_guard<std::mutex> guard(mutex);
    calls.push_back(c);
  }
  std::mutex mutex;
  std::string calls;
};

TEST_F(MXIMediaPlayerFixture, TheVideoViewIsUpdatedOrDrawnAfterEachFrame) {
  const struct {
    uint64_t flags;
    const char *everyFrame;
  } rows[] = {{1, "P"}, {2, "U"}, {3, "PU"}, {0, "CR"}};
  for (const auto &row : rows) {
    ruxal_test::FakeClock clock(2000000);
    MGLMXIMediaPlayer player;
    ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(4, 40))), true, 0), 0);
    ViewRecordingWindow window;
    ASSERT_EQ(player.SetVideoView(&window, MovenaGL::MGLRect{0, 0, 16, 16}, row.flags), 0);
    ASSERT_EQ(player.Play(0), 0);
    ASSERT_TRUE(Eventually([&] { return !player.IsPlaying(); })) << row.flags;
    player.Stop();
    std::string expected;
    // Starts at 1 because frame 0 causes no notification at the start of a play: four frames make
    // three rounds, for instance "PUPUPU" for flags 3.
    for (int frame = 1; frame < 4; ++frame) expected += row.everyFrame;
    EXPECT_EQ(window.Calls(), expected) << "view flags " << row.flags;
    if (row.flags == 0) {
      EXPECT_EQ(window.contextValue.load(), -1);
      EXPECT_EQ(window.paint.affines.size(), 3u) << "the frame is drawn into the render context";
    }
  }
}

TEST_F(MXIMediaPlayerFixture, TheSoundReachesTheFeederFromTheDisplayedFrame) {
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(&MakeMovieFeederPlatform, nullptr);
  ruxal_test::FakeClock clock(1000000);
  // 2,205 samples at 22,050 Hz last 100 ms, which is also the time of one picture (4,000 ms / 40),
  // so picture n begins at sample n x 2,205.
  const std::vector<int16_t> pcm = audio_test::MakeSignal(40 * 2205, 2);
  MovieSpec spec = Small(40, 4000, 10);
  spec.pcm = pcm;
  spec.frequency = 22050;
  spec.samplesPerFrame = 2205;
  const Bytes movie = movie_test::MakeMovie(spec);
  for (uint64_t start : {uint64_t{0}, uint64_t{20}}) {
    MGLMXIMediaPlayer player;
    ASSERT_EQ(player.Create(new MemoryFile(movie), true, 0), 0);
    // The platform comes into being during Create, so it can be looked up and its format checked
    // before anything plays.
    MovieFeederPlatform *platform = MovieFeederPlatform::last.load();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->opened.frequency, 22050u);
    EXPECT_EQ(platform->opened.channels, 2u);
    player.SeekPosition(int64_t(start));
    ASSERT_EQ(player.Play(0), 0);
    // 20,000 bytes are 5,000 samples of two 16-bit channels, a little more than two pictures'
    // worth of 8,820 bytes each, so the comparison runs across picture boundaries.
    const size_t want = 20000;
    // Also gives up when the movie stops playing, so that too little sound fails at once in the
    // size check below and not after the full 20 s.
    ASSERT_TRUE(Eventually([&] { return platform->Received().size() >= want || !player.IsPlaying(); })) << start;
    player.Stop();
    const Bytes got = platform->Received();
    ASSERT_GE(got.size(), want) << start;
    // The offset counts 16-bit values, two per sample: from frame 20 it is 20 x 2,205 x 2 =
    // 88,200. Sound that started at the beginning of the movie, in spite of the seek, would not
    // match.
    EXPECT_EQ(std::memcmp(got.data(), pcm.data() + start * 2205 * 2, want), 0) << start;
  }
}

TEST_F(MXIMediaPlayerFixture, AStopIsNoticedWhileAnotherThreadHoldsTheSystemLock) {
  MGLMXIMediaPlayer player;
  ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(300, 10000))), true, 0), 0);
  ASSERT_EQ(player.Play(0), 0);
  // Held by the test thread for the whole of Stop. Stop waits for the decode thread, so that
  // thread must not wait for this lock without end or the two would block each other.
  ASSERT_EQ(SSystem::SystemLock->Lock(-1), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(player.Stop(), 0);
  // Taken before the unlock, so the time measured is that of a stop completed while the lock was
  // held.
  const auto took = std::chrono::steady_clock::now() - start;
  SSystem::SystemLock->Unlock();
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_FALSE(player.IsPlaying());
}

// A listener that holds the decode thread in its first frame notification until let go.
class HoldingListener : public MovenaGL::MGLMediaPlayerFrameNotification {
 public:
  void OnFrameNotify(MovenaGL::MGLMediaPlayerInterface *) override {
    std::unique_lock<std::mutex> hold(mutex_);
    entered_ = true;
    changed_.notify_all();
    // Waiting gives the mutex free, which lets WaitEntered and Release in. Once released the flag
    // stays set, so later notifications pass straight through.
    changed_.wait(hold, [&] { return released_; });
  }
  void OnPlayEnd(MovenaGL::MGLMediaPlayerInterface *) override {}
  bool WaitEntered() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The flag is tested before sleeping, so a notification that arrived before this call is not
    // missed. False means that none came within 20 s.
    return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return entered_; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

// Two threads stopping the player while its thread is held in a notification: the thread is
// joined once, by the first; the second finds the player already stopped.
TEST_F(MXIMediaPlayerFixture, TwoThreadsStoppingAtOnceJoinTheDecodeThreadOnce) {
  MGLMXIMediaPlayer player;
  ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(30, 300))), true, 0), 0);
  HoldingListener listener;
  player.SetNotificationListener(&listener);
  ASSERT_EQ(player.Play(0), 0);
  ASSERT_TRUE(listener.WaitEntered());
  std::atomic<int> returned{0};
  // -1 is neither of the answers Stop gives here, so an entry that was never filled in would show.
  MovenaGL::MGLError answers[2] = {-1, -1};
  std::thread stoppers[2];
  for (int i = 0; i < 2; ++i) {
    // The index is captured by value, since the loop goes on changing `i` while the thread runs.
    stoppers[i] = std::thread([&, i] {
      answers[i] = player.Stop();
      returned.fetch_add(1);
    });
  }
  // Neither can return while the thread is held; both are under way meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(returned.load(), 0);
  listener.Release();
  // The answers are plain integers, so they are read only after both threads have been joined.
  for (std::thread &stopper : stoppers) stopper.join();
  // Which thread comes first is left open, so the sum is checked: 0 from the one that stopped the
  // player plus 1 from the one that found it stopped. Two successes would give 0.
  EXPECT_EQ(answers[0] + answers[1], 1) << "both found the player playing";
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.GetState(), MGLMXIMediaPlayer::stateStopped);
  player.SetNotificationListener(nullptr);
}

// A listener that replays its player at the end (a stop, a seek to the start and a play inside
// the end notification) plays it again from the start; one that stops it inside a frame
// notification ends the loop, and a play from outside afterwards plays the movie again.
TEST_F(MXIMediaPlayerFixture, AListenersOwnStopSeekAndPlayTakeEffectOnItsLoop) {
  ruxal_test::FakeClock clock(2000000);
  struct Replaying : MovenaGL::MGLMediaPlayerFrameNotification {
    void OnFrameNotify(MovenaGL::MGLMediaPlayerInterface *player) override {
      // Notifications are counted only while stopAtFrame is set, because the test is cut short
      // otherwise. fetch_add gives the count before adding, so 2 marks the third notification.
      if (stopAtFrame.load() && frames.fetch_add(1) == 2) answers[0] = player->Stop();
    }
    void OnPlayEnd(MovenaGL::MGLMediaPlayerInterface *player) override {
      // The first end, where the old count is 0, starts the replay; later ones just count.
      // Otherwise the movie would replay itself for ever.
      if (ends.fetch_add(1) != 0 || stopAtFrame.load()) return;
      // These calls run on the decode thread, which cannot join itself, so they have to take
      // effect without waiting for that thread to end.
      answers[0] = player->Stop();
      player->SeekPosition(0);
      answers[1] = player->Play(0);
    }
    std::atomic<bool> stopAtFrame{false};
    std::atomic<int> frames{0}, ends{0};
    std::atomic<MovenaGL::MGLError> answers[2] = {-1, -1};
  } listener;
  MGLMXIMediaPlayer player;
  ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(10, 200))), true, 0), 0);
  player.SetNotificationListener(&listener);
  ASSERT_EQ(player.Play(0), 0);
  // Both parts are needed: IsPlaying may also be false for a moment between the listener's Stop
  // and its Play, but the count is still 1 then.
  EXPECT_TRUE(Eventually([&] { return listener.ends.load() == 2 && !player.IsPlaying(); }))
      << "the replay did not play to its end";
  EXPECT_EQ(listener.answers[0].load(), 0);
  EXPECT_EQ(listener.answers[1].load(), 0);
  EXPECT_EQ(player.GetDisplayedFrame(), 9u);

  // From here on an end only counts (the count is past the first).
  listener.ends.store(1);
  listener.stopAtFrame.store(true);
  listener.frames.store(0);
  listener.answers[0].store(-1);
  ASSERT_EQ(player.Stop(), 0);
  player.SeekPosition(0);
  // The listener's switches are set before this call, since the decode thread may read them as
  // soon as the play begins.
  ASSERT_EQ(player.Play(0), 0);
  // The state turns stopped inside the listener's Stop, before its answer is stored.
  ASSERT_TRUE(Eventually([&] {
    return player.GetState() == MGLMXIMediaPlayer::stateStopped && listener.answers[0].load() != -1;
  }));
  EXPECT_EQ(listener.answers[0].load(), 0);
  EXPECT_FALSE(player.IsPlaying());
  // A loop that went on would notify its next frames within a few of its 20 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(listener.frames.load(), 3) << "the stop inside the notification did not end the loop";
  // The next play joins the thread that ended on its own, then plays to the end: one end in
  // all, none from a loop that went on after its listener's stop.
  listener.stopAtFrame.store(false);
  ASSERT_EQ(player.Play(0), 0);
  // Waits for two or more, so that a surplus end is reported by the exact comparison below and not
  // as a timeout.
  EXPECT_TRUE(Eventually([&] { return listener.ends.load() >= 2 && !player.IsPlaying(); }));
  EXPECT_EQ(listener.ends.load(), 2);
  EXPECT_EQ(player.GetDisplayedFrame(), 9u);
  player.SetNotificationListener(nullptr);
}

TEST_F(MXIMediaPlayerFixture, InputStreamsReadTheirOwnCopyOfTheFile) {
  MGLMXIMediaPlayer player;
  EXPECT_EQ(player.GetAudioStream(), nullptr);
  ASSERT_EQ(player.Create(new MemoryFile(movie_test::MakeMovie(Small(20, 2000))), true, 0), 0);
  player.SeekPosition(7);
  MovenaGL::MGLAudioInputStream *audio = player.GetAudioStream();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(player.GetAudioStream(), audio);
  // Asking twice gave the same stream, and it is released once.
  player.ReleaseAudioStream(audio);
  MovenaGL::MGLVideoInputStream *video = player.GetVideoStream();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->GetVideoLength(), 20);
  // Reading the stream leaves the player's frame alone, and the other way round.
  uint32_t pixels[64];
  MovenaGL::MGLImageBufferInfo info{MovenaGL::formatRGB, 32, 8, 8, 0, 0, 0, 4, 32, 0};
  ASSERT_EQ(video->ReadFrame(info, pixels), 0);
  // The stream delivers frame 0 although the player stands at frame 7, so each keeps its own
  // position. The mask leaves the top byte of the pixel out of the comparison.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, movie_test::MoviePixel(0, 0, 0) & 0xFFFFFF);
  EXPECT_EQ(player.GetDisplayedFrame(), 7u);

  // A clone plays the same movie from its start, under the same synchronisation mutex.
  SSystem::SSharableMutex own;
  player.SetSharableMutex(&own);
  std::unique_ptr<MovenaGL::MGLAudioPlayerInterface> clone(player.ClonePlayer());
  auto *mxi = static_cast<MGLMXIMediaPlayer *>(clone.get());
  EXPECT_EQ(mxi->GetSharableMutex(), &own);
  EXPECT_EQ(mxi->GetState(), MGLMXIMediaPlayer::stateStopped);
  EXPECT_EQ(mxi->GetFrameCount(), 20u);
  // The clone begins at frame 0 and does not take over the seek to frame 7 of its source.
  EXPECT_EQ(mxi->GetDisplayedFrame(), 0u);
  // The clone refers to `own` too, so it is destroyed while that mutex still exists.
  clone.reset();
  player.SetSharableMutex(SSystem::SystemLock);  // `own` goes before the player
}

}  // namespace

namespace {

using MovenaGL::MGLMediaPlayer;

TEST(MediaPlayerHandle, AFreshHandleAnswersItsDefaults) {
  audio_test::EnsureAudioLocks();
  MovenaGL::CreateAudioLock();
  MGLMediaPlayer handle;
  uint32_t width = 0, height = 0;
  // With no movie created, the operations answer 1, the flags false and the streams null, so
  // callers need not check first whether the handle holds a player.
  EXPECT_EQ(handle.Play(0), 1);
  EXPECT_EQ(handle.Stop(), 1);
  EXPECT_EQ(handle.Close(), 1);
  EXPECT_EQ(handle.GetVideoSize(width, height), 1);
  EXPECT_FALSE(handle.IsPlaying());
  EXPECT_EQ(handle.SetNotificationListener(nullptr), nullptr);
  EXPECT_EQ(handle.GetVideoStream(), nullptr);
  float volumes[2];
  EXPECT_EQ(handle.GetVolume(volumes, 2), 1);
  EXPECT_EQ(handle.DrawVideo(nullptr, MovenaGL::MGLRect{0, 0, 1, 1}, 0, 0), 1);
  std::unique_ptr<MovenaGL::MGLAudioPlayerInterface> clone(handle.ClonePlayer());
  EXPECT_EQ(static_cast<MGLMediaPlayer *>(clone.get())->GetVolumeLine(), 2u);
}

TEST_F(MXIMediaPlayerFixture, HandleVolumesGoThroughItsLines) {
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(&MakeMovieFeederPlatform, nullptr);
  ruxal_test::FakeClock clock(1000000);
  MovieSpec spec = Small(40, 40000);
  spec.pcm = audio_test::MakeSignal(40 * 100, 2);
  spec.samplesPerFrame = 100;
  MGLMediaPlayer handle;
  handle.SetVolumeLine(MovenaGL::MGLAudioPlayer::lineSound);
  ASSERT_EQ(handle.Create(new MemoryFile(movie_test::MakeMovie(spec)), true, 0), 0);
  MovieFeederPlatform *platform = MovieFeederPlatform::last.load();
  ASSERT_NE(platform, nullptr);

  const float three[3] = {0.8f, 0.6f, 0.4f};
  ASSERT_EQ(handle.SetVolume(three, 3), 0);
  float five[5] = {};
  // More channels are asked for than were set: the two beyond the third read as full volume.
  ASSERT_EQ(handle.GetVolume(five, 5), 0);
  const float expected[5] = {0.8f, 0.6f, 0.4f, 1.0f, 1.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(five[i], expected[i]) << i;

  // The line volume is shared by all players on that line and multiplies their own: 0.8 x 0.5 =
  // 0.4 and 0.6 x 0.5 = 0.3 are what the platform has after Play.
  MovenaGL::MGLAudioPlayer::SetLineVolume(MovenaGL::MGLAudioPlayer::lineSound, 0.5f);
  ASSERT_EQ(handle.Play(0), 0);
  EXPECT_EQ(handle.GetAudioPlayer().GetVolumeLineMask(), 0x23u);
  std::vector<float> applied = platform->Volumes();
  ASSERT_GE(applied.size(), 2u);
  EXPECT_FLOAT_EQ(applied[0], 0.4f);
  EXPECT_FLOAT_EQ(applied[1], 0.3f);

  // The handle answers for the movie player inside it.
  EXPECT_EQ(handle.DynamicCast(BSL_RUNTIME_CLASS(MGLMXIMediaPlayer)),
            static_cast<void *>(handle.GetInnerPlayer()));
  EXPECT_EQ(handle.DynamicCast(BSL_RUNTIME_CLASS(MGLMediaPlayer)), static_cast<void *>(&handle));
  // The movie player's parts: the movie-file player and its decode procedure.
  MGLMXIMediaPlayer *inner = handle.GetInnerPlayer();
  // With several base classes the address of a base part can differ from that of the object, so
  // the expected pointer is converted to the base before it becomes a void pointer.
  EXPECT_EQ(handle.DynamicCast(BSL_RUNTIME_CLASS(OLBIN::MGLMovieFilePlayer)),
            static_cast<void *>(static_cast<OLBIN::MGLMovieFilePlayer *>(inner)));
  EXPECT_TRUE(inner->IsKindOf(&SSystem::SProcedure::kClassRecord));
  EXPECT_EQ(handle.DynamicCast(&SSystem::SProcedure::kClassRecord),
            static_cast<void *>(static_cast<SSystem::SProcedure *>(inner)));
  MGLMXIMediaPlayer::SoundStreamBuffer &buffer = inner->GetSoundStreamBuffer();
  EXPECT_TRUE(buffer.IsKindOf(&MovenaGL::MGLSoundPlayerListener::kClassRecord));
  EXPECT_EQ(buffer.DynamicCast(&MovenaGL::MGLSoundPlayerListener::kClassRecord),
            static_cast<void *>(static_cast<MovenaGL::MGLSoundPlayerListener *>(&buffer)));

  // A clone of a playing handle is a stopped handle on the same movie, at full volume.
  std::unique_ptr<MovenaGL::MGLAudioPlayerInterface> clone(handle.ClonePlayer());
  auto *copy = static_cast<MGLMediaPlayer *>(clone.get());
  EXPECT_FALSE(copy->IsPlaying());
  EXPECT_EQ(copy->GetVolumeLine(), MovenaGL::MGLAudioPlayer::lineSound);
  EXPECT_EQ(copy->GetTotalLength(), 40000);
  float full[2] = {};
  // The clone takes over the movie and the volume line but not the volumes: the source was set to
  // 0.8 and the copy answers 1.0.
  ASSERT_EQ(copy->GetVolume(full, 2), 0);
  EXPECT_FLOAT_EQ(full[0], 1.0f);

  // Stopping a movie leaves a volume fade standing for its next Play (a sound's Stop ends it).
  ASSERT_TRUE(MovenaGL::MGLAudioPlayer::StopServiceThread(1000));  // the fade is only looked at
  const float silent[3] = {0.0f, 0.0f, 0.0f};
  // The fade lasts 60,000 ms, far longer than the test, so it cannot have finished by itself when
  // it is looked for after Stop.
  handle.GetAudioPlayer().BeginFadeVolume(silent, 3, 60000);
  EXPECT_EQ(handle.Stop(), 0);
  EXPECT_TRUE(handle.GetAudioPlayer().IsVolumeFading());
  // Cancelled before the service thread is allowed again, so the thread finds no fade left to
  // carry on.
  handle.GetAudioPlayer().CancelFadeVolume();
  MovenaGL::MGLAudioPlayer::AllowServiceThread();
  EXPECT_FALSE(handle.IsPlaying());
  EXPECT_EQ(handle.Close(), 0);
  // The line volume is static and outlives the handle, so it is set back to full for the tests
  // that follow.
  MovenaGL::MGLAudioPlayer::SetLineVolume(MovenaGL::MGLAudioPlayer::lineSound, 1.0f);
}

}  // namespace

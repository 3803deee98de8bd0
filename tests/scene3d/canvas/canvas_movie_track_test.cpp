// The movie track: the frames it decodes as the media position moves (seeking only at a
// skip), what it draws (cut, kept or hidden past the end), and switching movies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/items/canvas/s3d_canvas_movie_track_controller.h"
#include "system/object/s_smart_object.h"
#include "system/string/s_string_array.h"
#include "tests/movenagl/movie/movie_test_support.h"
#include "tests/scene3d/canvas/canvas_media_doubles.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using canvas_test::PcmSource;
using canvas_test::SyntheticMediaPlayer;
using MovenaGL::MGLDrawImageParamList;
using MovenaGL::S3DCanvasMovieTrackController;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using V = S3DCanvasMovieTrackController;

// Reads the top left pixel under a read lock. It returns 0 when the buffer cannot be locked, which
// no synthetic frame can equal, as their top byte is 0xFF.
uint32_t FirstPixel(MovenaGL::MGLImageObject *image) {
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
  if (pixels == nullptr) return 0;
  uint32_t value;
  std::memcpy(&value, pixels, 4);
  image->UnlockBuffer(MovenaGL::lockRead);
  return value;
}

// Registers one movie, "clip", before each test. Tests build the track from XML, drive it by
// composition frame and then read the logs in the shared source.
class MovieTrack : public canvas_test::CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    source = std::make_shared<PcmSource>();
    source->hasVideo = true;
    player = AddMovie(L"clip", source);
  }
  // The tracks' outputs write into the capture: they go first.
  void TearDown() override {
    // audio is a member of this class and composition comes from the base, so left to the
    // destructors audio would go first, and outputs still held by the tracks would refer to a
    // record that is gone.
    composition.reset();
    CanvasTest::TearDown();
  }

  // The returned pointer is the registered player, not the clone a track plays, so a change to it
  // such as cloneFails takes effect at the next ClonePlayer.
  SyntheticMediaPlayer *AddMovie(const wchar_t *id, const std::shared_ptr<PcmSource> &pcm) {
    auto *movie = new SyntheticMediaPlayer(pcm);
    AddAsset(id, movie);
    return movie;
  }
  void AddAsset(const wchar_t *id, MovenaGL::MGLAudioPlayerInterface *movie) {
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(movie)),
                                                    L"movie", nullptr, nullptr, nullptr));
  }
  // Sets canvas as well as returning the track, so Progress and Drawn work on the latest build.
  // The extra text is XML placed after media_source inside the track element. With no canvas or no
  // controller the result is null, which callers assert on.
  V *BuildTrack(const std::string &extra = "") {
    canvas = BuildCanvas("<canvas id=\"c\"><controllers><movie_track id=\"m\"><media_source value=\"clip\"/>" + extra +
                         "</movie_track></controllers></canvas>");
    if (canvas == nullptr || canvas->GetControllerCount() == 0) return nullptr;
    return BSLCast<V>(static_cast<BSLObject *>(canvas->GetControllerAt(0)));
  }
  void Progress(V *track, int32_t kind, double frame) { track->ProgressFrame(canvas, kind, frame); }
  // The source rectangles the canvas list gets from the track.
  std::vector<MovenaGL::MGLRect> Drawn() {
    // The rectangles are copied out because the list that holds them ends with this function.
    MGLDrawImageParamList list;
    canvas->BuildFormDrawList(&list);
    return std::vector<MovenaGL::MGLRect>(list.GetSourceRects(), list.GetSourceRects() + list.GetCount());
  }

  canvas_test::CapturedAudio audio;
  std::shared_ptr<PcmSource> source;
  SyntheticMediaPlayer *player = nullptr;
  S3DCanvasSerializer *canvas = nullptr;
};

TEST_F(MovieTrack, FramesAreDecodedInStepAndASlowerTimelineSeeksAtEachSkip) {
  // At 60 a second six timeline frames pass per movie frame, at 10 just one. At 5 each step is 200
  // ms, or two movie frames, so the odd frames are skipped and each step needs a seek. The last
  // step there lands on 1.0 s, the end, and decodes nothing more.
  const struct {
    uint32_t timelineRate;
    int lastFrame;
    std::vector<int64_t> decoded, seeks;
  } rows[] = {
      // 10 frames over a second.
      {60, 60, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      {10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      {5, 5, {0, 2, 4, 6, 8}, {2, 4, 6, 8}},
  };
  for (const auto &row : rows) {
    // The logs are cleared before the build, because the build itself decodes frame 0 and that 0
    // heads each expected list.
    source->framesDecoded.clear();
    source->frameSeeks.clear();
    V *track = BuildTrack();  // shows frame 0 at once
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->GetFrameImage(), nullptr);
    info->framesPerSecond = row.timelineRate;
    for (int frame = 0; frame <= row.lastFrame; ++frame) {
      Progress(track, V::seekStream, frame);
      // The image holds the frame of the position.
      EXPECT_EQ(FirstPixel(track->GetFrameImage()), 0xFF000000u | uint32_t(track->GetCurrentFrame()));
    }
    EXPECT_EQ(source->framesDecoded, row.decoded) << row.timelineRate;
    EXPECT_EQ(source->frameSeeks, row.seeks) << row.timelineRate;
    EXPECT_DOUBLE_EQ(track->GetMediaLength(), 1.0);
  }

  // A jump seeks once, then the frames go on in order.
  V *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  info->framesPerSecond = 60;
  // Starting at 0 before the logs are cleared leaves only the jump and what follows it to be
  // counted.
  Progress(track, V::seekStream, 0);
  source->frameSeeks.clear();
  source->framesDecoded.clear();
  // Frame 30 at 60 a second is 0.5 s, movie frame 5. Frame 36 is 0.6 s, movie frame 6, which
  // follows on and needs no seek.
  Progress(track, V::seekJump, 30);
  Progress(track, V::seekStream, 36);
  EXPECT_EQ(source->frameSeeks, (std::vector<int64_t>{5}));
  EXPECT_EQ(source->framesDecoded, (std::vector<int64_t>{5, 6}));
}

TEST_F(MovieTrack, CutsAndKeepVisibleDecideWhatIsDrawn) {
  V *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  // The movie is 4 x 2. Cutting 1 left and 1 right leaves x 1 and width 2; cutting 2 and 2 leaves
  // no width, so nothing is drawn. Negative cuts count as 0. The last row's two cuts add up to
  // more than a signed 32-bit value holds and must still leave nothing.
  const struct {
    int32_t left, top, right, bottom;
    bool drawn;
    MovenaGL::MGLRect rect;
  } rows[] = {
      {0, 0, 0, 0, true, {0, 0, 4, 2}},  {1, 0, 1, 0, true, {1, 0, 2, 2}},     {2, 0, 2, 0, false, {}},
      {0, 1, 0, 1, false, {}},           {3, 1, 0, 0, true, {3, 1, 1, 1}},     {-5, 0, 0, -5, true, {0, 0, 4, 2}},
      {0x7FFFFFFF, 0, 0x7FFFFFFF, 0, false, {}},
  };
  for (const auto &row : rows) {
    track->SetIntegerValue(V::indexCutLeft, row.left);
    track->SetIntegerValue(V::indexCutTop, row.top);
    track->SetIntegerValue(V::indexCutRight, row.right);
    track->SetIntegerValue(V::indexCutBottom, row.bottom);
    const std::vector<MovenaGL::MGLRect> drawn = Drawn();
    ASSERT_EQ(drawn.size(), row.drawn ? 1u : 0u) << row.left << " " << row.right;
    if (!row.drawn) continue;
    EXPECT_EQ(drawn[0].x, row.rect.x);
    EXPECT_EQ(drawn[0].y, row.rect.y);
    EXPECT_EQ(drawn[0].width, row.rect.width);
    EXPECT_EQ(drawn[0].height, row.rect.height);
  }
  // The last row's cuts hide everything; without this reset the checks below would find nothing
  // drawn.
  for (int32_t i = V::indexCutLeft; i <= V::indexCutBottom; ++i) track->SetIntegerValue(i, 0);

  // Past the end the last frame stays, unless "keep_visible" is off.
  for (int frame = 0; frame <= 70; ++frame) Progress(track, V::seekStream, frame);
  // Frame 70 is about 1.17 s, past the 1 s length, so the last of the ten frames, index 9, is
  // held.
  EXPECT_TRUE(track->IsFinished());
  EXPECT_EQ(track->GetCurrentFrame(), 9);
  EXPECT_EQ(Drawn().size(), 1u);
  track->SetBooleanValue(V::indexKeepVisible, false);
  EXPECT_TRUE(Drawn().empty());
  // In the movie again, it shows.
  Progress(track, V::seekJump, 30);
  // Frame 30 is 0.5 s, inside the movie, so "keep_visible", though still off, no longer hides it.
  EXPECT_EQ(Drawn().size(), 1u);
}

TEST_F(MovieTrack, SwitchingMoviesClosesTheOutputAndAFailedCloneKeepsNothing) {
  auto other = std::make_shared<PcmSource>();
  other->hasVideo = true;
  // A constant byte marks this movie's sound. The output takes nothing while "clip" plays, so PCM
  // left over from it would begin at its frame 0, whose bytes are 0, not 0x55.
  other->byteAt = [](int64_t, uint32_t) { return uint8_t{0x55}; };
  AddMovie(L"other", other);
  V *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  // The track plays a clone, not the registered player, so building it costs one.
  EXPECT_EQ(source->clones, 1);
  // The output takes nothing, so decoded PCM waits in the queue.
  audio.output.acceptLimit = 0;
  for (int frame = 0; frame <= 10; ++frame) Progress(track, V::seekStream, frame);
  ASSERT_TRUE(track->IsOutputOpen());

  // The same source again keeps the movie playing.
  track->SetStringValue(V::indexMediaSource, L"");
  track->SetStringValue(V::indexMediaSource, L"clip");
  // Clearing the source and choosing "clip" again takes a second clone, raising the count from 1
  // to 2; the progress and flag collection that follow must not add a third.
  EXPECT_EQ(source->clones, 2);
  Progress(track, V::seekStream, 11);
  track->CollectSequenceFlags(11, nullptr, 15);
  EXPECT_EQ(source->clones, 2);

  // Another movie: the old output closes and what it queued is dropped, so the new one's
  // first bytes are its own.
  for (int frame = 12; frame <= 20; ++frame) Progress(track, V::seekStream, frame);
  track->SetStringValue(V::indexMediaSource, L"other");
  EXPECT_FALSE(track->IsOutputOpen());
  EXPECT_FALSE(track->IsStarted());
  // The switch must hand back both the video and the audio stream borrowed from the old clone.
  EXPECT_EQ(source->videoGiven, source->videoTaken);
  EXPECT_EQ(source->streamsGiven, source->streamsTaken);
  // Bytes are accepted again only after the switch and with the capture emptied, so the next byte
  // captured is the first one written after the change.
  audio.output.acceptLimit = UINT64_MAX;
  audio.output.bytes.clear();
  Progress(track, V::seekStream, 21);
  ASSERT_FALSE(audio.output.bytes.empty());
  EXPECT_EQ(audio.output.bytes.front(), 0x55);

  // A clone that fails leaves the track empty, and is tried again when chosen next.
  auto broken = std::make_shared<PcmSource>();
  broken->hasVideo = true;
  SyntheticMediaPlayer *flaky = AddMovie(L"flaky", broken);
  // Set before the source is chosen, because choosing it is what makes the track clone.
  flaky->cloneFails = true;
  track->SetStringValue(V::indexMediaSource, L"flaky");
  EXPECT_EQ(track->GetFrameImage(), nullptr);
  EXPECT_EQ(track->GetVideoStream(), nullptr);
  EXPECT_EQ(track->GetMediaLength(), 0);
  flaky->cloneFails = false;
  // The source value is not set again here: collecting the flags is enough to retry the clone that
  // failed.
  track->CollectSequenceFlags(21, nullptr, 15);
  EXPECT_NE(track->GetVideoStream(), nullptr);

  // An asset that is only an audio player is not a movie.
  auto sound = std::make_shared<PcmSource>();
  AddAsset(L"sound", new canvas_test::SyntheticAudioPlayer(sound));
  track->SetStringValue(V::indexMediaSource, L"sound");
  // The asset is turned down without being cloned first.
  EXPECT_EQ(sound->clones, 0);
  SSystem::SStringArray choices;
  EXPECT_TRUE(track->ListValueChoices(V::indexMediaSource, choices));
  // The three are "clip", "other" and "flaky"; "sound" is registered too but is not offered.
  EXPECT_EQ(choices.count, 3u);
}

TEST_F(MovieTrack, AFrameIsDecodedUnderTheSceneLockEvenWhenAScriptSwitchesMoviesOutsideAPass) {
  ASSERT_NE(SSystem::SystemLock, nullptr);
  auto other = std::make_shared<PcmSource>();
  other->hasVideo = true;
  AddMovie(L"other", other);
  V *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  // No scene lock is held at this point, so a count above 0 seen by the stream was taken on the
  // way to the decoding.
  ASSERT_EQ(MovenaGL::GetSceneSystemLockCount(), 0);
  track->SetStringValue(V::indexMediaSource, L"other");
  Progress(track, V::seekStream, 1);
  // Without a decoded frame the loop below would check nothing and pass.
  ASSERT_FALSE(other->sceneLocksAtRead.empty());
  for (int32_t held : other->sceneLocksAtRead) EXPECT_GT(held, 0);
  // The lock must also be given back: a count left above 0 would mean a lock without its release.
  EXPECT_EQ(MovenaGL::GetSceneSystemLockCount(), 0);
}

TEST_F(MovieTrack, AFrameFormatBeyondTheSideLimitPlaysSoundOnly) {
  // 8193 is tried on one side at a time, then a zero width, then the largest value on both sides,
  // whose product wraps to 1 in 32 bits and would pass a check made on the area alone.
  const struct {
    uint32_t width, height;
  } rows[] = {{8193, 2}, {2, 8193}, {0, 2}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto &row : rows) {
    // The size has to be in the source before the build, since the track already takes up the
    // video format there.
    source->width = row.width;
    source->height = row.height;
    V *track = BuildTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetFrameImage(), nullptr) << row.width << " x " << row.height;
    Progress(track, V::seekStream, 0);
    // The rejected picture must not take the sound with it: the output still opens while nothing
    // is drawn.
    EXPECT_TRUE(track->IsOutputOpen());
    EXPECT_TRUE(Drawn().empty());
  }
}

TEST_F(MovieTrack, ATenFrameMovieFromTheMediaWriterPlaysThroughInOrder) {
  audio_test::EnsureAudioLocks();
  movie_test::MovieSpec spec;
  spec.width = 8;
  spec.height = -8;
  spec.frames = 10;
  spec.totalTime = 1000;
  const movie_test::Bytes bytes = movie_test::MakeMovie(spec);
  ASSERT_FALSE(bytes.empty());
  // A real player reading a movie from memory takes the place of the synthetic one, so actual
  // decoding is run too.
  auto *movie = new MovenaGL::MGLMediaPlayer;
  ASSERT_EQ(movie->Create(new movie_test::MemoryFile(bytes), true, 0), 0);
  AddAsset(L"written", movie);
  // Built by hand because BuildTrack names "clip" as its source.
  canvas = BuildCanvas(
      "<canvas id=\"c\"><controllers><movie_track id=\"m\"><media_source value=\"written\"/></movie_track>"
      "</controllers></canvas>");
  ASSERT_NE(canvas, nullptr);
  ASSERT_EQ(canvas->GetControllerCount(), 1u);
  V *track = BSLCast<V>(static_cast<BSLObject *>(canvas->GetControllerAt(0)));
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track->GetFrameImage(), nullptr);
  EXPECT_DOUBLE_EQ(track->GetMediaLength(), 1.0);
  std::vector<int64_t> shown;
  // Six timeline frames fall on each movie frame; frame 60 is the end, where index 9 stays.
  for (int frame = 0; frame <= 60; ++frame) {
    Progress(track, V::seekStream, frame);
    const int64_t k = track->GetCurrentFrame();
    // Repeats are folded, so a skipped frame or a step backwards would break the expected run from
    // 0 to 9.
    if (shown.empty() || shown.back() != k) shown.push_back(k);
    // The top byte is masked off on both sides, leaving the three colour bytes to compare.
    ASSERT_EQ(FirstPixel(track->GetFrameImage()) & 0xFFFFFF, movie_test::MoviePixel(0, 0, uint32_t(k)) & 0xFFFFFF)
        << "frame " << k;
  }
  EXPECT_EQ(shown, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace

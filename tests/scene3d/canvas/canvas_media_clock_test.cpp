// The media controller base: the loop position and the media clock that turns the
// composition's progression into a track's start, pause, resume, stop and progress calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/items/canvas/s3d_canvas_basic_media_controller.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using MovenaGL::S3DCanvasBasicMediaController;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using M = S3DCanvasBasicMediaController;

// A track that logs the playback calls it gets, with the position where there is one.
class LoggingTrack : public S3DCanvasBasicMediaController {
 public:
  LoggingTrack() : S3DCanvasBasicMediaController(L"logging_track") {}
  std::vector<std::string> calls;
  double length = 0;
  int sourceChanges = 0;

  void OnMediaSourceChanged() override { ++sourceChanges; }
  void StartMedia(double at) override { calls.push_back("start " + Seconds(at)); }
  void PauseMedia() override { calls.push_back("pause"); }
  void ResumeMedia() override { calls.push_back("resume"); }
  void StopMedia() override { calls.push_back("stop"); }
  void ProgressMedia(double at) override { calls.push_back("progress " + Seconds(at)); }
  double GetMediaLength() override { return length; }

 protected:
  void DrawContent(MovenaGL::MGLDrawImageParamList *) override {}

 private:
  static std::string Seconds(double at) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", at);
    return text;
  }
};

class CanvasMediaClock : public canvas_test::CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    canvas = BuildCanvas("<canvas id=\"c\"/>");
    ASSERT_NE(canvas, nullptr);
    track = new LoggingTrack;
    canvas->AddController(track);
  }
  void Progress(int32_t kind, double frame) { track->ProgressFrame(canvas, kind, frame); }

  S3DCanvasSerializer *canvas = nullptr;
  LoggingTrack *track = nullptr;
};

TEST(CanvasMediaLoop, TheLoopPositionRestsAtTheEndOnceTheLoopsAreDone) {
  LoggingTrack track;
  const struct {
    double length;
    int32_t loops;
    double time, position;
  } rows[] = {
      {10, 1, 15, 10}, {10, 3, 15, 5}, {10, 0, 25, 5}, {10, -2, 25, 5}, {10, 1, 9.5, 9.5},
      {10, 2, 20, 10}, {0, 1, 15, 15}, {-1, 1, 15, 15},
  };
  for (const auto &row : rows) {
    track.length = row.length;
    track.SetIntegerValue(M::indexLoopCount, row.loops);
    EXPECT_DOUBLE_EQ(track.GetLoopPosition(row.time), row.position)
        << row.length << " x" << row.loops << " at " << row.time;
  }
}

TEST_F(CanvasMediaClock, ATrackStartsAtItsFirstFrameAndProgressesByTheCompositionRate) {
  for (int frame = 0; frame <= 30; ++frame) Progress(M::seekStream, frame);
  ASSERT_EQ(track->calls.size(), 31u);
  EXPECT_EQ(track->calls.front(), "start 0.0000");
  EXPECT_EQ(track->calls[1], "progress 0.0167");
  EXPECT_EQ(track->calls.back(), "progress 0.5000");
  EXPECT_TRUE(track->IsStarted());

  // A jump re-synchronises the clock without starting the track again: with no "playing" keys
  // the segment began at frame 0, so the media stands at "seek_pos" plus ten seconds.
  track->calls.clear();
  track->SetRealValue(M::indexSeekPosition, 2);
  Progress(M::seekJump, 600);
  EXPECT_EQ(track->calls, (std::vector<std::string>{"progress 12.0000"}));

  // A stop, by the item event or by "playing" going off, is reported once.
  track->calls.clear();
  track->OnExtendNotify(L"StopItem", nullptr, nullptr, nullptr);
  track->OnExtendNotify(L"StopItem", nullptr, nullptr, nullptr);
  EXPECT_EQ(track->calls, (std::vector<std::string>{"stop"}));
  Progress(M::seekStream, 601);
  EXPECT_EQ(track->calls.back(), "start 12.0167");
  track->calls.clear();
  track->SetBooleanValue(M::indexPlaying, false);
  Progress(M::seekStream, 602);
  Progress(M::seekStream, 603);
  EXPECT_EQ(track->calls, (std::vector<std::string>{"stop", "progress 12.0167", "progress 12.0167"}));

  // A restart stops a started track; the clock-only kind calls nothing.
  track->SetBooleanValue(M::indexPlaying, true);
  Progress(M::seekStream, 604);
  track->calls.clear();
  Progress(M::seekClockOnly, 700);
  EXPECT_TRUE(track->calls.empty());
  Progress(M::seekJumpReset, 0);
  EXPECT_EQ(track->calls.front(), "stop");
  EXPECT_FALSE(track->IsStarted());
}

TEST_F(CanvasMediaClock, WithoutPlayingKeysAnAnimatedStartIsTakenAtTheFrameReached) {
  // "seek_pos" animated from 2 s at frame 0 to 8 s at frame 600, "playing" not keyed: a jump to
  // frame 600 takes the start position of that frame, and the segment still began at frame 0.
  S3DSceneComposer::Sequencer *seek = track->GetOrCreateParameterSequencer(M::indexSeekPosition);
  ASSERT_NE(seek, nullptr);
  S3DSceneComposer::Sequencer::KeyFrame key;
  seek->InsertKeyFrame(0, key);
  key.frame = 600;
  seek->InsertKeyFrame(1, key);
  seek->PrepareFrameTable(0, 601);
  ASSERT_EQ(seek->SetFrameScalar(0, 2), 0u);
  ASSERT_EQ(seek->SetFrameScalar(600, 8), 0u);
  ASSERT_DOUBLE_EQ(seek->GetFrameScalar(600), 8);
  Progress(M::seekJump, 600);
  EXPECT_EQ(track->calls, (std::vector<std::string>{"start 18.0000"}));
}

TEST_F(CanvasMediaClock, WithPlayingKeysAnAnimatedStartIsTakenAtTheSegmentsStart) {
  // "playing" keyed at frames 20 and 100, "seek_pos" 3 s at frame 100 and 9 s at frame 160.
  S3DSceneComposer::Sequencer *playing = track->GetOrCreateParameterSequencer(M::indexPlaying);
  S3DSceneComposer::Sequencer *seek = track->GetOrCreateParameterSequencer(M::indexSeekPosition);
  ASSERT_NE(playing, nullptr);
  ASSERT_NE(seek, nullptr);
  S3DSceneComposer::Sequencer::KeyFrame key;
  key.frame = 20;
  playing->InsertKeyFrame(0, key);
  key.frame = 100;
  playing->InsertKeyFrame(1, key);
  seek->InsertKeyFrame(0, key);
  key.frame = 160;
  seek->InsertKeyFrame(1, key);
  seek->PrepareFrameTable(0, 161);
  ASSERT_EQ(seek->SetFrameScalar(100, 3), 0u);
  ASSERT_EQ(seek->SetFrameScalar(160, 9), 0u);
  ASSERT_DOUBLE_EQ(seek->GetFrameScalar(160), 9);
  struct Row {
    double frame;
    const char *call;
  } rows[] = {
      {160, "start 4.0000"},  // one second into the segment that began at frame 100
      {100, "start 3.0000"},  // the segment begins at the key of the frame itself
      {10, "start 0.0000"},   // before every key the first one begins it: no running backwards
  };
  for (const Row &row : rows) {
    track->calls.clear();
    Progress(M::seekJumpReset, row.frame);
    Progress(M::seekJump, row.frame);
    EXPECT_EQ(track->calls.back(), row.call) << row.frame;
  }
}

TEST_F(CanvasMediaClock, APauseStopsTheClockAndIsReportedOnce) {
  for (int frame = 0; frame < 30; ++frame) Progress(M::seekStream, frame);
  const double before = track->GetMediaTime();
  track->calls.clear();
  track->SetBooleanValue(M::indexPause, true);
  for (int frame = 30; frame < 90; ++frame) Progress(M::seekStream, frame);
  EXPECT_EQ(track->calls, (std::vector<std::string>{"pause"}));
  EXPECT_DOUBLE_EQ(track->GetMediaTime(), before);
  track->SetBooleanValue(M::indexPause, false);
  Progress(M::seekStream, 90);
  EXPECT_EQ(track->calls, (std::vector<std::string>{"pause", "resume", "progress 0.5000"}));
  EXPECT_NEAR(track->GetMediaTime(), before + 1.0 / 60, 1e-12);
}

TEST_F(CanvasMediaClock, ASegmentStartsAtThePlayingKeyAndTheSourceChangesOnlyWhenItDiffers) {
  // "playing" keyed at frame 100: a jump to 160 starts the media one second in.
  S3DSceneComposer::Sequencer *playing = track->GetOrCreateParameterSequencer(M::indexPlaying);
  ASSERT_NE(playing, nullptr);
  S3DSceneComposer::Sequencer::KeyFrame key;
  key.frame = 100;
  playing->InsertKeyFrame(0, key);
  Progress(M::seekJump, 160);
  Progress(M::seekStream, 161);
  EXPECT_EQ(track->calls, (std::vector<std::string>{"start 1.0000", "progress 1.0167"}));

  track->SetStringValue(M::indexMediaSource, L"song");
  track->SetStringValue(M::indexMediaSource, L"song");
  track->SetStringValue(M::indexMediaSource, nullptr);
  track->SetStringValue(M::indexMediaSource, L"");
  EXPECT_EQ(track->sourceChanges, 2);
  EXPECT_EQ(track->GetStringValue(M::indexMediaSource), nullptr);

  // Without a composition nothing is stored.
  LoggingTrack loose;
  loose.ProgressFrame(nullptr, M::seekStream, 5);
  EXPECT_TRUE(loose.calls.empty());
  EXPECT_EQ(loose.GetLastFrame(), 0);
}

}  // namespace

// The audio track: the asset it opens, the PCM it decodes ahead of the media clock and writes
// to its own output (resampled by the pitch), the channel volumes, silence past the end, and
// jumps of the timeline that seek instead of decoding the distance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/items/canvas/s3d_canvas_audio_track_controller.h"
#include "system/object/s_smart_object.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/canvas/canvas_media_doubles.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using canvas_test::PcmSource;
using MovenaGL::S3DCanvasAudioTrackController;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using A = S3DCanvasAudioTrackController;

// A sample pattern no straight line fits, negative half the time, different per channel.
uint8_t BumpyByte(int64_t frame, uint32_t byte) {
  const auto channel = static_cast<int64_t>(byte / 2);
  const auto sample = static_cast<int16_t>(((frame * frame * 37 + channel * 4099) % 20001) - 10000);
  return static_cast<uint8_t>(static_cast<uint16_t>(sample) >> (8 * (byte % 2)));
}

int16_t SampleOf(const PcmSource &source, int64_t frame, uint32_t channel) {
  const uint16_t lo = source.byteAt(frame, channel * 2), hi = source.byteAt(frame, channel * 2 + 1);
  return static_cast<int16_t>(lo | hi << 8);
}

class AudioTrack : public canvas_test::CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    source = std::make_shared<PcmSource>();
    AddSound(L"song", source);
  }
  // The tracks' outputs write into the capture: they go first.
  void TearDown() override {
    composition.reset();
    CanvasTest::TearDown();
  }

  void AddSound(const wchar_t *id, const std::shared_ptr<PcmSource> &pcm) {
    auto *player = new MovenaGL::MGLAudioPlayer;
    player->SetInnerPlayer(new canvas_test::SyntheticAudioPlayer(pcm), true);
    AddAsset(id, player);
  }
  void AddAsset(const wchar_t *id, MovenaGL::MGLAudioPlayerInterface *player) {
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(player)),
                                                    L"sound", nullptr, nullptr, nullptr));
  }

  // A canvas holding one audio track on "song" (plus any extra parameter elements).
  A *BuildTrack(const std::string &extra = "") {
    canvas = BuildCanvas("<canvas id=\"c\"><controllers><audio_track id=\"a\"><media_source value=\"song\"/>" + extra +
                         "</audio_track></controllers></canvas>");
    if (canvas == nullptr || canvas->GetControllerCount() == 0) return nullptr;
    return BSLCast<A>(static_cast<BSLObject *>(canvas->GetControllerAt(0)));
  }
  void Progress(A *track, int32_t kind, double frame) { track->ProgressFrame(canvas, kind, frame); }

  canvas_test::CapturedAudio audio;
  std::shared_ptr<PcmSource> source;
  S3DCanvasSerializer *canvas = nullptr;
};

TEST_F(AudioTrack, TheSceneFileOpensAnAudioAssetButNotAMovie) {
  auto movie = std::make_shared<PcmSource>();
  movie->hasVideo = true;
  AddAsset(L"clip", new canvas_test::SyntheticMediaPlayer(movie));
  A *track = BuildTrack("<volume value=\"0.5\"/><pitch value=\"2\"/><rotation_z value=\"30\"/>");
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track->GetStream(), nullptr);
  EXPECT_DOUBLE_EQ(track->GetMediaLength(), 10.0);
  EXPECT_DOUBLE_EQ(track->GetRealValue(A::indexVolume), 0.5);
  EXPECT_DOUBLE_EQ(track->GetRealValue(A::indexPitch), 2.0);
  double min = -1, max = -1;
  track->GetParameterRange(A::indexSeekPosition, min, max);
  EXPECT_DOUBLE_EQ(max, 10.0);
  // The placement is not the sound's: scene files neither read nor write it.
  EXPECT_EQ(track->GetRealValue(A::indexRotation), 0);
  SSystem::SXMLDocument written;
  track->WriteXML(nullptr, written, false);
  for (const wchar_t *key : {L"position", L"center2d", L"zoom2d", L"rotation_z", L"transparency", L"visible"})
    EXPECT_EQ(written.FindElement(SSystem::SXMLDocument::xmlTag, key), nullptr) << key;
  for (const wchar_t *key : {L"media_source", L"volume", L"pan", L"pitch"})
    EXPECT_NE(written.FindElement(SSystem::SXMLDocument::xmlTag, key), nullptr) << key;

  // A movie is among the choices, yet choosing it opens nothing.
  SSystem::SStringArray choices;
  EXPECT_TRUE(track->ListValueChoices(A::indexMediaSource, choices));
  bool song = false, clip = false;
  for (uint32_t i = 0; i < choices.GetLength(); ++i) {
    song |= choices[i]->Compare(L"song") == 0;
    clip |= choices[i]->Compare(L"clip") == 0;
  }
  EXPECT_TRUE(song && clip);
  track->SetStringValue(A::indexMediaSource, L"clip");
  EXPECT_EQ(track->GetStream(), nullptr);
  EXPECT_EQ(track->GetMediaLength(), 0);
  EXPECT_EQ(movie->clones, 0);
  EXPECT_EQ(source->streamsGiven, source->streamsTaken);
}

TEST_F(AudioTrack, ThePitchResamplesSixteenBitPcmAsTheFixedPointModelDoes) {
  source->byteAt = BumpyByte;
  A *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  const struct {
    double pitch;
    uint32_t bits;
    size_t frames;  // written for the 100 frames decoded at the start
    bool unchanged;
  } rows[] = {
      {1.0, 16, 100, true},  {1.0009, 16, 100, true}, {0.9991, 16, 100, true}, {0.5, 16, 200, false},
      {2.0, 16, 50, false},  {0.75, 16, 133, false},  {1.5, 16, 66, false},   {2.0, 24, 100, true},
      {0.5, 8, 100, true},
  };
  for (const auto &row : rows) {
    source->format.bitsPerSample = row.bits;
    audio.output.bytes.clear();
    track->SetRealValue(A::indexPitch, row.pitch);
    track->StopMedia();
    track->StartMedia(0);  // decodes 0.1 s: 100 frames at 1000 Hz
    const size_t frameBytes = 2 * row.bits / 8;
    ASSERT_EQ(audio.output.bytes.size(), row.frames * frameBytes) << row.pitch << " " << row.bits;
    if (row.unchanged) {
      for (size_t b = 0; b < audio.output.bytes.size(); ++b) {
        ASSERT_EQ(audio.output.bytes[b], source->byteAt(int64_t(b / frameBytes), uint32_t(b % frameBytes)))
            << row.pitch << " byte " << b;
      }
      continue;
    }
    const std::vector<int16_t> written = audio.output.Samples();
    for (size_t i = 0; i < row.frames; ++i) {
      const auto t = static_cast<int64_t>(double(i) * row.pitch * 256);
      int64_t j = t >> 8, k = j + 1, w = t & 0xFF;
      if (j >= 99) j = k = 99, w = 0;
      for (uint32_t c = 0; c < 2; ++c) {
        const int32_t a = SampleOf(*source, j, c), b = SampleOf(*source, k, c);
        ASSERT_EQ(written[i * 2 + c], static_cast<int16_t>(a + ((b - a) * w) / 256))
            << row.pitch << " frame " << i << " channel " << c;
      }
    }
  }
}

TEST_F(AudioTrack, PitchIsKeptWithinItsRangeAndNaNPlaysAtOne) {
  A *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double set, stored;
  } rows[] = {{0, 0.125}, {-1, 0.125}, {std::nan(""), 1}, {100, 8}, {inf, 8}, {-inf, 0.125}, {2, 2}, {0.3, 0.3}};
  for (const auto &row : rows) {
    track->SetRealValue(A::indexPitch, row.set);
    EXPECT_DOUBLE_EQ(track->GetRealValue(A::indexPitch), row.stored) << row.set;
  }
  // A rate of 0 from the scene file resamples (and advances) at the slowest rate.
  track->SetRealValue(A::indexPitch, 0);
  track->StartMedia(0);
  EXPECT_EQ(audio.output.bytes.size(), 800u * 4);
}

TEST_F(AudioTrack, VolumeAndPanGiveTheChannelVolumes) {
  A *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  const struct {
    double volume, pan;
    float left, right;
  } rows[] = {{1, -1, 1, 0}, {0.5, 0, 0.5f, 0.5f}, {1, 0.5, 0.5f, 1}, {0.8, 1, 0, 0.8f}, {1, 3, 0, 1},
              {std::nan(""), 0, 0, 0}, {1, std::nan(""), 0, 0}};
  for (const auto &row : rows) {
    track->SetRealValue(A::indexVolume, row.volume);
    track->SetRealValue(A::indexPan, row.pan);
    track->StopMedia();
    track->StartMedia(0);
    EXPECT_FLOAT_EQ(audio.output.volumes[0], row.left) << row.volume << " " << row.pan;
    EXPECT_FLOAT_EQ(audio.output.volumes[1], row.right) << row.volume << " " << row.pan;
  }
}

TEST_F(AudioTrack, PastTheEndTheOutputKeepsReceivingSilence) {
  source->frames = 150;
  A *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  for (int frame = 0; frame <= 30; ++frame) Progress(track, A::seekStream, frame);  // to 0.5 s
  // The media rests at its end, 0.15 s, and is fed 0.2 s ahead of that: 150 frames of the
  // sound, then silence.
  ASSERT_EQ(audio.output.bytes.size(), 350u * 4);
  for (size_t b = 0; b < audio.output.bytes.size(); ++b) {
    const uint8_t expected = b < 600 ? source->byteAt(int64_t(b / 4), uint32_t(b % 4)) : 0;
    ASSERT_EQ(audio.output.bytes[b], expected) << b;
  }
  EXPECT_DOUBLE_EQ(track->GetMediaLength(), 0.15);
}

TEST_F(AudioTrack, AJumpSeeksOnceAndOneCallDecodesAtMostASecond) {
  source->frames = 100000;
  A *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  for (int frame = 0; frame <= 6; ++frame) Progress(track, A::seekStream, frame);
  EXPECT_EQ(source->seeks, (std::vector<int64_t>{0}));
  const uint64_t before = source->framesRead;

  // Ten seconds on: one seek there, and no more than a second decoded.
  Progress(track, A::seekJump, 606);
  ASSERT_EQ(source->seeks.size(), 2u);
  EXPECT_EQ(source->seeks[1], 10100);
  EXPECT_LE(source->framesRead - before, 1000u);
  EXPECT_EQ(track->GetSamplesFed(), 10100 + 200);
  // Back to the start: a seek too (before, the old frames went on playing).
  Progress(track, A::seekJump, 6);
  ASSERT_EQ(source->seeks.size(), 3u);
  EXPECT_EQ(source->seeks[2], 100);
  // Normal progress seeks no more.
  for (int frame = 7; frame <= 60; ++frame) Progress(track, A::seekStream, frame);
  EXPECT_EQ(source->seeks.size(), 3u);

  // A negative start counts as 0.
  track->StopMedia();
  source->seeks.clear();
  track->StartMedia(-3);
  EXPECT_EQ(source->seeks, (std::vector<int64_t>{0}));
  const uint64_t start = source->framesRead;
  track->ProgressMedia(0.35);  // within reach of the fed frames: no seek
  EXPECT_EQ(source->seeks.size(), 1u);
  EXPECT_EQ(source->framesRead - start, 450u);
}

TEST_F(AudioTrack, AStreamThatRefusesSeeksPlaysOnFromWhereItIs) {
  source->seekable = false;
  A *track = BuildTrack("<seek_pos value=\"2\"/>");
  ASSERT_NE(track, nullptr);
  Progress(track, A::seekStream, 0);
  EXPECT_EQ(source->seeks, (std::vector<int64_t>{2000}));
  EXPECT_EQ(track->GetSamplesFed(), 2100);
  // The stream gave its first frames: it could not go to 2 s.
  ASSERT_GE(audio.output.bytes.size(), 8u);
  EXPECT_EQ(audio.output.Samples()[2], 1);
}

TEST_F(AudioTrack, PauseStopAndANewSourceDriveTheOutput) {
  auto other = std::make_shared<PcmSource>();
  other->frames = 500;
  AddSound(L"other", other);
  A *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  Progress(track, A::seekStream, 0);
  track->SetBooleanValue(A::indexPause, true);
  Progress(track, A::seekStream, 1);
  Progress(track, A::seekStream, 2);
  track->SetBooleanValue(A::indexPause, false);
  Progress(track, A::seekStream, 3);
  EXPECT_EQ(audio.output.calls, (std::vector<std::string>{"open", "prepare", "play", "pause", "restart"}));

  // A new source while playing closes the output; the next frame starts the new media at the
  // clock's position.
  track->SetStringValue(A::indexMediaSource, L"other");
  EXPECT_FALSE(track->IsStarted());
  EXPECT_FALSE(track->IsOutputOpen());
  EXPECT_EQ(audio.output.calls.back(), "close");
  EXPECT_EQ(source->streamsGiven, 1);
  Progress(track, A::seekStream, 4);
  EXPECT_TRUE(track->IsOutputOpen());
  EXPECT_DOUBLE_EQ(track->GetMediaLength(), 0.5);
  EXPECT_EQ(other->seeks, (std::vector<int64_t>{67}));

  // "StopItem" closes it and drops what was queued.
  audio.output.acceptLimit = 0;
  Progress(track, A::seekStream, 5);
  track->OnExtendNotify(L"StopItem", nullptr, nullptr, nullptr);
  EXPECT_FALSE(track->IsOutputOpen());
  EXPECT_EQ(audio.output.calls.back(), "close");
}

TEST_F(AudioTrack, AnOutputThatTakesNothingKeepsOnlyTheNewestTwoSecondsQueued) {
  source->frames = 100000;
  const struct {
    const char *name;
    double pitch;
  } rows[] = {{"as recorded", 1}, {"resampled", 0.5}};
  for (const auto &row : rows) {
    audio.output.acceptLimit = 0;
    audio.output.bytes.clear();
    A *track = BuildTrack("<pitch value=\"" + std::to_string(row.pitch) + "\"/>");
    ASSERT_NE(track, nullptr) << row.name;
    for (int frame = 0; frame <= 600; ++frame) Progress(track, A::seekStream, frame);  // ten seconds
    // 1000 stereo 16-bit frames a second.
    EXPECT_LE(track->GetQueuedBytes(), 2u * 1000 * 4) << row.name;
    EXPECT_GT(track->GetQueuedBytes(), 0u) << row.name;
    if (row.pitch != 1) continue;
    // The next frame feeds to frame 10217: the output gets the two seconds before that.
    audio.output.acceptLimit = UINT64_MAX;
    Progress(track, A::seekStream, 601);
    ASSERT_EQ(audio.output.Samples().size(), 2u * 2000);
    EXPECT_EQ(audio.output.Samples()[0], 8217);
    EXPECT_EQ(audio.output.Samples()[1], -8217);
    EXPECT_EQ(track->GetQueuedBytes(), 0u);
  }
}

TEST_F(AudioTrack, AnUnusableFormatOrNoOutputPlaysNothing) {
  const struct {
    const char *name;
    MovenaGL::MGLSoundFormat format;
    bool fails;
  } rows[] = {
      {"query fails", {0, 1000, 2, 16}, true}, {"no channels", {0, 1000, 0, 16}, false},
      {"no frequency", {0, 0, 2, 16}, false},  {"12-bit", {0, 1000, 2, 12}, false},
      {"huge frame", {0, 1000, 4096, 32}, false},
  };
  A *track = BuildTrack();
  ASSERT_NE(track, nullptr);
  for (const auto &row : rows) {
    source->format = row.format;
    source->formatFails = row.fails;
    track->StartMedia(0);
    track->ProgressMedia(0.5);
    EXPECT_TRUE(audio.output.opened.empty()) << row.name;
    EXPECT_TRUE(audio.output.bytes.empty()) << row.name;
  }
  source->formatFails = true;
  EXPECT_EQ(track->GetMediaLength(), 0);

  // Without a platform factory the output stays closed: the stream still seeks.
  source->format = {0, 1000, 2, 16};
  source->formatFails = false;
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
  track->StartMedia(1);
  EXPECT_FALSE(track->IsOutputOpen());
  EXPECT_EQ(source->seeks.back(), 1000);
  EXPECT_EQ(source->framesRead, 0u);
}

}  // namespace

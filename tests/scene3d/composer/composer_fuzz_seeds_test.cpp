// Seeds of the track fuzz target, written by the tracks' own writer: one element of each kind
// of track, with and without its frame table, each of which must read back with its keyframes.
// RUXAL_WRITE_COMPOSER_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/composer_tracks/ (files
// named gen_*); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Key;
using composer_test::Make;
using composer_test::ReadTrack;
using composer_test::SequencerPtr;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;

// Does nothing unless the variable is exactly 1, so an ordinary test run checks the round trips
// and leaves the source tree alone. A failed open ends just this function, because ASSERT_NE
// returns from the function it stands in; the calling test goes on.
void WriteSeed(const std::string &name, const std::string &text) {
  const char *flag = std::getenv("RUXAL_WRITE_COMPOSER_FUZZ_SEEDS");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path =
      std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/composer_tracks/gen_" + name;
  // Binary mode keeps the bytes as given, with no line end conversion on any platform.
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
}

TEST(ComposerFuzzSeeds, EveryTrackKindWritesAnElementThatReadsBack) {
  // value0 goes to the first and last keyframe, value1 to the middle one. The probe is carried
  // along as an extra attribute and holds value texts in awkward forms, such as 4294967297, which
  // doesn't fit in 32 bits, or numbers with commas or missing components.
  struct Row {
    const char *name;
    int32_t type;
    int32_t interpolation;  // -1: the factory's
    const char *value0, *value1, *probe;
  } rows[] = {
      {"matrix", 0, -1, "1 0 0 0 1 0 0 0 1", "0 -1 0 1 0 0 0 0 1", "1 2 3 4 5 6 7 8 9"},
      {"position_spline", 1, -1, "0 0 0", "1 2 3", "1,2,3"},
      {"direction_bezier", 2, 4, "0 0 0", "4 0 1", "-5"},
      {"rotation", 4, -1, "1 0 0 0 1 0 0 0 1", "1 0 0 0 0 -1 0 1 0", "true"},
      {"scalar_spline", 6, 3, "0.5", "-2", " + 7 "},
      {"integer", 7, -1, "-3", "9", "4294967297"},
      {"boolean", 8, -1, "true", "false", "True"},
      {"vector4", 14, -1, "1 2 3 4", "5 6 7 8", "0 0"},
      {"selector", 9, -1, "open", "閉じる", ""},
      {"command", 10, -1, "pause", "jump 10", "let x"},
      {"pose", 11, -1, "walk", "run,0.500", "walk,1.000,run,2.000,0.500"},
  };
  for (const Row &row : rows) {
    SequencerPtr track = Make(row.type);
    ASSERT_NE(track, nullptr) << row.name;
    // Chosen while the track is still empty, before keyframes and values go in.
    if (row.interpolation >= 0) track->SetInterpolation(row.interpolation);
    track->InsertKeyFrame(0, Key(0, 1, 0.5f));
    track->InsertKeyFrame(1, Key(12, 0, 1, 1));
    track->InsertKeyFrame(2, Key(30));
    // With interpolation 4 each keyframe takes three value slots, so the keyframes' own values sit
    // at 0, 3 and 6 instead of 0, 1 and 2.
    const int64_t step = row.interpolation == 4 ? 3 : 1;
    track->ParseValueText(row.type, 0, composer_test::Text(row.value0));
    track->ParseValueText(row.type, step, composer_test::Text(row.value1));
    track->ParseValueText(row.type, 2 * step, composer_test::Text(row.value0));
    // Runs after the last value is parsed, so the frame values agree with the keyframes when the
    // track is written.
    track->UpdateAllFrameValues();
    for (bool withTable : {false, true}) {
      SSystem::SXMLDocument element;
      element.SetTag(L"track");
      element.SetAttrString(L"probe", composer_test::Text(row.probe).GetWideCharArray());
      track->WriteXML(element, row.type, withTable);
      const std::string xml = XmlText(element);
      SequencerPtr back = ReadTrack(row.type, xml);
      // The count must hold with and without the table, and the probe attribute must not disturb
      // the reading.
      EXPECT_EQ(back->GetKeyFrameCount(), 3u) << row.name << ": " << xml;
      WriteSeed(std::string(row.name) + (withTable ? "_table" : ""), xml);
    }
  }
  // A pose track whose keyframe holds a blend baked into its stock.
  {
    SequencerPtr track = Make(S3DSceneComposer::typePose);
    MovenaGL::S3DModelPose a, b;
    // The two poses have entries of different names, so the blend can't be expressed by either of
    // them alone.
    a.AddAnimationEntry(L"arm", MovenaGL::S3DModelPose::AnimationEntry{});
    b.AddAnimationEntry(L"leg", MovenaGL::S3DModelPose::AnimationEntry{});
    track->InsertKeyFrame(0, Key(0));
    track->InsertKeyFrame(1, Key(10));
    // Mixes both poses half and half in the first keyframe; the second keyframe is left as
    // inserted.
    track->SetPoseValue(0, S3DSceneComposer::PoseValue{&a, &b, 0, 0.5, 0.5});
    SSystem::SXMLDocument element;
    element.SetTag(L"track");
    element.SetAttrString(L"probe", L"x,0.25,y,1,0.5");
    track->WriteXML(element, S3DSceneComposer::typePose, false);
    const std::string xml = XmlText(element);
    SequencerPtr back = ReadTrack(S3DSceneComposer::typePose, xml);
    ASSERT_EQ(back->GetKeyFrameCount(), 2u) << xml;
    // The track read back has never been given a or b, so a pose here can only come from the
    // element itself.
    EXPECT_NE(back->GetPoseValue(0).poseA, nullptr) << xml;
    WriteSeed("pose_stock", xml);
  }
  // Written by hand and not read back here. The keyframes are 4294967295 frames apart, more than a
  // signed 32-bit difference can hold, and the sequence claims a duration of 2000000000 while
  // listing two values.
  WriteSeed("far_apart", "<track><keyframe frame=\"-2147483648\" value=\"1\"/>"
                         "<keyframe frame=\"2147483647\" value=\"2\"/>"
                         "<sequence duration=\"2000000000\" first_frame=\"5\">1 / 2 / </sequence>"
                         "</track>");
}

}  // namespace

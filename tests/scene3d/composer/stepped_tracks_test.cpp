/*
 * Tests tracks that are evaluated by frame: scalar ones, which fill a table with one entry per
 * whole frame and blend between entries, and integer, boolean and vector ones. The tables draw on
 * one memory budget shared between tracks, and a scalar track that gets no table falls back on its
 * own value, the one stored at index -1. Scalar builds tracks from pairs of frame and value, while
 * ReadTrack and WriteXML take them through XML.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene3d/composer/sequencer/s3d_frame_table_budget.h"
#include "scene3d/composer/sequencer/s3d_scalar_sequencer.h"
#include "scene3d/composer/sequencer/s3d_vector_x_sequencer.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Ease;
using composer_test::Key;
using composer_test::Make;
using composer_test::ReadTrack;
using composer_test::SequencerPtr;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;

// Gives each keyframe the same speed on its way in and out. In the rows below, speed 1 makes a
// straight line and speed 0 a curve that eases at both ends.
SequencerPtr Scalar(std::initializer_list<std::pair<int32_t, double>> keys, float speed) {
  SequencerPtr track = Make(S3DSceneComposer::typeScalar);
  uint32_t k = 0;
  for (const auto &key : keys) {
    // The keyframe has to exist before its value can be set, as the value is addressed by the
    // keyframe's index; k moves on after the second call.
    track->InsertKeyFrame(k, Key(key.first, speed, speed));
    track->SetRealValue(k++, key.second);
  }
  return track;
}

TEST(SteppedTracks, ScalarTrackBlendsItsTableBetweenWholeFrames) {
  struct Row {
    float speed;
    double frame, value;
  } rows[] = {{1, 5, 0.5},  {1, 2.25, 0.225}, {1, -3, 0}, {1, 12, 1},
              {0, 5, 0.5},  {0, 2, 0.104},    {0, 2.5, (Ease(0.2) + Ease(0.3)) / 2}};
  for (const Row &row : rows) {
    SequencerPtr track = Scalar({{0, 0}, {10, 1}}, row.speed);
    EXPECT_NEAR(track->GetFrameScalar(row.frame), row.value, 1e-12)
        << "speed " << row.speed << " frame " << row.frame;
  }
}

TEST(SteppedTracks, ScalarTrackWithoutTwoKeyFramesGivesItsOwnValue) {
  SequencerPtr none = Scalar({}, 0);
  none->SetRealValue(-1, 3.5);
  SequencerPtr one = Scalar({{4, 9}}, 0);
  one->SetRealValue(-1, 3.5);
  // Frames far apart: no table, and no allocation of billions of entries.
  SequencerPtr far = Scalar({{0, 1}, {INT32_MAX, 2}}, 0);
  far->SetRealValue(-1, 3.5);
  for (S3DSceneComposer::Sequencer *track : {none.get(), one.get(), far.get()}) {
    // Frame 4 is where the single keyframe sits with value 9, yet the track's own 3.5 is expected
    // there too.
    for (double f : {-10.0, 4.0, 1e6}) EXPECT_EQ(track->GetFrameScalar(f), 3.5) << f;
  }
  EXPECT_FALSE(static_cast<S3DSceneComposer::ScalarSequencer *>(far.get())->IsTableValid());
}

// Each 65536-frame scalar table takes 512 KiB; the budget holds two of them.
TEST(SteppedTracks, FrameTablesTogetherStayWithinTheBudget) {
  constexpr uint64_t kTableBytes = uint64_t{65536} * sizeof(double);
  // The count spans the whole process, so the budget is set relative to what is already in use,
  // and the test does not depend on tables alive elsewhere.
  const uint64_t baseline = MovenaGL::FrameTableBytesInUse();
  const uint64_t previous = MovenaGL::SetFrameTableBudget(baseline + 2 * kTableBytes);
  auto table = [](const SequencerPtr &track) {
    return static_cast<S3DSceneComposer::ScalarSequencer *>(track.get())->IsTableValid();
  };
  {
    // The tracks live in an inner scope so that their tables are freed before the final count is
    // taken.
    std::vector<SequencerPtr> tracks;
    for (int i = 0; i < 4; ++i) {
      // Frames 0 and 65535 are both included, which makes 65536 entries.
      tracks.push_back(Scalar({{0, 0}, {65535, 1}}, 1));
      tracks.back()->SetRealValue(-1, 3.5);
      // Past the budget a track evaluates as one without a table: its own value.
      EXPECT_NEAR(tracks.back()->GetFrameScalar(16383.75), i < 2 ? 0.25 : 3.5, 1e-9)
          << "track " << i;
      EXPECT_EQ(table(tracks.back()), i < 2) << "track " << i;
    }
    EXPECT_EQ(MovenaGL::FrameTableBytesInUse(), baseline + 2 * kTableBytes);

    // A table read from a file is held to the same budget.
    SequencerPtr read = ReadTrack(S3DSceneComposer::typeScalar,
                                  "<t><sequence duration=\"65536\">1 / 2</sequence></t>");
    EXPECT_FALSE(table(read));

    // Freeing a table gives its bytes back: a track left without one builds it now.
    tracks[0].reset();
    EXPECT_NEAR(tracks[2]->GetFrameScalar(49151.25), 0.75, 1e-9);
    EXPECT_EQ(tracks[3]->GetFrameScalar(49151.25), 3.5);
    EXPECT_TRUE(table(tracks[2]));
    EXPECT_FALSE(table(tracks[3]));
    // A rebuild in place does not count its old table twice.
    tracks[1]->SetRealValue(1, 2);
    EXPECT_NEAR(tracks[1]->GetFrameScalar(32767.5), 1, 1e-9);
    EXPECT_TRUE(table(tracks[1]));
  }
  EXPECT_EQ(MovenaGL::FrameTableBytesInUse(), baseline);
  // The budget is shared by the whole process, so the earlier limit is put back for the tests that
  // follow.
  MovenaGL::SetFrameTableBudget(previous);
}

TEST(SteppedTracks, ScalarTableFollowsEditsAndRepeatedFrames) {
  SequencerPtr track = Scalar({{0, 0}, {10, 1}, {20, 3}}, 1);
  EXPECT_NEAR(track->GetFrameScalar(15), 2, 1e-12);
  // Keyframes 10 and 20 remain. Frame 5 now lies before the first of them and holds its value 1,
  // where the old table had 0.5.
  track->RemoveKeyFrame(0);
  EXPECT_NEAR(track->GetFrameScalar(5), 1, 1e-12) << "rebuilt from the two left";
  EXPECT_NEAR(track->GetFrameScalar(15), 2, 1e-12);

  // Two keyframes on frame 10: the earlier value on the frame, the later one after it.
  SequencerPtr repeated = Scalar({{0, 0}, {10, 1}, {10, 5}, {20, 5}}, 1);
  EXPECT_NEAR(repeated->GetFrameScalar(10), 1, 1e-12);
  EXPECT_NEAR(repeated->GetFrameScalar(11), 5, 1e-12);
  EXPECT_NEAR(repeated->GetFrameScalar(5), 0.5, 1e-12);
  // As splines: one run up to the first keyframe on frame 10, the next from the second.
  repeated->SetInterpolation(S3DSceneComposer::Sequencer::interpolationSpline);
  repeated->UpdateAllFrameValues();
  const struct {
    double frame, value;
  } splineRows[] = {{5, 0.5}, {10, 1}, {11, 5}, {15, 5}, {20, 5}};
  for (const auto &row : splineRows) {
    EXPECT_NEAR(repeated->GetFrameScalar(row.frame), row.value, 1e-12) << "spline, frame " << row.frame;
  }
}

TEST(SteppedTracks, ScalarSplineRunsEndAtCorners) {
  // 0, 10, 0 | 0, 5, 0 at frames 0 .. 40: the same hand-worked runs as the vector track.
  SequencerPtr track = Make(S3DSceneComposer::typeScalar);
  track->SetInterpolation(S3DSceneComposer::Sequencer::interpolationSpline);
  const double ys[] = {0, 10, 0, 5, 0};
  for (uint32_t k = 0; k < 5; ++k) {
    // The 1 passed for the middle keyframe marks it as a corner, so the spline is split at frame
    // 20 and neither half bends the other.
    track->InsertKeyFrame(k, Key(10 * k, 1, 1, k == 2 ? 1u : 0u));
    track->SetRealValue(k, ys[k]);
  }
  // For the run 0, 10, 0 the curvature at the middle point is -30 per squared interval, so halfway
  // the spline lies 30 / 16 = 1.875 above the chord's 5: 6.875. The second run is half as high and
  // gives 3.4375.
  const struct {
    double frame, value;
  } rows[] = {{5, 6.875}, {10, 10}, {20, 0}, {25, 3.4375}, {35, 3.4375}, {40, 0}};
  for (const auto &row : rows) {
    EXPECT_NEAR(track->GetFrameScalar(row.frame), row.value, 1e-9) << row.frame;
  }
}

TEST(SteppedTracks, ScalarTableWrittenOrNotReadsBackTheSameCurve) {
  // With the table built, its values are written into the sequence element; without it the element
  // stays empty. In both cases the track read back has to follow the same curve.
  for (bool built : {true, false}) {
    SequencerPtr track = Scalar({{-2, 0.5}, {6, -1.25}}, 0);
    if (built) track->UpdateAllFrameValues();
    SSystem::SXMLDocument out;
    out.SetTag(L"t");
    track->WriteXML(out, S3DSceneComposer::typeScalar, true);
    const std::string xml = XmlText(out);
    const SSystem::SXMLDocument *sequence =
        out.FindElement(SSystem::SXMLDocument::xmlTag, L"sequence");
    ASSERT_NE(sequence, nullptr) << xml;
    EXPECT_EQ(sequence->GetChildCount() == 0, !built) << xml;
    SequencerPtr back = ReadTrack(S3DSceneComposer::typeScalar, xml);
    // The range goes two frames past either end, and steps of 0.75 fall mostly between whole
    // frames, so held ends and blending are both covered.
    for (double f = -4; f <= 8; f += 0.75) {
      EXPECT_NEAR(back->GetFrameScalar(f), track->GetFrameScalar(f), 1e-9) << built << " " << f;
    }
  }
  // Three entries from first_frame 1 on cover frames 1, 2 and 3. If the bad token were dropped
  // instead of counted, 2.5 would move to frame 2.
  SequencerPtr partly = ReadTrack(S3DSceneComposer::typeScalar,
                                  "<t><sequence duration=\"3\" first_frame=\"1\">"
                                  "1.5 / x / 2.5</sequence></t>");
  EXPECT_EQ(partly->GetFrameScalar(1), 1.5);
  EXPECT_EQ(partly->GetFrameScalar(2), 0) << "a token that does not parse uses up its entry";
  EXPECT_EQ(partly->GetFrameScalar(3), 2.5);
}

TEST(SteppedTracks, BezierModeKeepsOneValueAKeyFrameOnNonVectorTracks) {
  // Indices 0 and 1 must be the two keyframes' own values, with no room taken by handles between
  // them. With speeds of 1, halfway is the plain mean, 3.
  SequencerPtr track = ReadTrack(S3DSceneComposer::typeScalar,
                                 "<t interpolation=\"bezier\">"
                                 "<keyframe frame=\"0\" value=\"2\" in_speed=\"1\" out_speed=\"1\"/>"
                                 "<keyframe frame=\"10\" value=\"4\" in_speed=\"1\" out_speed=\"1\"/>"
                                 "<default value=\"-1\"/></t>");
  EXPECT_EQ(track->GetRealValue(0), 2);
  EXPECT_EQ(track->GetRealValue(1), 4);
  EXPECT_NEAR(track->GetFrameScalar(5), 3, 1e-12);
  SSystem::SXMLDocument out;
  out.SetTag(L"t");
  track->WriteXML(out, S3DSceneComposer::typeScalar, false);
  const std::string xml = XmlText(out);
  EXPECT_EQ(xml.find("handle"), std::string::npos) << xml;
  SequencerPtr back = ReadTrack(S3DSceneComposer::typeScalar, xml);
  EXPECT_EQ(back->GetRealValue(1), 4) << xml;
  EXPECT_EQ(back->GetRealValue(-1), -1) << xml;
}

TEST(SteppedTracks, IntegerAndBooleanValuesHoldUntilTheNextKeyFrame) {
  SequencerPtr integer = ReadTrack(S3DSceneComposer::typeInteger,
                                   "<t><keyframe frame=\"0\" value=\"5\"/>"
                                   "<keyframe frame=\"10\" value=\"7\"/></t>");
  SequencerPtr boolean = ReadTrack(S3DSceneComposer::typeBoolean,
                                   "<t><keyframe frame=\"0\" value=\"true\"/>"
                                   "<keyframe frame=\"10\" value=\"false\"/></t>");
  // A value holds up to but not including the next keyframe, so 9.99 still gives 5. The frames of
  // plus and minus 1e300 lie far outside the range of an int32_t, so they cannot simply be
  // converted to one.
  struct Row {
    double frame;
    int32_t integer;
    bool boolean;
  } rows[] = {{-1, 5, true},  {0, 5, true},     {9.99, 5, true}, {10, 7, false},
              {1000, 7, false}, {-1e300, 5, true}, {1e300, 7, false}};
  for (const Row &row : rows) {
    EXPECT_EQ(integer->GetFrameInteger(row.frame), row.integer) << row.frame;
    EXPECT_EQ(boolean->GetFrameBoolean(row.frame), row.boolean) << row.frame;
  }
  // One keyframe, looked up after it: the search ends one past the last keyframe.
  SequencerPtr single = Make(S3DSceneComposer::typeInteger);
  single->InsertKeyFrame(0, Key(3));
  single->SetIntegerValue(0, 11);
  // The keyframe's 11 has to win over the track's own -4 on both sides of it, unlike a scalar
  // track, which gives its own value when it has just one keyframe.
  single->SetIntegerValue(-1, -4);
  EXPECT_EQ(single->GetFrameInteger(50), 11);
  EXPECT_EQ(single->GetFrameInteger(-50), 11);
  SequencerPtr empty = Make(S3DSceneComposer::typeBoolean);
  empty->SetBooleanValue(-1, true);
  EXPECT_TRUE(empty->GetFrameBoolean(2));
}

TEST(SteppedTracks, VectorListTrackRoundsTheFrameAndChecksTheBufferSize) {
  SequencerPtr track = Make(S3DSceneComposer::typeVector4);
  track->InsertKeyFrame(0, Key(-10, 1, 1));
  track->InsertKeyFrame(1, Key(10, 1, 1));
  const double a[4] = {-10, 0, 0, 1}, b[4] = {10, 0, 0, 1};
  EXPECT_EQ(track->SetValue(0, a, sizeof a), 32u);
  EXPECT_EQ(track->SetValue(1, b, sizeof b), 32u);
  // The line runs from -10 to 10 over the same frames, so x equals the frame used. 4.5 becomes 5
  // and -0.5 becomes -1: halves round away from zero. Frames past the ends hold the end values.
  struct Row {
    double frame, x;
  } rows[] = {{4.5, 5}, {-0.5, -1}, {4.4, 4}, {-20, -10}, {20, 10}, {10, 10}};
  for (const Row &row : rows) {
    double out[4] = {};
    EXPECT_EQ(track->GetFrameValue(out, sizeof out, row.frame), 32u);
    EXPECT_NEAR(out[0], row.x, 1e-12) << row.frame;
    EXPECT_EQ(out[3], 1) << row.frame;
  }
  // A vector of four doubles takes exactly 32 bytes. A buffer that is shorter or longer is refused
  // with 0 before anything is copied, which the untouched sevens show; the 40 claimed here is more
  // than the array holds.
  double wrong[4] = {7, 7, 7, 7};
  EXPECT_EQ(track->GetFrameValue(wrong, 16, 0), 0u);
  EXPECT_EQ(track->GetValue(wrong, 40, 0), 0u);
  EXPECT_EQ(track->SetValue(0, wrong, 24), 0u);
  for (double v : wrong) EXPECT_EQ(v, 7);
  double first[4] = {};
  track->GetValue(first, sizeof first, 0);
  EXPECT_EQ(first[0], -10) << "a refused write changes nothing";

  EXPECT_TRUE(S3DSceneComposer::IsSequencerOfType(S3DSceneComposer::typeVector4, track.get()));
  EXPECT_FALSE(S3DSceneComposer::IsSequencerOfType(S3DSceneComposer::typeVector2, track.get()));
  // Without keyframes the track gives its default value at every frame: 16 doubles, 128 bytes.
  SequencerPtr matrix4 = ReadTrack(S3DSceneComposer::typeMatrix4,
                                   "<t><default value=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"/></t>");
  double m[16] = {};
  EXPECT_EQ(matrix4->GetFrameValue(m, sizeof m, 3), 128u);
  EXPECT_EQ(m[15], 1);
}

}  // namespace

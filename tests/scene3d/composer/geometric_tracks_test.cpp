/*
 * Checks how matrix, rotation and vector tracks turn keyframes into values at a frame, and how
 * spline curves are built for them. A track is filled by inserting keyframes and then setting a
 * value per index, with index -1 for the track's own default. Values come either from the
 * keyframes or from a table with one entry per frame that UpdateAllFrameValues builds, and the two
 * ways can differ between whole frames. Editing a track makes its table out of date, so tests that
 * need the table rebuild it after the last change. Expected numbers are worked out independently
 * of the tracks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "scene3d/composer/sequencer/s3d_matrix_sequencer.h"
#include "scene3d/composer/sequencer/s3d_rotation_sequencer.h"
#include "scene3d/composer/sequencer/s3d_spline_curve.h"
#include "scene3d/composer/sequencer/s3d_vector_sequencer.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Ease;
using composer_test::Key;
using composer_test::Make;
using composer_test::ReadTrack;
using composer_test::SequencerPtr;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;
using Matrix3 = S3DSceneComposer::Matrix3;
using Vector3 = S3DSceneComposer::Vector3;

Vector3 Vec(double x, double y = 0, double z = 0) {
  Vector3 v;
  v.v[0] = x, v.v[1] = y, v.v[2] = z;
  return v;
}

// Quaternion (cos a/2, 0, 0, sin a/2) as the matrix a rotation track is given.
Matrix3 AboutZ(double angle) {
  // Only the four elements of the x-y block are set; the others keep what Matrix3 starts with,
  // which must be the identity. Element 3 is the sine of the angle, which later tests read back to
  // measure a rotation.
  Matrix3 m;
  m.m[0] = std::cos(angle), m.m[1] = -std::sin(angle);
  m.m[3] = std::sin(angle), m.m[4] = std::cos(angle);
  return m;
}

// Each pair is a frame and a speed, and the speed is used for both sides of the keyframe. Values
// are left as inserted, identity for matrices and zero for vectors, so a test usually sets only
// the second one.
SequencerPtr Track(int32_t type, std::initializer_list<std::pair<int32_t, float>> keys) {
  SequencerPtr track = Make(type);
  uint32_t k = 0;
  for (const auto &key : keys) track->InsertKeyFrame(k++, Key(key.first, key.second, key.second));
  return track;
}

TEST(GeometricTracks, MatrixTrackEasesElementByElementWithOrWithoutItsTable) {
  Matrix3 m;
  // The elements 10 to 18 are all different and none equals its identity counterpart, so a swapped
  // or skipped element shows up.
  for (int i = 0; i < 9; ++i) m.m[i] = 10 + i;
  // With speeds 0 the progress t is eased as 3t^2 - 2t^3: at frame 2 of 10, t = 0.2 gives 0.12 -
  // 0.016 = 0.104. With speeds 1 it stays linear, 0.2. Frame 4.5 is taken as frame 5, and frames
  // outside the keyframes hold the nearest end.
  struct Row {
    const char *name;
    float speed;
    double frame;
    double weight;  // of M over the identity
  } rows[] = {
      {"speeds 0, middle", 0, 5, 0.5},      {"speeds 0, frame 2", 0, 2, 0.104},
      {"speeds 1, frame 2", 1, 2, 0.2},     {"before the first", 0, -3, 0},
      {"after the last", 0, 40, 1},         {"4.5 rounds up", 0, 4.5, Ease(0.5)},
  };
  for (const Row &row : rows) {
    for (bool withTable : {true, false}) {
      SequencerPtr track = Track(S3DSceneComposer::typeMatrix, {{0, row.speed}, {10, row.speed}});
      track->SetMatrixValue(1, m);
      // Both ways of evaluation must agree, so the same rows run once with the table and once
      // directly from the keyframes.
      if (withTable) track->UpdateAllFrameValues();
      const Matrix3 out = track->GetFrameMatrix(row.frame);
      for (int i = 0; i < 9; ++i) {
        // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix.
        const double identity = i % 4 == 0 ? 1 : 0;
        EXPECT_NEAR(out.m[i], (1 - row.weight) * identity + row.weight * m.m[i], 1e-12)
            << row.name << (withTable ? " (table)" : " (keyframes)") << " element " << i;
      }
    }
  }
}

TEST(GeometricTracks, HalfFramesRoundForMatricesAndBlendForRotationsAndVectors) {
  // Keyframes at -10 and 10 with speeds 0: value(f) follows the ease of (f + 10) / 20.
  auto weightAt = [](double f) { return Ease((f + 10) / 20); };
  SequencerPtr matrix = Track(S3DSceneComposer::typeMatrix, {{-10, 0}, {10, 0}});
  Matrix3 two;
  for (double &e : two.m) e = 2;
  matrix->SetMatrixValue(1, two);
  matrix->UpdateAllFrameValues();
  SequencerPtr vector = Track(S3DSceneComposer::typeDirection, {{-10, 0}, {10, 0}});
  vector->SetVectorValue(1, Vec(20));
  SequencerPtr rotation = Track(S3DSceneComposer::typeRotation, {{-10, 0}, {10, 0}});
  rotation->SetMatrixValue(1, AboutZ(M_PI / 2));
  rotation->UpdateAllFrameValues();
  SequencerPtr untabled = Track(S3DSceneComposer::typeRotation, {{-10, 0}, {10, 0}});
  untabled->SetMatrixValue(1, AboutZ(M_PI / 2));  // evaluated from its keyframes
  // The pair of signs shows that halves round away from zero: 4.5 becomes 5 and -4.5 becomes -5,
  // while floor gives 4 and -5 as the lower neighbours.
  for (double x : {4.5, -4.5}) {
    const double rounded = x > 0 ? 5 : -5;
    const double low = std::floor(x), high = low + 1;
    EXPECT_NEAR(matrix->GetFrameMatrix(x).m[1], 2 * weightAt(rounded), 1e-12) << x;
    // The mean of the two neighbouring frames times 20. At 4.5 the eases of 0.7 and 0.75 are 0.784
    // and 0.84375, so x is 16.2775, which differs from the 16.875 of frame 5 alone.
    EXPECT_NEAR(vector->GetFrameVector(x).v[0],
                10 * (weightAt(low) + weightAt(high)), 1e-12) << x;
    // Both neighbouring frames turn about the same axis, so blending their rotations halfway gives
    // the mean of their angles, not the mean of their matrix elements.
    const double angle = M_PI / 2 * (weightAt(low) + weightAt(high)) / 2;
    EXPECT_NEAR(rotation->GetFrameMatrix(x).m[3], std::sin(angle), 1e-9) << x;
    // Without a table the rotation rounds to a whole frame as matrices do, so the two rotation
    // tracks differ at half frames.
    EXPECT_NEAR(untabled->GetFrameMatrix(x).m[3], std::sin(M_PI / 2 * weightAt(rounded)), 1e-9) << x;
  }
}

TEST(GeometricTracks, RotationsTakeTheShortArc) {
  // 170 degrees about z and about -z: their quaternions (w >= 0) have a negative dot product.
  // The short way passes the half turn; the long way would pass the identity.
  const double a = 170 * M_PI / 180;
  // For 170 and -170 degrees the dot product is cos 170, about -0.985, so one quaternion has to be
  // negated. The middle is then 180 degrees from either side. In the last row both ends are equal,
  // where a spherical blend that divides by the sine of the angle between them would get 0 / 0.
  struct Row {
    double from, to, middle;
  } rows[] = {{0.2, 1.0, 0.6}, {a, -a, M_PI}, {-a, a, M_PI}, {0.3, 0.3, 0.3}};
  for (const Row &row : rows) {
    SequencerPtr track = Track(S3DSceneComposer::typeRotation, {{0, 1}, {10, 1}});
    track->SetMatrixValue(0, AboutZ(row.from));
    track->SetMatrixValue(1, AboutZ(row.to));
    // The pass without the table has to come first, because both passes use the same track and the
    // table stays once it is built.
    for (bool withTable : {false, true}) {
      if (withTable) track->UpdateAllFrameValues();
      const Matrix3 mid = track->GetFrameMatrix(5);
      EXPECT_NEAR(mid.m[0], std::cos(row.middle), 1e-9) << row.from << (withTable ? " table" : "");
      EXPECT_NEAR(mid.m[3], std::sin(row.middle), 1e-9) << row.from << (withTable ? " table" : "");
      EXPECT_NEAR(mid.m[8], 1, 1e-9) << row.from;
    }
  }
}

TEST(GeometricTracks, OneVectorKeyFrameGivesTheDefault) {
  SequencerPtr track = Track(S3DSceneComposer::typeColor, {{5, 0}});
  track->SetVectorValue(0, Vec(1, 1, 1));
  // Index -1 addresses the default of the track. It wins even at frame 5, exactly on the only
  // keyframe, whose value is (1, 1, 1).
  track->SetVectorValue(-1, Vec(0.5, 0, 0));
  EXPECT_EQ(track->GetFrameVector(5).v[0], 0.5);
  EXPECT_EQ(track->GetFrameVector(5).v[1], 0);
}

TEST(GeometricTracks, SplineRunsEndAtCornerKeyFrames) {
  // x: 0, 10, 0 | 0, 5, 0 at frames 0 .. 40, the corner at 20. A natural spline through three
  // equally spaced points y0, y1, y0 has M1 = -3 (y1 - y0) / h^2 and its value a quarter of
  // the way is 0.6875 y1 (worked by hand).
  SequencerPtr track = Make(S3DSceneComposer::typePosition);
  const double xs[] = {0, 10, 0, 5, 0};
  // The fourth argument of Key marks the corner, here only on keyframe 2. Speeds of 1 keep the
  // progress linear, so frame 5 is truly a quarter of the run from 0 to 20.
  for (uint32_t k = 0; k < 5; ++k) {
    track->InsertKeyFrame(k, Key(10 * k, 1, 1, k == 2 ? 1u : 0u));
    track->SetVectorValue(k, Vec(xs[k], 0, -xs[k]));
  }
  // The first run peaks at 10, so its quarter points are 0.6875 * 10 = 6.875; the second peaks at
  // 5 and gives 3.4375. A single spline through all five points would not give these values. Frame
  // 50 holds the last point.
  struct Row {
    double frame, x;
  } rows[] = {{0, 0}, {5, 6.875}, {10, 10}, {15, 6.875}, {20, 0}, {25, 3.4375}, {30, 5},
              {35, 3.4375}, {40, 0}, {50, 0}};
  for (const Row &row : rows) {
    const Vector3 v = track->GetFrameVector(row.frame);
    EXPECT_NEAR(v.v[0], row.x, 1e-9) << row.frame;
    // z is the negative of x, so each component must get a spline of its own.
    EXPECT_NEAR(v.v[2], -row.x, 1e-9) << row.frame;
  }
}

TEST(GeometricTracks, SplineRunsSplitBeforeAKeyFrameOnThePreviousFrame) {
  // Frames 0, 10, 10, 20: one run through the first two keyframes, one through the last two.
  SequencerPtr track = Make(S3DSceneComposer::typePosition);
  // One spline over all four points would contain an interval of length zero. Split in two, each
  // run has two points and is a straight line: frame 5 gives 5, and frame 15 lies midway between
  // 20 and 30, which is 25.
  const int32_t frames[] = {0, 10, 10, 20};
  for (uint32_t k = 0; k < 4; ++k) {
    track->InsertKeyFrame(k, Key(frames[k], 1, 1));
    track->SetVectorValue(k, Vec(10.0 * k));
  }
  struct Row {
    double frame, x;
  } rows[] = {{0, 0}, {5, 5}, {10, 10}, {15, 25}, {20, 30}};  // frame 10 ends the first segment
  for (const Row &row : rows) EXPECT_NEAR(track->GetFrameVector(row.frame).v[0], row.x, 1e-9) << row.frame;
}

TEST(GeometricTracks, AnInsertedVectorKeyFrameStartsFromItsNeighbours) {
  // Linear: the mean of the slot at the index and the next one, else that slot, else zero.
  struct Row {
    const char *name;
    int64_t at;
    double x;
  } rows[] = {{"first", 0, 4}, {"middle", 1, 8}, {"last", 2, 10}, {"past the last", 3, 0}};
  for (const Row &row : rows) {
    SequencerPtr track = Make(S3DSceneComposer::typeDirection);
    track->InsertKeyFrame(0, Key(0, 1, 1));
    track->InsertKeyFrame(1, Key(10, 1, 1));
    track->InsertKeyFrame(2, Key(20, 1, 1));
    for (uint32_t k = 0; k < 3; ++k) track->SetVectorValue(k, Vec(2.0 + 4 * k));
    track->InsertKeyFrame(row.at, Key(30, 1, 1));
    EXPECT_EQ(track->GetVectorValue(std::min<int64_t>(row.at, 3)).v[0], row.x) << row.name;
  }
  // Bezier, before the first keyframe: three copies of that keyframe's point.
  SequencerPtr bezier = Make(S3DSceneComposer::typeDirection);
  bezier->SetInterpolation(S3DSceneComposer::Sequencer::interpolationBezier);
  bezier->InsertKeyFrame(0, Key(10, 1, 1));
  // A Bezier keyframe owns three slots: its point and then two handles towards the next keyframe.
  // The y values 0, 1 and 2 mark the slots, so copies of the point are recognised by y = 0.
  for (uint32_t s = 0; s < 3; ++s) bezier->SetVectorValue(s, Vec(5, s));
  bezier->InsertKeyFrame(0, Key(0, 1, 1));
  for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(bezier->GetVectorValue(s).v[1], 0) << s;
  EXPECT_EQ(bezier->GetVectorValue(2).v[0], 5);
  // The old slots have moved up by three, so the former slot 1 with y = 1 is now slot 4.
  EXPECT_EQ(bezier->GetVectorValue(4).v[1], 1);
}

TEST(GeometricTracks, SplineCurvesMatchTheNaturalSplineOnWindowsOfSix) {
  // Expected values: the natural spline's full system solved in exact fractions, offline.
  const double x[] = {0, 1, 3, 4, 7, 8, 10};
  const double y[] = {0, 2, 1, 5, 4, 0, 1};
  MovenaGL::S3DSplineCurve five;
  // The values come before their positions in the arguments. There is one segment per point:
  // segment s starts at point s, and the last one is the constant continuation.
  five.Build(y, x, 5);
  ASSERT_EQ(five.segments.size(), 5u);
  EXPECT_NEAR(five.segments[1].Evaluate(2.0), 0.997, 1e-12);
  EXPECT_EQ(five.segments[4].Evaluate(100), 4) << "the curve stays at the last value";

  MovenaGL::S3DSplineCurve six, direct;
  // The fixed solver for six points is held against the general one, so the two must stay
  // interchangeable.
  six.BuildNatural6(y, x);
  direct.BuildNatural(y, x, 6);
  for (uint32_t s = 0; s < 6; ++s) {
    for (double t : {0.0, 0.3, 0.9}) {
      // Positions are taken inside each segment. The last segment has no next point, so a width of
      // 1 is used for it.
      const double at = x[s] + t * (s < 5 ? x[s + 1] - x[s] : 1);
      EXPECT_NEAR(six.segments[s].Evaluate(at), direct.segments[s].Evaluate(at), 1e-9) << s;
    }
  }
  MovenaGL::S3DSplineCurve seven;
  // Seven points exceed one window of six, so the curve is pieced together from two overlapping
  // windows. It still has to pass through every point, but its values in between are not those of
  // one spline through all seven.
  seven.Build(y, x, 7);
  ASSERT_EQ(seven.segments.size(), 7u);
  for (uint32_t s = 0; s < 7; ++s) EXPECT_NEAR(seven.segments[s].Evaluate(x[s]), y[s], 1e-9) << s;
  EXPECT_NEAR(seven.segments[5].Evaluate(10), 1, 1e-9) << "the last piece ends on the point";
  // Segment 0 from the spline through points 0 .. 5, segments 4 and 5 from points 1 .. 6.
  EXPECT_NEAR(seven.segments[0].Evaluate(0.5), 1.295122663551402, 1e-12);
  EXPECT_NEAR(seven.segments[4].Evaluate(7.5), 1.8342175066312998, 1e-12);
  EXPECT_NEAR(seven.segments[5].Evaluate(9), -0.7173740053050398, 1e-12);
}

TEST(GeometricTracks, BezierInsertKeepsTheCurve) {
  SequencerPtr track = Make(S3DSceneComposer::typeDirection);
  track->SetInterpolation(S3DSceneComposer::Sequencer::interpolationBezier);
  track->InsertKeyFrame(0, Key(0, 1, 1));
  track->InsertKeyFrame(1, Key(10, 1, 1));
  // Two keyframes with three slots each. Only the first four shape the curve; the last two are the
  // handles of the end keyframe.
  ASSERT_EQ(static_cast<S3DSceneComposer::VectorSequencer *>(track.get())->GetSlotCount(), 6u);
  const Vector3 points[] = {Vec(0, 0, 0), Vec(3, 9, 0), Vec(7, -4, 1), Vec(10, 0, 2)};
  for (int i = 0; i < 4; ++i) track->SetVectorValue(i, points[i]);
  Vector3 before[100];
  // The curve is sampled before the insertion at 100 places from frame 0 to 9.9, fractional frames
  // included, and compared at the same places afterwards.
  for (int i = 0; i < 100; ++i) before[i] = track->GetFrameVector(i * 0.1);
  // Frame 5 is halfway, so the cubic is split at t = 0.5, where it passes through (5, 1.875,
  // 0.625). The handles on both sides have to be recomputed, or the two halves would leave the old
  // curve.
  track->InsertKeyFrame(1, Key(5, 1, 1));
  EXPECT_EQ(static_cast<S3DSceneComposer::VectorSequencer *>(track.get())->GetSlotCount(), 9u);
  for (int i = 0; i < 100; ++i) {
    const Vector3 after = track->GetFrameVector(i * 0.1);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(after.v[c], before[i].v[c], 1e-9) << i << " " << c;
  }
  // Removing a keyframe takes its three slots with it.
  track->RemoveKeyFrame(2);
  EXPECT_EQ(static_cast<S3DSceneComposer::VectorSequencer *>(track.get())->GetSlotCount(), 6u);
}

TEST(GeometricTracks, FrameTablesReadAndWriteAsSlashSeparatedEntries) {
  SequencerPtr shortTable = ReadTrack(
      S3DSceneComposer::typeDirection,
      "<t><sequence duration=\"3\" first_frame=\"4\">1 2 3 / 4 5 6</sequence></t>");
  // The table covers frames 4 to 6, but the text holds only two entries. The missing third one is
  // zero, and that is also what later frames are clamped to.
  EXPECT_EQ(shortTable->GetFrameVector(4).v[0], 1);
  EXPECT_EQ(shortTable->GetFrameVector(5).v[2], 6);
  EXPECT_EQ(shortTable->GetFrameVector(6).v[0], 0);
  EXPECT_EQ(shortTable->GetFrameVector(60).v[1], 0) << "clamped to the last entry";
  SequencerPtr empty = ReadTrack(S3DSceneComposer::typeDirection,
                                 "<t><sequence duration=\"2\"/></t>");
  // A duration without any text gives a table of zeros, not the absence of a table.
  EXPECT_EQ(empty->GetFrameVector(1).v[0], 0);

  for (int32_t type : {S3DSceneComposer::typeMatrix, S3DSceneComposer::typeRotation,
                       S3DSceneComposer::typeZoom}) {
    // Both ends count, so frames -2 to 3 make the six entries expected as the duration below.
    SequencerPtr track = Track(type, {{-2, 0}, {3, 0}});
    if (type == S3DSceneComposer::typeZoom) {
      track->SetVectorValue(1, Vec(1, 2, 3));
    } else {
      track->SetMatrixValue(1, AboutZ(0.5));
    }
    // Edited since its table was built: no table is written.
    SSystem::SXMLDocument stale;
    stale.SetTag(L"t");
    track->WriteXML(stale, type, true);
    // The element may be absent, or present without a duration and without text; both mean that no
    // outdated table was written.
    if (const SSystem::SXMLDocument *unbuilt = stale.FindElement(SSystem::SXMLDocument::xmlTag, L"sequence")) {
      EXPECT_EQ(unbuilt->GetAttrInteger(L"duration", -1), -1) << XmlText(stale);
      EXPECT_EQ(composer_test::Utf8(unbuilt->GetInnerText()), "") << XmlText(stale);
    }
    // The value was set after the keyframes were inserted, so the table has to be built again
    // before it can be written.
    track->UpdateAllFrameValues();
    SSystem::SXMLDocument out;
    out.SetTag(L"t");
    track->WriteXML(out, type, true);
    const std::string xml = XmlText(out);
    const SSystem::SXMLDocument *sequence = out.FindElement(SSystem::SXMLDocument::xmlTag,
                                                            L"sequence");
    ASSERT_NE(sequence, nullptr) << xml;
    EXPECT_EQ(sequence->GetAttrInteger(L"duration", 0), 6) << xml;
    EXPECT_EQ(sequence->GetAttrInteger(L"first_frame", 0), -2) << xml;
    const std::string text = composer_test::Utf8(sequence->GetInnerText());
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), " / ") << type;
    // Reading the table back alone gives the same values, frame by frame.
    SequencerPtr back = ReadTrack(type, xml);
    // The steps run from one frame before the table to one past it, which covers the clamping at
    // both ends and the half frames between entries. The tolerance is wider because the values
    // went through text.
    for (double f = -3; f <= 4; f += 0.5) {
      if (type == S3DSceneComposer::typeZoom) {
        EXPECT_NEAR(back->GetFrameVector(f).v[1], track->GetFrameVector(f).v[1], 1e-6) << f;
      } else {
        EXPECT_NEAR(back->GetFrameMatrix(f).m[3], track->GetFrameMatrix(f).m[3], 1e-6) << f;
      }
    }
  }
}

TEST(GeometricTracks, FarApartKeyFramesBuildNoTable) {
  for (int32_t type : {S3DSceneComposer::typeMatrix, S3DSceneComposer::typeDirection}) {
    SequencerPtr track = Track(type, {{0, 0}, {INT32_MAX, 0}});
    // From INT32_MIN to INT32_MAX there are 2^32 frames, a count that would wrap to 0 in 32 bits.
    // Such a span must be refused before anything is allocated for it.
    track->InsertKeyFrame(0, Key(INT32_MIN, 0, 0));
    track->UpdateAllFrameValues();
    if (type == S3DSceneComposer::typeMatrix) {
      EXPECT_FALSE(static_cast<S3DSceneComposer::MatrixSequencer *>(track.get())->IsTableValid());
      // Frame 1e12 does not fit in an int32_t, yet the value must still be the identity held by
      // the keyframes.
      EXPECT_EQ(track->GetFrameMatrix(1e12).m[0], 1);
    } else {
      track->SetVectorValue(-1, Vec(4));
      EXPECT_EQ(track->GetFrameVector(100).v[0], 4) << "a track without a table gives its own value";
    }
  }
  SequencerPtr huge = ReadTrack(S3DSceneComposer::typeDirection,
                                "<t><sequence duration=\"2000000000\">1 1 1 / </sequence>"
                                "<default value=\"2 2 2\"/></t>");
  // The refused table leaves no entries behind: the result is the default 2 and not the 1 from the
  // text. A negative duration falls back to the default in the same way.
  EXPECT_EQ(huge->GetFrameVector(0).v[0], 2);
  SequencerPtr negative = ReadTrack(S3DSceneComposer::typeDirection,
                                    "<t><sequence duration=\"-3\"/><default value=\"3 0 0\"/></t>");
  EXPECT_EQ(negative->GetFrameVector(0).v[0], 3);
}

TEST(GeometricTracks, KeyFramesInsertedOutOfOrderAreSortedBeforeTheTableIsBuilt) {
  // Descending frames at ascending indices: one ordering pass alone would leave them unsorted.
  for (int32_t type : {S3DSceneComposer::typeMatrix, S3DSceneComposer::typeDirection}) {
    SequencerPtr track = Make(type);
    // A single pass swapping neighbours would turn 30, 20, 10, 0 into 20, 10, 0, 30, which is
    // still out of order. Each value equals its frame, so a value separated from its keyframe by
    // the sorting would be noticed.
    const int32_t frames[] = {30, 20, 10, 0};
    for (uint32_t k = 0; k < 4; ++k) {
      track->InsertKeyFrame(k, Key(frames[k], 1, 1));
      Matrix3 m;
      m.m[1] = frames[k];
      // Both kinds of value are set on either track, and the check below reads only the kind that
      // fits the type.
      track->SetMatrixValue(k, m);
      track->SetVectorValue(k, Vec(frames[k]));
    }
    track->UpdateAllFrameValues();
    for (int32_t k = 0; k < 4; ++k) {
      S3DSceneComposer::Sequencer::KeyFrame keyframe;
      track->GetKeyFrame(k, keyframe);
      EXPECT_EQ(keyframe.frame, 10 * k) << type;
    }
    for (double f : {0.0, 5.0, 10.0, 25.0, 30.0}) {
      const double got = type == S3DSceneComposer::typeMatrix ? track->GetFrameMatrix(f).m[1]
                                                              : track->GetFrameVector(f).v[0];
      EXPECT_NEAR(got, f, 1e-12) << type << " at " << f;
    }
  }
}

TEST(GeometricTracks, DuplicatesAreDeepCopies) {
  SequencerPtr track = Track(S3DSceneComposer::typeDirection, {{0, 1}, {4, 1}});
  track->SetVectorValue(1, Vec(8));
  track->UpdateAllFrameValues();
  SequencerPtr copy(track->Duplicate());
  // The original is changed after the copy was made. Halfway between 0 and 8 the copy must still
  // give 4; shared values would give -4.
  track->SetVectorValue(1, Vec(-8));
  EXPECT_EQ(copy->GetFrameVector(2).v[0], 4);
  EXPECT_TRUE(copy->IsKindOf(BSL_RUNTIME_CLASS(S3DSceneComposer::VectorSequencer)));
  EXPECT_EQ(copy->GetInterpolation(), track->GetInterpolation());
}

}  // namespace

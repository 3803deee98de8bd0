/*
 * Checks keyframe tracks: how they are read from XML, kept in order, evaluated, written back and
 * made by type. Most tests build a track through ReadTrack or Make and look at it by index, where
 * keyframes and values share one numbering. The later tests use a scalar track that counts moves
 * and swaps, so that the cost of reading and sorting is held to a limit along with the result.
 * Reordering must carry each value along with its keyframe, and that is checked after every sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scene3d/composer/sequencer/s3d_matrix_sequencer.h"
#include "scene3d/composer/sequencer/s3d_scalar_sequencer.h"
#include "scene3d/composer/sequencer/s3d_vector_sequencer.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Key;
using composer_test::Make;
using composer_test::ReadTrack;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;
using Sequencer = S3DSceneComposer::Sequencer;

TEST(SequencerKeyFrames, ReadingSortsKeyFramesAndKeepsRepeatedFrames) {
  auto track = ReadTrack(S3DSceneComposer::typeDirection,
                         "<t interpolation=\"linear\">"
                         "<keyframe frame=\"20\" value=\"2 0 0\"/>"
                         "<keyframe frame=\"10\" value=\"1 0 0\"/>"
                         "<keyframe frame=\"20\" value=\"3 0 0\"/>"
                         "<keyframe frame=\"-5\" value=\"-1 0 0\"/>"
                         "</t>");
  // Nothing is merged: the two keyframes of frame 20 both count, which makes four.
  ASSERT_EQ(track->GetKeyFrameCount(), 4u);
  const struct {
    int32_t frame;
    double x;
  } expected[] = {{-5, -1}, {10, 1}, {20, 3}, {20, 2}};  // the later of frame 20 first
  for (uint32_t k = 0; k < 4; ++k) {
    Sequencer::KeyFrame keyframe;
    ASSERT_TRUE(track->GetKeyFrame(k, keyframe));
    EXPECT_EQ(keyframe.frame, expected[k].frame) << k;
    EXPECT_EQ(track->GetVectorValue(k).v[0], expected[k].x) << k;
  }
  // A second element read into the same track (a style's track, then the item's own): its
  // keyframe of a frame held already is read later, so it stands before both.
  SSystem::SXMLDocument document;
  // Indexes 0 and 1 keep frames -5 and 10. The two new keyframes go ahead of the old pair on frame
  // 20, so indexes 2 to 5 hold the values 5, 4, 3, 2.
  const SSystem::SXMLDocument *more = composer_test::FirstElement(
      document, "<t><keyframe frame=\"20\" value=\"4 0 0\"/><keyframe frame=\"20\" value=\"5 0 0\"/></t>");
  ASSERT_NE(more, nullptr);
  track->ReadXML(*more, S3DSceneComposer::typeDirection);
  const double frame20[] = {5, 4, 3, 2};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(track->GetVectorValue(2 + k).v[0], frame20[k]) << k;
  // Six keyframes make 5 the last index. Index -1 addresses the default in the value methods but
  // is no keyframe, so it is refused here just as 6 is.
  Sequencer::KeyFrame none;
  EXPECT_FALSE(track->GetKeyFrame(6, none));
  EXPECT_FALSE(track->GetKeyFrame(-1, none));
  EXPECT_FALSE(track->SetKeyFrame(6, none));
}

TEST(SequencerKeyFrames, KeyFrameAttributesReadWithTheirDefaults) {
  // Flag words may be split by a bar or a comma, a repeated word sets its bit once, and an unknown
  // word is skipped without losing the known ones. Missing or unreadable numbers read as 0.
  struct Row {
    const char *attributes;
    int32_t frame;
    uint32_t flags;
    float in, out;
  } rows[] = {
      {"frame=\"7\" flags=\"corner|corner\"", 7, 1, 0, 0},
      {"frame=\"7\" flags=\"corner,wobbly\"", 7, 1, 0, 0},
      {"frame=\"7\" flags=\"wobbly\"", 7, 0, 0, 0},
      {"in_speed=\"0.5\" out_speed=\"2\"", 0, 0, 0.5f, 2.0f},
      {"frame=\"x\" in_speed=\"q\"", 0, 0, 0, 0},
  };
  for (const Row &row : rows) {
    auto track = ReadTrack(S3DSceneComposer::typeMatrix,
                           std::string("<t><keyframe ") + row.attributes + "/></t>");
    Sequencer::KeyFrame k;
    ASSERT_TRUE(track->GetKeyFrame(0, k)) << row.attributes;
    EXPECT_EQ(k.frame, row.frame) << row.attributes;
    EXPECT_EQ(k.flags, row.flags) << row.attributes;
    EXPECT_EQ(k.in_speed, row.in) << row.attributes;
    EXPECT_EQ(k.out_speed, row.out) << row.attributes;
  }
}

TEST(SequencerKeyFrames, UnknownInterpolationKeepsTheFactoryModeAndWritesItBack) {
  // "cubic" names no known mode, so the track stays on the spline mode it was made with, and that
  // mode is what gets written.
  auto track = ReadTrack(S3DSceneComposer::typePosition, "<t interpolation=\"cubic\"/>");
  EXPECT_EQ(track->GetInterpolation(), Sequencer::interpolationSpline);
  SSystem::SXMLDocument out;
  out.SetTag(L"t");
  EXPECT_EQ(track->WriteXML(out, S3DSceneComposer::typePosition, false), 0u);
  EXPECT_NE(XmlText(out).find("interpolation=\"spline\""), std::string::npos) << XmlText(out);

  // 9 is a mode without a name. Writing must then remove the attribute already on the element,
  // since a leftover "linear" would be read back as the track's mode.
  track->SetInterpolation(9);
  SSystem::SXMLDocument odd;
  odd.SetTag(L"t");
  odd.SetAttrString(L"interpolation", L"linear");
  track->WriteXML(odd, S3DSceneComposer::typePosition, false);
  EXPECT_EQ(odd.FindAttribute(L"interpolation"), nullptr);
}

TEST(SequencerKeyFrames, OnlyADefaultGivesTheDefaultEverywhere) {
  auto track = ReadTrack(S3DSceneComposer::typeColor, "<t><default value=\"0.25 0.5 1\"/></t>");
  // Frames below zero, at zero, between whole frames and far out: with no keyframes there is no
  // range to leave.
  for (double frame : {-100.0, 0.0, 3.5, 1e9}) {
    const S3DSceneComposer::Vector3 v = track->GetFrameVector(frame);
    EXPECT_EQ(v.v[0], 0.25) << frame;
    EXPECT_EQ(v.v[2], 1) << frame;
  }
  auto matrix = ReadTrack(S3DSceneComposer::typeMatrix,
                          "<t><default value=\"2 0 0 0 2 0 0 0 2\"/></t>");
  // Index 4 is the middle of the nine numbers, the second 2 on the diagonal.
  EXPECT_EQ(matrix->GetFrameMatrix(12).m[4], 2);
}

TEST(SequencerKeyFrames, ASequenceChildIsKeptBesideKeyFrames) {
  // The keyframes alone would give x = 0 .. 10; the file's table says otherwise.
  auto track = ReadTrack(S3DSceneComposer::typeDirection,
                         "<t><keyframe frame=\"0\" value=\"0 0 0\"/>"
                         "<keyframe frame=\"10\" value=\"10 0 0\"/>"
                         "<sequence duration=\"2\" first_frame=\"0\">7 0 0 / 8 0 0 / </sequence>"
                         "</t>");
  // The table holds 7 and 8 for frames 0 and 1. Frame 5 lies past its duration of 2 and gets the
  // last entry, where the keyframes would have given 5.
  EXPECT_EQ(track->GetFrameVector(0).v[0], 7);
  EXPECT_EQ(track->GetFrameVector(5).v[0], 8);
}

TEST(SequencerKeyFrames, WrittenElementReadsBackTheSameTrack) {
  auto track = Make(S3DSceneComposer::typeZoom);
  // The arguments of Key are frame, in speed, out speed and flags, as the checks after reading
  // back show: 0.5 returns as the out speed of the first, 0.25 as the in speed of the second.
  track->InsertKeyFrame(0, Key(0, 1, 0.5f, Sequencer::flagCorner));
  track->InsertKeyFrame(1, Key(12, 0.25f, 1));
  S3DSceneComposer::Vector3 a, b, d;
  a.v[0] = 1.5;
  b.v[1] = -3;
  d.v[2] = 9;
  track->SetVectorValue(0, a);
  track->SetVectorValue(1, b);
  // Index -1 sets the track's default value instead of a keyframe's. It has to survive the round
  // trip too.
  track->SetVectorValue(-1, d);
  SSystem::SXMLDocument out;
  out.SetTag(L"t");
  track->WriteXML(out, S3DSceneComposer::typeZoom, false);
  const std::string xml = XmlText(out);
  EXPECT_NE(xml.find("flags=\"corner\""), std::string::npos) << xml;
  auto back = ReadTrack(S3DSceneComposer::typeZoom, xml);
  ASSERT_EQ(back->GetKeyFrameCount(), 2u) << xml;
  Sequencer::KeyFrame k0, k1;
  back->GetKeyFrame(0, k0);
  back->GetKeyFrame(1, k1);
  EXPECT_EQ(k0.flags, 1u);
  EXPECT_EQ(k0.out_speed, 0.5f);
  EXPECT_EQ(k1.frame, 12);
  EXPECT_EQ(k1.in_speed, 0.25f);
  EXPECT_EQ(back->GetVectorValue(0).v[0], 1.5);
  EXPECT_EQ(back->GetVectorValue(1).v[1], -3);
  EXPECT_EQ(back->GetVectorValue(-1).v[2], 9);
}

TEST(SequencerKeyFrames, FactoryGivesEachTypeItsTrack) {
  // Rows pair a type number with the expected track class and its starting interpolation, given as
  // the raw mode number. Types 1 and 3 share a class but start in different modes.
  struct Row {
    int32_t type;
    const BSLClassRecord *cls;
    int32_t interpolation;
  } rows[] = {
      {0, BSL_RUNTIME_CLASS(S3DSceneComposer::MatrixSequencer), 2},
      {1, BSL_RUNTIME_CLASS(S3DSceneComposer::VectorSequencer), 3},
      {3, BSL_RUNTIME_CLASS(S3DSceneComposer::VectorSequencer), 2},
  };
  for (const Row &row : rows) {
    auto track = Make(row.type);
    ASSERT_NE(track, nullptr) << row.type;
    EXPECT_TRUE(track->IsKindOf(row.cls)) << row.type;
    EXPECT_EQ(track->GetInterpolation(), row.interpolation) << row.type;
    EXPECT_TRUE(S3DSceneComposer::IsSequencerOfType(row.type, track.get())) << row.type;
    EXPECT_EQ(std::wstring(track->GetScriptClassName()), L"RuxalTez4.SceneSequencer");
  }
  // A type without a track, or an unknown number, gives null rather than some general track.
  EXPECT_EQ(Make(S3DSceneComposer::typeBinary), nullptr);
  EXPECT_EQ(Make(99), nullptr);
  auto matrix = Make(0);
  // A matrix track does not pass as a rotation track, and typeBinary accepts no matrix track
  // either.
  EXPECT_FALSE(S3DSceneComposer::IsSequencerOfType(S3DSceneComposer::typeRotation, matrix.get()));
  EXPECT_FALSE(S3DSceneComposer::IsSequencerOfType(S3DSceneComposer::typeBinary, matrix.get()));
}

}  // namespace

namespace {

// A scalar track that counts how far its keyframe edits reach into the list: a reader linear in
// the file appends and a sort swaps at most once a keyframe.
class CountingTrack : public S3DSceneComposer::ScalarSequencer {
 public:
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override {
    // Adds the number of keyframes that have to shift. Inserting at 1 into a list of 4 adds 3; an
    // index at or past the end is cut to the count and adds 0. It must run before the insert, as
    // the count grows with it.
    moved += GetKeyFrameCount() - static_cast<uint64_t>(std::min<int64_t>(index, GetKeyFrameCount()));
    ScalarSequencer::InsertKeyFrame(index, keyframe);
  }
  void SwapKeyFrame(int64_t a, int64_t b) override {
    ++swaps;
    ScalarSequencer::SwapKeyFrame(a, b);
  }
  uint64_t moved = 0, swaps = 0;
};

// Keyframes in descending order, and several on one frame: read in ascending order, of one
// frame the one read later first, their values with them, by appending (a middle insert for
// each made 200,000 keyframes take 25 s); a descending list is sorted in as many swaps.
TEST(SequencerKeyframeOrder, UnsortedKeyframesAreReadAndSortedInLinearWork) {
  constexpr int kCount = 4000;
  std::string xml = "<s interpolation=\"linear\">";
  // Two keyframes fall on each frame, in descending order: i = 3999 and 3998 both give frame 1999,
  // down to i = 1 and 0 on frame 0.
  for (int i = kCount - 1; i >= 0; --i)
    xml += "<keyframe frame=\"" + std::to_string(i / 2) + "\" value=\"" + std::to_string(i) + "\"/>";
  xml += "</s>";
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = composer_test::FirstElement(document, xml);
  ASSERT_NE(element, nullptr);
  CountingTrack track;
  track.ReadXML(*element, S3DSceneComposer::typeScalar);
  ASSERT_EQ(track.GetKeyFrameCount(), static_cast<uint32_t>(kCount));
  // Zero means that each keyframe was appended, in spite of the descending input.
  EXPECT_EQ(track.moved, 0u) << "keyframes were inserted into the middle";
  for (int k = 0; k < kCount; ++k) {
    Sequencer::KeyFrame keyframe;
    ASSERT_TRUE(track.GetKeyFrame(k, keyframe));
    ASSERT_EQ(keyframe.frame, k / 2) << k;
    // Frame f was read as value 2f + 1 and then 2f: the later read stands first.
    ASSERT_EQ(track.GetRealValue(k), static_cast<double>(k)) << k;
  }

  CountingTrack reversed;
  for (int i = 0; i < kCount; ++i) {
    Sequencer::KeyFrame keyframe;
    // Frames run from 4000 down to 1 and each value equals its frame, so a value left behind by
    // the sort would show.
    keyframe.frame = kCount - i;
    reversed.InsertKeyFrame(i, keyframe);
    reversed.SetRealValue(i, kCount - i);
  }
  reversed.SortKeyFrames();
  // At most one swap per keyframe. Sorting this list by neighbour swaps would take 4000 * 3999 / 2
  // = 7,998,000.
  EXPECT_LE(reversed.swaps, static_cast<uint64_t>(kCount));
  for (int k = 0; k < kCount; ++k) {
    Sequencer::KeyFrame keyframe;
    ASSERT_TRUE(reversed.GetKeyFrame(k, keyframe));
    ASSERT_EQ(keyframe.frame, k + 1) << k;
    ASSERT_EQ(reversed.GetRealValue(k), k + 1.0) << "the value moves with its keyframe";
  }
}


// A script's normalizeKeyFrameOrder is one pass of neighbour swaps, the values moving with
// their keyframes: a descending list needs a call per keyframe, and the pass after the last
// swap reports nothing moved.
TEST(SequencerKeyframeOrder, NormalizingIsOnePassOfNeighbourSwaps) {
  CountingTrack track;
  // The first pass swaps 30 with 20 and then with 10, giving 20, 10, 30. The second swaps 20 with
  // 10. The third finds the list in order, so the total is 2 + 1 + 0 = 3 swaps.
  const int32_t frames[] = {30, 20, 10};
  for (int i = 0; i < 3; ++i) {
    Sequencer::KeyFrame keyframe;
    keyframe.frame = frames[i];
    track.InsertKeyFrame(i, keyframe);
    // Values are 3, 2 and 1, a tenth of the frame, so each keyframe can be matched with its value
    // after a pass.
    track.SetRealValue(i, frames[i] / 10);
  }
  const struct {
    bool moved;
    int32_t order[3];
  } passes[] = {{true, {20, 10, 30}}, {true, {10, 20, 30}}, {false, {10, 20, 30}}};
  for (const auto &pass : passes) {
    EXPECT_EQ(track.NormalizeKeyFrameOrder(), pass.moved) << pass.order[0];
    for (int k = 0; k < 3; ++k) {
      Sequencer::KeyFrame keyframe;
      ASSERT_TRUE(track.GetKeyFrame(k, keyframe));
      EXPECT_EQ(keyframe.frame, pass.order[k]) << k;
      EXPECT_EQ(track.GetRealValue(k), pass.order[k] / 10) << "the value moves with its keyframe";
    }
  }
  EXPECT_EQ(track.swaps, 3u);
  CountingTrack one;
  // A single keyframe has no neighbour to swap with, so the call reports no move.
  one.InsertKeyFrame(0, Sequencer::KeyFrame{});
  EXPECT_FALSE(one.NormalizeKeyFrameOrder());
}

}  // namespace

/*
 * Animates a 3x3 matrix by blending the nine numbers of neighbouring keyframes, with no step here
 * that makes the result a pure rotation again. Values sit in values_, whose slots run parallel to
 * keyframes_. A frame is answered from the baked table while tableValid is set, and otherwise
 * worked out from the keyframes on the spot. The table is filled by UpdateAllFrameValues or, frame
 * by frame, through PrepareFrameTable and SetFrameMatrix.
 */
#include "scene3d/composer/sequencer/s3d_matrix_sequencer.h"

#include <algorithm>

#include "scene3d/composer/parameter/s3d_parameter.h"
#include "scene3d/composer/s3d_rotation_lists.h"
#include "scene3d/composer/sequencer/s3d_keyframe_search.h"
#include "scene3d/composer/sequencer/s3d_track_table_xml.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::MatrixSequencer,
                            "MovenaGL::S3DSceneComposer::MatrixSequencer",
                            S3DSceneComposer::Sequencer)

namespace {

using Value = S3DTrackValues<9>::Value;

Value FromMatrix(const S3DSceneComposer::Matrix3 &m) {
  Value v;
  std::copy(m.m, m.m + 9, v.begin());
  return v;
}

S3DSceneComposer::Matrix3 ToMatrix(const Value &v) {
  S3DSceneComposer::Matrix3 m;
  std::copy(v.begin(), v.end(), m.m);
  return m;
}

}  // namespace

S3DSceneComposer::MatrixSequencer::MatrixSequencer() : Sequencer(interpolationLinear) {
  values_.defaultValue = FromMatrix(Matrix3{});
}

S3DSceneComposer::Matrix3 S3DSceneComposer::MatrixSequencer::GetMatrixValue(int64_t index) {
  return ToMatrix(values_.SlotOr(index));
}

void S3DSceneComposer::MatrixSequencer::SetMatrixValue(int64_t index, const Matrix3 &value) {
  values_.Set(index, FromMatrix(value));
}

void S3DSceneComposer::MatrixSequencer::InsertKeyFrame(int64_t index, const KeyFrame &keyframe) {
  const uint64_t at = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  Sequencer::InsertKeyFrame(index, keyframe);
  values_.InsertSlot(at, FromMatrix(Matrix3{}));
  // The table was baked from the old keyframes; with the flag down, GetFrameMatrix works from the
  // keyframes.
  values_.tableValid = false;
}

void S3DSceneComposer::MatrixSequencer::RemoveKeyFrame(int64_t index) {
  // The slot removal below must not run for an index that names no keyframe.
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  Sequencer::RemoveKeyFrame(index);
  values_.RemoveSlots(index, 1);
  values_.tableValid = false;
}

void S3DSceneComposer::MatrixSequencer::SwapKeyFrame(int64_t a, int64_t b) {
  Sequencer::SwapKeyFrame(a, b);
  values_.SwapSlots(a, b);
}

void S3DSceneComposer::MatrixSequencer::UpdateAllFrameValues() {
  if (keyframes_.size() < 2) {
    values_.tableValid = false;
    return;
  }
  // Sorting comes first, since the table's range is read from the first and last keyframe and the
  // fill blends neighbouring pairs.
  SortKeyFrames();
  if (!values_.SizeTable(keyframes_.front().frame, keyframes_.back().frame)) return;
  values_.table[0] = values_.SlotOr(0);
  // j is the keyframe that ends a segment: j = 1 blends slot 0 into slot 1 by the eased progress
  // between keyframes 0 and 1.
  FillTrackTable(values_, keyframes_, 0, keyframes_.size() - 1, [&](uint64_t j, double frame) {
    const double e = EaseProgress(keyframes_[j - 1], keyframes_[j], frame);
    return LerpValues(values_.SlotOr(j - 1), values_.SlotOr(j), e);
  });
  values_.tableValid = true;
}

// Evaluates one frame without a table. With keyframes at 10 and 20, frame 5 gives slot 0, frame 20
// gives slot 1, and frame 15 blends the two by its eased progress.
S3DTrackValues<9>::Value S3DSceneComposer::MatrixSequencer::KeyFrameValueAt(double n) const {
  if (keyframes_.empty()) return values_.defaultValue;
  const S3DKeyFramePlace place = FindKeyFramePlace(keyframes_, n);
  if (!place.between) return values_.SlotOr(place.index);
  const double e = EaseProgress(keyframes_[place.index], keyframes_[place.index + 1], n);
  return LerpValues(values_.SlotOr(place.index), values_.SlotOr(place.index + 1), e);
}

S3DSceneComposer::Matrix3 S3DSceneComposer::MatrixSequencer::GetFrameMatrix(double frame) {
  // Rounded before the choice, so the table and the keyframes are asked for the same whole frame.
  const double n = RoundFrame(frame);
  if (values_.tableValid && !values_.table.empty()) return ToMatrix(values_.Entry(n));
  return ToMatrix(KeyFrameValueAt(n));
}

uint32_t S3DSceneComposer::MatrixSequencer::PrepareFrameTable(int32_t firstFrame, int64_t count) {
  return values_.Prepare(firstFrame, count) ? 0 : 1;
}

uint32_t S3DSceneComposer::MatrixSequencer::SetFrameMatrix(int32_t frame, const Matrix3 &value) {
  Value *entry = nullptr;
  // A frame without a table entry is reported with 1 and nothing is stored; 0 means the entry was
  // written.
  if (!values_.EntryAt(frame, entry)) return 1;
  *entry = FromMatrix(value);
  return 0;
}

uint32_t S3DSceneComposer::MatrixSequencer::ReadSequenceXML(const SSystem::SXMLDocument &element,
                                                            int32_t) {
  ReadTrackTable(values_, element, [](const SSystem::SString &text, Value &value) {
    return ParseReals9(value.data(), text);
  });
  return 0;
}

uint32_t S3DSceneComposer::MatrixSequencer::WriteSequenceXML(SSystem::SXMLDocument &element,
                                                             int32_t) {
  WriteTrackTable(values_, element, [](SSystem::SString &text, const Value &v) {
    SSystem::SString entry;
    entry.Format(L"%f %f %f %f %f %f %f %f %f", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                 v[8]);
    text += entry;
  });
  return 0;
}

S3DSceneComposer::Sequencer *S3DSceneComposer::MatrixSequencer::Duplicate() const {
  return new MatrixSequencer(*this);
}

}  // namespace MovenaGL

/*
 * Animates a rotation that callers see as a 3x3 matrix but that is kept as a quaternion per
 * keyframe and per table entry. Between keyframes the value follows Slerp with eased progress,
 * either baked into the table by UpdateAllFrameValues or worked out on demand by KeyFrameValueAt.
 * With a valid table, fractional frames blend two neighbouring entries; without one, the frame is
 * rounded. Tables are read and written as matrices, so entries pass through TableQuaternionOf on
 * the way in.
 */
#include "scene3d/composer/sequencer/s3d_rotation_sequencer.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/composer/s3d_rotation_lists.h"
#include "scene3d/composer/sequencer/s3d_keyframe_search.h"
#include "scene3d/composer/sequencer/s3d_track_table_xml.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::RotationSequencer,
                            "MovenaGL::S3DSceneComposer::RotationSequencer",
                            S3DSceneComposer::Sequencer)

namespace {

using Value = S3DTrackValues<4>::Value;
// Components are stored in the order w, x, y, z, so this is no rotation.
constexpr Value kIdentity = {1, 0, 0, 0};

Value Normalized(Value q);

Value QuaternionOf(const double m[9]) {
  S3DQuaternion q{};
  S3DQuaternion::FromMatrix(&q, m);
  return {q.w, q.x, q.y, q.z};
}

// The same for the entries of a baked table: w not negative, the largest component taken from
// the diagonal and the others from the off-diagonal sums and differences. Taking each from the
// diagonal alone turns the rounding of a printed matrix (1e-9) into an error of its square root
// (3e-5) in a component near zero, so a table read back and written again drifted. (Keys keep
// the conversion above: the frames baked from them stay as they were.)
Value TableQuaternionOf(const double m[9]) {
  const double m11 = m[0], m12 = m[1], m13 = m[2], m21 = m[3], m22 = m[4], m23 = m[5], m31 = m[6], m32 = m[7],
               m33 = m[8];
  // Four times the squares of w, x, y and z. The identity matrix gives 4, 0, 0, 0, so w is
  // largest, r is 2 and the result is 1, 0, 0, 0.
  const double squares[4] = {1 + m11 + m22 + m33, 1 + m11 - m22 - m33, 1 - m11 + m22 - m33, 1 - m11 - m22 + m33};
  const int largest = static_cast<int>(std::max_element(squares, squares + 4) - squares);
  // The four terms add up to 4, so with finite entries the largest is at least about 1. Written as
  // a negation, the test also catches a NaN on the diagonal.
  if (!(squares[largest] > 1e-20)) return kIdentity;
  const double r = std::sqrt(squares[largest]), k = 0.5 / r;
  Value q;
  switch (largest) {
    case 0: q = {0.5 * r, (m32 - m23) * k, (m13 - m31) * k, (m21 - m12) * k}; break;
    case 1: q = {(m32 - m23) * k, 0.5 * r, (m12 + m21) * k, (m13 + m31) * k}; break;
    case 2: q = {(m13 - m31) * k, (m12 + m21) * k, 0.5 * r, (m23 + m32) * k}; break;
    default: q = {(m21 - m12) * k, (m13 + m31) * k, (m23 + m32) * k, 0.5 * r}; break;
  }
  // q and -q are the same rotation, so turning all four signs changes the form and not the result.
  if (q[0] < 0) {
    for (double &c : q) c = -c;
  }
  return Normalized(q);
}

S3DSceneComposer::Matrix3 MatrixOf(const Value &q) {
  S3DSceneComposer::Matrix3 m;
  S3DQuaternionToMatrix(m.m, q.data());
  return m;
}

Value Normalized(Value q) {
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // A length near zero has no usable direction; such a value is returned unscaled instead of being
  // divided by almost nothing.
  if (length >= 1e-10) {
    for (double &c : q) c /= length;
  }
  return q;
}

// Turns from a to b at constant angular speed along the shorter way. From identity to 90 degrees
// about z, theta is 45 degrees; at e = 0.5 both weights are 0.5412, which gives 45 degrees about
// z.
Value Slerp(const Value &a, const Value &b, double e) {
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // Also true when b is close to -a, the same rotation; past this point the sine is large enough
  // to divide by.
  if (dot * dot >= 0.9999999999) return a;
  // Rounding can push the dot product of two unit values just past 1, where acos gives NaN.
  const double theta = std::acos(std::min(1.0, std::fabs(dot)));
  const double sine = std::sin(theta);
  double s0 = std::sin((1 - e) * theta) / sine;
  // A negative dot product means the two lie on opposite sides; flipping a's weight takes the
  // short way round.
  if (dot < 0) s0 = -s0;
  const double s1 = std::sin(e * theta) / sine;
  Value q;
  for (int i = 0; i < 4; ++i) q[i] = s0 * a[i] + s1 * b[i];
  return Normalized(q);
}

}  // namespace

S3DSceneComposer::RotationSequencer::RotationSequencer() : Sequencer(interpolationLinear) {
  values_.defaultValue = kIdentity;
}

S3DSceneComposer::Matrix3 S3DSceneComposer::RotationSequencer::GetMatrixValue(int64_t index) {
  return MatrixOf(values_.SlotOr(index));
}

void S3DSceneComposer::RotationSequencer::SetMatrixValue(int64_t index, const Matrix3 &value) {
  values_.Set(index, QuaternionOf(value.m));
}

void S3DSceneComposer::RotationSequencer::InsertKeyFrame(int64_t index,
                                                         const KeyFrame &keyframe) {
  const uint64_t at = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  Sequencer::InsertKeyFrame(index, keyframe);
  // The new slot starts as no rotation until SetMatrixValue fills it.
  values_.InsertSlot(at, kIdentity);
  values_.tableValid = false;
}

void S3DSceneComposer::RotationSequencer::RemoveKeyFrame(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  Sequencer::RemoveKeyFrame(index);
  values_.RemoveSlots(index, 1);
  values_.tableValid = false;
}

void S3DSceneComposer::RotationSequencer::SwapKeyFrame(int64_t a, int64_t b) {
  Sequencer::SwapKeyFrame(a, b);
  values_.SwapSlots(a, b);
}

void S3DSceneComposer::RotationSequencer::UpdateAllFrameValues() {
  if (keyframes_.size() < 2) {
    values_.tableValid = false;
    return;
  }
  // The front and back frames give the table's range only once the keyframes are in order.
  SortKeyFrames();
  if (!values_.SizeTable(keyframes_.front().frame, keyframes_.back().frame)) return;
  values_.table[0] = values_.SlotOr(0);
  FillTrackTable(values_, keyframes_, 0, keyframes_.size() - 1, [&](uint64_t j, double frame) {
    // The segment runs from keyframe j - 1 to j, so the progress and both slots must use the same
    // pair.
    const double e = EaseProgress(keyframes_[j - 1], keyframes_[j], frame);
    return Slerp(values_.SlotOr(j - 1), values_.SlotOr(j), e);
  });
  values_.tableValid = true;
}

S3DTrackValues<4>::Value S3DSceneComposer::RotationSequencer::KeyFrameValueAt(double n) const {
  if (keyframes_.empty()) return values_.defaultValue;
  const S3DKeyFramePlace place = FindKeyFramePlace(keyframes_, n);
  if (!place.between) return values_.SlotOr(place.index);
  const double e = EaseProgress(keyframes_[place.index], keyframes_[place.index + 1], n);
  return Slerp(values_.SlotOr(place.index), values_.SlotOr(place.index + 1), e);
}

S3DSceneComposer::Matrix3 S3DSceneComposer::RotationSequencer::GetFrameMatrix(double frame) {
  if (values_.tableValid && !values_.table.empty()) {
    const double n = FloorFrame(frame);
    // Frame 3.25 gives n = 3 and t = 0.25. The clamp keeps the blend between the two entries where
    // FloorFrame's result is not the plain floor, and NaN counts as 0.
    const double t = std::isnan(frame) ? 0 : std::clamp(frame - n, 0.0, 1.0);
    // A straight blend of two unit quaternions comes out shorter than 1, so it is normalized
    // before it becomes a matrix.
    return MatrixOf(Normalized(LerpValues(values_.Entry(n), values_.Entry(n + 1), t)));
  }
  return MatrixOf(KeyFrameValueAt(RoundFrame(frame)));
}

uint32_t S3DSceneComposer::RotationSequencer::PrepareFrameTable(int32_t firstFrame,
                                                                int64_t count) {
  return values_.Prepare(firstFrame, count) ? 0 : 1;
}

uint32_t S3DSceneComposer::RotationSequencer::SetFrameMatrix(int32_t frame, const Matrix3 &value) {
  Value *entry = nullptr;
  // Without a table entry for the frame nothing is written and the caller gets 1.
  if (!values_.EntryAt(frame, entry)) return 1;
  *entry = TableQuaternionOf(value.m);
  return 0;
}

uint32_t S3DSceneComposer::RotationSequencer::ReadSequenceXML(
    const SSystem::SXMLDocument &element, int32_t) {
  ReadTrackTable(values_, element, [](const SSystem::SString &text, Value &value) {
    double m[9];
    // Parsed into a local array, so a text that does not parse leaves the entry untouched.
    if (!ParseReals9(m, text)) return false;
    value = TableQuaternionOf(m);
    return true;
  });
  return 0;
}

uint32_t S3DSceneComposer::RotationSequencer::WriteSequenceXML(SSystem::SXMLDocument &element,
                                                               int32_t) {
  WriteTrackTable(values_, element, [](SSystem::SString &text, const Value &q) {
    const Matrix3 m = MatrixOf(q);
    SSystem::SString entry;
    // %f keeps six decimals, so reading back meets slightly rounded matrices, which
    // TableQuaternionOf is built to take.
    entry.Format(L"%f %f %f %f %f %f %f %f %f", m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5],
                 m.m[6], m.m[7], m.m[8]);
    text += entry;
  });
  return 0;
}

S3DSceneComposer::Sequencer *S3DSceneComposer::RotationSequencer::Duplicate() const {
  return new RotationSequencer(*this);
}

}  // namespace MovenaGL

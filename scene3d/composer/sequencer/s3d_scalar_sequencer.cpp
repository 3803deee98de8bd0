/*
 * Turns the keyframes and value slots of a real-valued track into a table with one number a frame,
 * and answers playback from that table. Inserting or removing a keyframe marks the table stale,
 * and the next GetFrameScalar rebuilds it through UpdateAllFrameValues. The keyframes sit in the
 * base class and their values in values_, so each edit has to change both at the same index. XML
 * reading and writing of the table goes through the shared track table helpers.
 */
#include "scene3d/composer/sequencer/s3d_scalar_sequencer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene3d/composer/s3d_rotation_lists.h"
#include "scene3d/composer/sequencer/s3d_spline_curve.h"
#include "scene3d/composer/sequencer/s3d_track_table_xml.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ScalarSequencer,
                            "MovenaGL::S3DSceneComposer::ScalarSequencer",
                            S3DSceneComposer::Sequencer)

double S3DSceneComposer::ScalarSequencer::GetRealValue(int64_t index) {
  return values_.SlotOr(index)[0];
}

void S3DSceneComposer::ScalarSequencer::SetRealValue(int64_t index, double value) {
  values_.Set(index, {value});
}

void S3DSceneComposer::ScalarSequencer::InsertKeyFrame(int64_t index, const KeyFrame &keyframe) {
  // The index is clamped as the base does it, and before the base call, since that call grows
  // keyframes_. With 3 keyframes, index 9 gives slot 3 and index -1 gives slot 0. The new slot
  // holds 0.0 until its value is set.
  const uint64_t at = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  Sequencer::InsertKeyFrame(index, keyframe);
  values_.InsertSlot(at, {0.0});
  values_.tableValid = false;
}

void S3DSceneComposer::ScalarSequencer::RemoveKeyFrame(int64_t index) {
  // The base makes the same check but returns nothing, so without this one a bad index would still
  // take away a value slot.
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  Sequencer::RemoveKeyFrame(index);
  values_.RemoveSlots(index, 1);
  values_.tableValid = false;
}

void S3DSceneComposer::ScalarSequencer::SwapKeyFrame(int64_t a, int64_t b) {
  Sequencer::SwapKeyFrame(a, b);
  values_.SwapSlots(a, b);
}

// Sorting comes first because the table spans from the front keyframe's frame to the back one's.
// With fewer than two keyframes there is no segment to fill, and GetFrameScalar then returns the
// default value.
void S3DSceneComposer::ScalarSequencer::UpdateAllFrameValues() {
  if (keyframes_.size() < 2) {
    values_.tableValid = false;
    return;
  }
  SortKeyFrames();
  if (!values_.SizeTable(keyframes_.front().frame, keyframes_.back().frame)) return;
  values_.table[0] = values_.SlotOr(0);
  const uint64_t last = keyframes_.size() - 1;
  S3DSplineCurve curve;
  uint64_t runStart = 0, runEnd = 0;
  bool haveRun = false;
  FillTrackTable(values_, keyframes_, 0, last, [&](uint64_t j, double frame) {
    const KeyFrame &a = keyframes_[j - 1];
    const KeyFrame &b = keyframes_[j];
    const double l = EaseProgress(a, b, frame);
    if (interpolation_ != interpolationSpline) {
      return LerpValues(values_.SlotOr(j - 1), values_.SlotOr(j), l);
    }
    // A natural spline is built once for each run of keyframes and reused while j stays inside it.
    // A corner keyframe ends one run and starts the next, and two keyframes on one frame also
    // split runs. With keyframes 0 to 3 and a corner at 2, j = 1 builds the run 0..2, j = 2 reuses
    // it, and j = 3 builds 2..3.
    if (!haveRun || j - 1 < runStart || j > runEnd) {
      runStart = j - 1;
      runEnd = runStart;
      for (uint64_t k = runStart + 1; k <= last; ++k) {
        if (keyframes_[k].frame == keyframes_[k - 1].frame) break;
        runEnd = k;
        if ((keyframes_[k].flags & flagCorner) != 0) break;
      }
      const uint64_t n = runEnd - runStart + 1;
      std::vector<double> ys(n), xs(n);
      for (uint64_t k = 0; k < n; ++k) {
        ys[k] = values_.SlotOr(runStart + k)[0];
        xs[k] = keyframes_[runStart + k].frame;
      }
      curve.BuildNatural(ys.data(), xs.data(), static_cast<uint32_t>(n));
      haveRun = true;
    }
    const uint64_t segment = j - 1 - runStart;
    // Easing bends time rather than the value: the spline is evaluated at the eased frame. Between
    // frames 10 and 20, a progress of 0.25 gives x = 12.5.
    const double x = (1 - l) * a.frame + l * static_cast<double>(b.frame);
    const double value = segment < curve.segments.size() ? curve.segments[segment].Evaluate(x)
                         : curve.segments.empty()        ? 0.0
                                                         : curve.segments.back().d;
    return S3DTrackValues<1>::Value{value};
  });
  values_.tableValid = true;
}

double S3DSceneComposer::ScalarSequencer::GetFrameScalar(double frame) {
  if (!values_.tableValid) UpdateAllFrameValues();
  if (!values_.tableValid || values_.table.empty()) return values_.defaultValue[0];
  const double n = FloorFrame(frame);
  // NaN is tested apart because std::clamp would hand it back unchanged. With n = 12, frame 12.25
  // gives u = 0.25, so entries 4 and 8 blend to 5.
  const double u = std::isnan(frame) ? 0 : std::clamp(frame - n, 0.0, 1.0);
  return (1 - u) * values_.Entry(n)[0] + u * values_.Entry(n + 1)[0];
}

uint32_t S3DSceneComposer::ScalarSequencer::PrepareFrameTable(int32_t firstFrame, int64_t count) {
  return values_.Prepare(firstFrame, count) ? 0 : 1;
}

// Writes only the table entry and leaves the keyframe values alone, so a later rebuild from the
// keyframes replaces it.
uint32_t S3DSceneComposer::ScalarSequencer::SetFrameScalar(int32_t frame, double value) {
  S3DTrackValues<1>::Value *entry = nullptr;
  if (!values_.EntryAt(frame, entry)) return 1;
  (*entry)[0] = value;
  return 0;
}

uint32_t S3DSceneComposer::ScalarSequencer::ReadSequenceXML(const SSystem::SXMLDocument &element,
                                                            int32_t) {
  ReadTrackTable(values_, element, [](const SSystem::SString &text, S3DTrackValues<1>::Value &v) {
    return ParseReal(v[0], text);
  });
  return 0;
}

uint32_t S3DSceneComposer::ScalarSequencer::WriteSequenceXML(SSystem::SXMLDocument &element,
                                                             int32_t) {
  WriteTrackTable(values_, element, [](SSystem::SString &text, const S3DTrackValues<1>::Value &v) {
    SSystem::SString entry;
    entry.SetRealNumber(v[0], 0);
    text += entry;
  });
  return 0;
}

S3DSceneComposer::Sequencer *S3DSceneComposer::ScalarSequencer::Duplicate() const {
  return new ScalarSequencer(*this);
}

}  // namespace MovenaGL

/*
 * Keeps a three-real value track as slots beside the keyframes and answers frame queries from a
 * table with one value a frame. Bezier tracks hold three slots a keyframe, its value at 3 * j and
 * then the two control points towards the next keyframe; the other modes hold one. Inserting,
 * removing or setting slots marks the table stale, and the next GetFrameVector call rebuilds it
 * through UpdateAllFrameValues and ComputeFrameValues. A table can also be supplied from outside,
 * by XML or by PrepareFrameTable and SetFrameVector, and is then used as it stands until it is
 * marked stale.
 */
#include "scene3d/composer/sequencer/s3d_vector_sequencer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/movenaglx/sprite/action/bezier_chain.h"
#include "scene3d/composer/s3d_rotation_lists.h"
#include "scene3d/composer/sequencer/s3d_spline_curve.h"
#include "scene3d/composer/sequencer/s3d_track_table_xml.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::VectorSequencer,
                            "MovenaGL::S3DSceneComposer::VectorSequencer",
                            S3DSceneComposer::Sequencer)

namespace {

using Value = S3DTrackValues<3>::Value;

Value FromVector(const S3DSceneComposer::Vector3 &v) { return {v.v[0], v.v[1], v.v[2]}; }
S3DSceneComposer::Vector3 ToVector(const Value &v) {
  S3DSceneComposer::Vector3 out;
  std::copy(v.begin(), v.end(), out.v);
  return out;
}

}  // namespace

S3DSceneComposer::VectorSequencer::VectorSequencer(int32_t interpolation)
    : Sequencer(interpolation) {}

S3DSceneComposer::Vector3 S3DSceneComposer::VectorSequencer::GetVectorValue(int64_t index) {
  return ToVector(values_.SlotOr(index));
}

// An index without a slot, such as -1, writes the default value and leaves the table valid,
// because table entries come from slots whenever those exist.
void S3DSceneComposer::VectorSequencer::SetVectorValue(int64_t index, const Vector3 &value) {
  values_.Set(index, FromVector(value));
}

void S3DSceneComposer::VectorSequencer::InsertKeyFrame(int64_t index, const KeyFrame &keyframe) {
  // The position is clamped before the base call, while keyframes_ still has its old size; the
  // slot index w derives from it.
  const uint64_t a = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  const bool bezier = interpolation_ == interpolationBezier;
  const uint64_t w = bezier ? 3 * a : a;
  std::vector<Value> &slots = values_.slots;
  const Value seed = w < slots.size() ? slots[w] : Value{};
  Sequencer::InsertKeyFrame(static_cast<int64_t>(a), keyframe);
  if (bezier && w >= 3 && w < slots.size()) {
    // Split the segment ending at slot w in two so that the curve keeps its shape.
    std::vector<double> chain;
    for (uint64_t s = w - 3; s <= w; ++s) chain.insert(chain.end(), slots[s].begin(), slots[s].end());
    std::vector<double> head, tail;
    BVSSpriteObjects::SplitBezierChain(chain, 3, 0.5, &head, &tail);
    auto point = [](const std::vector<double> &p, uint32_t k) {
      return Value{p[3 * k], p[3 * k + 1], p[3 * k + 2]};
    };
    // The first half overwrites the four old slots, so slot w becomes the split point and thus the
    // value of the new keyframe. Point 0 of the second half is that same point and is left out;
    // its other three go in behind, moving the old end value to slot w + 3.
    for (uint32_t k = 0; k < 4; ++k) slots[w - 3 + k] = point(head, k);
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(w) + 1,
                 {point(tail, 1), point(tail, 2), point(tail, 3)});
  } else if (bezier) {
    // At the front there is no segment to split, so all three new slots repeat the old first
    // value. At the end the seed is zero.
    const uint64_t at = std::min<uint64_t>(w, slots.size());
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), 3, seed);
  } else {
    Value value = seed;
    if (w + 1 < slots.size()) value = LerpValues(slots[w], slots[w + 1], 0.5);
    values_.InsertSlot(std::min<uint64_t>(slots.size(), a), value);
  }
  // Neither InsertSlot nor the direct inserts touch this flag, so it has to be cleared here.
  values_.tableValid = false;
}

void S3DSceneComposer::VectorSequencer::RemoveKeyFrame(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  Sequencer::RemoveKeyFrame(index);
  if (interpolation_ == interpolationBezier) {
    // The value leaves together with its two outgoing control points: removing keyframe 2 drops
    // slots 6, 7 and 8, and the preceding segment then ends at the value of the keyframe that
    // followed.
    values_.RemoveSlots(3 * static_cast<uint64_t>(index), 3);
  } else {
    values_.RemoveSlots(index, 1);
  }
  values_.tableValid = false;
}

void S3DSceneComposer::VectorSequencer::SwapKeyFrame(int64_t a, int64_t b) {
  Sequencer::SwapKeyFrame(a, b);
  values_.SwapSlots(a, b);
}

void S3DSceneComposer::VectorSequencer::UpdateAllFrameValues() {
  if (keyframes_.size() < 2) {
    values_.tableValid = false;
    return;
  }
  // Sorting must come first, because the front and back keyframes give the table range. The range
  // includes both ends: frames 10 to 15 take six entries.
  SortKeyFrames();
  if (!values_.SizeTable(keyframes_.front().frame, keyframes_.back().frame)) return;
  ComputeFrameValues(0, keyframes_.size() - 1);
  // Set only after the fill. When SizeTable refuses the range, the flag stays false and
  // GetFrameVector falls back to the default value.
  values_.tableValid = true;
}

void S3DSceneComposer::VectorSequencer::ComputeFrameValues(uint64_t first, uint64_t last) {
  if (values_.table.empty() || first >= keyframes_.size()) return;
  last = std::min<uint64_t>(last, keyframes_.size() - 1);
  const bool bezier = interpolation_ == interpolationBezier;
  // FillTrackTable starts each segment one frame after its opening keyframe, so the entry of the
  // first keyframe is written here.
  const int64_t firstEntry = static_cast<int64_t>(keyframes_[first].frame) - values_.firstFrame;
  if (firstEntry >= 0 && static_cast<uint64_t>(firstEntry) < values_.table.size()) {
    values_.table[static_cast<size_t>(firstEntry)] = values_.SlotOr(bezier ? 3 * first : first);
  }
  // The natural-spline run in use: keyframes runStart .. runEnd.
  S3DSplineCurve3 curve;
  uint64_t runStart = 0, runEnd = 0;
  bool haveRun = false;
  FillTrackTable(values_, keyframes_, first, last, [&](uint64_t j, double frame) -> Value {
    const KeyFrame &a = keyframes_[j - 1];
    const KeyFrame &b = keyframes_[j];
    const double e = EaseProgress(a, b, frame);
    if (bezier) {
      const Value &p0 = values_.SlotOr(3 * (j - 1));
      const Value &p1 = values_.SlotOr(3 * (j - 1) + 1);
      const Value &p2 = values_.SlotOr(3 * (j - 1) + 2);
      const Value &p3 = values_.SlotOr(3 * j);
      // The eased progress is the curve parameter, so easing alters the speed along the curve and
      // not its shape. At e = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8.
      const double r = 1 - e;
      Value out;
      for (int i = 0; i < 3; ++i) {
        out[i] = r * r * r * p0[i] + 3 * e * r * r * p1[i] + 3 * e * e * r * p2[i] +
                 e * e * e * p3[i];
      }
      return out;
    }
    if (interpolation_ == interpolationSpline) {
      // The fitted curve is reused from frame to frame and rebuilt only when segment j leaves the
      // current run.
      if (!haveRun || j - 1 < runStart || j > runEnd) {
        runStart = j - 1;
        runEnd = runStart;
        for (uint64_t k = runStart + 1; k <= last; ++k) {
          // Two keyframes on one frame would give a zero gap and a division by zero in the spline,
          // so the run ends before the second.
          if (keyframes_[k].frame == keyframes_[k - 1].frame) break;
          runEnd = k;
          // A corner keyframe closes this run and opens the next. The two sides are fitted
          // separately, which allows the direction to change sharply there.
          if ((keyframes_[k].flags & flagCorner) != 0) break;
        }
        const uint64_t n = runEnd - runStart + 1;
        std::vector<double> points(3 * n), frames(n);
        for (uint64_t k = 0; k < n; ++k) {
          const Value &v = values_.SlotOr(runStart + k);
          std::copy(v.begin(), v.end(), points.begin() + static_cast<std::ptrdiff_t>(3 * k));
          frames[k] = keyframes_[runStart + k].frame;
        }
        curve.Build(points.data(), frames.data(), static_cast<uint32_t>(n));
        haveRun = true;
      }
      Value out;
      // The spline is a function of the frame, so progress is mapped back to one: between frames
      // 10 and 20, e = 0.25 evaluates at 12.5.
      curve.Evaluate(static_cast<uint32_t>(j - 1 - runStart),
                     a.frame + e * (static_cast<double>(b.frame) - a.frame), out.data());
      return out;
    }
    return LerpValues(values_.SlotOr(j - 1), values_.SlotOr(j), e);
  });
}

S3DSceneComposer::Vector3 S3DSceneComposer::VectorSequencer::GetFrameVector(double frame) {
  if (!values_.tableValid) UpdateAllFrameValues();
  // A table prepared with a count of 0 is valid yet empty, and Entry needs at least one element.
  if (!values_.tableValid || values_.table.empty()) return ToVector(values_.defaultValue);
  const double n = FloorFrame(frame);
  const double t = std::isnan(frame) ? 0 : std::clamp(frame - n, 0.0, 1.0);
  // Frame 12.25 in a table starting at 10 blends entries 2 and 3 with weights 0.75 and 0.25.
  // Outside the table both lookups clamp to the same end entry, which holds the end value.
  return ToVector(LerpValues(values_.Entry(n), values_.Entry(n + 1), t));
}

uint32_t S3DSceneComposer::VectorSequencer::PrepareFrameTable(int32_t firstFrame, int64_t count) {
  return values_.Prepare(firstFrame, count) ? 0 : 1;
}

// Returns 0 on success and 1 when the frame lies outside the table; it does not grow the table, so
// PrepareFrameTable has to cover the frame first.
uint32_t S3DSceneComposer::VectorSequencer::SetFrameVector(int32_t frame, const Vector3 &value) {
  Value *entry = nullptr;
  if (!values_.EntryAt(frame, entry)) return 1;
  *entry = FromVector(value);
  return 0;
}

uint32_t S3DSceneComposer::VectorSequencer::ReadSequenceXML(const SSystem::SXMLDocument &element,
                                                            int32_t) {
  ReadTrackTable(values_, element, [](const SSystem::SString &text, Value &value) {
    return ParseReals3(value.data(), text);
  });
  return 0;
}

uint32_t S3DSceneComposer::VectorSequencer::WriteSequenceXML(SSystem::SXMLDocument &element,
                                                             int32_t) {
  WriteTrackTable(values_, element, [](SSystem::SString &text, const Value &v) {
    SSystem::SString entry;
    entry.Format(L"%f %f %f", v[0], v[1], v[2]);
    text += entry;
  });
  return 0;
}

S3DSceneComposer::Sequencer *S3DSceneComposer::VectorSequencer::Duplicate() const {
  return new VectorSequencer(*this);
}

}  // namespace MovenaGL

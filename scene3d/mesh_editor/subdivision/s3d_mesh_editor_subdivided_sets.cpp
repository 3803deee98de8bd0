#include "scene3d/mesh_editor/subdivision/s3d_mesh_editor_subdivided_sets.h"

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

namespace {

constexpr double kZeroFraction = 1e-7;

struct Step {
  uint64_t first, wrapped, next, previous;
  double fraction;
};

// Along one direction: the source step at or before new index k and the fraction past it.
Step StepAt(uint64_t k, uint64_t count, uint64_t newCount, bool ring) {
  if (count == 0 || newCount == 0) return {0, 0, 0, 0, 0.0};
  const uint64_t a = newCount >= 2 && !ring ? 1 : 0;
  const uint64_t span = count - a, newSpan = newCount - a;
  if (newSpan == 0) return {0, 0, 0, 0, 0.0};
  // Both spans are grid sizes below 2^32 a side, so the product fits in 64 bits.
  const uint64_t first = k * span / newSpan;
  const double fraction = static_cast<double>(k) * static_cast<double>(span) / static_cast<double>(newSpan) -
                          static_cast<double>(first);
  const uint64_t clamped = first < count ? first : count - 1;
  const uint64_t previous = ring ? (clamped + count - 1) % count : (clamped > 1 ? clamped : 1) - 1;
  const uint64_t wrapped = (clamped + 1) % count;
  const uint64_t next = ring ? wrapped : (clamped + 1 < count ? clamped + 1 : count - 1);
  return {clamped, wrapped, next, previous, fraction};
}

}  // namespace

S3DMeshEditorSampling S3DMeshEditorSampling::At(uint64_t i, uint64_t j, uint64_t columns, uint64_t lines,
                                                uint64_t newColumns, uint64_t newLines, uint32_t flags) {
  const Step line = StepAt(i, lines, newLines, (flags & S3DMeshEditor::Patch::kLineRing) != 0);
  const Step column = StepAt(j, columns, newColumns, (flags & S3DMeshEditor::Patch::kColumnRing) != 0);
  S3DMeshEditorSampling at;
  at.line0 = line.first, at.line1 = line.wrapped, at.lineNext = line.next, at.linePrevious = line.previous;
  at.t = line.fraction;
  at.column0 = column.first, at.column1 = column.wrapped, at.columnNext = column.next;
  at.columnPrevious = column.previous, at.s = column.fraction;
  return at;
}

void S3DMeshEditorSubdividedSets::Begin(const S3DMeshEditor::Patch &source, S3DMeshEditor::Patch &target) {
  flags_.clear();
  members_.clear();
  sourceSets_ = source.degenerateSet.GetListCount();
  for (uint32_t k = 0; k < sourceSets_; ++k) flags_.push_back(source.degenerateSet.GetList(k).pointFlag);
  members_.resize(sourceSets_);
  Finish(target);
}

void S3DMeshEditorSubdividedSets::EnterFreeVertices(S3DMeshEditor::Patch &target) {
  for (uint32_t x = 0; x < target.degenerateMap.GetCount(); ++x) {
    const uint32_t e = target.degenerateMap[x];
    if (e == 0) continue;
    if (e > members_.size()) {
      target.degenerateMap[x] = 0;
      continue;
    }
    members_[e - 1].push_back(x);
  }
}

uint32_t S3DMeshEditorSubdividedSets::SourceEntry(const S3DMeshEditor::Patch &source, uint64_t l, uint64_t c) const {
  if (c >= source.columns || l >= source.lines) return 0;
  const uint64_t v = l * source.columns + c;
  if (v >= source.degenerateMap.GetCount()) return 0;
  const uint32_t e = source.degenerateMap[static_cast<uint32_t>(v)];
  return e <= sourceSets_ ? e : 0;
}

uint32_t S3DMeshEditorSubdividedSets::TargetEntry(const S3DMeshEditor::Patch &target, uint64_t v) const {
  return v < target.degenerateMap.GetCount() ? target.degenerateMap[static_cast<uint32_t>(v)] : 0;
}

uint32_t S3DMeshEditorSubdividedSets::NewSet(uint32_t like) {
  flags_.push_back(like != 0 && like <= flags_.size() ? flags_[like - 1] : 0);
  members_.emplace_back();
  return static_cast<uint32_t>(members_.size());
}

void S3DMeshEditorSubdividedSets::Join(S3DMeshEditor::Patch &target, uint64_t v, uint32_t entry) {
  if (v >= target.degenerateMap.GetCount()) return;
  target.degenerateMap[static_cast<uint32_t>(v)] = entry;
  if (entry != 0) members_[entry - 1].push_back(static_cast<uint32_t>(v));
}

void S3DMeshEditorSubdividedSets::DecideGridVertex(const S3DMeshEditor::Patch &source, S3DMeshEditor::Patch &target,
                                                   uint64_t i, uint64_t j, const S3DMeshEditorSampling &at) {
  const uint64_t columns = target.columns;
  const uint64_t lines = target.lines;
  const uint64_t v = i * columns + j;
  const uint32_t m00 = SourceEntry(source, at.line0, at.column0);
  const uint32_t m01 = SourceEntry(source, at.line0, at.column1);
  const uint32_t m10 = SourceEntry(source, at.line1, at.column0);
  const uint32_t m11 = SourceEntry(source, at.line1, at.column1);
  const bool sZero = at.s < kZeroFraction;
  const bool tZero = at.t < kZeroFraction;

  uint32_t e = 0;
  if (tZero && (sZero || m00 == m01)) e = m00;
  if (sZero && m00 == m10) e = m00;
  if (m00 == 0 || e != 0) return Join(target, v, e);
  if (m00 == m01 && m00 == m10 && m00 == m11) return Join(target, v, m00);

  if (m00 == m01 || (sZero && SourceEntry(source, at.line0, at.columnPrevious) == m00)) {
    e = j > 0 ? TargetEntry(target, v - 1) : 0;
    if (m10 == 0 || e != 0 || m10 != m11) return Join(target, v, e);
    // The last column of an open grid meets column 0: the line's ends are one point.
    const bool wrap = sZero && m00 == m01 && j + 1 == columns && at.column1 == 0;
    if (wrap) {
      e = TargetEntry(target, i * columns);
      if (e != 0) return Join(target, v, e);
    }
    e = NewSet(m00);
    if (wrap) Join(target, i * columns, e);
    return Join(target, v, e);
  }
  if (m00 == m10 || (tZero && SourceEntry(source, at.linePrevious, at.column0) == m00)) {
    e = i > 0 ? TargetEntry(target, v - columns) : 0;
    if (m01 == 0 || e != 0 || m01 != m11) return Join(target, v, e);
    const bool wrap = m00 == m10 && at.line1 == 0 && i + 1 == lines && tZero;
    if (wrap) {
      e = TargetEntry(target, j);
      if (e != 0) return Join(target, v, e);
    }
    e = NewSet(m00);
    if (wrap) Join(target, j, e);
    return Join(target, v, e);
  }
  Join(target, v, 0);
}

void S3DMeshEditorSubdividedSets::Finish(S3DMeshEditor::Patch &target) {
  target.degenerateSet.Assign(S3DMeshIndexListSet{});
  for (size_t k = 0; k < members_.size(); ++k) {
    target.degenerateSet.AppendList(flags_[k], members_[k].data(), static_cast<uint32_t>(members_[k].size()));
  }
}

}  // namespace MovenaGL

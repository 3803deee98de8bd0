// The degenerated-point sets of a finer patch made from a source patch: the source's sets are
// kept by number but emptied, the free vertices re-enter theirs, and each new grid vertex joins
// the set its source corners share (or one made for vertices that meet between welded corners).
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"

namespace MovenaGL {

// Where a new grid vertex samples the source grid: the source lines and columns around it and
// the fractions towards the next (both from 0 up to below 1).
struct S3DMeshEditorSampling {
  // line1 wraps to 0 whatever the flags; lineNext only in a ring, else it stops at the last line.
  uint64_t line0 = 0, line1 = 0, lineNext = 0, linePrevious = 0;
  double t = 0.0;
  uint64_t column0 = 0, column1 = 0, columnNext = 0, columnPrevious = 0;
  double s = 0.0;

  // The sampling of new vertex (i, j) of a grid of newColumns x newLines made from one of
  // columns x lines with the ring flags given (the patch's flag word).
  static S3DMeshEditorSampling At(uint64_t i, uint64_t j, uint64_t columns, uint64_t lines, uint64_t newColumns,
                                  uint64_t newLines, uint32_t flags);
};

class S3DMeshEditorSubdividedSets {
 public:
  // The target's sets become the source's, emptied; its grid entries are expected to be 0.
  void Begin(const S3DMeshEditor::Patch &source, S3DMeshEditor::Patch &target);
  // Every vertex of the target with an entry joins that set (the free vertices copied with
  // their source's entries); a stale entry becomes 0.
  void EnterFreeVertices(S3DMeshEditor::Patch &target);
  // Decides the entry of new grid vertex (i, j), in line order after the earlier vertices.
  void DecideGridVertex(const S3DMeshEditor::Patch &source, S3DMeshEditor::Patch &target, uint64_t i, uint64_t j,
                        const S3DMeshEditorSampling &at);
  // Writes the sets into the target, each run in the order its members joined.
  void Finish(S3DMeshEditor::Patch &target);

 private:
  // The entry of the source's grid vertex (l, c), 0 when stale or past the grid.
  uint32_t SourceEntry(const S3DMeshEditor::Patch &source, uint64_t l, uint64_t c) const;
  uint32_t TargetEntry(const S3DMeshEditor::Patch &target, uint64_t v) const;
  uint32_t NewSet(uint32_t like);
  void Join(S3DMeshEditor::Patch &target, uint64_t v, uint32_t entry);

  std::vector<uint32_t> flags_;
  std::vector<std::vector<uint32_t>> members_;
  uint32_t sourceSets_ = 0;
};

}  // namespace MovenaGL

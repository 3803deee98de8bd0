// The seams of a finer copy of an editor. The copy starts without seams: before each source
// patch is divided, its grid edges whose ends are joined to the ends of other patches' grid
// edges are listed; the new vertices lying on such edges are noted while the new patch is
// built; at the end the notes that lie at one place of joined edges are joined again.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"

namespace MovenaGL {

struct S3DMeshEditorSampling;

// A grid edge of another patch (or of the same one) whose ends are joined to a source edge's.
// `reversed`: its lower vertex is joined to the source edge's higher one, so a fraction f along
// the source edge is 1 - f along it.
struct S3DMeshEditor::EdgePartner {
  uint64_t lower;
  uint64_t higher;
  const S3DMeshPatchBase *patch;
  bool reversed;
};

// A source grid edge between two neighbouring vertices, with the edges joined to it and the
// flag word every join made along it takes.
struct S3DMeshEditor::JoinedEdge {
  uint64_t lower;
  uint64_t higher;
  std::vector<EdgePartner> partners;  // by patch, lower, higher vertex, direction; no repeats
  uint32_t flags;
};

// A new vertex on a joined source edge, `fraction` of the way from its lower vertex.
struct S3DMeshEditor::EdgePoint {
  uint64_t lower;
  uint64_t higher;
  float fraction;
  uint64_t vertex;
};

class S3DMeshEditorSubdividedSeams {
 public:
  // Reads which of the source's vertices its seams hold; call once before the first patch.
  void Begin(const S3DMeshEditor &source);
  // Starts the next source patch, listing its joined edges when it is to be divided (a patch
  // copied undivided notes nothing, so its edges are never looked up).
  void BeginPatch(const S3DMeshEditor::Patch &source, bool divided);
  // Notes new grid vertex `vertex`, sampled `at` from the current source patch, on the joined
  // edges it lies on.
  void NoteEdgePoints(uint64_t vertex, const S3DMeshEditorSampling &at);
  // The current patch was copied undivided: it notes nothing.
  void DropEdgePoints() { entries_.back().points.clear(); }
  // The new patch made from the current source patch (null when none was added).
  void EndPatch(S3DMeshEditor::Patch *made) { entries_.back().made = made; }
  // Joins, in the target, the new vertices that lie at one place of joined edges; marks it.
  void Rejoin(S3DMeshEditor &target);

  // The joined edges of the current patch, in key order.
  const std::vector<S3DMeshEditor::JoinedEdge> &CurrentTable() const { return entries_.back().table; }

 private:
  using PatchPoint = S3DMeshEditor::PatchPoint;
  static constexpr uint32_t kNoSeam = UINT32_MAX;

  struct Entry {
    const S3DMeshEditor::Patch *source = nullptr;
    S3DMeshEditor::Patch *made = nullptr;
    std::vector<S3DMeshEditor::JoinedEdge> table;
    std::vector<S3DMeshEditor::EdgePoint> points;
  };
  // What the seams of the source say of one patch's vertices.
  struct Held {
    const S3DMeshEditor::Patch *patch = nullptr;
    std::vector<uint32_t> firstSeam;  // per vertex: the first seam holding it, or kNoSeam
  };
  // The points joined through one seam, sorted, no repeats, with the flag word of a new edge.
  struct Joined {
    bool made = false;
    std::vector<PatchPoint> points;
    uint32_t flags = 0;
  };

  const Held *HeldOf(const S3DMeshPatchBase *patch) const;
  uint32_t FirstSeam(const PatchPoint &point) const;
  const Joined &JoinedThrough(uint32_t seam);
  uint32_t FlagsOf(const std::vector<PatchPoint> &points) const;
  const S3DMeshEditor::JoinedEdge *Find(uint64_t lower, uint64_t higher) const;

  const S3DMeshEditor *source_ = nullptr;
  std::unordered_map<const S3DMeshPatchBase *, Held> held_;
  std::vector<Joined> joined_;  // per seam of the source
  std::vector<Entry> entries_;
};

}  // namespace MovenaGL

// A run of many joins on one editor (a subdivided copy rejoining its edges point by point):
// while the batch lives, the editor finds the seam holding a point through an index instead of
// walking every seam, finds its patches through a map, and a seam it deletes leaves an empty
// slot that is closed when the batch ends. Only the editor's own joining and releasing of
// points may change its seams or patches meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"

namespace MovenaGL {

class S3DMeshEditorJoinBatch {
 public:
  explicit S3DMeshEditorJoinBatch(S3DMeshEditor &editor);
  ~S3DMeshEditorJoinBatch();
  S3DMeshEditorJoinBatch(const S3DMeshEditorJoinBatch &) = delete;
  S3DMeshEditorJoinBatch &operator=(const S3DMeshEditorJoinBatch &) = delete;

 private:
  friend class S3DMeshEditor;
  using PatchPoint = S3DMeshEditor::PatchPoint;
  struct KeyHash {
    size_t operator()(const PatchPoint &point) const {
      return std::hash<const void *>()(point.patch) ^ (std::hash<uint64_t>()(point.vertex) * 0x9E3779B97F4A7C15ull);
    }
  };
  struct KeyEqual {
    bool operator()(const PatchPoint &a, const PatchPoint &b) const { return a.patch == b.patch && a.vertex == b.vertex; }
  };

  // The lowest slot of a seam with an entry standing for the point, or the slot count.
  uint32_t FirstSeamHolding(const PatchPoint &point) const;
  S3DMeshEditor::Patch *FindPatch(const S3DMeshPatchBase *patch) const;
  void RemoveSeam(uint32_t slot);
  void ErasePoint(uint32_t slot, uint32_t index);
  void AppendSeam(std::unique_ptr<S3DMeshSeam> seam);
  void Index(const PatchPoint &entry, uint32_t slot) { slots_[entry].push_back(slot); }
  void Unindex(const PatchPoint &entry, uint32_t slot);

  S3DMeshEditor &editor_;
  S3DMeshEditorJoinBatch *outer_;
  std::unordered_map<const S3DMeshPatchBase *, S3DMeshEditor::Patch *> patches_;
  // Seam slots by entry: (patch, vertex) as the seam names it.
  std::unordered_map<PatchPoint, std::vector<uint32_t>, KeyHash, KeyEqual> slots_;
  std::vector<uint32_t> emptied_;  // slots deleted meanwhile, closed at the end
};

}  // namespace MovenaGL

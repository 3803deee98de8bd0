// Seams: groups of patch points that belong together across patches, the removal of a
// patch's vertex range from them, and the merge of one seam list into another.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/mesh_lists/s3d_mesh_array.h"
#include "scene3d/composer/mesh_lists/s3d_mesh_index_lists.h"

namespace MovenaGL {

struct S3DMeshSeamPoint {
  const S3DMeshPatchBase *patch;  // not owned; compared by identity
  uint64_t vertex;
};

// Whether a stands for b: the same patch, and the same vertex or one of a's degenerate list.
bool S3DMeshSeamPointCovers(const S3DMeshSeamPoint &a, const S3DMeshSeamPoint &b);

class S3DMeshSeam {
 public:
  S3DMeshArray<S3DMeshSeamPoint> points;
  uint32_t pointFlag = 0;  // the editor's; copied only

  // Drops the patch's vertices first .. first + count - 1 and lowers the later ones by count.
  void RemoveVertexRange(const S3DMeshPatchBase *patch, uint64_t first, uint32_t count);
  // Whether a point of the seam covers `point`.
  bool Covers(const S3DMeshSeamPoint &point) const;
  // Frees the seam with its points; the reference becomes empty.
  static void Free(std::unique_ptr<S3DMeshSeam> &seam) { seam.reset(); }
};

class S3DMeshSeamList {
 public:
  uint32_t GetLength() const { return static_cast<uint32_t>(seams_.size()); }
  // Null for an empty slot or one past the end.
  S3DMeshSeam *GetSeam(uint32_t slot) const { return slot < seams_.size() ? seams_[slot].get() : nullptr; }
  void SetSeam(uint32_t slot, std::unique_ptr<S3DMeshSeam> seam);
  void Append(std::unique_ptr<S3DMeshSeam> seam) { seams_.push_back(std::move(seam)); }
  // Frees the seam of the slot and closes the gap; a slot past the end does nothing.
  void RemoveAt(uint32_t slot) {
    if (slot < seams_.size()) seams_.erase(seams_.begin() + slot);
  }
  // Closes the given slots (ascending, each once) in one pass; the others keep their order.
  void EraseSlots(const std::vector<uint32_t> &slots);
  // Shorter: the seams past the end are freed; longer: empty slots.
  void Resize(uint32_t length);
  // Deep copies of the source's seams; a slot empty there keeps what this list held.
  void Assign(const S3DMeshSeamList &source);
  // Joins each source seam with the target seams that cover its points.
  void MergeSeams(const S3DMeshSeamList &source);

 private:
  std::vector<std::unique_ptr<S3DMeshSeam>> seams_;
};

}  // namespace MovenaGL

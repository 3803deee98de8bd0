#include "scene3d/mesh_editor/editor/s3d_mesh_editor_join_batch.h"

#include <algorithm>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

S3DMeshEditorJoinBatch::S3DMeshEditorJoinBatch(S3DMeshEditor &editor) : editor_(editor), outer_(editor.joinBatch_) {
  if (outer_ != nullptr) return;  // a nested batch leaves the work to the outer one
  for (uint32_t i = 0; i < editor.patches.count; ++i) {
    if (S3DMeshEditor::Patch *patch = editor.patches.items[i]) patches_.emplace(patch, patch);
  }
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = editor.seams.GetSeam(s);
    if (seam == nullptr) continue;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) Index(seam->points[p], s);
  }
  editor.joinBatch_ = this;
}

S3DMeshEditorJoinBatch::~S3DMeshEditorJoinBatch() {
  if (outer_ != nullptr || editor_.joinBatch_ != this) return;
  editor_.joinBatch_ = nullptr;
  std::sort(emptied_.begin(), emptied_.end());
  editor_.seams.EraseSlots(emptied_);
}

S3DMeshEditor::Patch *S3DMeshEditorJoinBatch::FindPatch(const S3DMeshPatchBase *patch) const {
  const auto found = patches_.find(patch);
  return found != patches_.end() ? found->second : nullptr;
}

uint32_t S3DMeshEditorJoinBatch::FirstSeamHolding(const PatchPoint &point) const {
  uint32_t best = editor_.seams.GetLength();
  auto consider = [&](const PatchPoint &entry) {
    const auto found = slots_.find(entry);
    if (found == slots_.end()) return;
    // An entry stands for the point when it is the point or the point is in the entry's set.
    if (!S3DMeshSeamPointCovers(entry, point)) return;
    for (uint32_t slot : found->second) best = std::min(best, slot);
  };
  consider(point);
  // The other entries that may stand for it are the members of its own set.
  const S3DMeshEditor::Patch *patch = FindPatch(point.patch);
  if (patch == nullptr || point.vertex >= patch->degenerateMap.GetCount()) return best;
  const uint32_t number = patch->degenerateMap[static_cast<uint32_t>(point.vertex)];
  if (number == 0 || number - 1 >= patch->degenerateSet.GetListCount()) return best;
  const S3DMeshIndexListEntry &set = patch->degenerateSet.GetList(number - 1);
  const auto &pool = patch->degenerateSet.Pool();
  for (uint64_t k = set.offset; k < uint64_t{set.offset} + set.length && k < pool.GetCount(); ++k) {
    const uint64_t member = pool[static_cast<uint32_t>(k)];
    if (member != point.vertex) consider(PatchPoint{point.patch, member});
  }
  return best;
}

void S3DMeshEditorJoinBatch::Unindex(const PatchPoint &entry, uint32_t slot) {
  const auto found = slots_.find(entry);
  if (found == slots_.end()) return;
  std::vector<uint32_t> &list = found->second;
  const auto at = std::find(list.begin(), list.end(), slot);
  if (at != list.end()) list.erase(at);
  if (list.empty()) slots_.erase(found);
}

void S3DMeshEditorJoinBatch::RemoveSeam(uint32_t slot) {
  S3DMeshSeam *seam = editor_.seams.GetSeam(slot);
  if (seam == nullptr) return;
  for (uint32_t p = 0; p < seam->points.GetCount(); ++p) Unindex(seam->points[p], slot);
  editor_.seams.SetSeam(slot, nullptr);
  emptied_.push_back(slot);
}

void S3DMeshEditorJoinBatch::ErasePoint(uint32_t slot, uint32_t index) {
  S3DMeshSeam *seam = editor_.seams.GetSeam(slot);
  if (seam == nullptr || index >= seam->points.GetCount()) return;
  Unindex(seam->points[index], slot);
  seam->points.Erase(index, 1);
}

void S3DMeshEditorJoinBatch::AppendSeam(std::unique_ptr<S3DMeshSeam> seam) {
  const uint32_t slot = editor_.seams.GetLength();
  for (uint32_t p = 0; p < seam->points.GetCount(); ++p) Index(seam->points[p], slot);
  editor_.seams.Append(std::move(seam));
}

}  // namespace MovenaGL

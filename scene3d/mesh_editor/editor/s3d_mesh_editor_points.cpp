// Joining and releasing points of the mesh editor: sets inside a patch, seams across patches.
#include <algorithm>
#include <memory>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_join_batch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

uint32_t S3DMeshEditor::FirstSeamHolding(const PatchPoint &point) const {
  if (joinBatch_ != nullptr) return joinBatch_->FirstSeamHolding(point);
  for (uint32_t s = 0; s < seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = seams.GetSeam(s);
    if (seam != nullptr && seam->Covers(point)) return s;
  }
  return seams.GetLength();
}

void S3DMeshEditor::RemoveSeamAt(uint32_t slot) {
  if (joinBatch_ != nullptr) {
    joinBatch_->RemoveSeam(slot);
  } else {
    seams.RemoveAt(slot);
  }
}

void S3DMeshEditor::ChangeDegeneratedPointFlag(const PatchPoint *points, uint64_t count, uint32_t flag) {
  for (uint64_t i = 0; points != nullptr && i < count; ++i) {
    Patch *patch = FindPatch(points[i].patch);
    if (patch == nullptr) continue;
    const uint32_t slot = FirstSeamHolding(points[i]);
    if (slot < seams.GetLength()) seams.GetSeam(slot)->pointFlag = flag;
    const uint64_t v = points[i].vertex;
    if (v >= patch->degenerateMap.GetCount()) continue;
    const uint32_t number = patch->degenerateMap[static_cast<uint32_t>(v)];
    if (number == 0 || number - 1 >= patch->degenerateSet.GetListCount()) continue;
    patch->degenerateSet.SetListFlag(number - 1, flag);
    patch->geometryChanged = patch->changed = 1;
  }
  MarkEdited();
}

bool S3DMeshEditor::CollectJoinedPoints(SSystem::SArray<PatchPoint> &points, const Patch *patch, uint64_t vertex) const {
  if (patch == nullptr) return false;
  const uint32_t slot = FirstSeamHolding(PatchPoint{patch, vertex});
  if (slot >= seams.GetLength()) return patch->CollectDegeneratedPoints(vertex, points);
  const S3DMeshSeam &seam = *seams.GetSeam(slot);
  for (uint32_t p = 0; p < seam.points.GetCount(); ++p) {
    const PatchPoint entry = seam.points[p];
    const Patch *owner = FindPatch(entry.patch);
    if (owner == nullptr) continue;
    if (!owner->CollectDegeneratedPoints(entry.vertex, points)) points.Add(entry);
  }
  return true;
}

void S3DMeshEditor::ShrinkPoints(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) {
  auto valid = [this](const PatchPoint &point) {
    const Patch *patch = FindPatch(point.patch);
    return patch != nullptr && point.vertex < patch->GetVertexCount();
  };
  SSystem::SArray<PatchPoint> joined;
  for (uint32_t i = 0; i < points.GetLength(); ++i) {
    if (!valid(points[i])) continue;
    if (!CollectJoinedPoints(joined, FindPatch(points[i].patch), points[i].vertex)) joined.Add(points[i]);
  }
  std::vector<PatchPoint> list;
  for (uint32_t i = 0; i < joined.count; ++i) {
    if (valid(joined[i])) list.push_back(joined[i]);
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end(),
                         [](const PatchPoint &a, const PatchPoint &b) { return !(a < b) && !(b < a); }),
             list.end());
  for (uint32_t i = 0; i < points.GetLength(); ++i) {
    if (valid(points[i])) UntiShrinkPoints(points[i]);
  }

  std::vector<PatchPoint> representatives;
  std::vector<uint32_t> members;
  for (size_t i = 0; i < list.size();) {
    size_t end = i;
    members.clear();
    while (end < list.size() && list[end].patch == list[i].patch) members.push_back(static_cast<uint32_t>(list[end++].vertex));
    Patch *patch = FindPatch(list[i].patch);
    patch->geometryChanged = patch->changed = 1;
    if (members.size() > 1) patch->ShrinkPoints(flag, members.data(), members.size());
    representatives.push_back(list[i]);
    i = end;
  }
  if (representatives.size() >= 2) {
    auto seam = std::make_unique<S3DMeshSeam>();
    seam->pointFlag = flag;
    for (const PatchPoint &point : representatives) {
      const uint32_t slot = FirstSeamHolding(point);
      if (slot < seams.GetLength()) {
        S3DMeshSeam &holder = *seams.GetSeam(slot);
        for (uint32_t p = 0; p < holder.points.GetCount(); ++p) {
          if (!S3DMeshSeamPointCovers(holder.points[p], point)) continue;
          if (joinBatch_ != nullptr) {
            joinBatch_->ErasePoint(slot, p);
          } else {
            holder.points.Erase(p, 1);
          }
          break;
        }
        if (holder.points.GetCount() == 0) RemoveSeamAt(slot);
      }
      seam->points.Append(point);
    }
    if (joinBatch_ != nullptr) {
      joinBatch_->AppendSeam(std::move(seam));
    } else {
      seams.Append(std::move(seam));
    }
  }
  MarkEdited();
}

void S3DMeshEditor::UntiShrinkPoints(const PatchPoint &point) {
  Patch *patch = FindPatch(point.patch);
  if (patch != nullptr) {
    patch->UntiShrinkPoint(point.vertex);
    patch->geometryChanged = patch->changed = 1;
    const uint32_t slot = FirstSeamHolding(point);
    if (slot < seams.GetLength()) RemoveSeamAt(slot);
  }
  MarkEdited();
}

}  // namespace MovenaGL

#include "scene3d/mesh_modifiers/array/s3d_mesh_array_modifier.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "scene3d/mesh_modifiers/array/s3d_array_copy_transform.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_join_batch.h"
#include "scene3d/mesh_modifiers/array/s3d_array_seam_search.h"
#include "scene3d/mesh_modifiers/support/s3d_mesh_modifier_support.h"
#include "system/object/s_array_set.h"

namespace MovenaGL {

namespace {

namespace mm = S3DMeshModifier;

// a x b for rows-first 3x3 matrices.
void ArrayMultiply3x3(const float a[9], const float b[9], float out[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
  }
}

void ArrayStepRotation(int32_t axis, double degrees, float out[9]) {
  const double angle = degrees * 3.141592653589793 / 180.0;
  const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // About x the turn goes the other way than about y and z.
  const float x[9] = {1, 0, 0, 0, c, s, 0, -s, c};
  const float y[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  const float z[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  const float *chosen = axis == 0 ? x : axis == 1 ? y : axis == 2 ? z : identity;
  std::copy(chosen, chosen + 9, out);
}

struct ArrayStepper {
  float rotation[9];
  float shift[3];
  float zoom[3];

  S3DArrayCopyTransform Next(const S3DArrayCopyTransform &t) const {
    S3DArrayCopyTransform next;
    float turned[9];
    ArrayMultiply3x3(rotation, t.b, turned);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) next.b[3 * r + c] = turned[3 * r + c] * zoom[c];
      next.c[r] = rotation[3 * r] * t.c[0] + rotation[3 * r + 1] * t.c[1] + rotation[3 * r + 2] * t.c[2] + shift[r];
    }
    return next;
  }
};

void ArrayWeldCopies(S3DMeshEditor &work, const std::vector<S3DArraySeamSearch::Record> &records, uint64_t earlier,
                uint64_t later, bool distanceTest, float gap, mm::SeamBudget &budget) {
  // Each join finds its points' patches and seams; among many copies a walk of every patch per
  // point cost more than the joins themselves.
  S3DMeshEditorJoinBatch batch(work);
  for (const S3DArraySeamSearch::Record &record : records) {
    mm::Patch *anchor = work.GetPatch(earlier + record.anchor.patch);
    if (anchor == nullptr || record.anchor.vertex >= anchor->GetVertexCount() || !mm::GrowVertexArrays(*anchor)) continue;
    const mm::Vector3 position = anchor->positions[record.anchor.vertex];
    const mm::Vector3 normal = anchor->normals[record.anchor.vertex];
    SSystem::SArraySet<S3DMeshEditor::PatchPoint> joined;
    joined.Add({anchor, record.anchor.vertex});
    for (const S3DArraySeamSearch::Point &item : record.items) {
      mm::Patch *patch = work.GetPatch(later + item.patch);
      if (patch == nullptr || item.vertex >= patch->GetVertexCount() || !mm::GrowVertexArrays(*patch)) continue;
      if (distanceTest && !(std::sqrt(mm::SquaredLength(mm::Sub(patch->positions[item.vertex], position))) <= gap)) continue;
      patch->positions[item.vertex] = position;
      patch->normals[item.vertex] = normal;
      patch->geometryChanged = patch->changed = 1;
      joined.Add({patch, item.vertex});
    }
    if (joined.GetLength() > 1 && budget.Take(work, joined.GetLength())) work.ShrinkPoints(joined, 0);
  }
}

std::vector<const mm::Patch *> ArrayPatchList(const S3DMeshEditor &mesh) {
  std::vector<const mm::Patch *> list;
  for (uint32_t i = 0; i < mesh.GetPatchCount(); ++i) list.push_back(mesh.GetPatch(i));
  return list;
}

void ArrayRemoveEveryPatch(S3DMeshEditor &work) {
  while (work.GetPatchCount() > 0) work.RemovePatchAt(0);
}

}  // namespace

S3DMeshEditor *S3DMeshArrayModifier::Apply(S3DMeshEditor &work, const S3DMeshEditor &source, const Settings &s) {
  if (s.count < 1) return &work;
  const uint32_t count = static_cast<uint32_t>(std::min(s.count, kMaxCount));

  // The base whose patches are copied, and the seams carried onto each copy. A source that is
  // `work` itself would lose its patches below before they are copied.
  const bool fromSource = s.copyOriginal;
  S3DMeshEditor sourceCopy;
  if (fromSource && &source == &work && !s.keepOriginal && !sourceCopy.CopyFrom(work)) return &work;
  const S3DMeshEditor &origin = fromSource && &source == &work && !s.keepOriginal ? sourceCopy : source;
  const S3DMeshEditor &chosen = fromSource ? origin : work;
  const uint64_t kept = s.keepOriginal ? mm::CountVertices(work) : 0;
  const uint64_t added = uint64_t{count} * mm::CountVertices(chosen);
  const uint64_t patches = (s.keepOriginal ? work.GetPatchCount() : 0) + uint64_t{count} * chosen.GetPatchCount();
  if (kept + added > mm::kMaxResultVertices || patches > mm::kMaxResultPatches ||
      (kept + added) * std::max<uint64_t>(work.GetWeightMapCount(), 1) > mm::kMaxResultWeightValues) {
    return &work;
  }

  S3DMeshEditor temporary;
  S3DMeshSeamList carried;
  std::vector<const mm::Patch *> carriedPatches;
  std::vector<const mm::Patch *> base;
  // Carried points still naming the source's patches once a copy is made belong to none of it.
  std::unordered_set<const S3DMeshPatchBase *> foreign;
  if (s.keepOriginal) {
    carried.Assign(work.seams);
    carriedPatches = ArrayPatchList(work);
    base = ArrayPatchList(chosen);
  } else if (fromSource) {
    carried.MergeSeams(origin.seams);
    carriedPatches = ArrayPatchList(origin);
    foreign.insert(carriedPatches.begin(), carriedPatches.end());
    base = ArrayPatchList(origin);
    ArrayRemoveEveryPatch(work);
  } else {
    if (!temporary.CopyFrom(work)) return &work;
    base = ArrayPatchList(temporary);
    ArrayRemoveEveryPatch(work);
  }

  float rotation[9];
  for (int i = 0; i < 9; ++i) rotation[i] = static_cast<float>(s.rotation[i]);
  S3DArrayCopyTransform transform;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) transform.b[3 * r + c] = rotation[3 * r + c] * static_cast<float>(s.zoom[c]);
    transform.c[r] = static_cast<float>(s.position[r]);
  }
  ArrayStepper step;
  ArrayStepRotation(s.rotationAxis, s.rotationAngle, step.rotation);
  for (int r = 0; r < 3; ++r) {
    const float center = static_cast<float>(s.rotationCenter[r]);
    const float turned = step.rotation[3 * r] * static_cast<float>(s.rotationCenter[0]) +
                         step.rotation[3 * r + 1] * static_cast<float>(s.rotationCenter[1]) +
                         step.rotation[3 * r + 2] * static_cast<float>(s.rotationCenter[2]);
    step.shift[r] = center - turned + static_cast<float>(s.moveDelta[r]);
    step.zoom[r] = static_cast<float>(s.zoomDelta[r]);
  }

  const bool welding = count >= 2 && s.seamFlag;
  const float gap = static_cast<float>(s.seamGap);
  std::vector<S3DArraySeamSearch::Record> records;
  if (welding) records = S3DArraySeamSearch::Find(base, transform, step.Next(transform), s.seamGap);

  mm::SeamBudget budget;
  const uint64_t first = work.GetPatchCount();
  uint64_t previous = first;
  for (uint32_t k = 0; k < count; ++k) {
    const uint64_t start = work.GetPatchCount();
    S3DMeshSeamList fresh;
    fresh.Assign(carried);
    const std::string number = "." + std::to_string(k + 1);
    std::unordered_set<const mm::Patch *> made;
    for (size_t i = 0; i < base.size(); ++i) {
      const mm::Patch &from = *base[i];
      auto copy = std::make_unique<mm::Patch>();
      copy->seamList = &work.seams;
      copy->weightMapCount = work.GetWeightMapCount();
      const bool copied = !mm::IsExempt(from);
      if (copied && (!copy->CopyFrom(from) || !mm::GrowVertexArrays(*copy))) continue;
      copy->name = from.name;
      copy->name += number.c_str();
      mm::Patch *patch = copy.release();
      if (work.InsertPatchAt(UINT64_MAX, patch) < 0) continue;
      if (i < carriedPatches.size()) mm::RepointSeams(fresh, carriedPatches[i], patch);
      made.insert(patch);
      if (!copied) continue;
      for (uint32_t v = 0; v < patch->GetVertexCount(); ++v) {
        patch->positions[v] = transform.MapPoint(patch->positions[v]);
        patch->normals[v] = mm::Normalized(transform.MapVector(patch->normals[v]));
      }
      patch->geometryChanged = patch->changed = 1;
    }
    // A carried point past its copy's vertices (an exempt patch's empty copy, or a base of
    // other vertex counts than the carried patches) would name no vertex.
    mm::DropSeamPointsPastVertices(fresh, made);
    mm::DropSeamPointsOf(fresh, foreign);
    if (budget.Take(work, mm::CountSeamPoints(fresh))) work.seams.MergeSeams(fresh);
    work.MarkEdited();
    if (k >= 1 && welding) ArrayWeldCopies(work, records, previous, start, false, gap, budget);
    previous = start;
    transform = step.Next(transform);
  }
  if (welding) ArrayWeldCopies(work, records, previous, first, true, gap, budget);
  return &work;
}

}  // namespace MovenaGL

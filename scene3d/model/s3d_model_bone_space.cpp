#include "scene3d/model/s3d_model_bone_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_item.h"

namespace MovenaGL {

namespace {

BSLObject *CreateBoneSpace() { return static_cast<MGLObject *>(new S3DModelBoneSpace); }

// (A, a) ∘ (M, t) = (A·M, A·t + a).
void Compose(const double a[9], const double ap[3], const double m[9], const double t[3], double out[9],
             double outPosition[3]) {
  double r[9], p[3];
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      r[row * 3 + col] = a[row * 3] * m[col] + a[row * 3 + 1] * m[3 + col] + a[row * 3 + 2] * m[6 + col];
    }
    p[row] = a[row * 3] * t[0] + a[row * 3 + 1] * t[1] + a[row * 3 + 2] * t[2] + ap[row];
  }
  std::memcpy(out, r, sizeof(r));
  std::memcpy(outPosition, p, sizeof(p));
}

// Walks over the bones below `root`, `depth` levels deep at most.
template <class Visit>
void WalkBones(S3DModelBoneSpace *root, Visit visit, uint32_t depth = 0) {
  if (depth >= S3DModelBoneSpace::kMaxBoneDepth) return;
  visit(root);
  root->ForEachChildBone([&](S3DModelBoneSpace *child) { WalkBones(child, visit, depth + 1); });
}


}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DModelBoneSpace, "MovenaGL::S3DModelBoneSpace", CreateBoneSpace, S3DScene::Space)

S3DModelBoneSpace::S3DModelBoneSpace() {
  double matrix[9], position[3];
  CalcBoneTransformation(matrix, position);
  ResetDynamics(matrix, position);
}

S3DModelBoneSpace::~S3DModelBoneSpace() = default;

S3DModelBoneSpace *S3DModelBoneSpace::GetParentBone() const {
  S3DScene::Space *parent = GetOwnerSpace();
  return parent != nullptr ? static_cast<S3DModelBoneSpace *>(parent->DynamicCast(&kClassRecord)) : nullptr;
}

void S3DModelBoneSpace::CalcBoneTransformation(double matrix[9], double position[3]) {
  double m[9], t[3];
  std::memcpy(m, SpaceInfo::matrix, sizeof(m));
  for (int i = 0; i < 3; ++i) t[i] = SpaceInfo::position[i] + boneOffset[i];
  uint32_t depth = 1;
  for (S3DModelBoneSpace *up = GetParentBone(); up != nullptr && depth < kMaxBoneDepth;
       up = up->GetParentBone(), ++depth) {
    double ut[3];
    for (int i = 0; i < 3; ++i) ut[i] = up->SpaceInfo::position[i] + up->boneOffset[i];
    Compose(up->SpaceInfo::matrix, ut, m, t, m, t);
  }
  std::memcpy(matrix, m, sizeof(m));
  std::memcpy(position, t, sizeof(t));
}

void S3DModelBoneSpace::CalcTransformationFrom(const S3DModelBoneSpace *ancestor, const double ancestorMatrix[9],
                                               const double ancestorPosition[3], double matrix[9],
                                               double position[3]) {
  double m[9], t[3];
  std::memcpy(m, SpaceInfo::matrix, sizeof(m));
  for (int i = 0; i < 3; ++i) t[i] = SpaceInfo::position[i] + boneOffset[i];
  uint32_t depth = 1;
  for (S3DModelBoneSpace *up = GetParentBone(); up != nullptr && up != ancestor && depth < kMaxBoneDepth;
       up = up->GetParentBone(), ++depth) {
    double ut[3];
    for (int i = 0; i < 3; ++i) ut[i] = up->SpaceInfo::position[i] + up->boneOffset[i];
    Compose(up->SpaceInfo::matrix, ut, m, t, m, t);
  }
  Compose(ancestorMatrix, ancestorPosition, m, t, matrix, position);
}

void S3DModelBoneSpace::ApplyLinkTransformation(double matrix[9], double position[3]) {
  double m[9], t[3];
  CalcBoneTransformation(m, t);
  if (modelBuffer != nullptr) {
    // The model's root places the skeleton; its bone offset moves the drawing only.
    Compose(modelBuffer->rootTransform.SpaceInfo::matrix, modelBuffer->rootTransform.SpaceInfo::position, m, t, m, t);
    SSystem::SObject *owner = modelBuffer->ownerLink.GetTarget();
    auto *item = owner != nullptr ? static_cast<S3DScene::Item *>(owner->DynamicCast(&S3DScene::Item::kClassRecord))
                                  : nullptr;
    if (item != nullptr) {
      double im[9], it[3];
      item->GetGlobalTransformation(im, it);
      Compose(im, it, m, t, m, t);
    }
  }
  std::memcpy(matrix, m, sizeof(m));
  std::memcpy(position, t, sizeof(t));
}

double *S3DModelBoneSpace::GetGlobalPosition(double position[3]) {
  double scratch[9];
  ApplyLinkTransformation(scratch, position);
  return position;
}

void S3DModelBoneSpace::ApplyTransformation(const double matrix[9], const double position[3]) {
  double p[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, pp[3] = {0, 0, 0};
  if (S3DModelBoneSpace *parent = GetParentBone()) parent->CalcBoneTransformation(p, pp);
  double inverse[9], local[9], offset[3];
  SceneInverse(inverse, p);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      local[row * 3 + col] = inverse[row * 3] * matrix[col] + inverse[row * 3 + 1] * matrix[3 + col] +
                             inverse[row * 3 + 2] * matrix[6 + col];
    }
  }
  const double relative[3] = {position[0] - pp[0], position[1] - pp[1], position[2] - pp[2]};
  SceneApply(offset, inverse, relative);
  SetMatrix(local);
  for (int i = 0; i < 3; ++i) boneOffset[i] = offset[i] - SpaceInfo::position[i];
}

void S3DModelBoneSpace::ResetPhysicsWeight() {
  WalkBones(this, [](S3DModelBoneSpace *bone) {
    bone->previousPhysicsWeight = bone->physicsWeight;
    bone->physicsWeight = 1.0;
  });
}

void S3DModelBoneSpace::BindWeightMap(S3DModelBuffer *model, uint64_t firstPosition, uint64_t firstNormal,
                                      uint64_t count, const float *weights) {
  AttachModelBuffer(model);
  if (model == nullptr || (count > 0 && weights == nullptr)) return;
  // Ranges from files: one that wraps past the index space is refused whole.
  if (count > UINT64_MAX - firstPosition || count > UINT64_MAX - firstNormal) return;
  // Meshes are tested against the given ranges; `start`..`end` is what they widen it to.
  const uint64_t positionEnd = firstPosition + count, normalEnd = firstNormal + count;
  uint64_t start = firstPosition, end = positionEnd;
  for (uint64_t mesh = 0; mesh < model->GetMeshRecordCount(); ++mesh) {
    const S3DModelMeshRecord *record = model->GetMeshRecord(mesh);
    if (record == nullptr) continue;
    const auto overlaps = [&](int64_t index, uint64_t from, uint64_t to) {
      if (index < 0) return false;
      const uint64_t a = static_cast<uint64_t>(index);
      return a < to && from < a + record->vertexCount && record->vertexCount <= UINT64_MAX - a;
    };
    const bool positions = overlaps(record->positionIndex, firstPosition, positionEnd);
    if (!positions && !overlaps(record->normalIndex, firstNormal, normalEnd)) continue;
    if (record->positionIndex >= 0 && record->vertexCount <= UINT64_MAX - uint64_t(record->positionIndex)) {
      start = std::min<uint64_t>(start, uint64_t(record->positionIndex));
      end = std::max<uint64_t>(end, uint64_t(record->positionIndex) + record->vertexCount);
    }
    if (!positions) continue;
    const uint64_t from = std::max<uint64_t>(firstPosition, uint64_t(record->positionIndex));
    const uint64_t to = std::min<uint64_t>(positionEnd, uint64_t(record->positionIndex) + record->vertexCount);
    for (uint64_t i = from; i < to; ++i) {
      if (weights[i - firstPosition] > 1e-5f) {
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        SetMeshBinding(mesh, identity, identity);
        break;
      }
    }
  }
  if (!weightMap.ExtendWindow(start, end - start)) return;
  weightMap.WriteValues(firstPosition, weights, count);
}

void S3DModelBoneSpace::ResetDynamics(const double parentMatrix[9], const double parentPosition[3]) {
  ResetDynamicsAt(parentMatrix, parentPosition, 0);
}

void S3DModelBoneSpace::ResetDynamicsAt(const double parentMatrix[9], const double parentPosition[3],
                                        uint32_t depth) {
  if (depth >= kMaxBoneDepth) return;
  PhysicsState &state = physicsState;
  std::memcpy(state.handle, boneHandle, sizeof(state.handle));
  std::memset(state.velocity, 0, sizeof(state.velocity));
  std::memset(state.previousMovement, 0, sizeof(state.previousMovement));
  std::memset(state.movement, 0, sizeof(state.movement));
  state.contactCountdown = 0;
  std::memset(state.contactNormal, 0, sizeof(state.contactNormal));
  std::memmove(state.parentMatrix, parentMatrix, sizeof(state.parentMatrix));
  std::memmove(state.parentPosition, parentPosition, sizeof(state.parentPosition));
  double own[9], ownPosition[3], t[3];
  for (int i = 0; i < 3; ++i) t[i] = SpaceInfo::position[i] + boneOffset[i];
  Compose(parentMatrix, parentPosition, SpaceInfo::matrix, t, own, ownPosition);
  ForEachChildBone([&](S3DModelBoneSpace *child) { child->ResetDynamicsAt(own, ownPosition, depth + 1); });
}

void S3DModelBoneSpace::AttachModelBuffer(S3DModelBuffer *model) {
  modelBuffer = model;
  weightMap.Reset();
  meshBindings.clear();
}

void S3DModelBoneSpace::SetMeshBinding(uint64_t mesh, const float inverseMeshMatrix[16],
                                       const float relativeMeshMatrix[16]) {
  MeshBinding *binding = nullptr;
  for (MeshBinding &entry : meshBindings) {
    if (entry.mesh == mesh) binding = &entry;
  }
  if (binding == nullptr) {
    meshBindings.emplace_back();
    binding = &meshBindings.back();
    binding->mesh = mesh;
  }
  std::memmove(binding->inverseMeshMatrix, inverseMeshMatrix, sizeof(binding->inverseMeshMatrix));
  std::memmove(binding->relativeMeshMatrix, relativeMeshMatrix, sizeof(binding->relativeMeshMatrix));
}

void S3DModelBoneSpace::ClearChangeFlags() {
  WalkBones(this, [](S3DModelBoneSpace *bone) { bone->changedFlags = 0; });
}

void S3DModelBoneSpace::RemoveMeshBindings(uint64_t mesh) {
  WalkBones(this, [mesh](S3DModelBoneSpace *bone) {
    auto &bindings = bone->meshBindings;
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(), [mesh](const MeshBinding &b) { return b.mesh == mesh; }),
                   bindings.end());
    for (MeshBinding &binding : bindings) {
      if (binding.mesh > mesh) --binding.mesh;
    }
  });
}

}  // namespace MovenaGL

#include "scene3d/model/s3d_model_bone_space.h"

#include <algorithm>
#include <cstring>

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

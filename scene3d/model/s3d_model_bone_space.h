// One bone of a model's skeleton: a scene space whose frame is relative to its parent bone,
// with the pose's offset, IK and physics parameters, physics state and the weights with which it
// deforms the model's meshes. Skeletons come from files (and a model's root may be placed in
// another model's bone), so every walk over bones stops at kMaxBoneDepth levels.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/model/s3d_phys_material_param.h"
#include "scene3d/model/s3d_weight_array.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DCollider;
class S3DModelBuffer;

class S3DModelBoneSpace : public S3DScene::Space {
  BSL_DECLARE_RUNTIME_CLASS(S3DModelBoneSpace)

 public:
  static constexpr uint32_t kMaxBoneDepth = 256;

  enum BoneFlag : uint32_t {
    bonePhysics = 0x1,
    boneNoCollision = 0x10,
    boneTrackPosition = 0x100,
    bonePhysicsSuspended = 0x10000,
  };
  enum IKFlag : uint32_t {
    ikMinBent = 0x1,
    ikMaxBent = 0x2,
    ikBendDirection = 0x4,
    ikParentAxis = 0x8,
    ikTerminate = 0x8000,
  };

  struct IKParameter {
    uint32_t flags = 0;
    float weight = 1.0f;
    float minBent = 0.0f;
    float maxBent = 180.0f;
    float bendDirection[3] = {0, 0, 0};
  };
  struct EffectiveBone {
    SSystem::SString name;
    double weight = 0;
  };
  struct PhysicsState {
    double handle[3] = {0, 0, 0};
    double velocity[3] = {0, 0, 0};
    double previousMovement[3] = {0, 0, 0};
    double movement[3] = {0, 0, 0};
    double parentMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double parentPosition[3] = {0, 0, 0};
    int64_t contactCountdown = 0;
    double contactNormal[3] = {0, 0, 0};
    double contactPush[3] = {0, 0, 0};
  };
  struct MeshBinding {
    uint64_t mesh = 0;
    float inverseMeshMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float relativeMeshMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  };

  // The model's frame in the scene now and one step earlier, and what acts on its bones.
  struct PhysicsFrame {
    double currentMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double currentPosition[3] = {0, 0, 0};
    double previousMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double previousPosition[3] = {0, 0, 0};
    double gravity[3] = {0, 0, 0};
    double mediumVelocity[3] = {0, 0, 0};
  };
  // What the tips are pushed out of: a collider, its group (in the query mask from bit 22) and
  // its frame relative to the model.
  struct PhysicsCollisionContext {
    S3DCollider *collider = nullptr;
    uint32_t group = 0;
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double inverse[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double position[3] = {0, 0, 0};
  };

  S3DModelBoneSpace();
  ~S3DModelBoneSpace() override;

  // One physics step of the bone and the bones below, the parent's model frame given. A step of
  // 1e-7 s or less moves nothing and only rebuilds orientations from the handles.
  static void StepPhysics(double dt, S3DModelBoneSpace *bone, const PhysicsFrame &frame,
                          const S3DPhysMaterialParam &parameters, const double parentMatrix[9],
                          const double parentPosition[3], const PhysicsCollisionContext *context);
  static void ApplyHandles(S3DModelBoneSpace *bone, const double parentMatrix[9]);
  // Bends the chain above this (tip) bone so that the tip point (the offset in the tip's frame)
  // reaches the target and turns the tip towards the target rotation; model space throughout.
  // `effectJoints` joints are moved at most (0: only the tip turns; a negative count: up to the
  // chain's end).
  void OperateInverseKinematics(const double target[3], const double targetRotation[9], const double tipOffset[3],
                                int64_t effectJoints, double ikWeight, double gimbalWeight, double tipWeight);
  // Sets the orientation (its change flags untouched) so the model-space orientation becomes the
  // one given, then holds it to the bend limit; false when the limit acted.
  bool SetModelOrientationLimited(double limitCosine, const double modelOrientation[9]);
  // Turns the bone about its model-space origin so that `from` moves towards `to`.
  bool RotateToward(double limitCosine, double gimbalWeight, const double from[3], const double to[3],
                    const double targetRotation[9]);
  // cos(max_bent) with the max_bent flag, else -1.
  double LimitCosine() const;

  // Rebuilds the orientation (its change flags untouched) so that the rest handle turns and
  // stretches onto the current one, by the weight.
  void ApplyHandle(double weight, const double restHandle[3], double handle[3]);

  // The bone's model-space frame: its chain composed up to the first parent that is no bone.
  void CalcBoneTransformation(double matrix[9], double position[3]);
  // Restarts the physics state of this bone and the bones below from the parent's frame.
  void ResetDynamics(const double parentMatrix[9], const double parentPosition[3]);
  // Binds the model and empties the weight map and the mesh bindings.
  void AttachModelBuffer(S3DModelBuffer *model);
  void SetMeshBinding(uint64_t mesh, const float inverseMeshMatrix[16], const float relativeMeshMatrix[16]);
  // The frame of scene items inside the bone: its model-space frame, placed by the model's
  // root orientation and base position (not its bone offset) and by the item showing it.
  void ApplyLinkTransformation(double matrix[9], double position[3]) override;
  double *GetGlobalPosition(double position[3]) override;
  // Sets orientation and bone offset so that the model-space frame becomes the one given.
  void ApplyTransformation(const double matrix[9], const double position[3]);
  // The model-space frame were the ancestor's the one given (the chain stops below it).
  void CalcTransformationFrom(const S3DModelBoneSpace *ancestor, const double ancestorMatrix[9],
                              const double ancestorPosition[3], double matrix[9], double position[3]);
  // Keeps the last physics blend weight and starts this frame's at 1, down the skeleton.
  void ResetPhysicsWeight();
  // Weights of `count` pool entries from the first position index; meshes over the range (or
  // over the normal range from the first normal index) widen the window, and those with a
  // weight above 1e-5 get a binding.
  void BindWeightMap(S3DModelBuffer *model, uint64_t firstPosition, uint64_t firstNormal, uint64_t count,
                     const float *weights);
  // Clears the space change flags of this bone and the bones below.
  void ClearChangeFlags();
  // Removes the bindings of the mesh from this bone and the bones below and moves those of
  // later meshes down one.
  void RemoveMeshBindings(uint64_t mesh);

  // The bone spaces among the children, in list order.
  template <class Visit>
  void ForEachChildBone(Visit visit) const {
    const auto &children = Children();
    for (uint32_t i = 0; i < children.count; ++i) {
      S3DScene::Space *child = children.items[i];
      if (child == nullptr) continue;
      if (auto *bone = static_cast<S3DModelBoneSpace *>(child->DynamicCast(&kClassRecord))) visit(bone);
    }
  }
  // The parent when it is a bone space, else null.
  S3DModelBoneSpace *GetParentBone() const;

  SSystem::SString boneName;  // the name the model's bone index holds it under
  uint32_t boneFlags = 0;
  float originalMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double boneOffset[3] = {0, 0, 0};
  double boneHandle[3] = {0, 0, 0};
  IKParameter ik;
  S3DPhysMaterialParam physics;
  double physicsWeight = 1.0;
  double previousPhysicsWeight = 1.0;
  SSystem::SString physicsMaterialReference;
  std::vector<EffectiveBone> effectiveBones;
  PhysicsState physicsState;
  S3DModelBuffer *modelBuffer = nullptr;
  S3DWeightArray weightMap;
  std::vector<MeshBinding> meshBindings;

 private:
  void ResetDynamicsAt(const double parentMatrix[9], const double parentPosition[3], uint32_t depth);
  static void StepPhysicsAt(double dt, S3DModelBoneSpace *bone, const PhysicsFrame &frame,
                            const S3DPhysMaterialParam &parameters, const double parentMatrix[9],
                            const double parentPosition[3], const PhysicsCollisionContext *context, uint32_t depth);
  static void ApplyHandlesAt(S3DModelBoneSpace *bone, uint32_t depth);
};

}  // namespace MovenaGL

// A bone of a skeleton built in the scene composer: a space whose child bones are its child
// spaces. It carries the rest tip, the inverse-kinematics settings and the source matrix the
// baker reads, and a physics material of its own, copied from a material item or a preset,
// with which the bone swings while physics is on.
#pragma once

#include <cstdint>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_physics_step.h"
#include "scene3d/model/s3d_phys_material_param.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DBonePhysMaterialSerializer;

class S3DBoneSerializer : public S3DSceneComposer::SpaceSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DBoneSerializer)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexBoneHandle = 30,
    indexEnableBendDir,
    indexUseParentAxis,
    indexIkTerminateFlag,
    indexBendDir,
    indexBendMaxAngle,
    indexBendWeight,
    indexOrgMatrix4,
    indexEnablePhysics,
    indexDisableBoneCol,
    indexPoseWeight,
    indexPhysMaterialRef,
    indexFirstPhysReal,  // "attenuation" .. "frictional_resistance"
    indexLastPhysReal = indexFirstPhysReal + 9,
    indexPhysMask,  // "phys_ex_flags1"
    indexRefPoseLib,
    indexCmdPoseId,
    indexCmdResetMatrix,
    indexCmdReverseBone,
    indexCmdApplyRefPhysParams,
    indexCmdCopyPhysParams,
    indexCmdRegisterPose,
    indexCmdRestorePose,
    indexEnd
  };
  static constexpr uint32_t kOrgMatrixBytes = 16 * sizeof(double);
  // Physics runs while the pose weighs less; the simulated rotation shows below the second.
  static constexpr double kPhysicsPoseWeight = 0.9999;
  static constexpr double kPosedPoseWeight = 0.99999;

  static const ParameterDescriptorTable kBoneTable;

  S3DBoneSerializer();
  ~S3DBoneSerializer() override;

  // Steps the physics (when on, with time passed and the pose not taking over), then the
  // space's own update; child bones are updated on this thread, since each writes its parent.
  void Update(S3DScene *scene, uint32_t elapsed) override;
  bool UpdatesChildrenInline() const override { return true; }
  // The posed rotation, or the simulated one while the pose weighs less than kPosedPoseWeight.
  void CommitTransformation() override;
  // A composition re-applying its tracks at a frame (mode 3) starts the physics afresh.
  void ProgressFrame(int32_t mode, double position) override;
  // With bit 1 of the mask, the material item is looked up again by its path.
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  const double *GetBoneHandle() const { return boneHandle_; }
  const double *GetOrgMatrix() const { return orgMatrix_; }
  bool IsPhysicsEnabled() const { return enablePhysics_; }
  double GetPoseWeight() const { return poseWeight_; }
  S3DPhysMaterialParam &GetPhysMaterial() { return material_; }
  // The material item named by "phys_material_ref", while it lives; not owned.
  S3DBonePhysMaterialSerializer *GetMaterialItem() const;
  const S3DQuaternion &GetPhysicsRotation() const { return physicsRotation_; }
  S3DBonePhysicsState &GetPhysicsState() { return physics_; }
  // The parent space as a bone, or null.
  S3DBoneSerializer *GetParentBone();
  // Takes the text as given and links the material item it names, copying nothing from it.
  void AdoptMaterialReference(const SSystem::SString &text);

  // One step of dt seconds against the collider (null: none).
  void StepPhysics(double dt, S3DCollider *collider);

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneSpace"; }

 private:
  // The composition's material item of the path, or null.
  S3DBonePhysMaterialSerializer *FindMaterialItem(const SSystem::SString &path);
  void SetMaterialItem(S3DBonePhysMaterialSerializer *item);
  void SetMaterialReference(const wchar_t *text);

  double boneHandle_[3] = {0, 0, 1};
  double bendDir_[3] = {1, 0, 0};
  double orgMatrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool enableBendDir_ = false;
  bool useParentAxis_ = false;
  bool ikTerminate_ = false;
  bool enablePhysics_ = false;
  bool disableBoneCol_ = false;
  double bendMaxAngle_ = 180.0;
  double bendWeight_ = 1.0;
  double poseWeight_ = 1.0;
  S3DQuaternion physicsRotation_{1, 0, 0, 0};
  S3DPhysMaterialParam material_;
  SSystem::SString materialRef_;
  // Cleared when the item dies; the pointer is read only while the reference holds it.
  SSystem::SSyncReference materialReference_;
  S3DBonePhysMaterialSerializer *materialItem_ = nullptr;
  S3DBonePhysicsState physics_;
  SSystem::SString poseLibrary_;
  SSystem::SString poseId_;
};

}  // namespace MovenaGL

// "comp_baker": bakes a composition of the same scene into model data. The baking itself
// belongs to the mesh editor, a higher layer, which installs it through the hook below; until
// it does, every build is deferred.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DModelBuffer;

class S3DResourceCompositionBakerProc : public S3DSceneComposer::ResourceProcedure,
                                        public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DResourceCompositionBakerProc)

 public:
  using ResourceAssets = S3DSceneComposer::ResourceAssets;
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;

  enum Index : int64_t {
    indexRefComposition,
    indexRotation,
    indexZoom,
    indexCenter,
    indexAllItems,
    indexAllSpaces,
    indexOptimizeBone,
    indexWithoutBone,
    indexMergeByMaterialId,
    indexMergeMesh,
    indexMergeByMeshId,
    indexMergeMaterial,
    indexAnimationTrack,
  };

  // What the baker is handed.
  struct BakeOptions {
    uint32_t flags;
    const wchar_t *composition;
    double matrix[9];
    double translation[3];
  };
  // Instantiates the composition of the descriptor and bakes it into the model: 0 when baked,
  // 1 when the composition cannot be instantiated, any other value when it cannot bake yet.
  using BakeFunction = uint32_t (*)(S3DModelBuffer *model, S3DSceneComposer *composer,
                                    S3DSceneComposer::CompositionInfo *composition, const BakeOptions &options);
  static void InstallBaker(BakeFunction bake);
  static BakeFunction GetBaker();

  S3DResourceCompositionBakerProc();

  void AttachComposer(S3DSceneComposer *composer) override { composer_ = composer; }
  void ReadXML(const SSystem::SXMLDocument &element) override;
  void WriteXML(SSystem::SXMLDocument &element) override;
  using S3DSceneComposer::Controller::ReadXML;
  using S3DSceneComposer::Controller::WriteXML;
  uint32_t BuildResource(BSLObject *&result, ResourceAssets &assets) override;

  // The options of the next attempt.
  BakeOptions MakeOptions() const;
  uint64_t GetAttemptCount() const { return attempts_; }

  Matrix3 GetMatrixValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

 private:
  S3DSceneComposer *composer_ = nullptr;
  SSystem::SString composition_;
  bool hasComposition_ = false;
  Matrix3 rotation_;
  Vector3 zoom_{{1, 1, 1}};
  Vector3 centre_;
  // all_items, all_spaces, optimize_bone, without_bone, merge_by_material_id, merge_mesh,
  // merge_by_mesh_id, merge_material, animation_track
  bool flags_[9] = {false, false, true, false, true, true, true, false, false};
  uint64_t attempts_ = 0;
};

}  // namespace MovenaGL

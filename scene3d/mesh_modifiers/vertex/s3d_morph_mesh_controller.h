// "morph_mesh": holds a second shape of the item's mesh, its morph target, and blends the
// difference between the target and the item's mesh into the running mesh. The controller is
// also a bridge, so the target can be edited like a mesh and follows the item's topology edits
// while "auto_sync_mesh" is on.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_bridge.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"

namespace MovenaGL {

class S3DMorphMeshController : public S3DMeshController, public S3DMeshEditorBridge {
  BSL_DECLARE_RUNTIME_CLASS(S3DMorphMeshController)

 public:
  enum Index : int64_t { indexMeshEditor = 0, indexBlend = 1, indexAutoSync = 2 };
  // The first words of a stored binary form's header.
  static constexpr uint64_t kStoredFormTag = 0x210;

  S3DMorphMeshController();
  ~S3DMorphMeshController() override;

  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override;
  // "モーフィング" for selector 0, else null.
  virtual const wchar_t *GetDisplayName(int64_t selector) const;

  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  // Index 0: the target's stored form as base64 text, rewritten first when out of date.
  const wchar_t *GetStringValue(int64_t index) override;
  // Index 0: the binary stored form; with no buffer its size, with 16 bytes only its header.
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;

  // The edit interface: the target mesh, with output queries going to the owner item.
  const S3DMeshEditor *GetMeshEditor() const override { return &target_; }
  S3DMeshEditor *GetMeshEditor() override { return &target_; }
  uint64_t RefreshOutput(uint64_t first, uint64_t second) override;
  S3DMaterial *GetMaterial(uint64_t slot) override;
  void GetEditTransformation(S3DSceneComposer::Matrix3 &matrix, S3DSceneComposer::Vector3 &translation) override;
  // Each listed strength above the vertex's weight in the target's first map is stored there.
  void NotifyUpdateVertex(const SSystem::SArraySet<SelectPoint> &points) override;
  S3DSceneComposer::ItemSerializer *GetLinkOwner() override { return GetOwner(); }
  bool IsLinkEnabled() override { return autoSync_; }
  // The listed vertices copied from the sender into the target, by weight.
  void OnNotifyUpdateVertex(const SSystem::SArraySet<IndexedPoint> &points, const S3DMeshEditor *sender) override;

  S3DMeshEditorObject &GetTarget() { return target_; }

 private:
  // The stored form brought up to date with the target.
  void UpdateStoredForm();

  S3DMeshEditorObject target_;
  double blend_ = 0.0;
  bool autoSync_ = true;
};

}  // namespace MovenaGL

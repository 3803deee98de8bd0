// The camera item of a composition: eye, target, top, field of view and the audio camera's
// ears, all kept by the camera itself.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"

namespace MovenaGL {

// One object is both the camera the scene updates and the serializer a composition reads and
// writes, so scene calls and parameter calls arrive at the same instance.
class S3DSceneComposer::CameraSerializer : public S3DScene::Camera, public S3DSceneComposer::ItemCommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(CameraSerializer)

 public:
  static const ParameterDescriptorTable kCameraTable;

  CameraSerializer();
  ~CameraSerializer() override;

  void UpdateInScene(S3DScene *scene, double elapsed) override;

  // ReadXMLBody and WriteXML ask this for each parameter they would load or save, so an index
  // answered with false is neither read nor written.
  bool IsParameterActive(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // Both bases name these two, and a call would be ambiguous without a single override here; it
  // goes straight to the camera's own flags word rather than through the serializer's item
  // pointer.
  uint32_t GetItemFlags() override { return S3DScene::Item::GetItemFlags(); }
  void SetItemFlags(uint32_t flags) override { S3DScene::Item::SetItemFlags(flags); }
  using ItemCommonSerializer::GetGlobalTransformation;
  using S3DScene::Item::GetGlobalTransformation;
  using ItemCommonSerializer::GetViewTransformation;
  using S3DScene::Item::GetViewTransformation;
  using ItemCommonSerializer::GetGlobalColorEffect;
  using S3DScene::Item::GetGlobalColorEffect;
  using ItemCommonSerializer::OnRenderPhase;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneCamera"; }
};

}  // namespace MovenaGL

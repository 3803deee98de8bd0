// The bullet item of a composition: the bullet engine's settings as parameters, one step a
// frame with the item's transformation, its bullet controllers as listeners, and the scene's
// collision build and render phase 2 handed to the engine.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_item_interface.h"

namespace MovenaGL {

// The item is the engine by inheritance, not by holding one, so the accessors read and write the
// engine's public fields directly, and code that changes those fields by another path bypasses the
// checks in the setters.
class S3DBulletItemSerializer : public S3DSceneComposer::ItemBasicSerializer, public S3DBulletItemInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DBulletItemSerializer)

 public:
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  // Numbering starts at 19 and must follow the row order of kBulletEntries without gaps, since
  // rows carry no index of their own.
  enum Index : int64_t {
    indexEnableCollider = 19,
    indexColliderClasses,
    indexEnableCollision,
    indexCollisionClasses,
    indexColliderTrackCount,
    indexColliderRadius,
    indexEnablePierce,
    indexEnableDirection,
    indexEnableLaser,
    indexEnableMultiHit,
    indexEnableTransform,
    indexMaxTrackCount,
    indexBulletLife,
    indexBeamMaxLength,
    indexLaserPreTime,
    indexLaserPreThickness,
    indexLaserPreAlpha,
    indexLaserFlashTime,
    indexLaserFlashThickness,
    indexBulletFadeout,
    indexHitInterval,
    // One past the last parameter, 40; new enumerators go before it so that the row count check
    // still holds.
    indexEnd
  };

  // Chained to the common item table, so the inherited parameters stay reachable through it.
  static const ParameterDescriptorTable kBulletTable;

  S3DBulletItemSerializer();
  ~S3DBulletItemSerializer() override;

  void UpdateInScene(S3DScene *scene, double elapsed) override;
  // Declaring this name would hide the base class's overloads; the using-declaration below keeps
  // them callable.
  void GetGlobalTransformation(double matrix[9], double translation[3]) override;
  using ItemBasicSerializer::GetGlobalTransformation;

  bool IsParameterActive(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  void NotifyControllerAttached(S3DSceneComposer::Controller *controller, void *argument) override;
  void NotifyControllerDetached(S3DSceneComposer::Controller *controller, void *argument) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
  void OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) override;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneBulleteItem"; }

 private:
  // Changes settingFlags and nothing else; a switch of settingCollision has to go through
  // SetBooleanValue to update the pre-render flag too.
  void SetSetting(uint32_t bit, bool on);
};

}  // namespace MovenaGL

// The controller that shows a bullet item's bullets: one sprite or instance a live bullet, drawn
// into the render-target item it names (a billboard, a mesh buffer, ...), with the bullet's
// alpha, a frame of the target's animation and a size or a full orientation.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_controller.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DBulletDrawController : public S3DBulletItemInterface::BulletController {
  BSL_DECLARE_RUNTIME_CLASS(S3DBulletDrawController)

 public:
  enum Index : int64_t {
    indexRenderTarget,
    indexRenderPosition,
    indexRenderZoom,
    indexEnableRot,
    indexRotForDir,
    indexRotForAngle,
    indexRotAxis,
    indexRotSpeed,
  };

  S3DBulletDrawController();
  ~S3DBulletDrawController() override;

  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void OnDrawBullets(S3DScene *scene, S3DBulletItemInterface *bullets, Bullet **list, uint32_t count) override;

  // The linked target, null while none is found or after it went.
  S3DParticleSerializer::RenderTarget *GetRenderTarget() const;

 private:
  // False when no render target was found for the text.
  bool Resolve();

  SSystem::SSyncReference renderTarget_;
  S3DParticleSerializer::RenderTarget *target_ = nullptr;  // followed only while the reference holds
  SSystem::SString renderTargetId_;
  double renderPosition_ = 0;
  double renderZoom_ = 1;
  float rotForAngle_[3] = {0, 0, 1};
  double rotSpeed_ = 0;
  int32_t rotAxis_ = 3;
  bool enableRot_ = false;
  bool rotForDir_ = false;
  std::vector<float> positions_;  // four a point
  std::vector<int64_t> frames_;
  std::vector<uint32_t> colours_;  // multiply, add
  std::vector<float> scales_;
  std::vector<float> matrices_;  // twelve an instance
  std::vector<S3DParticleSerializer::ParticleInstance> runs_;
};

}  // namespace MovenaGL

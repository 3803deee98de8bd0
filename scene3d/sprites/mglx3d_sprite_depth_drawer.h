// A sprite drawer that draws the image against the depth a bound sprite's off-screen buffer
// holds, through the device's "DRAW_WITH_DEPTH" effect with that buffer's perspective.
#pragma once

#include "common/movenagl/opengl/device/kept_table_shader.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DCustomShader;
class S3DDrawWithDepthShaderInterface;
class S3DRenderDevice;

class MGLSpriteDepthDrawer : public MGLSpriteDrawer {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteDepthDrawer)

 public:
  MGLSpriteDepthDrawer() = default;
  MGLSpriteDepthDrawer(const MGLSpriteDepthDrawer &) = delete;
  MGLSpriteDepthDrawer &operator=(const MGLSpriteDepthDrawer &) = delete;

  // A new drawer, unbound.
  MGLObject *Duplicate() override { return new MGLSpriteDepthDrawer; }
  void BindSprite(MGLSprite *sprite) override;
  void DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;

  MGLSprite *GetBoundSprite() const;
  S3DRenderDevice *GetDevice() const { return shader_.GetDevice(); }
  S3DCustomShader *GetEffectShader() const { return shader_.Kept(); }

 private:
  // Clears itself when the sprite ends.
  SSystem::SSyncReference bound_;
  // The device's depth effect; one that cannot be built is tried again on another device.
  S3DKeptTableShader shader_{S3DKeptTableShader::Missing::untilDeviceChanges};
};

}  // namespace MovenaGL

/*
 * Draws an image so that it can be tested against the depth another sprite has already rendered.
 * DrawImage looks up the bound sprite on every call, takes the depth image and perspective matrix
 * from its buffer, and hands both to an effect kept for the current device. When the sprite,
 * buffer, matrix or effect is missing, the image is still drawn, just without the effect.
 */
#include "scene3d/sprites/mglx3d_sprite_depth_drawer.h"

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

namespace {
BSLObject *CreateDepthDrawer() { return new MGLSpriteDepthDrawer; }
}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteDepthDrawer, "MovenaGL::MGLSpriteDepthDrawer", CreateDepthDrawer,
                              MGLSpriteDrawer)

namespace {
const MGLClassRegistration kDepthDrawerRegistration(MGLSpriteDepthDrawer::kClassRecord);
}  // namespace

void MGLSpriteDepthDrawer::BindSprite(MGLSprite *sprite) { bound_.Attach(sprite); }

MGLSprite *MGLSpriteDepthDrawer::GetBoundSprite() const {
  SSystem::SObject *target = bound_.GetTarget();
  return target != nullptr ? BSLCast<MGLSprite>(static_cast<BSLObject *>(target)) : nullptr;
}

void MGLSpriteDepthDrawer::DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                     MGLImageObject *image) {
  if (image == nullptr || context == nullptr) return;
  auto *renderContext = BSLCast<S3DRenderContextInterface>(context);
  S3DRenderDevice *device = renderContext != nullptr ? renderContext->GetRenderDeviceObject() : nullptr;
  // An effect without the depth interface is turned into null here, so a shader that is not null
  // can be cast on the next statement.
  S3DCustomShader *shader = shader_.Get(device, [](S3DRenderDevice *d) -> S3DCustomShader * {
    S3DCustomShader *found = d->CreateEffectShader(L"DRAW_WITH_DEPTH");
    return BSLCast<S3DDrawWithDepthShaderInterface>(found) != nullptr ? found : nullptr;
  });
  auto *depth = shader != nullptr ? BSLCast<S3DDrawWithDepthShaderInterface>(shader) : nullptr;
  S3DMatrix matrix{};
  // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of the 4x4 matrix, which makes it the
  // identity.
  for (int i = 0; i < 4; ++i) matrix.m[i * 5] = 1.0f;
  MGLImageObject *depthSource = nullptr;
  if (MGLSprite *sprite = GetBoundSprite()) {
    MGLSprite::Buffer *buffer = sprite->GetBuffer();
    // The order matters: each test guards the next, and depthSource is set only once the matrix
    // has been read.
    if (buffer != nullptr && buffer->depth && buffer->depthImage.GetImageObject() != nullptr &&
        buffer->Context() != nullptr && buffer->Context()->GetPerspectiveMatrix(&matrix) != 0) {
      depthSource = &buffer->depthImage;
    }
  }
  context->PushTransformation();
  if (depthSource != nullptr && depth != nullptr && renderContext != nullptr) {
    renderContext->AttachCustomShader(shader);
    // Texture, matrix and apply form one group under the effect's lock, so users of that lock
    // cannot mix their values.
    SSystem::SCriticalSection::ScopedLock hold(&depth->GetLock());
    depth->SetDepthTexture(depthSource);
    depth->SetSamplePerspective(matrix.m);
    depth->ApplyToRenderBuffer(renderContext);
  }
  context->DrawImage(&param, image, nullptr);
  context->PopTransformation();
}

}  // namespace MovenaGL

/*
 * Apply blurs images[0] sideways into work image A and then downwards into B through the
 * effector's own renderer, and last draws B through the view's context with the depth shader
 * attached. Keeping the blur on a separate renderer leaves the view's target and shader alone
 * until that final draw. Each early exit comes before the draw into the view, so a frame that
 * lacks a shader, an image or a renderer shows no blur. Skipped and drawn frames both return 0.
 */
#include "scene3d/scene/effectors/s3d_depth_of_field_effector.h"

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DScene::DepthOfFieldEffector, "MovenaGL::S3DScene::DepthOfFieldEffector",
                            S3DScene::Effector)

namespace {

// Hands back one shader in two forms: the generic pointer for AttachCustomShader and the typed
// face for setting parameters. A null face covers both a shader that was not made and one of
// another class, so the caller tests the face alone.
template <class Face>
Face *EffectShader(S3DRenderDevice *device, const wchar_t *name, S3DCustomShader **shader) {
  *shader = device->CreateEffectShader(name);
  return *shader != nullptr ? static_cast<Face *>((*shader)->DynamicCast(&Face::kClassRecord)) : nullptr;
}

}  // namespace

int32_t S3DScene::DepthOfFieldEffector::Apply(S3DScene *scene, S3DRenderContextInterface *context,
                                              MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) {
  if (context == nullptr || scene == nullptr) return 0;
  S3DRenderDevice *device = context->GetRenderDeviceObject();
  if (device == nullptr) return 0;
  S3DCustomShader *blurShader = nullptr, *blenderShader = nullptr;
  auto *blur = EffectShader<S3DGaussianBlurShaderInterface>(device, L"GAUSSIAN_BLUR_1X9", &blurShader);
  auto *blender = EffectShader<S3DDepthBlenderShaderInterface>(device, L"DEPTH_BLENDER", &blenderShader);
  MGLImageObject *colour = count > 0 && images != nullptr ? images[0] : nullptr;
  if (blur == nullptr || blender == nullptr || colour == nullptr || depth == nullptr) return 0;

  uint32_t W = 0, H = 0, aw = 0, ah = 0, bw = 0, bh = 0;
  ImageSize(colour, W, H);
  ImageSize(&WorkImageA(), aw, ah);
  ImageSize(&WorkImageB(), bw, bh);
  // Both passes share one size; the second image is measured too, so one whose make failed is
  // made again on the next frame. A frame without both leaves the view sharp.
  if (aw < W || ah < H || bw != aw || bh != ah) {
    // The larger extent wins on each axis: a work image of 800 x 600 and a view of 640 x 720 give
    // 800 x 720.
    const uint32_t w = std::max(aw, W), h = std::max(ah, H);
    // GrowWorkImage keeps an image that is already big enough, so without the release a B wider
    // than A would stay wider and the size test would fail on each frame.
    WorkImageA().ReleaseBuffer();
    WorkImageB().ReleaseBuffer();
    if (!GrowWorkImage(WorkImageA(), w, h) || !GrowWorkImage(WorkImageB(), w, h)) return 0;
  }
  S3DRenderContextInterface *renderer = UpkeepRenderer(device);
  if (renderer == nullptr) return 0;

  const MGLRect view{0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)};
  const MGLPaintParam plain{};
  blur->SetDeviation(blurRadius_);
  blur->SetSamplingDirection(1, 0);
  renderer->AttachCustomShader(blurShader);
  // The work image may be larger than the view after an earlier frame, so both passes are confined
  // to the W x H corner.
  renderer->AttachTargetImage(&WorkImageA(), nullptr, &view);
  renderer->FillClearTarget(0, 0);
  renderer->DrawImage(&plain, colour, nullptr);
  renderer->DetachTargetImage();
  blur->SetSamplingDirection(0, 1);
  renderer->AttachTargetImage(&WorkImageB(), nullptr, &view);
  renderer->FillClearTarget(0, 0);
  renderer->DrawImage(&plain, &WorkImageA(), nullptr);
  renderer->DetachTargetImage();
  renderer->AttachCustomShader(nullptr);

  // The context's shader is put back after the draw, or whatever the view draws next would go
  // through the depth blender.
  S3DCustomShader *previous = context->GetCustomShader();
  blender->SetDepthTexture(depth);
  blender->SetFocusDepth(focusDepth_);
  blender->SetFocusRange(nearRange_, farRange_);
  blender->SetPerspectiveZ(scene->perspectiveMatrix_.m[10], scene->perspectiveMatrix_.m[11]);
  context->AttachCustomShader(blenderShader);
  context->DrawImage(&plain, &WorkImageB(), &view);
  context->AttachCustomShader(previous);
  return 0;
}

}  // namespace MovenaGL

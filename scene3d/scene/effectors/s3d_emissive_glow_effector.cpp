/*
 * Apply picks images[source_], shrinks it while blurring, one axis per pass, and draws the small
 * result stretched back to full size through the view's context. Work image A holds the half-way
 * picture, at reduced width and full height, and B the finished one. CurtainEffector starts from
 * the same fields with other values. GetLayerMask names the additional target that source_ needs,
 * so the two have to stay in step.
 */
#include "scene3d/scene/effectors/s3d_emissive_glow_effector.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DScene::EmissiveGlowEffector, "MovenaGL::S3DScene::EmissiveGlowEffector",
                            S3DScene::Effector)

namespace {

constexpr uint32_t kReadsAdditionalTargets = 0x200;

// Scales about the origin with no shift, so a squeezed picture stays in the corner where the
// target rectangles start.
MGLAffine Scale(float x, float y) { return MGLAffine{x, 0, 0, y, 0, 0}; }

}  // namespace

int32_t S3DScene::EmissiveGlowEffector::Apply(S3DScene * /*scene*/, S3DRenderContextInterface *context,
                                              MGLImageObject *const *images, uint32_t count,
                                              MGLImageObject * /*depth*/) {
  if (context == nullptr || effectAlpha_ <= 0.001f || blurRadius_ <= 0.001f) return 0;
  S3DRenderDevice *device = context->GetRenderDeviceObject();
  S3DRenderContextInterface::RenderingCapacity capacity{};
  context->GetRenderingCapacity(&capacity);
  // Only sources above 0 are additional targets; the colour image at 0 is usable without this
  // capability.
  if (source_ > 0 && (capacity.flags3 & kReadsAdditionalTargets) == 0) return 0;
  if (device == nullptr) return 0;
  S3DCustomShader *shader = device->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
  auto *blur = shader != nullptr ? static_cast<S3DGaussianBlurShaderInterface *>(
                                       shader->DynamicCast(&S3DGaussianBlurShaderInterface::kClassRecord))
                                 : nullptr;
  // The index is checked against count before images is read, so a source the view did not supply
  // ends the effect instead of reading past the array.
  if (blur == nullptr || source_ < 0 || static_cast<uint32_t>(source_) >= count || images == nullptr ||
      images[source_] == nullptr)
    return 0;
  MGLImageObject *image = images[source_];

  uint32_t W = 0, H = 0;
  ImageSize(image, W, H);
  if (W == 0 || H == 0) return 0;
  // Below 1 the key's range ends; 0 would divide by zero.
  const float scale = std::max(samplingScale_, 1.0f);
  // A width of 1920 at scale 2 gives 960; a width of 1 at scale 4 rounds to 0 and is lifted to 1,
  // which keeps the later divisions by sx and sy valid.
  const uint32_t w = static_cast<uint32_t>(std::max(std::lroundf(static_cast<float>(W) / scale), 1L));
  const uint32_t h = static_cast<uint32_t>(std::max(std::lroundf(static_cast<float>(H) / scale), 1L));
  if (!GrowWorkImage(WorkImageA(), w, H) || !GrowWorkImage(WorkImageB(), w, h)) return 0;
  S3DRenderContextInterface *renderer = UpkeepRenderer(device);
  if (renderer == nullptr) return 0;
  // The true ratios are taken after rounding: 1921 at scale 2 becomes 961, so sx is about 0.5003,
  // and the final stretch covers the full width exactly.
  const float sx = static_cast<float>(w) / static_cast<float>(W), sy = static_cast<float>(h) / static_cast<float>(H);

  blur->SetDeviation(blurRadius_);
  blur->SetWeightScale(brightness_);
  // One target pixel spans 1 / sx source pixels, so the sampling step grows with the reduction: 2
  // at half width.
  blur->SetSamplingDirection(1 / sx, 0);
  renderer->AttachCustomShader(shader);
  MGLPaintParam pass{};
  pass.nFlags = 0x10;
  const MGLRect first{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(H)};
  const MGLAffine squeezeX = Scale(sx, 1);
  // The paint parameter keeps only a pointer, so the matrix has to live until DrawImage has run.
  pass.pAffine = &squeezeX;
  renderer->AttachTargetImage(&WorkImageA(), nullptr, &first);
  renderer->FillClearTarget(0, 0);
  renderer->DrawImage(&pass, image, nullptr);
  renderer->DetachTargetImage();

  blur->SetSamplingDirection(0, 1 / sy);
  const MGLRect second{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  const MGLAffine squeezeY = Scale(1, sy);
  pass.pAffine = &squeezeY;
  renderer->AttachTargetImage(&WorkImageB(), nullptr, &second);
  renderer->FillClearTarget(0, 0);
  renderer->DrawImage(&pass, &WorkImageA(), nullptr);
  renderer->DetachTargetImage();
  renderer->AttachCustomShader(nullptr);

  MGLPaintParam final{};
  final.nFlags = additive_ ? 0x80000010u : 0x10u;
  const MGLAffine widen = Scale(1 / sx, 1 / sy);
  final.pAffine = &widen;
  // Transparency runs opposite to alpha: 1 gives 0, 0.75 gives 64, and an alpha above 1 is clamped
  // to 0.
  final.nTransparency = static_cast<int32_t>(std::clamp(std::lroundf((1 - effectAlpha_) * 256), 0L, 256L));
  // Only the w x h corner of B was drawn in this frame; the rectangle keeps out the rest of a
  // larger work image.
  context->DrawImage(&final, &WorkImageB(), &second);
  return 0;
}

}  // namespace MovenaGL

/*
 * Blurs an image in place and lays a colour over it; a second role draws the image faded.
 * ApplyFilter turns strength scale times first parameter into one number d and offers the work to
 * ApplyShader. ApplySoftware runs only if that path reports that the blur effect is not to be had.
 * Both paths end with ApplyWash, which needs the image attached as paint target. The work images
 * in firstPass_, secondPass_ and levels_ are kept between calls and made anew when the size
 * changes. SaveObject and LoadObject must keep the same field order.
 */
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_shading_off.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {

namespace {

BSLObject *CreateShadingOffFilter() { return new MGLSpriteFilterShadingOff(); }

// Nothing below names this object; it exists for its constructor, which is handed the class record
// during static initialisation.
const MGLClassRegistration kShadingOffFilterRegistration(MGLSpriteFilterShadingOff::kClassRecord);

bool ShadingOffSize(MGLImageObject *image, MGLImageBufferInfo *info) {
  *info = MGLImageBufferInfo{};
  // The record is cleared first, so a null image leaves zeroes in it and not old sizes.
  return image != nullptr && image->GetImageInfo(info) == 0;
}

// Gives the image a buffer of the format, depth and size unless it has one of that size.
bool ShadingOffProvide(MGLImage &image, uint32_t format, uint32_t depth, uint32_t width, uint32_t height,
                       uint64_t bufferFlags) {
  MGLImageBufferInfo have{};
  if (image.GetImageObject() != nullptr && image.GetImageInfo(&have) == 0 && have.width == width &&
      have.height == height) {
    return true;
  }
  MGLImageBufferInfo make{};
  make.format = format;
  make.depth = depth;
  make.width = width;
  make.height = height;
  return image.CreateBuffer(&make, bufferFlags, 1, 0) == 0;
}

// Writes the half-size copy of src into dst (both locked for the call).
bool ShadingOffHalve(MGLImageObject *dst, MGLImageObject *src) {
  MGLImageBufferInfo dstInfo{}, srcInfo{};
  void *d = dst->LockBuffer(&dstInfo, lockWrite, nullptr);
  if (d == nullptr) return false;
  void *s = src->LockBuffer(&srcInfo, lockRead, nullptr);
  // The target is already locked here, so a failed source lock has to give it back before leaving.
  if (s == nullptr) {
    dst->UnlockBuffer(lockWrite);
    return false;
  }
  MGLImageMemory dm = mglMakeImageBuffer(dstInfo, d);
  MGLImageMemory sm = mglMakeImageBuffer(srcInfo, s);
  const int32_t result = mglEnlargeHalfImageBuffer(&dm, &sm);
  src->UnlockBuffer(lockRead);
  dst->UnlockBuffer(lockWrite);
  return result == 0;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFilterShadingOff, "MovenaGL::MGLSpriteFilterShadingOff", CreateShadingOffFilter,
                              MGLSpriteFilter)

MGLSpriteFilterShadingOff::MGLSpriteFilterShadingOff(const MGLSpriteFilterShadingOff &source)
    : MGLSpriteFilter(source), strengthScale_(source.strengthScale_), option_(source.option_), wash_(source.wash_) {}

MGLSpriteFilterShadingOff::~MGLSpriteFilterShadingOff() = default;

// Carries over the base state, scale, option and wash colour. The work images are left out, so the
// duplicate starts without them and builds its own on first use.
MGLObject *MGLSpriteFilterShadingOff::Duplicate() { return new MGLSpriteFilterShadingOff(*this); }

void MGLSpriteFilterShadingOff::SetTransitionOption(bool option, uint32_t washColour) {
  option_ = option;
  wash_ = washColour;
}

bool MGLSpriteFilterShadingOff::IsDrawingFilter() { return option_; }

uint32_t MGLSpriteFilterShadingOff::ScaleWashColour(uint32_t c, uint32_t a) {
  // Each byte times a / 256, cut down (0xFF at 128 gives 0x7F); no lane carries into the next,
  // as 255 x 256 stays below 65536.
  a = std::min(a, 256u);
  // The low pair of bytes is multiplied and shifted back; the high pair is first moved down by 8,
  // so its product already lies in the right lanes and needs just the mask. For c = 0x80FF4020 and
  // a = 128 the halves are 0x007F0010 and 0x40002000, together 0x407F2010.
  return ((((c & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu) | ((((c >> 8) & 0x00FF00FFu) * a) & 0xFF00FF00u);
}

void MGLSpriteFilterShadingOff::DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                          MGLImageObject *image) {
  if (context == nullptr) return;
  MGLPaintParam copy = param;
  if (option_ && param2_ > 0) {
    // The unsigned casts make a negative transparency a huge number, so one comparison refuses it
    // along with 256 and above. Past this line both opacities lie in 1 to 256.
    if (static_cast<uint32_t>(param2_) >= 256 || static_cast<uint32_t>(param.nTransparency) >= 256) return;
    // Opacities multiply, not transparencies. A caller's 64 and a second parameter of 128 leave
    // 192 x 128 >> 8 = 96 of opacity, hence a transparency of 160.
    copy.nTransparency = 256 - static_cast<int32_t>(
                                   (static_cast<uint32_t>(256 - param.nTransparency) * (256u - param2_)) >> 8);
  }
  if (image != nullptr) context->DrawImage(&copy, image, nullptr);
}

// The caller must have attached the image as target beforehand and detaches it afterwards. A wash
// colour of 0 means no wash.
void MGLSpriteFilterShadingOff::ApplyWash(S3DRenderContextInterface *context, uint32_t width, uint32_t height) {
  if (wash_ == 0) return;
  const uint32_t colour = ScaleWashColour(wash_, static_cast<uint32_t>(param2_));
  static_cast<MGLPaintContextInterface *>(context)->FillRectangle(
      0, 0, static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
      static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)), colour, 0, 0.0);
}

void MGLSpriteFilterShadingOff::ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) {
  // A strength of 0 or less does nothing on either path.
  if (context == nullptr || image == nullptr || param1_ <= 0) return;
  // Multiplied in 64 bits so that the signed product cannot overflow, then cut to 32. The default
  // scale 32 with a parameter of 256 gives 8192, so d is 32.
  const auto product = static_cast<uint32_t>(static_cast<int64_t>(strengthScale_) * param1_);
  const double d = static_cast<double>(product) / 256.0;
  // True means that the shader path has taken charge, even if it could not get its buffers; the
  // software blur is then not tried.
  if (ApplyShader(context, image, d)) return;
  ApplySoftware(context, image, d);
}

// Each false return comes before anything is drawn, so the caller can still fall back. Once the
// effect is found the result is true, also where a missing size or work buffer leaves the image as
// it was.
bool MGLSpriteFilterShadingOff::ApplyShader(S3DRenderContextInterface *context, MGLImageObject *image, double d) {
  S3DRenderDevice *device = context->GetRenderDeviceObject();
  if (device == nullptr) return false;
  S3DCustomShader *shader = device->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
  if (shader == nullptr) return false;
  auto *blur = static_cast<S3DGaussianBlurShaderInterface *>(
      shader->DynamicCast(&S3DGaussianBlurShaderInterface::kClassRecord));
  if (blur == nullptr) return false;
  MGLImageBufferInfo info{};
  if (!ShadingOffSize(image, &info)) return true;
  const uint64_t passFlags = 256 | bufferOnDeviceOnly;
  if (!ShadingOffProvide(firstPass_, info.format, info.depth, info.width, info.height, passFlags)) return true;
  const double d4 = 4 * d;
  // Above a deviation of 8 the blur is split into two rounds. With the default scale a parameter
  // of 16 gives d4 = 8 and one round; 17 gives 8.5 and two.
  const bool strong = d4 > 8;
  if (strong && !ShadingOffProvide(secondPass_, info.format, info.depth, info.width, info.height, passFlags)) {
    return true;
  }
  const double sigma1 = strong ? 8 : d4;
  MGLPaintContextInterface *paint = context;
  auto *buffer = static_cast<S3DRenderBufferInterface *>(context);
  // Paired with PopTransformation below; a return added between the two would leave the
  // transformation pushed.
  paint->PushTransformation();
  buffer->AttachCustomShader(shader);
  // Runs one blur in one direction from source to target. The two must be different images, since
  // the target is cleared before the source is drawn; the calls below keep to this.
  auto pass = [&](MGLImageObject *source, MGLImageObject *target, double sigma, double dx, double dy) {
    // Deviation, direction and their hand-over to the buffer stay under one lock, so another
    // holder of it cannot change the settings in between.
    blur->GetLock().Lock();
    blur->SetDeviation(sigma);
    blur->SetSamplingDirection(dx, dy);
    blur->ApplyToRenderBuffer(buffer);
    blur->GetLock().Unlock();
    paint->AttachTargetImage(target, nullptr, nullptr);
    // The target still holds pixels of an earlier pass or call, which must not show through the
    // new ones.
    paint->FillClearTarget(0, 0);
    context->Begin3DRenderer(0);
    const MGLPaintParam zero{};
    paint->DrawImage(&zero, source, nullptr);
    context->End3DRenderer(0);
    paint->DetachTargetImage();
  };
  // A single round goes image, firstPass_, image. A strong blur stops in secondPass_ instead, and
  // the second round brings the result back into the image.
  MGLImageObject *second = strong ? static_cast<MGLImageObject *>(&secondPass_) : image;
  pass(image, &firstPass_, sigma1, 1, 0);
  pass(&firstPass_, second, sigma1, 0, 1);
  if (strong) {
    // The second round samples along a vector three times as long. For d = 32, d4 is 128, so the
    // rounds use deviations of 8 and 16.
    const double sigma2 = d4 / 8;
    pass(&secondPass_, &firstPass_, sigma2, 3, 0);
    pass(&firstPass_, image, sigma2, 0, 3);
  }
  buffer->AttachCustomShader(nullptr);
  paint->PopTransformation();
  // The last pass has let go of the image: the wash needs it as the target again, without the
  // blur shader.
  if (wash_ != 0 && paint->AttachTargetImage(image, nullptr, nullptr) == 0) {
    ApplyWash(context, info.width, info.height);
    paint->DetachTargetImage();
  }
  return true;
}

void MGLSpriteFilterShadingOff::ApplySoftware(S3DRenderContextInterface *context, MGLImageObject *image, double d) {
  const auto product = static_cast<uint32_t>(static_cast<int64_t>(strengthScale_) * param1_);
  // Below d = 1 nothing happens, not even the wash. With the default scale that means parameters 1
  // to 7.
  if (product < 256) return;
  MGLImageBufferInfo info{};
  if (!ShadingOffSize(image, &info)) return;
  // Two halvings: level 1 at half size, level 2 at a quarter.
  if (levels_.size() < 2) levels_.resize(2);
  MGLImageObject *source = image;
  uint32_t width = info.width, height = info.height, format = info.format, depth = info.depth;
  for (size_t level = 0; level < 2; ++level) {
    // Rounds up, so a side of 101 goes to 51 and then 26, and a side of 1 stays 1 and does not
    // vanish.
    const uint32_t w = (width + 1) >> 1, h = (height + 1) >> 1;
    std::unique_ptr<MGLImage> &slot = levels_[level];
    MGLImageBufferInfo have{};
    if (slot == nullptr || slot->GetImageInfo(&have) != 0 || have.width != w || have.height != h) {
      auto made = std::make_unique<MGLImage>();
      MGLImageBufferInfo make{};
      make.format = format;
      make.depth = depth;
      make.width = w;
      make.height = h;
      if (made->CreateBuffer(&make, 0, 1, 0) != 0) return;
      // The slot changes hands after the buffer exists; a failed creation leaves the earlier level
      // in place.
      slot = std::move(made);
    }
    if (!ShadingOffHalve(slot.get(), source)) return;
    // The next turn halves the level just written. After the loop width and height hold the
    // quarter size, which the rest of the method relies on.
    source = slot.get();
    width = w;
    height = h;
  }
  MGLImage *quarter = levels_[1].get();
  if (!ShadingOffProvide(firstPass_, formatARGB, 32, width, height, 0)) return;
  // Works on the quarter-size copy, hence a quarter of d: 8 for d = 32. It does not go below 2;
  // weaker blurs are made by fading, further down.
  const float sigma = std::max(2.0f, static_cast<float>(d * 0.25));
  {
    MGLImageBufferInfo qInfo{}, aInfo{};
    void *q = quarter->LockBuffer(&qInfo, lockReadWrite, nullptr);
    if (q == nullptr) return;
    void *a = firstPass_.LockBuffer(&aInfo, lockReadWrite, nullptr);
    if (a == nullptr) {
      quarter->UnlockBuffer(lockReadWrite);
      return;
    }
    MGLImageMemory qm = mglMakeImageBuffer(qInfo, q);
    MGLImageMemory am = mglMakeImageBuffer(aInfo, a);
    // The quarter image is both source and result, with firstPass_ handed in as the third buffer.
    // Both are unlocked before the quarter image is drawn.
    mglGaussianBlur(&qm, &qm, &am, 8, sigma);
    firstPass_.UnlockBuffer(lockReadWrite);
    quarter->UnlockBuffer(lockReadWrite);
  }
  MGLPaintContextInterface *paint = context;
  if (paint->AttachTargetImage(image, nullptr, nullptr) != 0) return;
  // A side of 1 would make the divisors below zero, so such an image gets the wash without the
  // stretched blur.
  if (width >= 2 && height >= 2) {
    // Maps the last column onto the last column: a width of 400 has a quarter of 100, and 399 / 99
    // takes column 99 to 399.
    const float sx = static_cast<float>(info.width - 1) / static_cast<float>(width - 1);
    const float sy = static_cast<float>(info.height - 1) / static_cast<float>(height - 1);
    const MGLAffine affine{sx, 0, 0, sy, 0, 0};
    MGLPaintParam param{};
    param.nFlags = kStretchPaintFlags;
    param.pAffine = &affine;
    // While d is at most 8 the blurred copy is laid half-transparent over the sharp image: 224 at
    // d = 1, falling to 0 at d = 8. From there on it is opaque and the deviation grows instead.
    param.nTransparency = sigma <= 2.0f ? 256 - static_cast<int32_t>(std::llround(d * 32)) : 0;
    paint->DrawImage(&param, quarter, nullptr);
  }
  ApplyWash(context, info.width, info.height);
  paint->DetachTargetImage();
}

int32_t MGLSpriteFilterShadingOff::SaveObject(SSystem::SFileInterface *stream) {
  // The write stands before && in the lines below, so later fields are still written after one has
  // failed and the stream keeps its layout.
  bool whole = MGLSpriteFilter::SaveObject(stream) == 0;
  whole = SpriteStream::WriteValue(stream, strengthScale_) && whole;
  whole = SpriteStream::WriteValue(stream, wash_) && whole;
  whole = SpriteStream::WriteValue<uint32_t>(stream, option_ ? 1u : 0u) && whole;
  return whole ? 0 : 1;
}

int32_t MGLSpriteFilterShadingOff::LoadObject(SSystem::SFileInterface *stream) {
  // The base result is not looked at; the return value speaks for the three fields read here.
  MGLSpriteFilter::LoadObject(stream);
  bool whole = SpriteStream::ReadValue(stream, &strengthScale_);
  whole = SpriteStream::ReadValue(stream, &wash_) && whole;
  uint32_t option = option_ ? 1u : 0u;
  whole = SpriteStream::ReadValue(stream, &option) && whole;
  // Just the lowest bit counts, so a stored 2 reads as false.
  option_ = (option & 1) != 0;
  return whole ? 0 : 1;
}

}  // namespace MovenaGL

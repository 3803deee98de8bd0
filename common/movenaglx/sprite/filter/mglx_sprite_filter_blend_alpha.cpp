/*
 * Blends a sprite's image with a mask image, weighted by a coefficient and by an intercept worked
 * out from the first effective parameter. The mask comes from a file, from a caller that hands its
 * image over, or from outside without a change of owner. alphaImage_ is the mask in use whatever
 * its source, while loadedImage_ is set only for an image the filter must delete. Only the mask's
 * path is saved, so loading the state opens the mask again.
 */
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_blend_alpha.h"

#include <algorithm>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {

namespace {

BSLObject *CreateBlendAlphaFilter() { return new MGLSpriteFilterBlendAlpha(); }

const MGLClassRegistration kBlendAlphaRegistration(MGLSpriteFilterBlendAlpha::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFilterBlendAlpha, "MovenaGL::MGLSpriteFilterBlendAlpha",
                              CreateBlendAlphaFilter, MGLSpriteFilter)

// The copy shares the mask in use; a loaded mask's memory is shared through a new image object
// the copy owns.
MGLSpriteFilterBlendAlpha::MGLSpriteFilterBlendAlpha(const MGLSpriteFilterBlendAlpha &source)
    : MGLSpriteFilter(source), path_(source.path_), coefficient_(source.coefficient_) {
  alphaImage_ = source.alphaImage_.Get();
  if (source.loadedImageOwned_ != 0 && source.loadedImage_ != nullptr) {
    // If no new reference can be made, the flag stays 0 and the copy has nothing to delete.
    loadedImage_ = source.loadedImage_->NewReference(nullptr, -1, 0);
    loadedImageOwned_ = loadedImage_ != nullptr ? 1 : 0;
  }
}

MGLSpriteFilterBlendAlpha::~MGLSpriteFilterBlendAlpha() {
  DeleteLoadedImage();
  alphaImage_ = nullptr;
}

void MGLSpriteFilterBlendAlpha::DeleteLoadedImage() {
  if (loadedImageOwned_ != 0) delete loadedImage_;
  loadedImage_ = nullptr;
  loadedImageOwned_ = 0;
}

MGLObject *MGLSpriteFilterBlendAlpha::Duplicate() { return new MGLSpriteFilterBlendAlpha(*this); }

int32_t MGLSpriteFilterBlendAlpha::LoadAlphaImage(const wchar_t *path) {
  // The mask loaded before goes whether or not the new one loads; an attached mask stays.
  DeleteLoadedImage();
  if (path == nullptr) return 1;
  auto *loaded = new MGLImage();
  if (MGLImage::LoadImage(loaded, reinterpret_cast<const char32_t *>(path), nullptr, 0) != 0) {
    // Ownership passes to the filter only in AdoptAlphaImage, so a failed load has to be freed
    // here.
    delete loaded;
    return 1;
  }
  AdoptAlphaImage(loaded, path);
  return 0;
}

void MGLSpriteFilterBlendAlpha::AdoptAlphaImage(MGLImageObject *loaded, const wchar_t *path) {
  // The former image is deleted before the new one is stored, so the caller must not pass the
  // image the filter already owns.
  DeleteLoadedImage();
  loadedImage_ = loaded;
  loadedImageOwned_ = 1;
  path_ = SSystem::SString(path);
  alphaImage_ = loaded;
}

void MGLSpriteFilterBlendAlpha::AttachAlphaImage(MGLImageObject *image) {
  // An attached image has no file to name, so the saved path has length 0.
  path_ = SSystem::SString();
  DeleteLoadedImage();
  alphaImage_ = image;
}

int32_t MGLSpriteFilterBlendAlpha::AlphaIntercept() const {
  // The coefficient counts up to 65535 in both terms: the blend weighs the mask by no more.
  const int64_t coefficient = std::min<int64_t>(coefficient_, 0xFFFF);
  // With the default coefficient 256, P1 = 0 gives 256, P1 = 1 gives 256 - 257 = -1 and P1 = 255
  // gives -65279. A large P1 times 65536 would overflow 32 bits, hence the 64-bit product.
  const int64_t intercept = 256 - (coefficient + 1) * param1_;
  return static_cast<int32_t>(std::clamp<int64_t>(intercept, INT32_MIN, INT32_MAX));
}

void MGLSpriteFilterBlendAlpha::ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) {
  (void)context;
  MGLImageObject *mask = alphaImage_.Get();
  if (mask == nullptr || image == nullptr) return;
  MGLImage::BlendWithAlphaChannel(image, mask, coefficient_, AlphaIntercept(), 0, 0, nullptr);
}

int32_t MGLSpriteFilterBlendAlpha::SaveObject(SSystem::SFileInterface *stream) {
  bool whole = MGLSpriteFilter::SaveObject(stream) == 0;
  whole = SpriteStream::WriteValue(stream, coefficient_) && whole;
  const uint32_t units = path_.GetLength();
  // The length counts 16-bit units, not bytes; LoadObject relies on it to size its buffer.
  if (!SpriteStream::WriteValue(stream, units)) return 1;
  if (!SpriteStream::WriteBytes(stream, path_.GetText(), uint64_t{units} * 2)) return 1;
  return whole ? 0 : 1;
}

int32_t MGLSpriteFilterBlendAlpha::LoadObject(SSystem::SFileInterface *stream) {
  MGLSpriteFilter::LoadObject(stream);
  SpriteStream::ReadValue(stream, &coefficient_);
  uint32_t units = 0;
  if (!SpriteStream::ReadValue(stream, &units)) return 1;
  if (units == 0xFFFFFFFFu) units = 0;
  // Checked before the vector is sized, so a damaged length cannot cause a huge allocation.
  if (!SpriteStream::CountFits(stream, units, 2)) return 1;
  std::vector<char16_t> text(units);
  if (!SpriteStream::ReadBytes(stream, text.data(), uint64_t{units} * 2)) return 1;
  // With no path there is no mask to open. The base fields and the coefficient have been read by
  // now, and the mask in use is untouched.
  if (units == 0) return 1;
  SSystem::SString path;
  path.AssignUTF16(text.data(), units);
  return LoadAlphaImage(path.GetWideCharArray());
}

}  // namespace MovenaGL

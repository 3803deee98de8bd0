// `Image`'s files: paths open through the file layer (its roots confine them), streams come as
// the file interface a stream value holds.
#include <string>

#include "bindings/calmeth/imaging/cm_image_holder.h"
#include "bindings/calmeth/imaging/cm_image_members.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

namespace image_members {

namespace {

using MovenaGL::MGLImageObject;

// The four callbacks below start here and return null when the receiver is no image.
MGLImageObject *ImageThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLImageObject>(ctx, self, CMThisForm::kPlain, L"Image", nullptr);
}

// The argument's text widened unit for unit to 32-bit text; empty when it has none.
std::u32string WideText(const CMNativeArguments &args, uint32_t i) {
  SSystem::SString text;
  std::u32string wide;
  if (!args.GetText(i, text)) return wide;
  const char16_t *units = text.GetText();
  // The test of units ends the loop at once for a text that has no buffer, which then reads as
  // empty.
  for (uint32_t k = 0; units != nullptr && k < text.GetLength(); ++k) wide.push_back(units[k]);
  return wide;
}

// May give null; EmptyPixelViews accepts that and still empties the views listed under the image.
CMNativeObject *Wrapper(CMObject *self) { return BSLCast<CMNativeObject>(self); }

// A MIME argument: null when missing or empty (the engine then chooses).
const char32_t *Mime(const std::u32string &mime) { return mime.empty() ? nullptr : mime.c_str(); }

// The stream is expected at argument 0. Null covers both a missing value and one that holds no
// file interface, and the callers raise an error for either.
SSystem::SFileInterface *FileArgument(const CMNativeArguments &args) {
  SSystem::SObject *engine = ResolveEngineObject(args.GetObject(0));
  return engine != nullptr ? BSLCast<SSystem::SFileInterface>(engine) : nullptr;
}

MovenaGL::MGLImageEncodeOptions Quality(const CMNativeArguments &args, uint32_t i) {
  // A missing quality reads as 0x100. The flag is set in both cases, so the default reaches the
  // encoder in the same way as a number from the script.
  return {MovenaGL::kEncodeQualityValid, static_cast<uint32_t>(args.GetInteger(i, 0x100))};
}

}  // namespace

CMObject *LoadImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = ImageThis(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Both strings must live until the engine call is over, because path.c_str() and Mime hand out
  // pointers into them.
  const std::u32string path = WideText(args, 0), mime = WideText(args, 1);
  // Returning before the views are emptied leaves the present picture and its views untouched when
  // no path was given.
  if (path.empty()) return ctx->NewBoolean(false);
  // The decoded picture replaces the pixels: no view of the old ones stays.
  EmptyPixelViews(Wrapper(self), image);
  return ctx->NewBoolean(MovenaGL::MGLImage::LoadImage(image, path.c_str(), Mime(mime), 0) == 0);
}

CMObject *ReadImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = ImageThis(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SFileInterface *file = FileArgument(args);
  // Checked before the views are emptied, so a wrong argument costs the script nothing but the
  // error.
  if (file == nullptr) return RaiseOnce(ctx, L"Image.readImage の引数が null です");
  const std::u32string mime = WideText(args, 1);
  // The views go before decoding starts and do not come back if it fails; the script must lock the
  // image again after either result.
  EmptyPixelViews(Wrapper(self), image);
  return ctx->NewBoolean(MovenaGL::mglReadImage(image, file, Mime(mime), 0) == 0);
}

// Encoding does not replace the image's pixels, so locked views stay valid and are not emptied
// here.
CMObject *SaveImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = ImageThis(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const std::u32string path = WideText(args, 0), mime = WideText(args, 1);
  if (path.empty()) return ctx->NewBoolean(false);
  const MovenaGL::MGLImageEncodeOptions options = Quality(args, 2);
  return ctx->NewBoolean(MovenaGL::MGLImage::SaveImage(image, path.c_str(), Mime(mime), &options) == 0);
}

CMObject *WriteImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = ImageThis(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SFileInterface *file = FileArgument(args);
  // A missing stream raises an error, whereas an empty path in SaveImage only gives false.
  if (file == nullptr) return RaiseOnce(ctx, L"Image.writeImage の引数が null です");
  const std::u32string mime = WideText(args, 1);
  const MovenaGL::MGLImageEncodeOptions options = Quality(args, 2);
  // The file comes first and the image second, the other way round from mglReadImage above.
  return ctx->NewBoolean(MovenaGL::MGLImage::WriteImage(file, image, Mime(mime), &options) == 0);
}

}  // namespace image_members

}  // namespace Calmeth

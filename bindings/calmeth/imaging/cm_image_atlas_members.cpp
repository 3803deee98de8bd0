// `Image`'s atlases: packing images into one, estimating the packing, and the place of an
// image inside the image whose memory it shows.
#include <cstring>
#include <vector>

#include "bindings/calmeth/imaging/cm_image_class.h"
#include "bindings/calmeth/imaging/cm_image_members.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "common/movenagl/image/mgl_image.h"

namespace Calmeth {

// Connects script Image arrays and byte views to the engine's atlas functions. CollectImages first
// reduces an array to bare engine pointers, dropping elements that are not images and clearing any
// exception left pending by the walk; buildAtlas and estimateAtlasSize then pass that compact list
// on. The pointers are borrowed, so the array must outlive their use. Rectangles, sizes and
// parameters are copied from the views into locals and, where the engine updates them, copied
// back.
std::vector<MovenaGL::MGLImageObject *> CMImageClass::CollectImages(CMContext *ctx, CMObject *array) {
  std::vector<MovenaGL::MGLImageObject *> images;
  CMObject *list = array != nullptr ? array->Dereference() : nullptr;
  if (list == nullptr) return images;
  const uint32_t n = list->GetElementCount();
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *element = list->GetElement(ctx, static_cast<int32_t>(i));
    CMObject *value = element != nullptr ? element->Dereference() : nullptr;
    SSystem::SObject *engine = value != nullptr ? ResolveEngineObject(value->Dereference()) : nullptr;
    if (auto *image = engine != nullptr ? BSLCast<MovenaGL::MGLImageObject>(engine) : nullptr) images.push_back(image);
    ctx->ReleaseObject(element);
  }
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  return images;
}

namespace image_members {

CMObject *GetReferenceRectOfAtlas(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *image = ResolveEngineThis<MovenaGL::MGLImageObject>(ctx, self, CMThisForm::kPlain, L"Image", nullptr);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The rectangle is both input and output, so its view must hold a whole MGLRect.
  uint8_t *at = ViewBytes(args.GetObject(0), sizeof(MovenaGL::MGLRect));
  if (at == nullptr) {
    return RaiseOnce(ctx, L"Image.getReferenceRectOfAtlas の引数が null です", L"NullPointerException");
  }
  MovenaGL::MGLRect rect;
  std::memcpy(&rect, at, sizeof rect);
  MovenaGL::MGLImageObject *source = image->GetReferenceSource(&rect, args.GetInteger(1, -1));
  // Copied back whether or not a source was found, so the script's rectangle may change even when
  // the result is null.
  std::memcpy(at, &rect, sizeof rect);
  return NewWrappedResult(ctx, L"Image", source, false);
}

CMObject *BuildAtlas(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  const std::vector<MovenaGL::MGLImageObject *> images = CMImageClass::CollectImages(ctx, args.GetObject(0));
  // An array without usable images gives null without an exception, and this is decided before the
  // parameter record is looked at.
  if (images.empty()) return nullptr;
  const uint8_t *at = ViewBytes(args.GetObject(1), sizeof(MovenaGL::MGLImage::BuildAtlasParam));
  if (at == nullptr) return RaiseOnce(ctx, L"Image.buildAtlas の引数が null です", L"NullPointerException");
  MovenaGL::MGLImage::BuildAtlasParam param;
  std::memcpy(&param, at, sizeof param);
  MovenaGL::MGLImage *atlas = MovenaGL::MGLImage::BuildAtlas(images.data(), static_cast<uint32_t>(images.size()),
                                                             param, nullptr, nullptr);
  // WrapImage takes over the new atlas, so nothing is freed here on any path.
  return atlas != nullptr ? CMImageClass::WrapImage(ctx, atlas) : nullptr;
}

CMObject *EstimateAtlasSize(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  uint8_t *sizeBytes = ViewBytes(args.GetObject(0), 8);
  // The array is only walked when the size view is usable and a second argument exists; otherwise
  // the empty list leads to the same exception below.
  const std::vector<MovenaGL::MGLImageObject *> images =
      sizeBytes != nullptr && count >= 2 ? CMImageClass::CollectImages(ctx, args.GetObject(1))
                                         : std::vector<MovenaGL::MGLImageObject *>();
  if (sizeBytes == nullptr || images.empty()) {
    return RaiseOnce(ctx, L"Image.estimateAtlasSize の引数が不正です", L"IllegalArgumentException");
  }
  // Counts the collected images, not the array's elements: an array of three with one null gives n
  // = 2, and the index view then needs 8 bytes.
  const uint32_t n = static_cast<uint32_t>(images.size());
  CMObject *usedValue = args.GetObject(5);
  // The index output is optional: a view too small for n 4-byte values is treated like an absent
  // one, and the estimate still runs.
  uint8_t *used = ViewCovers(usedValue, n, 4) ? ViewBytes(usedValue, 0) : nullptr;
  int32_t size[2];
  std::memcpy(size, sizeBytes, sizeof size);
  // The engine writes 64-bit entries, so they go to a buffer of their own and are narrowed one by
  // one for the script's 32-bit view. Entries it leaves alone read as 0.
  std::vector<int64_t> entries(n, 0);
  const uint32_t placed = MovenaGL::MGLImage::EstimateAtlasSize(size, images.data(), n, args.GetBoolean(2, false),
                                                                static_cast<int32_t>(args.GetInteger(3, 1)),
                                                                static_cast<int32_t>(args.GetInteger(4, 0)),
                                                                entries.data());
  // The size is two 32-bit ints used in both directions: the script's values go in and the
  // engine's result replaces them.
  std::memcpy(sizeBytes, size, sizeof size);
  if (used != nullptr) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t index = static_cast<uint32_t>(entries[i]);
      std::memcpy(used + 4 * i, &index, 4);
    }
  }
  return ctx->NewInteger(placed, 7);
}

}  // namespace image_members

}  // namespace Calmeth

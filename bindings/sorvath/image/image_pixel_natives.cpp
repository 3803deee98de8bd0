// RuxalTez4.Image: files, single pixels, transfers between images, channels, tones, halving,
// rotation, tinted masks and filled shapes. Each answers whether the engine reported 0.
#include <cstdint>
#include <memory>

#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "bindings/sorvath/image/image_file_io.h"
#include "bindings/sorvath/image/image_locked_record.h"
#include "bindings/sorvath/image/image_natives.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "sorvath/text/l_pure_file.h"
#include "system/file/s_smart_buffer.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLImageObject;
using MovenaGL::MGLRect;

// Passed as the flags of each LLockedImageRecord made here, which uses the same value again to
// unlock.
constexpr uint32_t kLockReadWrite = 3;

void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }

// The script's File object behind an argument; null after raising.
std::shared_ptr<LPureFile> NeedFile(LNativeArgs &args) {
  // The cast gives null both for a missing object and for one that is not a file, so either case
  // raises the same null pointer error.
  auto file = std::dynamic_pointer_cast<LPureFile>(args.Reader().NextNativeObject());
  if (!file) ThrowNullPointer(args.Context());
  return file;
}

using Transfer = int32_t (*)(MGLImageObject *, MGLImageObject *, int32_t, int32_t, const MGLRect *);

// this, the source image, x, y and the optional source rectangle.
void TransferImage(LContext &context, Transfer transfer) {
  LNativeArgs args(context);
  // The list holds the argument positions of the images in play, here this at 0 and the source at
  // 1, so that a borrowed one stays in place during the transfer. It is taken before either image
  // is looked up: a pointer found earlier could be freed before the lock was held.
  const BorrowedImageLock borrowed(context, {0, 1});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  MGLImageObject *source = args.NeedEngineObject<MGLImageObject>();
  if (source == nullptr) return;
  const int32_t x = args.NextInt32();
  const int32_t y = args.NextInt32();
  const auto *rect = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  ResultStatus(context, transfer(self, source, x, y, rect));
}

using ShapeMaker = int32_t (*)(MGLImageObject *, float *, const float *, uint32_t, float);

// Shared by the polygon and Bezier natives. The arguments are this, an 8-byte origin, the points,
// their count and the grid. All of them are read and checked before the old pixels are cut, so a
// refused call leaves the script's pointers alone.
void MakeShape(LContext &context, ShapeMaker make) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  auto *origin = static_cast<float *>(args.NeedPointer(uint64_t{8}));
  if (origin == nullptr) return;
  const int64_t peeked = args.PeekInt64(3);
  // Narrowed in the same way as the later NextInt32, so that the size demanded and the count
  // passed on agree. A peeked 0x100000002 becomes 2 and asks for 2 * 8 = 16 bytes, two floats for
  // each point.
  const int32_t count32 = static_cast<int32_t>(peeked);
  // The count the engine sees is the int the script passed; the points must hold that many.
  const auto *points = static_cast<const float *>(args.NeedPointer(int64_t{count32}, 8));
  if (points == nullptr) return;
  const int32_t count = args.NextInt32();
  // Narrowed to float before the test, so a positive double too small for a float, such as 1e-60,
  // becomes 0 and is refused as well.
  const auto grid = static_cast<float>(args.NextDouble());
  // A grid that places no sample (zero, below, not a number) makes no mask.
  if (!(grid > 0.0f) || count < 0) {
    context.SetResultBoolean(false);
    return;
  }
  CutPixelPointers(args, self);  // the mask is a buffer made anew
  ResultStatus(context, make(self, origin, points, static_cast<uint32_t>(count), grid));
}

// The channel natives: destination channel, source image, the source channel (or the
// multiplier word), x, y and the optional source rectangle.
template <class Word>
void PutChannel(LContext &context, int32_t (*put)(MGLImageObject *, int32_t, MGLImageObject *, Word, int32_t,
                                                  int32_t, const MGLRect *)) {
  LNativeArgs args(context);
  // The source is at position 2 here, since the destination channel stands between the two images.
  const BorrowedImageLock borrowed(context, {0, 2});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  const int32_t destination = args.NextInt32();
  MGLImageObject *source = args.NeedEngineObject<MGLImageObject>();
  if (source == nullptr) return;
  // Word is deduced from the engine function passed in, so the script's int is converted to the
  // type that function declares.
  const auto word = static_cast<Word>(args.NextInt32());
  const int32_t x = args.NextInt32();
  const int32_t y = args.NextInt32();
  const auto *rect = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  ResultStatus(context, put(self, destination, source, word, x, y, rect));
}

// loadImage's `this`, file name, type and size limit, read in that order; `self` is null (and
// raised) when `this` names no image. The pixels' views are cut before the load replaces them.
struct ImageLoadArguments {
  MGLImageObject *self = nullptr;
  // Held by value, so the c_str() pointers handed to the decoders stay valid as long as the
  // structure does.
  LString path, mime;
  uint32_t limit = 0;
};

ImageLoadArguments ReadImageLoadArguments(LNativeArgs &args) {
  ImageLoadArguments read;
  read.self = args.NeedEngineObject<MGLImageObject>();
  // Returns before the strings are read and before any cut; the caller has to test self and leave.
  if (read.self == nullptr) return read;
  read.path = args.Reader().NextString();
  read.mime = args.Reader().NextString();
  read.limit = static_cast<uint32_t>(args.NextInt32());
  // Comes after the arguments are read but before the load's outcome is known. A path that does
  // not open or an image that does not decode therefore still ends the script's pixel pointers.
  CutPixelPointers(args, read.self);
  return read;
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Image_getReferenceRectOfAtlas) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  auto *rect = static_cast<MGLRect *>(args.NeedPointer(sizeof(MGLRect)));
  if (rect != nullptr) ResultStatus(context, self->GetReferenceRectOfAtlas(rect, args.NextInt64()));
}

// Takes one of two routes. An image that is not borrowed is loaded in one go. For a borrowed one
// the native checks the image under the lock, lets the lock go, reads the file, then takes the
// lock again and decodes. Nothing learned about the image in the first locked part is carried into
// the second, because the engine may have freed it in between.
SORVATH_NATIVE(RuxalTez4_Image_loadImage) {
  // An owned image takes no lock and decodes as it reads.
  if (!BorrowedImageLock::Borrows(context, 0)) {
    LNativeArgs args(context);
    const ImageLoadArguments load = ReadImageLoadArguments(args);
    if (load.self == nullptr) return;
    ResultStatus(context, LoadImageFile(load.self, load.path.c_str(), load.mime.c_str(), load.limit));
    return;
  }
  // A borrowed image's file is read into memory before the system lock is taken: the tick
  // waits for the decoding at most, never for the storage. An image the engine let go of
  // already raises at once, before its file is opened.
  {
    // The braces end this lock before the file is opened below.
    const BorrowedImageLock early(context, {0});
    LNativeArgs args(context);
    if (args.NeedEngineObject<MGLImageObject>() == nullptr) return;
  }
  // Declared ahead of the second lock, so these are destroyed after it: freeing the buffer or
  // closing the file does not lengthen the time the lock is held.
  SSystem::SSmartBuffer staged;
  std::shared_ptr<LPureFile> streamed;
  // Starts at argument 1, the path, and leaves this unread. The path is read again with the other
  // arguments once the lock is held.
  LArgumentReader peek(context, 1);
  // The temporary string lives until the end of this full expression, which covers the whole call.
  const StagedImage stage = StageImageFile(peek.NextString().c_str(), staged, streamed);
  const BorrowedImageLock borrowed(context, {0});
  LNativeArgs args(context);
  const ImageLoadArguments load = ReadImageLoadArguments(args);
  // The engine may have let go of the image while the file was being read. The lookup has then
  // raised, and the staged bytes are simply dropped.
  if (load.self == nullptr) return;
  // Stays 1 for notOpened and tooLarge, so both answer false without raising.
  int32_t status = 1;
  if (stage == StagedImage::inMemory) {
    status = DecodeImageFile(load.self, staged, load.path.c_str(), load.mime.c_str(), load.limit);
  } else if (stage == StagedImage::streamed) {
    // Past the bound of what is read in whole: decoded from the file, under the lock.
    SSorvathFile file(streamed);
    status = DecodeImageFile(load.self, file, load.path.c_str(), load.mime.c_str(), load.limit);
  }
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_Image_readImage) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  // Checked before the cut below, so an argument that is not a file raises while the script's
  // pixel pointers still stand.
  std::shared_ptr<LPureFile> file = NeedFile(args);
  if (!file) return;
  const LString mime = args.Reader().NextString();
  const auto limit = static_cast<uint32_t>(args.NextInt32());
  SSorvathFile adapter(file);
  CutPixelPointers(args, self);
  // There is no path here and so no extension to go by; the MIME type goes directly to
  // mglReadImage.
  ResultStatus(context, MovenaGL::mglReadImage(self, &adapter, mime.c_str(), limit));
}

SORVATH_NATIVE(RuxalTez4_Image_saveImage) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  const LString path = args.Reader().NextString();
  const LString mime = args.Reader().NextString();
  const auto *options = static_cast<const MovenaGL::MGLImageEncodeOptions *>(args.NextPointer(uint64_t{8}));
  // Saving leaves the image's pixels in place, so nothing is cut; the same holds for writeImage.
  ResultStatus(context, SaveImageFile(self, path.c_str(), mime.c_str(), options));
}

SORVATH_NATIVE(RuxalTez4_Image_writeImage) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  std::shared_ptr<LPureFile> file = NeedFile(args);
  if (!file) return;
  const LString mime = args.Reader().NextString();
  const auto *options = static_cast<const MovenaGL::MGLImageEncodeOptions *>(args.NextPointer(uint64_t{8}));
  SSorvathFile adapter(file);
  // The encoder gets the script's open file through the adapter, not a path that is replaced when
  // the file is whole, as saveImage does.
  ResultStatus(context, MGLImage::WriteImage(&adapter, self, mime.c_str(), options));
}

SORVATH_NATIVE(RuxalTez4_Image_getPixelARGB) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  auto *argb = static_cast<uint32_t *>(args.NeedPointer(uint64_t{4}));
  if (argb == nullptr) return;
  const int32_t x = args.NextInt32();
  const int32_t y = args.NextInt32();
  uint32_t value = *argb;
  // A pixel outside leaves the script's word as it was.
  const int32_t status = MGLImage::GetPixelARGB(self, &value, x, y);
  if (status == 0) *argb = value;
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_Image_fillImage) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  const auto *rect = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  // Declared after borrowed and so destroyed before it: the pixels are unlocked while a borrowed
  // image is still protected. If the image had nothing to lock, the record is empty, the routine
  // refuses it and the script gets false.
  LLockedImageRecord locked(*self, kLockReadWrite);
  ResultStatus(context, MovenaGL::mglFillImageBuffer(locked.Record(), &argb, rect));
}

// The seven natives from here on differ only in the engine function; argument order, locking and
// result are those of TransferImage.
SORVATH_NATIVE(RuxalTez4_Image_copyImage) { TransferImage(context, &MGLImage::CopyImage); }
SORVATH_NATIVE(RuxalTez4_Image_blendImage) { TransferImage(context, &MGLImage::BlendImage); }
SORVATH_NATIVE(RuxalTez4_Image_blendBackImage) { TransferImage(context, &MGLImage::BlendBackImage); }
SORVATH_NATIVE(RuxalTez4_Image_blendAddImage) { TransferImage(context, &MGLImage::BlendAddImage); }
SORVATH_NATIVE(RuxalTez4_Image_blendMulImage) { TransferImage(context, &MGLImage::BlendMulImage); }
SORVATH_NATIVE(RuxalTez4_Image_halfBlendImage) { TransferImage(context, &MGLImage::HalfBlendImage); }
SORVATH_NATIVE(RuxalTez4_Image_convertImage) { TransferImage(context, &MGLImage::ConvertImage); }

SORVATH_NATIVE(RuxalTez4_Image_blendImageBackgroundColor) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  // Kept in a local because the routine takes the colour by address.
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  LLockedImageRecord locked(*self, kLockReadWrite);
  ResultStatus(context, MovenaGL::mglBlendImageBackgroundColor(locked.Record(), &argb));
}

SORVATH_NATIVE(RuxalTez4_Image_multiplyImageRGBAlpha) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  if (MGLImageObject *self = args.NeedEngineObject<MGLImageObject>()) {
    ResultStatus(context, MGLImage::MultiplyImageRGBAlpha(self));
  }
}

SORVATH_NATIVE(RuxalTez4_Image_putImageChannelTo) { PutChannel(context, &MGLImage::PutImageChannelTo); }
SORVATH_NATIVE(RuxalTez4_Image_putImageMAddChannelTo) { PutChannel(context, &MGLImage::PutImageMAddChannelTo); }

SORVATH_NATIVE(RuxalTez4_Image_blendWithAlphaChannel) {
  LNativeArgs args(context);
  // Both images are listed, since the alpha image is read for as long as this one is written.
  const BorrowedImageLock borrowed(context, {0, 1});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  MGLImageObject *alpha = args.NeedEngineObject<MGLImageObject>();
  if (alpha == nullptr) return;
  // The four integers are read one statement at a time to keep the script's order.
  const int32_t coefficient = args.NextInt32();
  const int32_t intercept = args.NextInt32();
  const int32_t x = args.NextInt32();
  const int32_t y = args.NextInt32();
  const auto *rect = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  ResultStatus(context, MGLImage::BlendWithAlphaChannel(self, alpha, coefficient, intercept, x, y, rect));
}

SORVATH_NATIVE(RuxalTez4_Image_applyToneFilter) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  const uint8_t *tables[4];  // red, green, blue, alpha
  // Iterates by reference so that each pointer lands in the array. Each table is required and must
  // span 256 bytes, one for each value of a byte; the first that is missing ends the native before
  // the pixels are locked.
  for (const uint8_t *&table : tables) {
    table = static_cast<const uint8_t *>(args.NeedPointer(uint64_t{256}));
    if (table == nullptr) return;
  }
  // Optional, unlike the tables, so its null is passed on to the filter without a test.
  const auto *rect = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  LLockedImageRecord locked(*self, kLockReadWrite);
  ResultStatus(context,
               MovenaGL::mglApplyToneImageFilter(locked.Record(), rect, tables[0], tables[1], tables[2], tables[3]));
}

SORVATH_NATIVE(RuxalTez4_Image_enlargeHalfImage) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0, 1});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  // When the source is not found the native ends without a result, and the image is untouched.
  if (MGLImageObject *source = args.NeedEngineObject<MGLImageObject>()) {
    ResultStatus(context, MGLImage::EnlargeHalfImage(self, source));
  }
}

SORVATH_NATIVE(RuxalTez4_Image_orthogonalRotate) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0, 1});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  MGLImageObject *source = args.NeedEngineObject<MGLImageObject>();
  // The rotation argument is read only once both images are known to be there.
  if (source != nullptr) ResultStatus(context, MGLImage::OrthogonalRotate(self, source, args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_Image_createColorImageFromGrayscale) {
  LNativeArgs args(context);
  const BorrowedImageLock borrowed(context, {0, 1});
  MGLImageObject *self = args.NeedEngineObject<MGLImageObject>();
  if (self == nullptr) return;
  MGLImageObject *mask = args.NeedEngineObject<MGLImageObject>();
  if (mask != nullptr) {
    // Done only after the mask has been found, so a missing mask leaves the script's pointers as
    // they were.
    CutPixelPointers(args, self);  // the result is a buffer made anew
    ResultStatus(context, MGLImage::CreateColorImageFromGrayscale(self, mask, static_cast<uint32_t>(args.NextInt32())));
  }
}

// Both shapes read the same arguments and go through the same count and grid checks in MakeShape.
SORVATH_NATIVE(RuxalTez4_Image_createFilledPolygonShape) { MakeShape(context, &MGLImage::CreateFilledPolygonShape); }
SORVATH_NATIVE(RuxalTez4_Image_createFilledBezierShape) { MakeShape(context, &MGLImage::CreateFilledBezierShape); }

}  // namespace Sorvath

// RuxalTez4.Image: construction, atlases, frames, information, palettes and buffer locks.
#include "bindings/sorvath/image/image_natives.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "bindings/sorvath/image/open_image_locks.h"
#include "common/movenagl/image/mgl_image.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;
using MovenaGL::MGLImageObject;
using MovenaGL::MGLRect;

constexpr char32_t kImageClass[] = U"RuxalTez4.Image";

// A 32-bit engine count as the script's long, without sign.
void ResultUnsigned(LContext &context, uint32_t value) { context.SetResultInteger(static_cast<int64_t>(value)); }
// An engine status of 0 becomes true, every other value false.
void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }

// The structure is cleared before the call and again when the call fails, so a caller sees either
// the engine's values or zeroes, never a half-filled mix.
bool ImageInfoOf(MGLImageObject &image, MGLImageBufferInfo &info) {
  info = MGLImageBufferInfo{};
  if (image.GetImageInfo(&info) == 0) return true;
  info = MGLImageBufferInfo{};
  return false;
}

// The bytes from the lowest to the highest byte of a locked area; 0 for a layout that does
// not describe memory (no lines, no pixels, or a step or pitch below zero width).
uint64_t LockedBlock(const MGLImageBufferInfo &info, uint8_t *first, uint8_t *&lowest) {
  lowest = first;
  if (info.width == 0 || info.height == 0 || info.pitchPixel <= 0) return 0;
  const uint64_t lines = info.height;
  // Widened to 64 bits before the absolute value is taken, because that of INT32_MIN does not fit
  // in 32 bits.
  const uint64_t pitch = static_cast<uint64_t>(std::llabs(int64_t{info.pitchLine}));
  if (info.pitchLine < 0) lowest = first - pitch * (lines - 1);
  // The last line counts only its pixels, not its whole pitch. Width 4, height 3, pitchPixel 4 and
  // pitchLine -16 give lowest = first - 32 and 2 * 16 + 4 * 4 = 48 bytes.
  return (lines - 1) * pitch + uint64_t{info.width} * static_cast<uint64_t>(info.pitchPixel);
}

}  // namespace

// Works in three steps whose order matters: gather the engine sides of the list's elements, take
// the lock that covers any borrowed ones, and only then turn them into image pointers. A pointer
// looked up before the lock could be freed by its sprite before BuildAtlas reads it.
SORVATH_NATIVE(RuxalTez4_Image_buildAtlas) {
  LNativeArgs args(context);
  LObjPtr list = args.Reader().NextObject();
  auto *array = dynamic_cast<LArrayObj *>(list.Get());
  if (array == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  auto *param = static_cast<MGLImage::BuildAtlasParam *>(args.NeedPointer(sizeof(MGLImage::BuildAtlasParam)));
  if (param == nullptr) return;
  // The two outputs scripts pass are read and left alone: the placed count can pass their room.
  args.NextPointer(uint64_t{8});
  const uint64_t count = array->GetElementCount();
  args.NextPointer(static_cast<int64_t>(count), 8);
  // Shared ownership keeps the gathered engine sides alive until BuildAtlas has returned, even if
  // the script's array changes in the meantime.
  std::vector<std::shared_ptr<Object>> held;
  for (uint64_t i = 0; i < count; ++i) {
    LObjPtr element = LObjPtr::Adopt(array->GetElementAt(i));
    auto *native = dynamic_cast<LNativeObj *>(element.Get());
    // Elements that are null or have no engine reference behind them are skipped without raising,
    // and the rest close up: a list of image, null, image hands BuildAtlas two entries, at 0 and
    // 1.
    if (native == nullptr) continue;
    std::shared_ptr<Object> engineSide = native->GetNativeObject();
    if (dynamic_cast<LReference *>(engineSide.get()) == nullptr) continue;
    held.push_back(std::move(engineSide));
  }
  // A borrowed image (a sprite's shown one) is looked up and built from under the lock its
  // sprite frees it under.
  BorrowedImageLock borrowed(context, {});
  borrowed.TakeForAnyOf(held);
  std::vector<MGLImageObject *> images;
  images.reserve(held.size());
  for (const std::shared_ptr<Object> &each : held) images.push_back(GetEngineObjectAs<MGLImageObject>(each));
  uint32_t placed = 0;
  MGLImage *atlas = MGLImage::BuildAtlas(images.data(), static_cast<uint32_t>(images.size()), *param, &placed, nullptr);
  ReturnOwnedObject(context, kImageClass, atlas);
}

SORVATH_NATIVE(RuxalTez4_Image_init) {
  LNativeArgs args(context);
  // The bare pointer is handed over to Construct; nothing here deletes it.
  args.Construct<MGLImageObject>(new MGLImage());
}

SORVATH_NATIVE(RuxalTez4_Image_getFrameCount) {
  LNativeArgs args(context);
  // held is a named local, so what it holds for the image lasts until the native returns. When
  // Get() gives null the native ends without setting a result; the other natives on this image
  // follow the same pattern.
  const ImageThis held(args);
  if (MGLImageObject *image = held.Get()) ResultUnsigned(context, image->GetFrameCount());
}

SORVATH_NATIVE(RuxalTez4_Image_getSequenceLength) {
  LNativeArgs args(context);
  const ImageThis held(args);
  if (MGLImageObject *image = held.Get()) ResultUnsigned(context, image->GetSequenceLength());
}

SORVATH_NATIVE(RuxalTez4_Image_getSequenceTable) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // The table's size depends on the count, which comes after it in the argument list. So the count
  // is peeked at position 2 (this is 0, the table 1) to demand count * 4 bytes, and is read
  // properly further down.
  auto *table = static_cast<int32_t *>(args.NeedPointer(args.PeekInt64(2), 4));
  if (table == nullptr) return;
  const int64_t count = args.NextInt64();
  // The engine takes a 32-bit count, so a larger one is clamped rather than cut to its low bits:
  // 4294967297 becomes 4294967295, where a plain cast would give 1.
  ResultUnsigned(context, image->GetSequenceTable(table, static_cast<uint32_t>(std::min<int64_t>(count, UINT32_MAX))));
}

SORVATH_NATIVE(RuxalTez4_Image_getTotalTime) {
  LNativeArgs args(context);
  const ImageThis held(args);
  if (MGLImageObject *image = held.Get()) context.SetResultInteger(static_cast<int64_t>(image->GetTotalTime()));
}

SORVATH_NATIVE(RuxalTez4_Image_frameFromMilliSec) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image != nullptr) context.SetResultInteger(image->FrameFromMilliSec(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_Image_selectFrame) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // Read into a local first, because C++ does not fix the order in which call arguments are
  // evaluated. With both reads inside the call, the frame and the value after it could change
  // places. At most one read is left inside a call for this reason.
  const int64_t frame = args.NextInt64();
  ResultStatus(context, image->SelectFrame(frame, args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_Image_getSelectedFrame) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  // The 4-byte output is optional, so it is read with NextPointer and not with NeedPointer, whose
  // null ends a native early.
  if (image != nullptr) context.SetResultInteger(image->GetSelectedFrame(static_cast<int32_t *>(args.NextPointer(uint64_t{4}))));
}

SORVATH_NATIVE(RuxalTez4_Image_getImageInfo) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  auto *info = static_cast<MGLImageBufferInfo *>(args.NeedPointer(sizeof(MGLImageBufferInfo)));
  // The engine writes straight into the script's structure here, without the clearing that
  // ImageInfoOf does; the boolean tells the script whether to rely on it.
  if (info != nullptr) ResultStatus(context, image->GetImageInfo(info));
}

SORVATH_NATIVE(RuxalTez4_Image_getImageSize) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  MGLImageBufferInfo info;
  // The return value can be ignored: on failure info is all zeroes, so the script receives a size
  // of 0 by 0.
  ImageInfoOf(*image, info);
  const int32_t size[2] = {static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
  ReturnCopy(context, size, sizeof(size));
}

SORVATH_NATIVE(RuxalTez4_Image_getImageWidth) {
  LNativeArgs args(context);
  MGLImageBufferInfo info;
  const ImageThis held(args);
  // An image that cannot report its information answers 0, the same as one whose width is 0. The
  // height and format natives do likewise.
  if (MGLImageObject *image = held.Get()) ResultUnsigned(context, ImageInfoOf(*image, info) ? info.width : 0);
}

SORVATH_NATIVE(RuxalTez4_Image_getImageHeight) {
  LNativeArgs args(context);
  MGLImageBufferInfo info;
  const ImageThis held(args);
  if (MGLImageObject *image = held.Get()) ResultUnsigned(context, ImageInfoOf(*image, info) ? info.height : 0);
}

SORVATH_NATIVE(RuxalTez4_Image_getImageFormat) {
  LNativeArgs args(context);
  MGLImageBufferInfo info;
  const ImageThis held(args);
  if (MGLImageObject *image = held.Get()) ResultUnsigned(context, ImageInfoOf(*image, info) ? info.format : 0);
}

SORVATH_NATIVE(RuxalTez4_Image_getPaletteTable) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // Sized as in getSequenceTable, with the count peeked at position 2 and 4 bytes for each entry.
  auto *table = static_cast<uint32_t *>(args.NeedPointer(args.PeekInt64(2), 4));
  if (table == nullptr) return;
  ResultUnsigned(context, image->GetPaletteTable(table, static_cast<uint32_t>(args.NextInt32())));
}

// Locks the pixels and gives the script a pointer to them. Three things are tied together for
// that: the engine's lock, an alias over the locked bytes, and an entry in OpenImageLocks through
// which unlockBuffer or CutPixelPointers can later end the script's access. For an owning wrapper
// a closing step is added, so that a lock the script leaves open is undone when the wrapper is
// disposed.
SORVATH_NATIVE(RuxalTez4_Image_lockBuffer) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // Taken before any other argument is read, while the last object held is still this.
  std::shared_ptr<Object> self = args.LastHeld();
  auto *info = static_cast<MGLImageBufferInfo *>(args.NeedPointer(sizeof(MGLImageBufferInfo)));
  if (info == nullptr) return;
  const uint32_t flags = static_cast<uint32_t>(args.NextInt32());
  const auto *rect = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  auto *first = static_cast<uint8_t *>(image->LockBuffer(info, flags, rect));
  // With nothing locked there is nothing to register or undo, so the script gets a null object and
  // the native stops here.
  if (first == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  uint8_t *lowest = nullptr;
  // The alias has to run upwards from one address, so it starts at lowest, which for a negative
  // line pitch is not the address the engine returned.
  const uint64_t bytes = LockedBlock(*info, first, lowest);
  // The pointer keeps the locked bytes past the cut: a read on the script's thread that took
  // the address just before the tick freed the image still finds them.
  std::shared_ptr<void> locked;
  // A null leaves locked empty, and the view then keeps no bytes of its own. Otherwise the deleter
  // gives the retained reference back once, when the last copy of locked goes.
  if (void *held = image->RetainLockedPixels()) {
    locked = std::shared_ptr<void>(held, [](void *bytesHeld) { MovenaGL::MGLImageMemory::ReleasePixelReference(bytesHeld); });
  }
  // The alias keeps the image's holder alive on its own: the bytes outlive any wrapper.
  auto *reference = static_cast<LReference *>(self.get());
  std::shared_ptr<Object> keep = MakeReference(reference->GetLockedTarget());
  // Null for a wrapper that does not own its image: the alias then joins no group of aliases, the
  // lock is added without self, and no closing step is pushed.
  auto *owning = dynamic_cast<LOwningReference *>(reference);
  SSystem::SObject *key = OpenImageLocks::KeyOf(image);
  std::shared_ptr<LArrayBufAlias> view =
      ReturnAlias(context, lowest, bytes, std::move(keep), owning != nullptr ? &owning->Aliases() : nullptr);
  if (view) view->KeepBytes(std::move(locked));
  // Added before the step below is pushed, since the step has to capture the lock it will end.
  std::shared_ptr<ScriptLock> lock = OpenImageLocks::Of().Add(key, view, owning != nullptr ? self : nullptr);
  // The owning reference holds the image while its steps can run (they end with its dispose);
  // a lock another wrapper already ended is not undone twice.
  if (owning != nullptr) {
    // The step captures the bare image and not self. The reference keeps its steps, so a step
    // holding self would make a cycle that keeps both alive. The flags are captured because the
    // unlock has to match the lock.
    owning->PushOpenStep([image, key, flags, lock] {
      if (OpenImageLocks::Of().End(key, lock)) image->UnlockBuffer(flags);
    });
  }
}

SORVATH_NATIVE(RuxalTez4_Image_flushBuffer) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image != nullptr) ResultStatus(context, image->FlushBuffer(static_cast<uint32_t>(args.NextInt32())));
}

SORVATH_NATIVE(RuxalTez4_Image_unlockBuffer) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  const int32_t status = image->UnlockBuffer(static_cast<uint32_t>(args.NextInt32()));
  // The innermost lock's pixels leave the script with the unlock.
  if (status == 0) {
    // Locks nest, so one unlock ends the newest entry only; two locks need two unlocks before both
    // views are gone. Ending the entry also makes the step pushed by lockBuffer find its lock
    // already ended, and so not unlock again. A failed unlock leaves the entry as it is.
    OpenImageLocks::Of().EndNewest(OpenImageLocks::KeyOf(image));
  }
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_Image_newReference) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  const auto *rect = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  // The rectangle and the frame are read ahead of the call; only the last argument is read inside
  // it.
  const int64_t frame = args.NextInt64();
  ReturnOwnedObject(context, kImageClass, image->NewReference(rect, frame, args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_Image_normalizeToTexture) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // Cut before the engine call, because once it has run the old addresses may no longer be the
  // image's pixels. The pointers therefore end even when the engine then reports failure.
  CutPixelPointers(args, image);
  ResultStatus(context, image->NormalizeToTexture(static_cast<uint32_t>(args.NextInt32())));
}

SORVATH_NATIVE(RuxalTez4_Image_normalizeToMipmapTexture) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  CutPixelPointers(args, image);
  ResultStatus(context, image->NormalizeToMipmapTexture(static_cast<uint32_t>(args.NextInt32())));
}

SORVATH_NATIVE(RuxalTez4_Image_normalizeToRenderTarget) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  CutPixelPointers(args, image);
  ResultStatus(context, image->NormalizeToRenderTarget(static_cast<uint32_t>(args.NextInt32())));
}

SORVATH_NATIVE(RuxalTez4_Image_denormalizeForTexture) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  CutPixelPointers(args, image);
  ResultStatus(context, image->DenormalizeForTexture(static_cast<uint32_t>(args.NextInt32())));
}

SORVATH_NATIVE(RuxalTez4_Image_createImage) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // Fields that are not read from the script stay zero.
  MGLImageBufferInfo info{};
  info.width = static_cast<uint32_t>(args.NextInt32());
  info.height = static_cast<uint32_t>(args.NextInt32());
  info.format = static_cast<uint32_t>(args.NextInt32());
  info.depth = static_cast<uint32_t>(args.NextInt32());
  const auto flags = static_cast<uint64_t>(args.NextInt64());
  const int64_t frames = args.NextInt64();
  const auto duration = static_cast<uint64_t>(args.NextInt64());
  // A frame count past 32 bits is no count the engine can hold: refused, not truncated.
  if (frames < 0 || frames > INT32_MAX) {
    context.SetResultBoolean(false);
    return;
  }
  CutPixelPointers(args, image);
  ResultStatus(context, image->CreateBuffer(&info, flags, static_cast<uint32_t>(frames), duration));
}

// Has to run before the engine call that changes the pixels. It works in two passes: the aliases
// of the calling wrapper, if that owns the image, are revoked first, then the pointers that
// OpenImageLocks has recorded under the image's key, which other wrappers may have made. It stands
// outside the unnamed namespace because the pixel natives call it too.
void CutPixelPointers(const LNativeArgs &args, MGLImageObject *image) {
  // The image is the method's this: the first object held, whatever arguments came after it.
  if (auto *owning = dynamic_cast<LOwningReference *>(args.FirstHeld().get())) owning->Aliases().RevokeAll();
  OpenImageLocks::Of().CutAllPointers(OpenImageLocks::KeyOf(image));
}

SORVATH_NATIVE(RuxalTez4_Image_releaseBuffer) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // After the release the script's pointers would refer to memory the image has given up, so they
  // end first. No result is set.
  CutPixelPointers(args, image);
  image->ReleaseBuffer();
}

SORVATH_NATIVE(RuxalTez4_Image_getBufferFlags) {
  LNativeArgs args(context);
  const ImageThis held(args);
  if (MGLImageObject *image = held.Get()) context.SetResultInteger(static_cast<int64_t>(image->GetBufferFlags()));
}

SORVATH_NATIVE(RuxalTez4_Image_setPaletteTable) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  const auto *table = static_cast<const uint32_t *>(args.NeedPointer(args.PeekInt64(2), 4));
  if (table == nullptr) return;
  ResultUnsigned(context, image->SetPaletteTable(table, static_cast<uint32_t>(args.NextInt32())));
}

SORVATH_NATIVE(RuxalTez4_Image_setSequenceTable) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  const auto *table = static_cast<const int32_t *>(args.NeedPointer(args.PeekInt64(2), 4));
  if (table == nullptr) return;
  const int64_t count = args.NextInt64();
  // The same clamp as in getSequenceTable, but nothing is returned to the script.
  image->SetSequenceTable(table, static_cast<uint32_t>(std::min<int64_t>(count, UINT32_MAX)));
}

SORVATH_NATIVE(RuxalTez4_Image_setImageOrigin) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // Read ahead of the call so that x and y cannot change places.
  const int32_t x = args.NextInt32();
  image->SetImageOrigin(x, args.NextInt32());
}

SORVATH_NATIVE(RuxalTez4_Image_setAnimationDuration) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image != nullptr) image->SetAnimationDuration(static_cast<uint64_t>(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_Image_normalizeFormat) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  uint32_t values[5];
  // The loop fixes the reading order, which five reads inside one call would not.
  for (uint32_t &value : values) value = static_cast<uint32_t>(args.NextInt32());
  CutPixelPointers(args, image);
  ResultStatus(context, image->NormalizeFormat(values[0], values[1], values[2], values[3], values[4]));
}

SORVATH_NATIVE(RuxalTez4_Image_newAnimationReference) {
  LNativeArgs args(context);
  const ImageThis held(args);
  MGLImageObject *image = held.Get();
  if (image == nullptr) return;
  // The count at position 2 is in rectangles, so the memory demanded is count * sizeof(MGLRect).
  auto *entries = static_cast<MGLRect *>(args.NeedPointer(args.PeekInt64(2), sizeof(MGLRect)));
  if (entries == nullptr) return;
  const int64_t count = args.NextInt64();
  ReturnOwnedObject(context, kImageClass,
                    image->NewAnimationReference(entries, static_cast<uint32_t>(std::min<int64_t>(count, UINT32_MAX))));
}

}  // namespace Sorvath

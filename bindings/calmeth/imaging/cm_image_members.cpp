/*
 * Lets scripts inspect, lock, convert and rebuild the pixels of an engine image. The callbacks
 * resolve the receiver to that image first, read their arguments with defaults for missing ones,
 * and turn engine result 0 into true where they report success. Image records travel as raw bytes
 * in a typed view and are copied in and out of a local record. LockBuffer registers the view it
 * hands out with the holder's functions; operations that may move or free the pixels call
 * EmptyPixelViews first, and a successful UnlockBuffer empties the latest view.
 */
#include "bindings/calmeth/imaging/cm_image_members.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bindings/calmeth/imaging/cm_image_class.h"
#include "bindings/calmeth/imaging/cm_image_holder.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"

namespace Calmeth {

namespace image_members {

using MovenaGL::MGLImageBufferInfo;
using MovenaGL::MGLImageObject;

// One size serves both the check of the script's view and the copies, so a copy cannot run past
// the bytes that were checked.
constexpr uint64_t kRecordBytes = sizeof(MGLImageBufferInfo);
// The default for a script's unlock, and the flags with which CreateCloneBuffer both locks and
// unlocks its source.
constexpr uint32_t kLockReadWrite = 3;

// Null when the receiver is no image. Callers must test it before they use the image; most then
// return null, while GetImageInfo returns false.
MGLImageObject *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLImageObject>(ctx, self, CMThisForm::kPlain, L"Image", nullptr);
}

// Gives the value itself, not its image: the list of locked views belongs to the value.
CMNativeObject *Wrapper(CMObject *self) { return BSLCast<CMNativeObject>(self); }

// Engine results: 0 is success.
CMObject *Succeeded(CMContext *ctx, int32_t result) { return ctx->NewBoolean(result == 0); }

CMObject *Integer(CMContext *ctx, int64_t value) { return ctx->NewInteger(value, 7); }

// A new int[] of the entries. An int element holds 32 signed bits, so an entry with the top bit
// set reads negative (0xFF000000 as -16777216); an unsigned value would not store at all.
CMObject *NewEntryArray(CMContext *ctx, const uint32_t *entries, uint32_t n) {
  // With n of 0 this makes an empty array, so a script gets an array it can loop over and not
  // null.
  CMObject *array = ctx->NewArray(n, ctx->GetCachedClass(kCachedInt));
  for (uint32_t i = 0; i < n; ++i) {
    StoreResultElement(ctx, array, static_cast<int32_t>(i), ctx->NewInteger(static_cast<int32_t>(entries[i]), 5));
  }
  return array;
}

// The entries of an int[] argument (low 32 bits each; 0 for what does not convert), or false
// after "<method> の引数が null です" when there is none.
bool ReadEntries(CMContext *ctx, CMObject **arguments, uint32_t count, const wchar_t *message,
                 std::vector<uint32_t> &entries) {
  CMObject *array = CMNativeArguments(arguments, count).GetObject(0);
  if (array == nullptr) {
    RaiseOnce(ctx, message);
    return false;
  }
  const uint32_t n = array->GetElementCount();
  // Filling with 0 first is what gives null or unconvertible elements their 0: the loop writes
  // only where a conversion worked.
  entries.assign(n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *element = array->GetElement(ctx, static_cast<int32_t>(i));
    int64_t value = 0;
    if (element != nullptr && element->Dereference() != nullptr && element->GetInteger(value)) {
      // Keeps the low 32 bits, so a colour that a script holds as -16777216 is read back as
      // 0xFF000000, the reverse of NewEntryArray.
      entries[i] = static_cast<uint32_t>(value);
    }
    // Runs for each element, converted or not, since it stands outside the test.
    ctx->ReleaseObject(element);
  }
  return true;
}

// A record argument: the 40 bytes of a typed view that covers them, copied through a local
// record since the view promises no alignment.
uint8_t *RecordArgument(const CMNativeArguments &args, uint32_t i) { return StructureArgument(args, i, kRecordBytes); }

// The new image is empty until a buffer is created or a file is loaded. The value owns it through
// a holder, and the views of an image it held before are emptied.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"Image");
  if (wrapper != nullptr) AttachOwnedImage(wrapper, new MovenaGL::MGLImage());
  return nullptr;
}

CMObject *GetFrameCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageObject *image = This(ctx, self);
  return image != nullptr ? Integer(ctx, image->GetFrameCount()) : nullptr;
}

CMObject *GetSequenceTable(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const uint32_t n = image->GetSequenceLength();
  std::vector<int32_t> table(n, 0);
  // The engine is not asked when the length is 0, as an empty vector has no storage to offer.
  const uint32_t m = n != 0 ? image->GetSequenceTable(table.data(), n) : 0;
  // Takes the smaller of the two counts, so a reported 5 for a table of 3 still copies 3 entries
  // and stays inside the vector.
  std::vector<uint32_t> entries(table.begin(), table.begin() + (m < n ? m : n));
  return NewEntryArray(ctx, entries.data(), static_cast<uint32_t>(entries.size()));
}

CMObject *GetTotalTime(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageObject *image = This(ctx, self);
  return image != nullptr ? Integer(ctx, static_cast<int64_t>(image->GetTotalTime())) : nullptr;
}

CMObject *FrameFromMilliSec(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  // The time is passed on in full 64 bits, and a missing argument asks for time 0.
  return Integer(ctx, image->FrameFromMilliSec(CMNativeArguments(arguments, count).GetInteger(0, 0)));
}

// Reports true only if the engine accepted the selection and the frame exists. The engine call
// comes first, so a false result does not mean that the former selection was kept.
CMObject *SelectFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int32_t frame = static_cast<int32_t>(args.GetInteger(0, 0));
  const int32_t result = image->SelectFrame(frame, static_cast<int32_t>(args.GetInteger(1, 0)));
  // A frame past the end selects nothing: every later paint would do nothing, so it is no
  // success to report.
  const bool exists = frame >= 0 && static_cast<uint64_t>(frame) < image->GetFrameCount();
  // With 4 frames, 0 to 3 can give true; 4 gives false even when the engine answered 0. The sign
  // is tested before the unsigned cast, so -1 does not turn into a huge frame number.
  return ctx->NewBoolean(result == 0 && exists);
}

CMObject *GetSelectedFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  int32_t side = 0;
  const int64_t frame = image->GetSelectedFrame(&side);
  // The side is a second result, stored in element 0 of an array the script may pass. Without an
  // array it is dropped and the frame is still returned.
  if (CMObject *out = CMNativeArguments(arguments, count).GetObject(0)) StoreResultElement(ctx, out, 0, Integer(ctx, side));
  return Integer(ctx, frame);
}

CMObject *GetImageSize(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  MGLImageBufferInfo info{};
  // An image that cannot give its info, such as one without a buffer, is reported as a Size of 0
  // by 0 and not as null.
  const bool known = image->GetImageInfo(&info) == 0;
  CMObject *size = ctx->NewObjectByTypeName(L"Size");
  if (size == nullptr) return nullptr;
  WriteMemberInteger(ctx, size, L"w", known ? static_cast<int32_t>(info.width) : 0);
  WriteMemberInteger(ctx, size, L"h", known ? static_cast<int32_t>(info.height) : 0);
  return size;
}

CMObject *GetImageInfo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return ctx->NewBoolean(false);
  uint8_t *at = RecordArgument(CMNativeArguments(arguments, count), 0);
  if (at == nullptr) return ctx->NewBoolean(false);
  MGLImageBufferInfo info;
  // The script's bytes are copied in before the call, so the engine sees what the record held and
  // fields it does not write come back unchanged.
  std::memcpy(&info, at, kRecordBytes);
  const int32_t result = image->GetImageInfo(&info);
  // Copied back whatever the result was; the boolean tells the script whether to rely on the
  // record.
  std::memcpy(at, &info, kRecordBytes);
  return Succeeded(ctx, result);
}

CMObject *GetPaletteTable(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  uint32_t palette[256] = {};
  uint32_t m = image->GetPaletteTable(palette, 256);
  // Keeps NewEntryArray inside the local table if the engine reports more entries than the 256 it
  // was given room for.
  if (m > 256) m = 256;
  return NewEntryArray(ctx, palette, m);
}

// The pixels of the locked area, as a view that covers exactly its bytes: element 0 is the
// top-left pixel whichever way the lines run, and no byte past the area's last pixel is in it.
CMObject *LockBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  uint8_t *at = RecordArgument(args, 0);
  // Tested before the lock is taken, so a missing or short record leaves no lock behind.
  if (at == nullptr) return nullptr;
  MovenaGL::MGLRect rect;
  // The area is optional: a third argument that is missing or too short for a rectangle passes
  // null to the engine in place of an area.
  const uint8_t *rectBytes = count >= 3 ? ViewBytes(args.GetObject(2), sizeof rect) : nullptr;
  if (rectBytes != nullptr) std::memcpy(&rect, rectBytes, sizeof rect);
  const uint32_t flags = count >= 2 ? static_cast<uint32_t>(args.GetInteger(1, 0)) : 0;
  MGLImageBufferInfo info;
  std::memcpy(&info, at, kRecordBytes);
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, flags, rectBytes != nullptr ? &rect : nullptr));
  // Written back before the test for null, so the record shows what the engine put there even if
  // the lock failed.
  std::memcpy(at, &info, kRecordBytes);
  if (pixels == nullptr) return nullptr;
  const uint64_t lines = info.height;
  // The line pitch is signed, negative when lines run upwards in memory. Sizes are computed from
  // its magnitude, and the sign is used only for the start offset.
  const uint64_t pitch = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(info.pitchLine)));
  uint64_t row = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(std::llabs(info.pitchPixel));
  // The last line counts only its pixels, but not more than one pitch. A pitch of 0 sets no limit.
  if (pitch != 0 && row > pitch) row = pitch;
  // With a negative pitch the top line is the last in memory, so the view must begin (lines - 1)
  // pitches lower. For 5 lines with a pitch of -48 that is 192 bytes.
  const uint64_t before = lines > 0 && info.pitchLine < 0 ? pitch * (lines - 1) : 0;
  // Full pitches for the lines but one, then the pixels of one: 5 lines of 10 pixels at 4 bytes
  // with a pitch of 48 make 4 * 48 + 40 = 232. Testing lines first keeps lines - 1 from wrapping
  // for an empty area.
  const uint64_t length = lines > 0 ? pitch * (lines - 1) + row : 0;
  auto *view = new CMArrayBuffer(ctx->GetCachedClass(kCachedArrayBuffer));
  // The buffer only borrows the engine's memory. Its start is moved back by the offset, which the
  // typed pointer below adds again to land on the top-left pixel.
  view->Borrow(pixels - before, length);
  // Must happen before the script gets the view; otherwise no unlock or release could find and
  // empty it.
  RememberLockView(Wrapper(self), view, image);
  return ctx->NewTypedArrayPointer(view, kElementUint8, before, -1);
}

CMObject *UnlockBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const int32_t result =
      image->UnlockBuffer(static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, kLockReadWrite)));
  // Only a successful unlock empties a view, and only the newest one. Nested locks are thus undone
  // in reverse order, and after a failure the pointer still works.
  if (result == 0) EmptyLatestLockView(Wrapper(self));
  return Succeeded(ctx, result);
}

CMObject *NewReference(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  MovenaGL::MGLRect clip{};
  CMObject *rect = args.GetObject(0);
  // Without a rectangle the engine receives a null clip, not the zeroed one, so no clipping to an
  // empty area is asked for.
  if (rect != nullptr) {
    clip = {static_cast<int32_t>(ReadMemberInteger(ctx, rect, L"x")), static_cast<int32_t>(ReadMemberInteger(ctx, rect, L"y")),
            static_cast<int32_t>(ReadMemberInteger(ctx, rect, L"w")), static_cast<int32_t>(ReadMemberInteger(ctx, rect, L"h"))};
  }
  // Missing arguments read as -1 and 0, the same values AppendLayer passes when it makes a plain
  // reference.
  MGLImageObject *reference = image->NewReference(rect != nullptr ? &clip : nullptr, args.GetInteger(1, -1),
                                                  static_cast<int32_t>(args.GetInteger(2, 0)));
  // The reference becomes an Image value of its own; null from the engine stays null for the
  // script.
  return reference != nullptr ? CMImageClass::WrapImage(ctx, reference) : nullptr;
}

CMObject *NormalizeFormat(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Missing arguments read as 0, so a script may leave out the later ones of the five.
  auto arg = [&args](uint32_t i) { return static_cast<uint32_t>(args.GetInteger(i, 0)); };
  // The new format may move the pixels: no view of the old ones stays.
  EmptyPixelViews(Wrapper(self), image);
  image->NormalizeFormat(arg(0), arg(1), arg(2), arg(3), arg(4));
  return nullptr;
}

// One body for the three conversions below. The engine method is a template argument, so a method
// can be added only if it takes one 64-bit number and returns a 32-bit result; that result is not
// reported to the script.
template <int32_t (MGLImageObject::*Normalize)(uint64_t)>
CMObject *NormalizeTo(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  // The layout change may move the pixels: no view of the old ones stays.
  EmptyPixelViews(Wrapper(self), image);
  (image->*Normalize)(static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0, 0)));
  return nullptr;
}

// This callback and the next two only choose the engine method; resolving the receiver and
// emptying the views is done in NormalizeTo.
CMObject *NormalizeToTexture(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return NormalizeTo<&MGLImageObject::NormalizeToTexture>(ctx, self, arguments, count);
}
CMObject *NormalizeToMipmapTexture(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return NormalizeTo<&MGLImageObject::NormalizeToMipmapTexture>(ctx, self, arguments, count);
}
CMObject *NormalizeToRenderTarget(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return NormalizeTo<&MGLImageObject::NormalizeToRenderTarget>(ctx, self, arguments, count);
}

// A new buffer replaces the pixels: the views of the old ones are emptied first. A negative
// frame count is refused rather than read as a huge one.
CMObject *Create(CMContext *ctx, CMObject *self, MGLImageObject *image, const MGLImageBufferInfo &info,
                 const CMNativeArguments &args, uint32_t first) {
  // `first` is where the shared trailing arguments begin: CreateBuffer passes 1, so the frame
  // count is argument 2; CreateImage passes 4, so it is argument 5. A missing count means one
  // frame.
  const int64_t frames = args.GetInteger(first + 1, 1);
  // A count above 32 bits would lose its high part in the cast below: 4294967296 would become 0.
  // Refusing before the views are emptied leaves the old buffer usable.
  if (frames < 0 || frames > UINT32_MAX) return ctx->NewBoolean(false);
  EmptyPixelViews(Wrapper(self), image);
  return Succeeded(ctx, image->CreateBuffer(&info, static_cast<uint64_t>(args.GetInteger(first, 0)),
                                            static_cast<uint32_t>(frames),
                                            static_cast<uint64_t>(args.GetInteger(first + 2, 0))));
}

CMObject *CreateBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *at = RecordArgument(args, 0);
  // Here a missing record raises an error with a named exception class, while GetImageInfo answers
  // the same case with false.
  if (at == nullptr) return RaiseOnce(ctx, L"Image.createBuffer の引数が null です", L"NullPointerException");
  MGLImageBufferInfo info;
  // The record is only read: what the engine makes of it is not copied back, so a script asks for
  // the final layout with GetImageInfo.
  std::memcpy(&info, at, kRecordBytes);
  return Create(ctx, self, image, info, args, 1);
}

CMObject *CreateImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t width = args.GetInteger(0, 0), height = args.GetInteger(1, 0);
  // Sizes outside 32 bits would wrap in the record: refused here, the engine sizes the rest.
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return ctx->NewBoolean(false);
  // Zeroed first, so the fields not set below, the pitches among them, reach the engine as 0.
  MGLImageBufferInfo info{};
  info.format = static_cast<uint32_t>(args.GetInteger(2, 0));
  // A missing depth means 32 bits.
  info.depth = static_cast<uint32_t>(args.GetInteger(3, 32));
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  return Create(ctx, self, image, info, args, 4);
}

// Copies the pixels of another image into this one. The source stays locked while a record of its
// info, pixels and palette is handed to the engine, and is unlocked after the copy.
CMObject *CreateCloneBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SObject *engine = ResolveEngineObject(args.GetObject(0));
  auto *source = engine != nullptr ? BSLCast<MGLImageObject>(engine) : nullptr;
  if (source == nullptr) return RaiseOnce(ctx, L"createCloneBuffer に複製元 Image が指定されていません");
  const uint64_t flags = static_cast<uint64_t>(args.GetInteger(1, 0));
  uint32_t palette[256] = {};
  // The count serves as a flag: a source without palette entries passes null and not a table of
  // zeros.
  const bool hasPalette = source->GetPaletteTable(palette, 256) != 0;
  MGLImageBufferInfo info{};
  // A lock for this function only: no script view is made, so there is nothing to remember or
  // empty for the source.
  void *pixels = source->LockBuffer(&info, kLockReadWrite, nullptr);
  MovenaGL::MGLImageMemory record = MovenaGL::mglMakeImageBuffer(info, pixels, hasPalette ? palette : nullptr);
  // Any result other than 0 is reported as false; this one stands when no copy is made.
  int32_t result = 3;
  if (source == image) {
    result = 3;  // an image cannot be its own source: its buffer goes before the copy
  } else {
    // Placed in this branch so that a refused copy onto itself leaves the image's views intact.
    EmptyPixelViews(Wrapper(self), image);
    result = MovenaGL::MGLImage::CreateCloneBuffer(image, &record, flags);
  }
  // Reached on both branches, so the lock taken above is given back with the same flags whether or
  // not a copy was made.
  source->UnlockBuffer(kLockReadWrite);
  return Succeeded(ctx, result);
}

CMObject *ReleaseBuffer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  // The views must be emptied while the buffer still exists; after the next line their memory is
  // gone.
  EmptyPixelViews(Wrapper(self), image);
  image->ReleaseBuffer();
  return nullptr;
}

CMObject *GetBufferFlags(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageObject *image = This(ctx, self);
  return image != nullptr ? Integer(ctx, static_cast<int64_t>(image->GetBufferFlags())) : nullptr;
}

CMObject *SetPaletteTable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  std::vector<uint32_t> entries;
  // ReadEntries has already raised the error when it gives false, so the callback only leaves.
  if (!ReadEntries(ctx, arguments, count, L"Image.setPaletteTable の引数が null です", entries)) return nullptr;
  // An empty array is passed as null with a count of 0.
  image->SetPaletteTable(entries.empty() ? nullptr : entries.data(), static_cast<uint32_t>(entries.size()));
  return nullptr;
}

CMObject *SetSequenceTable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  std::vector<uint32_t> entries;
  if (!ReadEntries(ctx, arguments, count, L"Image.setSequenceTable の引数が null です", entries)) return nullptr;
  // Turns the entries back into signed numbers, so -1, read as 0xFFFFFFFF, reaches the engine as
  // -1 again.
  std::vector<int32_t> table(entries.begin(), entries.end());
  image->SetSequenceTable(table.empty() ? nullptr : table.data(), static_cast<uint32_t>(table.size()));
  return nullptr;
}

CMObject *SetImageOrigin(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Both coordinates are set together and a missing one reads as 0.
  image->SetImageOrigin(static_cast<int32_t>(args.GetInteger(0, 0)), static_cast<int32_t>(args.GetInteger(1, 0)));
  return nullptr;
}

CMObject *SetAnimationDuration(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = This(ctx, self);
  if (image == nullptr) return nullptr;
  // Cut to 32 signed bits first and then widened: 4294967396 arrives as 100, and a negative number
  // is extended with its sign before it becomes unsigned.
  image->SetAnimationDuration(static_cast<uint64_t>(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0))));
  return nullptr;
}

}  // namespace image_members

}  // namespace Calmeth

// The Image class natives: the image part's operations on the object behind `this`, records
// and tables checked against their regions, new image objects registered with the machine.
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/imageio/mgl_image_codec.h"
#include "bindings/lindrel/natives/binding_memory.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/image_object.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"
#include "system/file/s_file_interface.h"

namespace BVSMovena2 {
namespace {

using MovenaGL::MGLImageBufferInfo;
using MovenaGL::MGLImageObject;
using MovenaGL::MGLRect;

constexpr uint64_t kImageInfoBytes = sizeof(MGLImageBufferInfo);

// Sign-extends the image part's 32-bit code, so a negative result stays negative in the 64-bit
// register.
void SetImageResult(ProcessorContext *context, int32_t result) {
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

// The image's memory is a segment other processors may hold translated (its pixels, where
// LockBuffer's address shows them): the pixels are replaced or freed with every processor
// paused at an instruction boundary, as the machine resizes its own blocks, so each translates
// the segment afresh instead of going on through freed memory.
template <class Change>
int32_t WithProcessorsPaused(Change change) {
  // The scope lasts until the change has returned. Work done inside holds up every processor, so
  // slow steps such as decoding belong before the call.
  HeapAccessScope access;
  return change();
}

MGLImageObject *ImageThis(ProcessorContext *context, uint64_t address) {
  // Null when the address does not lead to an object with an image part; the natives turn that
  // into their "invalid this pointer" message.
  return LookUpObject<MGLImageObject>(context, address);
}

// An optional rectangle: one that does not translate counts as none.
const MGLRect *ImageRectangle(ProcessorContext *context, uint64_t address, MGLRect &rect) {
  // The returned pointer refers to the caller's rect, so that must live as long as the image call
  // that uses it. No message is raised for a bad address.
  const uint8_t *bytes = CheckPointer(context, address, sizeof rect);
  if (bytes == nullptr) return nullptr;
  std::memcpy(&rect, bytes, sizeof rect);
  return &rect;
}

// A table of count u32 entries; false for a table that is not where it claims (a null one
// with a non-zero count included). A zero count gives an empty table.
bool ImageTable(ProcessorContext *context, uint64_t address, uint64_t count, uint8_t *&host) {
  host = nullptr;
  // Tested before the address, so a zero count is accepted with whatever address comes along; host
  // stays null, and callers tell an empty table by that.
  if (count == 0) return true;
  // Bounding the count first keeps the product below from wrapping: a count of 2^62 times 4 would
  // be 0 bytes and slip past the region check. It also makes the callers' casts of the count to 32
  // bits exact.
  if (count > UINT32_MAX) return false;
  host = CheckPointer(context, address, 4 * count);
  return host != nullptr;
}

// An optional text; one that does not translate counts as none.
const std::u16string *OptionalImageText(ProcessorContext *context, uint64_t address, std::u16string &text) {
  // On success the result points at the caller's string, which must stay alive while the pointer
  // is used. Null covers both a missing and an unreadable text.
  if (address == 0 || !ReadTextArgument(context, address, text)) return nullptr;
  return &text;
}

// Registers a new image object; its address, 0 for none.
uint64_t RegisterImageResult(ProcessorContext *context, MGLImageObject *made) {
  if (made == nullptr) return 0;
  // The machine can only register its own objects. An image without that part could never be
  // reached by machine code, so it is deleted here instead of leaking, and the answer is 0.
  Object *object = BSLCast<Object>(made);
  if (object == nullptr) {
    delete made;
    return 0;
  }
  return RegisterNewObject(context, object, 0);
}

// Makes an empty image for the class row below; neither the context nor the number is used.
Object *NewImageObject(ProcessorContext *, uint32_t) { return new BVSImageObject; }

const wchar_t *ImageNative_GetFrameCount(ProcessorContext *c, uint64_t *a) {
  // The natives here share one form: argument 0 is the object, a returned text reports a bad
  // argument, and null means the call was carried out with any answer in the result register.
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::GetFrameCount";
  ResultRegister(c) = image->GetFrameCount();
  return nullptr;
}

const wchar_t *ImageNative_GetSequenceLength(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::GetSequenceLength";
  ResultRegister(c) = image->GetSequenceLength();
  return nullptr;
}

const wchar_t *ImageNative_GetSequenceTable(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::GetSequenceTable";
  uint8_t *table = nullptr;
  if (!ImageTable(c, args[1], args[2], table)) return L"invalid pointer for Image::GetSequenceTable";
  // The image fills a host-side array and only the entries it reports are copied out, so the rest
  // of the machine's table keeps its contents. With a zero count the array is empty, nothing is
  // copied and the answer is what the image reports for no room.
  std::vector<int32_t> entries(table != nullptr ? args[2] : 0);
  const uint32_t copied = image->GetSequenceTable(entries.data(), static_cast<uint32_t>(entries.size()));
  if (table != nullptr) std::memcpy(table, entries.data(), 4 * uint64_t{copied});
  ResultRegister(c) = copied;
  return nullptr;
}

const wchar_t *ImageNative_GetTotalTime(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::GetTotalTime";
  ResultRegister(c) = image->GetTotalTime();
  return nullptr;
}

const wchar_t *ImageNative_FrameFromMilliSec(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::FrameFromMilliSec";
  // Time and frame are signed 64-bit values and pass through the unsigned slots unchanged, so a
  // negative one survives.
  ResultRegister(c) = static_cast<uint64_t>(image->FrameFromMilliSec(static_cast<int64_t>(args[1])));
  return nullptr;
}

const wchar_t *ImageNative_SelectFrame(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::SelectFrame";
  // The frame is taken at full 64-bit width, the side as its low 32 bits.
  SetImageResult(c, image->SelectFrame(static_cast<int64_t>(args[1]), static_cast<int32_t>(args[2])));
  return nullptr;
}

const wchar_t *ImageNative_GetSelectedFrame(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::GetSelectedFrame";
  int32_t side = 0;
  // The frame is the answer whether or not the side can be stored, so machine code that does not
  // need the side may pass 0.
  ResultRegister(c) = static_cast<uint64_t>(image->GetSelectedFrame(&side));
  if (uint8_t *target = CheckPointer(c, args[1], 8)) {
    // The machine's variable is 8 bytes while the image gives 4, so the value is widened first;
    // writing only 4 would leave old bytes in the upper half.
    const auto wide = static_cast<int64_t>(side);
    std::memcpy(target, &wide, 8);
  }
  return nullptr;
}

const wchar_t *ImageNative_GetImageInfo(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::GetImageInfo";
  uint8_t *record = CheckPointer(c, args[1], kImageInfoBytes);
  if (record == nullptr) return L"invalid pointer for Image::GetImageInfo";
  // Starts zeroed and is copied out whatever the result, so after a failure the record holds no
  // leftovers from the host's stack.
  MGLImageBufferInfo info{};
  const int32_t result = image->GetImageInfo(&info);
  // Machine code sees 0 in this field whatever the image put there.
  info.reserved = 0;
  std::memcpy(record, &info, sizeof info);
  SetImageResult(c, result);
  return nullptr;
}

const wchar_t *ImageNative_GetPaletteTable(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::GetPaletteTable";
  uint8_t *table = nullptr;
  if (!ImageTable(c, args[1], args[2], table)) return L"invalid pointer for Image::GetPaletteTable";
  std::vector<uint32_t> entries(table != nullptr ? args[2] : 0);
  uint32_t written = image->GetPaletteTable(entries.data(), static_cast<uint32_t>(entries.size()));
  // Limits the reported number to the room that was offered, for the copy below reads that many
  // entries from the array. With room for 16 and a report of 256, 16 are copied and 16 is the
  // answer.
  if (written > entries.size()) written = static_cast<uint32_t>(entries.size());
  if (table != nullptr) std::memcpy(table, entries.data(), 4 * uint64_t{written});
  ResultRegister(c) = written;
  return nullptr;
}

const wchar_t *ImageNative_LockBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Looks for the smart image class and not the base that most natives use, so an object with only
  // the base part gets the message.
  auto *image = LookUpObject<MovenaGL::MGLSmartImage>(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::LockBuffer";
  uint8_t *record = CheckPointer(c, args[1], kImageInfoBytes);
  if (record == nullptr) return L"invalid pointer for Image::LockBuffer";
  MGLRect rect{};
  const MGLRect *area = ImageRectangle(c, args[3], rect);
  MGLImageBufferInfo info{};
  // The lock answers with a host pointer, which machine code cannot use; the rest of the function
  // turns it into a machine address. The record is filled in even when the lock gives nothing.
  auto *locked = static_cast<uint8_t *>(image->LockBuffer(&info, static_cast<uint32_t>(args[2]), area));
  std::memcpy(record, &info, sizeof info);
  // The locked pixel as an address inside the object's own memory; 0 when the lock gave
  // pixels outside it (a copy of pixels that live on the device only).
  uint64_t address = 0;
  if (locked != nullptr) {
    StandardVM *machine = MachineOf(c);
    // Held while the object and its memory block are looked up, so that the descriptor and the
    // object belong together.
    MachineLock hold(machine);
    SegmentDescriptor region{};
    Object *object = machine->GetObject(SelectorOf(args[0]));
    // Both ends are tested: the pixel must be at or after the block's first byte and before the
    // one past its last, else the subtraction below would give an offset outside the segment.
    if (object != nullptr && object->GetMemoryBlock(region) != nullptr && locked >= region.host &&
        locked < region.host + region.length) {
      // The distance into the block is added to the block's base offset and joined with the
      // object's own selector. With base 0, a pixel 0x40 bytes past region.host gets offset 0x40.
      address = MakeAddress(SelectorOf(args[0]), static_cast<uint32_t>(region.base + (locked - region.host)));
    }
  }
  ResultRegister(c) = address;
  return nullptr;
}

const wchar_t *ImageNative_FlushBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::FlushBuffer";
  // Flushing leaves the pixels where they are as far as this native is concerned, so it does not
  // pause the processors as the natives that replace them do.
  SetImageResult(c, image->FlushBuffer(static_cast<uint32_t>(args[1])));
  return nullptr;
}

const wchar_t *ImageNative_UnlockBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::UnlockBuffer";
  SetImageResult(c, image->UnlockBuffer(static_cast<uint32_t>(args[1])));
  return nullptr;
}

const wchar_t *ImageNative_ReadFrameBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *image = LookUpObject<MovenaGL::MGLSmartImage>(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::ReadFrameBuffer";
  const uint8_t *record = CheckPointer(c, args[1], kImageInfoBytes);
  if (record == nullptr) return L"invalid pointer for Image::ReadFrameBuffer";
  MGLImageBufferInfo info{};
  // The record is input here: the caller describes its own destination. The copy is what gets
  // checked and what the image uses, so a change made meanwhile by machine code has no effect.
  std::memcpy(&info, record, sizeof info);
  // A null destination is an ordinary failure, answered with code 1; an address that is given but
  // wrong raises the message below.
  if (args[2] == 0) {
    SetImageResult(c, 1);
    return nullptr;
  }
  // Every byte of the destination the record describes lies in the pixels' region.
  uint8_t *pixels = nullptr;
  // The null test is separate because the area check alone does not promise a pixel pointer, and
  // the image is about to write through it.
  if (!CheckPixelArea(c, info, args[2], pixels) || pixels == nullptr) return L"invalid pointer for Image::ReadFrameBuffer";
  SetImageResult(c, image->ReadFrameBuffer(&info, pixels, static_cast<int64_t>(args[3]), static_cast<int32_t>(args[4])));
  return nullptr;
}

const wchar_t *ImageNative_NewReference(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::NewReference";
  // Declared here so that it is still alive when area is used in the call below.
  MGLRect rect{};
  const MGLRect *area = ImageRectangle(c, args[1], rect);
  // The answer is the new object's address, or 0 when the image made no reference or it could not
  // be registered.
  ResultRegister(c) =
      RegisterImageResult(c, image->NewReference(area, static_cast<int64_t>(args[2]), static_cast<int32_t>(args[3])));
  return nullptr;
}

const wchar_t *ImageNative_NormalizeToTexture(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::NormalizeToTexture";
  // The lambda runs before WithProcessorsPaused returns, so capturing locals by reference is
  // sound. The other normalizing natives follow the same form.
  SetImageResult(c, WithProcessorsPaused([&] { return image->NormalizeToTexture(args[1]); }));
  return nullptr;
}

const wchar_t *ImageNative_NormalizeToMipmapTexture(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::NormalizeToMipmapTexture";
  SetImageResult(c, WithProcessorsPaused([&] { return image->NormalizeToMipmapTexture(args[1]); }));
  return nullptr;
}

const wchar_t *ImageNative_NormalizeToRenderTarget(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::NormalizeToRenderTarget";
  SetImageResult(c, WithProcessorsPaused([&] { return image->NormalizeToRenderTarget(args[1]); }));
  return nullptr;
}

const wchar_t *ImageNative_DenormalizeForTexture(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::DenormalizeForTexture";
  // Undoing the texture form may move the pixels just as making it does, so the pause is needed in
  // this direction too.
  SetImageResult(c, WithProcessorsPaused([&] { return image->DenormalizeForTexture(args[1]); }));
  return nullptr;
}

const wchar_t *ImageNative_CreateBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::CreateBuffer";
  const uint8_t *record = CheckPointer(c, args[1], kImageInfoBytes);
  if (record == nullptr) return L"invalid pointer for Image::CreateBuffer";
  MGLImageBufferInfo info{};
  // Copied before the pause begins, so the image works from a fixed description and not from
  // memory that machine code can write.
  std::memcpy(&info, record, sizeof info);
  // Saturates instead of cutting: 0x100000002 frames become 0xFFFFFFFF, an amount the image can
  // turn down, where a cut would quietly make 2. Arguments 2 and 4 go on at full width.
  const uint32_t frames = args[3] > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(args[3]);
  SetImageResult(c, WithProcessorsPaused([&] { return image->CreateBuffer(&info, args[2], frames, args[4]); }));
  return nullptr;
}

const wchar_t *ImageNative_ReleaseBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::ReleaseBuffer";
  // ReleaseBuffer returns nothing while the helper wants a value, hence the 0. It is dropped, and
  // the result register is not written.
  WithProcessorsPaused([&] {
    image->ReleaseBuffer();
    return 0;
  });
  return nullptr;
}

const wchar_t *ImageNative_GetBufferFlags(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::GetBufferFlags";
  // Goes through an unsigned type so that the upper half of the register is 0: a set bit 31 stays
  // a single flag and is not spread by sign extension.
  ResultRegister(c) = static_cast<uint32_t>(image->GetBufferFlags());
  return nullptr;
}

const wchar_t *ImageNative_SetPaletteTable(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::SetPaletteTable";
  uint8_t *table = nullptr;
  if (!ImageTable(c, args[1], args[2], table)) return L"invalid pointer for Image::SetPaletteTable";
  // A copy of the machine's table that lives for this call only. The region was checked for
  // exactly this many entries, and the count fits 32 bits because ImageTable refused larger ones.
  std::vector<uint32_t> entries(table != nullptr ? args[2] : 0);
  if (table != nullptr) std::memcpy(entries.data(), table, 4 * entries.size());
  // An empty table is passed as null with a count of 0, so the image never receives a pointer it
  // could not read from.
  ResultRegister(c) = image->SetPaletteTable(entries.empty() ? nullptr : entries.data(),
                                             static_cast<uint32_t>(entries.size()));
  return nullptr;
}

const wchar_t *ImageNative_SetSequenceTable(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::SetSequenceTable";
  uint8_t *table = nullptr;
  if (!ImageTable(c, args[1], args[2], table)) return L"invalid pointer for Image::SetSequenceTable";
  std::vector<int32_t> entries(table != nullptr ? args[2] : 0);
  if (table != nullptr) std::memcpy(entries.data(), table, 4 * entries.size());
  // The entries are signed here, unlike palette entries, but have the same 4-byte size, so
  // ImageTable serves both. There is no result to report, and the register is left alone.
  image->SetSequenceTable(entries.empty() ? nullptr : entries.data(), static_cast<uint32_t>(entries.size()));
  return nullptr;
}

const wchar_t *ImageNative_SetImageOrigin(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::SetImageOrigin";
  image->SetImageOrigin(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]));
  return nullptr;
}

const wchar_t *ImageNative_SetAnimationDuration(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLImageObject *image = ImageThis(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::SetAnimationDuration";
  image->SetAnimationDuration(args[1]);
  return nullptr;
}

const wchar_t *ImageNative_NormalizeFormat(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // NormalizeFormat is called on the machine's own image class, so an object that has just the
  // engine's image part is refused.
  auto *image = LookUpObject<BVSImageObject>(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::NormalizeFormat";
  // A change of format can replace the pixels, so it runs in the pause. The five numbers are each
  // cut to 32 bits.
  SetImageResult(c, WithProcessorsPaused([&] {
    return image->NormalizeFormat(static_cast<uint32_t>(args[1]), static_cast<uint32_t>(args[2]),
                                           static_cast<uint32_t>(args[3]), static_cast<uint32_t>(args[4]),
                                  static_cast<uint32_t>(args[5]));
  }));
  return nullptr;
}

const wchar_t *ImageNative_NewAnimationReference(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *image = LookUpObject<BVSImageObject>(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::NewAnimationReference";
  const uint64_t count = args[2];
  uint8_t *entries = nullptr;
  if (count != 0) {
    // The limit of 268435455 rectangles keeps 16 * count within 32 bits; without a limit a large
    // count could wrap to a small size that passes the region check.
    entries = count <= UINT32_MAX / 16 ? CheckPointer(c, args[1], 16 * count) : nullptr;
    if (entries == nullptr) return L"invalid pointer for Image::NewAnimationReference";
  }
  // Allocated only once the machine's array has been found to hold this many, so an absurd count
  // is refused before it costs memory. The rectangles are output: they start at zero, and machine
  // code's values are not read.
  std::vector<MGLRect> rects(count);
  MGLImageObject *made = image->NewAnimationReference(rects.empty() ? nullptr : rects.data(),
                                                      static_cast<uint32_t>(count));
  // Copied out only when a reference was made; after a failure the machine's array is unchanged
  // and the answer is 0.
  if (made != nullptr && entries != nullptr) std::memcpy(entries, rects.data(), 16 * count);
  ResultRegister(c) = RegisterImageResult(c, made);
  return nullptr;
}

const wchar_t *ImageNative_LoadImage(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *image = LookUpObject<BVSImageObject>(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::LoadImage";
  std::u16string path, mimeText;
  bool present = false;  // no path opens nothing
  // A missing path gets past this point as an empty one, while a path address that cannot be read
  // ends the call with the message.
  if (!ReadOptionalText(c, args[1], path, present)) return L"invalid pointer for Image::LoadImage";
  // An unreadable type text is not an error; the decoder is told nothing about the type and gets
  // null.
  const std::u16string *mime = OptionalImageText(c, args[2], mimeText);
  // The decode runs with the machine going on; only the hand-over of its pixels pauses it.
  BVSImageObject::PendingImage pending =
      BVSImageObject::DecodeFile(MachineOf(c), path, mime, static_cast<uint32_t>(args[3]));
  // Until this step the image still has its old pixels, as decoding works on the pending one
  // alone. A decode that failed is also settled here: TakePending gives the code that machine code
  // receives.
  SetImageResult(c, WithProcessorsPaused([&] { return image->TakePending(pending); }));
  return nullptr;
}

const wchar_t *ImageNative_ReadImage(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *image = LookUpObject<BVSImageObject>(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::ReadImage";
  // The second object must offer the file interface. Its message says "object pointer", which
  // tells it apart from a bad image.
  auto *file = LookUpObject<SSystem::SFileInterface>(c, args[1]);
  if (file == nullptr) return L"invalid object pointer at Image::ReadImage";
  std::u16string mimeText;
  const std::u16string *mime = OptionalImageText(c, args[2], mimeText);
  // Same two steps as LoadImage: the stream is read and decoded with the processors running, and
  // only the take-over pauses them, so a slow stream does not stop the machine.
  BVSImageObject::PendingImage pending = BVSImageObject::DecodeStream(file, mime, static_cast<uint32_t>(args[3]));
  SetImageResult(c, WithProcessorsPaused([&] { return image->TakePending(pending); }));
  return nullptr;
}

const wchar_t *ImageNative_FlushImageObject(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *image = LookUpObject<BVSImageObject>(c, args[0]);
  if (image == nullptr) return L"invalid this pointer at Image::FlushImageObject";
  // Gives no result, so the register keeps what it held.
  image->FlushImageObject();
  return nullptr;
}

uint64_t ImageLoadableAnswer(ProcessorContext *c, uint64_t address, bool byExtension) {
  std::u16string text;
  // A null or unreadable text is answered with "not loadable", without a message.
  if (address == 0 || !ReadTextArgument(c, address, text)) return 0;
  std::u32string key;
  // Each 16-bit unit becomes one element, with no joining of surrogate pairs. ASCII text such as
  // "png" or "image/png" comes through unchanged.
  for (char16_t unit : text) key.push_back(unit);
  // True is all bits set, which reads as -1 in a signed register; false is 0.
  return MovenaGL::mglIsLoadableImageKey(key.c_str(), byExtension) ? ~uint64_t{0} : 0;
}

const wchar_t *ImageNative_IsLoadableFileExtension(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // These two natives belong to the class and not to an image, so argument 0 is already the text
  // and there is no object to look up.
  ResultRegister(c) = ImageLoadableAnswer(c, args[0], true);
  return nullptr;
}

const wchar_t *ImageNative_IsLoadableMIMEType(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  ResultRegister(c) = ImageLoadableAnswer(c, args[0], false);
  return nullptr;
}

}  // namespace

void InstallImageNatives() {
  // The class row lets machine code create an image; the rows below serve calls on it. Both use
  // the same "MovenaGL_Image" prefix.
  InstallClassNativeRow(L"MovenaGL_Image", NewImageObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_Image_CreateBuffer", ImageNative_CreateBuffer},
      {L"MovenaGL_Image_DenormalizeForTexture", ImageNative_DenormalizeForTexture},
      {L"MovenaGL_Image_FlushBuffer", ImageNative_FlushBuffer},
      {L"MovenaGL_Image_FlushImageObject", ImageNative_FlushImageObject},
      {L"MovenaGL_Image_FrameFromMilliSec", ImageNative_FrameFromMilliSec},
      {L"MovenaGL_Image_GetBufferFlags", ImageNative_GetBufferFlags},
      {L"MovenaGL_Image_GetFrameCount", ImageNative_GetFrameCount},
      {L"MovenaGL_Image_GetImageInfo", ImageNative_GetImageInfo},
      {L"MovenaGL_Image_GetPaletteTable", ImageNative_GetPaletteTable},
      {L"MovenaGL_Image_GetSelectedFrame", ImageNative_GetSelectedFrame},
      {L"MovenaGL_Image_GetSequenceLength", ImageNative_GetSequenceLength},
      {L"MovenaGL_Image_GetSequenceTable", ImageNative_GetSequenceTable},
      {L"MovenaGL_Image_GetTotalTime", ImageNative_GetTotalTime},
      {L"MovenaGL_Image_IsLoadableFileExtension", ImageNative_IsLoadableFileExtension},
      {L"MovenaGL_Image_IsLoadableMIMEType", ImageNative_IsLoadableMIMEType},
      {L"MovenaGL_Image_LoadImage", ImageNative_LoadImage},
      {L"MovenaGL_Image_LockBuffer", ImageNative_LockBuffer},
      {L"MovenaGL_Image_NewAnimationReference", ImageNative_NewAnimationReference},
      {L"MovenaGL_Image_NewReference", ImageNative_NewReference},
      {L"MovenaGL_Image_NormalizeFormat", ImageNative_NormalizeFormat},
      {L"MovenaGL_Image_NormalizeToMipmapTexture", ImageNative_NormalizeToMipmapTexture},
      {L"MovenaGL_Image_NormalizeToRenderTarget", ImageNative_NormalizeToRenderTarget},
      {L"MovenaGL_Image_NormalizeToTexture", ImageNative_NormalizeToTexture},
      {L"MovenaGL_Image_ReadFrameBuffer", ImageNative_ReadFrameBuffer},
      {L"MovenaGL_Image_ReadImage", ImageNative_ReadImage},
      {L"MovenaGL_Image_ReleaseBuffer", ImageNative_ReleaseBuffer},
      {L"MovenaGL_Image_SelectFrame", ImageNative_SelectFrame},
      {L"MovenaGL_Image_SetAnimationDuration", ImageNative_SetAnimationDuration},
      {L"MovenaGL_Image_SetImageOrigin", ImageNative_SetImageOrigin},
      {L"MovenaGL_Image_SetPaletteTable", ImageNative_SetPaletteTable},
      {L"MovenaGL_Image_SetSequenceTable", ImageNative_SetSequenceTable},
      {L"MovenaGL_Image_UnlockBuffer", ImageNative_UnlockBuffer},
  };
  // Only the literal name and the function pointer are passed on, so the table itself may vanish
  // when this function returns. A native without a row above cannot be found by name.
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2

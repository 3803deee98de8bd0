/*
 * Copies UTF-16 text out of an object's memory and decodes it into a wide string. Both readers
 * first ask for a window onto the object's bytes, and once one is lent its bounds alone decide the
 * outcome. Only an object that lends none is cast to a script object and read through its memory
 * lock.
 */
#include "lindrel/runtime/context/naked/naked_text.h"

#include <cstring>
#include <vector>

#include "base/e_wide_string.h"
#include "base/text_encoding.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "vm/core/processor_context.h"

namespace BVSNaked {

namespace {

constexpr uint32_t kMaxCount = 0x40000000;
// The zero-terminated form borrows two bytes at a time up to this offset.
constexpr uint32_t kLastLockedOffset = 0x7FFFFFFE;

// The window's bytes from the offset on (their count in `available`), or null when the object
// lends no window; `inWindow` tells whether the offset lies inside it.
const uint8_t *WindowAt(BVSMovena2::Object *object, uint32_t offset, uint64_t &available,
                        bool &lends) {
  BVSMovena2::SegmentDescriptor window{};
  lends = object->GetMemoryBlock(window) != nullptr && window.host != nullptr;
  // Callers must tell two null results apart: with `lends` false there is no window and the lock
  // is tried, with `lends` true the offset misses the window and the read fails.
  if (!lends) return nullptr;
  // The window may start above offset 0. With base 0x100 and length 0x40, offset 0x110 gives
  // position 0x10 and leaves 0x30 bytes available.
  const int64_t position = static_cast<int64_t>(offset) - window.base;
  if (position < 0 || static_cast<uint64_t>(position) >= window.length) return nullptr;
  available = window.length - static_cast<uint64_t>(position);
  return window.host + position;
}

}  // namespace

bool ReadTextZ(EWideString &out, BVSMovena2::Object *object, uint32_t offset) {
  if (object == nullptr || offset > 0x7FFFFFFFu) return false;
  uint64_t available = 0;
  bool lends = false;
  const uint8_t *bytes = WindowAt(object, offset, available, lends);
  if (lends) {
    if (bytes == nullptr) return false;
    // An odd byte at the end cannot hold a unit and is ignored: 7 bytes give 3 units.
    const uint64_t units = available / 2;
    for (uint64_t i = 0; i < units; ++i) {
      char16_t unit;
      // The offset may be odd, so units are copied out rather than read through a char16_t
      // pointer. The text goes into a vector below for the same reason.
      std::memcpy(&unit, bytes + 2 * i, 2);
      if (unit != 0) continue;
      std::vector<char16_t> text(i);
      if (i != 0) std::memcpy(text.data(), bytes, 2 * i);
      return DecodeUTF16ToWide(text.data(), static_cast<uint32_t>(i), out);
    }
    return false;
  }
  auto *script = BSLCast<BVSObject>(object);
  if (script == nullptr) return false;
  std::vector<char16_t> text;
  // The length is unknown until the zero unit turns up, so each unit is locked and released on its
  // own. The bound keeps both the offset and the end of its two bytes within a signed 32-bit
  // value.
  for (uint32_t at = offset; at < kLastLockedOffset; at += 2) {
    void *unitBytes = script->LockMemory(static_cast<int32_t>(at), 2, false);
    if (unitBytes == nullptr) return false;
    char16_t unit;
    std::memcpy(&unit, unitBytes, 2);
    script->UnlockMemory(static_cast<int32_t>(at), 2, unitBytes, false);
    if (unit == 0) return DecodeUTF16ToWide(text.data(), static_cast<uint32_t>(text.size()), out);
    text.push_back(unit);
  }
  return false;
}

bool ReadText(EWideString &out, BVSMovena2::Object *object, uint32_t offset, uint32_t count) {
  if (object == nullptr || offset > 0x7FFFFFFFu || count >= kMaxCount) return false;
  // Counts stay below 0x40000000, so the byte count is at most 0x7FFFFFFE and fits the signed
  // length that the lock takes.
  const uint64_t bytes = uint64_t{count} * 2;
  if (count == 0) return DecodeUTF16ToWide(nullptr, 0, out);
  uint64_t available = 0;
  bool lends = false;
  const uint8_t *window = WindowAt(object, offset, available, lends);
  // The range is checked before anything is allocated: the count comes from naked code.
  if (lends) {
    if (window == nullptr || available < bytes) return false;
    std::vector<char16_t> text(count);
    std::memcpy(text.data(), window, bytes);
    return DecodeUTF16ToWide(text.data(), count, out);
  }
  auto *script = BSLCast<BVSObject>(object);
  // Offset and length can each fit in 31 bits while their sum does not, so the end is checked as a
  // 64-bit sum before the lock.
  if (script == nullptr || offset + bytes > 0x7FFFFFFFu) return false;
  void *memory = script->LockMemory(static_cast<int32_t>(offset), static_cast<int32_t>(bytes), false);
  if (memory == nullptr) return false;
  std::vector<char16_t> text(count);
  std::memcpy(text.data(), memory, bytes);
  script->UnlockMemory(static_cast<int32_t>(offset), static_cast<int32_t>(bytes), memory, false);
  return DecodeUTF16ToWide(text.data(), count, out);
}

}  // namespace BVSNaked

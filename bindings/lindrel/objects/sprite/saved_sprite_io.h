// What every sprite class's saved part shares: the plain fields (little-endian words, IEEE
// reals, counted UTF-16 texts over the engine's file object) and the nesting of the commit.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/bsl_file_object.h"
#include "base/e_wide_string.h"

namespace BVSSpriteObjects {

// Sprites committed on demand (image, alpha, parent and particle-slot sources) nest at most
// this deep; the commit running on this thread counts its nesting here.
inline constexpr int kMaxSavedCommitDepth = 256;
inline thread_local int t_savedCommitDepth = 0;

// A saved text longer than this many UTF-16 units is refused.
inline constexpr uint32_t kMaxSavedTextUnits = 8388608;

// The UTF-16 units a saved text of these characters takes: one past the basic plane takes two.
inline uint64_t SavedTextUnits(const wchar_t *text, uint64_t length) {
  uint64_t units = length;
  for (uint64_t i = 0; i < length; ++i) units += static_cast<uint32_t>(text[i]) > 0xFFFFu ? 1 : 0;
  return units;
}

// The first failed write sticks, so the failure is reported at the next compound field or at
// the end.
struct SavedWriter {
  BSLFileObject *file;
  bool ok = true;

  void U32(uint32_t value) {
    if (!ok) return;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    ok = file->Write(bytes, 4) == 4;
  }
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void F32(double value) {
    const auto single = static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &single, 4);
    U32(bits);
  }
  void F64(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void Text(const EWideString &text) {
    if (ok) ok = file->WriteWideString(text);
  }
};

// Each read answers false when the stream came up short.
struct SavedReader {
  BSLFileObject *file;

  uint64_t Left() {
    const uint64_t length = file->GetLargeLength(), position = file->GetLargePosition();
    return length > position ? length - position : 0;
  }
  bool U32(uint32_t *value) {
    uint8_t bytes[4];
    if (file->Read(bytes, 4) != 4) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) *value |= uint32_t{bytes[i]} << (8 * i);
    return true;
  }
  bool I32(int32_t *value) {
    uint32_t word = 0;
    if (!U32(&word)) return false;
    *value = static_cast<int32_t>(word);
    return true;
  }
  bool F32(double *value) {
    uint32_t bits = 0;
    if (!U32(&bits)) return false;
    float single = 0;
    std::memcpy(&single, &bits, 4);
    *value = single;
    return true;
  }
  bool F64(double *value) {
    uint32_t low = 0, high = 0;
    if (!U32(&low) || !U32(&high)) return false;
    const uint64_t bits = uint64_t{low} | (uint64_t{high} << 32);
    std::memcpy(value, &bits, 8);
    return true;
  }
  bool Text(EWideString *text) {
    uint32_t count = 0;
    if (!U32(&count) || count > kMaxSavedTextUnits) return false;
    return file->ReadWideStringUnits(count, *text);
  }
};

}  // namespace BVSSpriteObjects

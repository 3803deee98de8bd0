/*
 * Builds, blends and loads the four 256-entry byte tables of a tone record. BuildGeneralTone
 * computes them from a value and an operation per channel, MorphTone mixes two sets, and
 * ReadLegacyToneFile overlays file chunks on an existing set. Each works on a local copy that
 * starts as valid tables, and LegacyToneState::Replace is the step that puts a set into a record
 * and counts the change.
 */
#include "bindings/lindrel/objects/sprite/legacy_tone_state.h"

#include <algorithm>
#include <cstring>

#include "base/bsl_file_object.h"

namespace BVSSpriteObjects {

const char kUnknownToneFlags[] = "Unknown legacy tone flags";
const char kUnknownToneOperation[] = "Unknown legacy tone operation";

namespace {

void MakeIdentity(uint8_t *table) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

// One channel's table; false for an unknown operation with a non-zero value.
bool BuildChannel(int32_t value, int32_t operation, uint8_t *table) {
  const int64_t v = value;
  switch (operation) {
    case kToneBrightness:
      if (v <= 0) {
        // Zero or below scales towards black: 0 gives k = 256 and the identity, -128 maps 255 to
        // 127, and -256 or less makes each entry 0.
        const int64_t k = std::max<int64_t>(v, -256) + 256;
        for (int64_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>((k * i) >> 8);
      } else {
        // Above zero the entries are pulled towards 255: with 128, entry 0 becomes 127 and entry
        // 255 becomes 254. From 256 up, c is 0 and the table is all 255.
        const int64_t c = std::max<int64_t>(256 - v, 0);
        for (int64_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>((0xFF00 - c * (256 - i)) >> 8);
      }
      return true;
    case kToneSlope: {
      const int64_t d = std::clamp<int64_t>(v, -256, 256);
      // floor(d / 2), then one more for a negative value.
      const int64_t half = d >= 0 ? d / 2 : -((-d + 1) / 2);
      // The line pivots around the middle: 256 gives base 255 and entries 255 - i, an inversion; 0
      // gives a flat 127; -256 gives base 0 and the identity. The extra one for negative values is
      // what makes that last case exact.
      const int64_t base = 127 + half + (v < 0 ? 1 : 0);
      for (int64_t i = 0; i < 256; ++i) {
        const int64_t numerator = 256 * base - d * i;
        const int64_t entry = numerator >= 0 ? numerator / 256 : -((-numerator + 255) / 256);
        table[i] = static_cast<uint8_t>(std::clamp<int64_t>(entry, 0, 255));
      }
      return true;
    }
    case kToneOffset:
      // The sum is taken in 64 bits, so even the largest 32-bit offset clamps instead of
      // overflowing.
      for (int64_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::clamp<int64_t>(i + v, 0, 255));
      return true;
    default:
      return value == 0;  // the table stays the identity
  }
}

uint64_t ReadLittle(const uint8_t *bytes, int count) {
  uint64_t value = 0;
  for (int i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// Chunk names are eight bytes padded with spaces, so name must be at most eight characters long.
bool ChunkIs(const uint8_t id[8], const char *name) {
  char padded[8];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, name, std::strlen(name));
  return std::memcmp(id, padded, 8) == 0;
}

}  // namespace

LegacyToneTables::LegacyToneTables() {
  MakeIdentity(blueTable);
  MakeIdentity(greenTable);
  MakeIdentity(redTable);
  MakeIdentity(alphaTable);
}

uint8_t *LegacyToneTables::Table(int byteIndex) {
  return byteIndex == 0 ? blueTable : byteIndex == 1 ? greenTable : byteIndex == 2 ? redTable : alphaTable;
}

const uint8_t *LegacyToneTables::Table(int byteIndex) const {
  return const_cast<LegacyToneTables *>(this)->Table(byteIndex);
}

bool LegacyToneTables::TablesAreIdentity() const {
  for (int t = 0; t < 4; ++t) {
    const uint8_t *table = Table(t);
    for (int i = 0; i < 256; ++i) {
      if (table[i] != i) return false;
    }
  }
  return true;
}

void LegacyToneState::Replace(const LegacyToneTables &tables) {
  // Assigning through the base type copies flags and tables only, which leaves changeCount to the
  // increment below.
  static_cast<LegacyToneTables &>(*this) = tables;
  ++changeCount;
}

const char *BuildGeneralTone(const LegacyToneParameters &p, uint32_t flags, LegacyToneTables *out) {
  if (flags > kToneFlagMask) return kUnknownToneFlags;
  LegacyToneTables work;
  work.flags = flags;
  if (!BuildChannel(p.redValue, p.redOperation, work.redTable) ||
      !BuildChannel(p.greenValue, p.greenOperation, work.greenTable) ||
      !BuildChannel(p.blueValue, p.blueOperation, work.blueTable) ||
      !BuildChannel(p.alphaValue, p.alphaOperation, work.alphaTable)) {
    return kUnknownToneOperation;
  }
  // This runs after the tables are built and overrides them: a brightness of 128 would send 0 to
  // 127, but with this flag entry 0 stays 0, alpha included.
  if ((flags & kToneKeepZero) != 0) {
    for (int t = 0; t < 4; ++t) work.Table(t)[0] = 0;
  }
  *out = work;
  return nullptr;
}

LegacyToneTables MorphTone(const LegacyToneTables &a, const LegacyToneTables &b, int32_t rate) {
  // The unsigned cast turns a negative rate into a huge number, so it ends up at 256 like any rate
  // too large.
  const uint32_t t = static_cast<uint32_t>(rate) < 256 ? static_cast<uint32_t>(rate) : 256;
  LegacyToneTables result;
  result.flags = a.flags;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 256; ++i) {
      // Each product is cut down separately, so two entries of 255 at t = 128 give 127 + 127 =
      // 254. At t = 0 or 256 the result is exactly one side.
      result.Table(k)[i] = static_cast<uint8_t>((((256 - t) * a.Table(k)[i]) >> 8) + ((t * b.Table(k)[i]) >> 8));
    }
  }
  return result;
}

int32_t ReadLegacyToneFile(BSLFileObject *file, const LegacyToneTables &current, LegacyToneTables *out) {
  if (file == nullptr) return 1;
  static const uint8_t kSignature[8] = {'R', 'u', 'x', 'a', 'l', 0x1A, 0x00, 0x00};
  uint8_t header[64];
  if (file->Read(header, sizeof header) != sizeof header || std::memcmp(header, kSignature, 8) != 0) return 3;
  LegacyToneTables work = current;
  work.flags = 0;
  uint64_t infoFlags = 0;
  const uint64_t length = file->GetLength();
  while (file->GetPosition() < length) {
    uint8_t chunk[16];
    if (file->Read(chunk, sizeof chunk) != sizeof chunk) return 1;
    const uint64_t size = ReadLittle(chunk + 8, 8);
    const uint64_t position = file->GetPosition();
    // Testing position first keeps the subtraction from wrapping, and the bound on size keeps
    // position + size within the file for the seek below.
    if (position > length || size > length - position) return 1;
    uint8_t *table = ChunkIs(chunk, "blue")    ? work.blueTable
                     : ChunkIs(chunk, "green") ? work.greenTable
                     : ChunkIs(chunk, "red")   ? work.redTable
                     : ChunkIs(chunk, "alpha") ? work.alphaTable
                                               : nullptr;
    if (table != nullptr) {
      if (size != 256 || file->Read(table, 256) != 256) return 1;
    } else if (ChunkIs(chunk, "info")) {
      uint8_t flags[4];
      if (size != 4 || file->Read(flags, 4) != 4) return 1;
      infoFlags = ReadLittle(flags, 4);
    } else if (file->Seek(static_cast<int64_t>(position + size), BSLFileObject::kSeekBegin) != position + size) {
      return 1;
    }
  }
  // Checked after the loop, so when several info chunks occur the last one decides.
  if (infoFlags > kToneFlagMask) return 3;
  work.flags = static_cast<uint32_t>(infoFlags);
  *out = work;
  return 0;
}

}  // namespace BVSSpriteObjects

// The colour tone record a ToneFilter shares with the sprites that attached it: four byte
// tables (blue, green, red, alpha, the pixel byte order) and flags. Every rewrite builds the
// whole new record apart and then swaps it in, so a refused call changes nothing; watchers
// notice a rewrite by its change count. Read and written under the system lock.
#pragma once

#include <cstdint>

class BSLFileObject;

namespace BVSSpriteObjects {

enum LegacyToneFlags : uint32_t {
  kToneKeepZero = 1,
  kToneMultiplyAlpha = 2,
  kToneLumaChroma = 4,
  kToneGrayscale = 8,
  kToneFlagMask = 15,
};

enum LegacyToneOperation : int32_t {
  kToneBrightness = 0,
  kToneSlope = 1,
  kToneOffset = 2,
};

// Per channel a value and an operation, in the script's argument order.
struct LegacyToneParameters {
  int32_t redValue, redOperation;
  int32_t greenValue, greenOperation;
  int32_t blueValue, blueOperation;
  int32_t alphaValue, alphaOperation;
};

// Flags and tables, without the change count: what a rewrite builds before it is swapped in.
struct LegacyToneTables {
  uint32_t flags = 0;
  uint8_t blueTable[256];
  uint8_t greenTable[256];
  uint8_t redTable[256];
  uint8_t alphaTable[256];

  LegacyToneTables();
  uint8_t *Table(int byteIndex);
  const uint8_t *Table(int byteIndex) const;
  bool TablesAreIdentity() const;
};

struct LegacyToneState : LegacyToneTables {
  uint64_t changeCount = 0;

  // Replaces flags and tables and counts the rewrite.
  void Replace(const LegacyToneTables &tables);
};

extern const char kUnknownToneFlags[];      // "Unknown legacy tone flags"
extern const char kUnknownToneOperation[];  // "Unknown legacy tone operation"

// The tables SetGeneralTone makes: null with *out filled, or one of the two texts.
const char *BuildGeneralTone(const LegacyToneParameters &parameters, uint32_t flags, LegacyToneTables *out);
// (256 - t) x a >> 8 plus t x b >> 8 per entry, t the rate held to 0..256 (negative: 256);
// the flags are a's.
LegacyToneTables MorphTone(const LegacyToneTables &a, const LegacyToneTables &b, int32_t rate);

// Reads a tone filter file over the current tables: 0 with *out filled, 1 a short or damaged
// chunk, 3 not a tone file or flags above 15. Tables without a chunk keep current's; flags are
// 0 unless an "info" chunk gives them.
int32_t ReadLegacyToneFile(BSLFileObject *file, const LegacyToneTables &current, LegacyToneTables *out);

}  // namespace BVSSpriteObjects

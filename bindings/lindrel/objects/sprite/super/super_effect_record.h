// The parameters of a super sprite's effect as SetEffectParameter reads them from an EffectParam
// structure: 33 little-endian 32-bit words, which is also the record a save holds. Several
// members are read by no effect; they are still kept, saved and duplicated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BVSSpriteObjects {

enum SuperEffectKind : uint32_t {
  kSuperEffectNone = 0,
  kSuperEffectTileImage = 1,
  kSuperEffectFilterWhite = 2,
  kSuperEffectFilterLight = 3,
  kSuperEffectFilterBlack = 4,
  kSuperEffectFilterDark = 5,
  kSuperEffectRasterScroll = 6,
  kSuperEffectShadingOff = 10,
  kSuperEffectShadingLight = 11,
};

struct SuperEffectRecord {
  uint32_t kind = 0;
  int32_t flags = 0;  // bit 0: the raster and ShadingOff fade out with the degree
  int32_t interval = 0;
  int32_t degreeStep = 0;
  int32_t shakingWidth = 0;
  int32_t meshSize = 0;
  int32_t meshDivision = 0;
  int32_t frequency = 0;
  int32_t viewWidth = 0, viewHeight = 0;
  int32_t speedX = 0, speedY = 0;
  int32_t reserved = 0;
  int32_t alphaRange = 0;
  int32_t milliSecPerDegree = 0;
  int32_t smashX = 0, smashY = 0;
  float smashDelay = 0, smashPower = 0, randomPower = 0, deceleration = 0;
  float velocity[3] = {0, 0, 0};
  float gravity[3] = {0, 0, 0};
  float revSpeed[3] = {0, 0, 0};
  float revRandom[3] = {0, 0, 0};

  static constexpr uint32_t kWordCount = 33;
  static constexpr uint32_t kSavedSize = kWordCount * 4;

  // The saved form; a shorter one leaves the later words zero.
  void ToBytes(uint8_t out[kSavedSize]) const;
  static SuperEffectRecord FromBytes(const uint8_t *bytes, size_t length);
};

static_assert(sizeof(SuperEffectRecord) == 132);
static_assert(offsetof(SuperEffectRecord, viewWidth) == 8 * 4);
static_assert(offsetof(SuperEffectRecord, reserved) == 12 * 4);
static_assert(offsetof(SuperEffectRecord, alphaRange) == 13 * 4);
static_assert(offsetof(SuperEffectRecord, smashDelay) == 17 * 4);
static_assert(offsetof(SuperEffectRecord, velocity) == 21 * 4);
static_assert(offsetof(SuperEffectRecord, revRandom) == 30 * 4);

}  // namespace BVSSpriteObjects

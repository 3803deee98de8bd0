/*
 * Produces a blurred, optionally brightened 32-bit copy of a sprite's current frame, with the
 * degree setting the strength. PrepareImage converts the frame through work images and hands the
 * pixels to the cache with Store. Compose then mixes two neighbouring blur levels into a pixel
 * vector, which is copied to the result image. Store has to come before Compose, since level 0 is
 * the source and each deeper level is blurred from the one before it. Levels are built on demand
 * and kept until the source pixels change.
 */
#include "bindings/lindrel/objects/sprite/super/legacy_super_shading.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_raster.h"
#include "bindings/lindrel/objects/sprite/super/super_work_image.h"
#include "system/platform/port_log.h"

namespace BVSSpriteObjects {

namespace {

// At four bytes a pixel this allows 128 MiB for one level, and the cache holds several.
constexpr uint64_t kMaxShadingPixels = 33554432;
constexpr uint32_t kPassesPerLevel = 16;

// Weighs the centre by a half and each neighbour by a quarter; r biases the two halvings upward.
// For b 100, left 20 and right 61, r = 1 gives 71 and r = 0 gives 70. Four 255s still give 255, so
// the cast loses nothing.
inline uint8_t Smooth(uint32_t b, uint32_t r, uint32_t left, uint32_t right) {
  return static_cast<uint8_t>((b + r + ((left + r + right) >> 1)) >> 1);
}

}  // namespace

// Blurs rows into scratch, then columns from scratch into destination. Since the second pass never
// reads destination, source and destination may be the same buffer, as Compose relies on. Scratch
// must be separate from both.
bool SmoothRgbaImage(uint8_t *destination, const uint8_t *source, uint32_t width, uint32_t height,
                     std::vector<uint8_t> &scratch) {
  if (source == nullptr || destination == nullptr || width == 0 || height == 0 ||
      uint64_t{width} * height > kMaxShadingPixels) {
    return false;
  }
  const size_t row = size_t{width} * 4, total = row * height;
  // An image one pixel wide or high is copied unblurred.
  if (width < 2 || height < 2) {
    if (destination != source) std::memmove(destination, source, total);
    return true;
  }
  const uint32_t r = (width % 2 == 0) ? 1 : 0;
  scratch.resize(total);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t *in = source + y * row;
    uint8_t *out = scratch.data() + y * row;
    // The first and last pixels lack a neighbour on one side, so they are copied as they are.
    std::memcpy(out, in, 4);
    std::memcpy(out + row - 4, in + row - 4, 4);
    // A distance of four bytes reaches the same channel of the next pixel; alpha is blurred along
    // with the colours.
    for (size_t i = 4; i < row - 4; ++i) out[i] = Smooth(in[i], r, in[i - 4], in[i + 4]);
  }
  const uint8_t *s = scratch.data();
  // The outer rows skip the vertical pass but keep their horizontal blur.
  std::memcpy(destination, s, row);
  std::memcpy(destination + (height - 1) * row, s + (height - 1) * row, row);
  for (uint32_t y = 1; y + 1 < height; ++y) {
    const uint8_t *up = s + (y - 1) * row, *mid = s + y * row, *down = s + (y + 1) * row;
    uint8_t *out = destination + y * row;
    for (size_t i = 0; i < row; ++i) out[i] = Smooth(mid[i], r, up[i], down[i]);
  }
  return true;
}

bool ShadingSourceCache::Store(const uint8_t *pixels, uint32_t w, uint32_t h, int64_t pitch) {
  // The lowest int64_t is refused because negating it below would overflow. Other negative pitches
  // are accepted and walk backwards through memory from pixels.
  if (pixels == nullptr || pitch == std::numeric_limits<int64_t>::min() || w == 0 || h == 0 ||
      uint64_t{w} * h > kMaxShadingPixels) {
    return false;
  }
  const size_t row = size_t{w} * 4;
  const uint64_t magnitude = pitch < 0 ? static_cast<uint64_t>(-pitch) : static_cast<uint64_t>(pitch);
  if (magnitude < row) return false;
  // Identical pixels keep the blurred levels, so redrawing a still image costs a comparison
  // instead of new blur passes.
  if (w == width && h == height && levelCount != 0 && levels[0].size() == row * h) {
    bool same = true;
    for (uint32_t y = 0; y < h && same; ++y) same = std::memcmp(levels[0].data() + y * row, pixels + int64_t{y} * pitch, row) == 0;
    if (same) return true;
  }
  levels[0].resize(row * h);
  for (uint32_t y = 0; y < h; ++y) std::memcpy(levels[0].data() + y * row, pixels + int64_t{y} * pitch, row);
  width = w;
  height = h;
  // Drops the deeper levels from the count, since they were blurred from the old pixels; Compose
  // overwrites them when needed.
  levelCount = 1;
  ++sourceVersion;
  return true;
}

bool ShadingSourceCache::Compose(uint32_t kind, int32_t degree, std::vector<uint8_t> &out) {
  if ((kind != kSuperEffectShadingOff && kind != kSuperEffectShadingLight) || levelCount == 0) return false;
  const int32_t c = std::clamp(degree, 0, 255);
  // Degree 100 gives level 1, mixed with level 2. The clamp limits this to 3, so levels needs room
  // for index 4.
  const uint32_t level = static_cast<uint32_t>(c) >> 6;
  while (levelCount <= level + 1) {
    std::vector<uint8_t> &next = levels[levelCount];
    next = levels[levelCount - 1];
    for (uint32_t pass = 0; pass < kPassesPerLevel; ++pass) {
      if (!SmoothRgbaImage(next.data(), next.data(), width, height, scratch)) return false;
      ++passCount;
    }
    // Counted only after all passes succeed, so a half-blurred level is never taken as finished.
    ++levelCount;
  }
  const std::vector<uint8_t> &low = levels[level], &high = levels[level + 1];
  out.resize(low.size());
  int32_t lift = 0;
  if (kind == kSuperEffectShadingLight) {
    // Uses the unclamped degree: 128 lifts colours by 63, and 256 lifts them by 255, to full
    // white, although the blur stops growing at 255.
    const int64_t s = std::min<int64_t>((int64_t{degree} * degree) >> 8, 256);
    lift = static_cast<int32_t>((s * 255) >> 8);
  }
  const int32_t t = ShadingMixWeight(c);
  for (size_t i = 0; i < low.size(); ++i) {
    // Each product is rounded down separately, so with t = 100 two bytes of 255 mix to 254.
    const int32_t h = ((low[i] * (256 - t)) >> 8) + ((high[i] * t) >> 8);
    // Every fourth byte is alpha, which is mixed but not brightened.
    out[i] = static_cast<uint8_t>(i % 4 == 3 ? h : std::min(h + lift, 255));
  }
  return true;
}

LegacySuperShadingState::LegacySuperShadingState(MovenaGL::MGLSprite *native, const SuperEffectRecord &record,
                                                 int32_t degree)
    : data_(std::make_unique<LegacySuperShadingData>()) {
  data_->sprite = native;
  data_->kind = record.kind;
  data_->flags = record.flags;
  // A degree of -1 leaves the data's initial degree in place and requests no redraw.
  if (degree != -1) {
    data_->degree = degree;
    if (MovenaGL::MGLSprite *sprite = data_->sprite.Get()) sprite->PostUpdateToParent();
  }
}

void LegacySuperShadingState::SetDegree(int32_t degree) {
  if (degree == data_->degree) return;
  data_->degree = degree;
  if (MovenaGL::MGLSprite *sprite = data_->sprite.Get()) sprite->PostUpdateToParent();
}

// Only the kSuperEffectShadingOff kind with flag 1 fades by degree, where 128 gives 64; otherwise
// the sprite's own value passes through.
int32_t LegacySuperShadingState::DrawTransparency(int32_t spriteTransparency) const {
  if (data_->kind != kSuperEffectShadingOff || (data_->flags & 1) == 0) return spriteTransparency;
  return static_cast<int32_t>(std::min<int64_t>((int64_t{data_->degree} * data_->degree) >> 8, 256));
}

MovenaGL::MGLImageObject *LegacySuperShadingState::PrepareImage(MovenaGL::MGLImageObject *source) {
  if (source == nullptr) return nullptr;
  LegacySuperShadingData &d = *data_;
  MovenaGL::MGLImageBufferInfo info = {};
  const char *stage = "source-info";
  int32_t code = 0;
  bool nativeLocked = false, rgbLocked = false, normalizedLocked = false;
  // The lambda lets any step stop early and still reach the unlocking and logging below, with
  // stage naming the step that failed.
  [&]() {
    if (d.kind != kSuperEffectShadingOff && d.kind != kSuperEffectShadingLight) {
      code = -1;
      return;
    }
    if ((code = source->GetImageInfo(&info)) != 0) return;
    if ((code = CheckSuperEffectSource(info, kMaxShadingPixels)) != 0) return;
    const uint32_t alpha = info.format & MovenaGL::formatFlagAlpha;
    const uint32_t alphaFlags = info.format & (MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha);
    stage = "allocate-native";
    if ((code = EnsureWorkImage(d.nativeImage, info.format, info.depth, info.width, info.height)) != 0) return;
    stage = "allocate-rgb";
    if ((code = EnsureWorkImage(d.rgbImage, MovenaGL::formatRGB | alphaFlags, 32, info.width, info.height)) != 0) return;
    stage = "allocate-normalized";
    if ((code = EnsureWorkImage(d.normalizedImage, MovenaGL::formatRGB | alpha, 32, info.width, info.height)) != 0) return;
    stage = "allocate-result";
    if ((code = EnsureWorkImage(d.resultImage, MovenaGL::formatRGB | alpha, 32, info.width, info.height)) != 0) return;
    stage = "lock-source";
    MovenaGL::MGLImageBufferInfo ni = {}, ri = {}, zi = {};
    // All three locks are tried before the check, and each flag records whether its buffer must be
    // released later.
    void *np = d.nativeImage.LockBuffer(&ni, MovenaGL::lockReadWrite, nullptr);
    nativeLocked = np != nullptr;
    void *rp = d.rgbImage.LockBuffer(&ri, MovenaGL::lockReadWrite, nullptr);
    rgbLocked = rp != nullptr;
    void *zp = d.normalizedImage.LockBuffer(&zi, MovenaGL::lockReadWrite, nullptr);
    normalizedLocked = zp != nullptr;
    if (!nativeLocked || !rgbLocked || !normalizedLocked) {
      code = 1;
      return;
    }
    stage = "read-current";
    if ((code = source->ReadFrameBuffer(&ni, np, source->GetSelectedFrame(nullptr), 0)) != 0) return;
    MovenaGL::MGLImageMemory nm = MovenaGL::mglMakeImageBuffer(ni, np), rm = MovenaGL::mglMakeImageBuffer(ri, rp),
                             zm = MovenaGL::mglMakeImageBuffer(zi, zp);
    stage = "convert-channels";
    // The two 32-bit formats differ only in formatFlagNoProductOfAlpha, so this step settles
    // channels and depth and the next one settles alpha.
    if ((code = MovenaGL::mglConvertImageBuffer(&rm, &nm, 0, 0, nullptr)) != 0) return;
    stage = "convert-alpha";
    if ((code = MovenaGL::mglConvertImageBuffer(&zm, &rm, 0, 0, nullptr)) != 0) return;
    stage = "cache-source";
    // Store copies the pixels, so the locks can be released before the slow blur.
    if (!d.cache.Store(static_cast<const uint8_t *>(zp), zi.width, zi.height, zi.pitchLine)) {
      code = 3;
      return;
    }
    stage = "unlock-source";
    // Cleared before the unlock, so a failing unlock isn't tried again in the cleanup.
    nativeLocked = false;
    if ((code = d.nativeImage.UnlockBuffer(MovenaGL::lockReadWrite)) != 0) return;
    rgbLocked = false;
    if ((code = d.rgbImage.UnlockBuffer(MovenaGL::lockReadWrite)) != 0) return;
    normalizedLocked = false;
    if ((code = d.normalizedImage.UnlockBuffer(MovenaGL::lockReadWrite)) != 0) return;
    stage = "loop421";
    if (!d.cache.Compose(d.kind, d.degree, d.resultPixels)) {
      code = 1;
      return;
    }
    stage = "lock-result";
    MovenaGL::MGLImageBufferInfo out = {};
    auto *target = static_cast<uint8_t *>(d.resultImage.LockBuffer(&out, MovenaGL::lockWrite, nullptr));
    if (target == nullptr) {
      code = 1;
      return;
    }
    const size_t row = size_t{info.width} * 4;
    for (uint32_t y = 0; y < info.height; ++y) {
      // Copied row by row because the locked buffer's pitch may differ from the packed row.
      std::memcpy(target + int64_t{y} * out.pitchLine, d.resultPixels.data() + y * row, row);
    }
    stage = "unlock-result";
    code = d.resultImage.UnlockBuffer(MovenaGL::lockWrite);
  }();
  // These results are ignored so that code keeps the first failure.
  if (nativeLocked) d.nativeImage.UnlockBuffer(MovenaGL::lockReadWrite);
  if (rgbLocked) d.rgbImage.UnlockBuffer(MovenaGL::lockReadWrite);
  if (normalizedLocked) d.normalizedImage.UnlockBuffer(MovenaGL::lockReadWrite);
  if (code != 0) {
    kestrin::platform::sdl::LogMessage(
        4, "KestrinVantle",
        "SuperSprite shading failed stage=%s code=%d kind=%u degree=%u source=%ux%u format=%08x depth=%u", stage, code,
        d.kind, static_cast<uint32_t>(d.degree), info.width, info.height, info.format, info.depth);
    return nullptr;
  }
  // The image belongs to this state, and the next call overwrites it.
  return &d.resultImage;
}

}  // namespace BVSSpriteObjects

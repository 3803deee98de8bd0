/*
 * Bends an image into a travelling sine wave by painting it one row at a time. Tick turns elapsed
 * time into a degree, LineOffset turns that degree and a row number into a sideways shift, and
 * DrawLines copies the source's selected frame into a work image and paints its rows at those
 * shifts. The degree is the state they share: a change to it asks the sprite for a redraw, while
 * drawing only reads it.
 */
#include "bindings/lindrel/objects/sprite/super/legacy_super_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/paint/mgl_paint_types.h"

namespace BVSSpriteObjects {

namespace {
constexpr double kPi = 3.14159265;
}

// The size is tested before the format, so an empty image gives 3 whatever its format. The product
// is taken in 64 bits because two 32-bit sides can overflow 32.
int32_t CheckSuperEffectSource(const MovenaGL::MGLImageBufferInfo &info, uint64_t maxPixels) {
  if (info.width == 0 || info.height == 0 || uint64_t{info.width} * info.height > maxPixels) return 3;
  const uint32_t type = info.format & 0xFFFF;
  const uint32_t refused = MovenaGL::formatFlagPalette | MovenaGL::formatFlagClipping | MovenaGL::formatFlagSideBySide;
  if ((type != MovenaGL::formatRGB && type != MovenaGL::formatGray && type != MovenaGL::formatBGR) ||
      (info.format & refused) != 0) {
    return -1;
  }
  if (info.depth != 8 && info.depth != 16 && info.depth != 24 && info.depth != 32) return -1;
  return 0;
}

LegacySuperRaster::LegacySuperRaster(MovenaGL::MGLSprite *native, const SuperEffectRecord &record, int32_t degree)
    : sprite_(native),
      flags_(record.flags | 4),
      interval_(record.interval),
      degreeStep_(record.degreeStep),
      amplitude_(record.shakingWidth),
      halfWaveLines_(record.meshSize),
      frequency_(record.frequency),
      degree_(degree) {}

void LegacySuperRaster::PostRedraw() {
  if (MovenaGL::MGLSprite *sprite = sprite_.Get()) sprite->PostUpdateToParent();
}

void LegacySuperRaster::SetDegree(int32_t degree) {
  if (degree == degree_) return;
  degree_ = degree;
  PostRedraw();
}

// With an interval of 50 and 120 ms gathered, the degree moves two steps and 20 ms stay for the
// next call. An interval below 1 never steps. When not animated, the degree drops to 0 at the next
// full interval, which flattens the wave.
void LegacySuperRaster::Tick(uint32_t elapsedMs, bool animate) {
  // Added as unsigned because signed overflow is undefined.
  elapsed_ = static_cast<int32_t>(static_cast<uint32_t>(elapsed_) + elapsedMs);
  if (interval_ < 1 || elapsed_ < interval_) return;
  const int32_t rest = elapsed_ % interval_;
  const int64_t steps = animate ? (int64_t{elapsed_} - rest) / interval_ : 0;
  elapsed_ = rest;
  int64_t n = int64_t{degree_} + steps * degreeStep_;
  // Folds 770 to 514, so a rising degree stays bounded yet remains above 256, where the amplitude
  // is already full.
  if (n >= 768) n = (n % 256) + 512;
  const auto next = animate ? static_cast<int32_t>(n) : 0;
  if (next == degree_) return;
  degree_ = next;
  PostRedraw();
}

bool LegacySuperRaster::LineOffset(uint32_t line, int32_t *offset) const {
  if (halfWaveLines_ == 0) return false;
  const double f = degree_ / 256.0;
  const double g = degree_ < 256 ? f : 1.0;
  const double v = std::sin(f * frequency_ * kPi + line * (kPi / halfWaveLines_)) * (g * amplitude_);
  if (!std::isfinite(v)) return false;
  // Halves go to the even neighbour (the default rounding mode).
  const double rounded = std::nearbyint(v);
  // Converting a double outside the int32_t range is undefined, so such a shift is refused first.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return false;
  *offset = static_cast<int32_t>(rounded);
  return true;
}

int32_t LegacySuperRaster::DrawLines(MovenaGL::MGLPaintContextInterface *context, MovenaGL::MGLImageObject *source,
                                     int32_t x, int32_t y) {
  if (source == nullptr || context == nullptr) return 3;
  MovenaGL::MGLImageBufferInfo info = {};
  if (const int32_t failed = source->GetImageInfo(&info)) return failed;
  if (CheckSuperEffectSource(info, 67108864) != 0) return 3;
  // Keeps y + i within int32_t for the rows painted below.
  if (int64_t{y} + info.height > std::numeric_limits<int32_t>::max()) return 3;
  MovenaGL::MGLImageBufferInfo work = {};
  // The work image is rebuilt only when size, format or depth differ, so repeated frames reuse it.
  if (workImage_.GetImageInfo(&work) != 0 || work.width != info.width || work.height != info.height ||
      work.format != info.format || work.depth != info.depth) {
    MovenaGL::MGLImageBufferInfo wanted = {};
    wanted.format = info.format;
    wanted.depth = info.depth;
    wanted.width = info.width;
    wanted.height = info.height;
    if (const int32_t failed = workImage_.CreateBuffer(&wanted, 0, 1, 0)) return failed;
  }
  MovenaGL::MGLImageBufferInfo locked = {};
  void *pixels = workImage_.LockBuffer(&locked, MovenaGL::lockWrite, nullptr);
  if (pixels == nullptr) return 1;
  const int32_t read = source->ReadFrameBuffer(&locked, pixels, source->GetSelectedFrame(nullptr), 0);
  // Unlocks before looking at the read's result, so a failed read doesn't leave the buffer locked.
  const int32_t unlocked = workImage_.UnlockBuffer(MovenaGL::lockWrite);
  if (read != 0) return read;
  if (unlocked != 0) return unlocked;

  MovenaGL::MGLPaintParam param = {};
  param.nFlags = 0;
  // The lines fade out as the degree grows, held to fully transparent (the square of a degree
  // set by the script reached the painter as thousands).
  if ((flags_ & 1) != 0) {
    // Degree 128 gives 64, and 256 or more gives 256. The square needs 64 bits.
    param.nTransparency = static_cast<int32_t>(std::min<int64_t>((int64_t{degree_} * degree_) >> 8, 256));
  }
  for (uint32_t i = 0; i < info.height; ++i) {
    int32_t offset = 0;
    if (!LineOffset(i, &offset)) return 3;
    const int64_t left = int64_t{x} + offset;
    if (left < std::numeric_limits<int32_t>::min() || left > std::numeric_limits<int32_t>::max()) return 3;
    param.ptPaintX = static_cast<int32_t>(left);
    param.ptPaintY = y + static_cast<int32_t>(i);
    const MovenaGL::MGLRect line{0, static_cast<int32_t>(i), static_cast<int32_t>(info.width), 1};
    // A failure here leaves the rows above it already painted.
    if (const int32_t failed = context->DrawImage(&param, &workImage_, &line)) return failed;
  }
  return 0;
}

}  // namespace BVSSpriteObjects

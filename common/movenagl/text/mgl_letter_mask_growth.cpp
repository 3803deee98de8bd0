/*
 * Thickens a letter mask by adding it, shifted one pixel in four directions, into a second image
 * and copying the result back, pass after pass. A rectangle around the non-zero pixels limits the
 * work and widens with each pass.
 */
#include "common/movenagl/text/mgl_letter_mask_growth.h"

#include <algorithm>

#include "common/movenagl/pixel/mgl_pixel_kernels.h"

namespace MovenaGL {

namespace {

// The smallest rectangle holding every non-zero pixel; false when there is none.
bool NonZeroBounds(const MGLImageMemory *image, MGLRect *bounds) {
  const int64_t w = image->info.width, h = image->info.height;
  // The bounds start inverted, so the first non-zero pixel sets all four; right stays -1 when
  // there is none.
  int64_t left = w, top = h, right = -1, bottom = -1;
  for (int64_t y = 0; y < h; ++y) {
    const auto *row = reinterpret_cast<const uint32_t *>(image->pixels + y * image->info.pitchLine);
    for (int64_t x = 0; x < w; ++x) {
      if (row[x] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return false;
  *bounds = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left + 1),
             static_cast<int32_t>(bottom - top + 1)};
  return true;
}

}  // namespace

uint64_t mglGrowLetterMask(MGLImageMemory *mask, MGLImageMemory *work, uint32_t passes) {
  if (mask == nullptr || work == nullptr || mask->pixels == nullptr || work->pixels == nullptr) return 0;
  const int64_t w = mask->info.width, h = mask->info.height;
  if (mask->info.depth != 32 || work->info.depth != 32 || work->info.width != mask->info.width ||
      work->info.height != mask->info.height) {
    return 0;
  }
  MGLRect grown{};
  if (!NonZeroBounds(mask, &grown)) {
    // Nothing to grow: the passes would leave both images empty where they were.
    MGLRect whole{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    if (passes != 0) mglCopyImageBuffer(mask, work, 0, 0, &whole);
    return 0;
  }
  uint64_t updates = 0;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    // The shifted copies of the non-zero part land one pixel around it, and only there.
    const MGLRect from = grown;
    // One pixel at (5,5) has from = {5,5,1,1}; its copies land at x 4 and 6 and at y 4 and 6, and
    // grown becomes {4,4,3,3}. That pass adds 1 * 4 + 9 = 13 to updates.
    mglAdditionalBlendImageBuffer(work, mask, from.x - 1, from.y, &from);
    mglAdditionalBlendImageBuffer(work, mask, from.x + 1, from.y, &from);
    mglAdditionalBlendImageBuffer(work, mask, from.x, from.y - 1, &from);
    mglAdditionalBlendImageBuffer(work, mask, from.x, from.y + 1, &from);
    const int64_t left = std::max<int64_t>(from.x - 1, 0), top = std::max<int64_t>(from.y - 1, 0);
    // x + width is already one past the last non-zero column, which is where the copy shifted
    // right ends; the image edge caps it.
    const int64_t right = std::min<int64_t>(int64_t{from.x} + from.width, w - 1);
    const int64_t bottom = std::min<int64_t>(int64_t{from.y} + from.height, h - 1);
    grown = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left + 1),
             static_cast<int32_t>(bottom - top + 1)};
    // Work must equal the mask again before the next pass, which adds to what work already holds.
    // Outside grown both are still empty, so this part is enough.
    mglCopyImageBuffer(mask, work, grown.x, grown.y, &grown);
    updates += uint64_t{static_cast<uint32_t>(from.width)} * static_cast<uint32_t>(from.height) * 4 +
               uint64_t{static_cast<uint32_t>(grown.width)} * static_cast<uint32_t>(grown.height);
  }
  return updates;
}

}  // namespace MovenaGL

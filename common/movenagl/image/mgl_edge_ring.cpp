/*
 * Copies a frame into a sheet and, when asked, repeats its outermost pixels in a one-pixel ring
 * around it. Frames whose format has the alpha flag get no ring.
 */
#include "common/movenagl/image/mgl_edge_ring.h"

#include "common/movenagl/pixel/mgl_pixel_convert.h"

namespace MovenaGL {

void mglPlaceFrameWithRing(MGLImageMemory *sheet, const MGLImageMemory *frame, int32_t x,
                           int32_t y, bool ring) {
  mglConvertImageBuffer(sheet, frame, x, y, nullptr);
  if (!ring || (frame->info.format & formatFlagAlpha) != 0) return;
  const int32_t w = static_cast<int32_t>(frame->info.width);
  const int32_t h = static_cast<int32_t>(frame->info.height);
  if (w <= 0 || h <= 0) return;
  // Four edges, then four corners, each with its source rectangle and target position. For a 30x20
  // frame at 18,2 the top row goes to y 1, the bottom row to y 22 and the right column to x 48.
  struct Piece {
    MGLRect from;
    int32_t x, y;
  } const pieces[] = {
      {{0, 0, w, 1}, x, y - 1},          {{0, h - 1, w, 1}, x, y + h},
      {{0, 0, 1, h}, x - 1, y},          {{w - 1, 0, 1, h}, x + w, y},
      {{0, 0, 1, 1}, x - 1, y - 1},      {{w - 1, 0, 1, 1}, x + w, y - 1},
      {{w - 1, h - 1, 1, 1}, x + w, y + h}, {{0, h - 1, 1, 1}, x - 1, y + h},
  };
  for (const Piece &piece : pieces) {
    if (piece.x < 0 || piece.y < 0) continue;  // a ring off the sheet's edge is not drawn
    mglConvertImageBuffer(sheet, frame, piece.x, piece.y, &piece.from);
  }
}

}  // namespace MovenaGL

/*
 * Turns a machine address and an image description into a host pointer. It works out the lowest
 * and highest byte offsets the pixels can reach, then has CheckPointer accept that whole span at
 * once.
 */
#include "bindings/lindrel/natives/binding_memory.h"

namespace BVSMovena2 {

bool CheckPixelArea(ProcessorContext *context, const MovenaGL::MGLImageBufferInfo &info, uint64_t pixels,
                    uint8_t *&host) {
  host = nullptr;
  if (pixels == 0) return true;
  uint8_t *start = CheckPointer(context, pixels, 0);
  if (start == nullptr) return true;
  if (info.width == 0 || info.height == 0) {
    host = start;
    return true;
  }
  using Wide = __int128;
  const Wide pixelBytes = info.depth < 8 ? 1 : (Wide{info.depth} + 7) / 8;
  // Depths below 8 pack several pixels into a byte, so the row is measured in bits: 10 pixels at
  // depth 1 need 2 bytes.
  const Wide rowBytes = info.depth < 8 ? (Wide{info.width} * info.depth + 7) / 8 : 0;
  // Columns, then rows, as signed offsets from the first pixel.
  const Wide columnSpan = Wide{info.width - 1} * info.pitchPixel;
  const Wide rowSpan = Wide{info.height - 1} * info.pitchLine;
  const Wide pitchBytes = info.pitchPixel < 0 ? -Wide{info.pitchPixel} : Wide{info.pitchPixel};
  const Wide lastPixel = pixelBytes > pitchBytes ? pixelBytes : pitchBytes;
  Wide columnHigh = (columnSpan > 0 ? columnSpan : 0) + lastPixel;
  if (rowBytes > columnHigh) columnHigh = rowBytes;
  // For 4 by 3 pixels at depth 24, pitchPixel 3 and pitchLine -12, lowest is -24, highest 12 and
  // size 36.
  const Wide lowest = (columnSpan < 0 ? columnSpan : 0) + (rowSpan < 0 ? rowSpan : 0);
  const Wide highest = columnHigh + (rowSpan > 0 ? rowSpan : 0);
  const Wide first = Wide{OffsetOf(pixels)} + lowest;
  const Wide size = highest - lowest;
  if (first < 0 || first > UINT32_MAX || size > Wide{UINT32_MAX} + 1) return false;
  uint8_t *area = CheckPointer(context, MakeAddress(SelectorOf(pixels), static_cast<uint32_t>(first)),
                               static_cast<uint64_t>(size));
  if (area == nullptr) return false;
  // The check began at the lowest byte; subtracting lowest (here adding 24) returns to the first
  // pixel.
  host = area - static_cast<int64_t>(lowest);
  return true;
}

}  // namespace BVSMovena2

/*
 * Fills in and checks image records, and builds index tables for coefficient and sample order. The
 * record functions depend only on their arguments; the scan orders are computed at run time for a
 * given block shape, while the zig-zag table is worked out at compile time.
 */
#include "common/movenagl/codec/olb_image_format.h"

namespace OLBIN {

MediaImageInfo MakeImageInfo(uint32_t transformation, int32_t coder, uint32_t format, uint32_t depth, int32_t width,
                             int32_t height, uint32_t sampling, uint32_t degree) {
  MediaImageInfo info{};
  // The coder affects the version only for lossless records; any coder but kOLBGamma gets the
  // adaptive one.
  if (transformation == kOLBLossless) {
    info.version = coder == kOLBGamma ? kOLBVersionGamma : kOLBVersionAdaptive;
  } else {
    info.version = kOLBVersionLossy;
  }
  info.transformation = transformation;
  info.architecture = coder;
  info.formatType = format;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = depth;
  info.samplingCode = sampling;
  info.blockSizeExponent = degree;
  return info;
}

uint32_t OLBPlaneCount(uint32_t format, uint32_t depth) {
  const uint32_t type = format & MovenaGL::formatTypeMask;
  if (type == MovenaGL::formatGray) return 1;
  if (type != MovenaGL::formatRGB && type != MovenaGL::formatBGR) return 0;
  // At 8 bits or fewer the alpha flag is ignored.
  if (depth <= 8) return 1;
  return (format & MovenaGL::formatFlagAlpha) != 0 ? 4 : 3;
}

bool OLBSizeWithinLimits(const MediaImageInfo &info, const OLBImageLimits &limits) {
  if (info.width <= 0) return false;
  const uint64_t width = static_cast<uint32_t>(info.width);
  const uint64_t lines = OLBLineCount(info.height);
  if (lines == 0 || width > limits.maxSide || lines > limits.maxSide) return false;
  // The side limits alone are not enough: by default 16384 x 16384 is 2^28 pixels, above the 2^26
  // allowed. The 64-bit product cannot overflow.
  return width * lines <= limits.maxPixels;
}

void BuildScanOrders(std::vector<uint32_t> &orders, uint32_t planes, uint32_t side) {
  const uint32_t n = side, a = side * side, c = planes;
  orders.resize(4 * size_t{c} * a);
  for (uint32_t p = 0; p < c; ++p) {
    for (uint32_t y = 0; y < n; ++y) {
      for (uint32_t x = 0; x < n; ++x) {
        // The orders are planar by rows, planar by columns, interleaved by rows and interleaved by
        // columns. With 3 planes of side 8, plane 1, row 2, column 3 is i = 83, and the entries
        // are 83, 90, 58 and 79.
        const uint32_t i = p * a + y * n + x;
        orders[i] = i;
        orders[c * a + i] = p * a + x * n + y;
        orders[2 * c * a + i] = (y * n + x) * c + p;
        orders[3 * c * a + i] = (x * n + y) * c + p;
      }
    }
  }
}

namespace {

struct ZigZagTable {
  uint8_t order[64];
  constexpr ZigZagTable() : order() {
    // Walk the anti-diagonals, alternating direction, from the top-left corner.
    int k = 0;
    // On diagonal s, row + column = s. Even diagonals climb and odd ones descend, so the order
    // starts 0, 1, 8, 16, 9, 2. Starting at 7 at most keeps the longer sums inside the block.
    for (int s = 0; s < 15; ++s) {
      if (s % 2 == 0) {
        for (int r = s < 8 ? s : 7; r >= 0 && s - r < 8; --r) order[k++] = static_cast<uint8_t>(8 * r + (s - r));
      } else {
        for (int c = s < 8 ? s : 7; c >= 0 && s - c < 8; --c) order[k++] = static_cast<uint8_t>(8 * (s - c) + c);
      }
    }
  }
};
constexpr ZigZagTable kZigZagTable;

}  // namespace

const uint8_t kZigZag[64] = {
#define Z(i) kZigZagTable.order[i]
    Z(0),  Z(1),  Z(2),  Z(3),  Z(4),  Z(5),  Z(6),  Z(7),  Z(8),  Z(9),  Z(10), Z(11), Z(12),
    Z(13), Z(14), Z(15), Z(16), Z(17), Z(18), Z(19), Z(20), Z(21), Z(22), Z(23), Z(24), Z(25),
    Z(26), Z(27), Z(28), Z(29), Z(30), Z(31), Z(32), Z(33), Z(34), Z(35), Z(36), Z(37), Z(38),
    Z(39), Z(40), Z(41), Z(42), Z(43), Z(44), Z(45), Z(46), Z(47), Z(48), Z(49), Z(50), Z(51),
    Z(52), Z(53), Z(54), Z(55), Z(56), Z(57), Z(58), Z(59), Z(60), Z(61), Z(62), Z(63),
#undef Z
};

}  // namespace OLBIN

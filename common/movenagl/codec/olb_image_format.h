// Constants of the OLB picture payload and of its image-information record (MediaImageInfo of
// the media container), and the checks the decoder and the encoder share.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image_types.h"
#include "media/mgl_media_format.h"

namespace OLBIN {


inline constexpr uint32_t kOLBLossless = kMediaLosslessCoding;  // transformation 0x03020000
inline constexpr uint32_t kOLBBlockDCT = 1;
inline constexpr uint32_t kOLBLapped = 5;

inline constexpr uint32_t kOLBVersionGamma = 0x00020100;
inline constexpr uint32_t kOLBVersionAdaptive = 0x00020200;
inline constexpr uint32_t kOLBVersionLossy = 0x00020300;

inline constexpr int32_t kOLBGamma = -1;
inline constexpr int32_t kOLBHuffman = -4;
inline constexpr int32_t kOLBOLBIN = -16;

inline constexpr uint32_t kOLBSampling420 = 0x00040101;
inline constexpr uint32_t kOLBSampling444 = 0x00040404;

// Decoding flags.
inline constexpr uint32_t kDecodeTopDown = 0x0001;
inline constexpr uint32_t kDecodeDifference = 0x0002;
inline constexpr uint32_t kDecodeClear100 = 0x0200;
inline constexpr uint32_t kDecodeNoHalfPixel = 0x0400;
inline constexpr uint32_t kDecodeHalfPixel = 0x0800;
inline constexpr uint32_t kDecodeReduced = 0x1000;

// Encoding flags.
inline constexpr uint32_t kEncodeDifference = 0x02;
inline constexpr uint32_t kEncodePlainDifference = 0x04;
inline constexpr uint32_t kEncodeEffortMask = 0x30;

// Limits on what a record may ask for before anything is allocated.
struct OLBImageLimits {
  uint32_t maxSide = 16384;
  uint64_t maxPixels = uint64_t{1} << 26;
};

// A record as our encoder writes it: the version that goes with the transformation and the
// coder, the given block degree (lossy pictures need 3), nothing in the carried words.
MediaImageInfo MakeImageInfo(uint32_t transformation, int32_t coder, uint32_t format, uint32_t depth, int32_t width,
                             int32_t height, uint32_t sampling = 0, uint32_t degree = 3);

// Planes of a record: 1, 3 or 4 (0 for a type no codec knows).
uint32_t OLBPlaneCount(uint32_t format, uint32_t depth);
// |height| without overflow for INT32_MIN.
inline uint32_t OLBLineCount(int32_t height) {
  return height < 0 ? static_cast<uint32_t>(0u - static_cast<uint32_t>(height)) : static_cast<uint32_t>(height);
}
// The width the codecs code: twice the description's for side-by-side pictures.
inline uint64_t OLBCodedWidth(const MovenaGL::MGLImageBufferInfo &info) {
  return (info.format & MovenaGL::formatFlagSideBySide) != 0 ? uint64_t{info.width} * 2 : info.width;
}
// Sides and pixel count within the limits.
bool OLBSizeWithinLimits(const MediaImageInfo &info, const OLBImageLimits &limits);

// The four sample orders of a lossless block of `planes` planes of side x side samples:
// entry i of order k (i = plane x area + row x side + column) is where the coded block holds
// sample i.
void BuildScanOrders(std::vector<uint32_t> &orders, uint32_t planes, uint32_t side);

// The usual 8 x 8 zig-zag order: scan position k -> raster index.
extern const uint8_t kZigZag[64];

}  // namespace OLBIN

// What the ZPH sound encoder and decoder share: the accepted stream formats, the tables of
// one sub-block degree (band breakpoints and the rotation cascade), the weight curve of a
// weight code, the pair rotation, the byte layout of the Huffman architectures and the
// conversion of samples to 16 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "media/codec_tables.h"
#include "media/mgl_media_format.h"

namespace OLBIN {

inline constexpr uint32_t kZPHLossyChannels = 5;
inline constexpr uint32_t kZPHLossyPair = 0x105;
inline constexpr int32_t kZPHHuffman = -4;
inline constexpr int32_t kZPHHuffmanAlias = -1;
inline constexpr int32_t kZPHGamma = -2;
inline constexpr int32_t kZPHOLBIN = -16;

// Samples per channel a frame may hold; bounds the frame area a stated count can demand.
inline constexpr uint32_t kZPHDefaultMaxFrameSamples = 1u << 22;

bool IsZPHLossy(const ZPHSoundInfo &info);
// The combinations both codec objects accept.
bool IsZPHSoundInfoAccepted(const ZPHSoundInfo &info);
// A rotated pair: lossy 0x105 with two channels.
inline bool IsZPHPair(const ZPHSoundInfo &info) { return info.formatCode == kZPHLossyPair && info.channelCount == 2; }

// Tables of one sub-block degree D (6 to 12): n = 2^D coefficients, breakpoints h0..h6, the
// band widths and the rotation cascade of degree D.
struct ZPHBandTables {
  uint32_t degree = 0;
  uint32_t n = 0;
  uint32_t breakpoints[7] = {};
  uint32_t widths[7] = {};
  const RotationTable *rotation = nullptr;

  // Recomputes only when the degree changes.
  void SetDegree(uint32_t d);
};

// Steps 1 to 5 of the weight curve of `weightCode` into w[0..n).
void BuildZPHWeightCurve(float *w, const ZPHBandTables &tables, uint32_t weightCode);
// What the decoder divides by: 1 / w[i] of that curve with the last weight replaced by the
// scale code, the same floats as building the curve, setting w[n - 1] and dividing. Stretches
// of one value (equal neighbouring levels, the top band) cost two divisions each.
void BuildZPHReciprocalCurve(float *w, const ZPHBandTables &tables, uint32_t weightCode, uint16_t scale);

// Rotates the pair (x, y) by angle x pi/8 (negative angles turn the other way).
void RotateZPHPair(float &x, float &y, int32_t angle);

// Nearest integer (halves away from zero) saturated to 16 bits; NaN gives 0.
inline int16_t RoundToSample(float v) {
  // Adding a half away from zero and truncating rounds a float exactly as round() does.
  if (v > -32768.5f && v < 32767.5f) return static_cast<int16_t>(static_cast<int32_t>(static_cast<double>(v) + (v >= 0.0f ? 0.5 : -0.5)));
  return v >= 32767.5f ? 32767 : v <= -32768.5f ? -32768 : 0;
}
int32_t RoundToInt32Saturated(double v, int32_t low, int32_t high);

// Frame buffers only grow; a larger frame makes them larger, a smaller one reuses them.
template <class T>
void GrowBuffer(std::vector<T> &buffer, size_t size) {
  if (buffer.size() < size) buffer.resize(size);
}

}  // namespace OLBIN

namespace OLBIN {

// A 16-bit value as its coded byte pair: the low byte, and the high byte folded with the low
// byte's sign so that small values of either sign have a high byte of 0.
inline void FoldZPHValue(int16_t v, uint8_t *high, uint8_t *low) {
  const auto u = static_cast<uint16_t>(v);
  *low = static_cast<uint8_t>(u);
  *high = static_cast<uint8_t>((u >> 8) ^ ((*low & 0x80) ? 0xFF : 0));
}

inline int16_t UnfoldZPHValue(uint8_t high, uint8_t low) {
  return static_cast<int16_t>(static_cast<uint16_t>(((high << 8) ^ ((low & 0x80) ? 0xFF00 : 0)) | low));
}

}  // namespace OLBIN

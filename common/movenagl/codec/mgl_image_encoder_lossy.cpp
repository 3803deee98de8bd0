// The lossy half of the image encoder: colour transform, chroma subsampling, block transforms,
// adaptive quantisation with a dead zone, one-pass rate control and the payload.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/codec/mgl_image_encoder.h"
#include "common/movenagl/codec/transform_kernels.h"
#include "media/mgl_gamma_encode_context.h"
#include "media/mgl_huffman_encode_context.h"

namespace OLBIN {

using MovenaGL::MGLImageBufferInfo;

namespace {

// Origin of one block within a macroblock. QuantizeMacroblock lists these in the order in which
// EncodeLossy forms the blocks, and the two orders must stay the same.
struct BlockSource {
  uint8_t plane;
  uint8_t quarter;
  bool single;  // the half-resolution chroma block
};

// Cell of a quarter: (1, 1), (1, 2), (2, 1), (2, 2), or one up and left for `shifted`.
inline uint32_t CellOf(uint32_t quarter, bool shifted) {
  // Quarter 2 lies in cell 3 * 2 + 1 = 7, or in cell 3 * 1 + 0 = 3 when shifted.
  const uint32_t row = (quarter >> 1) + (shifted ? 0 : 1);
  const uint32_t column = (quarter & 1) + (shifted ? 0 : 1);
  return 3 * row + column;
}

// Finds the scan position whose raster place is given, by linear search; a value outside the table
// yields 0.
uint8_t InverseZigZag(uint32_t raster) {
  for (uint8_t k = 0; k < 64; ++k) {
    if (kZigZag[k] == raster) return k;
  }
  return 0;
}

// Step of a quantiser level F: 256 for a vanishing level, else 1/F rounded, within 1..256.
int32_t StepOf(float f) {
  // Also keeps zero and negative levels away from the division. A level of 0.3 gives 3.33, so step
  // 3.
  if (f <= 0.0001f) return 256;
  const long step = std::lroundf(1.0f / f);
  return static_cast<int32_t>(std::clamp(step, 1L, 256L));
}

// The step multiplier of an exponent: 2^floor(e/2), times 1.5 for odd e.
double Multiplier(int32_t e) {
  // Integer division truncates towards zero, so negative exponents are rounded down by hand: -3
  // gives half -2 and a multiplier of 1.5 / 4 = 0.375. Exponents 0 to 4 give 1, 1.5, 2, 3 and 4.
  const int32_t half = e >= 0 ? e / 2 : -((-e + 1) / 2);
  return std::ldexp((e & 1) ? 1.5 : 1.0, half);
}

}  // namespace

// Accepts only the gamma architecture with 8 x 8 blocks. As in the lossless case, planes_ is set
// after the last check, so a refusal leaves EncodeImage disabled.
int32_t MGLImageEncoder::InitializeLossy() {
  if (info_.architecture != kOLBGamma) return 1;
  const uint32_t planes = OLBPlaneCount(info_.formatType, info_.bitsPerPixel);
  if (planes == 0 || info_.blockSizeExponent != 3) return 1;
  if (info_.samplingCode != kOLBSampling420 && info_.samplingCode != kOLBSampling444) return 1;
  if (info_.width <= 0 || info_.height == 0) return 1;
  planes_ = planes;
  side_ = 8;
  area_ = 64;
  sampling_ = info_.samplingCode;
  // Four luma blocks, one or four per chroma plane, and four for a fourth plane. The maximum is
  // 16, the size of the fixed arrays in the functions below.
  blocksPerMacroblock_ = sampling_ == kOLBSampling420 ? (planes == 1 ? 4 : planes == 3 ? 6 : 10) : 4 * planes;
  const uint64_t width = static_cast<uint32_t>(info_.width);
  const uint64_t lines = OLBLineCount(info_.height);
  // Room for the larger of the two grids.
  const uint64_t across = (width + 15) / 16 + 1, down = (lines + 15) / 16 + 1;
  blocksAcross_ = static_cast<uint32_t>(across);
  blocksDown_ = static_cast<uint32_t>(down);
  grid_.assign(4 * 9 * 64, 0.0f);
  rowCarries_.assign(4 * 2 * 64, 0.0f);
  columnCarries_.assign(across * 4 * 2 * 64, 0.0f);
  const size_t macroblocks = across * down;
  saved_.assign(macroblocks * blocksPerMacroblock_ * 64, 0.0f);
  exponents_.assign(2 * macroblocks, 0);
  coefficients_.assign(macroblocks * blocksPerMacroblock_ * 64, 0);
  samples_.assign(4 * 64, 0);
  operationTree_ = std::make_unique<MGLHuffmanTree>();
  return 0;
}

// Fills the step table and its reciprocals for luma and chroma. A larger scale raises the levels
// and so makes the steps finer. Reads lossyTransformation_, which must already be set for the
// picture.
void MGLImageEncoder::BuildQuantizationTables(float scale) {
  const float levels[2][3] = {{parameters.lumaLow * scale, parameters.lumaMiddle * scale, parameters.lumaHigh * scale},
                              {parameters.chromaLow * scale, parameters.chromaMiddle * scale, parameters.chromaHigh * scale}};
  for (uint32_t cls = 0; cls < 2; ++cls) {
    const float a = levels[cls][0], b = levels[cls][1], c = levels[cls][2];
    int32_t steps[64];
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t r = i >> 3, q = i & 7, s = r + q;
      float f;
      if (s == 0) {
        f = a;
      } else {
        // The level moves from low to middle along a curve up to s = 6 and then follows a line
        // through middle and high. The factor below is 1 where r or q is 0 and one half where they
        // are equal. With the default luma levels, r = 0, q = 6 gives 0.25 and step 4, while r = q
        // = 3 gives 0.125 and step 8.
        const float level = s <= 6 ? a + (b - a) * static_cast<float>(std::pow(s / 6.0, 0.7)) : b + (c - b) * static_cast<float>(s) / 8.0f;
        f = level * static_cast<float>(r * r + q * q) / static_cast<float>(s * s);
      }
      steps[i] = StepOf(f);
    }
    if (lossyTransformation_ == kOLBLapped) {
      // Lapped pictures get finer steps in the odd rows, computed from the step already rounded. A
      // step of 4 becomes 3 in even columns (0.25 * 1.4 = 0.35) and 2 in odd ones (0.25 * 1.75 =
      // 0.4375).
      for (uint32_t r = 1; r < 8; r += 2) {
        for (uint32_t q = 0; q < 8; ++q) {
          const uint8_t index = InverseZigZag(8 * r + q);
          const float reciprocal = 1.0f / static_cast<float>(steps[index]);
          steps[index] = StepOf(reciprocal * ((q & 1) ? 1.75f : 1.4f));
        }
      }
    }
    for (uint32_t i = 0; i < 64; ++i) {
      // Storing step - 1 fits 1..256 into a byte. The reciprocal comes from the rounded step, so
      // quantisation uses exactly the step that is written to the payload.
      tableBytes_[cls * 64 + i] = static_cast<uint8_t>(steps[i] - 1);
      reciprocals_[cls * 64 + i] = 1.0f / static_cast<float>(steps[i]);
    }
  }
}

// Quantises one macroblock in three passes: judge each block's activity, choose one exponent for
// luma and one for chroma, then round and prune. Writes two exponents and blocksPerMacroblock_ *
// 64 bytes in scan order, block after block. It leaves the coefficients and the encoder unchanged,
// so it can be repeated with new tables.
void MGLImageEncoder::QuantizeMacroblock(const float *coefficients, uint32_t flags, int8_t *exponents, int8_t *bytes) const {
  const bool difference = (flags & kEncodeDifference) != 0;
  // True for a macroblock coded from its own pixels inside a difference picture: the picture's
  // flags have the difference bit, but the flags passed for this macroblock do not.
  const bool ownPixelsInDifference = (lossyFlags_ & kEncodeDifference) != 0 && !difference;
  const uint32_t b = blocksPerMacroblock_;
  BlockSource sources[16];
  uint32_t count = 0;
  for (uint8_t q = 0; q < 4; ++q) sources[count++] = {0, q, false};
  if (planes_ >= 3) {
    for (uint8_t p = 1; p <= 2; ++p) {
      if (sampling_ == kOLBSampling420) {
        sources[count++] = {p, 0, true};
      } else {
        for (uint8_t q = 0; q < 4; ++q) sources[count++] = {p, q, false};
      }
    }
  }
  if (planes_ == 4) {
    for (uint8_t q = 0; q < 4; ++q) sources[count++] = {3, q, false};
  }
  float z[16][64];
  int32_t deadZone[16], kept[16];
  int32_t adjustment[2] = {0, 0};
  for (uint32_t j = 0; j < b; ++j) {
    // Planes 1 and 2 use the chroma settings; a fourth plane shares those of luma.
    const uint32_t cls = (sources[j].plane == 1 || sources[j].plane == 2) ? 1 : 0;
    for (uint32_t k = 0; k < 64; ++k) z[j][k] = coefficients[j * 64 + kZigZag[k]];
    int32_t h = cls ? parameters.chromaDeadZone : parameters.lumaDeadZone;
    int32_t n = cls ? parameters.chromaKept : parameters.lumaKept;
    const float dc = std::fabs(z[j][0]);
    // Activity measures: the first coefficient, the mean of the next two, the mean of positions 1
    // to 27 and the mean of positions 28 to 63.
    const float bb = (std::fabs(z[j][1]) + std::fabs(z[j][2])) / 2.0f;
    float low = 0.0f, high = 0.0f;
    for (uint32_t k = 1; k <= 27; ++k) low += std::fabs(z[j][k]);
    for (uint32_t k = 28; k < 64; ++k) high += std::fabs(z[j][k]);
    low /= 27.0f;
    high /= 36.0f;
    // Energy gathered in the first coefficients: the block transform gets a slightly smaller dead
    // zone. A completely flat block also lands here, since both means are 0.
    if (dc >= 64 * low && low >= 4 * high) {
      if (lossyTransformation_ == kOLBBlockDCT && h > 0) h -= 1;
    } else if (low < 2 * high) {
      if (!difference) {
        // Strong high positions without a dominant first coefficient call for finer treatment:
        // less dead zone, more coefficients kept, a lower exponent. With dc 100, low 20 and high
        // 15, low is under 30 and dc under 160, so the dead zone is halved, all 64 are kept and
        // the adjustment drops by 2.
        if (dc < 8 * low || (dc <= 8 * bb && bb < 3 * low)) {
          h /= 2;
          n = 64;
          adjustment[cls] -= 2;
        } else if (dc < 16 * low || (dc <= 16 * bb && bb < 3 * low)) {
          if (h > 0) h -= 1;
          n = (n + 64) >> 1;
          adjustment[cls] -= 1;
        }
      } else if (dc < 3 * low) {
        h /= 2;
        n = (n + 64) >> 1;
      }
    }
    deadZone[j] = h;
    kept[j] = n;
  }
  int32_t exponent[2];
  double scale[2];
  for (uint32_t cls = 0; cls < 2; ++cls) {
    // The blocks' adjustments add up, the first unit has no effect and the result stops at -4.
    // Four luma blocks at -2 give -8, then -7, limited to -4, a multiplier of 0.25.
    int32_t e = adjustment[cls] < 0 ? std::max(adjustment[cls] + 1, -4) : 0;
    // Own pixels in a difference picture take a fixed starting exponent, whatever the activity
    // said; it can still rise if values would not fit.
    if (ownPixelsInDifference) e = -3;
    double s = 1.0 / Multiplier(e);
    double largest = 0.0;
    for (uint32_t j = 0; j < b; ++j) {
      if (((sources[j].plane == 1 || sources[j].plane == 2) ? 1u : 0u) != cls) continue;
      for (uint32_t k = 0; k < 64; ++k) largest = std::max(largest, std::fabs(double(z[j][k]) * reciprocals_[cls * 64 + k] * s));
    }
    // Raises the exponent until the largest value suits a signed byte. From exponent 0, 180 takes
    // exponent 1 and becomes 120. 300 is halved twice to 75 with exponent 4; as that is under 96,
    // exponent 3 is enough and gives 300 / 3 = 100.
    if (largest > 128.0) {
      if (largest <= 192.0) {
        e += 1;
      } else {
        while (largest > 128.0) {
          largest /= 2.0;
          e += 2;
        }
        if (largest < 96.0) e -= 1;
      }
      s = 1.0 / Multiplier(e);
    }
    exponent[cls] = std::clamp(e, -128, 127);
    scale[cls] = s;
  }
  exponents[0] = static_cast<int8_t>(exponent[0]);
  exponents[1] = static_cast<int8_t>(exponent[1]);
  for (uint32_t j = 0; j < b; ++j) {
    const uint32_t cls = (sources[j].plane == 1 || sources[j].plane == 2) ? 1 : 0;
    int8_t *out = bytes + j * 64;
    float value[64];
    for (uint32_t k = 0; k < 64; ++k) {
      value[k] = static_cast<float>(double(z[j][k]) * reciprocals_[cls * 64 + k] * scale[cls]);
      // The clamp catches what still rounds beyond the byte range, such as exactly 128.
      out[k] = static_cast<int8_t>(std::clamp(std::lroundf(value[k]), -128L, 127L));
    }
    // The dead zone clears small values that rounding would have kept as 1 or more. With h = 1
    // outside a difference macroblock the limit runs from 0.6 at position 3 to 0.65 at position 7,
    // so 0.55 is dropped. Later positions are not tested.
    if (const int32_t h = deadZone[j]; h != 0) {
      float limit = 0.6f * static_cast<float>(h);
      if (difference) {
        // In a difference macroblock at most one of the first three coefficients is cleared, the
        // first one below 0.7, and the limit for the following ones is raised.
        for (uint32_t k = 0; k < 3; ++k) {
          if (std::fabs(value[k]) < 0.7f) {
            out[k] = 0;
            break;
          }
        }
        limit += 0.6f;
      }
      for (uint32_t k = 3; k <= 7; ++k) {
        if (std::fabs(value[k]) < limit) out[k] = 0;
        limit += 0.8f * static_cast<float>(h) / 64.0f;
      }
    }
    // A kept count of 64 removes nothing, and a negative one is taken as 0 and clears the block.
    for (int32_t k = std::max(kept[j], 0); k < 64; ++k) out[k] = 0;
  }
  if (lossyTransformation_ == kOLBBlockDCT) {
    for (uint32_t j = 0; j < b; ++j) {
      // Quarters 1 to 3 store their first coefficient as a difference from quarter 0 of the same
      // plane, which itself stays as it is. The subtraction wraps: -100 against 100 gives -200,
      // stored as 56, and adding 100 modulo 256 restores -100. A half-resolution chroma block has
      // no siblings and is left out.
      if (sources[j].single || sources[j].quarter == 0) continue;
      const int8_t first = bytes[(j - sources[j].quarter) * 64];
      bytes[j * 64] = static_cast<int8_t>(static_cast<uint8_t>(bytes[j * 64] - first));
    }
  }
}

// Works in three phases: transform every macroblock into saved_, quantise them all, then write the
// payload. Nothing reaches the stream before the last phase, so a refusal or a stop from the hook
// leaves it untouched.
int32_t MGLImageEncoder::EncodeLossy(const MGLImageBufferInfo &buffer, const uint8_t *pixels, MGLEncodeBitStream *stream,
                                     uint32_t flags) {
  const SamplingFunction sample = GetLossySamplingFunction(buffer.format, buffer.depth, flags);
  if (sample == nullptr || buffer.depth == 16) return 1;
  const uint64_t width = static_cast<uint32_t>(info_.width);
  const uint64_t lines = OLBLineCount(info_.height);
  if (OLBCodedWidth(buffer) < width || buffer.height < lines) return 1;
  const bool difference = (flags & kEncodeDifference) != 0;
  // A difference picture uses the block transform even if the record says lapped. The choice is
  // kept in a member because the tables and QuantizeMacroblock depend on it.
  lossyTransformation_ = difference ? kOLBBlockDCT : info_.transformation;
  lossyFlags_ = flags;
  const bool lapped = lossyTransformation_ == kOLBLapped;
  uint64_t across = (width + 15) / 16, down = (lines + 15) / 16;
  // The lapped grid reaches past the block grid. For a width of 100, bw is 13: 8 macroblocks with
  // 4:2:0 sampling and 7 with 4:4:4, against 7 for the block transform. Both stay within the room
  // reserved by InitializeLossy.
  if (lapped) {
    const uint64_t bw = (width + 7) / 8, bh = (lines + 7) / 8;
    if (sampling_ == kOLBSampling420) {
      across = ((bw + 1) >> 1) + 1;
      down = ((bh + 1) >> 1) + 1;
    } else {
      across = (bw >> 1) + 1;
      down = (bh >> 1) + 1;
    }
  }
  pitch_ = buffer.pitchLine;
  bytesPerPixel_ = buffer.depth == 24 && buffer.pitchPixel >= 3 ? static_cast<uint32_t>(buffer.pitchPixel) : buffer.depth / 8;
  const uint32_t samplerPlanes = buffer.depth == 8 ? 1 : buffer.depth == 32 && (info_.formatType & MovenaGL::formatFlagAlpha) ? 4 : 3;
  BuildQuantizationTables(1.0f);
  std::fill(columnCarries_.begin(), columnCarries_.end(), 0.0f);

  const uint32_t b = blocksPerMacroblock_;
  const bool shiftedLuma = lapped && sampling_ == kOLBSampling420;
  // Modes and vectors count only if the analysis covered the same number of macroblocks; otherwise
  // the picture is written without them.
  const bool motion = motionCount_ != 0 && motionCount_ == across * down && !lapped;
  float blocks[16 * 64];
  for (uint32_t row = 0; row < down; ++row) {
    // Row carries link blocks within one macroblock row and restart here, while column carries
    // last for the whole picture.
    std::fill(rowCarries_.begin(), rowCarries_.end(), 0.0f);
    for (uint32_t column = 0; column < across; ++column) {
      // The 3 x 3 grid of 8 x 8 cells around the macroblock.
      bool visible[9];
      for (uint32_t cell = 0; cell < 9; ++cell) {
        // Cells start 8 pixels up and left of the macroblock, so column 2 covers x = 24, 32 and
        // 40, and column 0 has a first cell at -8 outside the picture.
        const int64_t x = int64_t{16} * column + 8 * (int64_t(cell % 3) - 1);
        const int64_t y = int64_t{16} * row + 8 * (int64_t(cell / 3) - 1);
        visible[cell] = x >= 0 && y >= 0 && uint64_t(x) < width && uint64_t(y) < lines;
        float *planes = grid_.data() + cell * 64;
        if (!visible[cell]) {
          // The grid is reused from macroblock to macroblock, so cells outside the picture must be
          // cleared of old samples.
          for (uint32_t p = 0; p < 4; ++p) std::fill(planes + p * 9 * 64, planes + p * 9 * 64 + 64, 0.0f);
          continue;
        }
        visibleWidth_ = static_cast<uint32_t>(std::min<uint64_t>(8, width - uint64_t(x)));
        visibleLines_ = static_cast<uint32_t>(std::min<uint64_t>(8, lines - uint64_t(y)));
        if (samplerPlanes < planes_) std::fill(samples_.begin(), samples_.end(), 0);
        (this->*sample)(pixels + pitch_ * static_cast<ptrdiff_t>(y) + static_cast<ptrdiff_t>(x) * bytesPerPixel_, samples_.data());
        for (uint32_t p = 0; p < planes_; ++p) {
          uint8_t *s = samples_.data() + p * 64;
          for (uint32_t r = 0; r < visibleLines_; ++r) {
            // Extends a partly visible cell with its last pixel to the right, then with its last
            // line downwards, which also fills the corner. A visible cell has at least one pixel
            // and one line, so the index stays in range.
            for (uint32_t c = visibleWidth_; c < 8; ++c) s[r * 8 + c] = s[r * 8 + visibleWidth_ - 1];
          }
          for (uint32_t r = visibleLines_; r < 8; ++r) std::memcpy(s + r * 8, s + (visibleLines_ - 1) * 8, 8);
          float *out = planes + p * 9 * 64;
          // Samples of a difference picture are signed bytes; those of other pictures are 0 to
          // 255.
          for (uint32_t i = 0; i < 64; ++i) out[i] = difference ? float(int8_t(s[i])) : float(s[i]);
        }
      }
      // Overlapping blocks would pick up the hard edge of a zero cell, so each cell outside the
      // picture takes the mean of a visible one. The middle of its row or column is preferred,
      // then other cells in line, then the centre and the corners. Only visible cells serve as
      // sources, so filled ones do not spread, and a cell without a source stays zero.
      if (lapped) {
        auto p = [&](uint32_t r, uint32_t c) { return visible[3 * r + c]; };
        for (uint32_t cell = 0; cell < 9; ++cell) {
          if (visible[cell]) continue;
          const uint32_t r = cell / 3, c = cell % 3;
          int32_t source = -1;
          const uint32_t candidates[5][2] = {{r, 1}, {1, c}, {r, 0}, {0, c}, {r, 2}};
          for (const auto &candidate : candidates) {
            if (p(candidate[0], candidate[1])) {
              source = int32_t(3 * candidate[0] + candidate[1]);
              break;
            }
          }
          if (source < 0) {
            if (p(2, c)) {
              source = int32_t(6 + c);
            } else if (p(1, 1)) {
              source = 4;
            } else {
              source = 0;
              if (!(p(0, 0) && !p(2, 2))) {
                source = (p(2, 2) && !p(0, 0)) ? 8 : 2;
                if (!((p(0, 2) && !p(2, 0)) || (p(2, 2) && !p(0, 0)))) {
                  source = 6;
                  if (!(p(2, 0) && !p(0, 2))) source = -1;
                }
              }
            }
          }
          if (source < 0) continue;
          for (uint32_t plane = 0; plane < planes_; ++plane) {
            const float *from = grid_.data() + plane * 9 * 64 + uint32_t(source) * 64;
            float sum = 0.0f;
            for (uint32_t i = 0; i < 64; ++i) sum += from[i];
            std::fill(grid_.data() + plane * 9 * 64 + cell * 64, grid_.data() + plane * 9 * 64 + cell * 64 + 64, sum / 64.0f);
          }
        }
      }
      if (planes_ >= 3) {
        float *bp = grid_.data(), *gp = grid_.data() + 9 * 64, *rp = grid_.data() + 2 * 9 * 64;
        for (uint32_t i = 0; i < 9 * 64; ++i) {
          // All three inputs are read before the planes are overwritten in place. The first row of
          // weights adds up to 1 and the others to 0, so equal samples v give v, 0, 0.
          const double bl = bp[i], gr = gp[i], rd = rp[i];
          bp[i] = static_cast<float>(0.125 * bl + 0.5833333333333334 * gr + 0.2916666666666667 * rd);
          gp[i] = static_cast<float>(0.5 * bl - 0.3333333333333333 * gr - 0.16666666666666666 * rd);
          rp[i] = static_cast<float>(-0.08333333333333333 * bl - 0.3888888888888889 * gr + 0.4722222222222222 * rd);
        }
      }
      // Form and transform the blocks.
      uint32_t j = 0;
      float *columnCarry = columnCarries_.data() + size_t{column} * 4 * 2 * 64;
      auto transform = [&](float *block, uint32_t plane, uint32_t quarter) {
        if (lapped) {
          // The carries are chosen by the quarter's row and column in the macroblock and pass from
          // one block to its neighbours, so the order of quarters, columns and rows matters.
          ForwardLOT8x8(block, rowCarries_.data() + (plane * 2 + (quarter >> 1)) * 64, columnCarry + (plane * 2 + (quarter & 1)) * 64);
        } else {
          ForwardDCT8x8(block);
        }
      };
      auto fourBlocks = [&](uint32_t plane, bool shifted) {
        for (uint32_t q = 0; q < 4; ++q, ++j) {
          std::memcpy(blocks + j * 64, grid_.data() + plane * 9 * 64 + CellOf(q, shifted) * 64, 64 * sizeof(float));
          transform(blocks + j * 64, plane, q);
        }
      };
      fourBlocks(0, shiftedLuma);
      if (planes_ >= 3) {
        for (uint32_t plane = 1; plane <= 2; ++plane) {
          if (sampling_ == kOLBSampling444) {
            fourBlocks(plane, false);
            continue;
          }
          float *block = blocks + j * 64;
          const float *cells = grid_.data() + plane * 9 * 64;
          for (uint32_t oy = 0; oy < 8; ++oy) {
            for (uint32_t ox = 0; ox < 8; ++ox) {
              float sum = 0.0f;
              for (uint32_t dy = 0; dy < 2; ++dy) {
                for (uint32_t dx = 0; dx < 2; ++dx) {
                  // Averages 2 x 2 samples over the four cells at the macroblock's own position.
                  // For ox = 5, px is 10 and 11, which are columns 2 and 3 of the right-hand cell.
                  const uint32_t py = 2 * oy + dy, px = 2 * ox + dx;
                  sum += cells[(3 * (1 + py / 8) + 1 + px / 8) * 64 + (py % 8) * 8 + px % 8];
                }
              }
              block[oy * 8 + ox] = sum * 0.25f;
            }
          }
          transform(block, plane, 0);
          ++j;
        }
      }
      if (planes_ == 4) fourBlocks(3, shiftedLuma);
      const size_t mb = size_t{row} * across + column;
      float *saved = saved_.data() + mb * b * 64;
      // Coefficients are kept before quantisation so that rate control can quantise again without
      // repeating the transforms.
      for (uint32_t i = 0; i < b * 64; ++i) saved[i] = blocks[i] * 0.25f;
      if (const int32_t stop = OnEncodedBlock(row, column); stop != 0) {
        lossyTransformation_ = 0;
        return stop;
      }
    }
  }

  const size_t macroblocks = size_t{across} * down;
  auto quantizeAll = [&]() {
    int8_t bytes[16 * 64];
    for (size_t mb = 0; mb < macroblocks; ++mb) {
      // Mode 0 marks a macroblock coded from its own pixels, so its difference flag is removed;
      // lossyFlags_ still tells that the picture is a difference.
      const uint32_t mbFlags = motion && modes_[mb] == 0 ? (flags & ~kEncodeDifference) : flags;
      QuantizeMacroblock(saved_.data() + mb * b * 64, mbFlags, exponents_.data() + 2 * mb, bytes);
      int8_t *out = coefficients_.data() + mb * b * 64;
      for (uint32_t k = 0; k < 64; ++k) {
        // Interleaves the blocks so that equal scan positions lie together: with 6 blocks,
        // position 2 of block 3 goes to 2 * 6 + 3 = 15.
        for (uint32_t jj = 0; jj < b; ++jj) out[k * b + jj] = bytes[jj * 64 + k];
      }
    }
  };
  quantizeAll();
  const size_t coefficientCount = macroblocks * b * 64;
  // Rate control is off while the two limits are equal, as they are by default. The size is
  // estimated from the gamma code length of the coefficients alone, and at least 1 avoids dividing
  // by zero.
  if (parameters.smallestSize < parameters.largestSize) {
    const uint64_t size = std::max<uint64_t>(1, MeasureGammaBytes(coefficients_.data(), coefficientCount) >> 3);
    double scale = 0.0;
    if (size < parameters.smallestSize) {
      // Too small a picture gets finer steps and too large a one coarser steps, with exponents
      // below 1 to soften the correction. Half the smallest size gives a scale of about 1.80,
      // twice the largest about 0.57. The result is not measured again, so the limits are aimed
      // at, not guaranteed.
      scale = std::min(std::pow(double(parameters.smallestSize) / double(size), 0.85), 32.0);
    } else if (size > parameters.largestSize) {
      scale = std::max(std::pow(double(parameters.largestSize) / double(size), 0.8), 0.125);
    }
    if (scale != 0.0) {
      BuildQuantizationTables(static_cast<float>(scale));
      quantizeAll();
    }
  }

  // The payload.
  uint32_t header = 0x28000008;
  // Has to be read before lossyTransformation_ is reset a few lines below.
  if (lossyTransformation_ == kOLBBlockDCT) header |= 0x100;
  if ((parameters.flags & 1) != 0) header |= 0x40000;
  if (motion) header |= referenceCount_ == 2 ? 0x30000 : 0x10000;
  lossyTransformation_ = 0;
  MGLHuffmanEncodeContext huffman(stream);
  MGLGammaEncodeContext gamma(stream);
  if (stream->WriteBits(header, 32) != 0 || stream->WriteBits(0, 1) != 0) return 1;
  operationTree_->Reset();
  if (huffman.PrepareHuffmanTrees(0) != 0) return 1;
  // The tables written are those of the last quantisation, 64 luma entries followed by 64 chroma
  // entries, through a tree that is reset for each picture.
  for (uint32_t i = 0; i < 128; ++i) {
    if (huffman.EncodeHuffmanSymbol(operationTree_.get(), tableBytes_[i]) != 0) return 1;
  }
  if (huffman.PrepareHuffmanTrees(0) != 0) return 1;
  if (gamma.EncodeGammaBytes(exponents_.data(), 2 * macroblocks) != 2 * macroblocks) return 1;
  if (motion) {
    const uint32_t count = motionCount_;
    // Cleared before writing, so the modes and vectors are used up even if a write fails; one
    // analysis serves one picture.
    motionCount_ = 0;
    if (gamma.EncodeGammaBytes(modes_.data(), count) != count) return 1;
    if (gamma.EncodeGammaBytes(motion_.data(), 4 * size_t{count}) != 4 * size_t{count}) return 1;
  }
  motionCount_ = 0;
  // Coefficients come last in the payload, after the tables, the exponents and any motion data.
  // Both contexts write to the same stream, so the order of these calls is the order of the data.
  if (huffman.EncodeHuffmanBytes(coefficients_.data(), coefficientCount) != coefficientCount) return 1;
  return stream->FlushBits() != 0 ? 1 : 0;
}

}  // namespace OLBIN

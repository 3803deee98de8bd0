// The lossy pipeline of the image decoder: dequantisation, the integer inverse transforms,
// colour conversion, motion compensation and parallel rows.
#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <SDL3/SDL_timer.h>

#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_image_decoder_lossy.h"
#include "common/movenagl/codec/lossy_row_kernels.h"
#include "common/movenagl/codec/motion_kernels.h"
#include "common/movenagl/codec/transform_kernels.h"
#include "common/movenagl/codec/transform_kernels_vector.h"
#include "media/mgl_gamma_decode_context.h"
#include "system/platform/processor_count.h"

namespace OLBIN {

using MovenaGL::MGLImageBufferInfo;

namespace {

// A block's coefficients back to zero for the next macroblock (as the transforms to samples
// do it: a memset of the block became a string store, slow to start).
inline void ClearCoefficients(int16_t *block) {
#if defined(__SSE2__)
  ClearBlock(block);
#else
  std::memset(block, 0, 64 * sizeof(int16_t));
#endif
}

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
inline uint8_t ClampSigned(int32_t v) { return static_cast<uint8_t>(static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v)); }

// Quantiser step of table entry t under scale byte s, limited to 15 bits: the scale bytes come
// from the file and may ask for shifts far past the width.
int32_t Step(uint8_t t, int8_t s) {
  const uint64_t base = (s & 1) ? 3u * t + 3u : t + 1u;
  const int32_t shift = s < 0 ? 0 : s >> 1;
  if (shift >= 15) return 32767;
  return static_cast<int32_t>(std::min<uint64_t>(base << shift, 32767));
}

int32_t PostShift(int8_t s) {
  const int32_t post = (s & 1) - (s < 0 ? (s >> 1) : 0);
  return std::min(post, 31);
}

uint32_t LoadPixel(const uint8_t *p, uint32_t bytesPerPixel) {
  if (bytesPerPixel >= 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  return p[0] | p[1] << 8 | p[2] << 16 | 0xFF000000u;
}

// Copies the 17 x 17 area at (x, y) of the reference (clipped to it) into a block of 32-bit
// pixels; false when the corner lies outside the reference.
bool Gather(const ReferencePicture &reference, int32_t x, int32_t y, uint32_t (&block)[17 * 17], MotionSource *source) {
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= reference.width || static_cast<uint32_t>(y) >= reference.height) return false;
  const uint32_t columns = std::min<uint32_t>(17, reference.width - static_cast<uint32_t>(x));
  const uint32_t rows = std::min<uint32_t>(17, reference.height - static_cast<uint32_t>(y));
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t *line = reference.pixels + reference.pitch * static_cast<ptrdiff_t>(y + static_cast<int32_t>(r)) +
                          static_cast<size_t>(x) * reference.bytesPerPixel;
    for (uint32_t c = 0; c < columns; ++c) block[r * 17 + c] = LoadPixel(line + size_t{c} * reference.bytesPerPixel, reference.bytesPerPixel);
  }
  *source = {reinterpret_cast<const uint8_t *>(block), 17 * 4, columns, rows};
  return true;
}

struct LossyForm {
  uint32_t bytes;
  uint32_t order[4];
  bool fill;
};
enum LossyKind { kLossy8, kLossy24Reversed, kLossy24, kLossy32ReversedAlpha, kLossy32Reversed, kLossy32Alpha, kLossy32 };
constexpr LossyForm kLossyForms[] = {
    {1, {0, 0, 0, 0}, false}, {3, {2, 1, 0, 0}, false}, {3, {0, 1, 2, 0}, false}, {4, {2, 1, 0, 3}, false},
    {4, {2, 1, 0, 3}, true},  {4, {0, 1, 2, 3}, false}, {4, {0, 1, 2, 3}, true},
};

std::atomic<size_t> g_lossyRingBytes{kLossyRingBytes};
std::atomic<bool> g_lossyEntropyOnly{false};

inline void Relax() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Step `spin` (from 1) of a wait that watches a word: a pause, and every 64th step a yield, so
// that a watching part gives its processor up to the entropy part when they share one.
inline void Pause(uint32_t spin) {
  Relax();
  if (spin % 64 == 0) std::this_thread::yield();
}

// A block-transform row's entries (their count in *count), the padding after them; false when
// the input ends first.
bool DecodeRowEntries(MGLHuffmanDecodeContext &huffman, uint32_t *entries, size_t rowCoefficients, uint64_t *count) {
  *count = 0;
  if (huffman.DecodeHuffmanNonZeroBytes(rowCoefficients, entries, count) != rowCoefficients) return false;
  std::fill_n(entries + *count, kRowEntryPadding, kRowEntryEnd);
  return true;
}

// The first coefficients of a macroblock of six blocks (4:2:0 with three planes: four
// luminance quarters, then the two colour differences) from its first six entries, the way
// DequantizeRowMacroblock's general form places them, with that layout written out: the
// quarters after the first are coded against it, the colour differences against nothing.
// Returns the first entry after them.
inline const uint32_t *DequantizeFirstsOfSix(const uint32_t *e, uint32_t start, const int16_t *const *steps, const int32_t *post,
                                             int16_t *blocks) {
  // The blocks' bytes in one word, byte j for block j, each entry masked by whether it is a
  // first coefficient: no store or branch depends on the entries.
  uint64_t first = 0;
  uint32_t firsts = 0;
#pragma GCC unroll 6
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t index = (e[i] >> 8) - start;
    const uint32_t isFirst = index < 6 ? 1 : 0;
    first |= (uint64_t{static_cast<uint8_t>(e[i])} << (8 * (index & 7))) & (0 - uint64_t{isFirst});
    firsts += isFirst;
  }
  const int32_t luminance = steps[0][0], difference = steps[1][0];
  const int32_t luminanceShift = post[0], differenceShift = post[1];
  const uint32_t at = kZigZag[0];
  auto put = [&](uint32_t j, uint64_t sum, int32_t step, int32_t shift) {
    blocks[j * 64 + at] = static_cast<int16_t>((int32_t{static_cast<int8_t>(static_cast<uint8_t>(sum))} * step) >> shift);
  };
  put(0, first, luminance, luminanceShift);
  put(1, (first >> 8) + first, luminance, luminanceShift);
  put(2, (first >> 16) + first, luminance, luminanceShift);
  put(3, (first >> 24) + first, luminance, luminanceShift);
  put(4, first >> 32, difference, differenceShift);
  put(5, first >> 40, difference, differenceShift);
  return e + firsts;
}

// One block of StoreRowMacroblock that is not doubled, its sample range fixed: a block with only
// its first coefficient as one value, else its transform (the corner one when `inCorner`).
template <bool kUnsigned>
inline void StorePlainBlock(int16_t *coefficients, bool detailed, bool inCorner, uint8_t *at, uint32_t pitch,
                            BlockToSamplesFunction full, BlockToSamplesFunction corner) {
  if (!detailed) {
    const int16_t value = InverseDCT8x8FlatValue(coefficients[0]);
    coefficients[0] = 0;
    FillBlockSamples(kUnsigned ? ClampByte(value) : ClampSigned(value), at, pitch, false);
  } else if (inCorner) {
    corner(coefficients, kUnsigned, at, pitch);
  } else {
    full(coefficients, kUnsigned, at, pitch);
  }
}

// The picture's lines of the macroblock row starting at line `top`, as the host hears of them.
MovenaGL::MGLRect RowBand(uint32_t top, uint32_t width, uint32_t height) {
  return {0, static_cast<int32_t>(top), static_cast<int32_t>(width), static_cast<int32_t>(std::min<uint32_t>(16, height - top))};
}

}  // namespace

void SetLossyRingBytesForTesting(size_t bytes) {
  g_lossyRingBytes.store(bytes == 0 ? kLossyRingBytes : bytes, std::memory_order_relaxed);
}

void SetLossyEntropyOnlyForTesting(bool entropyOnly) { g_lossyEntropyOnly.store(entropyOnly, std::memory_order_relaxed); }

uint32_t LossyReconstructLoad(uint32_t load, uint64_t reconstructNs, uint64_t entropyNs) {
  if (entropyNs == 0) return load;
  // Capped well above any part count, so that one frame the system held up cannot swamp the
  // average; never 0, which stands for no frame measured.
  constexpr uint64_t kMostLoad = 64 * 256;
  const uint64_t frame = std::clamp<uint64_t>(std::min(reconstructNs, UINT64_MAX / 256) * 256 / entropyNs, 1, kMostLoad);
  if (load == 0) return static_cast<uint32_t>(frame);
  return static_cast<uint32_t>((3 * uint64_t{load} + frame + 2) / 4);
}

uint32_t LossyPipelinePartsFor(uint32_t load, uint32_t maxParts) {
  if (load == 0 || maxParts <= 2) return maxParts;
  // One part for the entropy, and enough for 5/4 of the load.
  const uint64_t reconstructing = (uint64_t{load} * 5 + 4 * 256 - 1) / (4 * 256);
  return static_cast<uint32_t>(std::clamp<uint64_t>(1 + reconstructing, 2, maxParts));
}

int32_t MGLImageDecoder::InitializeLossy() {
  const int32_t coder = info_.architecture;
  if (coder != kOLBGamma && coder != kOLBHuffman && coder != kOLBOLBIN) return 1;
  const uint32_t planes = OLBPlaneCount(info_.formatType, info_.bitsPerPixel);
  if (planes == 0 || info_.blockSizeExponent != 3) return 1;
  if (info_.samplingCode != kOLBSampling420 && info_.samplingCode != kOLBSampling444) return 1;
  if (!OLBSizeWithinLimits(info_, limits_)) return 1;
  auto state = std::make_unique<LossyState>();
  state->sampling = info_.samplingCode;
  uint32_t b = 0;
  auto add = [&](uint8_t plane, uint8_t quarter, bool doubled) {
    state->layout[b++] = {plane, quarter, doubled, plane == 1 || plane == 2};
  };
  for (uint8_t q = 0; q < 4; ++q) add(0, q, false);
  if (planes >= 3) {
    for (uint8_t p = 1; p <= 2; ++p) {
      if (state->sampling == kOLBSampling420) {
        add(p, 0, true);
      } else {
        for (uint8_t q = 0; q < 4; ++q) add(p, q, false);
      }
    }
  }
  if (planes == 4) {
    for (uint8_t q = 0; q < 4; ++q) add(3, q, false);
  }
  state->blocksPerMacroblock = b;
  state->places.resize(size_t{b} * 64);
  for (uint32_t k = 0; k < 64; ++k) {
    const bool outsideCorner = (kZigZag[k] & 7) >= 4 || (kZigZag[k] >> 3) >= 4;
    for (uint32_t j = 0; j < b; ++j) {
      const uint32_t detail = (1u << j) | (outsideCorner ? 1u << (16 + j) : 0u);
      state->places[k * b + j] = {static_cast<uint16_t>(j * 64 + kZigZag[k]), static_cast<uint8_t>(k),
                                  static_cast<uint8_t>(state->layout[j].chroma ? 1 : 0), detail};
    }
  }
  state->steps.assign(2 * 256 * 64, 0);
  planes_ = planes;
  side_ = 8;
  area_ = 64;

  const uint64_t width = static_cast<uint32_t>(info_.width);
  const uint64_t lines = OLBLineCount(info_.height);
  // The widest grid a frame of this record can have: transformation 5's, else 1's.
  uint64_t across = (width + 15) / 16, down = (lines + 15) / 16;
  if (info_.transformation == kOLBLapped) {
    across += 1;
    down += 1;
  }
  blocksAcross_ = static_cast<uint32_t>(across);
  blocksDown_ = static_cast<uint32_t>(down);
  const size_t gridWidth = across * 16;
  if (info_.transformation == kOLBLapped) {
    state->leftState.assign(4 * 128, 0);
    state->topState.assign(across * 4 * 128, 0);
    state->pictureSamples.assign(4 * gridWidth * down * 16, 0);
    state->picturePixels.assign(gridWidth * down * 16, 0);
  }
  operationTree_ = std::make_unique<MGLHuffmanTree>();
  operationModel_ = std::make_unique<MGLSymbolModel>();
  lossy_ = std::move(state);

  workers_.clear();
  uint32_t count = 1;
  const uint32_t rows = static_cast<uint32_t>((lines + 15) / 16);
  if (rows > 2) {
    const auto processors = static_cast<uint32_t>(std::max(1, SSystem::GetLogicalProcessorCount()));
    if (processors > 1) count = std::min({processors, rows, SSystem::SParallelProcedure::kMaxParts});
  }
  // A row's reconstruction costs about what its entropy decoding does, so a few parts keep up
  // with the entropy part; more only add wake-ups, which on a busy machine delay it. No more
  // parts than the processors the process may run on (the online count can be more): a part
  // that watches for its row takes a processor from the entropy part it shares one with. Two
  // at least, so that a decoder given several workers runs the pipeline on any machine.
  lossy_->pipelineParts = std::min({count, kLossyPipelineParts,
                                    std::max<uint32_t>(2, static_cast<uint32_t>(SSystem::GetAllowedProcessorCount()))});
  for (uint32_t i = 0; i < count; ++i) {
    auto worker = std::make_unique<LossyLineWorker>();
    if (i == 0) {
      // Only the first worker decodes rows by itself (a frame on one worker, or a lapped one).
      worker->coefficients.assign(across * 16 * 64, 0);
      worker->entries = std::make_unique_for_overwrite<uint32_t[]>(across * 16 * 64 + kRowEntryPadding);
    }
    worker->samples.assign(4 * 16 * gridWidth, 0);
    worker->pixels.assign(16 * gridWidth, 0);
    workers_.push_back(std::move(worker));
  }
  return 0;
}

MGLImageDecoder::LossyRestoreFunction MGLImageDecoder::GetLossyRestoreFunction(uint32_t format, uint32_t depth, uint32_t) {
  const bool reversed = (format & MovenaGL::formatTypeMask) == MovenaGL::formatBGR;
  const bool alpha = (format & MovenaGL::formatFlagAlpha) != 0;
  switch (depth) {
    case 8:
      return &MGLImageDecoder::RestoreLossyRows<kLossy8>;
    case 24:
      return reversed ? &MGLImageDecoder::RestoreLossyRows<kLossy24Reversed> : &MGLImageDecoder::RestoreLossyRows<kLossy24>;
    case 32:
      if (reversed) return alpha ? &MGLImageDecoder::RestoreLossyRows<kLossy32ReversedAlpha> : &MGLImageDecoder::RestoreLossyRows<kLossy32Reversed>;
      return alpha ? &MGLImageDecoder::RestoreLossyRows<kLossy32Alpha> : &MGLImageDecoder::RestoreLossyRows<kLossy32>;
    default:
      return nullptr;
  }
}

template <int K>
void MGLImageDecoder::RestoreLossyRows(uint8_t *destination, ptrdiff_t pitch, const uint8_t *rows, uint32_t lines) const {
  constexpr LossyForm form = kLossyForms[K];
  const size_t stride = size_t{lossy_->gridWidth} * 4;
  const uint32_t width = lossy_->bufferWidth;
  const uint32_t step = bytesPerPixel_;
  for (uint32_t y = 0; y < lines; ++y) {
    uint8_t *d = destination + pitch * static_cast<ptrdiff_t>(y);
    const uint8_t *s = rows + stride * y;
    if constexpr (K == kLossy32Alpha) {
      std::memcpy(d, s, size_t{width} * 4);
      continue;
    } else if constexpr (form.bytes == 4) {
      CopyPixelLine(s, width, d, form.order[0] == 2, form.fill);
      continue;
    }
    for (uint32_t x = 0; x < width; ++x, d += step, s += 4) {
      d[0] = s[form.order[0]];
      if constexpr (form.bytes >= 3) {
        d[1] = s[form.order[1]];
        d[2] = s[form.order[2]];
      }
      if constexpr (form.bytes == 4) d[3] = form.fill ? 0xFF : s[form.order[3]];
    }
  }
}

void MGLImageDecoder::PrepareSteps() {
  LossyState &state = *lossy_;
  bool used[2][256] = {};
  for (size_t i = 0; i < state.scales.size(); ++i) used[i & 1][static_cast<uint8_t>(state.scales[i])] = true;
  for (uint32_t cls = 0; cls < 2; ++cls) {
    for (uint32_t s = 0; s < 256; ++s) {
      if (!used[cls][s]) continue;
      int16_t *steps = state.steps.data() + (size_t{cls} * 256 + s) * 64;
      for (uint32_t k = 0; k < 64; ++k) steps[k] = static_cast<int16_t>(Step(state.tables[64 * cls + k], static_cast<int8_t>(s)));
    }
  }
}

uint32_t MGLImageDecoder::DequantizeMacroblock(const int8_t *coefficients, const int8_t *scales, int16_t *blocks) const {
  const LossyState &state = *lossy_;
  const int16_t *steps[2] = {state.steps.data() + size_t{static_cast<uint8_t>(scales[0])} * 64,
                             state.steps.data() + (256 + size_t{static_cast<uint8_t>(scales[1])}) * 64};
  const int32_t post[2] = {PostShift(scales[0]), PostShift(scales[1])};
  const uint32_t b = state.blocksPerMacroblock;
  for (uint32_t j = 0; j < b; ++j) {
    const MacroblockBlock &block = state.layout[j];
    const uint32_t cls = block.chroma ? 1 : 0;
    // The DC of a block-DCT quarter after the first is coded against the first quarter's.
    int32_t dc = coefficients[j];
    if (state.transformation == kOLBBlockDCT && !block.doubled && block.quarter != 0) {
      dc = static_cast<int8_t>(static_cast<uint8_t>(dc + coefficients[j - block.quarter]));
    }
    blocks[j * 64 + kZigZag[0]] = static_cast<int16_t>((dc * steps[cls][0]) >> post[cls]);
  }
  // Most coefficients of a lossy picture are zero: visit only the others.
  uint32_t detailed = 0;
  // The table in a local: the compiler cannot tell that the stores into the blocks leave the
  // state alone, and would read its address again for every coefficient.
  const CoefficientPlace *places = state.places.data();
  auto place = [&](uint32_t p) {
    const CoefficientPlace &c = places[p];
    blocks[c.target] = static_cast<int16_t>((int32_t{coefficients[p]} * steps[c.chroma][c.index]) >> post[c.chroma]);
    detailed |= c.detail;
  };
  const uint32_t total = b * 64;
#if defined(__SSE2__)
  // The non-zero coefficients of 64 at a time in one mask: one loop over its bits, so that its
  // end is mispredicted once per 64 rather than once per 16.
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t word = 0; word < total; word += 64) {
    uint64_t mask = 0;
    for (uint32_t q = 0; q < 4; ++q) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(coefficients + word + 16 * q));
      mask |= uint64_t{~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) & 0xFFFFu} << (16 * q);
    }
    if (word == 0) mask &= ~((uint64_t{1} << b) - 1);  // the first coefficients, done above
    while (mask != 0) {
      place(word + static_cast<uint32_t>(std::countr_zero(mask)));
      mask &= mask - 1;
    }
  }
#else
  for (uint32_t p = b; p < total; ++p) {
    if (coefficients[p] != 0) place(p);
  }
#endif
  return detailed;
}

uint32_t MGLImageDecoder::DequantizeRowMacroblock(const uint32_t *&entry, uint32_t column, const int8_t *scales,
                                                 int16_t *blocks) const {
  const LossyState &state = *lossy_;
  const int16_t *steps[2] = {state.steps.data() + size_t{static_cast<uint8_t>(scales[0])} * 64,
                             state.steps.data() + (256 + size_t{static_cast<uint8_t>(scales[1])}) * 64};
  const int32_t post[2] = {PostShift(scales[0]), PostShift(scales[1])};
  const uint32_t b = state.blocksPerMacroblock;
  const uint32_t start = column * b * 64, end = start + b * 64;
  const uint32_t *e = entry;
  if (b == 6) {
    // Six blocks are always InitializeLossy's 4:2:0 layout of three planes.
    e = DequantizeFirstsOfSix(e, start, steps, post, blocks);
  } else {
    // The first coefficients are the macroblock's first b indices, so they are among its first
    // b entries: those b entries are read whatever they are (the padding covers the row's end),
    // each first coefficient's byte put in its place and anything else in a spare one.
    uint8_t first[18] = {};
    uint32_t firsts = 0;
    for (uint32_t i = 0; i < b; ++i) {
      const uint32_t index = (e[i] >> 8) - start;
      const bool isFirst = index < b;
      first[isFirst ? index : 17] = static_cast<uint8_t>(e[i]);
      firsts += isFirst ? 1 : 0;
    }
    e += firsts;
    for (uint32_t j = 0; j < b; ++j) {
      const uint32_t cls = state.layout[j].chroma ? 1 : 0;
      // The first coefficient of a block-DCT quarter after the first is coded against the
      // first quarter's (first[16] stays zero for the others).
      const int32_t dc = static_cast<int8_t>(static_cast<uint8_t>(first[j] + first[state.firstFrom[j]]));
      blocks[j * 64 + kZigZag[0]] = static_cast<int16_t>((dc * steps[cls][0]) >> post[cls]);
    }
  }
  uint32_t detailed = 0;
  const CoefficientPlace *places = state.places.data();
  // Every index is below the end entry's, so the padding ends the last macroblock's loop.
  for (uint32_t value = *e; (value >> 8) < end; value = *++e) {
    const CoefficientPlace &c = places[(value >> 8) - start];
    blocks[c.target] = static_cast<int16_t>((int32_t{static_cast<int8_t>(value)} * steps[c.chroma][c.index]) >> post[c.chroma]);
    detailed |= c.detail;
  }
  entry = e;
  return detailed;
}

void MGLImageDecoder::StoreMacroblock(int16_t *blocks, uint32_t column, uint8_t *samples, uint32_t width,
                                      uint32_t lines, int32_t x0, int32_t y0) {
  LossyState &state = *lossy_;
  const size_t planeSize = size_t{width} * lines;
  for (uint32_t j = 0; j < state.blocksPerMacroblock; ++j) {
    const MacroblockBlock &block = state.layout[j];
    int16_t *coefficients = blocks + j * 64;
    const bool unsignedSamples = !state.predicted && (block.plane == 0 || block.plane == 3);
    uint8_t *plane = samples + block.plane * planeSize;
    // A half-resolution block kept as it is goes into a plane of half the width and lines.
    const bool kept = block.doubled && state.halfChroma;
    const uint32_t planeWidth = kept ? width / 2 : width, planeLines = kept ? lines / 2 : lines;
    const bool doubled = block.doubled && !kept;
    const int32_t scale = doubled ? 2 : 1;
    const int32_t bx = kept ? x0 / 2 : x0 + (block.quarter & 1) * 8;
    const int32_t by = kept ? y0 / 2 : y0 + (block.quarter >> 1) * 8;
    const bool inside = bx >= 0 && by >= 0 && bx + 8 * scale <= static_cast<int32_t>(planeWidth) &&
                        by + 8 * scale <= static_cast<int32_t>(planeLines);
    int16_t *left = state.leftState.data() + block.plane * 128 + (block.quarter >> 1) * 64;
    int16_t *top = state.topState.data() + (size_t{column} * 4 + block.plane) * 128 + (block.quarter & 1) * 64;
    InverseLOT8x8(coefficients, left, top);
    if (inside) {
      // Wholly inside: whole lines, each sample limited once.
      uint8_t limited[64];
      LimitBlockSamples(coefficients, unsignedSamples, limited);
      WriteBlockSamples(limited, plane + static_cast<size_t>(by) * planeWidth + bx, planeWidth, doubled);
    } else {
      for (int32_t r = 0; r < 8 * scale; ++r) {
        const int32_t y = by + r;
        if (y < 0 || y >= static_cast<int32_t>(planeLines)) continue;
        uint8_t *line = plane + static_cast<size_t>(y) * planeWidth;
        const int16_t *source = coefficients + (r / scale) * 8;
        for (int32_t c = 0; c < 8 * scale; ++c) {
          const int32_t x = bx + c;
          if (x < 0 || x >= static_cast<int32_t>(planeWidth)) continue;
          const int32_t v = source[c / scale];
          line[x] = unsignedSamples ? ClampByte(v) : ClampSigned(v);
        }
      }
    }
    ClearCoefficients(coefficients);
  }
}

void MGLImageDecoder::PrepareRowTargets() {
  LossyState &state = *lossy_;
  const size_t planeSize = size_t{state.gridWidth} * 16;
  for (uint32_t j = 0; j < state.blocksPerMacroblock; ++j) {
    const MacroblockBlock &block = state.layout[j];
    RowBlockTarget &target = state.rowTargets[j];
    // As StoreMacroblock places it with the macroblock's corner at (16 column, 0).
    const bool kept = block.doubled && state.halfChroma;
    target.pitch = kept ? state.gridWidth / 2 : state.gridWidth;
    target.columnStep = kept ? 8 : 16;
    target.offset = block.plane * planeSize + (kept ? 0 : (block.quarter >> 1) * 8 * size_t{target.pitch} + (block.quarter & 1) * 8);
    target.unsignedSamples = !state.predicted && (block.plane == 0 || block.plane == 3);
    target.doubled = block.doubled && !kept;
    state.firstFrom[j] = static_cast<uint8_t>(!block.doubled && block.quarter != 0 ? j - block.quarter : 16);
  }
  const RowBlockTarget *t = state.rowTargets;
  state.plainSixBlocks = state.blocksPerMacroblock == 6 && t[0].unsignedSamples && t[1].unsignedSamples && t[2].unsignedSamples &&
                         t[3].unsignedSamples && !t[4].unsignedSamples && !t[5].unsignedSamples && !t[0].doubled && !t[1].doubled &&
                         !t[2].doubled && !t[3].doubled && !t[4].doubled && !t[5].doubled;
  state.fullToSamples = ChooseInverseDCT8x8ToSamples(false);
  state.cornerToSamples = ChooseInverseDCT8x8ToSamples(true);
}

void MGLImageDecoder::StoreRowMacroblock(int16_t *blocks, uint32_t detailed, uint32_t column, uint8_t *samples) const {
  const LossyState &state = *lossy_;
  // In locals: the transforms are called through pointers, after which the compiler would
  // read the state again for every block.
  const uint32_t count = state.blocksPerMacroblock;
  const RowBlockTarget *targets = state.rowTargets;
  const BlockToSamplesFunction full = state.fullToSamples, corner = state.cornerToSamples;
  if (state.plainSixBlocks) {
    // Written out for the usual 4:2:0 key frame: no branch on a block's kind of samples.
    for (uint32_t j = 0; j < 4; ++j) {
      StorePlainBlock<true>(blocks + j * 64, ((detailed >> j) & 1) != 0, ((detailed >> (16 + j)) & 1) == 0,
                            samples + targets[j].offset + size_t{column} * targets[j].columnStep, targets[j].pitch, full, corner);
    }
    for (uint32_t j = 4; j < 6; ++j) {
      StorePlainBlock<false>(blocks + j * 64, ((detailed >> j) & 1) != 0, ((detailed >> (16 + j)) & 1) == 0,
                             samples + targets[j].offset + size_t{column} * targets[j].columnStep, targets[j].pitch, full, corner);
    }
    return;
  }
  for (uint32_t j = 0; j < count; ++j) {
    const RowBlockTarget &target = targets[j];
    int16_t *coefficients = blocks + j * 64;
    uint8_t *at = samples + target.offset + size_t{column} * target.columnStep;
    if (((detailed >> j) & 1) == 0) {
      const int16_t value = InverseDCT8x8FlatValue(coefficients[0]);
      coefficients[0] = 0;
      const uint8_t sample = target.unsignedSamples ? ClampByte(value) : ClampSigned(value);
      FillBlockSamples(sample, at, target.pitch, target.doubled);
      continue;
    }
    const bool inCorner = ((detailed >> (16 + j)) & 1) == 0;
    if (!target.doubled) {
      (inCorner ? corner : full)(coefficients, target.unsignedSamples, at, target.pitch);
      continue;
    }
    if (inCorner) {
      InverseDCT8x8Corner(coefficients);
    } else {
      InverseDCT8x8(coefficients);
    }
    uint8_t limited[64];
    LimitBlockSamples(coefficients, target.unsignedSamples, limited);
    WriteBlockSamples(limited, at, target.pitch, true);
    ClearCoefficients(coefficients);
  }
}

void MGLImageDecoder::ConvertRows(const uint8_t *samples, size_t planeSize, uint32_t *pixels, uint32_t lines) const {
  const LossyState &state = *lossy_;
  const size_t count = size_t{state.gridWidth} * lines;
  const uint8_t *ys = samples;
  const uint8_t *us = samples + planeSize;
  const uint8_t *vs = samples + 2 * planeSize;
  const uint8_t *as = samples + 3 * planeSize;
  const bool alpha = planes_ == 4;
  if (planes_ == 1) {
    for (size_t i = 0; i < count; ++i) pixels[i] = ys[i] * 0x010101u | 0xFF000000u;
    return;
  }
  if (!state.predicted) {
    ConvertSampleLine(ys, us, vs, alpha ? as : nullptr, static_cast<uint32_t>(count), reinterpret_cast<uint8_t *>(pixels), false);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const int32_t y = static_cast<int8_t>(ys[i]), u = static_cast<int8_t>(us[i]), v = static_cast<int8_t>(vs[i]);
    const uint32_t p = pixels[i];
    const uint32_t b = ClampByte(static_cast<int32_t>(p & 0xFF) + 2 * y + ((14 * u) >> 2));
    const uint32_t g = ClampByte(static_cast<int32_t>((p >> 8) & 0xFF) + 2 * y - ((6 * u + 12 * v) >> 3));
    const uint32_t r = ClampByte(static_cast<int32_t>((p >> 16) & 0xFF) + 2 * y + 3 * v);
    const uint32_t a = alpha ? ClampByte(static_cast<int32_t>(p >> 24) + 2 * static_cast<int8_t>(as[i])) : 0xFF;
    pixels[i] = b | g << 8 | r << 16 | a << 24;
  }
}

void MGLImageDecoder::PredictRow(uint32_t row, uint32_t *pixels) const {
  const LossyState &state = *lossy_;
  const ptrdiff_t stride = ptrdiff_t{state.gridWidth} * 4;
  for (uint32_t column = 0; column < state.across; ++column) {
    auto *destination = reinterpret_cast<uint8_t *>(pixels + column * 16);
    MotionRecord record;
    if (row < state.bufferDown && column < state.bufferAcross) record = state.motion[size_t{row} * state.bufferAcross + column];
    uint32_t block[17 * 17];
    MotionSource source;
    bool predicted = false;
    if (record.first && Gather(state.references[0], record.x1, record.y1, block, &source)) {
      kPredictionKernels[state.references[0].swap][record.mode1](destination, stride, source);
      predicted = true;
    }
    if (record.second && Gather(state.references[1], record.x2, record.y2, block, &source)) {
      (predicted ? kAveragingKernels : kPredictionKernels)[state.references[1].swap][record.mode2](destination, stride, source);
      predicted = true;
    }
    if (!predicted) {
      for (uint32_t y = 0; y < 16; ++y) std::memset(destination + stride * y, 0, 64);
    }
  }
}

bool MGLImageDecoder::PrepareMotion(const MGLImageBufferInfo &buffer, const uint8_t *output, uint32_t flags) {
  LossyState &state = *lossy_;
  const bool upward = (info_.height < 0) != ((flags & kDecodeTopDown) != 0);
  auto describe = [&](const MGLImageBufferInfo &info, const void *pixels, ReferencePicture *reference) {
    if (info.depth != 24 && info.depth != 32) return false;
    const uint32_t bytes = info.depth == 32 ? 4 : std::max<uint32_t>(3, static_cast<uint32_t>(std::max(info.pitchPixel, 0)));
    const uint64_t pitch = static_cast<uint64_t>(info.pitchLine < 0 ? -int64_t{info.pitchLine} : int64_t{info.pitchLine});
    if (info.width == 0 || info.height == 0 || pitch < uint64_t{info.width} * bytes) return false;
    reference->pixels = static_cast<const uint8_t *>(pixels);
    reference->pitch = info.pitchLine;
    if (upward) {
      reference->pixels += static_cast<ptrdiff_t>(info.pitchLine) * (static_cast<ptrdiff_t>(info.height) - 1);
      reference->pitch = -reference->pitch;
    }
    reference->bytesPerPixel = bytes;
    reference->width = info.width;
    reference->height = info.height;
    reference->swap = (info.format & MovenaGL::formatTypeMask) == MovenaGL::formatBGR;
    return true;
  };
  state.references[0] = {};
  state.references[1] = {};
  if (firstReferencePixels != nullptr) {
    if (!describe(firstReference, firstReferencePixels, &state.references[0])) return false;
  } else {
    // The output is overwritten row by row while later rows still predict from it.
    if (bytesPerPixel_ < 3) return false;
    const size_t lineBytes = size_t{state.bufferWidth} * bytesPerPixel_;
    state.snapshot.resize(lineBytes * state.bufferHeight);
    for (uint32_t y = 0; y < state.bufferHeight; ++y) {
      std::memcpy(state.snapshot.data() + lineBytes * y, output + pitch_ * static_cast<ptrdiff_t>(y), lineBytes);
    }
    state.references[0] = {state.snapshot.data(), static_cast<ptrdiff_t>(lineBytes), bytesPerPixel_, state.bufferWidth,
                           state.bufferHeight, (buffer.format & MovenaGL::formatTypeMask) == MovenaGL::formatBGR};
  }
  const bool second = secondReferencePixels != nullptr;
  if (second && !describe(secondReference, secondReferencePixels, &state.references[1])) return false;
  const size_t count = size_t{state.bufferAcross} * state.bufferDown;
  state.motion.assign(count, MotionRecord{});
  for (uint32_t y = 0; y < state.bufferDown; ++y) {
    for (uint32_t x = 0; x < state.bufferAcross; ++x) {
      const size_t i = size_t{y} * state.bufferAcross + x;
      const uint8_t mode = state.modes[i];
      const int8_t *v = state.vectors.data() + 4 * i;
      MotionRecord &record = state.motion[i];
      auto place = [&](int8_t vx, int8_t vy, int32_t *sx, int32_t *sy, uint32_t *half) {
        *sx = static_cast<int32_t>(16 * x) + (vx >> 1);
        *sy = static_cast<int32_t>(16 * y) + (vy >> 1);
        if (*sx < 0 || *sy < 0 || *sx + 16 > static_cast<int32_t>(state.bufferWidth) ||
            *sy + 16 > static_cast<int32_t>(state.bufferHeight)) {
          *sx = static_cast<int32_t>(16 * x);
          *sy = static_cast<int32_t>(16 * y);
        }
        *half = static_cast<uint32_t>((vx & 1) + 2 * (vy & 1));
      };
      if (mode == 1 || mode == 2) {
        record.first = true;
        place(v[0], v[1], &record.x1, &record.y1, &record.mode1);
      }
      if (second && (mode == 0xFF || mode == 2)) {
        record.second = true;
        place(v[2], v[3], &record.x2, &record.y2, &record.mode2);
      }
    }
  }
  return true;
}

bool MGLImageDecoder::RowsConvertStraight() const { return !lossy_->predicted && planes_ >= 3 && bytesPerPixel_ == 4; }

void MGLImageDecoder::DecodeRow(LossyLineWorker &worker, const uint32_t *entries, ptrdiff_t pitch, uint32_t firstColumn,
                                uint32_t endColumn) {
  const LossyState &state = *lossy_;
  const uint32_t row = worker.row;
  const uint32_t *entry = entries;
  endColumn = std::min(endColumn, state.across);
  for (uint32_t m = firstColumn; m < endColumn; ++m) {
    const uint32_t detailed =
        DequantizeRowMacroblock(entry, m, state.scales.data() + 2 * (size_t{row} * state.across + m), worker.blocks);
    StoreRowMacroblock(worker.blocks, detailed, m, worker.samples.data());
  }
  const size_t planeSize = size_t{state.gridWidth} * 16;
  if (RowsConvertStraight()) {
    // Four-byte output of a key frame: the samples convert straight into the output's lines.
    const uint32_t x0 = 16 * firstColumn;
    if (16 * row >= state.bufferHeight || x0 >= state.bufferWidth) return;
    const uint32_t lines = std::min<uint32_t>(16, state.bufferHeight - 16 * row);
    const uint32_t width = std::min<uint32_t>(16 * endColumn, state.bufferWidth) - x0;
    const bool swap = (outputFormat_ & MovenaGL::formatTypeMask) == MovenaGL::formatBGR;
    const bool keepAlpha = planes_ == 4 && (outputFormat_ & MovenaGL::formatFlagAlpha) != 0;
    const uint8_t *samples = worker.samples.data();
    for (uint32_t y = 0; y < lines; ++y) {
      const size_t at = size_t{state.gridWidth} * y + x0;
      const uint8_t *alpha = keepAlpha ? samples + 3 * planeSize + at : nullptr;
      uint8_t *out = worker.destination + pitch * static_cast<ptrdiff_t>(y) + size_t{x0} * 4;
      if (state.halfChroma) {
        // Lines 2i and 2i + 1 share colour-difference line i.
        const size_t half = size_t{state.gridWidth / 2} * (y / 2) + x0 / 2;
        if (y + 1 < lines) {
          ConvertHalfChromaLinePair(samples + at, state.gridWidth, samples + planeSize + half, samples + 2 * planeSize + half, alpha,
                                    width, out, pitch, swap);
          ++y;
        } else {
          ConvertHalfChromaLine(samples + at, samples + planeSize + half, samples + 2 * planeSize + half, alpha, width, out, swap);
        }
      } else {
        ConvertSampleLine(samples + at, samples + planeSize + at, samples + 2 * planeSize + at, alpha, width, out, swap);
      }
    }
    return;
  }
  if (state.predicted) PredictRow(row, worker.pixels.data());
  ConvertRows(worker.samples.data(), planeSize, worker.pixels.data(), 16);
  if (16 * row >= state.bufferHeight) return;
  const uint32_t lines = std::min<uint32_t>(16, state.bufferHeight - 16 * row);
  (this->*state.restore)(worker.destination, pitch, reinterpret_cast<const uint8_t *>(worker.pixels.data()), lines);
}

LossyLineProcedure::LossyLineProcedure(MGLImageDecoder &decoder) : decoder_(decoder) {
  // The entropy part starts after one recruit instead of all: the first row is a few tens of
  // microseconds away, time enough for the other parts to join one after another.
  SetRecruitingInTurn(true);
  // The frame is done when its rows are, however long a part the system holds up takes to
  // leave after its last row.
  SetLeavingAssistantsBehind(true);
}

LossyLineProcedure::~LossyLineProcedure() { WaitForAssistants(); }

void LossyLineProcedure::Begin(MGLHuffmanDecodeContext &huffman, LossyLineWorker *entropyPart, uint8_t *destination, ptrdiff_t pitch,
                               uint32_t *ring, uint32_t slots, size_t rowCoefficients, uint32_t parts) {
  WaitForAssistants();  // the last frame's parts that had yet to leave
  huffman_ = &huffman;
  entropyPart_ = entropyPart;
  destination_ = destination;
  pitch_ = pitch;
  ring_ = ring;
  slots_ = slots;
  rowCoefficients_ = rowCoefficients;
  rows_ = decoder_.lossy_->down;
  measuredFrom_ = rows_ / 2;
  if (slotsHeld_ < slots) {
    slotFreeFor_ = std::make_unique<std::atomic<uint32_t>[]>(slots);
    slotsHeld_ = slots;
  }
  for (uint32_t i = 0; i < slots; ++i) slotFreeFor_[i].store(i, std::memory_order_relaxed);
  // The last row is all that is left to do once the entropy decoding ends: in pieces, the parts
  // that wait for it then (the entropy part one of them) share it. A piece keeps a few
  // macroblocks, so that its hand-off stays small beside its work.
  lastPieces_ = 1;
  if (decoder_.RowsConvertStraight()) {
    lastPieces_ = std::clamp<uint32_t>(std::min(parts, decoder_.lossy_->across / kLossyPieceColumns), 1, kLossyLastRowPieces);
  }
  units_ = rows_ - 1 + lastPieces_;
  steps_.store(kStepsNone, std::memory_order_relaxed);
  entropyTaken_ = false;
  reportedRows_ = 0;
  rowsToReport_ = std::min(rows_, (decoder_.lossy_->bufferHeight + 15) / 16);
  stopped_ = 0;
  entropyNs_ = 0;
  reconstructNs_.store(0, std::memory_order_relaxed);
  failed_.store(false, std::memory_order_relaxed);
  nextUnit_.store(0, std::memory_order_relaxed);
  decodedRows_.store(0, std::memory_order_relaxed);
  reconstructedUnits_.store(0, std::memory_order_relaxed);
}

int32_t LossyLineProcedure::Run(void *const *records, uint32_t parts) {
  ExecuteParallel(records, parts);
  if (Failed()) {
    // Parts may still be writing rows decoded before the failure or the stop.
    WaitForAssistants();
    return stopped_ != 0 ? stopped_ : 1;
  }
  // Every row is taken; the last ones end within a row's reconstruction, most of which this
  // thread has spent handing them over.
  uint32_t done = reconstructedUnits_.load(std::memory_order_acquire);
  for (uint32_t spin = 1; done != units_ && spin <= kLossyRowSpins; ++spin) {
    Relax();
    done = reconstructedUnits_.load(std::memory_order_acquire);
  }
  for (; done != units_; done = reconstructedUnits_.load(std::memory_order_acquire)) {
    reconstructedUnits_.wait(done, std::memory_order_acquire);
  }
  return ReportWrittenRows() ? 0 : stopped_;
}

bool LossyLineProcedure::ReportWrittenRows() {
  for (; reportedRows_ < rowsToReport_; ++reportedRows_) {
    const uint32_t row = reportedRows_;
    // A row is written out once its slot is free for the row after it in the ring; the last
    // row, which may go in pieces, once every unit is.
    const bool written = row + 1 == rows_
                             ? reconstructedUnits_.load(std::memory_order_acquire) == units_
                             : slotFreeFor_[row % slots_].load(std::memory_order_acquire) >= row + slots_;
    if (!written) return true;
    const MovenaGL::MGLRect rect = RowBand(16 * row, decoder_.lossy_->bufferWidth, decoder_.lossy_->bufferHeight);
    if (const int32_t stop = decoder_.OnDecodedBlock(rect); stop != 0) {
      ++reportedRows_;
      stopped_ = stop;
      return false;
    }
  }
  return true;
}

void LossyLineProcedure::Halt() {
  failed_.store(true, std::memory_order_release);
  decodedRows_.fetch_or(kRowsFailed, std::memory_order_release);
  decodedRows_.notify_all();
}

bool LossyLineProcedure::FetchLine(LossyLineWorker *worker) {
  if (Failed()) return false;
  if (worker == entropyPart_ && !entropyTaken_) {
    entropyTaken_ = true;
    worker->entropy = true;
    return true;
  }
  // A part reconstructs rows until every row is taken; the entropy part joins in after its last.
  worker->entropy = false;
  return nextUnit_.load(std::memory_order_relaxed) < units_;
}

void LossyLineProcedure::DecodeLine(LossyLineWorker *worker) {
  if (worker->entropy) {
    DecodeEntropy(worker);
  } else {
    ReconstructRows(worker);
  }
}

void LossyLineProcedure::PrepareSteps() {
  if (steps_.load(std::memory_order_acquire) == kStepsReady) return;
  uint32_t none = kStepsNone;
  if (steps_.compare_exchange_strong(none, kStepsPreparing, std::memory_order_acquire)) {
    decoder_.PrepareSteps();
    steps_.store(kStepsReady, std::memory_order_release);
    steps_.notify_all();
    return;
  }
  // Another part prepares them: a few microseconds.
  uint32_t state = steps_.load(std::memory_order_acquire);
  for (uint32_t spin = 1; state != kStepsReady && spin <= kLossyRowSpins; ++spin) {
    Pause(spin);
    state = steps_.load(std::memory_order_acquire);
  }
  for (; state != kStepsReady; state = steps_.load(std::memory_order_acquire)) steps_.wait(state, std::memory_order_acquire);
}

void LossyLineProcedure::ReconstructRows(LossyLineWorker *worker) {
  if (worker == entropyPart_) {
    // After its last row, the entropy part leaves the rows left to the parts watching for them
    // (its caches hold the entropy decoding's tables: it takes twice as long over a row) and
    // takes them itself once no part has taken one for a while, as when there are none. It
    // does not yield: the frame's end waits on this thread, and a yield can hand its processor
    // to another process for a whole time slice.
    if (!ReportWrittenRows()) return Halt();
    uint32_t next = nextUnit_.load(std::memory_order_relaxed);
    for (uint32_t spin = 1; next < units_ && spin <= kLossyHandOverSpins; ++spin) {
      Relax();
      const uint32_t now = nextUnit_.load(std::memory_order_relaxed);
      if (now != next) {
        next = now;
        spin = 0;
      }
    }
  }
  // The quantiser steps while the first row is still being decoded.
  PrepareSteps();
  // A row is decoded every few tens of microseconds: a part waiting for one watches for it, and
  // sleeps only when the entropy part has decoded no row for a whole watch, so that the
  // entropy part seldom has a sleeper to wake.
  uint32_t seen = decodedRows_.load(std::memory_order_acquire);
  for (uint32_t spin = 0;;) {
    if ((seen & kRowsFailed) != 0) return;
    uint32_t unit;
    if (TakeDecodedUnit(&unit)) {
      Reconstruct(worker, unit);
      // The calling thread, which reports the rows, reconstructs only after its entropy rows.
      if (worker == entropyPart_ && !ReportWrittenRows()) return Halt();
      spin = 0;
    } else if (nextUnit_.load(std::memory_order_relaxed) >= units_) {
      return;
    } else if (++spin <= kLossyStallSpins) {
      Pause(spin);
    } else {
      decodedRows_.wait(seen, std::memory_order_acquire);
      spin = 0;
    }
    const uint32_t now = decodedRows_.load(std::memory_order_acquire);
    if (now != seen) {
      seen = now;
      spin = 0;
    }
  }
}

bool LossyLineProcedure::TakeDecodedUnit(uint32_t *unit) {
  const uint32_t decoded = decodedRows_.load(std::memory_order_acquire);
  if ((decoded & kRowsFailed) != 0) return false;
  const uint32_t ready = decoded == rows_ ? units_ : decoded;
  uint32_t next = nextUnit_.load(std::memory_order_relaxed);
  while (next < ready) {
    if (nextUnit_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
      *unit = next;
      return true;
    }
  }
  return false;
}

uint64_t LossyLineProcedure::Reconstruct(LossyLineWorker *worker, uint32_t unit) {
  PrepareSteps();
  const uint64_t start = SDL_GetTicksNS();
  const uint32_t row = std::min(unit, rows_ - 1);
  const uint32_t slot = row % slots_;
  worker->row = row;
  worker->destination = destination_ + pitch_ * static_cast<ptrdiff_t>(16 * row);
  const uint32_t *entries = ring_ + (rowCoefficients_ + kRowEntryPadding) * slot;
  if (lastPieces_ > 1 && row == rows_ - 1) {
    const uint32_t piece = unit - row;
    decoder_.DecodeRow(*worker, entries + pieceEntries_[piece], pitch_, pieceColumns_[piece], pieceColumns_[piece + 1]);
  } else {
    decoder_.DecodeRow(*worker, entries, pitch_);
  }
  const uint64_t took = SDL_GetTicksNS() - start;
  if (row >= measuredFrom_) reconstructNs_.fetch_add(took, std::memory_order_relaxed);
  slotFreeFor_[slot].store(row + slots_, std::memory_order_release);
  slotFreeFor_[slot].notify_all();
  // The frame's caller may go on once the count is full: nothing of the frame is touched after.
  if (reconstructedUnits_.fetch_add(1, std::memory_order_acq_rel) + 1 == units_) reconstructedUnits_.notify_all();
  return took;
}

void LossyLineProcedure::FindLastRowPieces(const uint32_t *entries, uint64_t count) {
  const uint32_t across = decoder_.lossy_->across;
  const uint32_t macroblockCoefficients = decoder_.lossy_->blocksPerMacroblock * 64;
  for (uint32_t piece = 0; piece <= lastPieces_; ++piece) {
    const uint32_t column = across * piece / lastPieces_;
    pieceColumns_[piece] = column;
    // The entries lie in index order: a piece starts at its first column's first entry.
    const uint32_t first = column * macroblockCoefficients;
    pieceEntries_[piece] =
        static_cast<size_t>(std::lower_bound(entries, entries + count, first, [](uint32_t e, uint32_t index) { return (e >> 8) < index; }) -
                            entries);
  }
}

void LossyLineProcedure::DecodeEntropy(LossyLineWorker *worker) {
  uint64_t start = 0;
  uint64_t reconstructing = 0;  // the rows this part reconstructed between its own measured ones
  for (uint32_t row = 0; row < rows_; ++row) {
    if (row == measuredFrom_) {
      start = SDL_GetTicksNS();
      reconstructing = 0;
    }
    std::atomic<uint32_t> &freeFor = slotFreeFor_[row % slots_];
    // The ring's first round needs no look at the slot (free from the start), which the parts
    // that reconstruct have just written.
    for (uint32_t free = row < slots_ ? row : freeFor.load(std::memory_order_acquire); free != row;
         free = freeFor.load(std::memory_order_acquire)) {
      // The ring is full: reconstruct a decoded row here, or wait for the slot's row to finish.
      uint32_t taken;
      if (TakeDecodedUnit(&taken)) {
        reconstructing += Reconstruct(worker, taken);
      } else {
        freeFor.wait(free, std::memory_order_acquire);
      }
    }
    uint32_t *slot = ring_ + (rowCoefficients_ + kRowEntryPadding) * (row % slots_);
    uint64_t count = 0;
    if (!DecodeRowEntries(*huffman_, slot, rowCoefficients_, &count)) return Halt();
    if (row + 1 == rows_ && lastPieces_ > 1) FindLastRowPieces(slot, count);
    decodedRows_.store(row + 1, std::memory_order_release);
    decodedRows_.notify_all();
    // A stop is heard between rows, as in the serial decoding.
    if (!ReportWrittenRows()) return Halt();
  }
  const uint64_t took = SDL_GetTicksNS() - start;
  entropyNs_ = took > reconstructing ? took - reconstructing : 0;
}

void MGLImageDecoder::BuildHalfPixelPicture(const uint8_t *output, ptrdiff_t pitch, uint32_t format) {
  const LossyState &state = *lossy_;
  const uint32_t w = state.bufferWidth, h = state.bufferHeight;
  const MGLImageBufferInfo &target = halfPixelTarget;
  const uint64_t targetPitch = static_cast<uint64_t>(target.pitchLine < 0 ? -int64_t{target.pitchLine} : int64_t{target.pitchLine});
  if (bytesPerPixel_ != 4 || target.depth != 32 || target.width < w || target.height < h || targetPitch < uint64_t{w} * 4) {
    halfPixelTarget = {};
    halfPixelTargetPixels = nullptr;
    return;
  }
  auto *first = static_cast<uint8_t *>(halfPixelTargetPixels);
  ptrdiff_t step = target.pitchLine;
  const bool upward = (info_.height < 0) != ((state.flags & kDecodeTopDown) != 0);
  if (upward) {
    first += step * (static_cast<ptrdiff_t>(target.height) - 1);
    step = -step;
  }
  const bool swap = (target.format & MovenaGL::formatTypeMask) != (format & MovenaGL::formatTypeMask);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t *line = output + pitch * static_cast<ptrdiff_t>(y);
    const uint8_t *next = y + 1 < h ? line + pitch : line;
    uint8_t *out = first + step * static_cast<ptrdiff_t>(y);
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p = LoadPixel(line + 4 * x, 4);
      if (y + 1 < h && x + 1 < w) {
        p = AverageBytes(AverageBytes(p, LoadPixel(next + 4 * x, 4)),
                         AverageBytes(LoadPixel(line + 4 * x + 4, 4), LoadPixel(next + 4 * x + 4, 4)));
      }
      if (swap) p = SwapRedBlue(p);
      std::memcpy(out + 4 * x, &p, 4);
    }
  }
  if (swap) {
    const uint32_t type = target.format & MovenaGL::formatTypeMask;
    if (type == MovenaGL::formatRGB || type == MovenaGL::formatBGR) {
      halfPixelTarget.format = (target.format & ~uint32_t{MovenaGL::formatTypeMask}) |
                               (type == MovenaGL::formatRGB ? MovenaGL::formatBGR : MovenaGL::formatRGB);
    }
  }
}

int32_t MGLImageDecoder::DecodeLossyImage(const MGLImageBufferInfo &buffer, void *pixels, MGLDecodeBitStream *stream,
                                          uint32_t flags) {
  if (!lossy_ || stream == nullptr || pixels == nullptr || workers_.empty()) return 1;
  LossyState &state = *lossy_;
  uint32_t missing = 0;
  const uint32_t header = stream->ReadBitsPadded(32, &missing);
  if (missing != 0) return 1;
  const uint32_t h0 = header >> 24, h1 = (header >> 16) & 0xFF, h2 = (header >> 8) & 0xFF;
  const uint32_t transformation = h2 == 1 ? kOLBBlockDCT : info_.transformation;
  const uint64_t width = static_cast<uint32_t>(info_.width);
  const uint64_t lines = OLBLineCount(info_.height);
  uint64_t across = (width + 15) / 16, down = (lines + 15) / 16;
  uint64_t visibleWidth = across * 16, visibleLines = down * 16;
  if (transformation == kOLBLapped) {
    if (state.sampling == kOLBSampling420) {
      across += 1;
      down += 1;
    } else {
      // The count the writer uses: one fewer than the 16-pixel grid when a side mod 16 is 1 to 8.
      across = (((width + 7) / 8) >> 1) + 1;
      down = (((lines + 7) / 8) >> 1) + 1;
      visibleWidth = across * 16 - 8;
      visibleLines = down * 16 - 8;
    }
  }
  state.transformation = transformation;
  state.across = static_cast<uint32_t>(across);
  state.down = static_cast<uint32_t>(down);
  state.gridWidth = state.across * 16;
  const uint64_t bufferWidth = OLBCodedWidth(buffer);
  if (bufferWidth == 0 || buffer.height == 0 || bufferWidth > visibleWidth || buffer.height > visibleLines) return 1;
  uint32_t bytesPerPixel;
  switch (buffer.depth) {
    case 8: bytesPerPixel = 1; break;
    case 24: bytesPerPixel = buffer.pitchPixel >= 3 ? static_cast<uint32_t>(buffer.pitchPixel) : 3; break;
    case 32: bytesPerPixel = 4; break;
    default: return 1;
  }
  const uint64_t pitch = static_cast<uint64_t>(buffer.pitchLine < 0 ? -int64_t{buffer.pitchLine} : int64_t{buffer.pitchLine});
  if (pitch < (bufferWidth - 1) * bytesPerPixel + buffer.depth / 8) return 1;
  state.restore = GetLossyRestoreFunction(buffer.format, buffer.depth, flags);
  if (state.restore == nullptr) return 1;
  state.bufferWidth = static_cast<uint32_t>(bufferWidth);
  state.bufferHeight = buffer.height;
  state.bufferAcross = static_cast<uint32_t>((bufferWidth + 15) / 16);
  state.bufferDown = (buffer.height + 15) / 16;
  state.flags = (flags & kDecodeClear100) ? (flags & ~0x100u) : flags;
  bytesPerPixel_ = bytesPerPixel;
  pitch_ = buffer.pitchLine;
  outputFormat_ = buffer.format;
  auto *output = static_cast<uint8_t *>(pixels);

  if (stream->ReadBit() != 0 || h0 != 0x28) return 1;
  const bool difference = (flags & kDecodeDifference) != 0;
  // The motion grid of a lapped frame does not line up with its macroblocks.
  if (difference && transformation == kOLBLapped) return 1;

  MGLHuffmanDecodeContext huffman(stream);
  MGLGammaDecodeContext gamma(stream);
  operationTree_->Reset();
  if (huffman.PrepareHuffmanTrees(0) != 0) return 1;
  for (uint32_t i = 0; i < 128; ++i) {
    const uint32_t t = huffman.DecodeHuffmanSymbol(operationTree_.get());
    if (t > 0xFF) return 1;
    state.tables[i] = static_cast<uint8_t>(t);
  }
  const size_t macroblocks = size_t{state.across} * state.down;
  state.scales.resize(2 * macroblocks);
  gamma.BeginGammaBlock();
  if (gamma.DecodeGammaBytes(state.scales.data(), 2 * macroblocks) != 2 * macroblocks) return 1;
  const size_t motionCount = size_t{state.bufferAcross} * state.bufferDown;
  const bool hasMotion = (h1 & 0x01) != 0;
  state.modes.assign(motionCount, 1);
  state.vectors.assign(4 * motionCount, 0);
  if (hasMotion) {
    gamma.BeginGammaBlock();
    if (gamma.DecodeGammaBytes(state.modes.data(), motionCount) != motionCount) return 1;
    gamma.BeginGammaBlock();
    if (gamma.DecodeGammaBytes(state.vectors.data(), 4 * motionCount) != 4 * motionCount) return 1;
  }
  state.predicted = difference && planes_ >= 3;
  // Only where DecodeRow converts straight into the output's lines.
  state.halfChroma = transformation == kOLBBlockDCT && state.sampling == kOLBSampling420 && RowsConvertStraight();
  if (state.predicted) {
    if (hasMotion) {
      int8_t *v = state.vectors.data();
      const size_t a = state.bufferAcross;
      for (size_t y = 1; y < state.bufferDown; ++y) {
        for (size_t i = 4 * a * y; i < 4 * a * (y + 1); ++i) v[i] = static_cast<int8_t>(static_cast<uint8_t>(v[i] + v[i - 4 * a]));
      }
      for (size_t y = 0; y < state.bufferDown; ++y) {
        for (size_t i = 4 * (a * y + 1); i < 4 * a * (y + 1); ++i) v[i] = static_cast<int8_t>(static_cast<uint8_t>(v[i] + v[i - 4]));
      }
    }
    if (!PrepareMotion(buffer, output, flags)) return 1;
  }

  const size_t rowCoefficients = size_t{state.across} * state.blocksPerMacroblock * 64;
  if (transformation == kOLBBlockDCT) {
    if (rowCoefficients > kMaxRowCoefficients) return 1;
    PrepareRowTargets();
    if (workers_.size() >= 2) {
      const size_t ringBytes = std::max<size_t>(1, g_lossyRingBytes.load(std::memory_order_relaxed));
      const size_t slotEntries = rowCoefficients + kRowEntryPadding;
      const uint32_t slots = static_cast<uint32_t>(std::min<size_t>(
          state.down, std::max<size_t>(2 * kLossyPipelineParts, ringBytes / (slotEntries * sizeof(uint32_t)))));
      if (state.rowRingSize < slotEntries * slots) {
        state.rowRing = std::make_unique_for_overwrite<uint32_t[]>(slotEntries * slots);
        state.rowRingSize = slotEntries * slots;
      }
      const uint32_t parts = LossyPipelinePartsFor(state.reconstructLoad, state.pipelineParts);
      if (!state.pipeline) state.pipeline = std::make_unique<LossyLineProcedure>(*this);
      LossyLineProcedure &procedure = *state.pipeline;
      procedure.Begin(huffman, workers_[0].get(), output, pitch_, state.rowRing.get(), slots, rowCoefficients, parts);
      void *records[SSystem::SParallelProcedure::kMaxParts];
      for (uint32_t i = 0; i < parts; ++i) records[i] = workers_[i].get();
      if (const int32_t result = procedure.Run(records, parts); result != 0) return result;
      state.reconstructLoad = LossyReconstructLoad(state.reconstructLoad, procedure.GetReconstructNanoseconds(),
                                                   procedure.GetEntropyNanoseconds());
    } else {
      PrepareSteps();
      LossyLineWorker &worker = *workers_[0];
      const bool entropyOnly = g_lossyEntropyOnly.load(std::memory_order_relaxed);
      for (uint32_t row = 0; row < state.down; ++row) {
        uint64_t count = 0;
        if (!DecodeRowEntries(huffman, worker.entries.get(), rowCoefficients, &count)) return 1;
        if (entropyOnly) continue;
        worker.row = row;
        worker.destination = output + pitch_ * static_cast<ptrdiff_t>(16 * row);
        DecodeRow(worker, worker.entries.get(), pitch_);
        if (16 * row >= state.bufferHeight) continue;
        if (const int32_t stop = OnDecodedBlock(RowBand(16 * row, state.bufferWidth, state.bufferHeight)); stop != 0) return stop;
      }
    }
  } else {
    PrepareSteps();
    const uint32_t pictureLines = state.down * 16;
    const int32_t offset = state.sampling == kOLBSampling420 ? 16 : 8;
    std::fill(state.topState.begin(), state.topState.end(), 0);
    LossyLineWorker &worker = *workers_[0];
    for (uint32_t row = 0; row < state.down; ++row) {
      std::fill(state.leftState.begin(), state.leftState.end(), 0);
      if (huffman.DecodeHuffmanBytes(worker.coefficients.data(), rowCoefficients) != rowCoefficients) return 1;
      for (uint32_t m = 0; m < state.across; ++m) {
        DequantizeMacroblock(worker.coefficients.data() + size_t{m} * state.blocksPerMacroblock * 64,
                             state.scales.data() + 2 * (size_t{row} * state.across + m), worker.blocks);
        StoreMacroblock(worker.blocks, m, state.pictureSamples.data(), state.gridWidth, pictureLines,
                        static_cast<int32_t>(16 * m) - offset, static_cast<int32_t>(16 * row) - offset);
      }
      if (row >= 1 && 16 * row - 16 < state.bufferHeight) {
        if (const int32_t stop = OnDecodedBlock(RowBand(16 * row - 16, state.bufferWidth, state.bufferHeight)); stop != 0) {
          return stop;
        }
      }
    }
    ConvertRows(state.pictureSamples.data(), size_t{state.gridWidth} * pictureLines, state.picturePixels.data(),
                state.bufferHeight);
    (this->*state.restore)(output, pitch_, reinterpret_cast<const uint8_t *>(state.picturePixels.data()), state.bufferHeight);
  }

  const bool wantHalf = (state.flags & kDecodeNoHalfPixel) == 0 && ((state.flags & kDecodeHalfPixel) != 0 || (h1 & 0x04) != 0);
  if (wantHalf && halfPixelTargetPixels != nullptr) {
    BuildHalfPixelPicture(output, pitch_, buffer.format);
  } else {
    halfPixelTarget = {};
    halfPixelTargetPixels = nullptr;
  }
  return 0;
}

}  // namespace OLBIN

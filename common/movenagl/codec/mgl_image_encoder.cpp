/*
 * Codes a picture block by block without loss, left to right and top to bottom, and routes the two
 * lossy transformations to their own routines. Initialize checks the record and sizes the buffers;
 * EncodeImage then needs a matching pixel buffer and a bit stream. In the lossless path a block is
 * split into planes, turned into differences, tried with several colour operations and sample
 * orders, and handed to the chosen entropy coder. The top and left stores carry prediction from
 * block to block, so blocks cannot be coded out of order.
 */
#include "common/movenagl/codec/mgl_image_encoder.h"

#include <algorithm>
#include <cstring>

#include "media/mgl_gamma_encode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "media/mgl_olbin_encode_context.h"
#include "media/plane_difference.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLImageEncoder, "OLBIN::MGLImageEncoder", BSLObject)

namespace OLBIN {

using MovenaGL::MGLImageBufferInfo;

namespace {

// The short list is a subset of the full one. Operation 0 is in neither, because the search starts
// from its cost.
constexpr uint32_t kFullSearchColours[] = {5, 6, 7, 9, 10, 11, 13, 14, 15};
constexpr uint32_t kShortSearchColours[] = {7, 11, 15};

}  // namespace

MGLImageEncoder::MGLImageEncoder() = default;

MGLImageEncoder::~MGLImageEncoder() { ReleaseBuffers(); }

// Swapping with empty vectors gives the memory back, which clear() need not do. Setting planes_ to
// 0 also makes EncodeImage refuse to run until the next successful Initialize.
void MGLImageEncoder::ReleaseBuffers() {
  for (auto *v : {&left_, &top_, &samples_, &work_, &vertical_}) std::vector<uint8_t>().swap(*v);
  std::vector<uint32_t>().swap(scanOrders_);
  for (auto *v : {&grid_, &rowCarries_, &columnCarries_, &saved_}) std::vector<float>().swap(*v);
  std::vector<int8_t>().swap(exponents_);
  std::vector<int8_t>().swap(coefficients_);
  operationTree_.reset();
  operationModel_.reset();
  motionCount_ = 0;
  planes_ = side_ = area_ = 0;
}

// Buffers are released first and planes_ is set after the last check, so a rejected record leaves
// the encoder unusable rather than half configured.
int32_t MGLImageEncoder::Initialize(const MediaImageInfo &info) {
  ReleaseBuffers();
  info_ = info;
  if (info.transformation == kOLBBlockDCT || info.transformation == kOLBLapped) return InitializeLossy();
  if (info.transformation != kOLBLossless) return 1;
  const int32_t coder = info.architecture;
  if (coder != kOLBGamma && coder != kOLBHuffman && coder != kOLBOLBIN) return 1;
  const uint32_t planes = OLBPlaneCount(info.formatType, info.bitsPerPixel);
  // The exponent limit of 8 keeps a block side at 256 or less, which the fixed line buffer in
  // EncodeLossless depends on.
  if (planes == 0 || info.blockSizeExponent == 0 || info.blockSizeExponent > 8) return 1;
  if (info.version != kOLBVersionGamma && info.version != kOLBVersionAdaptive) return 1;
  // The older version names the gamma coder; it is written with no other.
  if (info.version == kOLBVersionGamma && coder != kOLBGamma) return 1;
  if (info.width <= 0 || info.height == 0) return 1;
  planes_ = planes;
  side_ = 1u << info.blockSizeExponent;
  area_ = side_ * side_;
  // Rounds up in 64 bits so that adding side_ - 1 cannot wrap. A width of 100 with 16-pixel blocks
  // gives 115 / 16 = 7 blocks, the last one 4 pixels wide.
  blocksAcross_ = static_cast<uint32_t>((uint64_t{static_cast<uint32_t>(info.width)} + side_ - 1) / side_);
  blocksDown_ = static_cast<uint32_t>((uint64_t{OLBLineCount(info.height)} + side_ - 1) / side_);
  left_.assign(size_t{planes_} * side_, 0);
  top_.assign(size_t{blocksAcross_} * side_ * planes_, 0);
  samples_.assign(size_t{planes_} * area_, 0);
  work_.assign(size_t{planes_} * area_, 0);
  vertical_.assign(size_t{planes_} * area_, 0);
  BuildScanOrders(scanOrders_, planes_, side_);
  if (coder == kOLBHuffman) operationTree_ = std::make_unique<MGLHuffmanTree>();
  if (coder == kOLBOLBIN) operationModel_ = std::make_unique<MGLSymbolModel>();
  return 0;
}

// Hook called once per block; a non-zero result ends the picture and becomes EncodeImage's return
// value.
int32_t MGLImageEncoder::OnEncodedBlock(uint32_t, uint32_t) { return 0; }

// Splits interleaved pixels into planes of area_ bytes. Bytes is the pixel stride, with 0 meaning
// the run-time bytesPerPixel_. Only the visible part is written, so callers must clear or extend
// the rest.
template <int Planes, int Bytes>
void MGLImageEncoder::SampleBytes(const uint8_t *source, uint8_t *samples) {
  for (uint32_t y = 0; y < visibleLines_; ++y) {
    const uint8_t *s = source + pitch_ * static_cast<ptrdiff_t>(y);
    for (uint32_t x = 0; x < visibleWidth_; ++x, s += Bytes == 0 ? bytesPerPixel_ : Bytes) {
      for (int p = 0; p < Planes; ++p) samples[p * area_ + y * side_ + x] = s[p];
    }
  }
}

void MGLImageEncoder::SampleBlock16(const uint8_t *source, uint8_t *samples) {
  for (uint32_t y = 0; y < visibleLines_; ++y) {
    const uint8_t *s = source + pitch_ * static_cast<ptrdiff_t>(y);
    for (uint32_t x = 0; x < visibleWidth_; ++x, s += 2) {
      // The word is read as little endian in three 5-bit fields, and bit 15 is dropped. For
      // example, 0x1234 gives 20, 17 and 4.
      const uint32_t word = s[0] | s[1] << 8;
      const uint32_t i = y * side_ + x;
      samples[i] = static_cast<uint8_t>(word & 0x1F);
      samples[area_ + i] = static_cast<uint8_t>((word >> 5) & 0x1F);
      samples[2 * area_ + i] = static_cast<uint8_t>((word >> 10) & 0x1F);
    }
  }
}

// Chooses by depth alone, plus the record's alpha flag at 32 bits. Other depths give null, which
// the callers turn into failure.
MGLImageEncoder::SamplingFunction MGLImageEncoder::GetSamplingFunction(uint32_t, uint32_t depth, uint32_t) {
  switch (depth) {
    case 8:
      return &MGLImageEncoder::SampleBytes<1, 1>;
    case 16:
      return &MGLImageEncoder::SampleBlock16;
    case 24:
      return &MGLImageEncoder::SampleBytes<3, 0>;
    case 32:
      return (info_.formatType & MovenaGL::formatFlagAlpha) != 0 ? &MGLImageEncoder::SampleBytes<4, 4>
                                                                 : &MGLImageEncoder::SampleBytes<3, 4>;
    default:
      return nullptr;
  }
}

MGLImageEncoder::SamplingFunction MGLImageEncoder::GetLossySamplingFunction(uint32_t format, uint32_t depth, uint32_t flags) {
  return GetSamplingFunction(format, depth, flags);
}

int32_t MGLImageEncoder::EncodeImage(const MGLImageBufferInfo &buffer, const void *pixels, MGLEncodeBitStream *stream,
                                     uint32_t flags) {
  if (stream == nullptr || pixels == nullptr || planes_ == 0) return 1;
  const auto *first = static_cast<const uint8_t *>(pixels);
  if (info_.transformation == kOLBBlockDCT || info_.transformation == kOLBLapped) return EncodeLossy(buffer, first, stream, flags);
  if (info_.transformation == kOLBLossless) return EncodeLossless(buffer, first, stream, flags);
  return 1;
}

int32_t MGLImageEncoder::EncodeLossless(const MGLImageBufferInfo &buffer, const uint8_t *pixels, MGLEncodeBitStream *stream,
                                        uint32_t flags) {
  const SamplingFunction sample = GetSamplingFunction(buffer.format, buffer.depth, flags);
  if (sample == nullptr) return 1;
  const uint64_t width = static_cast<uint32_t>(info_.width);
  const uint64_t lines = OLBLineCount(info_.height);
  if (OLBCodedWidth(buffer) < width || buffer.height < lines) return 1;
  pitch_ = buffer.pitchLine;
  bytesPerPixel_ = buffer.depth == 24 && buffer.pitchPixel >= 3 ? static_cast<uint32_t>(buffer.pitchPixel) : buffer.depth / 8;
  // Must agree with the plane counts in GetSamplingFunction: it tells the block loop when planes_
  // exceeds what the sampler fills.
  const uint32_t samplerPlanes = buffer.depth == 8 ? 1 : buffer.depth == 32 && (info_.formatType & MovenaGL::formatFlagAlpha) ? 4 : 3;

  const int32_t coder = info_.architecture;
  const uint32_t effort = flags & kEncodeEffortMask;
  MGLGammaEncodeContext gamma(stream);
  MGLHuffmanEncodeContext huffman(stream);
  MGLOLBINEncodeContext olbin(stream);
  uint32_t header = 0x01000000;
  if (coder == kOLBHuffman) {
    header = 0x08000008;
    operationTree_->Reset();
    if (huffman.PrepareHuffmanTrees(1) != 0) return 1;
  } else if (coder == kOLBOLBIN) {
    header = 0x10000008;
    operationModel_->Initialize();
    if (olbin.PrepareToEncode() != 0) return 1;
  }
  if (stream->WriteBits(header, 32) != 0 || stream->WriteBits(0, 1) != 0) return 1;

  const uint32_t n = side_, a = area_, c = planes_;
  const size_t count = size_t{c} * a;
  const bool grey = c == 1 && info_.formatType == MovenaGL::formatGray;
  // The gamma coder's stream has room for the colour operation but not for mode or order, so these
  // are searched only with the other two coders.
  const bool searchMode = effort < 0x20 && coder != kOLBGamma && c >= 3;
  const size_t topWidth = size_t{blocksAcross_} * n;
  uint8_t *samples = samples_.data();
  uint8_t *work = work_.data();
  // The top store starts at zero for each picture and the left store for each block row, so edge
  // blocks are predicted from zero.
  std::fill(top_.begin(), top_.end(), 0);
  for (uint32_t by = 0; by < blocksDown_; ++by) {
    std::fill(left_.begin(), left_.end(), 0);
    const uint8_t *source = pixels + pitch_ * static_cast<ptrdiff_t>(uint64_t{by} * n);
    visibleLines_ = static_cast<uint32_t>(std::min<uint64_t>(n, lines - uint64_t{by} * n));
    for (uint32_t bx = 0; bx < blocksAcross_; ++bx, source += size_t{n} * bytesPerPixel_) {
      visibleWidth_ = static_cast<uint32_t>(std::min<uint64_t>(n, width - uint64_t{bx} * n));
      // The buffer still holds the previous block's residuals or reordered samples, so whatever
      // the sampler will not overwrite has to be zeroed.
      if (visibleWidth_ < n || visibleLines_ < n || samplerPlanes < c) std::memset(samples, 0, count);
      (this->*sample)(source, samples);

      uint32_t mode = 0;
      // A one-plane format other than grey skips prediction, and its samples are coded as they
      // are.
      if (grey || c >= 3) {
        // Vertical difference against the line above (the top store for the first line).
        for (uint32_t p = 0; p < c; ++p) {
          uint8_t *plane = samples + size_t{p} * a;
          uint8_t *top = top_.data() + p * topWidth + size_t{bx} * n;
          uint8_t last[256];
          // The bottom line is saved before differencing destroys it, because the block below
          // needs the original samples.
          std::memcpy(last, plane + (n - 1) * n, n);
          // Working upwards keeps the line above unmodified until it has been used. Samples 10,
          // 12, 15 under a top value of 8 become 2, 2, 3, modulo 256.
          for (uint32_t y = n - 1; y >= 1; --y) {
            for (uint32_t x = 0; x < n; ++x) plane[y * n + x] = static_cast<uint8_t>(plane[y * n + x] - plane[(y - 1) * n + x]);
          }
          for (uint32_t x = 0; x < n; ++x) plane[x] = static_cast<uint8_t>(plane[x] - top[x]);
          std::memcpy(top, last, n);
        }
        uint64_t verticalCost = 0;
        if (searchMode) {
          std::memcpy(vertical_.data(), samples, count);
          verticalCost = MeasureGammaBytes(samples, count);
        }
        // The horizontal pass runs on the vertical residuals, right to left for the same reason.
        // The left store receives vertical residuals, not pixels, and is updated even if the
        // vertical-only mode wins below.
        for (uint32_t p = 0; p < c; ++p) {
          uint8_t *plane = samples + size_t{p} * a;
          uint8_t *left = left_.data() + size_t{p} * n;
          for (uint32_t y = 0; y < n; ++y) {
            uint8_t *row = plane + y * n;
            const uint8_t lastResidual = row[n - 1];
            for (uint32_t x = n - 1; x >= 1; --x) row[x] = static_cast<uint8_t>(row[x] - row[x - 1]);
            row[0] = static_cast<uint8_t>(row[0] - left[y]);
            left[y] = lastResidual;
          }
        }
        mode = 0xC0;
        // A tie goes to the vertical-only form, whose copy is put back; mode 0xC0 stands for both
        // differences and 0x80 for the vertical one alone.
        if (searchMode && verticalCost <= MeasureGammaBytes(samples, count)) {
          std::memcpy(samples, vertical_.data(), count);
          mode = 0x80;
        }
      }

      uint32_t colour = 0, order = 0;
      const uint8_t *coded = samples;
      if (c >= 3 && effort < 0x30) {
        // The work buffer is measured and coded as a whole, so the fourth plane has to be in it
        // before the first trial.
        if (c == 4) std::memcpy(work + 3 * size_t{a}, samples + 3 * size_t{a}, a);
        // Starting from the cost without a colour operation means a candidate must be strictly
        // cheaper to replace operation 0.
        uint64_t best = MeasureGammaBytes(samples, count);
        const PlaneDifferenceBlock block{a, samples, work};
        const uint32_t *candidates = effort == 0 ? kFullSearchColours : kShortSearchColours;
        const size_t candidateCount = effort == 0 ? std::size(kFullSearchColours) : std::size(kShortSearchColours);
        for (size_t i = 0; i < candidateCount; ++i) {
          ApplyPlaneDifference(candidates[i], block);
          const uint64_t cost = MeasureGammaBytes(work, count);
          if (cost < best) {
            best = cost;
            colour = candidates[i];
          }
        }
        // The work buffer holds the last candidate tried, not necessarily the best, so the winner
        // is applied again.
        ApplyPlaneDifference(colour, block);
        coded = work;
        if (searchMode) {
          // Scattered orders land in the sample buffer, free again now.
          auto scatter = [&](uint32_t k) {
            // Each order is a run of count entries, where entry i gives the destination of work
            // sample i.
            const uint32_t *scan = scanOrders_.data() + size_t{k} * count;
            for (size_t i = 0; i < count; ++i) samples[scan[i]] = work[i];
            return MeasureGammaBytes(samples, count);
          };
          const uint32_t tries[2][3] = {{1, 2, 3}, {2, 0, 0}};
          if (effort == 0) {
            for (uint32_t k : tries[0]) {
              if (const uint64_t cost = scatter(k); cost < best) best = cost, order = k;
            }
          } else {
            // Two trials instead of three: order 2 first, then 3 if it helped or 1 if it did not.
            // Both have to beat the cost left by the colour search.
            if (const uint64_t cost = scatter(2); cost < best) best = cost, order = 2;
            const uint32_t next = order == 2 ? 3 : 1;
            if (const uint64_t cost = scatter(next); cost < best) best = cost, order = next;
          }
          if (order != 0) {
            // The sample buffer may hold a losing trial, so the chosen order is laid out again
            // before coding.
            scatter(order);
            coded = samples;
          }
        }
      }

      if (c >= 3) {
        // Mode takes the top two bits, order the next two and colour the low four: mode 0xC0,
        // order 2 and colour 7 make 0xE7.
        const uint32_t operation = mode | order << 4 | colour;
        if (coder == kOLBHuffman) {
          if (huffman.EncodeHuffmanSymbol(operationTree_.get(), operation) != 0) return 1;
        } else if (coder == kOLBOLBIN) {
          uint32_t cumulative = 0;
          const int32_t index = operationModel_->FindSymbol(static_cast<int32_t>(operation), &cumulative);
          if (index < 0) return 1;
          // WriteBits takes bits from the top of the word, hence the shift. Mode and order are
          // left out, as neither varies with this coder.
          olbin.EncodeModelSymbol(operationModel_.get(), static_cast<uint32_t>(index), cumulative);
        } else if (stream->WriteBits(colour << 28, 4) != 0) {
          return 1;
        }
      }
      uint64_t taken;
      if (coder == kOLBGamma) {
        taken = gamma.EncodeGammaBytes(coded, count);
      } else if (coder == kOLBHuffman) {
        taken = huffman.EncodeHuffmanBytes(coded, count);
      } else {
        taken = olbin.EncodeBytes(coded, count);
      }
      // A short count means the coder could not place the whole block, and the picture is
      // abandoned with the stream partly written.
      if (taken != count) return 1;
      if (const int32_t stop = OnEncodedBlock(by, bx); stop != 0) return stop;
    }
  }
  // The OLBIN coder has to end through its own context; the other two only need the bit stream
  // flushed.
  if (coder == kOLBOLBIN) return olbin.Flush() != 0 ? 1 : 0;
  return stream->FlushBits() != 0 ? 1 : 0;
}

}  // namespace OLBIN

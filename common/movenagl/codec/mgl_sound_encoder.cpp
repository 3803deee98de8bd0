/*
 * Turns interleaved PCM into one coded ZPH frame, taking its path from the stored stream record.
 * Lossless input becomes per-channel prediction residuals, which are Huffman-coded as bytes. Lossy
 * input is cut into blocks, transformed in overlapping sub-blocks and quantised; block codes,
 * angles, weights and scales go to the bit stream at once, while the quantised values gather in
 * values_ and are entropy-coded after them when the frame ends. The Huffman and OLBIN contexts
 * live across frames, whereas the overlap store is opened and drained within each frame.
 */
#include "common/movenagl/codec/mgl_sound_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/movenagl/codec/transform_kernels.h"
#include "media/mgl_gamma_encode_context.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLSoundEncoder, "OLBIN::MGLSoundEncoder", BSLObject)

namespace OLBIN {

MGLSoundEncoder::MGLSoundEncoder() = default;

MGLSoundEncoder::~MGLSoundEncoder() { ReleaseBuffers(); }

// The record is kept even when it is refused, so EncodeFrame tests it again. Work buffers exist
// for lossy streams only; those of N x channels have room for all channels, those of N serve one
// channel at a time.
int32_t MGLSoundEncoder::Initialize(const ZPHSoundInfo &info) {
  ReleaseBuffers();
  info_ = info;
  if (!IsZPHSoundInfoAccepted(info)) return 1;
  if (IsZPHLossy(info)) {
    // Only the lossy branch restores the defaults, so a caller's own settings have to be made
    // after this call.
    parameters = ZPHEncodeParameters{};
    const size_t n = size_t{1} << info.transformDegree;
    const size_t cn = n * info.channelCount;
    block_.assign(cn, 0.0f);
    r_.assign(cn, 0.0f);
    store_.assign(cn, 0.0f);
    x_.assign(n, 0.0f);
    scratch_.assign(n, 0.0f);
    w_.assign(n, 0.0f);
    quantized_.assign(cn, 0);
    tables_ = ZPHBandTables{};
    tables_.SetDegree(info.transformDegree);
  }
  return 0;
}

void MGLSoundEncoder::ReleaseBuffers() {
  // Swapping with an empty temporary gives the memory back, which clear() would not. EncodeFrame
  // takes an empty block_ as the sign that a lossy encoder has no buffers.
  for (auto *v : {&block_, &x_, &r_, &scratch_, &w_, &store_}) std::vector<float>().swap(*v);
  std::vector<int32_t>().swap(quantized_);
  std::vector<int16_t>().swap(values_);
  std::vector<uint8_t>().swap(bytes_);
}

int32_t MGLSoundEncoder::EncodeFrame(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, const void *samples) {
  if (stream == nullptr || !IsZPHSoundInfoAccepted(info_)) return 1;
  if (!IsZPHLossy(info_)) return EncodeLossless(stream, header, samples);
  if (block_.empty()) return 1;
  const auto *pcm = static_cast<const int16_t *>(samples);
  return IsZPHPair(info_) ? EncodeLossyPair(stream, header, pcm) : EncodeLossyChannels(stream, header, pcm);
}

// Trees are prepared on key frames and on the first Huffman frame; other frames carry on from the
// existing state, so frames must be encoded in stream order. The ready flag is set only on
// success, so a failed preparation is tried again with the next frame.
bool MGLSoundEncoder::PrepareHuffman(MGLEncodeBitStream *stream, const ZPHFrameHeader &header) {
  huffman_.Attach(stream);
  if ((header.flags & kZPHKeyFrame) != 0 || !huffmanReady_) {
    if (huffman_.PrepareHuffmanTrees(1) != 0) return false;
    huffmanReady_ = true;
  }
  return true;
}

// Channels are stored one after another. A 16-bit channel takes 2 x s bytes, one plane for each
// half of the folded values: with s = 100, channel 1 starts at byte 200 and its second plane at
// 300.
int32_t MGLSoundEncoder::EncodeLossless(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, const void *samples) {
  const uint32_t s = header.sampleCount;
  const uint32_t c = info_.channelCount;
  const bool words = info_.bitsPerSample == 16;
  const size_t count = size_t{s} * c * (words ? 2 : 1);
  GrowBuffer(bytes_, count);
  if (words) {
    const auto *pcm = static_cast<const uint8_t *>(samples);
    for (uint32_t ch = 0; ch < c; ++ch) {
      uint8_t *run = bytes_.data() + 2 * size_t{ch} * s;
      uint16_t x1 = 0, x2 = 0;
      for (uint32_t k = 0; k < s; ++k) {
        uint16_t x;
        std::memcpy(&x, pcm + 2 * (size_t{k} * c + ch), 2);
        // Second-order prediction from the line through the last two samples: 100, 110, 125 give
        // 100, -90, 5. The difference wraps modulo 65536, so it stays reversible at full-scale
        // jumps.
        FoldZPHValue(static_cast<int16_t>(static_cast<uint16_t>(x - 2 * x1 + x2)), &run[k], &run[s + k]);
        x2 = x1;
        x1 = x;
      }
    }
  } else {
    const auto *pcm = static_cast<const uint8_t *>(samples);
    for (uint32_t ch = 0; ch < c; ++ch) {
      uint8_t previous = 0;
      for (uint32_t k = 0; k < s; ++k) {
        const uint8_t x = pcm[size_t{k} * c + ch];
        // First-order difference modulo 256: going from 250 to 4 gives 10.
        bytes_[size_t{ch} * s + k] = static_cast<uint8_t>(x - previous);
        previous = x;
      }
    }
  }
  if (!PrepareHuffman(stream, header)) return 1;
  if (count != 0 && huffman_.EncodeHuffmanBytes(bytes_.data(), count) != count) return 1;
  return stream->FlushBits();
}

void MGLSoundEncoder::LoadBlock(float *out, const int16_t *samples, uint64_t block, uint32_t channel, uint32_t total) const {
  const uint64_t n = uint64_t{1} << info_.transformDegree;
  const uint32_t c = info_.channelCount;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t index = block * n + i;
    // The last block is padded with silence: with N = 1024 and 1500 samples, block 1 has 476
    // samples and 548 zeros.
    out[i] = index < total ? static_cast<float>(samples[index * c + channel]) : 0.0f;
  }
}

// Compares the mean step between neighbouring samples in each 64-sample segment with the running
// mean of the segments before it. At ratio 2, activities 10, 12, 25 give code 2, because twice the
// mean of 11 is below 25. A constant first segment leaves the mean at 0, so the next segment
// yields code 2 whatever it holds.
uint32_t MGLSoundEncoder::TransientCode(const float *block) const {
  const uint32_t segments = (1u << info_.transformDegree) / 64;
  double mean = 0.0;
  for (uint32_t s = 0; s < segments; ++s) {
    double activity = 0.0;
    for (uint32_t i = 1; i < 64; ++i) activity += std::fabs(static_cast<double>(block[64 * s + i]) - block[64 * s + i - 1]);
    activity /= 63.0;
    if (s > 0 && mean * parameters.transientRatio <= activity) return 2;
    mean = (mean * s + activity) / (s + 1);
  }
  return 0;
}

// Each result mixes the sums of this sub-block with the differences kept from the previous one, so
// calls for a channel must follow time order at one degree. Null samples push out what the store
// still holds and leave it zero.
void MGLSoundEncoder::TransformSubBlock(const float *samples, float *store, float *r) {
  const uint32_t f = tables_.n;
  float *x = x_.data();
  if (samples != nullptr) {
    std::memcpy(r, samples, f * sizeof(float));
    ForwardDCT(x, 1, r, scratch_.data(), tables_.degree);
    const auto factor = static_cast<float>(std::sqrt(2.0 / f));
    for (uint32_t k = 0; k < f; ++k) x[k] *= factor;
  } else {
    std::fill(x, x + f, 0.0f);
  }
  for (uint32_t j = 0; j < f / 2; ++j) {
    const float a = x[2 * j], b = x[2 * j + 1];
    x[2 * j] = a + b;
    x[2 * j + 1] = a - b;
  }
  // With a cleared store both members of a pair are equal here, and with null samples they are
  // opposite. Such a sub-block carries only F/2 independent values, which is why opening and
  // closing ones write odd positions alone.
  for (uint32_t j = 0; j < f / 2; ++j) {
    r[2 * j] = (x[2 * j] + store[2 * j + 1]) * 0.5f;
    r[2 * j + 1] = (x[2 * j] - store[2 * j + 1]) * 0.5f;
  }
  RotateForward(r, *tables_.rotation, tables_.degree);
  std::memcpy(store, x, f * sizeof(float));
}

// Expects tables_ at the sub-block's degree, since F and the place of the second channel come from
// it, and values_ already sized for the whole frame.
bool MGLSoundEncoder::QuantizeAndWrite(MGLEncodeBitStream *stream, float *r, uint32_t channels, double quality, bool oddOnly) {
  const uint32_t n = tables_.n;
  const double share = channels == 2 ? 0.5 : 1.0;
  double level[7];
  uint32_t start = 0;
  for (uint32_t k = 0; k < 7; ++k) {
    double sum = 0.0;
    for (uint32_t ch = 0; ch < channels; ++ch) {
      for (uint32_t i = start; i < start + tables_.widths[k]; ++i) sum += std::sqrt(std::fabs(static_cast<double>(r[ch * n + i])));
    }
    const double mean = sum / tables_.widths[k] * share;
    level[k] = mean * mean;
    start += tables_.widths[k];
  }
  // The reference is the highest band with a level of at least 1, falling back to the lowest band.
  // If that is below 1 too, all indices stay 0.
  double reference = level[0];
  for (uint32_t k = 6; k >= 1; --k) {
    if (level[k] >= 1.0) {
      reference = level[k];
      break;
    }
  }
  const double low = parameters.bandTargetLow, high = parameters.bandTargetHigh;
  const double t = high / low;
  const double divisors[6] = {low * std::pow(t, 0.25), low * std::pow(t, 0.25), low * std::pow(t, 0.75),
                              std::pow(high, 6.0 / 7.0), std::pow(high, 4.0 / 7.0), std::pow(high, 2.0 / 7.0)};
  uint32_t weightCode = (parameters.boostSelector & 3) << 30;
  for (uint32_t k = 0; k < 6; ++k) {
    int32_t index = 0;
    if (reference >= 1.0) {
      const double g = std::pow(level[k] / reference / divisors[k], 0.85);
      // Indices count half-octaves and are stored with 15 added, filling 5 bits. At the default
      // targets, band 5 at level 64 against a reference of 2 gives 32 / 1.369 = 23.4, an index of
      // 8 and a stored 23. A silent band has g = 0 and skips the logarithm.
      if (g > 0.0) index = RoundToInt32Saturated(static_cast<float>(2.0 * std::log2(g)), -15, 16);
    }
    weightCode += static_cast<uint32_t>(index + 15) << (5 * k);
  }
  float *w = w_.data();
  BuildZPHWeightCurve(w, tables_, weightCode);
  double rootSum = 0.0, largest = 0.0;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    for (uint32_t i = 0; i < n; ++i) {
      const float v = std::fabs(r[ch * n + i] * w[i]);
      if (v >= 1.0f) rootSum += std::sqrt(static_cast<double>(v));
      largest = std::max(largest, static_cast<double>(v));
    }
  }
  const double meanRoot = rootSum / n * share;
  const double mean = meanRoot * meanRoot;
  double scale = std::max(1.0, largest / 30720.0);
  // Raises the scale until the typical magnitude comes down to the requested quality: a mean of 40
  // at quality 0.5 asks for 80.
  if (quality < mean) scale = std::max(scale, mean / quality);
  const auto scaleCode = static_cast<uint32_t>(RoundToInt32Saturated(static_cast<float>(scale), 1, 65535));
  // Overwrites the last weight after the statistics are taken. Multiplying by the scale and then
  // by its inverse leaves the last coefficient at its own size before rounding.
  w[n - 1] = static_cast<float>(scaleCode);
  const double inverse = 1.0 / scaleCode;
  int32_t result = stream->WriteBits(weightCode, 32);
  // WriteBits takes its bits from the top of the word, hence the shift here and in the other short
  // writes.
  result |= stream->WriteBits(scaleCode << 16, 16);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    for (uint32_t i = oddOnly ? 1 : 0; i < n; i += oddOnly ? 2 : 1) {
      const float v = static_cast<float>(static_cast<double>(r[ch * n + i] * w[i]) * inverse);
      values_[valueCount_++] = RoundToSample(v);
    }
  }
  return result == 0;
}

// Quarter turns first fold each pair into the quadrant where both parts are non-negative, so pairs
// of opposite sign add up instead of cancelling.
uint32_t MGLSoundEncoder::EstimateAngle(const float *r0, const float *r1, uint32_t first) const {
  double sx = 0.0, sy = 0.0;
  for (uint32_t i = first; i < tables_.n; i += 2) {
    const double x = r0[i], y = r1[i];
    if (x >= 0 && y >= 0) {
      sx += x, sy += y;
    } else if (x >= 0) {
      sx += -y, sy += x;
    } else if (y >= 0) {
      sx += y, sy += -x;
    } else {
      sx += -x, sy += -y;
    }
  }
  // The unit is 22.5 degrees: equal channels lie at 45 degrees and give 2. The folded sum can
  // reach 4, a full quarter turn, which the mask maps to 0.
  const auto angle = RoundToInt32Saturated(static_cast<float>(std::atan2(sy, sx) * 4.0 / (std::numbers::pi / 2.0)), -8, 8);
  return static_cast<uint32_t>(angle) & 3;
}

void MGLSoundEncoder::RotateSet(float *r0, float *r1, uint32_t first, uint32_t angle) const {
  for (uint32_t i = first; i < tables_.n; i += 2) RotateZPHPair(r0[i], r1[i], -static_cast<int32_t>(angle));
}

// A run is a stretch of blocks with the same code in one channel. Its opening and closing
// sub-blocks write F/2 values each, so a channel still totals N per block: for N = 1024 and code
// 2, 128 + 3 x 256 + 128.
int32_t MGLSoundEncoder::EncodeLossyChannels(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, const int16_t *samples) {
  const uint32_t c = info_.channelCount;
  const uint32_t top = info_.transformDegree;
  const uint64_t n = uint64_t{1} << top;
  const uint32_t s = header.sampleCount;
  const uint64_t blocks = (s + n - 1) / n;
  GrowBuffer(values_, blocks * n * c);
  valueCount_ = 0;
  const double quality = parameters.quality;
  const auto transientQuality = static_cast<double>(static_cast<float>(quality) * 1.0625f * 1.0625f);
  bool ok = stream->WriteBits(0, 1) == 0;
  // -1 matches no code, so the first block of every frame opens a run.
  int32_t previous[2] = {-1, -1};
  float *r = r_.data();
  auto closing = [&](uint32_t ch) {
    // Drains the store at the degree of the run that is ending, so it must run before previous[ch]
    // changes. It leaves tables_ at that degree, and the block loop sets its own afterwards.
    tables_.SetDegree(top - static_cast<uint32_t>(previous[ch]));
    TransformSubBlock(nullptr, store_.data() + ch * n, r);
    ok = QuantizeAndWrite(stream, r, 1, quality, true) && ok;
  };
  for (uint64_t b = 0; b < blocks; ++b) {
    for (uint32_t ch = 0; ch < c; ++ch) {
      float *block = block_.data();
      LoadBlock(block, samples, b, ch, s);
      const uint32_t code = TransientCode(block);
      const double q = code == 0 ? quality : transientQuality;
      ok = stream->WriteBits(code << 30, 2) == 0 && ok;
      bool first = false;
      if (static_cast<int32_t>(code) != previous[ch]) {
        if (b > 0) closing(ch);
        previous[ch] = static_cast<int32_t>(code);
        first = true;
      }
      tables_.SetDegree(top - code);
      const uint32_t f = tables_.n;
      float *store = store_.data() + ch * n;
      for (uint32_t sub = 0; sub < (1u << code); ++sub) {
        if (first) std::fill(store, store + f, 0.0f);
        TransformSubBlock(block + sub * f, store, r);
        // The call stands left of && so that coding goes on after a failed write and only the
        // result is affected.
        ok = QuantizeAndWrite(stream, r, 1, q, first) && ok;
        first = false;
      }
    }
  }
  for (uint32_t ch = 0; ch < c && blocks != 0; ++ch) closing(ch);
  if (!ok) return 1;
  return FinishLossy(stream, header, n);
}

// Both channels share one block code and one run, and the second channel's store and coefficients
// begin at F, not N. Their place therefore moves with the degree.
int32_t MGLSoundEncoder::EncodeLossyPair(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, const int16_t *samples) {
  const uint32_t top = info_.transformDegree;
  const uint64_t n = uint64_t{1} << top;
  const uint32_t s = header.sampleCount;
  const uint64_t blocks = (s + n - 1) / n;
  GrowBuffer(values_, blocks * n * 2);
  valueCount_ = 0;
  const double quality = parameters.quality;
  bool ok = stream->WriteBits(0, 1) == 0;
  int32_t previous = -1;
  float *r = r_.data();
  float *store = store_.data();
  // Odd pairs rotated by one angle, evens made equal to their odd successors, the 2-bit
  // angle written, then the codes and the odd values.
  auto oddOnlyRecord = [&](double q) {
    const uint32_t f = tables_.n;
    const uint32_t angle = EstimateAngle(r, r + f, 1);
    RotateSet(r, r + f, 1, angle);
    // The copies make the band levels and the scale in QuantizeAndWrite depend on the odd values
    // alone, the only ones written.
    for (uint32_t j = 0; j < f / 2; ++j) {
      r[2 * j] = r[2 * j + 1];
      r[f + 2 * j] = r[f + 2 * j + 1];
    }
    ok = stream->WriteBits(angle << 30, 2) == 0 && ok;
    ok = QuantizeAndWrite(stream, r, 2, q, true) && ok;
  };
  auto flush = [&]() {
    tables_.SetDegree(top - static_cast<uint32_t>(previous));
    const uint32_t f = tables_.n;
    TransformSubBlock(nullptr, store, r);
    TransformSubBlock(nullptr, store + f, r + f);
    oddOnlyRecord(quality);
  };
  for (uint64_t b = 0; b < blocks; ++b) {
    float *b0 = block_.data();
    float *b1 = block_.data() + n;
    LoadBlock(b0, samples, b, 0, s);
    LoadBlock(b1, samples, b, 1, s);
    const uint32_t code = std::max(TransientCode(b0), TransientCode(b1));
    // Code 0 gets one step of 1.0625 and code 2 gets two: quality 0.5 becomes 0.53125 or about
    // 0.5645.
    auto qf = static_cast<float>(quality);
    if (code >= 1) qf *= 1.0625f;
    if (code != 1) qf *= 1.0625f;
    const double q = qf;
    ok = stream->WriteBits(code << 30, 2) == 0 && ok;
    bool first = false;
    if (static_cast<int32_t>(code) != previous) {
      // The new code is already in the stream when the old run's closing record follows it.
      if (b > 0) flush();
      previous = static_cast<int32_t>(code);
      first = true;
    }
    tables_.SetDegree(top - code);
    const uint32_t f = tables_.n;
    for (uint32_t sub = 0; sub < (1u << code); ++sub) {
      if (first) std::fill(store, store + 2 * f, 0.0f);
      TransformSubBlock(b0 + sub * f, store, r);
      TransformSubBlock(b1 + sub * f, store + f, r + f);
      if (first) {
        oddOnlyRecord(q);
        first = false;
        continue;
      }
      const uint32_t evenAngle = EstimateAngle(r, r + f, 0);
      const uint32_t oddAngle = EstimateAngle(r, r + f, 1);
      RotateSet(r, r + f, 0, evenAngle);
      RotateSet(r, r + f, 1, oddAngle);
      // The even angle takes the upper two bits: even 1 and odd 3 are written as 0111.
      ok = stream->WriteBits(((evenAngle << 2) | oddAngle) << 28, 4) == 0 && ok;
      ok = QuantizeAndWrite(stream, r, 2, q, false) && ok;
    }
  }
  if (blocks != 0) flush();
  if (!ok) return 1;
  return FinishLossy(stream, header, 2 * n);
}

// runLength is the number of values per block, N for separate channels and 2N for a pair, so it
// divides the value count exactly.
int32_t MGLSoundEncoder::FinishLossy(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, uint64_t runLength) {
  const uint64_t count = valueCount_;
  const bool key = (header.flags & kZPHKeyFrame) != 0;
  switch (info_.architecture) {
    case kZPHGamma: {
      MGLGammaEncodeContext gamma(stream);
      if (stream->WriteBits(0, 1) != 0) return 1;
      if (count != 0 && gamma.EncodeGammaWords(values_.data(), count) != count) return 1;
      return stream->FlushBits();
    }
    case kZPHOLBIN:
      olbin_.Attach(stream);
      if (key || !olbin_.HasModels()) {
        if (olbin_.PrepareToEncode() != 0) return 1;
      } else {
        // Between key frames the models are kept and only the code restarts.
        olbin_.RestartCode();
      }
      if (stream->WriteBits(0, 1) != 0) return 1;
      if (count != 0) olbin_.EncodeWords(values_.data(), count);
      return olbin_.Flush();
    default: {
      GrowBuffer(bytes_, 2 * count);
      // Value r x runLength + i goes to position i x runs + r of each half.
      const uint64_t runs = count / runLength;
      uint8_t *high = bytes_.data();
      uint8_t *low = bytes_.data() + count;
      // Gathers values of equal position from all runs side by side: with runLength 4 and 2 runs,
      // the order is 0, 4, 1, 5, 2, 6, 3, 7.
      for (uint64_t i = 0; i < runLength; ++i, high += runs, low += runs) {
        const int16_t *in = values_.data() + i;
        for (uint64_t r = 0; r < runs; ++r) FoldZPHValue(in[r * runLength], high + r, low + r);
      }
      if (!PrepareHuffman(stream, header)) return 1;
      if (stream->WriteBits(0, 1) != 0) return 1;
      if (count != 0 && huffman_.EncodeHuffmanBytes(bytes_.data(), 2 * count) != 2 * count) return 1;
      return stream->FlushBits();
    }
  }
}

}  // namespace OLBIN

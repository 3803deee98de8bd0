/*
 * Turns one coded sound frame at a time into interleaved samples, by byte differences, 16-bit
 * second differences or lossy transform blocks, as the sound information selects. The lossy route
 * first reads the side records and quantised values of the whole frame, then rebuilds the signal
 * by walking both lists with cursors. The parsing and rebuilding loops must therefore visit
 * blocks, channels and sub-blocks in the same order. Initialize has to accept the sound
 * information before frames can be decoded. Huffman trees and OLBIN models live on between frames,
 * so frames without the key flag depend on an earlier key frame, whereas the lossy overlap starts
 * afresh in each frame.
 */
#include "common/movenagl/codec/mgl_sound_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/codec/transform_kernels.h"
#include "common/movenagl/codec/zph_sample_kernels.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLSoundDecoder, "OLBIN::MGLSoundDecoder", BSLObject)

namespace OLBIN {

namespace {

// n bits, or false when the stream could not supply all of them.
bool ReadField(MGLDecodeBitStream *stream, uint32_t n, uint32_t *value) {
  uint32_t missing = 0;
  *value = stream->ReadBitsPadded(n, &missing);
  return missing == 0;
}

}  // namespace

MGLSoundDecoder::MGLSoundDecoder() = default;

MGLSoundDecoder::~MGLSoundDecoder() { ReleaseBuffers(); }

// Returns 0 on acceptance and 1 on refusal. It may be called again for another format, since the
// old buffers go first.
int32_t MGLSoundDecoder::Initialize(const ZPHSoundInfo &info) {
  ReleaseBuffers();
  // Stored even when refused, so that DecodeFrame's own test of info_ turns frames away
  // afterwards.
  info_ = info;
  if (!IsZPHSoundInfoAccepted(info)) return 1;
  if (IsZPHLossy(info)) {
    const size_t n = size_t{1} << info.transformDegree;
    const size_t cn = n * info.channelCount;
    a_.assign(cn, 0.0f);
    b_.assign(cn, 0.0f);
    y_.assign(cn, 0.0f);
    overlap_.assign(cn, 0.0f);
    t_.assign(cn, 0.0f);  // one scratch per channel: a pair's two channels transform side by side
    // One row is enough for two channels: a pair shares each record, and separate channels are
    // dequantised one after the other.
    w_.assign(n, 0.0f);
    curveValid_ = false;
    tables_ = ZPHBandTables{};
    tables_.SetDegree(info.transformDegree);
  }
  return 0;
}

// Swapping with an empty vector gives the storage back, which clear() would not do. The curve flag
// must fall too, because the row it vouches for is gone.
void MGLSoundDecoder::ReleaseBuffers() {
  for (auto *v : {&a_, &b_, &y_, &t_, &w_, &overlap_}) std::vector<float>().swap(*v);
  curveValid_ = false;
  std::vector<int16_t>().swap(values_);
  std::vector<uint8_t>().swap(bytes_);
  std::vector<uint8_t>().swap(codes_);
  std::vector<Record>().swap(side_);
}

int32_t MGLSoundDecoder::DecodeFrame(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, void *out) {
  if (stream == nullptr || !IsZPHSoundInfoAccepted(info_)) return 1;
  // Bounds the buffer sizes derived from the header before anything is allocated or read.
  if (header.sampleCount > maxFrameSamples_) return 1;
  // A frame's code begins at the stream's current source position: nothing left over from
  // an earlier frame is read.
  stream->Clear();
  // Every check comes before the first sample is written, so a refused frame leaves `out`
  // as it was and an accepted one is written straight into it.
  if (IsZPHLossy(info_)) {
    // The work rows are sized and released together, so an empty t_ stands for all of them being
    // absent.
    if (t_.empty()) return 1;
    return DecodeLossy(stream, header, IsZPHPair(info_), static_cast<int16_t *>(out));
  }
  if (info_.bitsPerSample == 16) return DecodeLosslessWords(stream, header, static_cast<uint8_t *>(out));
  return DecodeLosslessBytes(stream, header, static_cast<uint8_t *>(out));
}

// Attaches the decoder to this frame's stream. A key frame reads new trees; other frames reuse the
// ones in place and are refused until some key frame has supplied them.
bool MGLSoundDecoder::RestartHuffman(MGLDecodeBitStream *stream, const ZPHFrameHeader &header) {
  huffman_.Attach(stream);
  if ((header.flags & kZPHKeyFrame) != 0) {
    if (huffman_.PrepareHuffmanTrees(1) != 0) return false;
    huffmanReady_ = true;
  }
  return huffmanReady_;
}

// The coded bytes lie channel after channel, each a run of differences. A running sum modulo 256
// restores the samples and the output index interleaves them: differences 128, 2, 255 give 128,
// 130, 129.
int32_t MGLSoundDecoder::DecodeLosslessBytes(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, uint8_t *out) {
  const uint32_t s = header.sampleCount;
  const uint32_t c = info_.channelCount;
  const size_t count = size_t{s} * c;
  GrowBuffer(bytes_, count);
  if (!RestartHuffman(stream, header)) return 1;
  if (count != 0 && huffman_.DecodeHuffmanBytes(bytes_.data(), count) != count) return 1;
  for (uint32_t ch = 0; ch < c; ++ch) {
    uint8_t sum = 0;
    const uint8_t *run = bytes_.data() + size_t{ch} * s;
    for (uint32_t k = 0; k < s; ++k) {
      sum = static_cast<uint8_t>(sum + run[k]);
      out[size_t{k} * c + ch] = sum;
    }
  }
  return 0;
}

// Each channel holds s first bytes followed by s second bytes, and the two at the same position
// unfold into one value. Those values are second differences, so they are summed twice modulo
// 65536: 5, 0, -2 make s1 run 5, 5, 3 and s2 run 5, 10, 13.
int32_t MGLSoundDecoder::DecodeLosslessWords(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, uint8_t *out) {
  const uint32_t s = header.sampleCount;
  const uint32_t c = info_.channelCount;
  const size_t count = 2 * size_t{s} * c;
  GrowBuffer(bytes_, count);
  if (!RestartHuffman(stream, header)) return 1;
  if (count != 0 && huffman_.DecodeHuffmanBytes(bytes_.data(), count) != count) return 1;
  for (uint32_t ch = 0; ch < c; ++ch) {
    const uint8_t *run = bytes_.data() + 2 * size_t{ch} * s;
    uint16_t s1 = 0, s2 = 0;
    for (uint32_t k = 0; k < s; ++k) {
      s1 = static_cast<uint16_t>(s1 + static_cast<uint16_t>(UnfoldZPHValue(run[k], run[s + k])));
      s2 = static_cast<uint16_t>(s2 + s1);
      // Copied bytewise because `out` is a byte pointer with no promise of 16-bit alignment.
      std::memcpy(out + 2 * (size_t{k} * c + ch), &s2, 2);
    }
  }
  return 0;
}

// A code splits a block into 1 << code sub-blocks. Each run of equal codes has one record per
// sub-block plus a closing record, which comes just before the next run or after the last block.
// Codes 0, 0, 1 on one channel thus give 1 + 1 + (1 + 2) + 1 = 6 records.
bool MGLSoundDecoder::ReadSideInfo(MGLDecodeBitStream *stream, uint64_t blocks, bool pair) {
  const uint32_t channels = pair ? 1 : info_.channelCount;
  codes_.assign(blocks * channels, 0);
  side_.clear();
  // No real code equals -1, so block 0 counts as a change and opens a run; the b > 0 test keeps it
  // from reading a closing record.
  int32_t previous[2] = {-1, -1};
  auto readRecord = [&](uint32_t angleBits) {
    uint32_t angle = 0, weight = 0, scale = 0;
    if (angleBits != 0 && !ReadField(stream, angleBits, &angle)) return false;
    if (!ReadField(stream, 32, &weight) || !ReadField(stream, 16, &scale)) return false;
    // A scale of 0 would make the last weight infinite: such frames are refused.
    if (scale == 0) return false;
    side_.push_back({weight, static_cast<uint16_t>(scale), static_cast<uint8_t>(angle)});
    return true;
  };
  for (uint64_t b = 0; b < blocks; ++b) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      uint32_t code = 0;
      if (!ReadField(stream, 2, &code)) return false;
      // Eight sub-blocks are never written, and their degree can fall below the bands' range.
      if (code == 3) return false;
      codes_[b * channels + ch] = static_cast<uint8_t>(code);
      const bool changed = static_cast<int32_t>(code) != previous[ch];
      if (b > 0 && changed && !readRecord(pair ? 2 : 0)) return false;
      for (uint32_t sub = 0; sub < (1u << code); ++sub) {
        // In a pair, opening and closing records carry one 2-bit angle. The full records carry
        // two, the even positions' angle in the high bits and the odd positions' in the low bits.
        if (!readRecord(pair ? (sub == 0 && changed ? 2 : 4) : 0)) return false;
      }
      previous[ch] = static_cast<int32_t>(code);
    }
  }
  // An empty frame has no side information at all: there is nothing to close.
  for (uint32_t ch = 0; ch < channels && blocks != 0; ++ch) {
    if (!readRecord(pair ? 2 : 0)) return false;
  }
  return true;
}

// Yields exactly `count` values or fails. The gamma coder starts anew in each frame, while the
// other two need trees or models from a key frame.
bool MGLSoundDecoder::DecodeValues(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, uint64_t count,
                                   uint64_t runLength) {
  GrowBuffer(values_, count);
  const bool key = (header.flags & kZPHKeyFrame) != 0;
  switch (info_.architecture) {
    case kZPHGamma: {
      MGLGammaDecodeContext gamma(stream);
      gamma.BeginGammaBlock();
      return count == 0 || gamma.DecodeGammaWords(values_.data(), count) == count;
    }
    case kZPHOLBIN:
      olbin_.Attach(stream);
      if (key) {
        if (olbin_.PrepareToDecode() != 0) return false;
      } else {
        if (!olbin_.HasModels()) return false;
        // Restarts only the code; the models checked above stay in use.
        olbin_.RestartCode();
      }
      return count == 0 || olbin_.DecodeWords(values_.data(), count) == count;
    default: {
      GrowBuffer(bytes_, 2 * count);
      // Comes before the empty test, so a key frame without samples still supplies its trees to
      // later frames.
      if (!RestartHuffman(stream, header)) return false;
      if (count == 0) return true;
      if (huffman_.DecodeHuffmanBytes(bytes_.data(), 2 * count) != 2 * count) return false;
      // Position i x runs + r of each half holds value r x runLength + i.
      UnfoldZPHRuns(bytes_.data(), bytes_.data() + count, count / runLength, runLength, values_.data());
      return true;
    }
  }
}

int32_t MGLSoundDecoder::DecodeLossy(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, bool pair, int16_t *out) {
  const uint32_t c = info_.channelCount;
  const uint64_t n = uint64_t{1} << info_.transformDegree;
  const uint64_t s = header.sampleCount;
  // Rounds up to whole blocks: 2500 samples with n = 1024 give 3 blocks and 3072 values per
  // channel. The surplus 572 samples are dropped on output.
  const uint64_t blocks = (s + n - 1) / n;
  const uint64_t padded = blocks * n;
  if (stream->ReadBit() != 0) return 1;
  if (!ReadSideInfo(stream, blocks, pair)) return 1;
  if (stream->ReadBit() != 0) return 1;
  if (!DecodeValues(stream, header, padded * c, pair ? 2 * n : n)) return 1;
  // The final closing needs a previous code. With no blocks it would still be -1 and give a degree
  // above the top one.
  if (blocks == 0) return 0;
  sideCursor_ = 0;
  valueCursor_ = 0;
  std::fill(overlap_.begin(), overlap_.end(), 0.0f);
  if (pair) {
    ReconstructPair(blocks, static_cast<uint32_t>(s), out);
  } else {
    ReconstructChannels(blocks, static_cast<uint32_t>(s), out);
  }
  return 0;
}

// Keeps the last curve, keyed by everything it is built from: degree, weight and scale. The
// returned row is overwritten when a later call needs a different curve.
const float *MGLSoundDecoder::CurveOf(const Record &record) {
  float *w = w_.data();
  if (!curveValid_ || curveDegree_ != tables_.degree || curveWeight_ != record.weight || curveScale_ != record.scale) {
    BuildZPHReciprocalCurve(w, tables_, record.weight, record.scale);
    curveValid_ = true;
    curveDegree_ = tables_.degree;
    curveWeight_ = record.weight;
    curveScale_ = record.scale;
  }
  return w;
}

// Opening and closing records take n / 2 values, the others n. A run's two halves make up one full
// sub-block, so the cursor ends exactly at the frame's value count. The factor for n = 512 and a
// record scale of 16 is sqrt(1/256) x 16 = 1.
void MGLSoundDecoder::Dequantize(float *out, bool oddOnly, const Record &record) {
  const uint32_t n = tables_.n;
  const float *w = CurveOf(record);
  const double scale = std::sqrt(2.0 / n) * record.scale;
  const int16_t *in = values_.data() + valueCursor_;
  if (oddOnly) {
    valueCursor_ += n / 2;
    ScaleZPHOddValues(in, w, scale, n / 2, out);
  } else {
    valueCursor_ += n;
    ScaleZPHValues(in, w, scale, n, out);
  }
}

// The two channels' values lie side by side in the list, and the results go to out and out + n,
// with n the current sub-block length rather than the block length.
void MGLSoundDecoder::DequantizePair(float *out, bool oddOnly, const Record &record, int32_t evenAngle, int32_t oddAngle) {
  const uint32_t n = tables_.n;
  const float *w = CurveOf(record);
  const double scale = std::sqrt(2.0 / n) * record.scale;
  const int16_t *in = values_.data() + valueCursor_;
  if (oddOnly) {
    // The odd-only records of a pair turn every position by the same angle.
    valueCursor_ += n;
    ScaleZPHOddPairValues(in, in + n / 2, w, scale, n / 2, evenAngle, out, out + n);
  } else {
    valueCursor_ += 2 * size_t{n};
    ScaleZPHPairValues(in, in + n, w, scale, n, evenAngle, oddAngle, out, out + n);
  }
}

void MGLSoundDecoder::Pairing(float *e) const {
  for (uint32_t j = 0; j < tables_.n / 2; ++j) {
    const float x = e[2 * j], y = e[2 * j + 1];
    e[2 * j] = (x + y) * 0.5f;
    e[2 * j + 1] = (x - y) * 0.5f;
  }
}

// Opens a run. Only the odd positions carry information, so each is copied to its even neighbour;
// Pairing then turns v, v into v, 0. No samples come out until the next sub-block or the closing.
void MGLSoundDecoder::AfterFirst(float *overlap) {
  RotateZPHCascadeInverse(overlap, *tables_.rotation, tables_.degree);
  for (uint32_t j = 0; j < tables_.n / 2; ++j) overlap[2 * j] = overlap[2 * j + 1];
  Pairing(overlap);
}

// Stops short of the inverse transform so that the pair route can prepare both channels and
// transform them together.
void MGLSoundDecoder::PrepareNormal(float *block, float *overlap, float *t) {
  const uint32_t n = tables_.n;
  RotateZPHCascadeInverse(block, *tables_.rotation, tables_.degree);
  OverlapZPHPairs(block, overlap, t, n);
}

// Ends a run from half a sub-block. With v at the odd position, -v, v pairs to 0, -v, so an
// overlap of 5 and v = 2 give 3 and 7. The overlap is only read, as nothing follows in this run.
void MGLSoundDecoder::PrepareClosing(float *block, const float *overlap, float *t) {
  const uint32_t n = tables_.n;
  RotateZPHCascadeInverse(block, *tables_.rotation, tables_.degree);
  for (uint32_t j = 0; j < n / 2; ++j) block[2 * j] = -block[2 * j + 1];
  Pairing(block);
  for (uint32_t j = 0; j < n / 2; ++j) {
    t[2 * j] = overlap[2 * j] + block[2 * j + 1];
    t[2 * j + 1] = overlap[2 * j] - block[2 * j + 1];
  }
}

void MGLSoundDecoder::AfterNormal(float *block, float *overlap, float *y) {
  PrepareNormal(block, overlap, t_.data());
  InverseDCT(y, t_.data(), 1, block, tables_.degree);
}

void MGLSoundDecoder::AfterClosing(float *block, float *overlap, float *y) {
  PrepareClosing(block, overlap, t_.data());
  InverseDCT(y, t_.data(), 1, block, tables_.degree);
}

// Cuts the last sub-block to what the frame still wants and returns the number written, by which
// the caller must advance.
uint32_t MGLSoundDecoder::WriteSamples(int16_t *out, uint32_t step, uint32_t remaining, const float *y) const {
  const uint32_t count = std::min(remaining, tables_.n);
  RoundToSamples(y, count, out, step);
  return count;
}

void MGLSoundDecoder::ReconstructChannels(uint64_t blocks, uint32_t samples, int16_t *pcm) {
  const uint32_t c = info_.channelCount;
  const uint32_t top = info_.transformDegree;
  const size_t n = size_t{1} << top;
  struct Channel {
    int32_t previous = -1;
    int16_t *out;
    uint32_t remaining;
  } channels[2];
  for (uint32_t ch = 0; ch < c; ++ch) channels[ch] = {-1, pcm + ch, samples};
  float *b = b_.data();
  float *y = y_.data();
  // Uses the degree of the run that ends, so it must run before `previous` takes the new code and
  // before the opening overwrites the overlap.
  auto closing = [&](uint32_t ch) {
    Channel &state = channels[ch];
    tables_.SetDegree(top - static_cast<uint32_t>(state.previous));
    Dequantize(b, true, NextRecord());
    AfterClosing(b, overlap_.data() + ch * n, y);
    const uint32_t written = WriteSamples(state.out, c, state.remaining, y);
    state.out += size_t{written} * c;
    state.remaining -= written;
  };
  for (uint64_t block = 0; block < blocks; ++block) {
    for (uint32_t ch = 0; ch < c; ++ch) {
      Channel &state = channels[ch];
      const int32_t code = codes_[block * c + ch];
      bool first = false;
      if (code != state.previous) {
        if (block > 0) closing(ch);
        state.previous = code;
        first = true;
      }
      tables_.SetDegree(top - static_cast<uint32_t>(code));
      // Rows are spaced by the full block length because the channels may use different degrees at
      // the same time.
      float *overlap = overlap_.data() + ch * n;
      for (uint32_t sub = 0; sub < (1u << code); ++sub) {
        if (first) {
          Dequantize(overlap, true, NextRecord());
          AfterFirst(overlap);
          first = false;
          continue;
        }
        Dequantize(b, false, NextRecord());
        AfterNormal(b, overlap, y);
        const uint32_t written = WriteSamples(state.out, c, state.remaining, y);
        state.out += size_t{written} * c;
        state.remaining -= written;
      }
    }
  }
  // Each channel still owes its last sub-block, in the order in which ReadSideInfo read the final
  // records.
  for (uint32_t ch = 0; ch < c; ++ch) closing(ch);
}

void MGLSoundDecoder::ReconstructPair(uint64_t blocks, uint32_t samples, int16_t *out) {
  const uint32_t top = info_.transformDegree;
  uint32_t remaining = samples;
  int32_t previous = -1;
  float *b = b_.data();
  float *y = y_.data();
  float *g = overlap_.data();
  float *t = t_.data();
  auto writeBoth = [&]() {
    const uint32_t f = tables_.n;
    const uint32_t written = std::min(remaining, f);
    RoundToSamplePairs(y, y + f, written, out);
    out += 2 * size_t{written};
    remaining -= written;
  };
  auto closing = [&]() {
    tables_.SetDegree(top - static_cast<uint32_t>(previous));
    // Both channels share one code, so their rows can sit f apart. A change of f does no harm,
    // since the opening refills both overlap rows.
    const uint32_t f = tables_.n;
    const Record record = NextRecord();
    DequantizePair(b, true, record, record.angle & 3, record.angle & 3);
    PrepareClosing(b, g, t);
    PrepareClosing(b + f, g + f, t + f);
    InverseDCTPair(y, t, b, y + f, t + f, b + f, tables_.degree);
    writeBoth();
  };
  for (uint64_t block = 0; block < blocks; ++block) {
    const int32_t code = codes_[block];
    bool first = false;
    if (code != previous) {
      if (block > 0) closing();
      previous = code;
      first = true;
    }
    tables_.SetDegree(top - static_cast<uint32_t>(code));
    const uint32_t f = tables_.n;
    for (uint32_t sub = 0; sub < (1u << code); ++sub) {
      const Record record = NextRecord();
      if (first) {
        DequantizePair(g, true, record, record.angle & 3, record.angle & 3);
        AfterFirst(g);
        AfterFirst(g + f);
        first = false;
        continue;
      }
      DequantizePair(b, false, record, (record.angle >> 2) & 3, record.angle & 3);
      PrepareNormal(b, g, t);
      PrepareNormal(b + f, g + f, t + f);
      InverseDCTPair(y, t, b, y + f, t + f, b + f, tables_.degree);
      writeBoth();
    }
  }
  closing();
}

}  // namespace OLBIN

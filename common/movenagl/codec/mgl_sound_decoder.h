// Decoder of ZPH sound frames: lossless PCM (8 and 16 bits) and the lapped-transform lossy
// form, channels on their own or a two-channel rotated pair. The entropy models carry from
// frame to frame and restart on key frames; the transform state lives inside one frame.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/codec/frame_coding_contexts.h"
#include "common/movenagl/codec/zph_sound_tables.h"
#include "media/mgl_gamma_decode_context.h"
#include "media/mgl_media_format.h"

namespace OLBIN {

class MGLSoundDecoder : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSoundDecoder)

 public:
  MGLSoundDecoder();
  ~MGLSoundDecoder() override;

  // 0 when the record is accepted, 1 otherwise (the copy is kept either way).
  virtual int32_t Initialize(const ZPHSoundInfo &info);
  virtual void ReleaseBuffers();
  // Decodes one frame's coded data into header.sampleCount x channelCount interleaved samples
  // (16-bit, or bytes for 8-bit lossless streams). 0, or 1 with `out` untouched.
  virtual int32_t DecodeFrame(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, void *out);

  // Frames stating more samples per channel are refused before anything is allocated.
  void SetMaxFrameSamples(uint32_t samples) { maxFrameSamples_ = samples; }
  const ZPHSoundInfo &GetInfo() const { return info_; }

 private:
  struct Record {
    uint32_t weight;
    uint16_t scale;
    uint8_t angle;
  };

  int32_t DecodeLosslessBytes(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, uint8_t *out);
  int32_t DecodeLosslessWords(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, uint8_t *out);
  int32_t DecodeLossy(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, bool pair, int16_t *out);
  bool ReadSideInfo(MGLDecodeBitStream *stream, uint64_t blocks, bool pair);
  bool DecodeValues(MGLDecodeBitStream *stream, const ZPHFrameHeader &header, uint64_t count, uint64_t runLength);
  bool RestartHuffman(MGLDecodeBitStream *stream, const ZPHFrameHeader &header);
  void ReconstructChannels(uint64_t blocks, uint32_t samples, int16_t *out);
  void ReconstructPair(uint64_t blocks, uint32_t samples, int16_t *out);

  Record NextRecord() { return side_[sideCursor_++]; }
  // The next F (or F/2 at the odd positions, evens 0) values, dequantised into out.
  void Dequantize(float *out, bool oddOnly, const Record &record);
  // Both channels of a pair from one record into out and out + F, turned by the angles
  // (evenAngle at even positions, oddAngle at odd ones).
  void DequantizePair(float *out, bool oddOnly, const Record &record, int32_t evenAngle, int32_t oddAngle);
  // The reciprocal weight curve of the record at the current degree (W), rebuilt only when it
  // differs from the last one.
  const float *CurveOf(const Record &record);
  // The sub-block steps after dequantisation; block and y hold F floats, overlap F.
  void AfterFirst(float *overlap);
  void AfterNormal(float *block, float *overlap, float *y);
  void AfterClosing(float *block, float *overlap, float *y);
  // Their steps before the inverse transform, whose input they leave in t (F floats); the
  // transform then runs from t with the block as its scratch, which gives the values a copy
  // of t into the block would.
  void PrepareNormal(float *block, float *overlap, float *t);
  void PrepareClosing(float *block, const float *overlap, float *t);
  void Pairing(float *e) const;
  // min(remaining, F) samples of y, `step` apart; returns how many.
  uint32_t WriteSamples(int16_t *out, uint32_t step, uint32_t remaining, const float *y) const;

  ZPHSoundInfo info_{};
  uint32_t maxFrameSamples_ = kZPHDefaultMaxFrameSamples;
  ZPHBandTables tables_;
  // Transform work area (lossy): A, B, Y and T (C x N each), W (N), overlap G (C x N).
  std::vector<float> a_, b_, y_, t_, w_, overlap_;
  // What W holds: the reciprocal weight curve of this degree, weight code and scale code.
  bool curveValid_ = false;
  uint32_t curveDegree_ = 0, curveWeight_ = 0;
  uint16_t curveScale_ = 0;
  // Frame area: values in consumption order, the Huffman bytes, block codes and side records.
  std::vector<int16_t> values_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> codes_;
  std::vector<Record> side_;
  size_t sideCursor_ = 0;
  uint64_t valueCursor_ = 0;
  FrameHuffmanDecodeContext huffman_;
  FrameOLBINDecodeContext olbin_;
  bool huffmanReady_ = false;
};

}  // namespace OLBIN

// Encoder of OLB picture payloads: the lossless block coder with its per-block search of
// prediction, colour operation and sample order, the lossy transform coder with adaptive
// quantisation and rate control, and the analysis that turns movie pictures into difference
// pictures with motion vectors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/codec/olb_image_format.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_huffman_tree.h"
#include "media/mgl_symbol_model.h"

namespace OLBIN {

class MGLImageEncoder : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageEncoder)

 public:
  // The compression parameters, set by the owner before EncodeImage (72 bytes).
  struct Parameters {
    uint32_t flags = 0;  // bit 0: ask decoders for the half-pixel picture
    float lumaLow = 0.5f, chromaLow = 0.3f;
    float lumaMiddle = 0.25f, chromaMiddle = 0.2f;
    float lumaHigh = 0.25f, chromaHigh = 0.2f;
    int32_t lumaDeadZone = 0, chromaDeadZone = 0;
    int32_t lumaKept = 64, chromaKept = 64;
    uint32_t keyFrameThreshold = 288;  // read by the media writer
    float differenceScale = 1.0f;      // read by the media writer
    float secondDifferenceScale = 0.9f;
    uint64_t largestSize = 0;  // rate control, bytes
    uint64_t smallestSize = 0;
  };

  static_assert(sizeof(Parameters) == 72);

  // A picture the analysis reads or rewrites.
  struct Picture {
    MovenaGL::MGLImageBufferInfo info{};
    uint8_t *pixels = nullptr;
  };

  using SamplingFunction = void (MGLImageEncoder::*)(const uint8_t *source, uint8_t *samples);

  MGLImageEncoder();
  ~MGLImageEncoder() override;

  // 0 when the encoder is ready for the record, 1 when it is not supported.
  virtual int32_t Initialize(const MediaImageInfo &info);
  virtual void ReleaseBuffers();
  // Codes one picture (first line at `pixels`, lines in memory order) into the bit stream.
  // 0, 1 on failure, or OnEncodedBlock's non-zero value.
  virtual int32_t EncodeImage(const MovenaGL::MGLImageBufferInfo &buffer, const void *pixels, MGLEncodeBitStream *stream,
                              uint32_t flags);
  virtual int32_t OnEncodedBlock(uint32_t row, uint32_t column);
  virtual SamplingFunction GetSamplingFunction(uint32_t format, uint32_t depth, uint32_t flags);
  virtual SamplingFunction GetLossySamplingFunction(uint32_t format, uint32_t depth, uint32_t flags);

  // Difference-frame analysis (mgl_image_encoder_motion.cpp). AnalyzeMotion rewrites the
  // picture into halved differences and leaves modes and vectors for the next EncodeImage.
  int32_t AnalyzeMotion(Picture &picture, const Picture &first, uint32_t *measure, const Picture *second,
                        float *meanError = nullptr);
  static uint32_t MakeDifferencePicture(Picture &picture, const Picture &prediction);
  static void AveragePictures(Picture &out, const Picture &a, const Picture &b);
  static uint32_t MeasureBlockDifference(const Picture &a, const Picture &b);
  static uint64_t MeasureBlockVariance(const Picture &a, const Picture &b);
  // Matched block into `matched` (a 16 x 16 buffer of the picture's depth), vector in half
  // pixels.
  void SearchMotionVector(Picture &matched, const Picture &reference, const Picture &picture, int32_t x, int32_t y,
                          int8_t vector[2]) const;
  bool HasDifferenceState() const { return motionCount_ != 0; }
  // The last analysis's mode byte per macroblock and its four motion bytes (as written:
  // differenced against the left and upper neighbours).
  const std::vector<uint8_t> &GetMacroblockModes() const { return modes_; }
  const std::vector<int8_t> &GetMotionBytes() const { return motion_; }
  // Forgets the modes and vectors of the last analysis (the picture becomes a key frame).
  void DiscardDifferenceState() { motionCount_ = 0; }

  Parameters parameters;

 private:
  int32_t EncodeLossless(const MovenaGL::MGLImageBufferInfo &buffer, const uint8_t *pixels, MGLEncodeBitStream *stream,
                         uint32_t flags);
  int32_t InitializeLossy();
  int32_t EncodeLossy(const MovenaGL::MGLImageBufferInfo &buffer, const uint8_t *pixels, MGLEncodeBitStream *stream,
                      uint32_t flags);
  void BuildQuantizationTables(float scale);
  void QuantizeMacroblock(const float *coefficients, uint32_t flags, int8_t *exponents, int8_t *bytes) const;

  template <int Planes, int Bytes>
  void SampleBytes(const uint8_t *source, uint8_t *samples);
  void SampleBlock16(const uint8_t *source, uint8_t *samples);

  MediaImageInfo info_{};
  uint32_t planes_ = 0, side_ = 0, area_ = 0;
  uint32_t blocksAcross_ = 0, blocksDown_ = 0;
  // Current block.
  ptrdiff_t pitch_ = 0;
  uint32_t bytesPerPixel_ = 0;
  uint32_t visibleWidth_ = 0, visibleLines_ = 0;

  std::vector<uint8_t> left_, top_, samples_, work_, vertical_;
  std::vector<uint32_t> scanOrders_;
  std::unique_ptr<MGLHuffmanTree> operationTree_;
  std::unique_ptr<MGLSymbolModel> operationModel_;

  // Lossy (mgl_image_encoder_lossy.cpp).
  uint32_t sampling_ = 0, blocksPerMacroblock_ = 0;
  uint8_t tableBytes_[128] = {};
  float reciprocals_[128] = {};
  std::vector<float> grid_;         // 4 planes x 9 cells x 64
  std::vector<float> rowCarries_;   // 4 planes x 2 x 64
  std::vector<float> columnCarries_;  // macroblock columns x 4 planes x 2 x 64
  std::vector<float> saved_;        // per macroblock: blocks x 64 scaled coefficients
  std::vector<int8_t> exponents_;   // 2 per macroblock
  std::vector<int8_t> coefficients_;  // per macroblock: blocks x 64 interleaved
  uint32_t lossyTransformation_ = 0;  // of the picture being coded
  uint32_t lossyFlags_ = 0;

  // Difference-frame state.
  uint32_t motionCount_ = 0;
  std::vector<uint8_t> modes_;
  std::vector<int8_t> motion_;
  uint32_t referenceCount_ = 1;
  float meanError_ = 0.0f, largestError_ = 0.0f;
  uint32_t intraCount_ = 0;
};

}  // namespace OLBIN

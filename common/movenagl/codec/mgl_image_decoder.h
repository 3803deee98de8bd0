// Decoder of OLB picture payloads into a locked image buffer: the lossless block coder
// (transformation 0x03020000) and the lossy transform coder (transformations 1 and 5), with
// motion compensation of movie difference frames and parallel decoding of macroblock rows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/codec/olb_image_format.h"
#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_huffman_tree.h"
#include "media/mgl_symbol_model.h"

namespace MovenaGL {
struct MGLImageMemory;
}

namespace OLBIN {

class MGLHuffmanDecodeContext;
class MGLGammaDecodeContext;
struct LossyLineWorker;

class MGLImageDecoder : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageDecoder)

 public:
  using RestoreFunction = void (MGLImageDecoder::*)();
  // Copies `lines` pixel rows (buffer width pixels each) from the pixel rows into the output.
  using LossyRestoreFunction = void (MGLImageDecoder::*)(uint8_t *destination, ptrdiff_t pitch, const uint8_t *rows,
                                                         uint32_t lines) const;

  MGLImageDecoder();
  ~MGLImageDecoder() override;

  // 0 when the record is supported and its buffers are had, else 1.
  virtual int32_t Initialize(const MediaImageInfo &info);
  virtual void ReleaseBuffers();
  // Decodes one payload into the buffer (first line at `pixels`), arranging the line order.
  // 0, 1 on failure, or the value with which OnDecodedBlock stopped it.
  virtual int32_t DecodeFrame(const MovenaGL::MGLImageBufferInfo &buffer, void *pixels, MGLDecodeBitStream *stream,
                              uint32_t flags);
  // After each block (lossless) or macroblock row (lossy): {x, y, width, height} just
  // written. Non-zero stops the frame.
  virtual int32_t OnDecodedBlock(const MovenaGL::MGLRect &rect);
  virtual RestoreFunction GetRestoreFunction(uint32_t format, uint32_t depth, uint32_t flags);
  virtual LossyRestoreFunction GetLossyRestoreFunction(uint32_t format, uint32_t depth, uint32_t flags);

  // The two pipelines, for callers that arranged the line order (pitch may be negative).
  int32_t DecodeImage(const MovenaGL::MGLImageBufferInfo &buffer, void *pixels, MGLDecodeBitStream *stream,
                      uint32_t flags);
  int32_t DecodeLossyImage(const MovenaGL::MGLImageBufferInfo &buffer, void *pixels, MGLDecodeBitStream *stream,
                           uint32_t flags);

  void SetLimits(const OLBImageLimits &limits) { limits_ = limits; }
  const MediaImageInfo &GetInfo() const { return info_; }

  // Set by the caller before a difference frame. An unset first reference stands for a
  // snapshot of the output buffer as it was before the frame. The half-pixel target is
  // cleared after a frame that did not build the half-pixel picture.
  MovenaGL::MGLImageBufferInfo firstReference{};
  void *firstReferencePixels = nullptr;
  MovenaGL::MGLImageBufferInfo secondReference{};
  void *secondReferencePixels = nullptr;
  MovenaGL::MGLImageBufferInfo halfPixelTarget{};
  void *halfPixelTargetPixels = nullptr;

  // Threads that decode rows of lossy frames; Initialize asks the processor count.
  uint32_t GetWorkerCount() const { return static_cast<uint32_t>(workers_.size()); }

 private:
  friend struct LossyLineWorker;
  friend class LossyLineProcedure;

  // Lossless.
  int32_t InitializeLossless();
  void ReconstructBlock(uint32_t operation, uint32_t column);
  template <int Kind, bool Add>
  void RestoreBlock();

  // Lossy (mgl_image_decoder_lossy.cpp).
  int32_t InitializeLossy();
  bool PrepareMotion(const MovenaGL::MGLImageBufferInfo &buffer, const uint8_t *output, uint32_t flags);
  // The quantiser steps of every scale byte the frame uses, before its rows are decoded.
  void PrepareSteps();
  // Returns the blocks with a coefficient other than the first (bit j for block j) and, in
  // bits 16 and up, those with one outside the top-left 4 x 4 corner (bit 16 + j). `blocks`
  // must be all zero on entry (StoreMacroblock leaves them so): only the coefficients that
  // are not zero are written.
  uint32_t DequantizeMacroblock(const int8_t *coefficients, const int8_t *scales, int16_t *blocks) const;
  // Inverse lapped transforms of one macroblock's blocks (a transformation-2 frame; rows of
  // block transforms go through StoreRowMacroblock) and their samples into the planes (each
  // `width` wide and `lines` high) with the macroblock's corner at (x0, y0). Leaves `blocks`
  // all zero.
  void StoreMacroblock(int16_t *blocks, uint32_t column, uint8_t *samples, uint32_t width, uint32_t lines,
                       int32_t x0, int32_t y0);
  // The row targets of a transformation-1 frame, once its output is known.
  void PrepareRowTargets();
  // StoreMacroblock into DecodeRow's planes, macroblock column `column`.
  void StoreRowMacroblock(int16_t *blocks, uint32_t detailed, uint32_t column, uint8_t *samples) const;
  void PredictRow(uint32_t row, uint32_t *pixels) const;
  void ConvertRows(const uint8_t *samples, size_t planeSize, uint32_t *pixels, uint32_t lines) const;
  // Reconstruction of one transformation-1 row from its entries (LossyLineWorker's form) in
  // the worker's buffers, written out. When RowsConvertStraight, also a piece of the row: its
  // macroblock columns from `firstColumn` up to `endColumn`, from the first column's entries.
  void DecodeRow(LossyLineWorker &worker, const uint32_t *entries, ptrdiff_t pitch, uint32_t firstColumn = 0,
                 uint32_t endColumn = UINT32_MAX);
  // Whether a row's samples convert straight into the output's lines (a key frame of three
  // planes or more into four-byte pixels), column by column.
  bool RowsConvertStraight() const;
  // DequantizeMacroblock from a row's entries, from `*entry` on: the macroblock at column
  // `column`; *entry moves past its entries.
  uint32_t DequantizeRowMacroblock(const uint32_t *&entry, uint32_t column, const int8_t *scales, int16_t *blocks) const;
  void BuildHalfPixelPicture(const uint8_t *output, ptrdiff_t pitch, uint32_t format);
  template <int Kind>
  void RestoreLossyRows(uint8_t *destination, ptrdiff_t pitch, const uint8_t *rows, uint32_t lines) const;

  MediaImageInfo info_{};
  OLBImageLimits limits_;
  uint32_t planes_ = 0;
  uint32_t side_ = 0;  // block side N (lossy: 8)
  uint32_t area_ = 0;  // N x N
  uint32_t blocksAcross_ = 0, blocksDown_ = 0;

  // Output state of the block being written.
  uint8_t *destination_ = nullptr;
  ptrdiff_t pitch_ = 0;
  uint32_t bytesPerPixel_ = 0;
  uint32_t columns_ = 0, lines_ = 0;
  uint32_t outputFormat_ = 0;

  // Lossless working buffers.
  std::vector<uint8_t> operations_, left_, top_, block_, decoded_;
  std::vector<uint32_t> scanOrders_;  // 4 x C x A
  uint32_t planeOffset_[4] = {};      // where the restore reads plane k in the block buffer
  std::unique_ptr<MGLHuffmanTree> operationTree_;
  std::unique_ptr<MGLSymbolModel> operationModel_;

 public:
  // Lossy state, opaque outside the decoder's own files.
  struct LossyState;

 private:
  std::unique_ptr<LossyState> lossy_;
  std::vector<std::unique_ptr<LossyLineWorker>> workers_;
};

// Adds (or subtracts) the source pixels per byte, modulo 256, into the destination at
// (x, y), clipped to both buffers: all four bytes when both have 4 bytes per pixel, else
// the first three. 3 when either buffer has 2 bytes per pixel or fewer; the clipper's
// non-zero result when nothing is left; else 0.
int32_t AddImageBuffer(MovenaGL::MGLImageMemory *destination, const MovenaGL::MGLImageMemory *source, int32_t x,
                       int32_t y, const MovenaGL::MGLRect *rect);
int32_t SubtractImageBuffer(MovenaGL::MGLImageMemory *destination, const MovenaGL::MGLImageMemory *source, int32_t x,
                            int32_t y, const MovenaGL::MGLRect *rect);

}  // namespace OLBIN

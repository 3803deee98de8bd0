// The encoding side of the OLBIN adaptive arithmetic coder, with carry propagation: the code
// bits just above the interval stay in a pending word, and a 0 followed by a run of 1s is held
// back from the bit stream until no carry can reach it any more.
#pragma once

#include <cstdint>
#include <memory>

#include "media/mgl_coding_context.h"
#include "media/mgl_symbol_model.h"

namespace OLBIN {

class MGLOLBINEncodeContext : public MGLAbstractEncodeContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLOLBINEncodeContext)

 public:
  static constexpr uint32_t kModelCount = 257;

  explicit MGLOLBINEncodeContext(MGLEncodeBitStream *bitStream);
  ~MGLOLBINEncodeContext() override;

  // Resets every model and the interval; once before each coded block. 0, or 1 when the
  // models cannot be allocated.
  virtual int32_t PrepareToEncode();

  // Codes entry `index` of the model, whose predecessors' occurrences sum to `cumulative`,
  // then counts it in the model.
  void EncodeModelSymbol(MGLSymbolModel *model, uint32_t index, uint32_t cumulative);

  // The byte form; returns count (failures of the bit stream surface at Flush).
  uint64_t Write(const void *buffer, uint64_t count) override;
  uint64_t EncodeBytes(const void *buffer, uint64_t count) { return MGLOLBINEncodeContext::Write(buffer, count); }
  // The word form; returns count.
  uint64_t EncodeWords(const int16_t *buffer, uint64_t count);

  // Ends the block: releases what is held, writes the pending word and the low end, and
  // flushes the bit stream. 0, or 1 when the output failed at any point of the block.
  int32_t Flush() override;

  MGLSymbolModel *GetModel(uint32_t index) { return table_ ? &table_[index] : nullptr; }
  MGLSymbolModel *GetLowByteModel() { return singles_ ? &singles_[0] : nullptr; }
  MGLSymbolModel *GetHighByteModel() { return singles_ ? &singles_[1] : nullptr; }
  MGLSymbolModel *GetZeroRunModel() { return singles_ ? &singles_[2] : nullptr; }

 protected:
  bool PrepareSingleModels();
  void StartCode();
  // Codes `symbol` (present in the model) and counts it.
  void EncodeSymbolOf(MGLSymbolModel *model, int32_t symbol);
  // Writes count copies of bit, at most 16 at a time.
  void WriteRun(uint32_t bit, uint64_t count);
  // Writes the held-back 0 and its 1s, if any, and holds nothing.
  void ReleaseHeld();

  uint32_t low_ = 0;
  uint32_t augend_ = 0xFFFF;
  uint32_t pending_ = 0;
  int64_t held_ = -1;  // -1: nothing held; else a 0 and this many 1s are held back
  std::unique_ptr<MGLSymbolModel[]> table_;
  std::unique_ptr<MGLSymbolModel[]> singles_;  // low byte, high byte, zero run
  uint32_t current_ = 0;
};

}  // namespace OLBIN

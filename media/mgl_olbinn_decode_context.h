// The decoding side of OLBINN, the engine's general-purpose byte compressor: context models
// chosen by up to four previous bytes (grown while decoding), an escape to an order-0 root
// model, and phrases copied from a 64 KiB window of recent output.
#pragma once

#include <cstdint>
#include <memory>

#include "media/mgl_olbin_decode_context.h"
#include "media/olbinn_history.h"

namespace OLBIN {

class MGLOLBINNDecodeContext : public MGLOLBINDecodeContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLOLBINNDecodeContext)

 public:
  explicit MGLOLBINNDecodeContext(MGLDecodeBitStream *bitStream);
  ~MGLOLBINNDecodeContext() override;

  // Resets the tree, window and models and reads the first code word; once before each
  // independently coded block. 0, or 1 when memory is short.
  int32_t PrepareToDecode() override;

  // Decoded bytes: count, fewer when the code ended or failed, 0 once the end was reached.
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t DecodeBytes(void *buffer, uint64_t count) { return MGLOLBINNDecodeContext::Read(buffer, count); }

  bool HasEnded() const { return ended_; }
  uint32_t GetNodeCount() const { return history_ ? history_->nodeCount : 0; }

 private:
  // The base's single models serve as the reference-length, phrase and run-length models.
  MGLSymbolModel *ReferenceLengthModel() { return GetLowByteModel(); }
  MGLSymbolModel *PhraseModel() { return GetHighByteModel(); }
  MGLSymbolModel *RunLengthModel() { return GetZeroRunModel(); }

  std::unique_ptr<OLBINNHistory> history_;
  int32_t phraseRemaining_ = 0;
  int32_t copyPosition_ = 0;  // -1: repeat the last byte
  bool ended_ = false;
};

}  // namespace OLBIN

// The encoding side of OLBINN. At each position it weighs a literal against a repeat of the
// last byte and against a back reference to an earlier occurrence of the last byte, by
// estimated whole-bit costs under the current models.
#pragma once

#include <cstdint>
#include <memory>

#include "media/mgl_olbin_encode_context.h"
#include "media/olbinn_history.h"

namespace OLBIN {

class MGLOLBINNEncodeContext : public MGLOLBINEncodeContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLOLBINNEncodeContext)

 public:
  static constexpr uint32_t kBackReferences = 0x1;  // phrases copied from earlier occurrences
  static constexpr uint32_t kRepeats = 0x2;         // runs of the last byte

  explicit MGLOLBINNEncodeContext(MGLEncodeBitStream *bitStream);
  ~MGLOLBINNEncodeContext() override;

  // Resets everything for a new block and keeps the phrase flags. 0, or 1 when memory is short.
  int32_t PrepareToEncode(uint32_t flags);
  // The engine's usual block: back references on, repeats off.
  int32_t PrepareToEncode() override { return PrepareToEncode(kBackReferences); }

  // Returns count; output failures surface at Flush.
  uint64_t Write(const void *buffer, uint64_t count) override;
  uint64_t EncodeBytes(const void *buffer, uint64_t count) { return MGLOLBINNEncodeContext::Write(buffer, count); }

  uint32_t GetNodeCount() const { return history_ ? history_->nodeCount : 0; }

 private:
  MGLSymbolModel *ReferenceLengthModel() { return GetLowByteModel(); }
  MGLSymbolModel *PhraseModel() { return GetHighByteModel(); }
  MGLSymbolModel *RunLengthModel() { return GetZeroRunModel(); }

  // Bits of an escape from `model` to a phrase: its own escape, and the root's when it is not
  // the root.
  uint32_t EscapeCost(const MGLSymbolModel *model) const;
  // Bits the bytes would cost as literals, counted until `limit` is reached.
  uint64_t LiteralCost(const uint8_t *bytes, uint32_t n, uint64_t limit) const;

  std::unique_ptr<OLBINNHistory> history_;
  uint32_t flags_ = kBackReferences;
};

}  // namespace OLBIN

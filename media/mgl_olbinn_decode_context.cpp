/*
 * Rebuilds bytes from a code that mixes literals with phrases repeated from recent output. For
 * each step Read picks a model from the history, decodes a symbol and either emits a byte, which
 * also updates the history and tree, or sets up a phrase that the top of the loop then copies.
 * Phrase state lives in members, so a phrase may continue in the next call. Models have to change
 * in step with the encoder's, or later symbols decode wrongly.
 */
#include "media/mgl_olbinn_decode_context.h"

#include <new>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLOLBINNDecodeContext, "MGLOLBINNDecodeContext",
                            OLBIN::MGLOLBINDecodeContext)

namespace OLBIN {

MGLOLBINNDecodeContext::MGLOLBINNDecodeContext(MGLDecodeBitStream *bitStream)
    : MGLOLBINDecodeContext(bitStream) {}

MGLOLBINNDecodeContext::~MGLOLBINNDecodeContext() = default;

int32_t MGLOLBINNDecodeContext::PrepareToDecode() {
  if (!history_) history_.reset(new (std::nothrow) OLBINNHistory);
  // The base's table of byte models is not allocated here; only its three single models are used.
  if (!history_ || !PrepareSingleModels()) return 1;
  history_->Reset();
  StartCode();
  phraseRemaining_ = 0;
  copyPosition_ = 0;
  ended_ = false;
  return 0;
}

uint64_t MGLOLBINNDecodeContext::Read(void *buffer, uint64_t count) {
  if (count == 0 || ended_ || !history_ || !singles_ || bitStream_ == nullptr) return 0;
  OLBINNHistory &h = *history_;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t produced = 0;
  while (produced < count) {
    if (phraseRemaining_ > 0) {
      const uint64_t wanted = count - produced;
      // A phrase longer than the space left is split: with 10 bytes due and room for 4, this call
      // copies 4 and the next starts with the other 6.
      const uint32_t n = static_cast<uint64_t>(phraseRemaining_) < wanted
                             ? static_cast<uint32_t>(phraseRemaining_)
                             : static_cast<uint32_t>(wanted);
      if (copyPosition_ < 0) {
        h.RepeatLast(n, out + produced);
      } else {
        copyPosition_ = static_cast<int32_t>(h.CopyPhrase(static_cast<uint32_t>(copyPosition_), n, out + produced));
      }
      produced += n;
      phraseRemaining_ -= static_cast<int32_t>(n);
      continue;
    }

    uint32_t depth = 0;
    MGLSymbolModel *model = h.Select(&depth);
    const int32_t index = DecodeModelSymbol(model);
    if (index < 0) break;
    int16_t symbol = model->entries[index].symbol;
    model->CountSymbol(static_cast<uint32_t>(index));
    if (symbol == MGLSymbolModel::kEscape && model != &h.root) {
      const int32_t rootIndex = DecodeModelSymbol(&h.root);
      if (rootIndex < 0) break;
      symbol = h.root.entries[rootIndex].symbol;
      h.root.CountSymbol(static_cast<uint32_t>(rootIndex));
      // The byte was new to this context, so it is added for next time; a root escape announces a
      // phrase and is not added.
      if (symbol != MGLSymbolModel::kEscape) model->Append(symbol);
    }
    if (symbol != MGLSymbolModel::kEscape) {
      const auto byte = static_cast<uint8_t>(symbol);
      out[produced++] = byte;
      h.Record(byte);
      h.Grow(model, depth, byte);
      continue;
    }

    // An escape from the root starts a phrase; an escape in the phrase model ends the data.
    MGLSymbolModel *phrase = PhraseModel();
    const int32_t phraseIndex = DecodeModelSymbol(phrase);
    // The index is tested first, since a failed decode gives -1, which must not index the entries.
    if (phraseIndex < 0 || phrase->entries[phraseIndex].symbol == MGLSymbolModel::kEscape) {
      ended_ = true;
      break;
    }
    const int32_t t = phrase->entries[phraseIndex].symbol;
    phrase->CountSymbol(static_cast<uint32_t>(phraseIndex));
    MGLSymbolModel *lengths = t != 0 ? ReferenceLengthModel() : RunLengthModel();
    const int32_t lengthIndex = DecodeModelSymbol(lengths);
    if (lengthIndex < 0 || lengths->entries[lengthIndex].symbol == MGLSymbolModel::kEscape) break;
    phraseRemaining_ = lengths->entries[lengthIndex].symbol;
    lengths->CountSymbol(static_cast<uint32_t>(lengthIndex));
    if (t == 0) {
      copyPosition_ = -1;
    } else {
      // t picks an earlier place where the last byte occurred, and the copy starts just after it;
      // the mask wraps the end of the window to 0.
      const uint32_t position = h.PositionOf(h.LastByte(), static_cast<uint32_t>(t));
      copyPosition_ = static_cast<int32_t>((position + 1) & OLBINNHistory::kWindowMask);
    }
  }
  return produced;
}

}  // namespace OLBIN

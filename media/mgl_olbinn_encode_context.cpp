/*
 * Compresses bytes by choosing, at each position, between a literal and a phrase that repeats the
 * last byte or copies from the window. Write finds the longest candidates, prices them with the
 * models as they stand, and codes the cheaper choice through the base class. Each choice is
 * spelled out in the symbols, so the search can change without the decoder knowing, but the order
 * of symbols and model updates cannot. PrepareToEncode has to succeed before Write, which
 * otherwise returns 0.
 */
#include "media/mgl_olbinn_encode_context.h"

#include <new>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLOLBINNEncodeContext, "OLBIN::MGLOLBINNEncodeContext",
                            OLBIN::MGLOLBINEncodeContext)

namespace OLBIN {

namespace {

constexpr uint64_t kUnlimited = UINT64_MAX / 4;

uint32_t CostOf(const MGLSymbolModel *model, int32_t symbol) {
  uint32_t cumulative = 0;
  const int32_t index = model->FindSymbol(symbol, &cumulative);
  // A symbol the model lacks is charged a flat 32 instead of failing.
  return index >= 0 ? model->Cost(static_cast<uint32_t>(index)) : 32;
}

}  // namespace

MGLOLBINNEncodeContext::MGLOLBINNEncodeContext(MGLEncodeBitStream *bitStream)
    : MGLOLBINEncodeContext(bitStream) {}

MGLOLBINNEncodeContext::~MGLOLBINNEncodeContext() = default;

int32_t MGLOLBINNEncodeContext::PrepareToEncode(uint32_t flags) {
  if (!history_) history_.reset(new (std::nothrow) OLBINNHistory);
  if (!history_ || !PrepareSingleModels()) return 1;
  history_->Reset();
  StartCode();
  flags_ = flags;
  return 0;
}

uint32_t MGLOLBINNEncodeContext::EscapeCost(const MGLSymbolModel *model) const {
  uint32_t cost = CostOf(model, MGLSymbolModel::kEscape);
  if (model != &history_->root) cost += CostOf(&history_->root, MGLSymbolModel::kEscape);
  return cost;
}

uint64_t MGLOLBINNEncodeContext::LiteralCost(const uint8_t *bytes, uint32_t n, uint64_t limit) const {
  OLBINNHistory &h = *history_;
  // Works on a copy of the last four bytes, so pricing leaves the real context alone. The models
  // are not updated between bytes, which makes the result an estimate.
  uint8_t ring[4] = {h.ring[0], h.ring[1], h.ring[2], h.ring[3]};
  uint32_t ringIndex = h.ringIndex;
  uint64_t cost = 0;
  // Stops once the limit is reached, as the caller only asks whether literals cost at least that
  // much.
  for (uint32_t i = 0; i < n && cost < limit; ++i) {
    uint32_t depth = 0;
    const MGLSymbolModel *model = h.Select(ring, ringIndex, &depth);
    uint32_t cumulative = 0;
    const int32_t index = model->FindSymbol(bytes[i], &cumulative);
    if (index >= 0) {
      cost += model->Cost(static_cast<uint32_t>(index));
    } else {
      cost += EscapeCost(model) + CostOf(&h.root, bytes[i]);
    }
    ring[ringIndex] = bytes[i];
    ringIndex = (ringIndex + 1) & 3;
  }
  return cost;
}

uint64_t MGLOLBINNEncodeContext::Write(const void *buffer, uint64_t count) {
  if (!history_ || !singles_ || bitStream_ == nullptr) return 0;
  OLBINNHistory &h = *history_;
  const auto *in = static_cast<const uint8_t *>(buffer);
  uint64_t i = 0;
  while (i < count) {
    uint32_t depth = 0;
    MGLSymbolModel *model = h.Select(&depth);
    const uint8_t last = h.LastByte();
    const uint64_t rest = count - i;
    const uint32_t maxLength = rest < 255 ? static_cast<uint32_t>(rest) : 255;
    const uint8_t *ahead = in + i;

    uint32_t repeat = 0;
    if (flags_ & kRepeats) {
      while (repeat < maxLength && ahead[repeat] == last) ++repeat;
    }
    uint32_t bestLength = 0;
    uint32_t bestT = 0;
    if (flags_ & kBackReferences) {
      for (uint32_t t = 1; t <= 255; ++t) {
        const uint32_t p = h.PositionOf(last, t);
        if (h.window[p] != last) break;
        // Only bytes already in the window may be matched: with windowPosition 100 and p 90, at
        // most 9 bytes, 91 to 99, are usable.
        uint32_t usable = (h.windowPosition - p - 1) & OLBINNHistory::kWindowMask;
        if (usable > maxLength) usable = maxLength;
        // A candidate that cannot beat the best is skipped, and on equal lengths the smaller t
        // stays.
        if (usable <= bestLength) continue;
        uint32_t length = 0;
        uint32_t q = (p + 1) & OLBINNHistory::kWindowMask;
        while (length < usable && ahead[length] == h.window[q]) {
          ++length;
          q = (q + 1) & OLBINNHistory::kWindowMask;
        }
        if (length > bestLength) {
          bestLength = length;
          bestT = t;
        }
      }
    }

    bool phrase = false;
    bool useRepeat = false;
    if (repeat >= 2 || bestLength >= 2) {
      const uint64_t escape = EscapeCost(model);
      const uint64_t referenceCost =
          bestLength >= 2 ? escape + CostOf(PhraseModel(), static_cast<int32_t>(bestT)) +
                                CostOf(ReferenceLengthModel(), static_cast<int32_t>(bestLength))
                          : kUnlimited;
      const uint64_t repeatCost =
          repeat >= 2 ? escape + CostOf(PhraseModel(), 0) + CostOf(RunLengthModel(), static_cast<int32_t>(repeat))
                      : kUnlimited;
      // On a tie the repeat wins over the reference, and below a phrase wins over literals. An
      // absent candidate costs kUnlimited, so it loses to a present one.
      useRepeat = repeatCost <= referenceCost;
      const uint64_t phraseCost = useRepeat ? repeatCost : referenceCost;
      const uint32_t length = useRepeat ? repeat : bestLength;
      phrase = LiteralCost(ahead, length, phraseCost) >= phraseCost;
    }

    if (!phrase) {
      const uint8_t c = ahead[0];
      // The model was selected before this, so the byte is coded in the context of those preceding
      // it.
      h.Record(c);
      uint32_t cumulative = 0;
      const int32_t index = model->FindSymbol(c, &cumulative);
      if (index >= 0) {
        EncodeModelSymbol(model, static_cast<uint32_t>(index), cumulative);
      } else {
        EncodeSymbolOf(model, MGLSymbolModel::kEscape);
        EncodeSymbolOf(&h.root, c);
        // Added only after both symbols are coded, because the decoder learns the byte from the
        // root first.
        model->Append(c);
      }
      h.Grow(model, depth, c);
      ++i;
      continue;
    }

    EncodeSymbolOf(model, MGLSymbolModel::kEscape);
    // When the model is the root itself, one escape is enough; a second would be read as a phrase
    // symbol.
    if (model != &h.root) EncodeSymbolOf(&h.root, MGLSymbolModel::kEscape);
    if (useRepeat) {
      EncodeSymbolOf(PhraseModel(), 0);
      EncodeSymbolOf(RunLengthModel(), static_cast<int32_t>(repeat));
      for (uint32_t k = 0; k < repeat; ++k) h.Record(last);
      i += repeat;
    } else {
      EncodeSymbolOf(PhraseModel(), static_cast<int32_t>(bestT));
      EncodeSymbolOf(ReferenceLengthModel(), static_cast<int32_t>(bestLength));
      // Phrase bytes enter the history so that later contexts and matches see them, but this path
      // neither counts them in a context model nor grows the tree.
      for (uint32_t k = 0; k < bestLength; ++k) h.Record(ahead[k]);
      i += bestLength;
    }
  }
  return count;
}

}  // namespace OLBIN

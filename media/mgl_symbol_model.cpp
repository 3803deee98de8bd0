/*
 * Builds the reciprocal table and does the model's upkeep outside the counting path: setting up,
 * halving, appending and finding by symbol. The total, reciprocal, block sums and front sums all
 * follow from the entry counts. Append adjusts them one by one, while Initialize and Halve set the
 * total and leave the rest to RebuildBlocks.
 */
#include "media/mgl_symbol_model.h"

namespace OLBIN {

namespace {

constexpr std::array<uint64_t, MGLSymbolModel::kTabledReciprocals> MakeReciprocals() {
  std::array<uint64_t, MGLSymbolModel::kTabledReciprocals> table{};
  for (uint32_t d = 1; d < table.size(); ++d) table[d] = ((uint64_t{1} << 47) + d - 1) / d;
  return table;
}

}  // namespace

// Filled at compile time, so no model can see it before it is set.
constinit const std::array<uint64_t, MGLSymbolModel::kTabledReciprocals> MGLSymbolModel::kReciprocals =
    MakeReciprocals();

void MGLSymbolModel::Initialize() {
  total = kMaxEntries;
  count = kMaxEntries;
  for (uint32_t i = 0; i < 256; ++i) entries[i] = {1, static_cast<int16_t>(i)};
  entries[256] = {1, kEscape};
  for (uint32_t i = kMaxEntries; i < kBlocks * kBlockEntries; ++i) entries[i] = {0, 0};
  for (SubEntry &s : sub) s = {0, -1};
  RebuildBlocks();
}

void MGLSymbolModel::RebuildBlocks() {
  reciprocal = ReciprocalOf(total);
  for (uint32_t b = 0; b < kBlockLanes; ++b) {
    uint32_t sum = 0;
    for (uint32_t i = b << kBlockShift; i < ((b + 1) << kBlockShift) && i < count; ++i) sum += entries[i].occurrence;
    blockTotal[b] = static_cast<uint16_t>(sum);
  }
  uint32_t sum = 0;
  // Front slots past count start at the total, so a search below it stops before them.
  for (uint32_t k = 0; k < kFrontEntries; ++k) {
    frontStart[k] = static_cast<uint16_t>(sum);
    if (k < count) sum += entries[k].occurrence;
  }
}

void MGLSymbolModel::Halve() {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Rounding up keeps a count of 1 from becoming 0. Counts 5, 3, 1 become 3, 2, 1, so the total
    // is summed anew.
    entries[i].occurrence = static_cast<uint16_t>((entries[i].occurrence + 1u) / 2u);
    sum += entries[i].occurrence;
  }
  total = sum;
  RebuildBlocks();
  for (SubEntry &s : sub) s.counter = static_cast<uint16_t>(s.counter / 2u);
}

int32_t MGLSymbolModel::FindSymbol(int32_t symbol, uint32_t *cumulative) const {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].symbol == symbol) {
      *cumulative = sum;
      return static_cast<int32_t>(i);
    }
    sum += entries[i].occurrence;
  }
  return -1;
}

uint32_t MGLSymbolModel::Cost(uint32_t index) const {
  uint32_t occurrence = entries[index].occurrence;
  // Doubling zero would never reach the total.
  if (occurrence == 0) return 32;
  uint32_t bits = 0;
  // With occurrence 3 and total 20, the values 6, 12, 24 give 3 bits.
  while (occurrence < total) {
    occurrence <<= 1;
    ++bits;
  }
  return bits;
}

bool MGLSymbolModel::Append(int16_t symbol) {
  if (count >= kMaxEntries) return false;
  // The sums are updated while count is still the new entry's index. A count of 1 at the end keeps
  // the falling order.
  ++blockTotal[count >> kBlockShift];
  AddToFrontAfter(count);
  entries[count++] = {1, symbol};
  reciprocal = ReciprocalOf(++total);
  return true;
}

}  // namespace OLBIN

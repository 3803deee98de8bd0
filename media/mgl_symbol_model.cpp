#include "media/mgl_symbol_model.h"

namespace OLBIN {

void MGLSymbolModel::Initialize() {
  total = kMaxEntries;
  count = kMaxEntries;
  for (uint32_t i = 0; i < 256; ++i) entries[i] = {1, static_cast<int16_t>(i)};
  entries[256] = {1, kEscape};
  for (SubEntry &s : sub) s = {0, -1};
}

void MGLSymbolModel::CountSymbol(uint32_t index) {
  if (index >= count) return;
  const Entry moved{static_cast<uint16_t>(entries[index].occurrence + 1), entries[index].symbol};
  uint32_t to = index;
  while (to > 0 && entries[to - 1].occurrence < moved.occurrence) {
    entries[to] = entries[to - 1];
    --to;
  }
  entries[to] = moved;
  if (++total < kHalvingTotal) return;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    entries[i].occurrence = static_cast<uint16_t>((entries[i].occurrence + 1u) / 2u);
    sum += entries[i].occurrence;
  }
  total = sum;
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
  if (occurrence == 0) return 32;
  uint32_t bits = 0;
  while (occurrence < total) {
    occurrence <<= 1;
    ++bits;
  }
  return bits;
}

bool MGLSymbolModel::Append(int16_t symbol) {
  if (count >= kMaxEntries) return false;
  entries[count++] = {1, symbol};
  ++total;
  return true;
}

}  // namespace OLBIN

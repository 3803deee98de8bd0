// The adaptive frequency model of the arithmetic coders: up to 257 entries (256 byte symbols
// and the escape) kept in order of falling occurrence, and 128 sub-entries that the context
// tree of the OLBINN coder uses for its links and growth counters.
#pragma once

#include <cstdint>

namespace OLBIN {

struct MGLSymbolModel {
  struct Entry {
    uint16_t occurrence;
    int16_t symbol;  // -1: the escape
  };
  struct SubEntry {
    uint16_t counter;
    int16_t link;  // index of a child node, or -1
  };

  static constexpr int16_t kEscape = -1;
  static constexpr uint32_t kMaxEntries = 257;
  static constexpr uint32_t kSubEntries = 128;
  // Counts are halved when the total reaches this, so every product stays within 32 bits.
  static constexpr uint32_t kHalvingTotal = 0x2000;

  uint32_t total;
  uint32_t count;
  Entry entries[kMaxEntries];
  SubEntry sub[kSubEntries];

  // Every byte and the escape once (total 257); no links, counters 0.
  void Initialize();
  // One more occurrence of the entry at `index`: it moves in front of every entry now counted
  // less, and the model halves itself at the halving total.
  void CountSymbol(uint32_t index);
  // Index of the entry of `symbol`, with the occurrences before it; -1 when it is not here.
  int32_t FindSymbol(int32_t symbol, uint32_t *cumulative) const;
  // Whole bits an entry costs: doublings of its occurrence needed to reach the total.
  uint32_t Cost(uint32_t index) const;
  // Appends a new last entry {1, symbol}; false when the model is full.
  bool Append(int16_t symbol);
};

}  // namespace OLBIN

// Entries made from a frozen byte table (one whose zero's entries are fused with their runs)
// that give the next one or two symbols with one load: a byte that is not zero, or a zero and
// its run, and then the same again when both codes lie within the table's bits. Each entry
// says how many positions its symbols fill, so the decoder writes them without a branch on
// what they are.
#pragma once

#include <cstdint>

#include "media/mgl_huffman_frozen_table.h"

namespace OLBIN {

class MGLHuffmanPairTable {
 public:
  static constexpr uint32_t kBits = MGLHuffmanFrozenTable::kBits;
  // An entry: the bits its codes take (low four bits, the next two clear), the positions they
  // fill (the advance), the first symbol's byte and the second's (0 for a zero with its run, or
  // for no second symbol; a second byte that is not zero fills the last position). An advance
  // of 0 marks an entry that gives nothing: there the byte table decodes. With bits 4 and 5
  // clear the entry itself is the count by which a 64-bit window shifts its codes out (a
  // shift takes its count's low six bits), which keeps a mask off the decoder's chain from
  // one entry to the next.
  static constexpr uint32_t kTakenMask = 15;
  static constexpr uint32_t kShiftMask = 63;
  static constexpr uint32_t kAdvanceShift = 6;
  static constexpr uint32_t kAdvanceMask = 511;
  static constexpr uint32_t kFirstShift = 16;
  static constexpr uint32_t kSecondShift = 24;

  static_assert(kAdvanceShift > 5 && kAdvanceShift + 9 <= kFirstShift);
  static uint32_t Taken(uint32_t entry) { return entry & kTakenMask; }
  static uint32_t Advance(uint32_t entry) { return (entry >> kAdvanceShift) & kAdvanceMask; }
  static uint32_t First(uint32_t entry) { return (entry >> kFirstShift) & 0xFF; }
  static uint32_t Second(uint32_t entry) { return entry >> kSecondShift; }

  // Every entry, from the byte table's entries.
  void Build(const MGLHuffmanFrozenTable &bytes);
  // After the byte table's entries in `spans` (count of them) changed: the entries that read
  // them made again.
  void Mend(const MGLHuffmanFrozenTable &bytes, const MGLHuffmanFrozenTable::Span *spans, uint32_t count);

  uint32_t Entry(uint32_t prefix) const { return entries_[prefix]; }
  const uint32_t *Entries() const { return entries_; }
  // The entry for `prefix` made from the byte table's entries as they are.
  static uint32_t EntryFor(const uint32_t *bytes, uint32_t prefix);

 private:
  // The entries of the stretch of a first code of `taken` bits from `at` whose second code
  // reads an entry in `spans`.
  void MendStretch(const uint32_t *bytes, uint32_t at, uint32_t taken, const MGLHuffmanFrozenTable::Span *spans,
                   uint32_t count);

  uint32_t entries_[1u << kBits] = {};
};

}  // namespace OLBIN

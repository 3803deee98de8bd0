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
  // An entry: the bits its codes take (low four bits, the next three clear), then its last
  // position's place from the first, times 256, plus the second symbol's byte (the advance, the
  // positions the symbols fill, less one, above the byte), then the first symbol's byte. A
  // byte is 0 for a zero with its run, or for no second symbol; a second byte that is not zero
  // fills the last position. An entry of 0 gives nothing: there the byte table decodes.
  // The fields are what the decoder writes: with a position kept as index << 8, the first
  // symbol's output is the position or'ed with the first byte, the last's is the position
  // plus the middle field, and the next position follows from that. With bits 4 to 6 clear
  // the entry itself is the count by which a 64-bit window shifts its codes out (a shift
  // takes its count's low six bits), which keeps a mask off the chain from one entry to the
  // next, and what a count of bits held kept in seven bits loses by the codes.
  static constexpr uint32_t kTakenMask = 15;
  static constexpr uint32_t kShiftMask = 63;
  static constexpr uint32_t kLastShift = 7;
  static constexpr uint32_t kLastMask = (1u << 17) - 1;
  static constexpr uint32_t kAdvanceMask = 511;
  static constexpr uint32_t kFirstShift = 24;

  static uint32_t Taken(uint32_t entry) { return entry & kTakenMask; }
  // (advance - 1) << 8 | the second byte.
  static uint32_t Last(uint32_t entry) { return (entry >> kLastShift) & kLastMask; }
  static uint32_t Advance(uint32_t entry) { return entry == 0 ? 0 : (Last(entry) >> 8) + 1; }
  static uint32_t First(uint32_t entry) { return entry >> kFirstShift; }
  static uint32_t Second(uint32_t entry) { return Last(entry) & 0xFF; }
  // The entry for symbols taking `taken` bits (1 to kBits) and filling `advance` positions
  // (1 to kAdvanceMask).
  static uint32_t Make(uint32_t taken, uint32_t advance, uint32_t first, uint32_t second) {
    return first << kFirstShift | ((advance - 1) << 8 | second) << kLastShift | taken;
  }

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

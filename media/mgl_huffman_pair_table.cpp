#include "media/mgl_huffman_pair_table.h"

namespace OLBIN {

namespace {

using Table = MGLHuffmanFrozenTable;
constexpr uint32_t kSize = 1u << MGLHuffmanPairTable::kBits;

// The entry for one symbol from a byte table's entry for a byte that is not zero (one
// position) or for a zero and its run (the run's length); 0 for any other entry.
uint32_t SingleFor(uint32_t entry) {
  const uint32_t taken = Table::Taken(entry);
  if (taken - 1 >= Table::kBits) return 0;
  if (Table::Kind(entry) == Table::kValue) {
    const uint32_t value = Table::Payload(entry);
    return value - 1 < 0xFF ? MGLHuffmanPairTable::Make(taken, 1, value, 0) : 0;
  }
  if (Table::Kind(entry) == Table::kZeroRun) {
    const uint32_t run = Table::FusedRun(entry);
    return run - 1 < MGLHuffmanPairTable::kAdvanceMask ? MGLHuffmanPairTable::Make(taken, run, 0, 0) : 0;
  }
  return 0;
}

// True when every entry of the aligned stretch of the entry's prefix is this entry: all but a
// zero without its run, which shares its stretch with zero-run entries.
bool FillsItsStretch(uint32_t entry) {
  const uint32_t taken = Table::Taken(entry);
  return taken != 0 && taken <= Table::kBits && (Table::Kind(entry) != Table::kValue || Table::Payload(entry) != 0);
}

}  // namespace

uint32_t MGLHuffmanPairTable::EntryFor(const uint32_t *bytes, uint32_t prefix) {
  const uint32_t single = SingleFor(bytes[prefix]);
  const uint32_t taken = Taken(single);
  if (single == 0 || taken >= kBits) return single;
  // The second code starts after the first's bits; the bits the index does not hold lie
  // beyond a code that fits in what is left.
  const uint32_t next = SingleFor(bytes[(prefix << taken) & (kSize - 1)]);
  if (next == 0 || taken + Taken(next) > kBits || Advance(single) + Advance(next) > kAdvanceMask) return single;
  return Make(taken + Taken(next), Advance(single) + Advance(next), First(single), First(next));
}

void MGLHuffmanPairTable::Build(const MGLHuffmanFrozenTable &bytes) {
  for (uint32_t k = 0; k < kSize; ++k) entries_[k] = EntryFor(bytes.Entries(), k);
}

void MGLHuffmanPairTable::Mend(const MGLHuffmanFrozenTable &bytes, const MGLHuffmanFrozenTable::Span *spans,
                               uint32_t count) {
  const uint32_t *const from = bytes.Entries();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t high = spans[i].high < kSize ? spans[i].high : kSize;
    for (uint32_t k = spans[i].low; k < high; ++k) entries_[k] = EntryFor(from, k);
  }
  // The entries whose second code reads a changed entry: in the stretch of a first code of
  // `taken` bits, entry k + m reads entry m << taken, so only codes of the lengths whose
  // multiples of 2^taken fall in a changed stretch are looked for, over the stretches of
  // shorter codes at once (a code's entries fill the aligned stretch of its prefix, and its
  // first entry tells its length). Where that could look at more entries than the table has
  // codes, the codes are walked one by one instead. A stretch whose codes, before and after
  // the change, all take more than the bits a first code leaves changes no entry of that
  // code (it gives its one symbol either way): most mends are of long codes.
  uint32_t lengths = 0;
  uint32_t looks = 0;
  for (uint32_t taken = 1; taken < kBits; ++taken) {
    const uint32_t round = (1u << taken) - 1;
    for (uint32_t i = 0; i < count; ++i) {
      if (spans[i].shortest <= kBits - taken &&
          ((spans[i].low + round) >> taken) < ((spans[i].high + round) >> taken)) {
        lengths |= 1u << taken;
        looks += 1u << taken;
        break;
      }
    }
  }
  if (lengths == 0) return;
  if (looks <= kSize / 2) {
    for (uint32_t taken = 1; taken < kBits; ++taken) {
      if ((lengths & 1u << taken) == 0) continue;
      const uint32_t stretch = 1u << (kBits - taken);
      for (uint32_t k = 0; k < kSize;) {
        const uint32_t entry = from[k];
        const uint32_t bits = Table::Taken(entry);
        if (bits == taken && SingleFor(entry) != 0) MendStretch(from, k, taken, spans, count);
        // A shorter code's stretch holds no code of this length.
        k += bits != 0 && bits < taken && FillsItsStretch(entry) ? 1u << (kBits - bits) : stretch;
      }
    }
    return;
  }
  for (uint32_t k = 0; k < kSize;) {
    const uint32_t entry = from[k];
    const uint32_t taken = Table::Taken(entry);
    if (SingleFor(entry) == 0) {
      k += FillsItsStretch(entry) ? 1u << (kBits - taken) : 1;
      continue;
    }
    if ((lengths & 1u << taken) != 0) MendStretch(from, k, taken, spans, count);
    k += 1u << (kBits - taken);
  }
}

void MGLHuffmanPairTable::MendStretch(const uint32_t *bytes, uint32_t at, uint32_t taken,
                                      const MGLHuffmanFrozenTable::Span *spans, uint32_t count) {
  const uint32_t stretch = 1u << (kBits - taken);
  const uint32_t round = (1u << taken) - 1;
  for (uint32_t i = 0; i < count; ++i) {
    if (spans[i].shortest > kBits - taken) continue;
    uint32_t low = (spans[i].low + round) >> taken;
    uint32_t high = (spans[i].high + round) >> taken;
    if (high > stretch) high = stretch;
    for (; low < high; ++low) entries_[at + low] = EntryFor(bytes, at + low);
  }
}

}  // namespace OLBIN

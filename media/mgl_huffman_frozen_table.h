// A direct decode table for a Huffman tree that no longer adapts: a shared tree (mode 0) stops
// counting once its root passes kSharedAdaptLimit, and from then on changes only when a leaf is
// added, so its codes can be read kBits at a time with one load instead of a walk and an update.
#pragma once

#include <cstdint>

#include "media/mgl_huffman_tree.h"

namespace OLBIN {

class MGLHuffmanFrozenTable {
 public:
  static constexpr uint32_t kBits = 11;
  // An entry: the bits its code takes (low five bits), its kind, and the leaf's value or a node.
  static constexpr uint32_t kTakenMask = 31;
  static constexpr uint32_t kKindShift = 5;
  static constexpr uint32_t kKindMask = 3u << kKindShift;
  // The leaf's value is in the entry.
  static constexpr uint32_t kValue = 0;
  // The escape leaf.
  static constexpr uint32_t kEscape = 1u << kKindShift;
  // The node reached after the bits taken: an internal node kBits levels down (its code goes on
  // below the table), or a leaf whose value does not fit an entry.
  static constexpr uint32_t kNode = 2u << kKindShift;
  // A zero and the run length after it, both codes within the table's bits (only in a byte
  // table that fuses its zero with a run table): the bits both take (low five bits), the
  // zero's own bits, then the length.
  static constexpr uint32_t kZeroRun = 3u << kKindShift;
  static constexpr uint32_t kPayloadShift = 8;
  static constexpr uint32_t kLargestValue = (1u << (32 - kPayloadShift)) - 1;
  static constexpr uint32_t kZeroBitsMask = 15;
  static constexpr uint32_t kRunShift = 12;
  static constexpr uint32_t kLargestFusedRun = (1u << (32 - kRunShift)) - 1;

  static bool IsFrozen(const MGLHuffmanTree &tree) {
    return !tree.IsEmpty() && tree.nodes[MGLHuffmanTree::kRoot].weight > MGLHuffmanTree::kSharedAdaptLimit;
  }

  // True when the table was built from this tree as it is now (no leaf added, no reset, no
  // rebuild and no count since).
  bool Covers(const MGLHuffmanTree &tree) const {
    return tree_ == &tree && changes_ == tree.changes && rootWeight_ == tree.nodes[MGLHuffmanTree::kRoot].weight;
  }

  // The entries of a frozen tree (byteValues: values as the byte trees give them, their low
  // eight bits); afterwards Covers(tree). False, and no tree covered, when the root has no
  // children to decode through.
  bool Build(const MGLHuffmanTree &tree, bool byteValues);
  // Adds the leaf to a tree the table covers and mends the entries of the nodes it gave other
  // children (in a full tree a bottom leaf takes the value; else the tree reorders): the table
  // covers the tree afterwards. False, and no tree covered, when the table did not cover it
  // (or a node's path up is not one these operations build).
  bool AddLeaf(MGLHuffmanTree &tree, uint32_t value, bool byteValues);
  // Covers no tree.
  void Forget() { tree_ = nullptr; }

  // A stretch of entries, [low, high), and of the entries there that give a byte that is not
  // zero or a zero with its run, the fewest bits one takes (kBits + 1 when none does); for a
  // changed stretch, over the entries before and after the change.
  static constexpr uint32_t kNoSymbol = kBits + 1;
  struct Span {
    uint32_t low;
    uint32_t high;
    uint32_t shortest = kNoSymbol;
  };
  static constexpr uint32_t kMaxWritten = 8;
  // Stretches of entries: one per Add, all in one when there are more than kMaxWritten.
  class Spans {
   public:
    void Add(uint32_t low, uint32_t high, uint32_t shortest = kNoSymbol);
    // Into `spans` (room for kMaxWritten); how many. Forgets them.
    uint32_t Take(Span *spans) {
      const uint32_t taken = count_;
      for (uint32_t i = 0; i < taken; ++i) spans[i] = spans_[i];
      count_ = 0;
      return taken;
    }

   private:
    Span spans_[kMaxWritten] = {};
    uint32_t count_ = 0;
  };
  // The stretches of entries written by Build and AddLeaf since the last call, into `spans`
  // (room for kMaxWritten); how many. Forgets them.
  uint32_t TakeWritten(Span *spans) { return written_.Take(spans); }
  // The stretches holding every entry that may differ from what it was at the last call (the
  // entries Build, AddLeaf, FuseRuns and FuseRunsAfter wrote, save those FuseRuns wrote again
  // unchanged), for tables made from this one; how many. Forgets them.
  uint32_t TakeChanged(Span *spans) { return changed_.Take(spans); }
  // In a byte table: turns the entries from `low` to `high` that are the zero's into zero-run
  // entries where the run's code in `runs` follows within the table's bits (and back into the
  // zero's entries where it no longer does), so that the decoder takes both with one load.
  // Entries of any other kind stay. The byte table decodes as before wherever the run table
  // is not used: a zero-run entry is also the zero's.
  void FuseRuns(const MGLHuffmanFrozenTable &runs, uint32_t low, uint32_t high);
  // The same for every entry that a change of the run table's entries from `runLow` to
  // `runHigh` can reach: those of the zero's code whose bits after the zero start a code there
  // (all the zeros' entries when they are not one code's).
  void FuseRunsAfter(const MGLHuffmanFrozenTable &runs, uint32_t runLow, uint32_t runHigh);

  uint32_t Entry(uint32_t prefix) const { return entries_[prefix]; }
  const uint32_t *Entries() const { return entries_; }
  static uint32_t Taken(uint32_t entry) { return entry & kTakenMask; }
  static uint32_t Kind(uint32_t entry) { return entry & kKindMask; }
  static uint32_t Payload(uint32_t entry) { return entry >> kPayloadShift; }
  // Of a zero-run entry: the zero's bits and the run length.
  static uint32_t ZeroBits(uint32_t entry) { return (entry >> kPayloadShift) & kZeroBitsMask; }
  static uint32_t FusedRun(uint32_t entry) { return entry >> kRunShift; }

 private:
  // The bits the entry takes when it gives a byte that is not zero or a zero with its run,
  // else kNoSymbol.
  static uint32_t SymbolBits(uint32_t entry) {
    const bool symbol = Kind(entry) == kZeroRun || (Kind(entry) == kValue && Payload(entry) != 0);
    return symbol ? Taken(entry) : kNoSymbol;
  }
  // SymbolBits of an entry that decodes a zero.
  static uint32_t ZeroRunBits(uint32_t entry) { return Kind(entry) == kZeroRun ? Taken(entry) : kNoSymbol; }
  // The bits of the zero's code when the entry decodes a zero (plain or with its run), else 0.
  static uint32_t ZeroCodeBits(uint32_t entry) {
    if (Kind(entry) == kZeroRun) return ZeroBits(entry);
    return Kind(entry) == kValue && Payload(entry) == 0 ? Taken(entry) : 0;
  }
  // The entry for the node at `at`, `depth` levels down.
  static uint32_t EntryFor(const MGLHuffmanTree &tree, int32_t at, uint32_t depth, bool byteValues);
  void Fill(uint32_t prefix, uint32_t depth, uint32_t entry);
  // The entries of every code through the node at `at` (none when it lies below the table's
  // levels); false when its path up, over the table's levels, is not one these trees have.
  bool Refill(const MGLHuffmanTree &tree, int32_t at, bool byteValues);
  // The entries of every code through the node at `at`, `depth` (1 to kBits) levels down by the
  // path `prefix`.
  void FillFrom(const MGLHuffmanTree &tree, int32_t at, uint32_t depth, uint32_t prefix, bool byteValues);
  void Stamp(const MGLHuffmanTree &tree);

  const MGLHuffmanTree *tree_ = nullptr;
  uint64_t changes_ = 0;
  uint16_t rootWeight_ = 0;
  // Written since TakeWritten, and changed since TakeChanged.
  Spans written_;
  Spans changed_;
  // Where the zero's entries are: every one lies from zeroLow_ to zeroHigh_, and when
  // zeroSingle_ they are exactly one code's, zeroBits_ long (else there may be several zeros'
  // codes, or others' entries among them).
  uint32_t zeroLow_ = 0;
  uint32_t zeroHigh_ = 0;
  uint32_t zeroBits_ = 0;
  bool zeroSingle_ = false;
  // While Build fills every entry: its changes are noted as reaching every code, without
  // looking at each entry's bits.
  bool building_ = false;
  // Nonzero for every node that lies within the table's levels (and maybe for some that no
  // longer do): a node's entries are filled by a walk through it, and a node moves up into the
  // table's levels only with a node whose refill walks it, so a node not marked needs no walk
  // up to find that its code is longer than the table's.
  uint8_t withinLevels_[MGLHuffmanTree::kRoot + 1] = {};
  uint32_t entries_[1u << kBits] = {};
};

}  // namespace OLBIN

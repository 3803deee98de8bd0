#include "media/mgl_huffman_frozen_table.h"

#include <cstring>

namespace OLBIN {

uint32_t MGLHuffmanFrozenTable::EntryFor(const MGLHuffmanTree &tree, int32_t at, uint32_t depth, bool byteValues) {
  const int32_t child = tree.nodes[at].child;
  const auto node = static_cast<uint32_t>(at) << kPayloadShift | kNode | depth;
  if (!MGLHuffmanTree::IsLeaf(child)) return node;
  if (at == tree.escape) return kEscape | depth;
  uint32_t value = MGLHuffmanTree::LeafValue(child);
  if (byteValues) value &= 0xFF;
  return value <= kLargestValue ? value << kPayloadShift | kValue | depth : node;
}

void MGLHuffmanFrozenTable::Spans::Add(uint32_t low, uint32_t high, uint32_t shortest) {
  if (count_ != 0) {
    Span &last = spans_[count_ - 1];
    if (low <= last.high && high >= last.low) {
      if (low < last.low) last.low = low;
      if (high > last.high) last.high = high;
      if (shortest < last.shortest) last.shortest = shortest;
      return;
    }
  }
  if (count_ < kMaxWritten) {
    spans_[count_++] = {low, high, shortest};
    return;
  }
  Span &all = spans_[0];
  for (uint32_t i = 1; i < count_; ++i) {
    if (spans_[i].low < all.low) all.low = spans_[i].low;
    if (spans_[i].high > all.high) all.high = spans_[i].high;
    if (spans_[i].shortest < all.shortest) all.shortest = spans_[i].shortest;
  }
  if (low < all.low) all.low = low;
  if (high > all.high) all.high = high;
  if (shortest < all.shortest) all.shortest = shortest;
  count_ = 1;
}

void MGLHuffmanFrozenTable::Fill(uint32_t prefix, uint32_t depth, uint32_t entry) {
  const uint32_t shift = kBits - depth;
  const uint32_t low = prefix << shift;
  const uint32_t high = low + (1u << shift);
  uint32_t *first = entries_ + low;
  // Mends often write entries again as they were: only those that change are noted as changed.
  uint32_t changedLow = high;
  uint32_t changedHigh = low;
  uint32_t shortest = building_ ? 0 : SymbolBits(entry);
  for (uint32_t k = 0; k < (1u << shift); ++k) {
    if (first[k] == entry) continue;
    if (!building_) {
      const uint32_t bits = SymbolBits(first[k]);
      if (bits < shortest) shortest = bits;
    }
    first[k] = entry;
    if (changedLow == high) changedLow = low + k;
    changedHigh = low + k + 1;
  }
  written_.Add(low, high);
  if (changedLow < changedHigh) changed_.Add(changedLow, changedHigh, shortest);
  if (Kind(entry) == kValue && Payload(entry) == 0) {
    if (zeroHigh_ == 0) {
      zeroLow_ = low;
      zeroHigh_ = high;
      zeroBits_ = depth;
      zeroSingle_ = true;
    } else if (low != zeroLow_ || high != zeroHigh_) {
      if (low < zeroLow_) zeroLow_ = low;
      if (high > zeroHigh_) zeroHigh_ = high;
      zeroSingle_ = false;
    }
  } else if (low < zeroHigh_ && high > zeroLow_) {
    zeroSingle_ = false;
  }
}

void MGLHuffmanFrozenTable::FuseRuns(const MGLHuffmanFrozenTable &runs, uint32_t low, uint32_t high) {
  if (high > (1u << kBits)) high = 1u << kBits;
  uint32_t changedLow = high;
  uint32_t changedHigh = low;
  uint32_t shortest = kNoSymbol;
  for (uint32_t k = low; k < high; ++k) {
    const uint32_t zeroBits = ZeroCodeBits(entries_[k]);
    if (zeroBits == 0) continue;
    // The run's code starts after the zero's bits; the bits the index does not hold lie
    // beyond a code that fits in what is left.
    const uint32_t run = runs.entries_[(k << zeroBits) & ((1u << kBits) - 1)];
    const uint32_t total = zeroBits + Taken(run);
    uint32_t entry = kValue | zeroBits;
    if (Kind(run) == kValue && total <= kBits && Payload(run) <= kLargestFusedRun) {
      entry = Payload(run) << kRunShift | zeroBits << kPayloadShift | kZeroRun | total;
    }
    if (entries_[k] == entry) continue;
    // Both decode the zero.
    const uint32_t bits = ZeroRunBits(entries_[k]) < ZeroRunBits(entry) ? ZeroRunBits(entries_[k]) : ZeroRunBits(entry);
    if (bits < shortest) shortest = bits;
    entries_[k] = entry;
    if (k < changedLow) changedLow = k;
    changedHigh = k + 1;
  }
  if (changedLow < changedHigh) changed_.Add(changedLow, changedHigh, shortest);
}

void MGLHuffmanFrozenTable::FuseRunsAfter(const MGLHuffmanFrozenTable &runs, uint32_t runLow, uint32_t runHigh) {
  if (runLow >= runHigh || zeroHigh_ == 0) return;
  if (zeroSingle_) {
    // Byte entry zeroLow_ + j reads the run's code from run entry j << zeroBits_.
    FuseRuns(runs, zeroLow_ + (runLow >> zeroBits_), zeroLow_ + ((runHigh - 1) >> zeroBits_) + 1);
    return;
  }
  // The zeros' entries are found again, and if they now are one code's, later changes take the
  // short way.
  FuseRuns(runs, zeroLow_, zeroHigh_);
  uint32_t low = 1u << kBits;
  uint32_t high = 0;
  uint32_t bits = 0;
  bool same = true;
  uint32_t count = 0;
  for (uint32_t k = zeroLow_; k < zeroHigh_; ++k) {
    const uint32_t zeroBits = ZeroCodeBits(entries_[k]);
    if (zeroBits == 0) continue;
    if (count == 0) bits = zeroBits;
    same = same && zeroBits == bits;
    ++count;
    if (k < low) low = k;
    high = k + 1;
  }
  if (count == 0) {
    zeroLow_ = zeroHigh_ = 0;
    zeroSingle_ = false;
    return;
  }
  zeroLow_ = low;
  zeroHigh_ = high;
  zeroBits_ = bits;
  zeroSingle_ = same && bits >= 1 && bits <= kBits && count == high - low && count == (1u << (kBits - bits)) &&
                (low & (count - 1)) == 0;
}

void MGLHuffmanFrozenTable::Stamp(const MGLHuffmanTree &tree) {
  tree_ = &tree;
  changes_ = tree.changes;
  rootWeight_ = tree.nodes[MGLHuffmanTree::kRoot].weight;
}

void MGLHuffmanFrozenTable::FillFrom(const MGLHuffmanTree &tree, int32_t at, uint32_t depth, uint32_t prefix,
                                     bool byteValues) {
  struct Step {
    int32_t at;
    uint32_t depth;
    uint32_t prefix;
  };
  // Depth first: at most one sibling waits on each level.
  Step pending[kBits + 2];
  uint32_t waiting = 0;
  pending[waiting++] = {at, depth, prefix};
  while (waiting != 0) {
    const Step step = pending[--waiting];
    withinLevels_[step.at] = 1;
    const int32_t child = tree.nodes[step.at].child;
    // A leaf, the table's last level, or a child not below its node (never in a tree these
    // operations build; the decoder's walk from the entry's node then ends as the plain walk
    // does, after the same bits).
    if (MGLHuffmanTree::IsLeaf(child) || step.depth >= kBits || child + 1 >= step.at) {
      Fill(step.prefix, step.depth, EntryFor(tree, step.at, step.depth, byteValues));
      continue;
    }
    pending[waiting++] = {child + 1, step.depth + 1, step.prefix << 1 | 1};
    pending[waiting++] = {child, step.depth + 1, step.prefix << 1};
  }
}

bool MGLHuffmanFrozenTable::Build(const MGLHuffmanTree &tree, bool byteValues) {
  Forget();
  zeroLow_ = zeroHigh_ = 0;
  zeroSingle_ = false;
  std::memset(withinLevels_, 0, sizeof withinLevels_);
  withinLevels_[MGLHuffmanTree::kRoot] = 1;
  const int32_t first = tree.nodes[MGLHuffmanTree::kRoot].child;
  if (first < 0 || first + 1 >= MGLHuffmanTree::kRoot) return false;
  building_ = true;
  FillFrom(tree, first, 1, 0, byteValues);
  FillFrom(tree, first + 1, 1, 1, byteValues);
  building_ = false;
  Stamp(tree);
  return true;
}

bool MGLHuffmanFrozenTable::Refill(const MGLHuffmanTree &tree, int32_t at, bool byteValues) {
  // The node's code, from the node up; below the table's levels its entries name an ancestor,
  // whose entry stays, so the walk up stops there (or is not taken: most mended nodes lie
  // deep, and the walk up is a chain of loads).
  if (withinLevels_[at] == 0) return true;
  uint32_t prefix = 0;
  uint32_t depth = 0;
  for (int32_t node = at; node != MGLHuffmanTree::kRoot; ++depth) {
    if (depth >= kBits) return true;
    const int32_t parent = tree.nodes[node].parent;
    if (parent <= node || parent > MGLHuffmanTree::kRoot) return false;
    const int32_t side = node - tree.nodes[parent].child;
    if (side != 0 && side != 1) return false;
    prefix |= static_cast<uint32_t>(side) << depth;
    node = parent;
  }
  FillFrom(tree, at, depth, prefix, byteValues);
  return true;
}

bool MGLHuffmanFrozenTable::AddLeaf(MGLHuffmanTree &tree, uint32_t value, bool byteValues) {
  if (!Covers(tree)) {
    tree.AddLeaf(value);
    return false;
  }
  if (tree.free <= 0) {
    // A full tree: the value takes over a bottom leaf, the rest stays.
    const int32_t at = tree.nodes[0].child == MGLHuffmanTree::kEscapeChild ? 1 : 0;
    tree.AddLeaf(value);
    Forget();
    if (!Refill(tree, at, byteValues)) return false;
    Stamp(tree);
    return true;
  }
  // The table depends only on the nodes' children (and the escape, whose node's child is the
  // escape's mark): the entries to mend are those below a node whose child changes, the lowest
  // node (the new pair's parent) and the nodes the tree's exchanges note. The table decodes the
  // tree's symbols, so its walk's shortcut goes rather than be mended at every exchange.
  tree.ForgetWalk();
  const int32_t low = tree.free;
  const int32_t rootChild = tree.nodes[MGLHuffmanTree::kRoot].child;
  const uint64_t changes = tree.changes;
  MGLHuffmanTree::ChildChanges noted;
  tree.childChanges = &noted;
  tree.AddLeaf(value);
  tree.childChanges = nullptr;
  Forget();
  if (tree.nodes[MGLHuffmanTree::kRoot].child != rootChild || tree.changes != changes + 1 ||
      noted.count > MGLHuffmanTree::kNotedNodes) {
    return Build(tree, byteValues);
  }
  if (!Refill(tree, low, byteValues)) return false;
  for (uint32_t k = 0; k < noted.count; ++k) {
    if (!Refill(tree, noted.nodes[k], byteValues)) return false;
  }
  Stamp(tree);
  return true;
}

}  // namespace OLBIN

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

void MGLHuffmanFrozenTable::Fill(uint32_t prefix, uint32_t depth, uint32_t entry) {
  const uint32_t shift = kBits - depth;
  uint32_t *first = entries_ + (prefix << shift);
  for (uint32_t k = 0; k < (1u << shift); ++k) first[k] = entry;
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
  const int32_t first = tree.nodes[MGLHuffmanTree::kRoot].child;
  if (first < 0 || first + 1 >= MGLHuffmanTree::kRoot) return false;
  FillFrom(tree, first, 1, 0, byteValues);
  FillFrom(tree, first + 1, 1, 1, byteValues);
  Stamp(tree);
  return true;
}

bool MGLHuffmanFrozenTable::Refill(const MGLHuffmanTree &tree, int32_t at, bool byteValues) {
  // The node's code, from the node up; below the table's levels its entries name an ancestor.
  uint32_t prefix = 0;
  uint32_t depth = 0;
  for (int32_t node = at; node != MGLHuffmanTree::kRoot; ++depth) {
    const int32_t parent = tree.nodes[node].parent;
    if (parent <= node || parent > MGLHuffmanTree::kRoot) return false;
    const int32_t side = node - tree.nodes[parent].child;
    if (side != 0 && side != 1) return false;
    if (depth < kBits) prefix |= static_cast<uint32_t>(side) << depth;
    node = parent;
  }
  if (depth <= kBits) FillFrom(tree, at, depth, prefix, byteValues);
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
  // escape's mark): the entries to mend are those below a node whose child changes.
  const int32_t low = tree.free;
  MGLHuffmanTree::Node before[MGLHuffmanTree::kRoot + 1];
  std::memcpy(before + low, tree.nodes + low, sizeof before[0] * static_cast<size_t>(MGLHuffmanTree::kRoot + 1 - low));
  tree.AddLeaf(value);
  Forget();
  if (tree.nodes[MGLHuffmanTree::kRoot].child != before[MGLHuffmanTree::kRoot].child) return Build(tree, byteValues);
  // The new nodes below the old lowest are the children that node gained.
  for (int32_t i = low; i < MGLHuffmanTree::kRoot; ++i) {
    if (tree.nodes[i].child != before[i].child && !Refill(tree, i, byteValues)) return false;
  }
  Stamp(tree);
  return true;
}

}  // namespace OLBIN

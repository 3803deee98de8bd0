// The adaptive Huffman trees of the Huffman coder and the store of 257 of them (one per
// previous byte, or one shared, and one for zero-run lengths). Encoder and decoder apply the
// same operations in the same order, so their trees stay identical.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace OLBIN {

struct MGLHuffmanTree {
  static constexpr int32_t kRoot = 512;
  static constexpr int32_t kNone = 0x8000;
  static constexpr uint32_t kLeafFlag = 0x80000000u;
  static constexpr int32_t kEscapeChild = -1;  // 0xFFFFFFFF
  // Weight above which a shared tree stops adapting, and the root weight that rebuilds.
  static constexpr uint32_t kSharedAdaptLimit = 0x3FFE;
  static constexpr uint32_t kRebuildWeight = 0x4000;

  struct Node {
    uint16_t weight;
    uint16_t parent;
    int32_t child;  // first child of an internal node; kLeafFlag | value for a leaf
  };

  // The decoder's shortcut through the first kWalkBits levels, filled as the decoder walks:
  // for a kWalkBits-bit prefix, 0 until a walk has taken it, then the node that walk reached
  // (the leaf it ended at within kWalkBits bits, or the node at kWalkBits bits) and the bits
  // taken, as node | bits << kWalkShift; a leaf at fewer bits fills every prefix that starts
  // with its code. The walk goes on from that node's current child, so an entry stays right
  // while the nodes its path passed through keep their children (what now sits at the node it
  // names, and weights, do not matter to it): an operation that gives an internal node of the
  // first kWalkBits - 1 levels other children empties the entries below it.
  static constexpr uint32_t kWalkBits = 8;
  static constexpr uint32_t kWalkShift = 10;
  static constexpr uint32_t kWalkNodeMask = (1u << kWalkShift) - 1;

  Node nodes[513];      // 512 is the root
  int32_t lookup[256];  // leaf of value & 0xFF, or kNone
  int32_t escape;       // the escape leaf, or kNone while the tree is empty
  int32_t free;         // lowest node in use
  uint16_t walk[1u << kWalkBits];
  // False while every shortcut entry is empty, so that the exchanges skip the look for entries
  // to empty (a frozen tree's symbols come from its table, and only its new leaves exchange).
  bool walkKept = false;
  // Counts resets, added leaves and rebuilds, so that a table made from the tree can tell it
  // still describes it.
  uint64_t changes = 0;
  // While set, the exchanges note the nodes whose children they change (beyond kNotedNodes
  // only counted), so that a table made from the tree mends only what lies below them.
  static constexpr uint32_t kNotedNodes = 64;
  struct ChildChanges {
    uint32_t count = 0;
    int32_t nodes[kNotedNodes];
  };
  ChildChanges *childChanges = nullptr;

  void Reset();
  bool IsEmpty() const { return escape == kNone; }
  static bool IsLeaf(int32_t child) { return (static_cast<uint32_t>(child) & kLeafFlag) != 0; }
  static uint32_t LeafValue(int32_t child) { return static_cast<uint32_t>(child) & ~kLeafFlag; }

  // A new leaf for value (in a full tree: the value takes over node 0's leaf, or node 1's
  // when node 0 is the escape).
  void AddLeaf(uint32_t value);
  // One more occurrence of the node's leaf, the tree kept ordered, rebuilt with halved
  // weights when the root reaches kRebuildWeight.
  void IncrementWeight(int32_t node);
  // The same for a leaf `depth` levels below the root, as the walk to it has just counted.
  [[gnu::always_inline]] inline void IncrementWeightAtDepth(int32_t node, uint32_t depth);
  // After a leaf has been coded: IncrementWeight unless a shared tree (mode 0) is saturated.
  void CountLeaf(int32_t node, uint32_t mode) {
    if (mode != 0 || nodes[kRoot].weight <= kSharedAdaptLimit) IncrementWeight(node);
  }
  void CountLeafAtDepth(int32_t node, uint32_t depth, uint32_t mode) {
    if (mode != 0 || nodes[kRoot].weight <= kSharedAdaptLimit) IncrementWeightAtDepth(node, depth);
  }

  // Empties the shortcut, for a tree decoded through a table from now on: its walks are rare
  // then, and its exchanges need not keep entries they would seldom serve.
  void ForgetWalk();

  // The shortcut's entries for a walk that has reached node `at`, `depth` (1 to kWalkBits)
  // levels down by the path `prefix` (its first bit highest): at a leaf above the last level,
  // every prefix that starts with this path.
  void FillWalk(uint32_t prefix, uint32_t depth, uint32_t at) {
    walkKept = true;
    const uint32_t shift = kWalkBits - depth;
    const auto entry = static_cast<uint16_t>(at | depth << kWalkShift);
    uint16_t *first = walk + (prefix << shift);
    for (uint32_t k = 0; k < (1u << shift); ++k) first[k] = entry;
  }

 private:
  // Empties the shortcut's entries whose paths pass through the node with this code and depth
  // (below kWalkBits).
  void ClearWalkAt(uint32_t prefix, uint32_t depth);
  // Before the contents of nodes i and j (one of them internal) are exchanged: the shortcut's
  // entries below them follow their subtrees when both lie at one depth, else those below the
  // internal ones are emptied.
  void ExchangeWalkBelow(int32_t i, int32_t j);
  // The code of the node at `at` (its first bit highest) into *prefix, and its depth; or
  // kPathTooDeep when it lies more than `deepest` levels down, kPathBroken when its path up is
  // not one these operations build.
  static constexpr int32_t kPathTooDeep = -1;
  static constexpr int32_t kPathBroken = -2;
  int32_t WalkPath(int32_t at, uint32_t *prefix, int32_t deepest) const;
  // Points the children (or the lookup entry, or the escape) of the node at `at` back to it.
  void Repoint(int32_t at);
  // Reorders from node i towards the root, recomputing each parent's weight.
  void Reorder(int32_t i);
  // The same from node at (below the root), whose weight is already the given new one.
  void ReorderFrom(size_t at, uint16_t weight);
  // Exchanges node i, which has just grown to `weight`, with the last of the lighter nodes
  // above it (node i + 1 must be lighter); returns where node i's contents went.
  int32_t SwapWithLastLighter(int32_t i, uint16_t weight);
  void Rebuild();
};

// Inline: the decoders count a leaf after every symbol.
inline void MGLHuffmanTree::Reorder(int32_t i) {
  if (i < 0 || i >= kRoot) return;
  const auto at = static_cast<uint32_t>(i);
  ReorderFrom(at, nodes[at].weight);
}

inline void MGLHuffmanTree::ReorderFrom(size_t at, uint16_t weight) {
  // Indices of the address width spare the loop its sign and zero extensions (and the copies
  // they take); the weight of the node is carried from step to step rather than read back
  // from the node just written.
  for (;;) {
    // The root is never lighter than a node below it (it still weighs node 511's old weight
    // plus its sibling's, at least one), so node at + 1 needs no bound check and a swap
    // partner always lies below the root.
    if (nodes[at + 1].weight < weight) [[unlikely]] {
      at = static_cast<size_t>(SwapWithLastLighter(static_cast<int32_t>(at), weight));
    }
    // Every internal node weighs the sum of its children, and the child at `at` now weighs
    // one more than before (a swap put the old weight back where the node was, under that
    // place's parent): the parent gains one, which is its new sum without reading the
    // children. Each step moves up, so the walk ends: a parent not above the node (never in
    // a tree these operations build) ends it at once, and the root, counted last, ends it.
    const size_t parent = nodes[at].parent;
    if (parent <= at) [[unlikely]] return;
    if (parent >= static_cast<size_t>(kRoot)) {
      if (parent == static_cast<size_t>(kRoot)) ++nodes[kRoot].weight;
      return;
    }
    weight = static_cast<uint16_t>(nodes[parent].weight + 1);
    nodes[parent].weight = weight;
    at = parent;
  }
}

inline void MGLHuffmanTree::IncrementWeight(int32_t node) {
  if (node < 0 || node >= kRoot) return;
  ++nodes[node].weight;
  Reorder(node);
  if (nodes[kRoot].weight >= kRebuildWeight) Rebuild();
}

inline void MGLHuffmanTree::IncrementWeightAtDepth(int32_t node, uint32_t depth) {
  if (static_cast<uint32_t>(node) >= static_cast<uint32_t>(kRoot)) return;
  auto at = static_cast<size_t>(node);
  uint16_t weight = ++nodes[at].weight;
  // Reorder's steps below the root's children, counted: the loop's end hangs on the count
  // alone, so a wrongly guessed end is found as soon as the count is known instead of after
  // the loads of the walk up the parents. A swap moves the node elsewhere (maybe to another
  // depth), and Reorder's own loop takes over, as it does for the last step and at the root
  // (never reached early in a tree these operations build, but the count is the caller's; the
  // count alone ends this loop, so a parent below its child could not hold it either).
  // depth - 1 steps, in five bits: a depth of 0 (or beyond 32) counts fewer or more steps than
  // the node has levels, which the walk up after the count still takes right.
  uint32_t steps = (depth - 1) & 31;
  for (; steps != 0; --steps) {
    if (nodes[at + 1].weight < weight) [[unlikely]] break;
    const size_t parent = nodes[at].parent;
    if (parent >= static_cast<size_t>(kRoot)) [[unlikely]] break;
    weight = static_cast<uint16_t>(nodes[parent].weight + 1);
    nodes[parent].weight = weight;
    at = parent;
  }
  // Counted to the end, the node is most often a child of the root that needs no exchange: the
  // root gains one, without the general loop's tests of a parent below or beyond the root.
  if (steps == 0 && nodes[at + 1].weight >= weight && nodes[at].parent == kRoot) [[likely]] {
    ++nodes[kRoot].weight;
  } else {
    ReorderFrom(at, weight);
  }
  if (nodes[kRoot].weight >= kRebuildWeight) Rebuild();
}

class MGLHuffmanTreeStore {
 public:
  static constexpr uint32_t kTreeCount = 257;
  static constexpr uint32_t kRunTree = 256;

  // Records the mode and empties tree 0 and the run tree (mode 0: entries 0 to 255 all name
  // tree 0) or all 257 trees, allocating each on its first use. False when memory is short.
  bool Prepare(uint32_t mode);
  uint32_t GetMode() const { return mode_; }
  MGLHuffmanTree *GetTree(uint32_t index) { return table_[index]; }
  MGLHuffmanTree *GetRunTree() { return table_[kRunTree]; }
  // Entries 0 to 256, for loops that keep the table in a register.
  MGLHuffmanTree *const *GetTable() const { return table_; }

 private:
  std::unique_ptr<MGLHuffmanTree> trees_[kTreeCount];
  MGLHuffmanTree *table_[kTreeCount] = {};
  uint32_t mode_ = 0;
};

}  // namespace OLBIN

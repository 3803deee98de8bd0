#include "media/mgl_huffman_tree.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <new>

namespace OLBIN {

namespace {

// Resets copy this block: a store holds 257 lookups and is reset before every block.
constexpr std::array<int32_t, 256> kEmptyLookup = [] {
  std::array<int32_t, 256> table{};
  table.fill(MGLHuffmanTree::kNone);
  return table;
}();

}  // namespace

void MGLHuffmanTree::Reset() {
  ++changes;
  std::memcpy(lookup, kEmptyLookup.data(), sizeof lookup);
  escape = kNone;
  free = kRoot;
  std::memset(walk, 0, sizeof walk);
  walkKept = false;
  nodes[kRoot] = {0, static_cast<uint16_t>(kNone), kNone};
}

void MGLHuffmanTree::Repoint(int32_t at) {
  const int32_t child = nodes[at].child;
  if (child == kEscapeChild) {
    escape = at;
  } else if (IsLeaf(child)) {
    lookup[LeafValue(child) & 0xFF] = at;
  } else {
    nodes[child].parent = static_cast<uint16_t>(at);
    nodes[child + 1].parent = static_cast<uint16_t>(at);
  }
}

void MGLHuffmanTree::AddLeaf(uint32_t value) {
  ++changes;
  const int32_t leafChild = static_cast<int32_t>(kLeafFlag | value);
  if (free <= 0) {
    // Every node is in use: the value takes over a leaf at the bottom.
    const int32_t at = nodes[0].child == kEscapeChild ? 1 : 0;
    if (IsLeaf(nodes[at].child) && nodes[at].child != kEscapeChild) nodes[at].child = leafChild;
    return;
  }
  const int32_t p = free;
  free = p - 2;
  // Node p (the lowest, a leaf) turns into the parent of the new pair (the two below it are
  // new): no path of the shortcut went through it.
  nodes[p - 2] = {1, static_cast<uint16_t>(p), leafChild};
  lookup[value & 0xFF] = p - 2;
  if (IsEmpty()) {
    nodes[p - 1] = {1, static_cast<uint16_t>(p), kEscapeChild};
    escape = p - 1;
    nodes[kRoot].weight = 2;
    nodes[kRoot].child = p - 2;
    return;
  }
  // The lightest node (a leaf) moves down beside the new leaf and p becomes their parent.
  nodes[p - 1] = {nodes[p].weight, static_cast<uint16_t>(p), nodes[p].child};
  Repoint(p - 1);
  nodes[p].child = p - 2;
  nodes[p].weight = static_cast<uint16_t>(nodes[p - 2].weight + nodes[p - 1].weight);
  Reorder(p);
}

namespace {

// How many of the kNearRun nodes from `first` on weigh less than `weight`, as the weights
// never fall with the index: one compare of the eight weights at once, without the chain of
// dependent loads a halving search takes. Unsigned: the weights are compared with their top
// bits flipped.
constexpr int32_t kNearRun = 8;
inline int32_t LighterInNearRun(const MGLHuffmanTree::Node *first, uint16_t weight) {
  static_assert(sizeof(MGLHuffmanTree::Node) == 8 && offsetof(MGLHuffmanTree::Node, weight) == 0);
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i bound = _mm_xor_si128(_mm_set1_epi16(static_cast<int16_t>(weight)), flip);
  const auto *at = reinterpret_cast<const __m128i *>(first);
  uint64_t lighter = 0;
  for (int k = 0; k < 4; ++k) {
    // Two nodes a load: their weights are 16-bit lanes 0 and 4, bytes 0 and 8 of the mask.
    const __m128i two = _mm_xor_si128(_mm_loadu_si128(at + k), flip);
    lighter |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(bound, two))) << (16 * k);
  }
  const uint64_t heavier = ~lighter & 0x0101010101010101u;
  return heavier == 0 ? kNearRun : __builtin_ctzll(heavier) / 8;
}

}  // namespace

int32_t MGLHuffmanTree::SwapWithLastLighter(int32_t i, uint16_t weight) {
  // Weights never fall with the index (the sibling order), and node i has just gained one,
  // so the node to swap with ends the run of lighter nodes above i: the first of them that
  // is not lighter is found by halving instead of a walk over every node of equal weight.
  int32_t low = i + 1;  // lighter
  // Most exchanges are with the next node (the root, never lighter, bounds the look at the one
  // after it).
  int32_t high = low + 1;
  if (nodes[high].weight < weight) {
    low = high;
    // Most longer runs end far closer than the parent (it weighs node i's old weight and its
    // sibling's, so at least the new weight) or the root, which bound the halving: within the
    // next kNearRun nodes, looked at all at once (when they lie within the array).
    bool near = false;
    if (low + kNearRun - 1 <= kRoot) {
      const int32_t lighter = LighterInNearRun(&nodes[low], weight);  // at least node low
      near = lighter < kNearRun;
      low += lighter - 1;
    }
    if (near) {
      high = low + 1;
    } else {
      const int32_t above = nodes[i].parent;
      high = above > low && above < kRoot && nodes[above].weight >= weight ? above : kRoot;
    }
  }
  // The halving without branches: a frozen tree's new leaves climb past long runs of light
  // leaves, where each step's branch went either way as often and cost a refetch.
  for (int32_t left = high - low; left > 1;) {
    const int32_t half = left / 2;
    low = nodes[low + half].weight < weight ? low + half : low;
    left -= half;
  }
  const int32_t j = low;
  if (childChanges != nullptr) [[unlikely]] {
    for (const int32_t node : {i, j}) {
      if (childChanges->count < kNotedNodes) childChanges->nodes[childChanges->count] = node;
      ++childChanges->count;
    }
  }
  // Both places keep their parents, so the paths to them stay; what lies below them changes.
  if (!IsLeaf(nodes[i].child)) ClearWalkBelow(i);
  if (!IsLeaf(nodes[j].child)) ClearWalkBelow(j);
  const Node moved = nodes[i];
  nodes[i].weight = nodes[j].weight;
  nodes[i].child = nodes[j].child;
  nodes[j].weight = moved.weight;
  nodes[j].child = moved.child;
  Repoint(i);
  Repoint(j);
  return j;
}

void MGLHuffmanTree::ForgetWalk() {
  if (!walkKept) return;
  std::memset(walk, 0, sizeof walk);
  walkKept = false;
}

void MGLHuffmanTree::ClearWalkBelow(int32_t at) {
  if (!walkKept) return;
  // The node's code, from the node up: a second child adds a 1.
  uint32_t prefix = 0;
  uint32_t depth = 0;
  for (int32_t node = at; node != kRoot; ++depth) {
    if (depth + 1 >= kWalkBits) return;
    const int32_t parent = nodes[node].parent;
    if (parent <= node || parent > kRoot) {
      // Not a tree these operations build: forget every entry.
      std::memset(walk, 0, sizeof walk);
      return;
    }
    prefix |= static_cast<uint32_t>(node - nodes[parent].child) << depth;
    node = parent;
  }
  const uint32_t shift = kWalkBits - depth;
  std::memset(walk + (prefix << shift), 0, sizeof walk[0] << shift);
}

void MGLHuffmanTree::Rebuild() {
  ++changes;
  std::memset(walk, 0, sizeof walk);
  walkKept = false;
  // The leaves, halved, lightest first at the low end of the list.
  Node list[513];
  int32_t head = kRoot + 1;
  for (int32_t i = kRoot - 1; i >= free && i >= 0; --i) {
    if (!IsLeaf(nodes[i].child)) continue;
    Node leaf = nodes[i];
    leaf.weight = static_cast<uint16_t>((leaf.weight + 1) / 2);
    list[--head] = leaf;
  }
  int32_t at = free;
  while (kRoot + 1 - head >= 2) {
    const Node first = list[head];
    const Node second = list[head + 1];
    head += 2;
    nodes[at] = first;
    nodes[at + 1] = second;
    Repoint(at);
    Repoint(at + 1);
    const Node parent{static_cast<uint16_t>(first.weight + second.weight), 0, at};
    at += 2;
    if (head > kRoot) {
      nodes[kRoot] = {parent.weight, static_cast<uint16_t>(kNone), parent.child};
      Repoint(kRoot);
      return;
    }
    // After every lighter entry: the list is in weight order, so the place is found by halving
    // and the lighter entries move down one in a single move.
    int32_t low = head;
    int32_t high = kRoot + 1;
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      if (list[middle].weight < parent.weight) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    std::memmove(&list[head - 1], &list[head], sizeof list[0] * static_cast<size_t>(low - head));
    list[low - 1] = parent;
    --head;
  }
}

bool MGLHuffmanTreeStore::Prepare(uint32_t mode) {
  for (uint32_t i = 0; i < kTreeCount; ++i) {
    const bool used = mode != 0 || i == 0 || i == kRunTree;
    if (!used) continue;
    if (!trees_[i]) trees_[i].reset(new (std::nothrow) MGLHuffmanTree);
    if (!trees_[i]) {
      for (MGLHuffmanTree *&entry : table_) entry = nullptr;
      return false;
    }
    trees_[i]->Reset();
  }
  mode_ = mode;
  for (uint32_t i = 0; i < kTreeCount; ++i) {
    table_[i] = trees_[mode == 0 && i < kRunTree ? 0 : i].get();
  }
  return true;
}

}  // namespace OLBIN

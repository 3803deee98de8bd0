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
  if (walkKept && (!IsLeaf(nodes[i].child) || !IsLeaf(nodes[j].child))) ExchangeWalkBelow(i, j);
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

int32_t MGLHuffmanTree::WalkPath(int32_t at, uint32_t *prefix, int32_t deepest) const {
  // The node's code, from the node up: a second child adds a 1.
  uint32_t code = 0;
  int32_t depth = 0;
  for (int32_t node = at; node != kRoot; ++depth) {
    if (depth >= deepest) return kPathTooDeep;
    const int32_t parent = nodes[node].parent;
    if (parent <= node || parent > kRoot) return kPathBroken;
    code |= static_cast<uint32_t>(node - nodes[parent].child) << depth;
    node = parent;
  }
  *prefix = code;
  return depth;
}

void MGLHuffmanTree::ClearWalkAt(uint32_t prefix, uint32_t depth) {
  const uint32_t shift = kWalkBits - depth;
  std::memset(walk + (prefix << shift), 0, sizeof walk[0] << shift);
}

void MGLHuffmanTree::ExchangeWalkBelow(int32_t i, int32_t j) {
  // First an internal node's code, whose entries change in any case; a leaf on the other side
  // is walked up only as far as that depth, to tell whether both lie at it.
  const bool innerI = !IsLeaf(nodes[i].child);
  const bool innerOther = innerI && !IsLeaf(nodes[j].child);
  uint32_t prefixFirst = 0;
  uint32_t prefixOther = 0;
  const int32_t depthFirst = WalkPath(innerI ? i : j, &prefixFirst, kWalkBits - 1);
  int32_t depthOther = kPathTooDeep;
  const int32_t reach = innerOther ? static_cast<int32_t>(kWalkBits) - 1 : depthFirst;
  if (depthFirst != kPathBroken && reach >= 0) depthOther = WalkPath(innerI ? j : i, &prefixOther, reach);
  if (depthFirst == kPathBroken || depthOther == kPathBroken) {
    // Not a tree these operations build: forget every entry.
    std::memset(walk, 0, sizeof walk);
    return;
  }
  if (depthFirst < 0 || depthOther != depthFirst) {
    if (depthFirst >= 0) ClearWalkAt(prefixFirst, static_cast<uint32_t>(depthFirst));
    if (innerOther && depthOther >= 0) ClearWalkAt(prefixOther, static_cast<uint32_t>(depthOther));
    return;
  }
  const int32_t depthI = depthFirst;
  const uint32_t prefixI = innerI ? prefixFirst : prefixOther;
  const uint32_t prefixJ = innerI ? prefixOther : prefixFirst;
  // At one depth the two places' subtrees trade paths, with all their bits below the places the
  // same (neither place lies below the other: the lighter one is never an ancestor), so the
  // entries that reach a place or below it trade places too, one that stopped at a place then
  // naming the other. An entry that stopped above (its node was a leaf once) or an empty one
  // gives way to the place itself, whose path stays.
  const auto depth = static_cast<uint32_t>(depthI);
  const uint32_t shift = kWalkBits - depth;
  const auto atI = static_cast<uint16_t>(static_cast<uint32_t>(i) | depth << kWalkShift);
  const auto atJ = static_cast<uint16_t>(static_cast<uint32_t>(j) | depth << kWalkShift);
  uint16_t *blockI = walk + (prefixI << shift);
  uint16_t *blockJ = walk + (prefixJ << shift);
  uint32_t k = 0;
  if (shift >= 3) {
    // Eight entries a step (blocks of eight or more start on a multiple of eight).
    const __m128i least = _mm_set1_epi16(static_cast<int16_t>(depth));
    const __m128i placeI = _mm_set1_epi16(static_cast<int16_t>(atI));
    const __m128i placeJ = _mm_set1_epi16(static_cast<int16_t>(atJ));
    // Where an entry from the other block gives way to this block's place: it stopped above
    // the places (its depth, at most kWalkBits, compares as a signed lane), or at the other place.
    const auto arriving = [&](__m128i from, __m128i other) {
      const __m128i above = _mm_cmplt_epi16(_mm_srli_epi16(from, static_cast<int>(kWalkShift)), least);
      return _mm_or_si128(above, _mm_cmpeq_epi16(from, other));
    };
    for (; k < (1u << shift); k += 8) {
      auto *lineI = reinterpret_cast<__m128i *>(blockI + k);
      auto *lineJ = reinterpret_cast<__m128i *>(blockJ + k);
      const __m128i fromI = _mm_loadu_si128(lineI);
      const __m128i fromJ = _mm_loadu_si128(lineJ);
      const __m128i intoI = arriving(fromJ, placeJ);
      const __m128i intoJ = arriving(fromI, placeI);
      _mm_storeu_si128(lineI, _mm_or_si128(_mm_and_si128(intoI, placeI), _mm_andnot_si128(intoI, fromJ)));
      _mm_storeu_si128(lineJ, _mm_or_si128(_mm_and_si128(intoJ, placeJ), _mm_andnot_si128(intoJ, fromI)));
    }
  }
  for (; k < (1u << shift); ++k) {
    const uint16_t fromI = blockI[k];
    const uint16_t fromJ = blockJ[k];
    blockI[k] = fromJ >> kWalkShift < depth ? atI : fromJ == atJ ? atI : fromJ;
    blockJ[k] = fromI >> kWalkShift < depth ? atJ : fromI == atI ? atJ : fromI;
  }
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

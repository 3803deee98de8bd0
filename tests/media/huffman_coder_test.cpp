// The Huffman coder: escapes and raw bytes, zero runs, many run lengths, rebuilds, pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "media/mgl_huffman_decode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecodeBitStream;
using OLBIN::MGLEncodeBitStream;
using OLBIN::MGLHuffmanDecodeContext;
using OLBIN::MGLHuffmanEncodeContext;
using OLBIN::MGLHuffmanTree;

std::string BitText(const Bytes &bytes, size_t bits) {
  std::string s;
  for (size_t i = 0; i < bits; ++i) s += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return s;
}

// The order the coder relies on: weights rise with the index, parents above their
// children, siblings side by side from an even index, weights sum up, and every leaf is
// reachable through the lookup or the escape index.
void ExpectOrderedTree(const MGLHuffmanTree &tree, const std::string &name) {
  if (tree.IsEmpty()) return;
  for (int32_t i = tree.free; i < MGLHuffmanTree::kRoot; ++i) {
    const auto &node = tree.nodes[i];
    ASSERT_LE(node.weight, tree.nodes[i + 1].weight) << name << " node " << i;
    ASSERT_GT(node.parent, i) << name << " node " << i;
    const int32_t first = tree.nodes[node.parent].child;
    ASSERT_TRUE(first == i || first + 1 == i) << name << " node " << i;
    ASSERT_EQ(first % 2, 0) << name;
    if (!MGLHuffmanTree::IsLeaf(node.child)) {
      ASSERT_EQ(node.weight, tree.nodes[node.child].weight + tree.nodes[node.child + 1].weight) << name;
    } else if (node.child == MGLHuffmanTree::kEscapeChild) {
      ASSERT_EQ(tree.escape, i) << name;
    }
  }
}

struct Coded {
  Bytes code;
  uint64_t consumed;
};

Coded Encode(const std::vector<Bytes> &blocks, uint32_t mode) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLHuffmanEncodeContext encoder(&bits);
  uint64_t consumed = 0;
  for (const Bytes &block : blocks) {
    EXPECT_EQ(encoder.PrepareHuffmanTrees(mode), 0);
    consumed += encoder.Write(block.data(), block.size());
    for (uint32_t t = 0; t < 257; ++t) {
      ExpectOrderedTree(*encoder.GetTreeStore().GetTree(t), "tree " + std::to_string(t));
    }
  }
  EXPECT_EQ(encoder.Flush(), 0);
  return {out.bytes, consumed};
}

std::vector<Bytes> Decode(const Bytes &code, const std::vector<size_t> &sizes, uint32_t mode, size_t piece) {
  PieceStream in(code);
  MGLDecodeBitStream bits(&in, 16384);
  MGLHuffmanDecodeContext decoder(&bits);
  std::vector<Bytes> blocks;
  for (size_t n : sizes) {
    EXPECT_EQ(decoder.PrepareHuffmanTrees(mode), 0);
    Bytes block(n);
    size_t done = 0;
    while (done < n) {
      const size_t want = std::min(piece, n - done);
      const uint64_t got = decoder.Read(block.data() + done, want);
      done += got;
      if (got < want) break;
    }
    block.resize(done);
    blocks.push_back(block);
  }
  return blocks;
}

void ExpectRoundTrip(const std::vector<Bytes> &blocks, uint32_t mode, const std::string &name) {
  const Coded coded = Encode(blocks, mode);
  std::vector<size_t> sizes;
  uint64_t total = 0;
  for (const Bytes &b : blocks) {
    sizes.push_back(b.size());
    total += b.size();
  }
  EXPECT_EQ(coded.consumed, total) << name;
  for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}, size_t{1} << 20}) {
    EXPECT_TRUE(Decode(coded.code, sizes, mode, piece) == blocks) << name << " mode " << mode << " piece " << piece;
  }
}

TEST(HuffmanCoder, NewBytesAreRawFirstAndEscapedAfterwards) {
  // Empty tree: 8 raw bits. Second new byte in the shared tree: the escape (node 511, bit 1)
  // and 8 raw bits.
  const Coded coded = Encode({{0x41, 0x42}}, 0);
  EXPECT_EQ(BitText(coded.code, 17), "01000001" "1" "01000010");
  // With a tree per previous byte, 0x42 is the first byte of tree 0x41's: raw again.
  const Coded separate = Encode({{0x41, 0x42}}, 1);
  EXPECT_EQ(BitText(separate.code, 16), "01000001" "01000010");
  EXPECT_EQ(BitText(separate.code, 32).substr(16), std::string(16, '0'));
}

TEST(HuffmanCoder, ZeroRunsAreOneSymbolAndALength) {
  // Zero in tree 0 (raw), then the length 1,000 as a gamma code in the empty run tree.
  const Coded first = Encode({Bytes(1000, 0)}, 0);
  std::string gamma1000 = "1";
  for (int i = 8; i >= 0; --i) gamma1000 += std::string(1, "0123456789"[(1000 >> i) & 1]) + (i > 0 ? "1" : "0");
  EXPECT_EQ(BitText(first.code, 8 + 19), "00000000" + gamma1000);
  ExpectRoundTrip({Bytes(1000, 0)}, 0, "one run");

  // The second run of the same length is a leaf of the run tree: far shorter than 19 bits.
  Bytes twice(1000, 0);
  twice.push_back(7);
  twice.insert(twice.end(), 1000, 0);
  const Coded both = Encode({twice}, 1);
  ExpectRoundTrip({twice}, 1, "two runs");
  const Coded withOne = Encode({Bytes(twice.begin(), twice.begin() + 1001)}, 1);
  EXPECT_LE(both.code.size(), withOne.code.size() + 4);
}

TEST(HuffmanCoder, ManyDistinctRunLengthsKeepBothSidesInStep) {
  // 600 distinct lengths: more than the run tree's 256 leaves and lookup slots.
  Bytes block;
  for (uint32_t length = 1; length <= 600; ++length) {
    block.insert(block.end(), length, 0);
    block.push_back(static_cast<uint8_t>(1 + length % 250));
  }
  for (int length = 600; length >= 1; length -= 7) {
    block.insert(block.end(), length, 0);
    block.push_back(9);
  }
  ExpectRoundTrip({block}, 0, "run lengths");
  ExpectRoundTrip({block}, 1, "run lengths");
}

TEST(HuffmanCoder, RebuildsAtTheWeightLimitKeepBothSidesInStep) {
  // Tree of 'a' (mode 1) codes far more than 16,384 symbols.
  Bytes block;
  std::mt19937 rng(9);
  for (int i = 0; i < 120000; ++i) {
    block.push_back('a');
    block.push_back(static_cast<uint8_t>("abcdefgh"[rng() % (i < 60000 ? 3 : 8)]));
  }
  const Coded coded = Encode({block}, 1);
  ExpectRoundTrip({block}, 1, "rebuilds");
  ExpectRoundTrip({block}, 0, "shared saturated");

  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLHuffmanEncodeContext encoder(&bits);
  ASSERT_EQ(encoder.PrepareHuffmanTrees(1), 0);
  ASSERT_EQ(encoder.Write(block.data(), block.size()), block.size());
  EXPECT_LT(encoder.GetTreeStore().GetTree('a')->nodes[512].weight, MGLHuffmanTree::kRebuildWeight);
  ASSERT_EQ(encoder.PrepareHuffmanTrees(0), 0);
  ASSERT_EQ(encoder.Write(block.data(), block.size()), block.size());
  const uint16_t shared = encoder.GetTreeStore().GetTree(0)->nodes[512].weight;
  EXPECT_GE(shared, 0x3FFF);  // stops adapting instead of rebuilding
  EXPECT_LT(shared, 0x3FFF + 256);
}

TEST(HuffmanCoder, EveryByteValueFillsTheSharedTree) {
  Bytes block;
  for (int round = 0; round < 3; ++round) {
    for (int v = 255; v >= 1; --v) block.push_back(static_cast<uint8_t>(v));
    block.push_back(0);
  }
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLHuffmanEncodeContext encoder(&bits);
  ASSERT_EQ(encoder.PrepareHuffmanTrees(0), 0);
  ASSERT_EQ(encoder.Write(block.data(), block.size()), block.size());
  EXPECT_EQ(encoder.GetTreeStore().GetTree(0)->free, 0);
  ExpectRoundTrip({block}, 0, "full tree");
}

TEST(HuffmanCoder, MixedDataAndSeveralBlocks) {
  std::vector<Bytes> blocks;
  for (uint32_t seed = 1; seed <= 4; ++seed) blocks.push_back(media_test::MixedBytes(30000 + seed * 1000, seed));
  Bytes sparse(20000, 0);
  std::mt19937 rng(4);
  for (auto &b : sparse) b = (rng() % 10) == 0 ? static_cast<uint8_t>(rng()) : 0;
  blocks.push_back(sparse);
  blocks.push_back({});
  blocks.push_back({0});
  ExpectRoundTrip(blocks, 0, "mixed");
  ExpectRoundTrip(blocks, 1, "mixed");
}

// The node a plain walk from the root reaches over the first bits of `prefix` (a leaf, or the
// node at the shortcut's depth) as node | bits << kWalkShift.
uint32_t PlainWalk(const MGLHuffmanTree &tree, uint32_t prefix) {
  int32_t node = MGLHuffmanTree::kRoot;
  uint32_t depth = 0;
  while (depth < MGLHuffmanTree::kWalkBits && (depth == 0 || !MGLHuffmanTree::IsLeaf(tree.nodes[node].child))) {
    node = tree.nodes[node].child + static_cast<int32_t>((prefix >> (MGLHuffmanTree::kWalkBits - 1 - depth)) & 1);
    ++depth;
  }
  return static_cast<uint32_t>(node) | depth << MGLHuffmanTree::kWalkShift;
}

// The decoder's shortcut through a tree's first levels must say what a bit-by-bit walk says:
// after every decoded byte, each entry it holds, walked on from its node with the rest of its
// prefix as the decoder does, reaches where a plain walk from the root does.
TEST(HuffmanCoder, KeptWalkShortcutsMatchPlainWalks) {
  Bytes block;
  std::mt19937 rng(12);
  std::geometric_distribution<int> skewed(0.15);
  for (int i = 0; i < 60000; ++i) {
    // Skewed values with zero runs, and a change of distribution half-way that reorders the
    // top of every tree; a full tree of 256 values in the shared mode.
    const int v = i < 30000 ? skewed(rng) : 40 - std::min(skewed(rng), 40);
    block.push_back(static_cast<uint8_t>(i % 5000 < 256 ? i % 256 : v));
  }
  constexpr uint32_t kPrefixes = 1u << MGLHuffmanTree::kWalkBits;
  for (uint32_t mode : {0u, 1u}) {
    const Coded coded = Encode({block}, mode);
    PieceStream in(coded.code);
    MGLDecodeBitStream bits(&in, 16384);
    MGLHuffmanDecodeContext decoder(&bits);
    ASSERT_EQ(decoder.PrepareHuffmanTrees(mode), 0);
    uint64_t kept = 0;
    uint64_t inner = 0;  // entries naming an internal node above the last level
    for (size_t i = 0; i < block.size(); ++i) {
      uint8_t byte = 0;
      ASSERT_EQ(decoder.Read(&byte, 1), 1u) << "mode " << mode << " byte " << i;
      ASSERT_EQ(byte, block[i]) << "mode " << mode << " byte " << i;
      // The tree that decoded this byte (the previous byte's) and the run tree.
      for (MGLHuffmanTree *tree : {decoder.GetTreeStore().GetTree(i > 0 ? block[i - 1] : 0),
                                   decoder.GetTreeStore().GetRunTree()}) {
        for (uint32_t prefix = 0; prefix < kPrefixes; ++prefix) {
          const uint32_t entry = tree->walk[prefix];
          if (entry == 0) continue;
          ++kept;
          int32_t node = static_cast<int32_t>(entry & MGLHuffmanTree::kWalkNodeMask);
          uint32_t depth = entry >> MGLHuffmanTree::kWalkShift;
          ASSERT_GE(depth, 1u);
          ASSERT_LE(depth, MGLHuffmanTree::kWalkBits);
          if (depth < MGLHuffmanTree::kWalkBits && !MGLHuffmanTree::IsLeaf(tree->nodes[node].child)) ++inner;
          while (depth < MGLHuffmanTree::kWalkBits && !MGLHuffmanTree::IsLeaf(tree->nodes[node].child)) {
            node = tree->nodes[node].child + static_cast<int32_t>((prefix >> (MGLHuffmanTree::kWalkBits - 1 - depth)) & 1);
            ++depth;
          }
          ASSERT_EQ(static_cast<uint32_t>(node) | depth << MGLHuffmanTree::kWalkShift, PlainWalk(*tree, prefix))
              << "mode " << mode << " byte " << i << " prefix " << prefix;
        }
      }
    }
    // The shortcuts were in use, and some entries outlived a change below them.
    EXPECT_GT(kept, block.size() * 8) << "mode " << mode;
    EXPECT_GT(inner, 0u) << "mode " << mode;
  }
}

// A plain form of the tree operations, written straight from their rules (a linear search for
// the swap partner, parents re-summed from their children): the oracle the decoder's trees
// are held to after every symbol.
struct PlainTree {
  MGLHuffmanTree::Node nodes[513];
  int32_t lookup[256];
  int32_t escape = MGLHuffmanTree::kNone;
  int32_t free = MGLHuffmanTree::kRoot;

  static constexpr int32_t kRoot = MGLHuffmanTree::kRoot;

  PlainTree() {
    std::fill(std::begin(lookup), std::end(lookup), MGLHuffmanTree::kNone);
    nodes[kRoot] = {0, MGLHuffmanTree::kNone, MGLHuffmanTree::kNone};
  }
  bool IsEmpty() const { return escape == MGLHuffmanTree::kNone; }
  void Repoint(int32_t at) {
    const int32_t child = nodes[at].child;
    if (child == MGLHuffmanTree::kEscapeChild) {
      escape = at;
    } else if (MGLHuffmanTree::IsLeaf(child)) {
      lookup[MGLHuffmanTree::LeafValue(child) & 0xFF] = at;
    } else {
      nodes[child].parent = nodes[child + 1].parent = static_cast<uint16_t>(at);
    }
  }
  void Reorder(int32_t i) {
    while (i < kRoot) {
      int32_t j = i;
      while (j + 1 < kRoot && nodes[j + 1].weight < nodes[i].weight) ++j;
      if (j != i) {
        std::swap(nodes[i].weight, nodes[j].weight);
        std::swap(nodes[i].child, nodes[j].child);
        Repoint(i);
        Repoint(j);
      }
      const int32_t parent = nodes[j].parent;
      const int32_t first = nodes[parent].child;
      nodes[parent].weight = static_cast<uint16_t>(nodes[first].weight + nodes[first + 1].weight);
      i = parent;
    }
  }
  void Rebuild() {
    std::vector<MGLHuffmanTree::Node> list;  // lightest first
    for (int32_t i = free; i < kRoot; ++i) {
      if (!MGLHuffmanTree::IsLeaf(nodes[i].child)) continue;
      MGLHuffmanTree::Node leaf = nodes[i];
      leaf.weight = static_cast<uint16_t>((leaf.weight + 1) / 2);
      list.push_back(leaf);
    }
    int32_t at = free;
    while (list.size() >= 2) {
      nodes[at] = list[0];
      nodes[at + 1] = list[1];
      Repoint(at);
      Repoint(at + 1);
      const MGLHuffmanTree::Node parent{static_cast<uint16_t>(list[0].weight + list[1].weight), 0, at};
      list.erase(list.begin(), list.begin() + 2);
      at += 2;
      if (list.empty()) {
        nodes[kRoot] = {parent.weight, MGLHuffmanTree::kNone, parent.child};
        Repoint(kRoot);
        return;
      }
      auto place = list.begin();
      while (place != list.end() && place->weight < parent.weight) ++place;
      list.insert(place, parent);
    }
  }
  void IncrementWeight(int32_t node) {
    ++nodes[node].weight;
    Reorder(node);
    if (nodes[kRoot].weight >= MGLHuffmanTree::kRebuildWeight) Rebuild();
  }
  void CountLeaf(int32_t node, uint32_t mode) {
    if (mode != 0 || nodes[kRoot].weight <= MGLHuffmanTree::kSharedAdaptLimit) IncrementWeight(node);
  }
  void AddLeaf(uint32_t value) {
    const auto leafChild = static_cast<int32_t>(MGLHuffmanTree::kLeafFlag | value);
    if (free <= 0) {
      const int32_t at = nodes[0].child == MGLHuffmanTree::kEscapeChild ? 1 : 0;
      if (MGLHuffmanTree::IsLeaf(nodes[at].child) && nodes[at].child != MGLHuffmanTree::kEscapeChild) nodes[at].child = leafChild;
      return;
    }
    const int32_t p = free;
    free -= 2;
    nodes[p - 2] = {1, static_cast<uint16_t>(p), leafChild};
    lookup[value & 0xFF] = p - 2;
    if (IsEmpty()) {
      nodes[p - 1] = {1, static_cast<uint16_t>(p), MGLHuffmanTree::kEscapeChild};
      escape = p - 1;
      nodes[kRoot].weight = 2;
      nodes[kRoot].child = p - 2;
      return;
    }
    nodes[p - 1] = {nodes[p].weight, static_cast<uint16_t>(p), nodes[p].child};
    Repoint(p - 1);
    nodes[p].child = p - 2;
    nodes[p].weight = static_cast<uint16_t>(nodes[p - 2].weight + nodes[p - 1].weight);
    Reorder(p);
  }
  // One coded value: its leaf counted, or the escape counted and a leaf added. Run lengths
  // need a leaf holding exactly the length: the lookup's, else the first from the top.
  void Code(uint32_t value, uint32_t mode, bool length) {
    int32_t leaf = lookup[value & 0xFF];
    const auto wanted = static_cast<int32_t>(MGLHuffmanTree::kLeafFlag | value);
    if (length && (leaf == MGLHuffmanTree::kNone || leaf == escape || nodes[leaf].child != wanted)) {
      leaf = MGLHuffmanTree::kNone;
      for (int32_t i = kRoot - 1; i >= free && i >= 0 && leaf == MGLHuffmanTree::kNone; --i) {
        if (i != escape && nodes[i].child == wanted) leaf = i;
      }
    }
    if (leaf != MGLHuffmanTree::kNone) {
      CountLeaf(leaf, mode);
      return;
    }
    if (!IsEmpty()) CountLeaf(escape, mode);
    AddLeaf(value);
  }
};

// The nodes in use, the lookup, the escape and the free pointer.
void ExpectSameTree(const MGLHuffmanTree &tree, const PlainTree &plain, const std::string &name) {
  ASSERT_EQ(tree.free, plain.free) << name;
  ASSERT_EQ(tree.escape, plain.escape) << name;
  for (int32_t v = 0; v < 256; ++v) ASSERT_EQ(tree.lookup[v], plain.lookup[v]) << name << " value " << v;
  for (int32_t i = std::max(tree.free, 0); i <= MGLHuffmanTree::kRoot; ++i) {
    ASSERT_EQ(tree.nodes[i].weight, plain.nodes[i].weight) << name << " node " << i;
    ASSERT_EQ(tree.nodes[i].parent, plain.nodes[i].parent) << name << " node " << i;
    ASSERT_EQ(tree.nodes[i].child, plain.nodes[i].child) << name << " node " << i;
  }
}

// The decoder's weight updates leave every tree as the plain rules do, after every symbol:
// random streams of several shapes in both modes, a shared tree of nearly every byte value,
// and a context tree that reaches the rebuild.
TEST(HuffmanCoder, DecodedTreesMatchThePlainRulesAfterEverySymbol) {
  struct Stream {
    const char *name;
    uint32_t seed;
    double skew;        // of the geometric value distribution
    int zeroRuns;       // one zero run of a random length every this many bytes
    int base;           // the most frequent value
    size_t shiftEvery;  // bytes after which the values move on (0: never)
  };
  const Stream streams[] = {
      {"skewed with zero runs", 3, 0.2, 50, 0, 7000},
      {"flat", 4, 0.01, 1000, 0, 7000},
      {"very skewed", 5, 0.6, 20, 0, 7000},
      {"one context rebuilt", 6, 0.9, 100000, 1, 0},
  };
  for (const Stream &row : streams) {
    std::mt19937 rng(row.seed);
    std::geometric_distribution<int> values(row.skew);
    std::uniform_int_distribution<int> runLength(1, 400);
    Bytes block;
    while (block.size() < 40000) {
      if (static_cast<int>(rng() % static_cast<uint32_t>(row.zeroRuns)) == 0) {
        block.insert(block.end(), static_cast<size_t>(runLength(rng)), 0);
      } else {
        // A shift of the distribution now and then reorders the tops of the trees.
        const size_t shift = row.shiftEvery != 0 ? block.size() / row.shiftEvery * 37 : 0;
        block.push_back(static_cast<uint8_t>(row.base + values(rng) + static_cast<int>(shift)));
      }
    }
    for (uint32_t mode : {0u, 1u}) {
      const std::string name = std::string(row.name) + " mode " + std::to_string(mode);
      const Coded coded = Encode({block}, mode);
      PieceStream in(coded.code);
      MGLDecodeBitStream bits(&in, 16384);
      MGLHuffmanDecodeContext decoder(&bits);
      ASSERT_EQ(decoder.PrepareHuffmanTrees(mode), 0);
      std::vector<PlainTree> plain(257);
      size_t at = 0;
      while (at < block.size()) {
        uint8_t byte = 0xAA;
        ASSERT_EQ(decoder.Read(&byte, 1), 1u) << name << " byte " << at;
        ASSERT_EQ(byte, block[at]) << name << " byte " << at;
        const uint32_t treeIndex = at == 0 || mode == 0 ? 0 : block[at - 1];
        plain[treeIndex].Code(byte, mode, false);
        ExpectSameTree(*decoder.GetTreeStore().GetTree(treeIndex), plain[treeIndex], name + " byte " + std::to_string(at));
        ++at;
        if (byte != 0) continue;
        uint32_t run = 1;
        while (at < block.size() && block[at] == 0) ++run, ++at;
        plain[256].Code(run, mode, true);
        ExpectSameTree(*decoder.GetTreeStore().GetRunTree(), plain[256], name + " run at " + std::to_string(at));
        // The rest of the run comes out of the pending zeros.
        Bytes zeros(run - 1);
        if (run > 1) { ASSERT_EQ(decoder.Read(zeros.data(), zeros.size()), zeros.size()) << name; }
      }
    }
  }
}

// The decoder reads bits from a copy of the stream's state and hands it back around escapes,
// zero runs and buffer refills: tiny stream buffers refill within nearly every code, and
// reads of a byte or two mix with the copy's hand-overs at every point.
TEST(HuffmanCoder, SmallStreamBuffersRefillWithinCodes) {
  Bytes block = media_test::MixedBytes(12000, 9);
  block.insert(block.end(), 300, 0);
  for (int i = 0; i < 256; ++i) block.push_back(static_cast<uint8_t>(i));
  for (uint32_t mode : {0u, 1u}) {
    const Coded coded = Encode({block}, mode);
    for (uint64_t bufferSize : {4u, 8u, 52u}) {
      for (size_t piece : {size_t{1}, size_t{7}, block.size()}) {
        PieceStream in(coded.code);
        MGLDecodeBitStream bits(&in, bufferSize);
        MGLHuffmanDecodeContext decoder(&bits);
        ASSERT_EQ(decoder.PrepareHuffmanTrees(mode), 0);
        Bytes out(block.size());
        size_t done = 0;
        while (done < out.size()) {
          const uint64_t got = decoder.Read(out.data() + done, std::min(piece, out.size() - done));
          if (got == 0) break;
          done += got;
        }
        EXPECT_TRUE(out == block) << "mode " << mode << " buffer " << bufferSize << " piece " << piece << " got " << done;
      }
    }
  }
}

// Input that ends inside the 8 bits of an escaped value, or inside the gamma code of an escaped
// run length, ends the decoding before that symbol, however the escape's code was found: a
// long repetitive stretch makes the escapes short codes, then new odd values (whose last bit a
// cut always changes) and new run lengths come one after another, and the code is cut at every
// word boundary among them.
TEST(HuffmanCoder, InputCutInsideAnEscapedValueOrLengthEndsBeforeIt) {
  Bytes block;
  for (int i = 0; i < 3000; ++i) {
    block.push_back(static_cast<uint8_t>(1 + i % 3));
    if (i % 7 == 0) block.insert(block.end(), static_cast<size_t>(1 + i % 2), 0);
  }
  const size_t repetitive = block.size();
  for (int v = 101; v < 255; v += 2) {
    block.push_back(static_cast<uint8_t>(v));
    block.insert(block.end(), static_cast<size_t>(v / 2), 0);
  }
  const Coded coded = Encode({block}, 1);
  size_t cuts = 0;
  for (size_t cut = coded.code.size() / 2 & ~size_t{3}; cut < coded.code.size(); cut += 4) {
    const Bytes code(coded.code.begin(), coded.code.begin() + static_cast<ptrdiff_t>(cut));
    for (size_t piece : {size_t{1}, block.size()}) {
      const std::vector<Bytes> part = Decode(code, {block.size()}, 1, piece);
      ASSERT_LT(part[0].size(), block.size()) << "cut " << cut << " piece " << piece;
      ASSERT_TRUE(std::equal(part[0].begin(), part[0].end(), block.begin()))
          << "cut " << cut << " piece " << piece << " got " << part[0].size();
      if (piece == 1 && part[0].size() > repetitive) ++cuts;
    }
  }
  EXPECT_GT(cuts, 10u);
}

// A shared tree stops counting once its root passes the limit, each tree on its own: writes of
// zeros only, one run each, many lengths among them, fill the run tree with leaves and stop it
// while the byte tree (a zero per run) still counts, then bytes that are not zero follow. Read
// in pieces of several sizes, so that both the freeze and the runs fall inside and across reads.
TEST(HuffmanCoder, SharedRunTreeThatStopsFirstKeepsBothSidesInStep) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLHuffmanEncodeContext encoder(&bits);
  ASSERT_EQ(encoder.PrepareHuffmanTrees(0), 0);
  const MGLHuffmanTree &byteTree = *encoder.GetTreeStore().GetTree(0);
  const MGLHuffmanTree &runTree = *encoder.GetTreeStore().GetRunTree();
  Bytes block;
  auto write = [&](const Bytes &piece) {
    ASSERT_EQ(encoder.Write(piece.data(), piece.size()), piece.size());
    block.insert(block.end(), piece.begin(), piece.end());
  };
  bool runTreeStoppedFirst = false;
  for (uint32_t i = 0; i < 17000; ++i) {
    write(Bytes(i < 300 ? i + 1 : 1 + i % 7, 0));
    const bool runStopped = runTree.nodes[MGLHuffmanTree::kRoot].weight > MGLHuffmanTree::kSharedAdaptLimit;
    if (runStopped && byteTree.nodes[MGLHuffmanTree::kRoot].weight <= MGLHuffmanTree::kSharedAdaptLimit) {
      runTreeStoppedFirst = true;
    }
  }
  ASSERT_TRUE(runTreeStoppedFirst);
  std::mt19937 rng(9);
  Bytes tail(3000);
  for (uint8_t &b : tail) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : 1 + rng() % 20);
  write(tail);
  ASSERT_EQ(encoder.Flush(), 0);
  for (size_t piece : {size_t{1}, size_t{777}, block.size()}) {
    EXPECT_TRUE(Decode(out.bytes, {block.size()}, 0, piece)[0] == block) << "piece " << piece;
  }
}

TEST(HuffmanCoder, ExhaustedInputAndFailedOutputEndEarly) {
  const Bytes block = media_test::MixedBytes(20000, 3);
  Coded coded = Encode({block}, 1);
  // Cut at a word boundary: inside the last word the zero padding would read as code.
  coded.code.resize(coded.code.size() / 3 & ~size_t{3});
  const std::vector<Bytes> part = Decode(coded.code, {block.size()}, 1, 4096);
  ASSERT_LT(part[0].size(), block.size());
  EXPECT_TRUE(std::equal(part[0].begin(), part[0].end(), block.begin()));

  CollectingStream refusing(100);
  MGLEncodeBitStream small(64);
  small.AttachOutputStream(&refusing);
  MGLHuffmanEncodeContext encoder(&small);
  ASSERT_EQ(encoder.PrepareHuffmanTrees(1), 0);
  EXPECT_LT(encoder.Write(block.data(), block.size()), block.size());
  EXPECT_EQ(encoder.Flush(), 1);
}

}  // namespace

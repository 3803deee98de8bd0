// The shared trees' decode tables (made once a tree stops adapting) against the walk on the
// same streams: the same bytes or entries, pending zeros, trees and bit position after every
// piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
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
using OLBIN::MGLHuffmanFrozenTable;
using OLBIN::MGLHuffmanPairTable;
using OLBIN::MGLHuffmanTree;
using OLBIN::MGLHuffmanTreeStore;

Bytes Encode(const Bytes &block) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLHuffmanEncodeContext encoder(&bits);
  EXPECT_EQ(encoder.PrepareHuffmanTrees(0), 0);
  EXPECT_EQ(encoder.Write(block.data(), block.size()), block.size());
  EXPECT_EQ(encoder.Flush(), 0);
  return out.bytes;
}

// The same, a piece per Write: every piece starts a zero run of its own, so that zeros can
// outnumber the other bytes.
Bytes EncodeWrites(const std::vector<Bytes> &writes) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLHuffmanEncodeContext encoder(&bits);
  EXPECT_EQ(encoder.PrepareHuffmanTrees(0), 0);
  for (const Bytes &piece : writes) EXPECT_EQ(encoder.Write(piece.data(), piece.size()), piece.size());
  EXPECT_EQ(encoder.Flush(), 0);
  return out.bytes;
}

void AddRun(Bytes &block, uint8_t value, uint32_t zeros) {
  block.push_back(value);
  block.insert(block.end(), zeros, 0);
}

// 1 + the count of trailing zero bits of a random word, at most `limit`: value k comes about
// 2^-k of the time, so the rare ones sit far below the table's levels.
uint32_t Skewed(std::mt19937 &rng, uint32_t limit) { return std::min<uint32_t>(std::countr_zero(rng() | 1u << 31) + 1, limit); }

// Skewed bytes and run lengths until both trees are frozen, then new bytes and new lengths
// (escapes in frozen trees; more than 256 lengths, so the run tree fills up and its bottom leaf
// is given new lengths), long runs that outlast a piece, and lengths just added coming again.
Bytes SkewedBlock(Bytes *frozenPart) {
  std::mt19937 rng(3);
  Bytes block;
  for (int i = 0; i < 18000; ++i) AddRun(block, static_cast<uint8_t>(Skewed(rng, 30)), Skewed(rng, 24));
  *frozenPart = block;
  uint32_t fresh = 30;
  uint32_t newLength = 40;
  for (int i = 0; i < 6000; ++i) {
    uint8_t value = static_cast<uint8_t>(Skewed(rng, 30));
    if (rng() % 8 == 0 && fresh < 255) value = static_cast<uint8_t>(++fresh);
    uint32_t zeros = Skewed(rng, 24);
    const uint32_t pick = rng() % 16;
    if (pick < 4) zeros = ++newLength;
    if (pick == 4) zeros = newLength;
    if (i % 1000 == 500) zeros = 70000 + i;
    AddRun(block, value, zeros);
  }
  return block;
}

// Every byte and 256 run lengths evenly: full, balanced trees whose bottom leaves lie within the
// table's levels, so that a new length mends the table's entries; then new lengths, one of them
// longer than an entry holds, coded twice in a row.
Bytes EvenBlock() {
  std::mt19937 rng(8);
  Bytes block;
  for (int i = 0; i < 18000; ++i) AddRun(block, static_cast<uint8_t>(rng() % 255 + 1), rng() % 256 + 1);
  for (uint32_t length = 300; length < 700; ++length) {
    AddRun(block, static_cast<uint8_t>(rng() % 255 + 1), length);
    AddRun(block, static_cast<uint8_t>(rng() % 255 + 1), length);
    AddRun(block, static_cast<uint8_t>(rng() % 255 + 1), rng() % 256 + 1);
  }
  for (int twice = 0; twice < 2; ++twice) AddRun(block, 9, MGLHuffmanFrozenTable::kLargestValue + 7);
  for (int i = 0; i < 200; ++i) AddRun(block, static_cast<uint8_t>(rng() % 255 + 1), rng() % 256 + 1);
  return block;
}

// Few bytes and lengths, evenly: frozen trees that are not full and whose lightest leaves lie
// within the table's levels, so that a new leaf reorders entries the table holds.
Bytes FewEvenBlock() {
  std::mt19937 rng(21);
  Bytes block;
  for (int i = 0; i < 18000; ++i) AddRun(block, static_cast<uint8_t>(rng() % 60 + 1), rng() % 40 + 1);
  for (uint32_t k = 0; k < 260; ++k) {
    const auto fresh = static_cast<uint8_t>(k < 150 ? 61 + k : rng() % 200 + 1);
    for (int twice = 0; twice < 2; ++twice) AddRun(block, fresh, 41 + k);
    AddRun(block, static_cast<uint8_t>(rng() % 60 + 1), rng() % 40 + 1);
  }
  return block;
}

// Few bytes, mostly several in a row between zero runs: the byte tree freezes long before the
// run tree, and while the run tree still counts, two bytes often come from one pair entry,
// also at the end of a piece; then new lengths, so that the run tree fills up.
Bytes BytePairsBlock() {
  std::mt19937 rng(5);
  Bytes block;
  for (int i = 0; i < 70000; ++i) {
    block.push_back(static_cast<uint8_t>(rng() % 6 + 1));
    if (i % 4 == 3) block.insert(block.end(), Skewed(rng, 24), 0);
  }
  for (uint32_t k = 0; k < 300; ++k) AddRun(block, static_cast<uint8_t>(rng() % 6 + 1), 25 + k);
  return block;
}

// Zeros a little more frequent than all other bytes together until both trees are frozen, so
// that the zero's leaf and the rest are the root's children; then new bytes, each with a new
// run length: every new leaf weighs on the rest until it outweighs the zero and the two change
// places (the zero's code moves while the run table keeps changing).
std::vector<Bytes> ZeroOvertakenWrites(size_t *frozenWrites) {
  std::mt19937 rng(11);
  std::vector<Bytes> writes;
  for (int i = 0; i < 18000; ++i) {
    writes.push_back({static_cast<uint8_t>(rng() % 4 + 1), 0, 0});
    if (i % 40 == 0) writes.push_back({0});
  }
  *frozenWrites = writes.size();
  for (uint32_t k = 0; k < 260; ++k) {
    Bytes piece{static_cast<uint8_t>(5 + k % 250)};
    piece.insert(piece.end(), 20 + k, 0);
    writes.push_back(piece);
  }
  return writes;
}

Bytes Joined(const std::vector<Bytes> &writes, size_t count) {
  Bytes block;
  for (size_t i = 0; i < count; ++i) block.insert(block.end(), writes[i].begin(), writes[i].end());
  return block;
}

struct Lane {
  Lane(const Bytes &code, bool tables, uint64_t bufferSize = 16384) : in(code), bits(&in, bufferSize), decoder(&bits) {
    EXPECT_EQ(decoder.PrepareHuffmanTrees(0), 0);
    decoder.SetFrozenTables(tables);
  }
  PieceStream in;
  MGLDecodeBitStream bits;
  MGLHuffmanDecodeContext decoder;
};

// What the decoder would not do differently in either form: the nodes in use, lookups, escape
// and free node (the walk's shortcut is only filled by the walk).
bool SameTree(const MGLHuffmanTree &a, const MGLHuffmanTree &b) {
  if (a.free != b.free || a.escape != b.escape || std::memcmp(a.lookup, b.lookup, sizeof a.lookup) != 0) return false;
  const int32_t first = std::max(a.free, 0);
  return std::memcmp(a.nodes + first, b.nodes + first, sizeof a.nodes[0] * (MGLHuffmanTree::kRoot + 1 - first)) == 0;
}

// A byte table's entry with a zero's fused run taken back to the zero's own entry.
uint32_t Unfused(uint32_t entry) {
  if (MGLHuffmanFrozenTable::Kind(entry) != MGLHuffmanFrozenTable::kZeroRun) return entry;
  return MGLHuffmanFrozenTable::kValue | MGLHuffmanFrozenTable::ZeroBits(entry);
}

// Where a table covers its tree, its entries mended after every new leaf are the ones made
// afresh from the tree (the byte table's zero-run entries, used only while the run table covers
// its tree too, fused afresh then), and the pair entries the ones made afresh from the byte
// table.
void ExpectTablesAsMadeAfresh(MGLHuffmanDecodeContext &decoder, const std::string &where) {
  MGLHuffmanTreeStore &store = decoder.GetTreeStore();
  const MGLHuffmanFrozenTable &runs = decoder.GetRunTableForTesting();
  auto freshRuns = std::make_unique<MGLHuffmanFrozenTable>();
  const bool runsCovered = runs.Covers(*store.GetRunTree());
  if (runsCovered) {
    ASSERT_TRUE(freshRuns->Build(*store.GetRunTree(), false)) << where;
    for (uint32_t k = 0; k < (1u << MGLHuffmanFrozenTable::kBits); ++k) {
      ASSERT_EQ(runs.Entry(k), freshRuns->Entry(k)) << where << ": run entry " << k;
    }
  }
  const MGLHuffmanFrozenTable &bytes = decoder.GetByteTableForTesting();
  if (!bytes.Covers(*store.GetTree(0))) return;
  auto freshBytes = std::make_unique<MGLHuffmanFrozenTable>();
  ASSERT_TRUE(freshBytes->Build(*store.GetTree(0), true)) << where;
  if (runsCovered) freshBytes->FuseRuns(*freshRuns, 0, 1u << MGLHuffmanFrozenTable::kBits);
  for (uint32_t k = 0; k < (1u << MGLHuffmanFrozenTable::kBits); ++k) {
    const uint32_t mended = runsCovered ? bytes.Entry(k) : Unfused(bytes.Entry(k));
    ASSERT_EQ(mended, freshBytes->Entry(k)) << where << ": byte entry " << k;
  }
  auto fresh = std::make_unique<MGLHuffmanPairTable>();
  fresh->Build(bytes);
  const uint32_t *pairs = decoder.GetPairTableForTesting().Entries();
  for (uint32_t k = 0; k < (1u << MGLHuffmanPairTable::kBits); ++k) {
    ASSERT_EQ(pairs[k], fresh->Entry(k)) << where << ": pair entry " << k;
  }
}

// Decodes `code` in pieces (sizes taken in turn from `pieces`) with and without the tables,
// as entries and every third piece as bytes, comparing after every piece; returns the bytes
// decoded with the tables.
Bytes DecodeInStep(const Bytes &code, uint64_t total, const std::vector<uint64_t> &pieces, const std::string &name,
                   uint64_t bufferSize = 16384) {
  auto fast = std::make_unique<Lane>(code, true, bufferSize);
  auto walk = std::make_unique<Lane>(code, false, bufferSize);
  Bytes out;
  std::vector<uint32_t> fastEntries;
  std::vector<uint32_t> walkEntries;
  for (size_t call = 0; out.size() < total; ++call) {
    const uint64_t want = std::min<uint64_t>(pieces[call % pieces.size()], total - out.size());
    const std::string where = name + ", call " + std::to_string(call) + " at byte " + std::to_string(out.size());
    const size_t at = out.size();
    uint64_t got = 0;
    if (call % 3 == 1) {
      // The byte form every third call: the trees and tables carry over between the forms.
      Bytes walkBytes(want, 0xAA);
      out.resize(at + want, 0xAA);
      got = fast->decoder.DecodeHuffmanBytes(out.data() + at, want);
      EXPECT_EQ(got, walk->decoder.DecodeHuffmanBytes(walkBytes.data(), want)) << where;
      EXPECT_TRUE(std::equal(walkBytes.begin(), walkBytes.end(), out.begin() + static_cast<ptrdiff_t>(at))) << where;
      out.resize(at + got);
    } else {
      fastEntries.assign(want, 0);
      walkEntries.assign(want, 0);
      uint64_t fastCount = 0;
      uint64_t walkCount = 0;
      got = fast->decoder.DecodeHuffmanNonZeroBytes(want, fastEntries.data(), &fastCount);
      EXPECT_EQ(got, walk->decoder.DecodeHuffmanNonZeroBytes(want, walkEntries.data(), &walkCount)) << where;
      EXPECT_EQ(fastCount, walkCount) << where;
      EXPECT_TRUE(std::equal(fastEntries.begin(), fastEntries.begin() + std::min(fastCount, walkCount), walkEntries.begin()))
          << where;
      out.resize(at + got, 0);
      for (uint64_t i = 0; i < fastCount && (fastEntries[i] >> 8) < got; ++i) out[at + (fastEntries[i] >> 8)] = static_cast<uint8_t>(fastEntries[i]);
    }
    auto &fastStore = fast->decoder.GetTreeStore();
    auto &walkStore = walk->decoder.GetTreeStore();
    EXPECT_TRUE(SameTree(*fastStore.GetTree(0), *walkStore.GetTree(0))) << where << ": byte tree";
    EXPECT_TRUE(SameTree(*fastStore.GetRunTree(), *walkStore.GetRunTree())) << where << ": run tree";
    const MGLDecodeBitStream::Cursor a = fast->bits.Borrow();
    const MGLDecodeBitStream::Cursor b = walk->bits.Borrow();
    EXPECT_TRUE(a.window == b.window && a.held == b.held && a.bytesLeft == b.bytesLeft) << where << ": bit position";
    ExpectTablesAsMadeAfresh(fast->decoder, where);
    if (testing::Test::HasFailure() || got < want) break;
  }
  return out;
}

uint32_t Depth(const MGLHuffmanTree &tree, int32_t node) {
  uint32_t depth = 0;
  for (; node != MGLHuffmanTree::kRoot; node = tree.nodes[node].parent) ++depth;
  return depth;
}

// The zero's code as depth << 16 | its bits.
uint32_t ZeroCode(const MGLHuffmanTree &tree) {
  uint32_t bits = 0;
  uint32_t depth = 0;
  for (int32_t node = tree.lookup[0]; node != MGLHuffmanTree::kRoot; node = tree.nodes[node].parent, ++depth) {
    bits |= static_cast<uint32_t>(node - tree.nodes[tree.nodes[node].parent].child) << depth;
  }
  return depth << 16 | bits;
}

// Decodes `total` bytes with the tables.
void DecodeAll(Lane &lane, uint64_t total, const std::string &name) {
  std::vector<uint32_t> entries(1 << 16);
  uint64_t count = 0;
  for (uint64_t done = 0; done < total;) {
    const uint64_t got = lane.decoder.DecodeHuffmanNonZeroBytes(std::min<uint64_t>(entries.size(), total - done), entries.data(), &count);
    ASSERT_GT(got, 0u) << name;
    done += got;
  }
}

// What the fixtures are for: after them both trees are frozen and the run tree full, the skewed
// one has codes longer than the table takes at once, and those with `pairs` have codes short
// enough for two symbols to be taken at once.
void ExpectFrozenFullTrees(const Bytes &code, uint64_t total, bool longCodes, bool pairs, const std::string &name) {
  Lane lane(code, true);
  DecodeAll(lane, total, name);
  for (const MGLHuffmanTree *tree : {lane.decoder.GetTreeStore().GetTree(0), lane.decoder.GetTreeStore().GetRunTree()}) {
    EXPECT_TRUE(MGLHuffmanFrozenTable::IsFrozen(*tree)) << name;
    uint32_t deepest = 0;
    for (int32_t i = std::max(tree->free, 0); i < MGLHuffmanTree::kRoot; ++i) {
      if (MGLHuffmanTree::IsLeaf(tree->nodes[i].child)) deepest = std::max(deepest, Depth(*tree, i));
    }
    if (longCodes) { EXPECT_GT(deepest, MGLHuffmanFrozenTable::kBits) << name; }
  }
  EXPECT_LE(lane.decoder.GetTreeStore().GetRunTree()->free, 0) << name;
  if (!pairs) return;
  // The fixture reaches every kind of entry that gives two symbols.
  uint32_t bytePairs = 0;
  uint32_t byteThenRun = 0;
  uint32_t runThenByte = 0;
  const MGLHuffmanPairTable &table = lane.decoder.GetPairTableForTesting();
  for (uint32_t k = 0; k < (1u << MGLHuffmanPairTable::kBits); ++k) {
    const uint32_t first = MGLHuffmanPairTable::First(table.Entry(k));
    const uint32_t second = MGLHuffmanPairTable::Second(table.Entry(k));
    bytePairs += first != 0 && second != 0 ? 1 : 0;
    byteThenRun += first != 0 && second == 0 && MGLHuffmanPairTable::Advance(table.Entry(k)) > 1 ? 1 : 0;
    runThenByte += first == 0 && second != 0 ? 1 : 0;
  }
  EXPECT_TRUE(bytePairs != 0 && byteThenRun != 0 && runThenByte != 0) << name;
}

TEST(HuffmanFrozenTable, TablesDecodeAsTheWalkInPiecesOfEverySize) {
  Bytes frozenPart;
  const Bytes skewed = SkewedBlock(&frozenPart);
  const Bytes even = EvenBlock();
  const Bytes fewEven = FewEvenBlock();
  const Bytes bytePairs = BytePairsBlock();
  size_t frozenWrites = 0;
  const std::vector<Bytes> overtaken = ZeroOvertakenWrites(&frozenWrites);
  const Bytes overtakenBlock = Joined(overtaken, overtaken.size());
  const Bytes overtakenCode = EncodeWrites(overtaken);
  {
    // The fixture does what it is for: the zero's code after the trees froze is not its code
    // at the end.
    Lane before(overtakenCode, true);
    Lane after(overtakenCode, true);
    DecodeAll(before, Joined(overtaken, frozenWrites).size(), "zero overtaken");
    DecodeAll(after, overtakenBlock.size(), "zero overtaken");
    ASSERT_TRUE(MGLHuffmanFrozenTable::IsFrozen(*before.decoder.GetTreeStore().GetTree(0)));
    EXPECT_NE(ZeroCode(*before.decoder.GetTreeStore().GetTree(0)), ZeroCode(*after.decoder.GetTreeStore().GetTree(0)));
  }
  const struct {
    const char *name;
    const Bytes &block;
    Bytes code;
    bool longCodes;
    bool pairs;
  } cases[] = {{"skewed", skewed, Encode(skewed), true, true},
               {"even", even, Encode(even), false, false},
               {"few even", fewEven, Encode(fewEven), false, false},
               {"byte pairs", bytePairs, Encode(bytePairs), false, false},
               {"zero overtaken", overtakenBlock, overtakenCode, false, true}};
  for (const auto &c : cases) {
    const Bytes &code = c.code;
    ExpectFrozenFullTrees(code, c.block.size(), c.longCodes, c.pairs, c.name);
    // Single bytes and odd sizes in turn (pending zeros cross calls), and whole calls at the
    // limit; and a stream buffer of one word, which runs out after every 32 bits, so that
    // codes often start with fewer bits held than they take.
    const struct {
      std::vector<uint64_t> pieces;
      uint64_t bufferSize;
    } ways[] = {{{1, 2, 7, 31, 333, 4099, 65521}, 16384}, {{uint64_t{1} << 24}, 16384}, {{4099, 65521}, 4}};
    for (const auto &way : ways) {
      const std::string name = std::string(c.name) + " pieces from " + std::to_string(way.pieces[0]) + ", buffer " +
                               std::to_string(way.bufferSize);
      EXPECT_TRUE(DecodeInStep(code, c.block.size(), way.pieces, name, way.bufferSize) == c.block) << name;
      if (HasFailure()) return;
    }
  }
}

// Input cut at every byte of a stretch after the trees froze (inside codes, escapes' raw bytes
// and run lengths' gamma codes): the same bytes, state and position at the end as the walk's.
TEST(HuffmanFrozenTable, CutInputEndsWhereTheWalkEnds) {
  Bytes frozenPart;
  const Bytes block = SkewedBlock(&frozenPart);
  const Bytes code = Encode(block);
  const size_t from = Encode(frozenPart).size();
  ASSERT_LT(from + 160, code.size());
  for (size_t cut = from; cut < from + 160; ++cut) {
    const Bytes part(code.begin(), code.begin() + static_cast<ptrdiff_t>(cut));
    const Bytes decoded = DecodeInStep(part, block.size(), {4099, 7, 333}, "cut at " + std::to_string(cut));
    if (HasFailure()) return;
    ASSERT_LT(decoded.size(), block.size());
  }
}

}  // namespace

/*
 * Checks the containers that describe where mesh patches share points: index lists kept as runs in
 * one common pool, edge pairs read from raw blocks, and seams made of points on patches. An index
 * list stores only an offset and a length, so removing one must close the gap and move later
 * offsets. Raw blocks are built byte by byte to try sizes and counts that do not fit. Seams are
 * merged when their points coincide, either directly or through a patch's degenerate set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/mesh_lists/s3d_mesh_index_lists.h"
#include "scene3d/composer/mesh_lists/s3d_mesh_seams.h"

namespace {

using MovenaGL::S3DMeshEdgeArray;
using MovenaGL::S3DMeshIndexListSet;
using MovenaGL::S3DMeshPatchBase;
using MovenaGL::S3DMeshSeam;
using MovenaGL::S3DMeshSeamList;
using MovenaGL::S3DMeshSeamPoint;

// Writes the low byte first, whatever the byte order of the machine running the test.
void PutU32(std::vector<unsigned char> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A "degenerate_set" block: {flag, length, offset} records, then the pool.
std::vector<unsigned char> Block(const std::vector<std::vector<uint32_t>> &records, const std::vector<uint32_t> &pool) {
  // The layout is two counts of 4 bytes, 12 bytes for each record and 4 bytes for each pool value.
  std::vector<unsigned char> out;
  PutU32(out, static_cast<uint32_t>(records.size()));
  PutU32(out, static_cast<uint32_t>(pool.size()));
  for (const auto &r : records) for (uint32_t v : r) PutU32(out, v);
  for (uint32_t v : pool) PutU32(out, v);
  return out;
}

std::vector<uint32_t> PoolOf(const S3DMeshIndexListSet &set) {
  return std::vector<uint32_t>(set.Pool().Data(), set.Pool().Data() + set.Pool().GetCount());
}

TEST(MeshIndexLists, AppendingGrowsRecordsAndPoolBySteps) {
  S3DMeshIndexListSet set;
  EXPECT_EQ(set.AppendList(7, nullptr, 0), 0u);
  // An empty list needs no pool memory, so no block is allocated for it.
  EXPECT_FALSE(set.Pool().HasBlock());
  EXPECT_EQ(set.GetList(0).offset, 0u);
  const uint32_t three[] = {4, 5, 6};
  EXPECT_EQ(set.AppendList(1, three, 3), 1u);
  EXPECT_EQ(set.Records().GetCapacity(), 8u);
  EXPECT_EQ(set.Pool().GetCapacity(), 8u);
  // Six more lists make eight, which exactly fills the first step of record capacity.
  for (uint32_t i = 2; i < 8; ++i) set.AppendList(0, three, 1);
  EXPECT_EQ(set.Records().GetCapacity(), 8u);
  set.AppendList(0, nullptr, 0);  // the ninth list
  EXPECT_EQ(set.Records().GetCapacity(), 16u);
  // An empty list is placed at the end of the pool, here 3 + 6 = 9, so its offset is valid
  // although it holds nothing.
  EXPECT_EQ(set.GetList(8).offset, set.Pool().GetCount());
  EXPECT_EQ(set.GetList(8).length, 0u);
  uint32_t c = 0;
  std::vector<uint32_t> steps;
  // The steps fit growth by half, rounded up to a multiple of 8: 24 becomes 36 and then 40, and 40
  // becomes 60 and then 64.
  for (int i = 0; i < 6; ++i) steps.push_back(c = MovenaGL::S3DMeshArrayGrowth(c, c + 1));
  EXPECT_EQ(steps, (std::vector<uint32_t>{8, 16, 24, 40, 64, 96}));
}

TEST(MeshIndexLists, RemovingAListClosesItsRunAndShiftsLaterOffsets) {
  S3DMeshIndexListSet set;
  const uint32_t a[] = {10, 11}, b[] = {20, 21, 22}, c[] = {30};
  set.AppendList(1, a, 2);
  set.AppendList(2, b, 3);
  set.AppendList(3, c, 1);
  // An index past the last list is ignored.
  set.RemoveList(5);
  EXPECT_EQ(set.GetListCount(), 3u);
  // Takes three values out of the pool, so the last list moves from offset 5 to offset 2 while the
  // first stays where it was.
  set.RemoveList(1);
  ASSERT_EQ(set.GetListCount(), 2u);
  EXPECT_EQ(PoolOf(set), (std::vector<uint32_t>{10, 11, 30}));
  EXPECT_EQ(set.GetList(1).offset, 2u);
  EXPECT_EQ(set.GetList(1).pointFlag, 3u);
  EXPECT_EQ(set.GetList(0).offset, 0u);
  EXPECT_EQ(set.GetList(0).length, 2u);
}

// A block may place an empty list inside another list's run; removing that run must leave the
// empty list at a position the set can write back and read again.
TEST(MeshIndexLists, RemovingARunKeepsAnEmptyListInsideItWithinThePool) {
  // The second list is empty and sits at offset 1, inside the first list's run of 0 to 2. Removing
  // three values cannot simply subtract 3 from 1, as the unsigned offset would wrap; it has to
  // land at 0, where the removed run began.
  const std::vector<unsigned char> bytes = Block({{1, 3, 0}, {2, 0, 1}, {3, 1, 3}}, {4, 5, 6, 9});
  S3DMeshIndexListSet set;
  set.ReadBlock(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(set.GetListCount(), 3u);
  set.RemoveList(0);
  ASSERT_EQ(set.GetListCount(), 2u);
  EXPECT_EQ(PoolOf(set), (std::vector<uint32_t>{9}));
  EXPECT_EQ(set.GetList(0).offset, 0u);
  EXPECT_EQ(set.GetList(0).length, 0u);
  EXPECT_EQ(set.GetList(1).offset, 0u);
}

TEST(MeshIndexLists, AssignFreesForAnEmptySourceAndTakesALargerCapacityExactly) {
  S3DMeshIndexListSet big, small, empty;
  const uint32_t v[] = {1, 2, 3};
  // Twenty lists leave the record capacity above the count, so the comparison below can tell
  // whether Assign takes over the capacity or only the count.
  for (int i = 0; i < 20; ++i) big.AppendList(0, v, 3);
  small.AppendList(9, v, 1);
  small.Assign(big);
  EXPECT_EQ(small.Records().GetCapacity(), big.Records().GetCapacity());
  EXPECT_EQ(small.GetListCount(), 20u);
  EXPECT_EQ(PoolOf(small), PoolOf(big));
  small.Assign(empty);
  EXPECT_FALSE(small.Records().HasBlock());
  EXPECT_EQ(small.Records().GetCapacity(), 0u);
  EXPECT_EQ(small.GetListCount(), 0u);
}

TEST(MeshIndexLists, ABlockIsReadOnlyWhenItHoldsItsCountsAndItsRunsStayInsideThePool) {
  const std::vector<unsigned char> good = Block({{5, 2, 0}}, {3, 7});
  // 8 bytes of counts, 12 for one record and 8 for two pool values make 28, the size the cases
  // below vary.
  ASSERT_EQ(good.size(), 28u);
  struct Case {
    const char *name;
    std::vector<unsigned char> bytes;
    uint32_t size;
    bool read;
  };
  const std::vector<unsigned char> past = Block({{0, 2, 1}}, {3, 7});
  // The runs cover 0 to 1 and 1 to 2, so both claim the pool value at index 1.
  const std::vector<unsigned char> overlap = Block({{0, 2, 0}, {0, 2, 1}}, {3, 7, 9});
  // In 32 bits, 2 + 0xFFFFFFFF wraps to 1, which would look like an end inside the pool of three.
  const std::vector<unsigned char> wraps = Block({{0, 0xFFFFFFFFu, 2}}, {3, 7, 9});
  std::vector<unsigned char> huge = Block({}, {});
  // Makes the record count 0xFFFFFFFF; at 12 bytes a record, the size needed no longer fits in 32
  // bits.
  huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
  const Case cases[] = {
      {"exact", good, 28, true},
      {"one byte short", good, 27, false},
      {"under the header", good, 7, false},
      {"run past the pool", past, static_cast<uint32_t>(past.size()), false},
      {"runs overlapping", overlap, static_cast<uint32_t>(overlap.size()), false},
      {"run wrapping 32 bits", wraps, static_cast<uint32_t>(wraps.size()), false},
      {"counts overflowing 32 bits", huge, static_cast<uint32_t>(huge.size()), false},
  };
  for (const Case &c : cases) {
    S3DMeshIndexListSet set;
    const uint32_t before[] = {42};
    // The set starts with a known list, so a refused block can be shown to leave the old contents
    // whole.
    set.AppendList(1, before, 1);
    set.ReadBlock(c.bytes.data(), c.size);
    if (c.read) {
      ASSERT_EQ(set.GetListCount(), 1u) << c.name;
      EXPECT_EQ(set.GetList(0).pointFlag, 5u) << c.name;
      EXPECT_EQ(PoolOf(set), (std::vector<uint32_t>{3, 7})) << c.name;
    } else {
      ASSERT_EQ(set.GetListCount(), 1u) << c.name;
      EXPECT_EQ(PoolOf(set), (std::vector<uint32_t>{42})) << c.name;
    }
  }
}

// An entry is two 32-bit values, so 20 bytes hold two entries and the last 4 bytes are ignored.
// 0xFFFFFFFF must widen to 4294967295 and not to a negative number.
TEST(MeshIndexLists, AnEdgeBlockGivesWholeEntriesWidenedWithoutSign) {
  std::vector<unsigned char> bytes;
  for (uint32_t v : {1u, 2u, 0xFFFFFFFFu, 3u, 9u}) PutU32(bytes, v);
  S3DMeshEdgeArray edges;
  MovenaGL::S3DReadEdgeSetBlock(edges, bytes.data(), 20);
  ASSERT_EQ(edges.GetCount(), 2u);
  EXPECT_EQ(edges[1].first, 0xFFFFFFFFull);
  EXPECT_EQ(edges[1].second, 3u);
  // Seven bytes are less than one entry; the array is emptied and does not keep the earlier edges.
  MovenaGL::S3DReadEdgeSetBlock(edges, bytes.data(), 7);
  EXPECT_EQ(edges.GetCount(), 0u);
}

class SeamTest : public ::testing::Test {
 protected:
  using Points = std::vector<std::pair<const S3DMeshPatchBase *, uint64_t>>;
  static std::unique_ptr<S3DMeshSeam> Seam(const Points &points, uint32_t flag = 0) {
    auto seam = std::make_unique<S3DMeshSeam>();
    seam->pointFlag = flag;
    for (const auto &p : points) seam->points.Append(S3DMeshSeamPoint{p.first, p.second});
    return seam;
  }
  static S3DMeshSeamList List(const std::vector<Points> &seams) {
    S3DMeshSeamList list;
    uint32_t flag = 100;
    // Flags count up from 100, so a merged seam shows which target seam it came from.
    for (const Points &s : seams) list.Append(Seam(s, flag++));
    return list;
  }
  std::string Name(const S3DMeshPatchBase *patch) const {
    return patch == &P ? "P" : patch == &Q ? "Q" : patch == &R ? "R" : "?";
  }
  // Prints each seam as a brace group of patch letter and vertex. An empty slot and a seam without
  // points both print as {}.
  std::string Text(const S3DMeshSeamList &list) const {
    std::string out;
    for (uint32_t i = 0; i < list.GetLength(); ++i) {
      const S3DMeshSeam *s = list.GetSeam(i);
      out += "{";
      for (uint32_t k = 0; s != nullptr && k < s->points.GetCount(); ++k) {
        out += (k ? " " : "") + Name(s->points[k].patch) + std::to_string(s->points[k].vertex);
      }
      out += "}";
    }
    return out;
  }
  S3DMeshPatchBase P, Q, R;
};

// The range covers vertices 10 to 14, so P10 and P14 go, while P15 and P20 move down by 5. P9 lies
// before the range and Q12 belongs to another patch.
TEST_F(SeamTest, RemovingAVertexRangeDropsAndRenumbersOnlyThatPatchsPoints) {
  auto seam = Seam({{&P, 9}, {&P, 10}, {&P, 14}, {&P, 15}, {&Q, 12}, {&P, 20}});
  const uint32_t capacity = seam->points.GetCapacity();
  seam->RemoveVertexRange(&P, 10, 5);
  S3DMeshSeamList list;
  list.Append(std::move(seam));
  EXPECT_EQ(Text(list), "{P9 P10 Q12 P15}");
  EXPECT_EQ(list.GetSeam(0)->points.GetCapacity(), capacity);
}

// The degenerate map ends at its count, whatever its block still holds past it.
TEST_F(SeamTest, AVertexAtTheMapsEndCoversOnlyItself) {
  const uint32_t both[] = {3, 7};
  P.degenerateSet.AppendList(0, both, 2);
  P.degenerateMap.Resize(9);
  P.degenerateMap[8] = 1;  // stays in the block once the count is cut below
  P.degenerateMap.Resize(8);
  P.degenerateMap[3] = P.degenerateMap[7] = 1;
  S3DMeshSeamList target = List({{{&P, 8}}});
  // Vertex 8 lies just past a map of count 8, so it must not be matched with 3 and the source seam
  // is appended on its own.
  target.MergeSeams(List({{{&P, 3}}}));
  EXPECT_EQ(Text(target), "{P8}{P3}");
}

TEST_F(SeamTest, MergesJoinTheTargetSeamsThatCoverTheSourcePoints) {
  // P's vertices 3 and 7 are one degenerated point.
  const uint32_t both[] = {3, 7};
  P.degenerateSet.AppendList(0, both, 2);
  P.degenerateMap.Resize(8);
  P.degenerateMap[3] = P.degenerateMap[7] = 1;
  struct Case {
    const char *name;
    std::vector<Points> target;
    std::vector<Points> source;
    std::string merged;
  };
  // A merged seam leaves its old place and goes to the end of the list, which explains {R4}{P3
  // Q1}. Source points only choose which target seams to join and are not added themselves, so P9
  // vanishes. When seams are joined, a point already covered is skipped: P7 is the same
  // degenerated point as P3, so {P3} and {P7 Q1} give {P3 Q1}.
  const Case cases[] = {
      {"untouched source appended", {{{&Q, 1}}}, {{{&R, 2}}}, "{Q1}{R2}"},
      {"pointless source appended", {{{&Q, 1}}}, {{}}, "{Q1}{}"},
      {"empty target takes the first, later ones merge", {}, {{{&P, 1}}, {{&P, 1}, {&Q, 2}}}, "{P1}"},
      {"two seams joined", {{{&P, 1}, {&R, 2}}, {{&Q, 5}}}, {{{&P, 1}, {&Q, 5}}}, "{P1 R2 Q5}"},
      {"uncovered source point left out", {{{&P, 1}}}, {{{&P, 1}, {&P, 9}}}, "{P1}"},
      {"degenerate point joins, at the end", {{{&P, 3}, {&Q, 1}}, {{&R, 4}}}, {{{&P, 7}}}, "{R4}{P3 Q1}"},
      {"covered point not appended twice", {{{&P, 3}}, {{&P, 7}, {&Q, 1}}}, {{{&P, 3}, {&Q, 1}}}, "{P3 Q1}"},
      {"only the first covering seam absorbed", {{{&Q, 1}}, {{&Q, 1}, {&R, 1}}}, {{{&Q, 1}}}, "{Q1 R1}{Q1}"},
      {"a vertex past the degenerate map covers only itself", {{{&P, 20}}}, {{{&P, 3}}}, "{P20}{P3}"},
  };
  // Lists are built anew for each case because merging changes the target.
  for (const Case &c : cases) {
    S3DMeshSeamList target = List(c.target);
    const S3DMeshSeamList source = List(c.source);
    target.MergeSeams(source);
    EXPECT_EQ(Text(target), c.merged) << c.name;
  }
  S3DMeshSeamList target = List({{{&P, 1}, {&R, 2}}, {{&Q, 5}}});
  target.MergeSeams(List({{{&P, 1}, {&Q, 5}}}));
  EXPECT_EQ(target.GetSeam(0)->pointFlag, 100u);  // the first absorbed seam's
}

TEST_F(SeamTest, AssignCopiesSeamsDeeplyAndKeepsSlotsEmptyInTheSource) {
  S3DMeshSeamList source;
  source.Resize(3);
  source.SetSeam(0, Seam({{&P, 1}}, 5));
  source.SetSeam(2, Seam({{&Q, 2}}));
  S3DMeshSeamList target = List({{{&R, 1}}, {{&R, 2}}, {{&R, 3}}, {{&R, 4}}});
  target.Assign(source);
  // The length shrinks from four to the source's three. Slot 1 is empty in the source, so the
  // target's own R2 stays there.
  EXPECT_EQ(Text(target), "{P1}{R2}{Q2}");
  EXPECT_NE(target.GetSeam(0), source.GetSeam(0));
  EXPECT_EQ(target.GetSeam(0)->pointFlag, 5u);
  // Changing the source afterwards must not reach the copy, which a shared seam or point array
  // would allow.
  source.GetSeam(0)->points[0].vertex = 9;
  EXPECT_EQ(target.GetSeam(0)->points[0].vertex, 1u);
  std::unique_ptr<S3DMeshSeam> gone = Seam({{&P, 1}});
  S3DMeshSeam::Free(gone);
  EXPECT_EQ(gone, nullptr);
  // Free clears the caller's pointer, and calling it again on the null pointer is allowed.
  S3DMeshSeam::Free(gone);
}

}  // namespace

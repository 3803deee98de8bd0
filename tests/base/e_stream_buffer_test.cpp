/*
 * Checks a byte queue built from a chain of blocks. Writes go to the tail and reads consume from
 * the head, freeing blocks that run empty. Callers can also fill a block in place with PutBuffer
 * and CommitBuffer, or ask for one contiguous view of the front, which may join blocks but
 * consumes nothing. The tests look at head, tail, counts and the order of the bytes.
 */
#include "base/e_stream_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {
// Values count up from first and wrap after 255, so misplaced bytes show up in comparisons.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}
}  // namespace

TEST(EStreamBuffer, WriteReadCompactsBlock) {
  EStreamBuffer buf;
  EXPECT_TRUE(buf.IsKindOf(BSL_RUNTIME_CLASS(BSLObject)));
  EXPECT_STREQ(buf.GetClassName(), "EStreamBuffer");
  auto a = Bytes(10);
  EXPECT_EQ(buf.Write(a.data(), 10), 10u);
  ASSERT_NE(buf.GetHead(), nullptr);
  EXPECT_EQ(buf.GetHead(), buf.GetTail());
  EXPECT_EQ(buf.GetHead()->capacity, 4096u);
  EXPECT_EQ(buf.GetHead()->count, 10u);
  EXPECT_EQ(buf.GetTotal(), 10u);

  std::uint8_t out[16];
  EXPECT_EQ(buf.Read(out, 4), 4u);
  EXPECT_EQ(buf.GetHead()->readOffset, 4u);
  EXPECT_EQ(buf.GetHead()->count, 6u);
  auto b = Bytes(10, 100);
  // Six bytes remain at offset 4. The write moves them to the start although the block has ample
  // room behind them.
  buf.Write(b.data(), 10);
  EXPECT_EQ(buf.GetHead()->readOffset, 0u);  // held bytes moved to the start first
  EXPECT_EQ(buf.GetHead()->count, 16u);
  EXPECT_EQ(buf.Read(out, 16), 16u);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[5], 9);
  EXPECT_EQ(out[6], 100);
  // Reading the last byte releases the block, so an empty queue has neither head nor tail.
  EXPECT_EQ(buf.GetHead(), nullptr);
  EXPECT_EQ(buf.GetTail(), nullptr);
  EXPECT_EQ(buf.Read(out, 0), 0u);
}

TEST(EStreamBuffer, LargeWriteAppendsSecondBlock) {
  EStreamBuffer buf;
  auto small = Bytes(100);
  auto big = Bytes(5000, 7);
  buf.Write(small.data(), 100);
  // The first block has 3996 bytes free, but the 5000 are not split: they go whole into a second
  // block of 8192.
  buf.Write(big.data(), 5000);
  ASSERT_NE(buf.GetHead(), buf.GetTail());
  EXPECT_EQ(buf.GetHead()->count, 100u);
  EXPECT_EQ(buf.GetTail()->capacity, 8192u);
  EXPECT_EQ(buf.GetTail()->count, 5000u);
  std::vector<std::uint8_t> out(6000);
  EXPECT_EQ(buf.Read(out.data(), 6000), 5100u);
  EXPECT_EQ(std::memcmp(out.data() + 100, big.data(), 5000), 0);
  EXPECT_EQ(buf.GetTotal(), 0u);
  EXPECT_EQ(buf.GetHead(), nullptr);
}

TEST(EStreamBuffer, ContiguousViewJoinsBlocksWithoutConsuming) {
  EStreamBuffer buf;
  // Two blocks of 10 and 20 bytes: fill a first block, add 20 in a second, then read the
  // first down to 10.
  std::uint8_t* room = buf.PutBuffer(4096);
  std::memset(room, 'a', 4096);
  // Bytes placed in the room count as queued after this commit.
  buf.CommitBuffer(4096);
  auto tail = Bytes(20, 1);
  buf.Write(tail.data(), 20);
  // 4086 is 4096 - 10, which leaves ten bytes in the first block.
  std::uint8_t skip[4086];
  buf.Read(skip, sizeof skip);
  ASSERT_NE(buf.GetHead(), buf.GetTail());
  EXPECT_EQ(buf.GetHead()->count, 10u);

  std::uint32_t size = 0;
  // A requested size of 0 means the whole queue, here 10 + 20 bytes.
  const std::uint8_t* p = buf.GetContiguousBuffer(0, &size);
  ASSERT_EQ(size, 30u);
  EXPECT_EQ(p[9], 'a');
  EXPECT_EQ(p[10], 1);
  EXPECT_EQ(buf.GetTotal(), 30u);
  // The view is copied because the read that follows consumes the queue and may free the memory p
  // points to.
  const std::vector<std::uint8_t> view(p, p + size);
  std::uint8_t out[30];
  EXPECT_EQ(buf.Read(out, 30), 30u);
  EXPECT_EQ(std::memcmp(out, view.data(), 30), 0);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[29], 20);

  EXPECT_EQ(buf.GetContiguousBuffer(0, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

// A view of part of the queue joins only those bytes: the rest stays in the old tail, and later
// writes still go after it.
TEST(EStreamBuffer, PartialContiguousViewKeepsTheTailAndTheOrder) {
  EStreamBuffer buf;
  std::uint8_t* room = buf.PutBuffer(4096);
  std::memset(room, 'a', 4096);
  buf.CommitBuffer(4096);
  auto second = Bytes(20, 1);
  buf.Write(second.data(), 20);
  std::uint8_t skip[4086];
  buf.Read(skip, sizeof skip);
  const EStreamBuffer::Block* oldTail = buf.GetTail();

  std::uint32_t size = 0;
  // Fifteen bytes take the ten a's and the first five of the second block. They move to a new
  // head, and the old tail keeps its other 15.
  const std::uint8_t* p = buf.GetContiguousBuffer(15, &size);
  ASSERT_EQ(size, 15u);
  EXPECT_EQ(p[9], 'a');
  EXPECT_EQ(p[14], 5);
  EXPECT_NE(buf.GetHead(), oldTail);
  EXPECT_EQ(buf.GetTail(), oldTail);
  EXPECT_EQ(buf.GetTail()->count, 15u);
  EXPECT_EQ(buf.GetTotal(), 30u);

  auto more = Bytes(5, 100);
  buf.Write(more.data(), 5);
  std::uint8_t out[40];
  // 35 is the 30 bytes from before plus the 5 new ones; a view that lost track of the tail would
  // break their order.
  ASSERT_EQ(buf.Read(out, sizeof out), 35u);
  std::vector<std::uint8_t> expected(10, 'a');
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), more.begin(), more.end());
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 35), expected);
}

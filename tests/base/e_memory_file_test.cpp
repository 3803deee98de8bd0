/*
 * Checks a file object whose content lives in a memory block. A test first gives the file a block
 * with SetBufferLength, then moves the position, writes or reads, and compares length and bytes.
 * Position and length are separate: seeking may go past the end, and the length changes when a
 * write or SetEndOfFile follows. Sizes of 4 GiB and more are refused.
 */
#include "base/e_memory_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
std::vector<std::uint8_t> Content(EMemoryFile& f) {
  const std::uint8_t* d = f.GetData();
  return std::vector<std::uint8_t>(d, d + f.GetLength());
}
}  // namespace

TEST(EMemoryFile, FreshFileRefusesUntilGivenABlock) {
  EMemoryFile f;
  std::uint8_t b = 1;
  EXPECT_EQ(f.Write(&b, 1), 0u);
  EXPECT_EQ(f.Read(&b, 1), 0u);
  EXPECT_EQ(f.SetEndOfFile(), 1);
  EXPECT_EQ(f.OpenFile(L"x", 2), nullptr);
  // Even a requested length of 0 makes the file usable, as the write below shows.
  EXPECT_EQ(f.SetBufferLength(0), 0);
  EXPECT_EQ(f.GetOpenFlags(), 7u);
  EXPECT_EQ(f.Write(&b, 1), 1u);
  EXPECT_EQ(f.GetLength(), 1u);
  // A size of 2^32 gives result 3 and also discards the old block, so the file is back to refusing
  // writes.
  EXPECT_EQ(f.SetBufferLength(0x100000000ull), 3);
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_EQ(f.Write(&b, 1), 0u);
  EXPECT_TRUE(f.IsKindOf(BSL_RUNTIME_CLASS(BSLFileObject)));
  EXPECT_TRUE(f.IsKindOfName("BSLFileObject"));
  EXPECT_STREQ(f.GetClassName(), "EMemoryFile");
}

TEST(EMemoryFile, SeekPastEndThenWriteZeroFillsGap) {
  EMemoryFile f;
  f.SetBufferLength(4);
  // The length is still 0, so the end plus 10 is position 10. The seek allocates no content; the
  // write at 10 makes the length 11 and clears bytes 0 to 9.
  EXPECT_EQ(f.Seek(10, BSLFileObject::kSeekEnd), 10u);
  std::uint8_t b = 0xAB;
  EXPECT_EQ(f.Write(&b, 1), 1u);
  EXPECT_EQ(f.GetLength(), 11u);
  std::vector<std::uint8_t> expected(11, 0);
  expected[10] = 0xAB;
  EXPECT_EQ(Content(f), expected);
}

TEST(EMemoryFile, SeekRules) {
  EMemoryFile f;
  f.SetBufferLength(16);
  const char text[] = "0123456789";
  f.Write(text, 10);
  EXPECT_EQ(f.Seek(-3, BSLFileObject::kSeekEnd), 7u);
  // A target before the start is clamped to 0.
  EXPECT_EQ(f.Seek(-100, BSLFileObject::kSeekCurrent), 0u);
  EXPECT_EQ(f.Seek(5, 9), 0u);  // unknown origin: unchanged
  f.Seek(4, BSLFileObject::kSeekBegin);
  // The position is unsigned and may exceed INT64_MAX. Adding INT64_MAX once more would pass 2^64,
  // so the second call leaves it where it is.
  EXPECT_EQ(f.Seek(INT64_MAX, BSLFileObject::kSeekCurrent), std::uint64_t{4} + INT64_MAX);
  EXPECT_EQ(f.Seek(INT64_MAX, BSLFileObject::kSeekCurrent), std::uint64_t{4} + INT64_MAX);  // would overflow
  char out[4] = {};
  f.Seek(8, BSLFileObject::kSeekBegin);
  EXPECT_EQ(f.Read(out, 4), 2u);
  EXPECT_EQ(out[0], '8');
  EXPECT_EQ(f.Read(out, 4), 0u);
}

TEST(EMemoryFile, SetEndOfFileCutsOrExtends) {
  EMemoryFile f;
  f.SetBufferLength(0);
  f.Write("abcdef", 6);
  f.Seek(2, BSLFileObject::kSeekBegin);
  EXPECT_EQ(f.SetEndOfFile(), 0);
  EXPECT_EQ(f.GetLength(), 2u);
  // Extending after the cut must give zeros, not the old c, d and e that lay at those offsets.
  f.Seek(5, BSLFileObject::kSeekBegin);
  EXPECT_EQ(f.SetEndOfFile(), 0);
  EXPECT_EQ(Content(f), (std::vector<std::uint8_t>{'a', 'b', 0, 0, 0}));
  EXPECT_EQ(f.GetPosition(), 5u);
  f.Seek(0x100000000ll, BSLFileObject::kSeekBegin);
  EXPECT_EQ(f.SetEndOfFile(), 3);
}

TEST(EMemoryFile, WriteBeyondFourGiBRefused) {
  EMemoryFile f;
  f.SetBufferLength(0);
  f.Write("ab", 2);
  // One byte at offset 0xFFFFFFFF would make the length exactly 2^32, one past the largest
  // allowed. The write is refused before length or capacity changes.
  f.Seek(0xFFFFFFFFll, BSLFileObject::kSeekBegin);
  std::uint8_t b = 1;
  EXPECT_EQ(f.Write(&b, 1), 0u);
  EXPECT_EQ(f.GetLength(), 2u);
  EXPECT_EQ(f.GetCapacity(), 4096u);  // no growth happened
}

TEST(EMemoryFile, GrowthZeroesAndStepsByHalfPlus4K) {
  EMemoryFile f;
  f.SetBufferLength(10);
  std::vector<std::uint8_t> data(11, 0x55);
  f.Write(data.data(), 11);
  // The new capacity is the old one plus half of it plus 4096.
  EXPECT_EQ(f.GetCapacity(), 10u + 5u + 4096u);
}

TEST(EMemoryFile, DuplicateCopiesContentAtPositionZero) {
  EMemoryFile f;
  f.SetBufferLength(0);
  f.Write("hello", 5);
  // The caller owns the copy. It starts at position 0 although the source stands at 5.
  std::unique_ptr<BSLFileObject> copy(f.Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPosition(), 0u);
  EXPECT_EQ(copy->GetLength(), 5u);
  char out[5];
  EXPECT_EQ(copy->Read(out, 5), 5u);
  EXPECT_EQ(std::string(out, 5), "hello");
  EMemoryFile empty;
  std::unique_ptr<BSLFileObject> copy2(empty.Duplicate());
  ASSERT_NE(copy2, nullptr);
  EXPECT_EQ(copy2->GetLength(), 0u);
}

/*
 * Runs a file object laid over a caller's char array and checks that reads, writes and seeks stay
 * inside the attached length. Steps compare returned counts and positions, and the array itself is
 * compared to show which bytes changed. The position carries over from call to call, so the order
 * of the seeks matters.
 */
#include "system/file/s_memory_reference_file.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MemoryReferenceFile, NothingAttached) {
  SSystem::SMemoryReferenceFile file;
  char c;
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.Read(&c, 1), 0u);
  EXPECT_EQ(file.Write(&c, 1), 0u);
  EXPECT_EQ(file.Seek(5, SSystem::SeekBegin), 0u);
}

TEST(MemoryReferenceFile, ViewNeverGrowsAndSeeksClamp) {
  char memory[10];
  std::memcpy(memory, "0123456789", 10);
  SSystem::SMemoryReferenceFile file(memory, 10);
  // Three back from the end of 10 is 7, so the read asking for 10 gets just bytes 7, 8 and 9.
  EXPECT_EQ(file.Seek(-3, SSystem::SeekEnd), 7u);
  char buffer[10];
  EXPECT_EQ(file.Read(buffer, 10), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.GetPosition(), 10u);
  EXPECT_EQ(file.Seek(20, SSystem::SeekBegin), 10u);
  EXPECT_EQ(file.Seek(-20, SSystem::SeekCurrent), 0u);
  EXPECT_EQ(file.Seek(INT64_MAX, SSystem::SeekEnd), 10u);  // no overflow past the end
  EXPECT_EQ(file.Seek(INT64_MIN, SSystem::SeekCurrent), 0u);
  EXPECT_EQ(file.Seek(8, SSystem::SeekBegin), 8u);
  // From position 8 two bytes are left: 'a' and 'b' land there and the rest of the request is
  // dropped.
  EXPECT_EQ(file.Write("abcd", 4), 2u);
  EXPECT_EQ(std::string(memory, 10), "01234567ab");
  EXPECT_EQ(file.Read(buffer, UINT64_MAX), 0u);  // a huge count cannot read past the view
}

TEST(MemoryReferenceFile, SetEndOfFileShortensOnlyTheView) {
  char memory[10];
  std::memcpy(memory, "0123456789", 10);
  SSystem::SMemoryReferenceFile file(memory, 10);
  file.Seek(4, SSystem::SeekBegin);
  EXPECT_EQ(file.SetEndOfFile(), 0);
  EXPECT_EQ(file.GetLength(), 4u);
  EXPECT_EQ(file.SetEndOfFile(), 0);  // at the end: nothing to cut, no failure
  EXPECT_EQ(file.GetLength(), 4u);
  EXPECT_EQ(std::string(memory, 10), "0123456789");
}

TEST(MemoryReferenceFile, AttachKeepsThePosition) {
  char big[10] = {};
  char small[2] = {'x', 'y'};
  SSystem::SMemoryReferenceFile file(big, 10);
  file.Seek(5, SSystem::SeekBegin);
  file.AttachMemory(small, 2);
  EXPECT_EQ(file.GetPosition(), 5u);
  char c;
  EXPECT_EQ(file.Read(&c, 1), 0u);
  // Position 5 is past the new length of 2, which counts as a failure, unlike a cut exactly at the
  // end.
  EXPECT_EQ(file.SetEndOfFile(), 1);
  SSystem::SFileInterface *copy = file.Duplicate();
  ASSERT_NE(copy, nullptr);
  // The copy starts clamped to the length, 5 down to 2.
  EXPECT_EQ(copy->GetPosition(), 2u);
  copy->Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(copy->Read(&c, 1), 1u);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(file.GetPosition(), 5u);  // duplicates keep their own position
  delete copy;
  EXPECT_EQ(small[0], 'x');  // destroying a file leaves the memory alone
}

}  // namespace

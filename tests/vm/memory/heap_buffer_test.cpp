#include <gtest/gtest.h>

#include <cstring>

#include "vm/memory/heap_buffer.h"
#include "system/file/s_smart_buffer.h"

namespace {

using BVSMovena2::HeapBufferObject;

uint32_t Word(const HeapBufferObject &page, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, page.GetMemory() + at, 4);
  return v;
}
void PutWord(HeapBufferObject &page, uint32_t at, uint32_t v) {
  std::memcpy(page.GetMemory() + at, &v, 4);
}

TEST(HeapBuffer, NewPageIsOneFreeBlock) {
  HeapBufferObject page;
  ASSERT_EQ(page.Allocate(64, 0), 0);
  EXPECT_EQ(Word(page, 0), 0xF0000000u | 7);  // valid, first, last, free; 56 / 8
  EXPECT_EQ(Word(page, 4), 0u);
  EXPECT_EQ(page.GetFreeHead(), 8u);
  EXPECT_TRUE(page.IsEmpty());

  HeapBufferObject small;
  ASSERT_EQ(small.Allocate(20, 0), 0);
  EXPECT_EQ(small.GetSize(), 32u);
}

TEST(HeapBuffer, PagesWhoseBlockCannotDescribeItsPayloadAreRefused) {
  // One byte past the largest payload a block header holds (2,147,483,640 bytes): refused
  // before anything is allocated, the buffer left empty.
  HeapBufferObject page;
  EXPECT_EQ(page.Allocate(0x80000001u, 0), 1);
  EXPECT_EQ(page.GetMemory(), nullptr);
}

TEST(HeapBuffer, AllocationTakesWholeBlocksOrSplitsFromTheEnd) {
  struct Row {
    const char *name;
    uint64_t bytes;
    uint32_t offset;
    uint32_t freePayload;  // payload left in the first (free) block; 0 when taken whole
    uint64_t blockSize;
  } rows[] = {
      {"whole page", 56, 8, 0, 56},
      {"split 8", 8, 56, 40, 8},
      {"zero takes 8", 0, 56, 40, 8},
      {"24 leaves 24: whole", 24, 8, 0, 56},
  };
  for (const Row &row : rows) {
    HeapBufferObject page;
    ASSERT_EQ(page.Allocate(64, 0), 0);
    uint32_t offset = 0;
    ASSERT_TRUE(page.AllocateBlock(offset, row.bytes)) << row.name;
    EXPECT_EQ(offset, row.offset) << row.name;
    EXPECT_EQ(page.GetBlockSize(offset), row.blockSize) << row.name;
    if (row.freePayload != 0) {
      EXPECT_EQ(Word(page, 0) & 0x0FFFFFFF, row.freePayload / 8) << row.name;
      EXPECT_EQ(Word(page, 0) & 0x40000000, 0u) << row.name;  // lost the last bit
      EXPECT_EQ(Word(page, offset - 4), row.freePayload / 8) << row.name;
    } else {
      EXPECT_EQ(page.GetFreeHead(), SSystem::kHeapPageNoFreeBlock) << row.name;
      EXPECT_FALSE(page.AllocateBlock(offset, 1)) << row.name;
    }
    EXPECT_FALSE(page.IsEmpty()) << row.name;
  }
}

TEST(HeapBuffer, FreeingMergesNeighboursAndReallocationGrowsInPlace) {
  HeapBufferObject page;
  ASSERT_EQ(page.Allocate(256, 0), 0);
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_TRUE(page.AllocateBlock(a, 16));
  ASSERT_TRUE(page.AllocateBlock(b, 16));
  ASSERT_TRUE(page.AllocateBlock(c, 16));
  EXPECT_EQ(page.GetBlockSize(a), 16u);

  uint32_t same = b;
  ASSERT_TRUE(page.ReallocateBlock(same, 8));  // smaller: stays
  EXPECT_EQ(same, b);

  page.FreeBlock(a);  // a lies after b (blocks are cut from the end): b can grow into it
  uint32_t grown = b;
  ASSERT_TRUE(page.ReallocateBlock(grown, 40));
  EXPECT_EQ(grown, b);
  EXPECT_GE(page.GetBlockSize(b), 40u);

  page.FreeBlock(b);
  page.FreeBlock(c);
  page.FreeBlock(c);  // no longer allocated: ignored
  EXPECT_TRUE(page.IsEmpty());
  EXPECT_EQ(Word(page, 0), 0xF0000000u | (248 / 8));
}

// Growing into the free block that follows: more than 32 bytes left over become a free block
// of their own at the head of the free list, ahead of the block after it; the page still
// saves and loads (the loader checks every header and link).
TEST(HeapBuffer, GrowingInPlaceKeepsARemainderOfMoreThan32Bytes) {
  struct Row {
    const char *name;
    uint64_t following;  // payload of the freed block after the grown one
    uint64_t request;
    uint64_t size;       // the grown block's payload afterwards
    uint64_t rest;       // payload of the remainder, 0 when the whole was taken
  } rows[] = {
      {"32 left: taken whole", 40, 32, 64, 0},
      {"40 left: a remainder of 32", 48, 32, 32, 32},
      {"64 left: a remainder of 56", 64, 20, 24, 56},
  };
  for (const Row &row : rows) {
    HeapBufferObject page;
    ASSERT_EQ(page.Allocate(256, 0), 0);
    uint32_t last = 0, freed = 0, grown = 0;
    ASSERT_TRUE(page.AllocateBlock(last, 16));  // blocks are cut from the end: last, freed, grown
    ASSERT_TRUE(page.AllocateBlock(freed, row.following));
    ASSERT_TRUE(page.AllocateBlock(grown, 16));
    page.FreeBlock(freed);
    const uint32_t offset = grown;
    ASSERT_TRUE(page.ReallocateBlock(grown, row.request)) << row.name;
    EXPECT_EQ(grown, offset) << row.name;
    EXPECT_EQ(page.GetBlockSize(grown), row.size) << row.name;
    if (row.rest != 0) {
      const uint32_t rest = grown + static_cast<uint32_t>(row.size) + 8;
      EXPECT_EQ(page.GetFreeHead(), rest) << row.name;
      EXPECT_EQ(Word(page, rest - 8), 0x90000000u | static_cast<uint32_t>(row.rest / 8)) << row.name;
      EXPECT_EQ(Word(page, last - 4), row.rest / 8) << row.name;  // the next block's back size
    }
    SSystem::SSmartBuffer stream;
    ASSERT_EQ(page.SaveObject(&stream, nullptr, nullptr), 0);
    stream.Seek(0, SSystem::SeekBegin);
    HeapBufferObject loaded;
    EXPECT_EQ(loaded.LoadObject(&stream, nullptr, nullptr), 0) << row.name;
  }
}

TEST(HeapBuffer, ReallocationMovesWhenItCannotGrow) {
  HeapBufferObject page;
  ASSERT_EQ(page.Allocate(256, 0), 0);
  uint32_t a = 0, b = 0;
  ASSERT_TRUE(page.AllocateBlock(a, 16));
  ASSERT_TRUE(page.AllocateBlock(b, 16));  // b sits below a, a is last
  std::memcpy(page.GetMemory() + a, "0123456789abcdef", 16);
  uint32_t moved = a;
  ASSERT_TRUE(page.ReallocateBlock(moved, 64));
  EXPECT_NE(moved, a);
  EXPECT_EQ(std::memcmp(page.GetMemory() + moved, "0123456789abcdef", 16), 0);
  EXPECT_EQ(page.GetBlockSize(a), 0u);
}

TEST(HeapBuffer, PagesReloadToTheSameBytesAndHead) {
  for (bool full : {false, true}) {
    HeapBufferObject page;
    ASSERT_EQ(page.Allocate(128, 0), 0);
    uint32_t offset = 0;
    ASSERT_TRUE(page.AllocateBlock(offset, full ? 120 : 24));
    SSystem::SSmartBuffer stream;
    ASSERT_EQ(page.SaveObject(&stream, nullptr, nullptr), 0);
    EXPECT_EQ(stream.GetLength(), 8u + 128 + 8);

    stream.Seek(0, SSystem::SeekBegin);
    HeapBufferObject loaded;
    ASSERT_EQ(loaded.LoadObject(&stream, nullptr, nullptr), 0) << full;
    EXPECT_EQ(loaded.GetSize(), 128u);
    EXPECT_EQ(std::memcmp(loaded.GetMemory(), page.GetMemory(), 128), 0);
    EXPECT_EQ(loaded.GetFreeHead(), full ? SSystem::kHeapPageNoFreeBlock : 8u);
  }
}

// A saved page is outside input: damaged headers or links are refused at load.
TEST(HeapBuffer, LoadRefusesDamagedPages) {
  struct Row {
    const char *name;
    uint32_t at;
    uint32_t value;
  } rows[] = {
      {"header loses its valid bit", 0, 0xE0000000u | 5},
      {"payload runs past the page", 0, 0xF0000000u | 100},
      {"free link points outside", 8 + 4, 0x1000},
      {"head names an allocated block", 128, 72},  // trailer's head offset
  };
  for (const Row &row : rows) {
    HeapBufferObject page;
    ASSERT_EQ(page.Allocate(128, 0), 0);
    uint32_t offset = 0;
    ASSERT_TRUE(page.AllocateBlock(offset, 56));
    SSystem::SSmartBuffer stream;
    ASSERT_EQ(page.SaveObject(&stream, nullptr, nullptr), 0);
    stream.Seek(8 + row.at, SSystem::SeekBegin);
    stream.Write(&row.value, 4);
    stream.Seek(0, SSystem::SeekBegin);
    HeapBufferObject loaded;
    EXPECT_EQ(loaded.LoadObject(&stream, nullptr, nullptr), 1) << row.name;
  }
  // A page without memory has no free block for its head to name.
  for (const uint32_t head : {SSystem::kHeapPageNoFreeBlock, 8u}) {
    const uint32_t empty[4] = {0, 0, head, 0};
    SSystem::SSmartBuffer stream;
    stream.Write(empty, sizeof empty);
    stream.Seek(0, SSystem::SeekBegin);
    HeapBufferObject loaded;
    EXPECT_EQ(loaded.LoadObject(&stream, nullptr, nullptr), head == 8u ? 1 : 0) << head;
  }
}

// Script code can write anywhere inside the page; the block routines must not follow damaged
// headers out of it.
TEST(HeapBuffer, DamagedHeadersAreNotFollowedOutOfThePage) {
  HeapBufferObject page;
  ASSERT_EQ(page.Allocate(64, 0), 0);
  uint32_t offset = 0;
  ASSERT_TRUE(page.AllocateBlock(offset, 8));
  PutWord(page, offset - 8, 0x10000000u | 0x0FFFFFFF);  // huge payload
  EXPECT_EQ(page.GetBlockSize(offset), 0u);
  page.FreeBlock(offset);
  PutWord(page, 8, 0x7FFFFFF0);  // free link far outside
  uint32_t other = 0;
  if (page.AllocateBlock(other, 8)) { EXPECT_LT(other, 64u); }
  page.FreeBlock(other);
}

}  // namespace

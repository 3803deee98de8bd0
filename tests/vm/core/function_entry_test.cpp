#include <gtest/gtest.h>

#include <cstring>

#include "base/e_tag_sort_array.h"
#include "base/e_wide_string.h"
#include "vm/core/function_entry.h"

using BVSMovena2::FUNC_ENTRY;

namespace {

FUNC_ENTRY::DataBlock *Block(uint32_t size, uint8_t fill, uint32_t low) {
  auto *block = new FUNC_ENTRY::DataBlock();
  block->header = (uint64_t{size} << 32) | low;
  block->bytes = new uint8_t[size];
  std::memset(block->bytes, fill, size);
  return block;
}

}  // namespace

TEST(FunctionEntry, DataChainCopiesDeepAndFrees) {
  FUNC_ENTRY original;
  original.data.header = (uint64_t{2} << 32) | 7;
  original.data.bytes = new uint8_t[2]{1, 2};
  original.data.next = Block(3, 0xAA, 9);
  original.data.next->next = Block(1, 0xBB, 0);

  FUNC_ENTRY::DataBlock copy;
  BVSMovena2::CopyDataChain(&copy, &original.data);
  BVSMovena2::FreeDataChain(&original.data);  // the copy owns its own bytes
  EXPECT_EQ(original.data.next, nullptr);
  EXPECT_EQ(copy.header, (uint64_t{2} << 32) | 7);
  EXPECT_EQ(copy.bytes[1], 2);
  ASSERT_NE(copy.next, nullptr);
  EXPECT_EQ(copy.next->header & 0xFFFFFFFF, 9u);
  EXPECT_EQ(copy.next->bytes[2], 0xAA);
  ASSERT_NE(copy.next->next, nullptr);
  EXPECT_EQ(copy.next->next->bytes[0], 0xBB);
  EXPECT_EQ(copy.next->next->next, nullptr);
  BVSMovena2::FreeDataChain(&copy);

  // A long chain is released without recursion.
  auto *head = new FUNC_ENTRY::DataBlock();
  FUNC_ENTRY::DataBlock *tail = head;
  for (int i = 0; i < 200000; ++i) tail = tail->next = Block(1, 0, 0);
  BVSMovena2::DeleteDataChain(head);
}

TEST(FunctionEntry, TableInsertionReplacesAnEntryOfTheSameName) {
  ETagSortArray<EWideString, FUNC_ENTRY> table;
  auto *first = new FUNC_ENTRY();
  first->data.next = Block(4, 1, 0);  // freed with the replaced entry
  table.InsertElement(L"main", first);
  table.InsertElement(L"helper", new FUNC_ENTRY());
  auto *second = new FUNC_ENTRY();
  second->address = 0x40;
  int position = -1;
  table.InsertElement(L"main", second);
  EXPECT_EQ(table.GetLength(), 2u);
  ASSERT_NE(table.FindElement(L"main", &position), nullptr);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(table.FindValue(L"main")->address, 0x40u);
}

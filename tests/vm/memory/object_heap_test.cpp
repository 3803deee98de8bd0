#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/memory/buffer_object.h"
#include "vm/memory/object_heap.h"
#include "vm/objects/virtual_machine.h"
#include "system/file/s_smart_buffer.h"

namespace {

using BVSMovena2::BufferObject;
using BVSMovena2::Object;
using BVSMovena2::ObjectHeap;

// Class imports by name; only buffers can be made.
class FakeMachine : public BVSMovena2::VirtualMachine {
 public:
  void LockMachine() override {}
  void UnlockMachine() override {}
  Object *GetObject(uint32_t) override { return nullptr; }
  BVSMovena2::SegmentDescriptor *ResolveAddress(BVSMovena2::SegmentDescriptor &,
                                                uint32_t) override {
    return nullptr;
  }
  uint32_t FindClassImport(const wchar_t *name) override {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return static_cast<uint32_t>(i);
    }
    return 0xFFFFFFFF;
  }
  void AddClassImport(const wchar_t *name) override {
    if (FindClassImport(name) == 0xFFFFFFFF) names.emplace_back(name);
  }
  Object *InvokeImportedNative(BVSMovena2::ProcessorContext *, uint32_t index) override {
    if (index < names.size() && names[index] == L"SSystem::Buffer") return new BufferObject;
    return nullptr;
  }
  uint64_t CallVirtualFunction(uint64_t, int32_t, const uint64_t *, uint32_t) override {
    return 0;
  }
  std::vector<std::wstring> names;
};

TEST(ObjectHeap, SlotsGrowAtThreeQuartersAndReuseDetachedSlots) {
  ObjectHeap heap(7);
  auto *first = new Object;
  EXPECT_EQ(heap.AddObject(first), 0u);
  EXPECT_EQ(heap.GetSlotCount(), 16u);
  EXPECT_EQ(first->GetSelector(), 0x07000000u);
  for (int i = 1; i < 12; ++i) heap.AddObject(new Object);
  EXPECT_EQ(heap.GetSlotCount(), 16u);
  EXPECT_EQ(heap.AddObject(new Object), 12u);  // the thirteenth doubles the table first
  EXPECT_EQ(heap.GetSlotCount(), 32u);

  ObjectHeap small(8);
  for (int i = 0; i < 7; ++i) small.AddObject(new Object);
  EXPECT_EQ(small.GetFreeHint(), 7u);
  delete small.DetachObject(3);
  EXPECT_EQ(small.GetFreeHint(), 3u);
  auto *again = new Object;
  EXPECT_EQ(small.AddObject(again), 3u);
  EXPECT_EQ(again->GetSelector(), 0x08000003u);

  // Detaching a slot the table does not reach (an address a script freed twice, or made up)
  // finds nothing and leaves the table as long as it was.
  EXPECT_EQ(small.DetachObject(0xFFFFFE), nullptr);
  EXPECT_EQ(small.GetSlotCount(), 16u);
}

TEST(ObjectHeap, WritesAndReadsItsObjects) {
  FakeMachine machine;
  ObjectHeap heap(7);
  for (int i = 0; i < 3; ++i) {
    auto *buffer = new BufferObject;
    buffer->Allocate(4, 0x100 * i);
    std::memcpy(buffer->GetMemory(), "abcd", 4);
    heap.AddObject(buffer);
  }
  delete heap.DetachObject(1);
  heap.PrepareToSave(&machine, nullptr);
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(heap.WriteHeap(&stream, &machine, nullptr), 0);

  stream.Seek(0, SSystem::SeekBegin);
  ObjectHeap loaded(7);
  ASSERT_EQ(loaded.ReadHeap(&stream, &machine, nullptr), 0);
  EXPECT_EQ(loaded.GetLiveCount(), 2u);
  EXPECT_EQ(loaded.GetSlotCount(), 16u);
  EXPECT_EQ(loaded.GetAt(1), nullptr);
  auto *third = BSLCast<BufferObject>(loaded.GetAt(2));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetSelector(), 0x07000002u);
  EXPECT_EQ(third->GetBase(), 0x200u);
  EXPECT_EQ(std::memcmp(third->GetMemory(), "abcd", 4), 0);

  // Without a machine only an empty heap can be written.
  SSystem::SSmartBuffer other;
  EXPECT_EQ(heap.WriteHeap(&other, nullptr, nullptr), 1);
  ObjectHeap empty(7);
  SSystem::SSmartBuffer emptyStream;
  ASSERT_EQ(empty.WriteHeap(&emptyStream, nullptr, nullptr), 0);
  EXPECT_EQ(emptyStream.GetLength(), 16u);
}

TEST(ObjectHeap, ReaderRefusesDamagedHeaders) {
  FakeMachine machine;
  machine.AddClassImport(L"SSystem::Buffer");
  // A refused header leaves the heap as it was; a refused slot comes after the heap is reset.
  enum Outcome { kRead, kHeaderRefused, kSlotsRefused };
  struct Row {
    const char *name;
    std::vector<uint32_t> words;
    Outcome outcome;
  } rows[] = {
      {"header size 11", {11, 0, 0, 0}, kHeaderRefused},
      {"header size 4097", {4097, 0, 0, 0}, kHeaderRefused},
      {"header size 20 skips 8 bytes", {20, 0, 0, 1, 0xAA, 0xBB, 0xFFFFFFFF}, kRead},
      {"too many slots", {12, 0, 0, 0x100001}, kHeaderRefused},
      {"1000 slots, fewer bytes", {12, 0, 0, 1000, 0xFFFFFFFF}, kHeaderRefused},
      {"live count above the slots", {12, 3, 0, 2, 0xFFFFFFFF, 0xFFFFFFFF}, kHeaderRefused},
      {"free hint above the slots", {12, 0, 3, 2, 0xFFFFFFFF, 0xFFFFFFFF}, kHeaderRefused},
      {"fewer objects than the live count", {12, 1, 0, 2, 0xFFFFFFFF, 0xFFFFFFFF}, kSlotsRefused},
      {"unknown class", {12, 1, 0, 1, 5}, kSlotsRefused},
  };
  for (const Row &row : rows) {
    SSystem::SSmartBuffer stream;
    for (uint32_t w : row.words) stream.Write(&w, 4);
    stream.Seek(0, SSystem::SeekBegin);
    ObjectHeap heap(7);
    heap.AddObject(new Object);
    EXPECT_EQ(heap.ReadHeap(&stream, &machine, nullptr), row.outcome == kRead ? 0 : 1) << row.name;
    EXPECT_EQ(heap.GetLiveCount(), row.outcome == kHeaderRefused ? 1u : 0u) << row.name;
  }
}

}  // namespace

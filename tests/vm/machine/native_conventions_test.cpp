/*
 * Checks the helpers through which native functions see machine memory: CheckPointer for records,
 * NativeArguments for words on the stack, HandBackText, HandBackTextList and ReadTextArgument for
 * texts, and ReferenceObject for saved links between objects. The tests place objects in the
 * fixture's machine, use its main thread as the context and inspect the resulting bytes through
 * the vmtest helpers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "vm/memory/buffer_object.h"
#include "vm/natives/native_call.h"
#include "vm/objects/reference_object.h"
#include "vm/threads/thread_object.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/vm/support/machine_memory.h"

namespace {

using BVSMovena2::MakeAddress;

class NativeConventionsTest : public vmtest::MachineTest {
 protected:
  // A buffer object of `size` bytes at machine offset `base`.
  uint64_t Buffer(uint32_t size, uint32_t base) {
    // AddObject returns an address at offset 0 of the new selector, so the first valid byte is at
    // the returned value plus `base`.
    auto *buffer = new BVSMovena2::BufferObject;
    buffer->Allocate(size, base);
    return machine_->AddObject(buffer, 0);
  }
};

TEST_F(NativeConventionsTest, PointerChecksCoverTheWholeRecordIn64Bits) {
  BVSMovena2::ThreadObject *context = machine_->GetMainThread();
  // The region covers offsets 0x100 to 0x13F. Cut to 32 bits, the size 0x100000010 would be 16 and
  // fit. In the wrapping row the offset 0x130 plus that size is 0x100000140, whose low half,
  // 0x140, is just the region's end; 64-bit arithmetic is needed to refuse both.
  const uint64_t region = Buffer(64, 0x100);
  struct Row {
    const char *name;
    uint64_t address;
    uint64_t size;
    bool accepted;
  } rows[] = {
      {"ends at the region's end", region + 0x100 + 48, 16, true},
      {"one byte more", region + 0x100 + 49, 16, false},
      {"one byte before the start", region + 0xFF, 1, false},
      {"size over 4 GiB", region + 0x100, 0x100000010ull, false},
      {"offset wrapping 32 bits", region + 0x100 + 48, 0xFFFFFFF0ull + 32, false},
      {"null", 0, 1, false},
      {"no object", 0x0700FFFF00000000ull, 1, false},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(BVSMovena2::CheckPointer(context, row.address, row.size) != nullptr, row.accepted)
        << row.name;
  }
  // With no argument words at all, reading an argument gives 0 instead of touching the null
  // pointer.
  BVSMovena2::NativeArguments none(context, nullptr);
  EXPECT_EQ(none[0], 0u);
}

// Arguments on the machine stack end where the stack ends: a read past its last word is 0,
// whether the stack's translation is cached already, is looked up, or the stack has grown (and
// moved) since it was cached.
TEST_F(NativeConventionsTest, ArgumentsOnTheStackEndWhereTheStackEnds) {
  BVSMovena2::ThreadObject *context = machine_->GetMainThread();
  const uint64_t top = context->registers[8];
  // The stack pointer is lowered first, because the extension has to make room down to where it
  // points. The 16 bytes up to the old top then hold exactly two argument words.
  context->registers[8] = top - 16;
  context->ExtendStack(BVSMovena2Processor::Status::kStackExtension);
  uint8_t *words = vmtest::Bytes(context, top - 16, 16);
  ASSERT_NE(words, nullptr);
  const uint64_t values[2] = {0x1111, 0x2222};
  std::memcpy(words, values, 16);
  // The order matters: the first pass clears the caches and looks the stack up, the second uses
  // what the first left behind, and the third replaces the stack.
  for (const char *way : {"looked up", "cached", "grown"}) {
    if (way[0] == 'l') context->ClearCaches();
    if (way[0] == 'g') {
      const uint32_t size = context->GetSize();
      // Pointing twice the current size below the top forces a larger stack. The old contents stay
      // at the top, so the two values are still at top - 16, but their native pointer has to be
      // fetched again.
      context->registers[8] = top - 2 * size;
      context->ExtendStack(BVSMovena2Processor::Status::kStackExtension);
      ASSERT_GT(context->GetSize(), size);
      context->registers[8] = top - 16;
      words = vmtest::Bytes(context, top - 16, 16);
      ASSERT_NE(words, nullptr);
    }
    BVSMovena2::NativeArguments arguments(context, reinterpret_cast<const uint64_t *>(words));
    EXPECT_EQ(arguments.GetCount(), 2u) << way;
    EXPECT_EQ(arguments[0], 0x1111u) << way;
    EXPECT_EQ(arguments[1], 0x2222u) << way;
    EXPECT_EQ(arguments[2], 0u) << way;
  }
  context->registers[8] = top;
}

TEST_F(NativeConventionsTest, TextsHandedBackCarryLengthAndCapacity) {
  BVSMovena2::ThreadObject *context = machine_->GetMainThread();
  const uint64_t record = machine_->AllocateMemory(16, 0);
  // The record is an 8-byte block address, a 4-byte length and a 4-byte capacity, both counted in
  // UTF-16 units. Zeroing it makes it start without a block.
  std::memset(vmtest::Bytes(context, record, 16), 0, 16);
  ASSERT_TRUE(BVSMovena2::HandBackText(context, record, u""));
  const uint8_t *fields = vmtest::Bytes(context, record, 16);
  uint64_t block;
  uint32_t length, capacity;
  std::memcpy(&block, fields, 8);
  std::memcpy(&length, fields + 8, 4);
  std::memcpy(&capacity, fields + 12, 4);
  EXPECT_EQ(length, 0u);
  // Even an empty text gets a block, with room for its terminator: one unit, two bytes.
  EXPECT_EQ(capacity, 1u);
  EXPECT_NE(vmtest::Bytes(context, block, 2), nullptr);

  ASSERT_TRUE(BVSMovena2::HandBackText(context, record, u"longer text"));
  std::memcpy(&length, fields + 8, 4);
  // The block address is read again because a block with room for one unit can't hold 11 units and
  // a terminator.
  std::memcpy(&block, fields, 8);
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(vmtest::GetText(context, block, 12), std::u16string(u"longer text\0", 12));

  const uint64_t list = machine_->AllocateMemory(16, 0);
  std::memset(vmtest::Bytes(context, list, 16), 0, 16);
  ASSERT_TRUE(BVSMovena2::HandBackTextList(context, list, {u"a", u"bc"}));
  uint64_t elements;
  uint32_t count;
  std::memcpy(&elements, vmtest::Bytes(context, list, 16), 8);
  std::memcpy(&count, vmtest::Bytes(context, list, 16) + 8, 4);
  ASSERT_EQ(count, 2u);
  // The list's elements are 8-byte addresses, each leading to a text record with the same layout
  // as above, so the second one is at offset 8.
  const uint64_t second = vmtest::Quad(context, elements + 8);
  std::memcpy(&block, vmtest::Bytes(context, second, 16), 8);
  std::memcpy(&length, vmtest::Bytes(context, second, 16) + 8, 4);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(vmtest::GetText(context, block, 3), std::u16string(u"bc\0", 3));

  // A text argument is read only inside the region of its first unit.
  const uint64_t unterminated = Buffer(6, 0);
  // Six bytes hold the three units without the terminator, so the read has to stop at the end of
  // the region.
  std::memcpy(vmtest::Bytes(context, unterminated, 6), u"abc", 6);
  std::u16string text;
  ASSERT_TRUE(BVSMovena2::ReadTextArgument(context, unterminated, text));
  EXPECT_EQ(text, u"abc");
}

TEST_F(NativeConventionsTest, ReferencesSaveTheirTargetsSelector) {
  auto *target = new BVSMovena2::BufferObject;
  auto *reference = new BVSMovena2::ReferenceObject;
  reference->Attach(target);
  SSystem::SSmartBuffer stream;
  // The failed save must write nothing, because the same stream is later read from its start and
  // has to begin with the selector.
  EXPECT_EQ(reference->SaveObject(&stream, machine_.get(), nullptr), 1);  // no selector yet
  const uint64_t at = machine_->AddObject(target, 0);
  EXPECT_EQ(reference->SaveObject(&stream, machine_.get(), nullptr), 0);
  stream.Seek(0, SSystem::SeekBegin);
  BVSMovena2::ReferenceObject loaded;
  // Loading only notes the selector. FinishLoading turns it into a pointer, which lets objects be
  // loaded in any order.
  ASSERT_EQ(loaded.LoadObject(&stream, machine_.get(), nullptr), 0);
  EXPECT_EQ(loaded.GetPendingSelector(), BVSMovena2::SelectorOf(at));
  loaded.FinishLoading(machine_.get(), nullptr);
  EXPECT_EQ(loaded.GetTarget(), static_cast<SSystem::SObject *>(static_cast<BVSMovena2::Object *>(target)));
  // Type queries the reference cannot answer go to its target.
  EXPECT_EQ(BSLCast<BVSMovena2::BufferObject>(static_cast<BVSMovena2::Object *>(&loaded)), target);
  // This reference was never added to the machine, so the test frees it; the target was added and
  // is left alone.
  delete reference;

  // Saved data that points a reference at itself leaves it empty instead of looping.
  auto *self = new BVSMovena2::ReferenceObject;
  const uint64_t selfAt = machine_->AddObject(self, 0);
  SSystem::SSmartBuffer own;
  const uint32_t selector = BVSMovena2::SelectorOf(selfAt);
  // The saved form of a reference is just its target's 4-byte selector, so this stream makes the
  // object name itself.
  own.Write(&selector, 4);
  own.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(self->LoadObject(&own, machine_.get(), nullptr), 0);
  self->FinishLoading(machine_.get(), nullptr);
  EXPECT_EQ(self->GetTarget(), nullptr);
  // With the target left empty, a type query the reference can't answer ends in null.
  EXPECT_EQ(BSLCast<BVSMovena2::BufferObject>(static_cast<BVSMovena2::Object *>(self)), nullptr);
}

}  // namespace

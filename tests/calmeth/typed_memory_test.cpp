// Buffers, typed pointers over them and references to the numbers they hold.
#include <cstring>
#include <vector>

#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/memory/cm_reference_number.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth_fixture.h"
#include "system/memory/script_limits.h"

namespace {

using Calmeth::CMArrayBuffer;
using Calmeth::CMObject;
using Calmeth::CMTypedArrayPointer;

// Exercises raw byte buffers, typed pointers that see a window of a buffer as elements of one
// type, and the number references those pointers return for single elements. Writing through a
// reference changes the buffer's bytes, so several pointers over one buffer see each other's
// changes. Most checks compare a window, written as "offset+bytes", or the bytes themselves.
// Objects are counted by hand: operations return a reference that the test releases, and an
// expected failure leaves an exception that is cleared before the next check relies on it.
class TypedMemory : public CalmethTest::CalmethTestBase {
 protected:
  CMArrayBuffer *Buffer(uint32_t bytes) {
    auto *buffer = new CMArrayBuffer(ctx_->GetCachedClass(Calmeth::kCachedArrayBuffer));
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_TRUE(buffer->Resize(bytes));
    return buffer;
  }
  // A pointer over the buffer (which it keeps one more reference of).
  CMTypedArrayPointer *Pointer(CMArrayBuffer *buffer, uint32_t type, uint64_t offset = 0,
                               int64_t length = -1) {
    // The new pointer takes over one reference. Adding it here leaves the caller's own in place,
    // so a test releases both the pointer and the buffer.
    CMObject::AddRef(buffer);
    // A length of -1 means everything from the offset to the buffer's end: offset 2 in 16 bytes
    // gives "2+14".
    return static_cast<CMTypedArrayPointer *>(ctx_->NewTypedArrayPointer(buffer, type, offset, length));
  }
  std::string Window(CMObject *value) {
    auto *pointer = BSLCast<CMTypedArrayPointer>(value);
    if (pointer == nullptr) return "null";
    return std::to_string(pointer->GetOffset()) + "+" + std::to_string(pointer->GetByteLength());
  }
  // -999 stands for a null object or one that yields no integer; no test stores that number as a
  // real value.
  int64_t IntegerOf(CMObject *value) {
    int64_t out = -999;
    if (value == nullptr || !value->GetInteger(out)) return -999;
    return out;
  }
};

TEST_F(TypedMemory, BuffersGrowByTheTableRuleAndCountAgainstTheScriptHeap) {
  auto *buffer = new CMArrayBuffer(nullptr);
  // Before the first Resize there is no block, so the address shows as zeros.
  EXPECT_EQ(TextOf(buffer), "buffer:{#0000000000000000,0bytes}");
  struct Row {
    uint32_t from;
    uint32_t to;
    uint32_t capacity;
  } rows[] = {{0, 5, 8}, {8, 9, 16}, {8, 40, 40}, {16, 17, 24}};
  // In these rows the capacity comes out as the next multiple of 8 at or above the length asked
  // for: 9 gives 16 and 17 gives 24, while 40 stays 40. The view length remains exactly what was
  // asked.
  for (const Row &row : rows) {
    CMArrayBuffer fresh(nullptr);
    if (row.from != 0) {
      ASSERT_TRUE(fresh.Resize(row.from));
    }
    ASSERT_TRUE(fresh.Resize(row.to));
    EXPECT_EQ(fresh.GetCapacity(), row.capacity) << row.from << "->" << row.to;
    EXPECT_EQ(fresh.GetViewLength(), row.to);
    // The last byte reads 0, so bytes gained by growing are cleared.
    EXPECT_EQ(fresh.GetViewAddress()[row.to - 1], 0);
  }
  // The limits are shared beyond this fixture, so the old ones are kept here and put back at the
  // end.
  SSystem::ScriptLimits limits = SSystem::GetScriptLimits();
  SSystem::ScriptLimits small = limits;
  small.maxHeapBytes = 1 << 20;
  SSystem::SetScriptLimits(small);
  ASSERT_TRUE(buffer->Resize(16));
  // 2 MiB against a limit of 1 MiB. The refused call leaves length and capacity as they were.
  EXPECT_FALSE(buffer->Resize(2u << 20));
  EXPECT_EQ(buffer->GetViewLength(), 16u);
  EXPECT_EQ(buffer->GetCapacity(), 16u);
  SSystem::SetScriptLimits(limits);
  ctx_->ReleaseObject(buffer);
}

TEST_F(TypedMemory, ACopyOfAnOwnedBufferIsSeparateAndOfABorrowedOneShared) {
  CMArrayBuffer *owned = Buffer(4);
  owned->GetViewAddress()[0] = 7;
  auto *copy = static_cast<CMArrayBuffer *>(owned->CloneDeep(ctx_));
  EXPECT_EQ(copy->GetViewAddress()[0], 7) << "the copy starts with the source's bytes";
  // Written after the copy was made: the source must keep its 7, which shows that the two have
  // separate blocks.
  copy->GetViewAddress()[0] = 9;
  EXPECT_EQ(owned->GetViewAddress()[0], 7);
  EXPECT_EQ(copy->GetViewLength(), 4u);

  uint8_t foreign[3] = {1, 2, 3};
  auto *borrowed = new CMArrayBuffer(nullptr);
  // A borrowed buffer points at memory it does not own, so the array has to outlive it and its
  // copies.
  borrowed->Borrow(foreign, sizeof foreign);
  auto *view = static_cast<CMArrayBuffer *>(borrowed->CloneDeep(ctx_));
  // The same address: a copy of a borrowed buffer looks at the same outside memory.
  EXPECT_EQ(view->GetViewAddress(), foreign);
  EXPECT_EQ(view->GetViewLength(), 3u);
  for (CMObject *each : {static_cast<CMObject *>(owned), static_cast<CMObject *>(copy),
                         static_cast<CMObject *>(borrowed), static_cast<CMObject *>(view)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(TypedMemory, WindowsStayInsideTheBufferAndReportMisalignment) {
  CMArrayBuffer *sixteen = Buffer(16);
  // Offset 2 is no multiple of 4. The error is left pending, yet the pointer is still made and has
  // its window.
  CMTypedArrayPointer *misaligned = Pointer(sixteen, Calmeth::kElementUint32, 2);
  EXPECT_EQ(Window(misaligned), "2+14");
  EXPECT_EQ(PendingMessage(), "アライメントエラー");
  ctx_->ClearPendingException();
  // An offset right at the end is no error; the window comes out empty and its offset is reset to
  // 0.
  CMTypedArrayPointer *past = Pointer(sixteen, Calmeth::kElementUint32, 16);
  EXPECT_EQ(Window(past), "0+0");
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);

  CMArrayBuffer *ten = Buffer(10);
  CMTypedArrayPointer *ints = Pointer(ten, Calmeth::kElementInt32);
  // Ten bytes hold two whole elements of four; the last two bytes belong to none, and index 2 is
  // out of range.
  EXPECT_EQ(ints->GetLength(), 2u);
  EXPECT_EQ(ints->GetElement(ctx_, 2), nullptr);
  EXPECT_EQ(PendingMessage(), "指標が範囲外です");
  EXPECT_EQ(PendingClassName(), "IndexOutOfBoundsException");
  ctx_->ClearPendingException();
  CMObject *value = ctx_->NewInteger(0x01020304, 7);
  // Element 1 covers bytes 4 to 7, and the lowest byte is stored first, so 0x01020304 appears as
  // 4, 3, 2, 1.
  ctx_->ReleaseObject(ints->SetElement(ctx_, 1, value));
  EXPECT_EQ(std::vector<uint8_t>(ten->GetViewAddress(), ten->GetViewAddress() + 10),
            (std::vector<uint8_t>{0, 0, 0, 0, 4, 3, 2, 1, 0, 0}));

  // Arithmetic on an Int16Pointer over four bytes.
  CMArrayBuffer *four = Buffer(4);
  CMTypedArrayPointer *shorts = Pointer(four, Calmeth::kElementInt16);
  CMObject *three = ctx_->NewInteger(3, 7);
  CMObject *two = ctx_->NewInteger(2, 7);
  // Three elements of two bytes reach offset 6, past the four bytes, so there is no result. Two
  // elements land exactly on the end and give the empty window.
  EXPECT_EQ(shorts->Add(ctx_, three), nullptr);
  CMObject *end = shorts->Add(ctx_, two);
  EXPECT_EQ(Window(end), "0+0");
  CMObject *one = ctx_->NewInteger(1, 7);
  CMObject *second = shorts->Add(ctx_, one);
  EXPECT_EQ(Window(second), "2+2");
  // Increment moves the pointer itself, where Add returns a new one. It keeps the real offset at
  // the end, "4+0", so stepping back from there still works.
  ctx_->ReleaseObject(second->Increment(ctx_));
  EXPECT_EQ(Window(second), "4+0");
  // Offset 4 less two elements of two bytes is 0, and the window again runs to the buffer's end.
  CMObject *back = second->Subtract(ctx_, two);
  EXPECT_EQ(Window(back), "0+4");
  EXPECT_EQ(shorts->Subtract(ctx_, two), nullptr);
  CMTypedArrayPointer *odd = Pointer(sixteen, Calmeth::kElementInt32, 1);
  // Offset 1 is misaligned for a type of four bytes, so making this pointer left an error pending.
  ctx_->ClearPendingException();
  // One step back from offset 1 would be -3; the window stops at the start of the buffer instead.
  ctx_->ReleaseObject(odd->Decrement(ctx_));
  EXPECT_EQ(Window(odd), "0+16");
  // Stepped past the end and back, a window still ends where the buffer does.
  CMTypedArrayPointer *walker = Pointer(four, Calmeth::kElementInt16);
  // Five steps of two bytes take the offset to 10, beyond the four bytes, with length 0. The steps
  // back bring it to 2, where the length is worked out afresh as 4-2 = 2.
  for (int i = 0; i < 5; ++i) ctx_->ReleaseObject(walker->Increment(ctx_));
  EXPECT_EQ(Window(walker), "10+0");
  ctx_->ReleaseObject(walker->Decrement(ctx_));
  EXPECT_EQ(Window(walker), "8+0");
  for (int i = 0; i < 3; ++i) ctx_->ReleaseObject(walker->Decrement(ctx_));
  EXPECT_EQ(Window(walker), "2+2");
  EXPECT_EQ(walker->GetLength(), 1u);
  ctx_->ReleaseObject(walker);
  for (CMObject *each : {static_cast<CMObject *>(misaligned), static_cast<CMObject *>(past),
                         static_cast<CMObject *>(ints), static_cast<CMObject *>(shorts), three, two, one, end,
                         second, back, static_cast<CMObject *>(odd), static_cast<CMObject *>(sixteen),
                         static_cast<CMObject *>(ten), static_cast<CMObject *>(four)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(TypedMemory, AssigningToAPointerChecksTheElementType) {
  CMArrayBuffer *buffer = Buffer(8);
  std::memcpy(buffer->GetViewAddress(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  CMTypedArrayPointer *shorts = Pointer(buffer, Calmeth::kElementInt16, 2);
  CMTypedArrayPointer *ints = Pointer(nullptr, Calmeth::kElementInt32);
  // The types differ, int32 against int16, so the assignment is refused.
  EXPECT_EQ(ints->Assign(ctx_, shorts), nullptr);
  EXPECT_EQ(PendingMessage(), "ポインタ型が一致しません");
  ctx_->ClearPendingException();

  CMTypedArrayPointer *bytes = Pointer(nullptr, Calmeth::kElementUint8);
  // A uint8 pointer does accept a pointer of another element type, and takes over its window.
  ctx_->ReleaseObject(bytes->Assign(ctx_, shorts));
  EXPECT_EQ(Window(bytes), "2+6");
  CMObject *first = bytes->GetElement(ctx_, 0);
  // It has taken on the int16 type too: the element read is two bytes wide, 3 and 4 from offset 2,
  // which make 0x0403.
  EXPECT_EQ(IntegerOf(first), 0x0403);
  EXPECT_EQ(bytes->GetClassField(), ctx_->GetCachedClass(Calmeth::kCachedTypedPointer));

  CMTypedArrayPointer *floats = Pointer(nullptr, Calmeth::kElementFloat32);
  // Assigning a buffer gives a window over all of it, here 8 bytes or two floats.
  ctx_->ReleaseObject(floats->Assign(ctx_, buffer));
  EXPECT_EQ(Window(floats), "0+8");
  EXPECT_EQ(floats->GetLength(), 2u);
  CMObject *text = ctx_->NewString(L"x");
  EXPECT_EQ(floats->Assign(ctx_, text), nullptr);
  EXPECT_EQ(PendingMessage(), "ポインタに変換できません");
  ctx_->ClearPendingException();
  CMObject *null = ctx_->NewPointer(nullptr, nullptr);
  // Assigning a null pointer detaches the buffer, after which the pointer equals null and prints
  // as null.
  ctx_->ReleaseObject(floats->Assign(ctx_, null));
  EXPECT_EQ(floats->GetBuffer(), nullptr);
  EXPECT_TRUE(floats->Equals(null));
  EXPECT_EQ(TextOf(floats), "null");
  const std::string shown = TextOf(shorts);
  // The middle of the text is skipped, since it holds an address that changes from run to run. The
  // length shown is in bytes, 6, and not the three elements.
  EXPECT_EQ(shown.substr(0, 17), "pointer:{buffer:{");
  EXPECT_EQ(shown.substr(shown.size() - 38), ",8bytes},offset:2,length:6,type:int16}");
  for (CMObject *each : {static_cast<CMObject *>(shorts), static_cast<CMObject *>(ints),
                         static_cast<CMObject *>(bytes), first, static_cast<CMObject *>(floats), text, null,
                         static_cast<CMObject *>(buffer)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(TypedMemory, NumberReferencesReadAndWriteByTheElementWidth) {
  CMArrayBuffer *buffer = Buffer(16);
  // Stays valid through the whole test only because the buffer is not resized here.
  uint8_t *bytes = buffer->GetViewAddress();
  CMTypedArrayPointer *int8s = Pointer(buffer, Calmeth::kElementInt8);
  CMTypedArrayPointer *uint8s = Pointer(buffer, Calmeth::kElementUint8);
  CMTypedArrayPointer *int32s = Pointer(buffer, Calmeth::kElementInt32);
  CMTypedArrayPointer *floats = Pointer(buffer, Calmeth::kElementFloat32);
  // One byte seen through two types: 0xFF is -1 as int8 and 255 as uint8.
  bytes[0] = 0xFF;
  CMObject *signedByte = int8s->GetElement(ctx_, 0);
  CMObject *unsignedByte = uint8s->GetElement(ctx_, 0);
  EXPECT_EQ(IntegerOf(signedByte), -1);
  EXPECT_EQ(IntegerOf(unsignedByte), 255);

  // ++ stores the narrowed value and gives the wide one.
  CMObject *stepped = unsignedByte->Increment(ctx_);
  EXPECT_EQ(IntegerOf(stepped), 256);
  EXPECT_EQ(bytes[0], 0);
  CMObject *big = ctx_->NewInteger(300, 7);
  // 300 does not fit a byte; the low 8 bits are kept, 300-256 = 44.
  ctx_->ReleaseObject(unsignedByte->Assign(ctx_, big));
  EXPECT_EQ(bytes[0], 44);

  CMObject *word = int32s->GetElement(ctx_, 1);
  CMObject *minusSeven = ctx_->NewInteger(-7, 7);
  ctx_->ReleaseObject(word->Assign(ctx_, minusSeven));
  CMObject *three = ctx_->NewInteger(3, 7);
  CMObject *remainder = word->Modulo(ctx_, three);
  // The remainder takes the sign of the dividend: -7 is -2*3-1.
  EXPECT_EQ(IntegerOf(remainder), -1);
  CMObject *zero = ctx_->NewInteger(0, 7);
  EXPECT_EQ(word->Divide(ctx_, zero), nullptr);
  EXPECT_EQ(PendingMessage(), "零除算エラー");
  ctx_->ClearPendingException();

  // Element 2 covers bytes 8 to 11, clear of the int32 in bytes 4 to 7 and of the byte tested
  // above.
  CMObject *real = floats->GetElement(ctx_, 2);
  CMObject *oneAndHalf = ctx_->NewNumber(1.5);
  ctx_->ReleaseObject(real->Assign(ctx_, oneAndHalf));
  ctx_->ReleaseObject(real->Increment(ctx_));
  EXPECT_EQ(TextOf(real), "3.");

  // An int8 holding 1 equals the Integer 1 by operator, never a non-integer value.
  bytes[0] = 1;
  CMObject *one = ctx_->NewInteger(1, 7);
  // Equal is the script operator and returns an object to release, while Equals below gives a
  // plain bool.
  CMObject *same = signedByte->Equal(ctx_, one);
  EXPECT_TRUE(same->GetBoolean());
  EXPECT_FALSE(signedByte->Equals(oneAndHalf));
  CMObject *array = ctx_->NewArray(1, nullptr);
  // Only numbers can be written to an element, so an array is refused with an exception.
  EXPECT_EQ(signedByte->Assign(ctx_, array), nullptr);
  EXPECT_EQ(PendingMessage(), "バッファへ書き込めないオブジェクトです");
  ctx_->ClearPendingException();
  for (CMObject *each : {signedByte, unsignedByte, stepped, big, word, minusSeven, three, remainder, zero,
                         real, oneAndHalf, one, same, array}) {
    ctx_->ReleaseObject(each);
  }
  for (CMObject *each : {static_cast<CMObject *>(int8s), static_cast<CMObject *>(uint8s),
                         static_cast<CMObject *>(int32s), static_cast<CMObject *>(floats),
                         static_cast<CMObject *>(buffer)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(TypedMemory, ANumberReferenceFollowsItsBufferIntoAGrownBlock) {
  CMArrayBuffer *buffer = Buffer(4);
  CMTypedArrayPointer *ints = Pointer(buffer, Calmeth::kElementInt32);
  CMObject *reference = ints->GetElement(ctx_, 0);
  // Growing from 4 to 4096 bytes exceeds the old capacity. The reference must find its bytes
  // through the buffer and not through an address taken earlier.
  ASSERT_TRUE(buffer->Resize(4096));
  buffer->GetViewAddress()[0] = 42;
  // The other three bytes are still 0, so setting the lowest one to 42 makes the whole int32 42.
  EXPECT_EQ(IntegerOf(reference), 42);
  CMObject *seven = ctx_->NewInteger(7, 7);
  ctx_->ReleaseObject(reference->Assign(ctx_, seven));
  EXPECT_EQ(buffer->GetViewAddress()[0], 7);

  // A view that shrank under the reference leaves it detached.
  uint8_t two[2] = {};
  // Two bytes are too few for the int32 the reference stands for, so reading gives no integer and
  // assigning raises an exception.
  buffer->Borrow(two, sizeof two);
  EXPECT_EQ(IntegerOf(reference), -999);
  EXPECT_EQ(reference->Assign(ctx_, seven), nullptr);
  EXPECT_EQ(PendingMessage(), "ヌルポインタへの代入です");
  EXPECT_EQ(PendingClassName(), "NullPointerException");
  // The buffer is still borrowing the local array two, which lives until the test returns and so
  // outlasts these releases.
  for (CMObject *each : {reference, seven, static_cast<CMObject *>(ints), static_cast<CMObject *>(buffer)}) {
    ctx_->ReleaseObject(each);
  }
}

}  // namespace

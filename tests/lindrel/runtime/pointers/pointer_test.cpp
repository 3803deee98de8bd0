// Pointer references load and store typed values in their target's bytes; pointers move,
// compare and are made from machine addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/e_memory_file.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

// An Integer whose eight value bytes are the memory the pointers address.
uint8_t ByteAt(BVSInteger &memory, int i) {
  // The shift is done on an unsigned value so that no sign bits come in from the left. Byte 0 is
  // the lowest: in 0xFF000000, byte 3 is 0xFF.
  const auto bits = static_cast<uint64_t>(memory.GetValue());
  return static_cast<uint8_t>(bits >> (8 * i));
}

// Aims an existing reference anew, replacing target, offset and type together so that nothing of
// the previous row stays behind. A null target is allowed and gives a reference whose loads fail
// with a message.
void Point(BVSPointerReference &p, BVSObject *target, int32_t offset, int32_t type) {
  p.SetReference(target, nullptr);
  p.SetByteOffset(offset);
  p.SetElementType(type);
}

TEST(PointerReference, LoadsAndStoresThroughTheElementType) {
  ContextDouble context;
  BVSInteger memory(static_cast<int64_t>(0xFF000000));
  BVSPointerReference p;
  // Type 12 reads a single unsigned byte, so the 0xFF at offset 3 loads as 255 and not as -1.
  Point(p, &memory, 3, 12);
  int64_t v = 0;
  ASSERT_EQ(p.ToInteger(&v), nullptr);
  EXPECT_EQ(v, 255);
  // The negated value goes back into the same byte: -255 ends in the byte 0x01, and the rest is
  // cut off.
  ASSERT_EQ(p.UnaryOperation(&context, BVSOp::kNegate), nullptr);
  EXPECT_EQ(ByteAt(memory, 3), 0x01);

  struct Row {
    const char *name;
    int32_t type;
    BVSObject *source;
    const char *message;
    int64_t readBack;
  };
  BVSInteger i300(300), i5(5);
  BVSReal r1(1.5);
  // A store keeps only what fits the element: 300 is 0x12C, and its low byte 0x2C reads back as
  // 44. Any nonzero integer is not kept as such in a bool: 5 reads back as -1, the value
  // comparisons also give for true. A real stored as int16 loses its fraction, 1.5 becoming 1.
  const Row rows[] = {
      {"300 into uint8", 12, &i300, nullptr, 44},
      {"5 into bool", 10, &i5, nullptr, -1},
      {"real into bool", 10, &r1, "ストア先の実数ポインタが無効です", 0},
      {"real into int16", 13, &r1, nullptr, 1},
      {"invalid type", 3, &i5, "無効なポインタ型です", 0},
  };
  for (const Row &row : rows) {
    // Starting from zero lets the failing rows prove that a refused store wrote nothing.
    memory.SetValue(0);
    Point(p, &memory, 0, row.type);
    const char *message = p.Assign(nullptr, row.source);
    if (row.message != nullptr) {
      EXPECT_STREQ(message, row.message) << row.name;
      EXPECT_EQ(memory.GetValue(), 0) << row.name;
      continue;
    }
    ASSERT_EQ(message, nullptr) << row.name;
    ASSERT_EQ(p.ToInteger(&v), nullptr) << row.name;
    EXPECT_EQ(v, row.readBack) << row.name;
  }

  // Out of the target's range, or without target: the load and store messages.
  Point(p, &memory, 6, 15);
  EXPECT_STREQ(p.ToInteger(&v), "ロード先の整数ポインタが無効です");
  EXPECT_STREQ(p.Assign(nullptr, &i5), "ストア先の整数ポインタが無効です");
  Point(p, nullptr, 0, 5);
  double d = 0;
  EXPECT_STREQ(p.ToReal(&d), "ロード先の実数ポインタが無効です");

  memory.SetValue(INT64_MIN);
  Point(p, &memory, 0, 4);
  EWideString text;
  ASSERT_EQ(p.ToString(&text), nullptr);
  EXPECT_STREQ(text.GetText(), L"-9223372036854775808");
  // The quotient would be 2^63, one more than an int64_t can hold, and plain C++ division is
  // undefined there. The operation has to wrap back to INT64_MIN without a trap, while a zero
  // divisor is reported as a message.
  BVSInteger minusOne(-1);
  ASSERT_EQ(p.BinaryOperation(nullptr, BVSOp::kDivide, &minusOne), nullptr);
  EXPECT_EQ(memory.GetValue(), INT64_MIN);
  BVSInteger zero(0);
  EXPECT_STREQ(p.BinaryOperation(nullptr, BVSOp::kRemainder, &zero), "零除算エラー");
}

// A pointer reference is a real operand by its element type, not by what it points into: a
// real64 or real32 in an Integer's bytes mixes as a real, an int32 in a Real's bytes as an
// integer.
TEST(PointerReference, ElementTypeDecidesWhetherItIsARealOperand) {
  const double half = 0.5;
  const float quarter = 0.25f;
  int64_t halfBits = 0;
  uint32_t quarterBits = 0;
  // Copies the bit patterns, not the values; a cast would turn both 0.5 and 0.25 into 0.
  std::memcpy(&halfBits, &half, 8);
  std::memcpy(&quarterBits, &quarter, 4);
  BVSInteger realBytes(halfBits);
  BVSInteger floatBytes(static_cast<int64_t>(quarterBits));
  BVSReal two(2.0);  // its high four bytes read as the int32 0x40000000
  const struct {
    const char *name;
    BVSObject *target;
    int32_t offset, type;
    bool real;
    double sum;  // 1 + the pointed-to value
  } rows[] = {
      {"real64 in an Integer", &realBytes, 0, 5, true, 1.5},
      {"real32 in an Integer", &floatBytes, 0, 19, true, 1.25},
      {"int32 in a Real", &two, 4, 15, false, 1073741825.0},
  };
  for (const auto &row : rows) {
    BVSPointerReference p;
    Point(p, row.target, row.offset, row.type);
    BVSInteger one(1);
    ASSERT_EQ(one.BinaryOperation(nullptr, BVSOp::kAdd, &p), nullptr) << row.name;
    // An Integer cannot hold a real sum, so that sum comes out as a separate result, which the
    // test then owns, and the left operand keeps its 1. An integer sum is written into the left
    // operand itself and leaves no result.
    std::unique_ptr<BVSObject> result(one.TakeResult());
    if (row.real) {
      ASSERT_NE(result, nullptr) << row.name;
      ASSERT_EQ(result->GetKind(), BVSKind::kReal) << row.name;
      EXPECT_EQ(static_cast<BVSReal *>(result.get())->GetValue(), row.sum) << row.name;
      EXPECT_EQ(one.GetValue(), 1) << row.name;
      BVSInteger zero(0);
      // 99 is neither truth value, so a comparison that never writes its answer is noticed.
      int32_t truth = 99;
      ASSERT_EQ(zero.Compare(nullptr, &truth, BVSOp::kLess, &p), nullptr) << row.name;
      EXPECT_EQ(truth, -1) << row.name;  // 0 < 0.5, not 0 < 0
    } else {
      EXPECT_EQ(result, nullptr) << row.name;
      EXPECT_EQ(one.GetValue(), static_cast<int64_t>(row.sum)) << row.name;
    }
  }
}

// The machine reaches a pointer reference's target through one window: address 0 is the byte
// pointed to, and the window is exactly the target's memory seen from there, whatever the
// offset (a negative or too large one never lends host bytes outside the target).
TEST(PointerReference, MemoryWindowIsTheTargetsBlockSeenFromTheOffset) {
  BVSInteger memory(0);
  BVSMovena2::SegmentDescriptor whole{};
  ASSERT_NE(memory.GetMemoryBlock(whole), nullptr);
  BVSPointerReference p;
  const struct {
    int32_t offset;
    // The base is the negated offset. With offset 20 the eight bytes lie at addresses -20 to -13,
    // so address 0 falls outside the window and is not reachable.
    int32_t firstAddress;  // the address of the target's first byte
  } rows[] = {{0, 0}, {3, -3}, {8, -8}, {20, -20}, {-4, 4}};
  for (const auto &row : rows) {
    Point(p, &memory, row.offset, 4);
    BVSMovena2::SegmentDescriptor window{};
    ASSERT_NE(p.GetMemoryBlock(window), nullptr) << row.offset;
    EXPECT_EQ(window.base, row.firstAddress) << row.offset;
    EXPECT_EQ(window.length, 8u) << row.offset;
    EXPECT_EQ(window.host, whole.host) << row.offset;
  }
  // Negating INT32_MIN gives 2^31, which no int32_t can hold. The call still returns a block, but
  // an empty one with no host memory behind it.
  Point(p, &memory, INT32_MIN, 4);
  BVSMovena2::SegmentDescriptor window{};
  window.base = 1;
  ASSERT_NE(p.GetMemoryBlock(window), nullptr);
  EXPECT_EQ(window.host, nullptr);
  EXPECT_EQ(window.length, 0u);
}

TEST(Pointer, MadeFromMachineAddresses) {
  ContextDouble context;
  BVSInteger values[6];
  BVSMovena2::Object machineObject;  // a heap entry that is no script value
  // An entry's place in this list is the object index that a machine address carries, so the order
  // matters to the rows below.
  context.heap = {&values[0], &values[1], &machineObject, &values[3], &values[4], &values[5]};
  struct Row {
    const char *name;
    uint64_t address;
    BVSObject *target;
    int32_t offset;
  };
  // The kind sits in the bits from 56 up, the object index starts at bit 32, and the low 32 bits
  // are the byte offset. Kind 7, index 5 and offset 16 thus lead to values[5] at byte 16. When the
  // kind or the index leads to no script value, the assignment still succeeds: the target is null
  // and the offset is kept.
  const Row rows[] = {
      {"object 5 of kind 7", (7ull << 56) | (5ull << 32) | 16, &values[5], 16},
      {"index past the list", (7ull << 56) | (9ull << 32) | 16, nullptr, 16},
      {"machine object", (7ull << 56) | (2ull << 32) | 4, nullptr, 4},
      {"code segment kind", (1ull << 56) | (5ull << 32) | 8, nullptr, 8},
  };
  for (const Row &row : rows) {
    BVSPointer p;
    ASSERT_EQ(p.Assign(&context, new BVSInteger(static_cast<int64_t>(row.address))), nullptr)
        << row.name;
    EXPECT_EQ(p.GetTarget(), row.target) << row.name;
    EXPECT_EQ(p.GetByteOffset(), row.offset) << row.name;
  }
}

TEST(Pointer, MovesByBytesAndComparesByTargetAndOffset) {
  ContextDouble context;
  BVSInteger memory(0);
  BVSPointer p;
  Point(p, &memory, 0, 4);
  // The step is one byte even though type 4 covers eight; the element type does not scale it.
  ASSERT_EQ(p.UnaryOperation(&context, BVSOp::kPreIncrement), nullptr);
  EXPECT_EQ(p.GetByteOffset(), 1);
  ASSERT_EQ(p.UnaryOperation(&context, BVSOp::kPostDecrement), nullptr);
  // The post-decrement hands out the old position as a separate pointer, still at offset 1, while
  // p itself has moved to 0. Taking the result makes the test its owner, hence the delete below.
  BVSObject *before = p.TakeResult();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(static_cast<BVSPointer *>(before)->GetByteOffset(), 1);
  EXPECT_EQ(p.GetByteOffset(), 0);

  int32_t truth = 0;
  ASSERT_EQ(p.Compare(&context, &truth, BVSOp::kEqual, before), nullptr);
  EXPECT_EQ(truth, 0);
  static_cast<BVSPointer *>(before)->SetByteOffset(0);
  ASSERT_EQ(p.Compare(&context, &truth, BVSOp::kEqual, before), nullptr);
  EXPECT_EQ(truth, -1);
  delete before;

  // A pointer without a target equals null. Only equality is defined for that comparison; an
  // ordering gives a message.
  BVSPointer none;
  ASSERT_EQ(none.Compare(&context, &truth, BVSOp::kEqual, nullptr), nullptr);
  EXPECT_EQ(truth, -1);
  ASSERT_EQ(none.Compare(&context, &truth, BVSOp::kNotEqual, nullptr), nullptr);
  EXPECT_EQ(truth, 0);
  EXPECT_STREQ(none.Compare(&context, &truth, BVSOp::kLess, nullptr),
               "ポインタの定義されていない比較演算子です");
  int64_t size = 0;
  ASSERT_EQ(none.SizeOf(&size), nullptr);
  EXPECT_EQ(size, 8);
}

TEST(PointerReference, SavedFieldsFollowTheReference) {
  ContextDouble context;
  auto *held = new BVSInteger(0x1234);
  BVSPointerReference p;
  // The reference takes the Integer over here, so the test does not delete it.
  p.SetOwnedTarget(held, nullptr, 0, -1, 0);
  p.SetByteOffset(1);
  p.SetElementType(12);
  p.SetFlag(1);
  EMemoryFile file;
  file.SetBufferLength(128);
  ASSERT_EQ(context.WriteObject(&file, &p), nullptr);
  // Writing left the position behind the saved object, so reading has to start again from the
  // beginning.
  file.Seek(0, 0);
  BVSObject *loaded = nullptr;
  ASSERT_EQ(context.ReadObject(&file, &loaded), nullptr);
  ASSERT_NE(loaded, nullptr);
  auto *back = static_cast<BVSPointerReference *>(loaded);
  EXPECT_EQ(back->GetByteOffset(), 1);
  EXPECT_EQ(back->GetElementType(), 12);
  EXPECT_EQ(back->GetFlag(), 1);
  int64_t v = 0;
  // Byte 1 of 0x1234 is 0x12. Getting it back needs the target's value, the offset and the element
  // type to have been restored together.
  ASSERT_EQ(back->ToInteger(&v), nullptr);
  EXPECT_EQ(v, 0x12);
  delete loaded;
}

}  // namespace

// Operand reads and jump targets never leave the code image.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lindrel/runtime/context/instructions/legacy_code_reader.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

using BVSLegacy::CodeReader;

// CodeReader moves the caller's ip, so the checks watch that variable: four bytes give 42, the
// next two give -1 and bring ip to 6, and the single byte 07 is left for the reads that follow.
TEST(LegacyCodeReader, ReadsLittleEndianOperandsAndStopsAtTheEnd) {
  const std::vector<uint8_t> code = {0x2A, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x07};
  uint32_t ip = 0;
  CodeReader in(code.data(), static_cast<uint32_t>(code.size()), ip);
  int32_t word = 0;
  int16_t half = 0;
  ASSERT_TRUE(in.Int32(word));
  EXPECT_EQ(word, 42);
  ASSERT_TRUE(in.Int16(half));
  EXPECT_EQ(half, -1);
  // Only one byte left: a 4-byte read fails and leaves the pointer at the cut operand.
  EXPECT_FALSE(in.Int32(word));
  EXPECT_EQ(ip, 6u);
  // Peek shows byte 6 without moving ip and Byte then takes it. After that ip equals the size, and
  // both must refuse instead of reading past the buffer.
  uint8_t byte = 0;
  EXPECT_TRUE(in.Peek(byte));
  EXPECT_EQ(ip, 6u);
  EXPECT_TRUE(in.Byte(byte));
  EXPECT_EQ(byte, 7);
  EXPECT_FALSE(in.Byte(byte));
  EXPECT_FALSE(in.Peek(byte));
}

// A unit takes two bytes, so 5 units fill the 10 bytes from offset 0 but would need 12 from offset
// 2. The count 0x80000000 doubles to 2^32, which is 0 in 32 bits: a size check done in 32 bits
// would let it through.
TEST(LegacyCodeReader, TextUnitsThatClaimMoreThanFollowAreRefused) {
  const std::vector<uint8_t> code(10, 0);
  struct Row {
    const char *name;
    uint32_t start;
    uint32_t units;
    bool fits;
  } rows[] = {
      {"exactly to the end", 0, 5, true},
      {"one unit too many", 2, 5, false},
      {"count whose byte size wraps 32 bits", 0, 0x80000000u, false},
      {"the largest count", 0, 0xFFFFFFFFu, false},
      {"nothing at the end", 10, 0, true},
  };
  for (const Row &row : rows) {
    uint32_t ip = row.start;
    CodeReader in(code.data(), static_cast<uint32_t>(code.size()), ip);
    const uint8_t *bytes = nullptr;
    EXPECT_EQ(in.Units(row.units, bytes), row.fits) << row.name;
    // A refused count leaves ip at its start, as a cut operand does; an accepted one moves it by
    // two bytes a unit.
    EXPECT_EQ(ip, row.fits ? row.start + 2 * row.units : row.start) << row.name;
  }
}

// The offset counts from ip: 4 + 11 gives 15, the last of the 16 bytes, while 4 + 12 gives 16,
// where there is no opcode to fetch.
TEST(LegacyCodeReader, RelativeTargetsMustNameACodeByte) {
  const std::vector<uint8_t> code(16, 0);
  struct Row {
    const char *name;
    uint32_t ip;
    int32_t offset;
    bool inside;
    uint32_t target;
  } rows[] = {
      {"forward", 4, 3, true, 7},
      {"backward to 0", 4, -4, true, 0},
      {"last byte", 4, 11, true, 15},
      {"the end itself", 4, 12, false, 0},
      {"before the start", 4, -5, false, 0},
      {"no wrap from the top", 0xFFFFFFF0u, 0x20, false, 0},
      {"most negative", 15, INT32_MIN, false, 0},
  };
  for (const Row &row : rows) {
    uint32_t ip = row.ip;
    CodeReader in(code.data(), static_cast<uint32_t>(code.size()), ip);
    uint32_t target = 0;
    EXPECT_EQ(in.RelativeTarget(row.offset, target), row.inside) << row.name;
    if (row.inside) {
      EXPECT_EQ(target, row.target) << row.name;
    }
  }
  // Offset 0 from ip 0 would lie inside the stated size of 100, so it is the null code pointer
  // alone that refuses the target.
  uint32_t ip = 0;
  CodeReader none(nullptr, 100, ip);
  uint32_t target = 0;
  EXPECT_FALSE(none.RelativeTarget(0, target));
}

// Opcode 29 is the last number with a name; the one after it must give null, not a read beyond the
// names.
TEST(LegacyOpcodes, NamesFollowTheOpcodeNumbers) {
  EXPECT_STREQ(BVSLegacy::OpcodeName(0), "OpCreateVariable");
  EXPECT_STREQ(BVSLegacy::OpcodeName(BVSLegacy::kOpSwap), "OpSwap");
  EXPECT_STREQ(BVSLegacy::OpcodeName(29), "OpCallNative");
  EXPECT_EQ(BVSLegacy::OpcodeName(30), nullptr);
}

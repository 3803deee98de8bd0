// Buffers: sizes and capacities, naked access through LockMemory, assignment between buffer
// classes, the saved form and hostile saved records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

// Walks one buffer through create, resize, append and free, each step starting from the state the
// last one left. The capacities come out as the length rounded up to a multiple of 16 (5 gives 16,
// 20 gives 32, 42 gives 48), and a shrink keeps the storage already there.
TEST(Buffer, MembersSizeTheStorage) {
  ContextDouble context;
  BVSBuffer buffer;
  EXPECT_EQ(CallInteger(&buffer, context, L"CreateBuffer", {new BVSInteger(5)}), 0);
  EXPECT_EQ(buffer.GetLength(), 5);
  EXPECT_EQ(buffer.GetCapacity(), 16);
  int64_t size = 0;
  ASSERT_EQ(buffer.SizeOf(&size), nullptr);
  EXPECT_EQ(size, 5);
  // The bytes become 1 to 5, so the later checks that byte 4 is still 5 show whether a refused or
  // growing resize kept the contents.
  for (int i = 0; i < 5; ++i) buffer.GetData()[i] = static_cast<uint8_t>(i + 1);

  // Sizes that cannot be had give 1 and leave the buffer as it was.
  for (int64_t hostile : {int64_t{-1}, int64_t{0x7FFFFFF5}}) {
    EXPECT_EQ(CallInteger(&buffer, context, L"CreateBuffer", {new BVSInteger(hostile)}), 1) << hostile;
    EXPECT_EQ(buffer.GetLength(), 5) << hostile;
    EXPECT_EQ(buffer.GetData()[4], 5) << hostile;
  }
  EXPECT_EQ(CallInteger(&buffer, context, L"ResizeBuffer", {new BVSInteger(-1)}), 1);
  EXPECT_EQ(buffer.GetLength(), 5);
  EXPECT_EQ(buffer.GetData()[4], 5);

  // Growing from 5 to 20 passes the 16 bytes in store: the old bytes must come along and the new
  // tail must read as zero.
  EXPECT_EQ(CallInteger(&buffer, context, L"ResizeBuffer", {new BVSInteger(20)}), 0);
  EXPECT_EQ(buffer.GetCapacity(), 32);
  EXPECT_EQ(buffer.GetData()[4], 5);
  EXPECT_EQ(buffer.GetData()[19], 0);
  EXPECT_EQ(CallInteger(&buffer, context, L"ResizeBuffer", {new BVSInteger(2)}), 0);
  EXPECT_EQ(buffer.GetLength(), 2);
  EXPECT_EQ(buffer.GetCapacity(), 32);

  // 2 bytes held plus 40 appended make 42, more than the 32 in store, so this append has to grow.
  std::vector<uint8_t> bytes(40, 7);
  EXPECT_EQ(buffer.AppendBytes(bytes.data(), 40), 0);
  EXPECT_EQ(buffer.GetLength(), 42);
  EXPECT_EQ(buffer.GetCapacity(), 48);

  EXPECT_EQ(CallInteger(&buffer, context, L"FreeBuffer", {}), 0);
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_STREQ(CallMember(&buffer, context, L"FreeBuffer", {new BVSInteger(1)}), "関数の引数の数が一致しません。");
  EXPECT_STREQ(CallMember(&buffer, context, L"CreateBuffer", {}), "関数の引数の数が一致しません。");
  EXPECT_STREQ(CallMember(&buffer, context, L"ResizeBuffer", {new BVSInteger(1), new BVSInteger(2)}),
               "関数の引数の数が一致しません。");
}

// Appends of every small size, across each capacity edge: in place while the storage has room,
// growing past it, the bytes always those of a plain list; a full buffer takes nothing in place.
TEST(Buffer, AppendsInPlaceAndGrowingKeepEveryByte) {
  BVSBuffer buffer;
  std::vector<uint8_t> expected;
  // Twelve rounds of 1 + 2 + ... + 9 bytes append 540 in all, so this counter wraps past 255; the
  // values matter only as a pattern to compare.
  uint8_t next = 1;
  for (int round = 0; round < 12; ++round) {
    for (uint32_t n = 1; n <= 9; ++n) {
      uint8_t bytes[9];
      for (uint32_t i = 0; i < n; ++i) bytes[i] = next++;
      // Read before the append, because a successful one uses the room up. An append exactly as
      // large as the room still fits.
      const int32_t room = buffer.GetCapacity() - buffer.GetLength();
      if (round % 2 == 0) {
        EXPECT_EQ(buffer.AppendInRoom(bytes, n), static_cast<int32_t>(n) <= room) << round << " " << n;
        // After a refusal the same bytes are appended again, so a refused call that had written
        // anything would show up in the length or the memcmp below.
        if (static_cast<int32_t>(n) > room) { ASSERT_EQ(buffer.AppendBytes(bytes, static_cast<int32_t>(n)), 0); }
      } else {
        ASSERT_EQ(buffer.AppendBytes(bytes, static_cast<int32_t>(n)), 0);
      }
      expected.insert(expected.end(), bytes, bytes + n);
      ASSERT_EQ(buffer.GetLength(), static_cast<int32_t>(expected.size()));
      ASSERT_EQ(std::memcmp(buffer.GetData(), expected.data(), expected.size()), 0) << round << " " << n;
    }
  }
  const uint8_t one = 0xEE;
  // Once the buffer is full even 0 bytes are refused in place, although the n <= room rule of the
  // loop above would let them in.
  ASSERT_EQ(buffer.Grow(static_cast<uint32_t>(buffer.GetCapacity()), 0), 0);
  const int32_t full = buffer.GetLength();
  EXPECT_FALSE(buffer.AppendInRoom(&one, 1));
  EXPECT_FALSE(buffer.AppendInRoom(&one, 0));
  EXPECT_EQ(buffer.GetLength(), full);
}

TEST(Buffer, LockMemoryStaysInsideTheBytes) {
  BVSBuffer buffer;
  // With base 0x1000 and 8 bytes, script offsets 0x1000 to 0x1007 are the ones LockMemory may
  // reach.
  ASSERT_EQ(buffer.Resize(8, 0x1000), 0);
  BVSReadOnlyBuffer readOnly;
  ASSERT_EQ(readOnly.Resize(8, 0x1000), 0);
  struct Row {
    const char *name;
    BVSBuffer *buffer;
    int32_t offset, size;
    bool write;
    int64_t expected;  // offset into the data, or -1 for null
  };
  // Offset 0x1004 with size 4 ends exactly at 0x1008 and gives data + 4; 0x1005 with size 4 ends
  // one byte past it and gives null. The INT32_MAX and INT32_MIN rows would overflow 32-bit
  // arithmetic if offset and size were simply added or the base subtracted.
  const Row rows[] = {
      {"inside", &buffer, 0x1004, 4, false, 4},
      {"before base", &buffer, 0x0FFF, 1, false, -1},
      {"past the end", &buffer, 0x1005, 4, false, -1},
      {"negative size", &buffer, 0x1000, -1, false, -1},
      {"size wraps", &buffer, 0x1004, INT32_MAX, false, -1},
      {"offset below int32", &buffer, INT32_MIN, 4, false, -1},
      {"read-only read", &readOnly, 0x1004, 4, false, 4},
      {"read-only write", &readOnly, 0x1004, 4, true, -1},
  };
  for (const Row &row : rows) {
    void *address = row.buffer->LockMemory(row.offset, row.size, row.write);
    if (row.expected < 0) {
      EXPECT_EQ(address, nullptr) << row.name;
    } else {
      EXPECT_EQ(address, row.buffer->GetData() + row.expected) << row.name;
    }
  }
}

TEST(Buffer, AssignmentAndDuplicateMakePlainCopies) {
  ContextDouble context;
  BVSCodeBuffer code;
  ASSERT_EQ(code.Resize(4, 0x1000), 0);
  std::memcpy(code.GetData(), "\x01\x02\x03\x04", 4);
  // Gives the code buffer a pointer image, so the checks below can tell that neither a duplicate
  // nor a buffer assigned anew carries one.
  ASSERT_TRUE(code.CreateNativePointerImage());
  EXPECT_NE(code.GetBufferPointer(0), nullptr);
  ASSERT_EQ(code.Reserve(64), 0);
  EXPECT_EQ(code.GetCapacity(), 64);

  // The duplicate of a code buffer is a plain BVSBuffer: same bytes, but base 0 instead of 0x1000.
  BVSObject *copy = code.Duplicate();
  ASSERT_NE(copy, nullptr);
  auto *plain = static_cast<BVSBuffer *>(copy);
  EXPECT_EQ(plain->GetRuntimeClass(), BSL_RUNTIME_CLASS(BVSBuffer));
  EXPECT_EQ(plain->GetBase(), 0);
  EXPECT_EQ(std::memcmp(plain->GetData(), "\x01\x02\x03\x04", 4), 0);
  EXPECT_EQ(plain->GetBufferPointer(0), nullptr);

  auto *three = new BVSBuffer();
  ASSERT_EQ(three->Resize(3, 0), 0);
  // A successful Assign takes its operand over, which is why three is not deleted here. The
  // refused operand further down lives on the stack and must be left alone.
  ASSERT_EQ(code.Assign(&context, three), nullptr);
  EXPECT_EQ(code.GetLength(), 3);
  EXPECT_EQ(code.GetBufferPointer(0), nullptr);
  BVSInteger number(1);
  EXPECT_STREQ(plain->Assign(&context, &number), "Buffer への不正な代入です");
  delete copy;

  BVSBuffer sixteen;
  ASSERT_EQ(sixteen.Resize(16, 0), 0);
  EXPECT_EQ(DumpText(sixteen, context), "16 [bytes]");
}

TEST(Buffer, SavedFormAndHostileRecords) {
  ContextDouble context;
  BVSBuffer buffer;
  ASSERT_EQ(buffer.Resize(3, 0x20), 0);
  std::memcpy(buffer.GetData(), "abc", 3);
  EMemoryFile file;
  // This only provides room; GetLength still counts the bytes written, 11 after the save below.
  file.SetBufferLength(64);
  ASSERT_EQ(buffer.Serialize(&file, &context), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength()),
            (std::vector<uint8_t>{0x20, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
  // Rewinds the file so that the Deserialize further down reads the record just saved.
  file.Seek(0, 0);
  // A negative base has no saved form: nothing is written.
  BVSBuffer below;
  ASSERT_EQ(below.Resize(3, -16), 0);
  EMemoryFile refused;
  refused.SetBufferLength(64);
  EXPECT_STREQ(below.Serialize(&refused, &context), "invalid parameter");
  EXPECT_EQ(refused.GetLength(), 0u);
  BVSBuffer loaded;
  ASSERT_EQ(loaded.Deserialize(&file, &context), nullptr);
  EXPECT_EQ(loaded.GetBase(), 0x20);
  EXPECT_EQ(loaded.GetLength(), 3);
  EXPECT_EQ(std::memcmp(loaded.GetData(), "abc", 3), 0);

  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *message;
  };
  // Records hold the base, then the length, as little-endian 32-bit values. Bytes 1, 0, 0, 4 make
  // a length of 0x04000001, one byte over 64 MiB; base 0x7FFFFFFF plus length 1 leaves the int32
  // range.
  const Row rows[] = {
      {"short header", {0, 0, 0, 0, 1}, "legacy runtime error"},
      {"length over 64 MiB", {0, 0, 0, 0, 1, 0, 0, 4}, "invalid parameter"},
      {"negative base", {0, 0, 0, 0x80, 1, 0, 0, 0}, "invalid parameter"},
      {"base + length past int32", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, "invalid parameter"},
      {"more bytes announced", {0, 0, 0, 0, 4, 0, 0, 0, 'x'}, "legacy runtime error"},
  };
  for (const Row &row : rows) {
    EMemoryFile bad;
    bad.SetBufferLength(64);
    bad.Write(row.bytes.data(), row.bytes.size());
    bad.Seek(0, 0);
    // The same loaded buffer meets each bad record in turn, so every refusal has to leave the
    // earlier length 3 and base 0x20 in place.
    EXPECT_STREQ(loaded.Deserialize(&bad, &context), row.message) << row.name;
    EXPECT_EQ(loaded.GetLength(), 3) << row.name;
    EXPECT_EQ(loaded.GetBase(), 0x20) << row.name;
  }

  // An empty record frees the storage and restores the base.
  EMemoryFile empty;
  empty.SetBufferLength(16);
  // Base 9 with length 0.
  const uint8_t record[] = {9, 0, 0, 0, 0, 0, 0, 0};
  empty.Write(record, 8);
  empty.Seek(0, 0);
  ASSERT_EQ(loaded.Deserialize(&empty, &context), nullptr);
  EXPECT_EQ(loaded.GetData(), nullptr);
  EXPECT_EQ(loaded.GetBase(), 9);
}

}  // namespace

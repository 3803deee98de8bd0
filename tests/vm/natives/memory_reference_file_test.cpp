/*
 * Checks a file object that has no storage of its own and reads and writes a range of machine
 * memory given by address and length. The fixture fills a 16-byte buffer with its own offsets, so
 * a byte read tells where it came from. Tests attach a range, move the position with the general
 * SSystem_File natives and compare the count each transfer returns.
 */
#include <gtest/gtest.h>

#include "vm/memory/buffer_object.h"
#include "vm/natives/files/memory_reference_file_object.h"
#include "system/file/s_smart_buffer.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

class MemoryReferenceFileTest : public vmtest::NativeCallTest {
 protected:
  // A 16-byte buffer holding 0..15 and a memory-reference file attached to `length` bytes of it.
  void SetUp() override {
    NativeCallTest::SetUp();
    buffer_ = ExactBlock(16);
    for (int i = 0; i < 16; ++i) vmtest::Bytes(Context(), buffer_, 16)[i] = static_cast<uint8_t>(i);
    file_ = New(L"SSystem_MemoryReferenceFile");
    out_ = Block(64);
  }
  void Attach(uint64_t address, uint64_t length) {
    ASSERT_EQ(Call(L"SSystem_MemoryReferenceFile_AttachMemory", {file_, address, length}), L"");
  }
  // The bytes land in the shared 64-byte out_ block, so `count` must not exceed 64, and each read
  // overwrites the one before.
  uint64_t Read(uint64_t file, uint64_t count) {
    EXPECT_EQ(Call(L"SSystem_File_Read", {file, out_, count}), L"");
    return R0();
  }
  uint64_t buffer_ = 0, file_ = 0, out_ = 0;
};

TEST_F(MemoryReferenceFileTest, TransfersStayInsideTheAttachedRange) {
  EXPECT_EQ(Read(file_, 4), 0u);  // nothing attached yet
  Attach(buffer_, 16);
  EXPECT_EQ(Read(file_, 32), 16u);
  EXPECT_EQ(Read(file_, 32), 0u);
  ASSERT_EQ(Call(L"SSystem_File_Seek", {file_, 8, 0}), L"");
  // From position 8 only 16 - 8 = 8 bytes remain, and the first of them has the value 8.
  EXPECT_EQ(Read(file_, 32), 8u);
  EXPECT_EQ(vmtest::Bytes(Context(), out_, 1)[0], 8);
  // Attaching again keeps the position; the end of file set there shortens the range.
  ASSERT_EQ(Call(L"SSystem_File_Seek", {file_, 4, 0}), L"");
  Attach(buffer_, 16);
  ASSERT_EQ(Call(L"SSystem_File_GetPosition", {file_}), L"");
  EXPECT_EQ(R0(), 4u);
  ASSERT_EQ(Call(L"SSystem_File_SetEndOfFile", {file_}), L"");
  ASSERT_EQ(Call(L"SSystem_File_GetLength", {file_}), L"");
  EXPECT_EQ(R0(), 4u);
  ASSERT_EQ(Call(L"SSystem_File_Seek", {file_, 0, 0}), L"");
  EXPECT_EQ(Read(file_, 32), 4u);

  struct Row {
    const char *name;
    // Cut to 32 bits, the second length would be 8 and would fit the buffer, so the check has to
    // use all 64 bits.
    uint64_t length;
  } rows[] = {{"one byte longer than the buffer", 17}, {"a length past 32 bits", (uint64_t{1} << 32) + 8}};
  for (const Row &row : rows) {
    // Attaching a range that is too long raises no message; the transfers are what move nothing.
    Attach(buffer_, row.length);
    ASSERT_EQ(Call(L"SSystem_File_Seek", {file_, 0, 0}), L"");
    EXPECT_EQ(Read(file_, 4), 0u) << row.name;
    EXPECT_EQ(Call(L"SSystem_File_Write", {file_, out_, 4}), L"");
    EXPECT_EQ(R0(), 0u) << row.name;
  }
  EXPECT_EQ(Call(L"SSystem_MemoryReferenceFile_AttachMemory", {buffer_, buffer_, 1}),
            L"invalid this pointer at MemoryReferenceFile::AttachMemory");
}

TEST_F(MemoryReferenceFileTest, TheRangeIsTranslatedAgainForEveryTransfer) {
  Attach(buffer_, 16);
  // The buffer grows (its host memory moves) and gets new content: the file reads it there.
  auto *buffer = ObjectAt<BVSMovena2::BufferObject>(buffer_);
  ASSERT_EQ(buffer->Resize(1 << 16, 0), 0);
  // The host pointer is fetched again after the resize, since one taken earlier would point at the
  // old memory.
  std::memset(vmtest::Bytes(Context(), buffer_, 16), 0xAB, 16);
  EXPECT_EQ(Read(file_, 16), 16u);
  EXPECT_EQ(vmtest::Bytes(Context(), out_, 16)[15], 0xAB);

  // A duplicate reads the same range from its own start.
  ASSERT_EQ(Call(L"SSystem_File_Duplicate", {file_}), L"");
  const uint64_t copy = R0();
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(Read(copy, 16), 16u);

  // Freed: nothing more moves.
  ASSERT_EQ(Call(L"SSystem_File_Seek", {file_, 0, 0}), L"");
  machine_->RemoveObject(buffer_, Context());
  EXPECT_EQ(Read(file_, 16), 0u);
}

TEST_F(MemoryReferenceFileTest, ASavedFileComesBackOnTheSameRangeAtItsStart) {
  // Covers the bytes with values 4 to 11. The position 3 set next must not survive the save.
  Attach(buffer_ + 4, 8);
  ASSERT_EQ(Call(L"SSystem_File_Seek", {file_, 3, 0}), L"");
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(ObjectAt<BVSMovena2::MemoryReferenceFileObject>(file_)->SaveObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(stream.GetLength(), 20u);
  stream.Seek(0, SSystem::SeekBegin);
  const uint64_t loaded = New(L"SSystem_MemoryReferenceFile");
  auto *object = ObjectAt<BVSMovena2::MemoryReferenceFileObject>(loaded);
  ASSERT_EQ(object->LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(object->GetTrap()->GetAttachedAddress(), buffer_ + 4);
  EXPECT_EQ(object->GetTrap()->GetPosition(), 0u);
  EXPECT_EQ(Read(loaded, 64), 8u);
  EXPECT_EQ(vmtest::Bytes(Context(), out_, 1)[0], 4);

  SSystem::SSmartBuffer cut;
  // Six bytes of a 20-byte record: the load has to report the short read.
  cut.Write("\0\0\0\0\1\2", 6);
  cut.Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(object->LoadObject(&cut, machine_.get(), Context()), 1);
}

}  // namespace

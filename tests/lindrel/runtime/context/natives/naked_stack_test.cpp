// The context's naked side: exception texts, the naked stack's allocation and growth, and the
// readers of UTF-16 text in naked memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/e_wide_string.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/naked/machine_exceptions.h"
#include "lindrel/runtime/context/naked/naked_stack.h"
#include "lindrel/runtime/context/naked/naked_text.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

using BVSNaked::kStackTop;

// Several flags can be set at once, so the order in which they are tested decides the text. The
// second argument is the caller's own message, which only some flag sets hand back.
TEST(MachineExceptionText, FirstMatchingFlagGivesTheText) {
  struct Row {
    uint32_t flags;
    const wchar_t *text;
  };
  // Rows with several bits fix that order: 0x1600 holds both 0x200 and 0x400 and must give the
  // write text, while 0x1400, without 0x200, gives stack overflow. Likewise 0x11000 gives zero
  // division, so 0x1000 wins over 0x10000, which by itself returns the caller's text.
  const Row rows[] = {
      {0x104, nullptr},
      {0x101, L"メモリ読み込み例外が発生しました"},
      {0x9, L"処理されないスタック拡張例外が発生しました"},
      {0xA, L"処理されない far jump 例外が発生しました"},
      {0x8, L"処理されないシステムコール例外が発生しました"},
      {0x0, nullptr},
      {0x1600, L"メモリ書き出し例外が発生しました"},
      {0x1400, L"スタックオーバーフロー例外が発生しました"},
      {0x1800, L"不正な命令が実行されました"},
      {0x11000, L"ゼロ除算例外が発生しました"},
      {0x10000, L"own"},
      {0x20000, nullptr},
  };
  for (const Row &row : rows) {
    const wchar_t *text = BVSNaked::MachineExceptionText(row.flags, L"own");
    if (row.text == nullptr) {
      EXPECT_EQ(text, nullptr) << std::hex << row.flags;
    } else {
      ASSERT_NE(text, nullptr) << std::hex << row.flags;
      EXPECT_STREQ(text, row.text) << std::hex << row.flags;
    }
  }
}

TEST(NakedStack, InitialLengthIsWholeKibibytes) {
  // Sizes round up to 1024, with 1024 as the least and kStackTop as the most. The last row guards
  // the cap: adding 1023 to 0xFFFFFFFF in 32 bits would wrap to 1022 and give a tiny stack.
  const uint32_t rows[][2] = {{0, 1024}, {1, 1024}, {1024, 1024}, {1025, 2048},
                              {0x2000000, kStackTop}, {0xFFFFFFFF, kStackTop}};
  for (const auto &row : rows) EXPECT_EQ(BVSNaked::InitialStackLength(row[0]), row[1]) << row[0];
}

TEST(NakedStack, GrowsToThePointersPageKeepingOldBytesAtTheirOffsets) {
  BVSBuffer stack;
  ASSERT_TRUE(BVSNaked::AllocateStack(stack, 1024));
  // The buffer ends at kStackTop and its base moves down as it grows: 0x1000000 - 0x400 =
  // 0xFFFC00.
  EXPECT_EQ(stack.GetBase(), 0xFFFC00);
  // Since 7 is odd, 256 neighbouring bytes all differ, so a copy that lands a few bytes off shows
  // up below.
  for (int i = 0; i < 1024; ++i) stack.GetData()[i] = static_cast<uint8_t>(i * 7 + 1);

  // The pointer lies 6 KiB below the top, inside the 4 KiB page that starts 8 KiB below it, so the
  // length becomes 8 KiB rather than 6.
  ASSERT_TRUE(BVSNaked::GrowStack(stack, kStackTop - 6 * 1024));
  ASSERT_EQ(stack.GetLength(), 8 * 1024);
  EXPECT_EQ(stack.GetBase(), static_cast<int32_t>(kStackTop - 8 * 1024));
  // The old kibibyte stays the last one before the top. Its index in the buffer moves from 0 to 7
  // * 1024, but its address in the stack's space is unchanged, so pointers into it still hold.
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(stack.GetData()[7 * 1024 + i], static_cast<uint8_t>(i * 7 + 1)) << i;
  }
  for (int i = 0; i < 7 * 1024; ++i) ASSERT_EQ(stack.GetData()[i], 0) << i;

  // A pointer past the top of the space is an overflow: nothing changes.
  EXPECT_FALSE(BVSNaked::GrowStack(stack, kStackTop + 1));
  EXPECT_EQ(stack.GetLength(), 8 * 1024);
  // The whole space is the most a stack can have.
  ASSERT_TRUE(BVSNaked::GrowStack(stack, 0));
  EXPECT_EQ(stack.GetLength(), static_cast<int32_t>(kStackTop));
  // The same pointer fails now because the buffer already covers the whole space and cannot get
  // longer.
  EXPECT_FALSE(BVSNaked::GrowStack(stack, 0));
}

// A buffer at base 0x100 holding "hi", a zero unit, then "xyz" without one.
class NakedText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Twelve bytes are six UTF-16 units, so valid addresses run from 0x100 to 0x10B. The assertion
    // keeps the copy below from writing into a buffer that was not allocated.
    ASSERT_EQ(buffer_.Resize(12, 0x100), 0);
    const char16_t units[] = {u'h', u'i', 0, u'x', u'y', u'z'};
    std::memcpy(buffer_.GetData(), units, sizeof units);
  }
  BVSBuffer buffer_;
};

TEST_F(NakedText, ZeroTerminatedTextStaysInsideTheWindow) {
  EWideString text;
  ASSERT_TRUE(BVSNaked::ReadTextZ(text, &buffer_, 0x100));
  EXPECT_STREQ(text.GetText(), L"hi");
  // This address is the zero unit itself: an empty text is a success, not a failure.
  ASSERT_TRUE(BVSNaked::ReadTextZ(text, &buffer_, 0x104));
  EXPECT_STREQ(text.GetText(), L"");
  EXPECT_FALSE(BVSNaked::ReadTextZ(text, &buffer_, 0x106));  // terminator beyond the end
  EXPECT_FALSE(BVSNaked::ReadTextZ(text, &buffer_, 0xFE));   // below the base
  EXPECT_FALSE(BVSNaked::ReadTextZ(text, &buffer_, 0x8000'0000));
  EXPECT_FALSE(BVSNaked::ReadTextZ(text, nullptr, 0));
}

TEST_F(NakedText, CountedTextMustLieInsideTheWindow) {
  EWideString text;
  ASSERT_TRUE(BVSNaked::ReadText(text, &buffer_, 0x106, 3));
  EXPECT_STREQ(text.GetText(), L"xyz");
  // Four units from 0x106 would end at 0x10E, two bytes past the window's end at 0x10C.
  EXPECT_FALSE(BVSNaked::ReadText(text, &buffer_, 0x106, 4));
  // Huge counts must not wrap into range: 0x3FFFFFFF units are 0x7FFFFFFE bytes, which pass the
  // signed 32-bit limit once 0x100 is added, and 0x40000000 units pass it by themselves.
  EXPECT_FALSE(BVSNaked::ReadText(text, &buffer_, 0x100, 0x3FFFFFFF));
  EXPECT_FALSE(BVSNaked::ReadText(text, &buffer_, 0x100, 0x40000000));
}

// A script object that lends its bytes only through its memory lock.
class LockedBytes : public BVSObject {
 public:
  LockedBytes() : BVSObject(BVSKind::kByName) {}
  void *LockMemory(int32_t offset, int32_t length, bool) override {
    // The window is 8 bytes. A refused lock returns null and is not counted, so locks holds
    // successful ones only.
    if (offset < 0 || length < 0 || offset + length > static_cast<int32_t>(sizeof units)) return nullptr;
    ++locks;
    return reinterpret_cast<uint8_t *>(units) + offset;
  }
  char16_t units[4] = {u'o', u'k', 0, u'!'};
  int locks = 0;
};

TEST(NakedTextThroughLocks, ReadsUnitByUnitToTheZero) {
  LockedBytes object;
  EWideString text;
  ASSERT_TRUE(BVSNaked::ReadTextZ(text, &object, 0));
  EXPECT_STREQ(text.GetText(), L"ok");
  // One lock each for 'o', 'k' and the zero that ends the text.
  EXPECT_EQ(object.locks, 3);
  ASSERT_TRUE(BVSNaked::ReadText(text, &object, 6, 1));
  EXPECT_STREQ(text.GetText(), L"!");
  // The second unit would start at byte 8, where the lock is refused, so the whole read fails.
  EXPECT_FALSE(BVSNaked::ReadText(text, &object, 6, 2));
  EXPECT_FALSE(BVSNaked::ReadTextZ(text, &object, 6));  // runs out before a zero
}

class ContextNakedStack : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = new BVSExecutionImage;
    context_ = new BVSContext;
    context_->image = image_;
  }
  void TearDown() override {
    // The naked stack is released while the context is still whole, and the context goes before
    // the image it points to. The runtime_ member is destroyed only after TearDown.
    context_->ReleaseNakedStack();
    delete context_;
    delete image_;
  }
  ContextDouble runtime_;  // sets the runtime up for the test
  BVSExecutionImage *image_ = nullptr;
  BVSContext *context_ = nullptr;
};

TEST_F(ContextNakedStack, SizeZeroGivesOneKibibyteBelowTheTop) {
  // Header word 4 holds the stack size the image asks for.
  image_->GetHeader().words[4] = 0;
  context_->PrepareNakedStack();
  ASSERT_NE(context_->nakedStackBuffer, nullptr);
  ASSERT_NE(context_->nakedStackAddress, 0u);
  EXPECT_EQ(context_->nakedStackBuffer->GetLength(), 1024);
  EXPECT_EQ(context_->nakedStackBuffer->GetBase(), 0xFFFC00);
  // Register 8 is the stack pointer. It starts one past the buffer's last byte, and
  // nakedStackAddress stands for offset 0 of the space, not for the buffer's base.
  EXPECT_EQ(context_->registers[8], context_->nakedStackAddress + kStackTop);
  EXPECT_EQ(context_->vm, image_);
  // The machine finds the stack under its address.
  EXPECT_EQ(context_->FindObjectAtAddress(context_->nakedStackAddress), context_->nakedStackBuffer);
  // A second preparation keeps the stack and resets the pointer.
  const uint64_t address = context_->nakedStackAddress;
  context_->registers[8] = 5;
  context_->PrepareNakedStack();
  EXPECT_EQ(context_->nakedStackAddress, address);
  EXPECT_EQ(context_->registers[8], address + kStackTop);
}

TEST_F(ContextNakedStack, ExtensionGrowsOrReportsOverflow) {
  image_->GetHeader().words[4] = 1024;
  context_->PrepareNakedStack();
  const uint64_t address = context_->nakedStackAddress;
  context_->registers[8] = address + kStackTop - 6 * 1024;
  context_->SetStatusBits(0x1);  // the machine's own word carries the request too
  // A successful extension takes the request bit 0x1 out of both the returned flags and the status
  // word.
  EXPECT_EQ(context_->ExtendStack(0x1), 0u);
  EXPECT_EQ(context_->nakedStackBuffer->GetLength(), 8 * 1024);
  EXPECT_EQ(context_->GetStatus() & 0x401u, 0u);

  // One byte past the top cannot be met by growing, so 0x400 replaces the request in the result
  // and the status, and the stack keeps its 8 KiB.
  context_->registers[8] = address + kStackTop + 1;
  const uint32_t flags = context_->ExtendStack(0x1);
  EXPECT_EQ(flags, 0x400u);
  EXPECT_EQ(context_->GetStatus() & 0x401u, 0x400u);
  EXPECT_EQ(context_->nakedStackBuffer->GetLength(), 8 * 1024);
  EXPECT_STREQ(context_->GetExceptionMessage(flags), L"スタックオーバーフロー例外が発生しました");
  EXPECT_STREQ(context_->GetExceptionMessage(0x101), L"メモリ読み込み例外が発生しました");
}

}  // namespace

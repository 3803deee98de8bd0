/*
 * Drives a stack of 64-bit words through its public fields, as a push does, and watches it grow.
 * Growth moves the words, so an address into them is good only until the next EnsureCapacity that
 * enlarges the buffer; attached links are told of the move and take the address again from their
 * word's offset. Growth is bounded by a process-wide limit, which the last test lowers and puts
 * back.
 */
#include "sorvath/vm/l_stack_buffer.h"

#include <gtest/gtest.h>

#include "sorvath/objects/sorvath_limits.h"

namespace {

using Sorvath::LArrayBuffer;
using Sorvath::LStackBuffer;

// Stands for a pointer object: remembers its word's offset and re-reads the address when told.
class RecordingLink : public Sorvath::LBufferLink {
 public:
  RecordingLink(LStackBuffer &stack, uint64_t word) : m_stack(stack), m_word(word) {
    m_pAddress = stack.m_pWords + word;
    stack.AttachLink(this);
  }
  // The link must go before its stack does; declaring it after the stack gives that order.
  ~RecordingLink() override { m_stack.DetachLink(this); }
  void OnBufferReallocated(LArrayBuffer &buffer) override {
    EXPECT_EQ(&buffer, &m_stack);
    ++m_nTold;
    m_pAddress = m_stack.m_pWords + m_word;
  }
  LStackBuffer &m_stack;
  uint64_t m_word;
  uint64_t *m_pAddress;
  int m_nTold = 0;
};

// What the context does on a push.
bool Push(LStackBuffer &stack, uint64_t value) {
  if (stack.m_nTop >= stack.m_nCapacity && !stack.EnsureCapacity(stack.m_nTop + 1)) return false;
  stack.m_pWords[stack.m_nTop++] = value;
  return true;
}

TEST(SorvathStackBuffer, StartsEmptyWithNoRecords) {
  LStackBuffer stack(16);
  EXPECT_EQ(stack.m_nCapacity, 16u);
  EXPECT_EQ(stack.m_nTop, 0u);
  EXPECT_EQ(stack.m_iTryRecord, -1);
  EXPECT_EQ(stack.m_iHoldChain, -1);
  EXPECT_EQ(stack.GetBufferBytes(), 0u);
  stack.m_nTop = 3;
  EXPECT_EQ(stack.GetBufferBytes(), 24u);
  EXPECT_EQ(stack.GetBufferPointer(), reinterpret_cast<uint8_t *>(stack.m_pWords));
}

TEST(SorvathStackBuffer, GrowsByDoublingAndTellsItsLinks) {
  LStackBuffer small(16);
  for (uint64_t i = 0; i < 16; ++i) ASSERT_TRUE(Push(small, i));
  EXPECT_EQ(small.m_nCapacity, 16u);
  ASSERT_TRUE(Push(small, 16));
  // Doubling would give 32, but a small stack goes straight to 256 words.
  EXPECT_EQ(small.m_nCapacity, 256u);

  LStackBuffer stack(300);
  for (uint64_t i = 0; i < 300; ++i) ASSERT_TRUE(Push(stack, i * 3));
  RecordingLink link(stack, 7);
  ASSERT_TRUE(Push(stack, 0));
  EXPECT_EQ(stack.m_nCapacity, 600u);
  EXPECT_EQ(link.m_nTold, 1);
  // Word 7 was pushed as 7 * 3 = 21 and keeps its value across the move.
  EXPECT_EQ(*link.m_pAddress, 21u);
  ASSERT_TRUE(stack.EnsureCapacity(601));
  EXPECT_EQ(stack.m_nCapacity, 1200u);
  EXPECT_EQ(link.m_nTold, 2);
  EXPECT_EQ(*link.m_pAddress, 21u);
  EXPECT_EQ(stack.m_pWords[299], 897u);
  EXPECT_EQ(stack.m_pWords[1199], 0u);  // new words are zero
  ASSERT_TRUE(stack.EnsureCapacity(10));
  EXPECT_EQ(link.m_nTold, 2);  // no growth, nobody told
}

TEST(SorvathStackBuffer, RefusesGrowthPastTheLimit) {
  const Sorvath::SorvathLimits saved = Sorvath::GetSorvathLimits();
  Sorvath::SorvathLimits limits = saved;
  limits.maxStackWords = 400;
  Sorvath::SetSorvathLimits(limits);
  LStackBuffer stack(300);
  EXPECT_FALSE(stack.EnsureCapacity(401));
  EXPECT_EQ(stack.m_nCapacity, 300u);
  EXPECT_TRUE(stack.EnsureCapacity(301));
  // Doubling 300 would give 600; the limit cuts it to 400, which still holds the 301 words asked
  // for.
  EXPECT_EQ(stack.m_nCapacity, 400u);
  EXPECT_FALSE(stack.EnsureCapacity(UINT64_MAX));
  // The EXPECT checks above don't leave the test when they fail, so the saved limits are put back
  // for later tests.
  Sorvath::SetSorvathLimits(saved);
}

}  // namespace

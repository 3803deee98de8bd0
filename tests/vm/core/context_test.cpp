/*
 * Dirties a register and ip of a context, initializes it with a stack pointer, then checks all 256
 * registers, so a wrong constant and a leftover value both show.
 */
#include <gtest/gtest.h>

#include "vm/core/processor_context.h"

using BVSMovena2Processor::Context;

TEST(ProcessorContext, FreshContextHoldsTheConstantRegisters) {
  Context context;
  context.registers[77] = 5;
  context.ip = 123;
  context.Initialize(0x0700000201000000u);
  for (int r = 0; r < 256; ++r) {
    // Registers without a case below must read zero, among them r77, whose earlier 5 may not
    // survive Initialize.
    uint64_t expected = 0;
    switch (r) {
      case 8: expected = 0x0700000201000000u; break;
      case 241: expected = 1; break;
      case 242: expected = ~uint64_t{0}; break;
      case 243: expected = 0xFFFFFFFFu; break;
      case 244: expected = 0xFFFFu; break;
      case 245: expected = 0xFFu; break;
      case 249: expected = 0x3FF0000000000000u; break;
      case 250: expected = 0x400921FB54442D18u; break;
    }
    EXPECT_EQ(context.registers[r], expected) << "r" << r;
  }
  EXPECT_EQ(context.codeSelector, 0x01000000u);
  EXPECT_EQ(context.ip, 123u);  // left for the caller
  EXPECT_EQ(context.GetStatus(), 0u);
  EXPECT_EQ(context.code, nullptr);
  EXPECT_EQ(context.stack.length, 0u);
}

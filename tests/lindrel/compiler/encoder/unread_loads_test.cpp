// Loads of temporaries from their frame slots cut where nothing after them reads their
// registers: the code after them moves down whole, and anything that reads a register (in any
// operand place), jumps, touches the stack or carries a patched operand keeps the code as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::Code;
using compilertest::Hex;

namespace {

using Bytes = std::vector<std::uint8_t>;

// load.64 r16, [bp - 8]; load.64 r17, [bp - 16], as the compiler writes them.
const Bytes kLoads = {0x88, 0x00, 0x10, 0xF8, 0xFF, 0xFF, 0xFF, 0x88, 0x00, 0x11, 0xF0, 0xFF, 0xFF, 0xFF};

void Write(BVSExecutionImageCompiler& c, const Bytes& instruction) {
  ASSERT_TRUE(c.TryWriteOpcodeAndBytes(instruction[0], instruction.data() + 1, static_cast<std::uint32_t>(instruction.size() - 1)));
}

struct Cut {
  std::uint32_t bits;
  Bytes code;
};

enum class After { kNothing, kPosition, kJoin };

// A prefix, the two loads (their end handed out, as the compiler hands it out), then `tail`
// and what `after` says; both loads offered for the cut.
Cut CutAfter(const std::vector<Bytes>& tail, std::uint32_t candidates = 3, After after = After::kNothing) {
  BVSExecutionImageCompiler c;
  Write(c, {0x90, 0x01, 0x02});  // move r1, r2
  const std::uint32_t start = c.GetCodeLength();
  Write(c, Bytes(kLoads.begin(), kLoads.begin() + 7));
  c.GetCodeSize();
  Write(c, Bytes(kLoads.begin() + 7, kLoads.end()));
  c.GetCodeSize();
  const std::uint64_t joins = c.JoinCount();
  for (const Bytes& instruction : tail) Write(c, instruction);
  if (after == After::kPosition) c.GetCodeSize();
  if (after == After::kJoin) c.NoteJoin();
  const char* failure = nullptr;
  const std::uint32_t bits = c.CutUnreadLoads(start, 2, 16, candidates, joins, failure);
  EXPECT_EQ(failure, nullptr);
  return {bits, Code(c)};
}

Bytes Joined(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Bytes kPrefix = {0x90, 0x01, 0x02};
const Bytes kLoad16(kLoads.begin(), kLoads.begin() + 7), kLoad17(kLoads.begin() + 7, kLoads.end());

}  // namespace

TEST(UnreadLoads, LoadsNothingReadsAreCutAndTheCodeAfterMovesDown) {
  const std::vector<Bytes> tail = {
      {0x88, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00},  // load.64 r1, [bp + 16]: its displacement is no register
      {0x98, 0x12, 0x01, 0x10, 0x11, 0x00, 0x00},  // add r18, r1, 0x1110: nor is an immediate
      {0x82, 0xA0, 0x82, 0x13},                    // load.64 r19, [r4 + r2<<3]
      {0x9C, 0x13},                                // neg r19
      {0x8A, 0x00, 0x12, 0xE8, 0xFF, 0xFF, 0xFF},  // store.64 [bp - 24], r18
  };
  const Cut both = CutAfter(tail);
  EXPECT_EQ(both.bits, 3u);
  EXPECT_EQ(Hex(both.code), Hex(Joined({kPrefix, Joined(tail)})));
  // Only the one offered: the other load stays, first.
  const Cut upper = CutAfter(tail, 2);
  EXPECT_EQ(upper.bits, 2u);
  EXPECT_EQ(Hex(upper.code), Hex(Joined({kPrefix, kLoad16, Joined(tail)})));
}

TEST(UnreadLoads, AReadInAnyOperandPlaceKeepsItsLoad) {
  const struct {
    const char* what;
    Bytes instruction;
  } rows[] = {
      {"move r18, r16", {0x90, 0x12, 0x10}},
      {"add r16, r1 (the destination is read)", {0xA0, 0x10, 0x01}},
      {"maskmove r18, r1, r16", {0x97, 0x12, 0x01, 0x10}},
      {"add r18, r16, 1", {0x98, 0x12, 0x10, 0x01, 0x00, 0x00, 0x00}},
      {"srl r18, r16, 3", {0x94, 0x12, 0x10, 0x03}},
      {"neg r16", {0x9C, 0x10}},
      {"load.64 r18, [r4 + r16<<3]", {0x82, 0xA0, 0x90, 0x12}},
      {"store.64 [r4 + r2<<3], r16", {0x86, 0xA0, 0x82, 0x10}},
      {"store.64 [r4], r16", {0x84, 0x20, 0x10}},
      {"store.64 [bp - 24], r16", {0x8A, 0x00, 0x10, 0xE8, 0xFF, 0xFF, 0xFF}},
      {"load.64 r18, [bp + r16 - 24]", {0x89, 0x00, 0x10, 0x12, 0xE8, 0xFF, 0xFF, 0xFF}},
      {"an extension on the pair r15, r16", {0xE4, 0x00, 0x0F, 0x01}},
  };
  for (const auto& row : rows) {
    const Cut cut = CutAfter({row.instruction});
    EXPECT_EQ(cut.bits, 2u) << row.what;  // r17 goes, r16 stays
    EXPECT_EQ(Hex(cut.code), Hex(Joined({kPrefix, kLoad16, row.instruction}))) << row.what;
  }
}

TEST(UnreadLoads, CodeThatCannotMoveOrAPositionHandedOutKeepsEverything) {
  const struct {
    const char* what;
    Bytes instruction;
  } rows[] = {
      {"jump", {0xD0, 0x00, 0x00, 0x00, 0x00}},
      {"cnjump", {0xD2, 0x12, 0x00, 0x00, 0x00, 0x00}},
      {"call", {0xD4, 0x00, 0x00, 0x00, 0x00}},
      {"move r18, imm64 (an address patched later)", {0x9B, 0x12, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"add.sp", {0x9A, 0x08, 0x00, 0x00, 0x00}},
      {"push r18", {0xDC, 0x12}},
      {"pop r18", {0xDD, 0x12}},
      {"load.64 r18, [r4 + 8] (a displacement)", {0x81, 0x20, 0x12, 0x08, 0x00, 0x00, 0x00}},
      {"object code", {0x06}},
  };
  for (const auto& row : rows) {
    const Cut cut = CutAfter({row.instruction});
    EXPECT_EQ(cut.bits, 0u) << row.what;
    EXPECT_EQ(Hex(cut.code), Hex(Joined({kPrefix, kLoads, row.instruction}))) << row.what;
  }
  const Bytes plain = {0x90, 0x12, 0x01};
  for (const After after : {After::kPosition, After::kJoin}) {
    const Cut handedOut = CutAfter({plain}, 3, after);
    EXPECT_EQ(handedOut.bits, 0u);
    EXPECT_EQ(Hex(handedOut.code), Hex(Joined({kPrefix, kLoads, plain})));
  }
}

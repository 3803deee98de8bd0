// A call of the function itself that ends the code becomes stores into the frame's argument
// slots and a jump to the body, with the call's link entry gone; any other code ending stays
// as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::Code;
using compilertest::Hex;
using Bytes = std::vector<uint8_t>;
using Emit = std::function<void(BVSExecutionImageCompiler&)>;
using L = BVSExecutionImageLinker;

namespace {

// The body's first instruction, at 0: move r16, r1.
void Body(BVSExecutionImageCompiler& c) { ASSERT_EQ(c.EmitMove(16, 1), nullptr); }

// store.64 [bp + d], r, as the register cache writes a local back.
void StoreLocal(BVSExecutionImageCompiler& c, std::uint8_t reg, std::int32_t d) {
  const std::uint8_t operands[6] = {0, reg, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                                    static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
  ASSERT_EQ(c.WriteOpcode(0x8A), nullptr);
  ASSERT_EQ(c.WriteBytes(operands, sizeof operands), nullptr);
}

std::uint32_t LinkEntries(BVSExecutionImageCompiler& c, const wchar_t* name) {
  const ImageNumberList* list = c.GetNamedList(L::kFunctionNames).FindValue(name);
  return list != nullptr ? list->GetLength() : 0;
}

}  // namespace

TEST(TailCalls, TheCallBecomesStoresAndAJumpToTheBody) {
  const struct {
    const char* what;
    Emit emit;
    std::int32_t arguments;
    Bytes after;  // past the body's move
  } rows[] = {
      {"a block of three",
       [](auto& c) {
         ASSERT_EQ(c.EmitPushRange(17, 3), nullptr);
         ASSERT_EQ(c.EmitCall(L"F"), nullptr);
         ASSERT_EQ(c.EmitAddSP(24), nullptr);
       },
       3,
       {0x8A, 0, 17, 16, 0, 0, 0, 0x8A, 0, 18, 24, 0, 0, 0, 0x8A, 0, 19, 32, 0, 0, 0,
        0xD0, 0xE3, 0xFF, 0xFF, 0xFF}},  // back 29 bytes to 0
      {"one pushed register",
       [](auto& c) {
         ASSERT_EQ(c.EmitPush(20), nullptr);
         ASSERT_EQ(c.EmitCall(L"F"), nullptr);
         ASSERT_EQ(c.EmitAddSP(8), nullptr);
       },
       1, {0x8A, 0, 20, 16, 0, 0, 0, 0xD0, 0xF1, 0xFF, 0xFF, 0xFF}},
      {"no argument", [](auto& c) { ASSERT_EQ(c.EmitCall(L"F"), nullptr); }, 0, {0xD0, 0xF8, 0xFF, 0xFF, 0xFF}},
      {"locals written back for the call go with it",
       [](auto& c) {
         StoreLocal(c, 3, -8);
         StoreLocal(c, 4, 24);
         ASSERT_EQ(c.EmitPush(20), nullptr);
         ASSERT_EQ(c.EmitCall(L"F"), nullptr);
         ASSERT_EQ(c.EmitAddSP(8), nullptr);
       },
       1, {0x8A, 0, 20, 16, 0, 0, 0, 0xD0, 0xF1, 0xFF, 0xFF, 0xFF}},
      {"a local's store before a position handed out stays",
       [](auto& c) {
         StoreLocal(c, 3, -8);
         c.GetCodeSize();
         StoreLocal(c, 4, -16);
         ASSERT_EQ(c.EmitCall(L"F"), nullptr);
       },
       0, {0x8A, 0, 3, 0xF8, 0xFF, 0xFF, 0xFF, 0xD0, 0xF1, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& row : rows) {
    BVSExecutionImageCompiler c;
    Body(c);
    row.emit(c);
    ASSERT_EQ(LinkEntries(c, L"F"), 1u) << row.what;
    bool taken = false;
    ASSERT_EQ(c.TakeTailCall(L"F", 0, row.arguments, taken), nullptr) << row.what;
    EXPECT_TRUE(taken) << row.what;
    Bytes expected{0x90, 16, 1};
    expected.insert(expected.end(), row.after.begin(), row.after.end());
    EXPECT_EQ(Hex(Code(c)), Hex(expected)) << row.what;
    EXPECT_EQ(LinkEntries(c, L"F"), 0u) << row.what;  // the linker patches nothing there
  }
}

TEST(TailCalls, OtherEndingsStayAsTheyAre) {
  const auto call = [](BVSExecutionImageCompiler& c, const wchar_t* name, std::uint32_t first, std::int32_t count) {
    ASSERT_EQ(c.EmitPushRange(first, count), nullptr);
    ASSERT_EQ(c.EmitCall(name), nullptr);
    ASSERT_EQ(c.EmitAddSP(8 * count), nullptr);
  };
  const struct {
    const char* what;
    Emit emit;
    std::int32_t arguments;
  } rows[] = {
      {"a call of another function", [&](auto& c) { call(c, L"G", 17, 2); }, 2},
      {"fewer words pushed than the function takes", [&](auto& c) { call(c, L"F", 17, 2); }, 3},
      {"a position handed out after the call (a branch's end)",
       [&](auto& c) {
         call(c, L"F", 17, 2);
         c.GetCodeSize();
       },
       2},
      {"an instruction after the add.sp",
       [&](auto& c) {
         call(c, L"F", 17, 2);
         ASSERT_EQ(c.EmitMove(17, 0), nullptr);
       },
       2},
      {"a block that holds sp", [&](auto& c) { call(c, L"F", 7, 2); }, 2},
      {"a push of its own before the call's block",
       [&](auto& c) {
         ASSERT_EQ(c.EmitPush(16), nullptr);
         ASSERT_EQ(c.EmitCall(L"F"), nullptr);
         ASSERT_EQ(c.EmitAddSP(16), nullptr);
       },
       2},
  };
  for (const auto& row : rows) {
    BVSExecutionImageCompiler c;
    Body(c);
    row.emit(c);
    const Bytes before = Code(c);
    bool taken = true;
    ASSERT_EQ(c.TakeTailCall(L"F", 0, row.arguments, taken), nullptr) << row.what;
    EXPECT_FALSE(taken) << row.what;
    EXPECT_EQ(Hex(Code(c)), Hex(before)) << row.what;
  }
}

// An argument register loaded from the argument's own slot and unchanged since holds what the
// slot holds: its store is left out, and the load too where nothing after it names the
// register. A store into the slot after the load, or a load of another argument's slot, keeps
// the store.
TEST(TailCalls, AnArgumentLoadedFromItsOwnSlotIsNotStoredAgain) {
  const auto raw = [](BVSExecutionImageCompiler& c, Bytes bytes) {
    ASSERT_EQ(c.WriteOpcode(bytes[0]), nullptr);
    ASSERT_EQ(c.WriteBytes(bytes.data() + 1, static_cast<std::uint32_t>(bytes.size() - 1)), nullptr);
  };
  const auto call2 = [](BVSExecutionImageCompiler& c) {
    ASSERT_EQ(c.EmitPushRange(17, 2), nullptr);
    ASSERT_EQ(c.EmitCall(L"F"), nullptr);
    ASSERT_EQ(c.EmitAddSP(16), nullptr);
  };
  const Bytes loadR17Slot16{0x88, 0, 17, 16, 0, 0, 0}, loadR17Slot24{0x88, 0, 17, 24, 0, 0, 0},
      loadR18Slot16{0x88, 0, 18, 16, 0, 0, 0}, addR18R1{0x98, 18, 1, 0xFF, 0xFF, 0xFF, 0xFF},
      addR18R17{0x98, 18, 17, 1, 0, 0, 0}, storeSlot16R3{0x8A, 0, 3, 16, 0, 0, 0};
  const struct {
    const char* what;
    std::vector<Bytes> before;  // the instructions between the body's move and the push
    Bytes after;                // past the body's move
  } rows[] = {
      {"the first loaded from its slot: the load and its store go", {loadR17Slot16, addR18R1},
       {0x98, 18, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x8A, 0, 18, 24, 0, 0, 0, 0xD0, 0xEA, 0xFF, 0xFF, 0xFF}},
      {"the load read again by the next argument: only its store goes", {loadR17Slot16, addR18R17},
       {0x88, 0, 17, 16, 0, 0, 0, 0x98, 18, 17, 1, 0, 0, 0, 0x8A, 0, 18, 24, 0, 0, 0, 0xD0, 0xE3, 0xFF, 0xFF, 0xFF}},
      {"the slot stored into after the load: stored", {loadR17Slot16, storeSlot16R3, addR18R1},
       {0x88, 0, 17, 16, 0, 0, 0, 0x8A, 0, 3, 16, 0, 0, 0, 0x98, 18, 1, 0xFF, 0xFF, 0xFF, 0xFF,
        0x8A, 0, 17, 16, 0, 0, 0, 0x8A, 0, 18, 24, 0, 0, 0, 0xD0, 0xD5, 0xFF, 0xFF, 0xFF}},
      {"each loaded from the other's slot: both stored", {loadR17Slot24, loadR18Slot16},
       {0x88, 0, 17, 24, 0, 0, 0, 0x88, 0, 18, 16, 0, 0, 0, 0x8A, 0, 17, 16, 0, 0, 0, 0x8A, 0, 18, 24, 0, 0, 0,
        0xD0, 0xDC, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& row : rows) {
    BVSExecutionImageCompiler c;
    Body(c);
    for (const Bytes& instruction : row.before) raw(c, instruction);
    call2(c);
    bool taken = false;
    ASSERT_EQ(c.TakeTailCall(L"F", 0, 2, taken), nullptr) << row.what;
    EXPECT_TRUE(taken) << row.what;
    Bytes expected{0x90, 16, 1};
    expected.insert(expected.end(), row.after.begin(), row.after.end());
    EXPECT_EQ(Hex(Code(c)), Hex(expected)) << row.what;
  }
}

// More arguments than the reading keeps a bit for: every one is stored, in order.
TEST(TailCalls, FortyArgumentsAreAllStored) {
  BVSExecutionImageCompiler c;
  Body(c);
  ASSERT_EQ(c.EmitPushRange(100, 40), nullptr);
  ASSERT_EQ(c.EmitCall(L"F"), nullptr);
  ASSERT_EQ(c.EmitAddSP(320), nullptr);
  bool taken = false;
  ASSERT_EQ(c.TakeTailCall(L"F", 0, 40, taken), nullptr);
  EXPECT_TRUE(taken);
  Bytes expected{0x90, 16, 1};
  for (std::int32_t i = 0; i < 40; ++i) {
    const std::int32_t d = 16 + 8 * i;
    expected.insert(expected.end(), {0x8A, 0, static_cast<std::uint8_t>(100 + i), static_cast<std::uint8_t>(d),
                                     static_cast<std::uint8_t>(d >> 8), 0, 0});
  }
  const std::int32_t back = -static_cast<std::int32_t>(expected.size() + 5);
  expected.insert(expected.end(), {0xD0, static_cast<std::uint8_t>(back), static_cast<std::uint8_t>(back >> 8),
                                   static_cast<std::uint8_t>(back >> 16), static_cast<std::uint8_t>(back >> 24)});
  EXPECT_EQ(Hex(Code(c)), Hex(expected));
}

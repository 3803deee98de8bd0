// Immediates, variables, stores, swaps and cut operands.
#include <cmath>

#include "context/instructions/instruction_fixture.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"

namespace context_test {
namespace {


// Assembles short programs of legacy instructions, runs them in the fixture's context and checks
// either the objects left on the stack or the failure that ended the run. A program that should
// succeed ends with kStop, so the invalid-opcode result means that the instructions before it went
// through. Programs that should fail carry no kStop where the table holds raw bytes, and the
// failure is compared instead. Stack items are indexed from the bottom, so item 0 is the first
// object pushed.
class DataTest : public InstructionTest {};

TEST_F(DataTest, ImmediateIntegersAreExtendedByTheirTypeCode) {
  // Operands lie lowest byte first, and the type code decides how they are widened to 64 bits: FE
  // FF FF FF is -2 under code 15 but 4294967294 under code 16.
  struct Row {
    const char *name;
    uint8_t type;
    runtime_test::Bytes operand;
    int64_t value;
  } rows[] = {
      {"boolean 0xFF", 10, {0xFF}, -1},
      {"int8 0xFF", 11, {0xFF}, -1},
      {"uint8 0xFF", 12, {0xFF}, 255},
      {"int16 0xFFFF", 13, {0xFF, 0xFF}, -1},
      {"uint16 0xFFFF", 14, {0xFF, 0xFF}, 65535},
      {"int32", 15, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
      {"uint32", 16, {0xFE, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFE},
      {"int32 of code 4", 4, {0x2A, 0, 0, 0}, 42},
      {"int64", 7, {1, 0, 0, 0, 0, 0, 0, 0x80}, INT64_MIN + 1},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.Op(BVSLegacy::kOpLoad).U8(0).U8(row.type).Raw(row.operand).Op(kStop);
    RunToStop(code);
    auto *integer = dynamic_cast<BVSInteger *>(TopOfStack());
    ASSERT_NE(integer, nullptr) << row.name;
    EXPECT_EQ(integer->GetValue(), row.value) << row.name;
    // The mask is full even for one-byte codes: the type code decides how the operand is read, not
    // the range that the resulting integer keeps.
    EXPECT_EQ(integer->GetMask(), BVSInteger::kFull) << row.name;
  }
}

TEST_F(DataTest, ImmediateRealsStringsAndEmptyValues) {
  LegacyAssembler code;
  code.Op(BVSLegacy::kOpLoad).U8(0).U8(5).F64(2.5)
      .LoadString(u"h\u00e9")
      .Op(BVSLegacy::kOpLoad).U8(0).U8(6).U32(0)            // empty text
      .Op(BVSLegacy::kOpLoad).U8(0).U8(6).ConstantName(99)  // no such constant: empty
      .Op(BVSLegacy::kOpLoad).U8(0).U8(1)
      .Op(BVSLegacy::kOpLoad).U8(0).U8(8)
      .LoadString(u"a\U0001F600")  // a surrogate pair is one character
      .Op(kStop);
  RunToStop(code);
  ObjectList &stack = context.objectStack.Elements();
  // Seven loads give seven items in push order. The count is asserted before the lines below index
  // into the list.
  ASSERT_EQ(stack.count, 7u);
  // The code holds this character as the two units D83D DE00, while the wide literal holds it as
  // one element where wchar_t has 32 bits.
  EXPECT_STREQ(dynamic_cast<BVSString *>(stack.items[6])->GetText(), L"a\U0001F600");
  EXPECT_EQ(dynamic_cast<BVSReal *>(stack.items[0])->GetValue(), 2.5);
  EXPECT_STREQ(dynamic_cast<BVSString *>(stack.items[1])->GetText(), L"h\u00e9");
  EXPECT_STREQ(dynamic_cast<BVSString *>(stack.items[2])->GetText(), L"");
  EXPECT_STREQ(dynamic_cast<BVSString *>(stack.items[3])->GetText(), L"");
  EXPECT_EQ(stack.items[4]->GetKind(), BVSKind::kReference);
  EXPECT_EQ(static_cast<BVSReference *>(stack.items[4])->GetTarget(), nullptr);
  EXPECT_EQ(stack.items[5]->GetKind(), BVSKind::kPointer);
}

TEST_F(DataTest, InvalidCodesAreRefusedWithTheirMessages) {
  struct Row {
    const char *name;
    // The bytes are a whole program with operands lowest byte first: 0, 9, 7, 0, 0, 0 after the
    // load means storage 0, type 9 and index 7. The eight zeros after kOpEnterNamespace are an
    // empty name and a parameter count of zero.
    runtime_test::Bytes code;
    const char *message;
  } rows[] = {
      {"type 17", {BVSLegacy::kOpLoad, 0, 17}, "不正な型情報です。"},
      {"storage 5", {BVSLegacy::kOpLoad, 5, 1}, "不正な要素参照です。"},
      {"storage 6", {BVSLegacy::kOpLoad, 6, 1}, "不正な記憶クラスです。"},
      {"selector 2", {BVSLegacy::kOpLoad, 1, 2}, "不正な要素参照です。"},
      {"class index", {BVSLegacy::kOpLoad, 0, 9, 7, 0, 0, 0}, "クラス情報が見つかりません。"},
      {"local by a name no frame holds",
       {BVSLegacy::kOpEnterNamespace, 0, 0, 0, 0, 0, 0, 0, 0, BVSLegacy::kOpLoad, 1, 6, 1, 0, 0, 0, 'x', 0},
       "変数参照：x\nスタック上に変数が見つかりませんでした。"},
      {"variable of a class index past the table", {BVSLegacy::kOpCreateVariable, 1, 9, 7, 0, 0, 0},
       "不正なクラスを指定しています。"},
      {"variable of a type nobody makes",
       {BVSLegacy::kOpCreateVariable, 1, 0, 1, 0, 0, 0, 'Q', 0, 1, 0, 0, 0, 'q', 0},
       "変数の作成に失敗しました。"},
      {"variable storage", {BVSLegacy::kOpCreateVariable, 3, 4, 0, 0, 0, 0}, "変数作成命令の記憶クラスが不正です。"},
      {"variable without frame", {BVSLegacy::kOpCreateVariable, 1, 4, 0, 0, 0, 0},
       "スタック上に名前空間が存在しません。"},
      {"this without frame", {BVSLegacy::kOpLoad, 2, 1}, "this オブジェクトが見つかりません。"},
      {"store without source", {BVSLegacy::kOpStore, 255}, "ストア命令にソースオペランドが見つかりません。"},
      {"store without destination", {BVSLegacy::kOpLoad, 0, 4, 1, 0, 0, 0, BVSLegacy::kOpStore, 255},
       "ストア命令にデスティネーションオペランドが見つかりません。"},
      {"leave without frame", {BVSLegacy::kOpLeaveNamespace}, "解放する名前空間が存在しません。"},
      {"return without value", {BVSLegacy::kOpReturn, 0}, "関数の返り値を取得できませんでした。"},
      {"return address not an integer", {BVSLegacy::kOpLoad, 0, 1, BVSLegacy::kOpReturn, 1},
       "関数の復帰アドレスが不正です。"},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.Raw(row.code);
    // Text turns a null result into "<null>", so a run that ends without a failure cannot match a
    // row by accident.
    EXPECT_EQ(Text(Run(code)), row.message) << row.name;
  }
}

TEST_F(DataTest, CutOperandsFailWithoutReadingPastTheCode) {
  struct Row {
    const char *name;
    // The code ends before the last instruction has all its operands. The largest text length here
    // is 0x7FFFFFFF units, or 4294967294 bytes; adding even a small position to that overflows 32
    // bits, so a bounds check on a wrapped sum would let it through.
    runtime_test::Bytes code;
  } rows[] = {
      {"int32 immediate", {BVSLegacy::kOpLoad, 0, 4, 0x2A, 0}},
      {"double immediate", {BVSLegacy::kOpLoad, 0, 5, 0, 0, 0}},
      {"text claiming more units", {BVSLegacy::kOpLoad, 0, 6, 5, 0, 0, 0, 0x41, 0}},
      {"text claiming 2^31 units", {BVSLegacy::kOpLoad, 0, 6, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"constant index", {BVSLegacy::kOpLoad, 0, 6, 0, 0, 0, 0x80, 1}},
      {"storage byte", {BVSLegacy::kOpLoad}},
      {"namespace name", {BVSLegacy::kOpEnterNamespace, 2, 0, 0, 0, 0x41}},
      {"parameter list", {BVSLegacy::kOpEnterNamespace, 0, 0, 0, 0, 3, 0, 0, 0, 4}},
      {"call count", {BVSLegacy::kOpCall, 0, 1, 0}},
      {"swap depths", {BVSLegacy::kOpSwap, 0, 0, 0}},
      {"new buffer size", {BVSLegacy::kOpNewBuffer, 1, 0}},
      {"dimension list", {BVSLegacy::kOpLoad, 0, 2, BVSLegacy::kOpLoad, 0, 4, 0, 0, 0, 0,
                          BVSLegacy::kOpContainerOperate, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.Raw(row.code);
    EXPECT_EQ(Run(code), BVSContext::kCodeOutOfRange) << row.name;
    // The failure alone is not enough: the instruction pointer may stand at the end of the code
    // but not beyond it.
    EXPECT_LE(context.ip, code.Position()) << row.name;
  }
}

TEST_F(DataTest, StoreAssignsOrOperatesAndLeavesTheDestination) {
  LegacyAssembler code;
  // A store's operand 255 assigns, while another value names the operator to apply, 0 being
  // addition. One loaded reference serves both stores, because a store takes its source and leaves
  // its destination.
  code.EnterNamespace(u"main")
      .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(12).Name(u"b")  // uint8
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"b")
      .LoadInt(250)
      .Op(BVSLegacy::kOpStore).U8(255)
      .LoadInt(10)
      .Op(BVSLegacy::kOpStore).U8(0)  // += 10 wraps in the variable's range
      .Op(kStop);
  RunToStop(code);
  EXPECT_EQ(context.objectStack.GetCount(), 2u);  // the variable and the reference to it
  // 250 + 10 is 260, which a uint8 holds as 260 - 256 = 4. The value is read through the reference
  // here and from the variable itself below.
  EXPECT_EQ(IntegerOf(TopOfStack()), 4);
  EXPECT_EQ(IntegerOf(context.objectStack.Elements().items[0]), 4);
}

TEST_F(DataTest, SwapStaysAboveTheFramesNamedLocals) {
  struct Row {
    const char *name;
    // Depths count down from the top: 0 is the integer 2, 1 is the integer 1 and 2 is the named
    // local v.
    uint32_t a;
    uint32_t b;
    bool swaps;
  } rows[] = {
      {"top two", 0, 1, true},
      {"same depth", 1, 1, true},
      {"into the named local", 0, 2, false},
      {"negative depth", 0xFFFFFFFFu, 0, false},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.EnterNamespace(u"main")
        .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"v")
        .LoadInt(1)
        .LoadInt(2)
        .Op(BVSLegacy::kOpSwap).U8(0).U32(row.a).U32(row.b)
        .Op(kStop);
    const char *result = Run(code);
    if (!row.swaps) {
      EXPECT_EQ(Text(result), "swap 命令が失敗しました。") << row.name;
      continue;
    }
    EXPECT_EQ(result, BVSContext::kInvalidOpcode) << row.name;
    // Swapping a depth with itself succeeds and changes nothing, so 2 stays on top; swapping 0 and
    // 1 brings up 1.
    const bool exchanged = row.a != row.b;
    EXPECT_EQ(IntegerOf(TopOfStack()), exchanged ? 1 : 2) << row.name;
  }
}

}  // namespace
}  // namespace context_test

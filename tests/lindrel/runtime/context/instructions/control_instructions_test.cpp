// Calls, returns, throws and jumps: the call protocol between legacy functions, the way out
// to a caller outside legacy code, and every control transfer kept inside the code.
#include "context/instructions/instruction_fixture.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace context_test {
namespace {


// The tests assemble a short program, run it and read the outcome from the context: the returned
// message (null on success), resultObject, ip, the object stack with its blocks, and the
// arguments. A program whose stack is to be inspected ends in kStop, an opcode the context
// refuses, so that its frames are still there afterwards.
class ControlTest : public InstructionTest {};

// The program leaves no return address below main's value, so the value goes to resultObject. The
// next test leaves one and finds its value on the stack instead.
TEST_F(ControlTest, MainReturnsItsValueAsTheResult) {
  // 04 {4,'main'} 00000000 02 00 04 2A000000 09 00
  LegacyAssembler code;
  code.EnterNamespace(u"main").LoadInt(42).Return(0);
  ASSERT_EQ(Run(code), nullptr);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt);
  ASSERT_NE(context.resultObject, nullptr);
  EXPECT_EQ(IntegerOf(context.resultObject), 42);
  // Return has closed the block that EnterNamespace opened.
  EXPECT_EQ(context.objectStack.GetBlockCount(), 0u);
}

TEST_F(ControlTest, NegativeReturnAddressHaltsAtItsNegation) {
  // The caller outside legacy code left -100: the run ends with the pointer at 100, the value
  // pushed for it.
  LegacyAssembler code;
  // Return(0) takes the 7 as the value and the integer below it as the return address. The address
  // 100 lies past these 16 bytes of code, yet it is no failure: the run halts there and fetches
  // nothing.
  code.LoadInt(-100).LoadInt(7).Return(0);
  ASSERT_EQ(Run(code), nullptr);
  EXPECT_EQ(context.ip, 100u);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt);
  EXPECT_EQ(context.resultObject, nullptr);
  EXPECT_EQ(IntegerOf(TopOfStack()), 7);
}

TEST_F(ControlTest, ReturnedReferenceToALocalIsACopy) {
  // f declares x = 9 and returns a reference to it; the frame that held x is gone when main
  // receives the value.
  LegacyAssembler code;
  // The operands of CallDirect are the argument count, a flags byte, the kind of target and the
  // address. Loading x by name pushes a reference, not the 9, so Return has to fetch the value
  // while f's frame still exists.
  code.EnterNamespace(u"main")
      .Op(BVSLegacy::kOpCallDirect).U32(0).U8(0).U8(4).Address("f")
      .Return(0)
      .Here("f")
      .EnterNamespace(u"f")
      .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"x")
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"x")
      .LoadInt(9)
      .Op(BVSLegacy::kOpStore).U8(255)
      .Op(BVSLegacy::kOpDiscard)
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"x")
      .Return(0);
  ASSERT_EQ(Run(code), nullptr);
  ASSERT_NE(context.resultObject, nullptr);
  // The kind tells the copied integer from a reference, which would point at a variable that went
  // with f's frame.
  EXPECT_EQ(context.resultObject->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(IntegerOf(context.resultObject), 9);
}

TEST_F(ControlTest, ParametersAreBoundFromTheArguments) {
  // main passes 5 and "a" to g(int n, String s, int unused); g returns n.
  LegacyAssembler code;
  // After its name EnterNamespace carries the parameter count, then a type byte and a name for
  // each: 4 is an integer, 6 a string. Arguments bind in the order they were pushed, so n gets 5.
  // The call passes two for three parameters, and the one left over is no error.
  code.EnterNamespace(u"main")
      .LoadInt(5)
      .LoadString(u"a")
      .Op(BVSLegacy::kOpCallDirect).U32(2).U8(0).U8(4).Address("g")
      .Return(0)
      .Here("g")
      .Op(BVSLegacy::kOpEnterNamespace).Name(u"g").I32(3)
      .U8(4).Name(u"n")
      .U8(6).Name(u"s")
      .U8(4).Name(u"unused")
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"n")
      .Return(0);
  ASSERT_EQ(Run(code), nullptr);
  EXPECT_EQ(IntegerOf(context.resultObject), 5);
  // Binding uses up the argument list; anything left in it would be there for the next call to
  // find.
  EXPECT_EQ(context.arguments.GetCount(), 0u);
}

// In numbers: f(10, 3) = 7, g(10, 3) = 3 - 10 = -7, g(1, 5) = 4 and f(1, 5) = -4, so the bracket
// is 7 + 7 - 4 + 4 = 14; k(2) = 3 * 2 = 6 and k(3) = 4 * 3 = 12. If g's names were bound in f's
// order, the bracket would be 8 and the result 818.
TEST_F(ControlTest, EachCallNamesItsOwnParameters) {
  // f(a, b) and g(b, a) both return a - b, by name; k(a) names a local t := a + 1 in its own
  // frame and returns t * a. Calls alternate, so frames given back are taken again by calls of
  // the same function and of the other one: (f(10, 3) - g(10, 3) - g(1, 5) - f(1, 5)) * 100 +
  // k(2) + k(3) = 1418.
  const auto sub = static_cast<uint8_t>(BVSOp::kSubtract);
  const auto add = static_cast<uint8_t>(BVSOp::kAdd);
  const auto mul = static_cast<uint8_t>(BVSOp::kMultiply);
  LegacyAssembler code;
  // Both helpers return the assembler, so the operator that consumes the pushed value can be
  // chained to them.
  auto call = [&code](int32_t x, int32_t y, const char *function) -> LegacyAssembler & {
    return code.LoadInt(x).LoadInt(y).Op(BVSLegacy::kOpCallDirect).U32(2).U8(0).U8(4).Address(function);
  };
  auto byName = [&code](const char16_t *name) -> LegacyAssembler & {
    return code.Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(name);
  };
  code.EnterNamespace(u"main");
  // The first result stays on the stack as the left operand; each later call pushes the right one
  // and the operator after it folds the two into one.
  call(10, 3, "f");
  call(10, 3, "g").Op(BVSLegacy::kOpOperate).U8(sub);
  call(1, 5, "g").Op(BVSLegacy::kOpOperate).U8(sub);
  call(1, 5, "f").Op(BVSLegacy::kOpOperate).U8(sub);
  code.LoadInt(100).Op(BVSLegacy::kOpOperate).U8(mul);
  for (int32_t a : {2, 3}) {
    code.LoadInt(a).Op(BVSLegacy::kOpCallDirect).U32(1).U8(0).U8(4).Address("k").Op(BVSLegacy::kOpOperate).U8(add);
  }
  code.Return(0);
  for (const char *function : {"f", "g"}) {
    code.Here(function).Op(BVSLegacy::kOpEnterNamespace).Name(function[0] == 'f' ? u"f" : u"g").I32(2);
    // f and g get the same body and differ only in the order of their parameter names. Reading a
    // parameter by a position remembered from the other function therefore changes the sign of the
    // result.
    code.U8(4).Name(function[0] == 'f' ? u"a" : u"b").U8(4).Name(function[0] == 'f' ? u"b" : u"a");
    byName(u"a");
    byName(u"b").Op(BVSLegacy::kOpOperate).U8(sub).Return(0);
  }
  code.Here("k").Op(BVSLegacy::kOpEnterNamespace).Name(u"k").I32(1).U8(4).Name(u"a");
  code.Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"t");
  byName(u"t");
  // Store wants the target reference below the value, which is why t is pushed before a + 1 is
  // worked out.
  byName(u"a").LoadInt(1).Op(BVSLegacy::kOpOperate).U8(add).Op(BVSLegacy::kOpStore).U8(255).Op(BVSLegacy::kOpDiscard);
  byName(u"t");
  byName(u"a").Op(BVSLegacy::kOpOperate).U8(mul).Return(0);
  ASSERT_EQ(Run(code), nullptr) << context.GetErrorText();
  EXPECT_EQ(IntegerOf(context.resultObject), 1418);
}

// The four rows cross two choices: whether f calls g from an inner scope, and whose variable is
// read afterwards. A return that gave back main's blocks along with f's would let x be found and
// yield 7.
TEST_F(ControlTest, AfterAReturnTheCallerSeesItsOwnBlocksByNameAndNoOthers) {
  // main declares x = 7 and calls f; f declares y = 5 and calls g (which returns 0) from its
  // first block or from a scope inside it, then reads a name and returns it from there: its own
  // y (outside the scope too) is seen after g's return, main's x is not.
  struct Row {
    const char *name;
    bool fromScope;
    const char16_t *read;
    const char *failure;  // null: the run returns 5
  } rows[] = {
      {"y after a call from f's first block", false, u"y", nullptr},
      {"y after a call from a scope of f", true, u"y", nullptr},
      {"x after a call from f's first block", false, u"x", "変数参照：x\nスタック上に変数が見つかりませんでした。"},
      {"x after a call from a scope of f", true, u"x", "変数参照：x\nスタック上に変数が見つかりませんでした。"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LegacyAssembler code;
    auto declare = [&code](const char16_t *name, int32_t value) {
      code.Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(name);
      code.Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(name).LoadInt(value);
      code.Op(BVSLegacy::kOpStore).U8(255).Op(BVSLegacy::kOpDiscard);
    };
    code.EnterNamespace(u"main");
    declare(u"x", 7);
    code.Op(BVSLegacy::kOpCallDirect).U32(0).U8(0).U8(4).Address("f").Return(0);
    code.Here("f").EnterNamespace(u"f");
    declare(u"y", 5);
    // The unnamed scope puts a second block on top of f's. The lookup of y has to go through it to
    // f's first block, and the Return below has to leave both.
    if (row.fromScope) code.EnterNamespace(u"");
    // g's 0 is dropped, so the value that f returns can come only from the variable read next.
    code.Op(BVSLegacy::kOpCallDirect).U32(0).U8(0).U8(4).Address("g").Op(BVSLegacy::kOpDiscard);
    code.Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(row.read);
    code.Return(0);
    code.Here("g").EnterNamespace(u"g").LoadInt(0).Return(0);
    const char *result = Run(code);
    // The expected text names the variable on its first line and says on the second that it was
    // not found on the stack.
    if (row.failure != nullptr) {
      EXPECT_EQ(Text(result), row.failure);
      continue;
    }
    ASSERT_EQ(result, nullptr) << context.GetErrorText();
    EXPECT_EQ(IntegerOf(context.resultObject), 5);
  }
}

// The first operand of CallByName selects the form of call: 0 for a plain function here, 2 for a
// member call in the tests below. The second is the argument count.
TEST_F(ControlTest, CallsByNameReachScriptFunctionsAndSystemNatives) {
  // main: Trace("hi"), whose value is discarded; then return f(41) where f(n) returns n + 1.
  LegacyAssembler code;
  code.EnterNamespace(u"main")
      .LoadString(u"hi")
      .CallByName(0, 1, u"Trace")
      .Op(BVSLegacy::kOpDiscard)
      .LoadInt(41)
      .CallByName(0, 1, u"f")
      .Return(0)
      .Here("f")
      .Op(BVSLegacy::kOpEnterNamespace).Name(u"f").I32(1).U8(4).Name(u"n")
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"n")
      .LoadInt(1)
      .Op(BVSLegacy::kOpOperate).U8(0)
      .Return(0);
  // Script functions are found by name through the image, so f is listed with its label; main's
  // empty label stands for the start of the code. Trace is not listed and is found all the same,
  // among the system natives.
  ASSERT_TRUE(LoadImage(code.Image({{u"f", "f"}, {u"main", ""}})));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  const char *result = CallMain();
  ASSERT_EQ(result, nullptr) << Text(result);
  EXPECT_EQ(IntegerOf(context.resultObject), 42);
  // Had Trace's value not been discarded, or a return address been left behind, the stack would
  // not be empty.
  EXPECT_EQ(context.objectStack.GetCount(), 0u);
}

// With type byte 0, CreateVariable reads a type name before the variable's name. The variable must
// exist before T::T runs, since the constructor receives it as this, and CreateVariable with first
// byte 2 adds m to that object instead of to the frame.
TEST_F(ControlTest, ConstructorRunsAtOnceOnTheNewVariable) {
  // t of the unknown type T, whose constructor T::T adds the member m through this.
  LegacyAssembler code;
  code.EnterNamespace(u"main")
      .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(0).Name(u"T").Name(u"t")
      .Op(kStop)
      .Here("T::T")
      .Op(BVSLegacy::kOpEnterNamespace).Name(u"T::T").I32(1).U8(1).Name(u"this")
      .Op(BVSLegacy::kOpCreateVariable).U8(2).U8(4).Name(u"m")
      .Return(1);
  ASSERT_TRUE(LoadImage(code.Image({{u"T::T", "T::T"}, {u"main", ""}})));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  // kStop ends main before it can return, so t is still on the stack for the checks below.
  EXPECT_EQ(CallMain(), BVSContext::kInvalidOpcode);
  ASSERT_EQ(context.objectStack.GetCount(), 1u);  // the return address is gone again
  auto *t = dynamic_cast<BVSStructure *>(context.objectStack.Elements().items[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->GetTypeName(), L"T");
  EXPECT_NE(t->FindMember(L"m"), nullptr);
  EXPECT_EQ(context.arguments.GetCount(), 0u);
}

// The receiver counts as the first argument, so a member call with a count of 0 has none. That is
// checked before the class: the class member call without arguments names class 0 of an image
// without classes, yet the message is about this.
TEST_F(ControlTest, MemberCallsWithoutReceiverOrMember) {
  struct Row {
    const char *name;
    LegacyAssembler code;
    const char *message;
  };
  LegacyAssembler noReceiver;
  noReceiver.EnterNamespace(u"main").CallByName(2, 0, u"Get");
  LegacyAssembler noMember;
  // The member is looked up by the receiver's type, so the message for the integer 3 begins with
  // Integer.
  noMember.EnterNamespace(u"main").LoadInt(3).CallByName(2, 1, u"NoSuchMember");
  LegacyAssembler classMember;
  classMember.EnterNamespace(u"main").Op(BVSLegacy::kOpCallClassMember).U32(0).U32(0).U32(0);
  LegacyAssembler classIndex;
  // The operands are argument count, class index and member index. Here the receiver is present
  // and class 5 does not exist.
  classIndex.EnterNamespace(u"main").LoadInt(3).Op(BVSLegacy::kOpCallClassMember).U32(1).U32(5).U32(0);
  LegacyAssembler memberIndex;
  memberIndex.EnterNamespace(u"main").Op(BVSLegacy::kOpCallMember).U32(0).U32(0).U32(0);
  Row rows[] = {
      {"member call without arguments", noReceiver, "メンバ関数Get の呼び出しで、this オブジェクトが不正です。"},
      {"member not found", noMember, "Integer::NoSuchMember 関数が見つかりません。"},
      {"class member call without arguments", classMember,
       "メンバ関数の呼び出しに this オブジェクトが見つかりません。"},
      {"class index", classIndex, "メンバ関数の呼び出しにクラス情報が見つかりません。"},
      {"member call by index without arguments", memberIndex,
       "メンバ関数の呼び出しに this オブジェクトが見つかりません。"},
  };
  for (Row &row : rows) EXPECT_EQ(Text(Run(row.code)), row.message) << row.name;
}

// The checks come one after another, and each row gets one step further: the receiver's class must
// exist, then it must derive from the given one, then the member must be found. A class passes as
// derived from itself, so the last row fails only at member 0.
TEST_F(ControlTest, ClassMemberCallsNeedTheReceiversClassToDeriveFromTheGivenOne) {
  // The receiver, an integer, has no class of its own: its type name picks one.
  struct Row {
    const char *name;
    bool integerClass;    // the image has a class named as the receiver's type
    uint32_t classIndex;  // 0 "Base", 1 "Integer"
    const char *message;
  } rows[] = {
      {"no class of the receiver's type", false, 0, "メンバ関数の呼び出しに派生クラス情報が見つかりません。"},
      {"a class that does not derive", true, 0, "メンバ関数の呼び出しでオブジェクトが派生クラスではありません。"},
      {"the receiver's own class without the member", true, 1, "関数情報が見つかりませんでした。"},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.EnterNamespace(u"main").LoadInt(3).Op(BVSLegacy::kOpCallClassMember).U32(1).U32(row.classIndex).U32(0);
    Bind(code);
    // The classes are added after Bind has read the image, and in this order, so that index 0 is
    // Base and index 1 is Integer.
    AddClass(L"Base", 0);
    if (row.integerClass) AddClass(L"Integer", 0);
    EXPECT_EQ(Text(CallMain()), row.message) << row.name;
  }
}

// Return(2) directly after a call makes it a tail call: f's frame and its local go first, and g
// returns to the address that main's call left. The empty stack at the end shows that neither the
// local nor a second return address stays behind.
TEST_F(ControlTest, TailCallReturnsStraightToTheCallersCaller) {
  // main calls f; f ends with a tail call of g(5); g's value reaches main directly.
  LegacyAssembler code;
  code.EnterNamespace(u"main")
      .Op(BVSLegacy::kOpCallDirect).U32(0).U8(0).U8(4).Address("f")
      .Return(0)
      .Here("f")
      .EnterNamespace(u"f")
      .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"local")
      .LoadInt(5)
      .CallByName(0, 1, u"g")
      .Return(2)
      .Here("g")
      .Op(BVSLegacy::kOpEnterNamespace).Name(u"g").I32(1).U8(4).Name(u"n")
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"n")
      .Return(0);
  ASSERT_TRUE(LoadImage(code.Image({{u"g", "g"}, {u"main", ""}})));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  const char *result = CallMain();
  ASSERT_EQ(result, nullptr) << Text(result);
  EXPECT_EQ(IntegerOf(context.resultObject), 5);
  EXPECT_EQ(context.objectStack.GetBlockCount(), 0u);
  EXPECT_EQ(context.objectStack.GetCount(), 0u);

  // The outermost function has no caller: its tail call ends the run with 0 and calls nothing.
  LegacyAssembler outermost;
  // g is nothing but kStop, so entering it would end the run with a message; the null result shows
  // that it was not entered.
  outermost.EnterNamespace(u"main").CallByName(0, 0, u"g").Return(2).Here("g").Op(kStop);
  ASSERT_TRUE(LoadImage(outermost.Image({{u"g", "g"}, {u"main", ""}})));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  EXPECT_EQ(CallMain(), nullptr);
  EXPECT_EQ(IntegerOf(context.resultObject), 0);
}

// Return(3) after a call turns it into a throw: the call's arguments become the thrown values and
// its function name is not looked up. Only the 5 is counted as an argument; the 1 pushed before it
// belongs to the abandoned scope and is dropped with it.
TEST_F(ControlTest, ThrowReachesTheTryFrameWithTheThrownValues) {
  LegacyAssembler code;
  code.EnterNamespace(u"main")
      .EnterTry("handler")
      .EnterNamespace(u"")  // a scope inside the try block
      .LoadInt(1)
      .LoadInt(5)
      .CallByName(0, 1, u"never called")
      .Return(3)
      .Here("handler")
      .Op(kStop);
  RunToStop(code);
  // The pointer stays on the refused opcode, here the last byte of the code, which proves that the
  // handler was reached.
  EXPECT_EQ(context.ip, code.Position() - 1);
  ASSERT_EQ(context.arguments.GetCount(), 1u);
  EXPECT_EQ(IntegerOf(context.arguments.Elements().GetAt(0)), 5);
  // The scope is gone, the try frame stays with its bits cleared.
  ASSERT_EQ(context.objectStack.GetBlockCount(), 2u);
  // The remaining blocks are main's and the try frame's; clearing the two low flag bits marks the
  // latter as no longer waiting for a throw.
  EXPECT_EQ(context.objectStack.GetBlock(1)->flags & 3u, 0u);
  EXPECT_EQ(context.objectStack.GetCount(), 0u);
}

TEST_F(ControlTest, FailingInstructionInATryBlockHandsItsMessageToTheHandler) {
  LegacyAssembler code;
  // The padding puts the two-byte Store at 0x128, so the message must give 0x12A, the position
  // after its operand. That is 298 in decimal, so the eight hexadecimal digits cannot be mistaken
  // for a decimal number.
  code.EnterTry("handler");
  while (code.Position() < 0x128) code.Op(BVSLegacy::kOpDiscard);  // nothing to discard
  code.Op(BVSLegacy::kOpStore).U8(255);  // no source: fails with the pointer at 0x12A
  code.Here("handler").Op(kStop);
  RunToStop(code);
  EXPECT_EQ(context.ip, code.Position() - 1);
  ASSERT_EQ(context.arguments.GetCount(), 2u);
  // A failure hands over two values, a number and the message text. The number is 0x80000000, one
  // more than INT32_MAX, and must come back positive instead of as INT32_MIN.
  EXPECT_EQ(IntegerOf(context.arguments.Elements().GetAt(0)), 2147483648);
  auto *text = dynamic_cast<BVSString *>(context.arguments.Elements().GetAt(1));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->GetText(), L"ストア命令にソースオペランドが見つかりません。 (ip=0000012A)");
  // No namespace was entered, so the try frame is the only block left.
  ASSERT_EQ(context.objectStack.GetBlockCount(), 1u);
  EXPECT_EQ(context.objectStack.GetBlock(0)->exitPosition, 0u);
  EXPECT_EQ(context.objectStack.GetBlock(0)->flags & 3u, 0u);
}

// No function f exists, and none is needed: without a try frame the throw fails before any lookup,
// and the context halts.
TEST_F(ControlTest, ThrowWithoutTryFrameEndsTheRun) {
  LegacyAssembler code;
  code.EnterNamespace(u"main").LoadInt(5).CallByName(0, 1, u"f").Return(3);
  EXPECT_EQ(Text(Run(code)), "処理されない例外が投げられました。");
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt);
}

// The top byte of the 64-bit value must be 1, the mark of a legacy code address, and the low part
// is the position. The third row passes the first check and fails the second, as 0x1000 lies past
// the end of the code.
TEST_F(ControlTest, IndirectCallTakesOnlyLegacyCodeAddresses) {
  struct Row {
    const char *name;
    uint64_t value;
    const char *failure;  // null: g runs and returns 77
  } rows[] = {
      {"code address 0x40", 0x0100000000000040ull, nullptr},
      {"top byte 2", 0x0200000000000040ull, "呼び出し関数アドレスが不正です"},
      {"address past the code", 0x0100000000001000ull, BVSContext::kCodeOutOfRange},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.EnterNamespace(u"main")
        .Op(BVSLegacy::kOpLoad).U8(0).U8(7).U64(row.value)
        .Op(BVSLegacy::kOpCallIndirect).U32(0)
        .Return(0);
    while (code.Position() < 0x40) code.U8(0);
    // The zero bytes fill the gap so that g starts at exactly 0x40, the address used in the rows;
    // main returns before it could run into them.
    code.EnterNamespace(u"g").LoadInt(77).Return(0);
    const char *result = Run(code);
    if (row.failure == nullptr) {
      EXPECT_EQ(result, nullptr) << row.name << ": " << Text(result);
      EXPECT_EQ(IntegerOf(context.resultObject), 77) << row.name;
    } else {
      EXPECT_EQ(Text(result), row.failure) << row.name;
    }
  }
}

// Offsets count from the end of the instruction: the jump takes 5 bytes, so offset 0 names
// position 5, which is the size of that program and holds no code.
TEST_F(ControlTest, TransfersOutsideTheCodeFailAtTheInstruction) {
  struct Row {
    const char *name;
    LegacyAssembler code;
  };
  LegacyAssembler jumpPast;
  jumpPast.Op(BVSLegacy::kOpJump).I32(100);
  LegacyAssembler jumpBefore;
  jumpBefore.LoadInt(0).Op(BVSLegacy::kOpJump).I32(-100);
  LegacyAssembler jumpToEnd;
  jumpToEnd.Op(BVSLegacy::kOpJump).I32(0);
  LegacyAssembler conditional;
  // The condition is true and the flag asks to jump on true, so the bad target is really used; a
  // jump not taken would stop at kStop with another message.
  conditional.LoadInt(-1).Op(BVSLegacy::kOpJumpIf).U8(1).I32(1000).Op(kStop);
  LegacyAssembler direct;
  direct.Op(BVSLegacy::kOpCallDirect).U32(0).U8(0).U8(4).U32(0xFFFFFFF0u);
  LegacyAssembler returnPast;
  returnPast.LoadInt(5000).Return(1);
  LegacyAssembler handlerPast;
  // This spells out the try form: the name @TRY, a parameter count of -1, a sub-code of 0 and the
  // handler's offset. The handler is checked when the block is entered, not when something is
  // thrown.
  handlerPast.Op(BVSLegacy::kOpEnterNamespace).Name(u"@TRY").I32(-1).U8(0).I32(0x7FFFFFF0);
  Row rows[] = {
      {"jump past the end", jumpPast},
      {"jump before the start", jumpBefore},
      {"jump to the end itself", jumpToEnd},
      {"conditional jump", conditional},
      {"direct call", direct},
      {"return address", returnPast},
      {"try handler", handlerPast},
  };
  for (Row &row : rows) {
    // EXPECT_EQ on two character pointers compares addresses, so the context's own constant must
    // come back, not merely an equal text.
    EXPECT_EQ(Run(row.code), BVSContext::kCodeOutOfRange) << row.name;
    // The run ended at the transfer, not at its target.
    EXPECT_LE(context.ip, row.code.Position()) << row.name;
    EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt) << row.name;
  }
}

// Bit 0 of the flags chooses the condition that jumps, and bit 1 asks for the condition to be
// pushed back. The last row shows that the push belongs to a taken jump: with flags 2 and no jump,
// the stack holds the 100 and nothing else.
TEST_F(ControlTest, ConditionalJumpTakesItsFlags) {
  struct Row {
    const char *name;
    int32_t condition;
    uint8_t flags;
    bool jumps;
    bool pushes;
  } rows[] = {
      {"true, jump on true, push", -1, 3, true, true},
      {"false, jump on true", 0, 1, false, false},
      {"false, jump on false", 0, 0, true, false},
      {"true, jump on false", 1, 2, false, false},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.EnterNamespace(u"main")
        .LoadInt(row.condition)
        .Op(BVSLegacy::kOpJumpIf).U8(row.flags).Offset("taken")
        .LoadInt(100)
        .Op(kStop)
        .Here("taken")
        .Op(kStop);
    RunToStop(code);
    // The two stops are the last two bytes of the code, so the final pointer tells which path ran.
    EXPECT_EQ(context.ip, row.jumps ? code.Position() - 1 : code.Position() - 2) << row.name;
    const uint32_t count = context.objectStack.GetCount();
    EXPECT_EQ(count, row.jumps ? (row.pushes ? 1u : 0u) : 1u) << row.name;
    if (row.pushes) { EXPECT_EQ(IntegerOf(TopOfStack()), -1) << row.name; }
  }
}

TEST_F(ControlTest, ControlFailuresReportTheirMessages) {
  struct Row {
    const char *name;
    LegacyAssembler code;
    const char *message;
  };
  LegacyAssembler tryForm;
  tryForm.Op(BVSLegacy::kOpEnterNamespace).Name(u"@TRY").I32(-1).U8(1).I32(0);
  LegacyAssembler parameter;
  // Type byte 0 takes a type name, here Q, which no class provides. CreateVariable accepts such a
  // name and makes a structure, as the constructor test shows; a parameter does not.
  parameter.Op(BVSLegacy::kOpEnterNamespace).Name(u"F").I32(1).U8(0).Name(u"Q").Name(u"p");
  LegacyAssembler noCondition;
  noCondition.EnterNamespace(u"main").Op(BVSLegacy::kOpJumpIf).U8(1).I32(0);
  LegacyAssembler emptyCondition;
  // This Load pushes a reference to nothing. An operand is present, but it has to be reported in
  // the same way as a missing one.
  emptyCondition.Op(BVSLegacy::kOpLoad).U8(0).U8(1).Op(BVSLegacy::kOpJumpIf).U8(1).I32(0);
  LegacyAssembler directFlags;
  directFlags.Op(BVSLegacy::kOpCallDirect).U32(0).U8(1).U8(4).U32(0);
  LegacyAssembler directKind;
  directKind.Op(BVSLegacy::kOpCallDirect).U32(0).U8(0).U8(5).U32(0);
  LegacyAssembler noFunction;
  noFunction.Op(BVSLegacy::kOpCallIndirect).U32(0);
  LegacyAssembler emptyFunction;
  emptyFunction.Op(BVSLegacy::kOpLoad).U8(0).U8(1).Op(BVSLegacy::kOpCallIndirect).U32(0);
  Row rows[] = {
      {"try form with a sub-code", tryForm, "定義されていない拡張名前空間命令を実行しようとしました。"},
      {"parameter of a type nobody makes", parameter, "F関数の呼び出しで、引数の型が不正です。"},
      {"conditional jump without a condition", noCondition, "条件判定命令に判定フラグが指定されていません。"},
      {"condition that refers to nothing", emptyCondition, "条件判定命令に判定フラグが指定されていません。"},
      {"direct call with flags", directFlags, "未サポートの Call 命令です。"},
      {"direct call of another target kind", directKind, "サポートされない呼び出し関数型です。"},
      {"indirect call without a function", noFunction, "間接関数呼び出しで関数ポインタが見つかりません"},
      {"indirect call through an empty reference", emptyFunction,
       "間接関数呼び出しで関数ポインタが見つかりません"},
  };
  for (Row &row : rows) {
    EXPECT_EQ(Text(Run(row.code)), row.message) << row.name;
  }
}

// The count must be compared with what the innermost frame holds before anything is sized by it: a
// list made for 0xFFFFFFFF arguments would ask for billions of entries.
TEST_F(ControlTest, CallCountsBeyondTheStackFailWithoutReservingStorage) {
  struct Row {
    const char *name;
    LegacyAssembler code;
  };
  LegacyAssembler member;
  member.EnterNamespace(u"main").LoadInt(1).Op(BVSLegacy::kOpCallMember).U32(0x7FFFFFFF).U32(0).U32(0);
  LegacyAssembler byName;
  byName.EnterNamespace(u"main").LoadInt(1).CallByName(0, 0xFFFFFFFFu, u"f");
  LegacyAssembler native;
  native.LoadInt(1).Op(BVSLegacy::kOpCallNative).U32(2).U32(0);
  // Objects below the innermost frame are the caller's, not arguments.
  LegacyAssembler belowFrame;
  // Two objects are on the stack and the call wants one, but both were pushed before main's frame
  // was opened, so the frame itself has none to give.
  belowFrame.LoadInt(1).LoadInt(2).EnterNamespace(u"main").Op(BVSLegacy::kOpCallDirect).U32(1).U8(0).U8(4).U32(0);
  Row rows[] = {{"member call", member}, {"call by name", byName}, {"native call", native},
                {"arguments below the frame", belowFrame}};
  for (Row &row : rows) {
    EXPECT_EQ(Text(Run(row.code)), "関数呼出し命令で引数が取得できませんでした。") << row.name;
  }
}

}  // namespace
}  // namespace context_test

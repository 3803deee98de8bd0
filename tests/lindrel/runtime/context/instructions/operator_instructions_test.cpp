// Element references, operators, comparisons, container and special operators, buffers and
// pointers.
#include "context/instructions/instruction_fixture.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"

namespace context_test {
namespace {


// Runs assembled programs that take operands from the object stack and push results back, then
// checks the values, the identity of the objects and the messages of failed runs. Variables are
// created inside a namespace and lie at the bottom of the stack, with temporaries above them.
// Loading a variable by name pushes a reference to it, so the tests can tell a change to the
// variable from a change to a temporary. A store leaves its destination on the stack, which is why
// a discard usually follows before the next operand is loaded.
class OperatorTest : public InstructionTest {
 protected:
  // main with an array variable "a" and a reference to it on the stack.
  static LegacyAssembler WithArray() {
    // Callers append to the returned code. They can rely on the array being item 0 and the
    // reference being on top, ready to serve as the container operand of the next instruction.
    LegacyAssembler code;
    code.EnterNamespace(u"main")
        .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(2).Name(u"a")
        .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"a");
    return code;
  }
};

TEST_F(OperatorTest, ElementOfAReferencedArrayIsCreatedByAssignment) {
  // a[3] = 8 through the pending reference, then a[3] read back.
  LegacyAssembler code = WithArray();
  // The element reference takes the reference to a and leaves one to element 3, which does not
  // exist until the store gives it a value. The later indirect form takes its index from the top
  // of the stack and the container from below it.
  code.Op(BVSLegacy::kOpElementReference).U8(4).I32(3)
      .LoadInt(8)
      .Op(BVSLegacy::kOpStore).U8(255)
      .Op(BVSLegacy::kOpDiscard)
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"a")
      .LoadInt(3)
      .Op(BVSLegacy::kOpIndirectElementReference)
      .Op(kStop);
  RunToStop(code);
  auto *top = dynamic_cast<BVSReference *>(TopOfStack());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(IntegerOf(top), 8);
  auto *array = dynamic_cast<BVSArray *>(context.objectStack.Elements().items[0]);
  ASSERT_NE(array, nullptr);
  // Comparing addresses shows that the reference leads to the element the array holds, not to a
  // copy that merely has the value 8.
  EXPECT_EQ(top->GetTarget(), array->GetElementAt(3));
}

// The discard after a store pops only above the innermost frame: a String below it (the
// store's destination through no reference) keeps its place and takes the stored text, the
// text appended after it likewise.
TEST_F(OperatorTest, ADiscardAfterAStoreLeavesWhatLiesBelowTheFrame) {
  LegacyAssembler code;
  // Item 0 is "x", below the base of f. The first store takes "y" and makes item 0 "y", and the
  // discard then finds nothing above the frame to pop. The second store takes "z" and appends it,
  // giving "yz".
  code.LoadString(u"x")
      .EnterNamespace(u"f")
      .LoadString(u"y")
      .Op(BVSLegacy::kOpStore).U8(255)
      .Op(BVSLegacy::kOpDiscard)
      .LoadString(u"z")
      .Op(BVSLegacy::kOpStore).U8(0)
      .Op(BVSLegacy::kOpDiscard)
      .Op(kStop);
  RunToStop(code);
  ObjectList &elements = context.objectStack.Elements();
  // A discard that reached below the frame would have removed the text, leaving the second store
  // without a destination.
  ASSERT_EQ(elements.count, 1u);
  auto *kept = dynamic_cast<BVSString *>(elements.items[0]);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::wstring(kept->GetText()), L"yz");
}

TEST_F(OperatorTest, MissingElementOfATemporaryContainerNamesNothing) {
  // The array goes with its operand: a store through the reference must not reach it.
  struct Row {
    const char *name;
    bool wrapped;  // held by a reference instead of standing alone
  } rows[] = {{"temporary array", false}, {"array held by its reference", true}};
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.Op(BVSLegacy::kOpLoad).U8(0).U8(2);
    // The special operator 4 replaces the array on top with a reference that holds it, so the
    // array's life is then tied to that reference.
    if (row.wrapped) code.Op(BVSLegacy::kOpSpecialOperate).U8(4).I32(0).I32(-1).I32(0);
    // Element 3 is missing, and taking the operand off the stack also ends the array. A container
    // address kept in the new reference would point at a destroyed object by the time the store
    // runs.
    code.Op(BVSLegacy::kOpElementReference).U8(4).I32(3)
        .LoadInt(8)
        .Op(BVSLegacy::kOpStore).U8(255)
        .Op(kStop);
    RunToStop(code);
    auto *reference = dynamic_cast<BVSReference *>(TopOfStack());
    ASSERT_NE(reference, nullptr) << row.name;
    // The run reached kStop, so the store of 8 did not fail; without a container in the reference
    // there was no array for it to add an element to.
    EXPECT_EQ(reference->GetContainer(), nullptr) << row.name;
  }
}

TEST_F(OperatorTest, UnknownMemberNameIsReportedWithTheContainersMessage) {
  LegacyAssembler code = WithArray();
  code.Op(BVSLegacy::kOpElementReference).U8(6).Name(u"m");
  const std::string text = Text(Run(code));
  // rfind with position 0 can match only at the start, so this tests for a prefix. The text after
  // it comes from the container and is only required not to be empty.
  EXPECT_EQ(text.rfind("メンバ参照：\n", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("メンバ参照：\n").size()) << text;
  EXPECT_EQ(context.objectStack.GetCount(), 1u);  // only the variable: the operand is gone
}

TEST_F(OperatorTest, MissingOperandsAndBadCodesReportTheirMessages) {
  using namespace BVSLegacy;
  struct Row {
    const char *name;
    LegacyAssembler code;
    const char *message;  // the whole message, or its start where the operand's own follows
    bool prefix;
  };
  // These helpers return a new assembler on each call, so rows share no code. The empty reference
  // is an immediate of type 1, and the array is an immediate of type 2 that no variable owns.
  auto code = [] { return LegacyAssembler(); };
  auto emptyReference = [] { return LegacyAssembler().Op(kOpLoad).U8(0).U8(1); };
  auto array = [] { return LegacyAssembler().Op(kOpLoad).U8(0).U8(2); };
  // An operator looks for its right operand first, so an empty stack is reported as a missing
  // source, and a single integer as a missing destination. A comparison differs: an empty stack is
  // reported as a missing destination, and the source message appears for a right operand that is
  // present but refers to nothing.
  Row rows[] = {
      {"element of nothing", code().Op(kOpElementReference).U8(4).I32(0),
       "要素参照命令にオペランドが指定されていません。", false},
      {"element by another selector", code().LoadInt(1).Op(kOpElementReference).U8(2),
       "不正な型による要素参照です。", false},
      // The index is asked of the container first: a reference to nothing refuses it.
      {"element of a reference to nothing", emptyReference().Op(kOpElementReference).U8(4).I32(7),
       "参照先のないオブジェクトに対してメンバ変数を参照しようとしています。", false},
      {"indirect element without an index", code().Op(kOpIndirectElementReference),
       "間接要素参照命令で指標オペランドが指定されていません。", false},
      {"indirect element through an empty index", emptyReference().Op(kOpIndirectElementReference),
       "間接要素参照命令で指標オペランドが指定されていません。", false},
      {"indirect element without a container", code().LoadInt(0).Op(kOpIndirectElementReference),
       "間接要素参照命令にオペランドが指定されていません。", false},
      {"indirect element by a name the container lacks",
       array().Op(kOpLoad).U8(0).U8(6).Name(u"k").Op(kOpIndirectElementReference),
       "間接メンバ参照：k\n", true},
      {"operator without operands", code().Op(kOpOperate).U8(0),
       "演算命令にソースオペランドが指定されていません。", false},
      {"operator without a left operand", code().LoadInt(1).Op(kOpOperate).U8(0),
       "演算命令にディステーネーションオペランドが指定されていません。", false},
      // Texts the operator would join, with a namespace entered between or before them: what
      // lies below the innermost namespace's base is no operand.
      {"texts joined across a namespace's base",
       code().LoadString(u"a").EnterNamespace(u"").LoadString(u"b").Op(kOpOperate).U8(0),
       "演算命令にディステーネーションオペランドが指定されていません。", false},
      {"texts joined below a namespace's base",
       code().LoadString(u"a").LoadString(u"b").EnterNamespace(u"").Op(kOpOperate).U8(0),
       "演算命令にソースオペランドが指定されていません。", false},
      {"operator on an empty reference", emptyReference().LoadInt(1).Op(kOpOperate).U8(0),
       "演算命令でオペランドの複製に失敗しました。", false},
      {"unary operator without an operand", code().Op(kOpUnaryOperate).U8(0),
       "演算命令にディステーネーションオペランドが指定されていません。", false},
      {"comparison without operands", code().Op(kOpCompare).U8(0),
       "比較命令にディステーネーションオペランドが指定されていません。", false},
      {"comparison without a left operand", code().LoadInt(1).Op(kOpCompare).U8(0),
       "比較命令にディステーネーションオペランドが指定されていません。", false},
      {"comparison with an empty right operand", code().LoadInt(1).Op(kOpLoad).U8(0).U8(1).Op(kOpCompare).U8(0),
       "比較命令にソースオペランドが指定されていません。", false},
      {"container operation without a value", code().Op(kOpContainerOperate).U8(0),
       "特殊演算子にオペランドが指定されていません。", false},
      {"dimensions without a container", code().LoadInt(1).Op(kOpContainerOperate).U8(0),
       "配列を生成するオブジェクトが見つかりませんでした。", false},
      {"hash template on an array", array().LoadInt(1).Op(kOpContainerOperate).U8(1),
       "Hash コンテナを設定できませんでした。", false},
      {"special operation without an operand", code().Op(kOpSpecialOperate).U8(1),
       "特殊演算子にオペランドが指定されていません。", false},
      {"buffer without a size", code().Op(kOpNewBufferOfSize), "生成するバッファサイズが指定されていません", false},
      {"pointer without a linear address", code().Op(kOpPointerFromAddress), "リニアアドレスが取得できません",
       false},
      {"pointer from an array as address", array().Op(kOpPointerFromAddress), "リニアアドレスが取得できません",
       false},
  };
  for (Row &row : rows) {
    // The programs have no kStop, so the text must come from the instruction under test. An
    // instruction that succeeded would let the run go on and end with some other result.
    const std::string text = Text(Run(row.code));
    if (row.prefix) {
      EXPECT_EQ(text.rfind(row.message, 0), 0u) << row.name << ": " << text;
      EXPECT_GT(text.size(), std::string(row.message).size()) << row.name;
    } else {
      EXPECT_EQ(text, row.message) << row.name;
    }
  }
}

TEST_F(OperatorTest, OperatorsComputeInTemporariesAndLeaveVariablesAlone) {
  // b is int8 127; b + 1 is computed as a 64-bit integer.
  LegacyAssembler code;
  // The discard removes the reference left by the store. After that, b + 1 becomes item 1 and -b
  // becomes item 2, with b itself still at item 0.
  code.EnterNamespace(u"main")
      .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(11).Name(u"b")
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"b")
      .LoadInt(127)
      .Op(BVSLegacy::kOpStore).U8(255)
      .Op(BVSLegacy::kOpDiscard)
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"b")
      .LoadInt(1)
      .Op(BVSLegacy::kOpOperate).U8(0)
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"b")
      .Op(BVSLegacy::kOpUnaryOperate).U8(1)  // -b
      .Op(kStop);
  RunToStop(code);
  ObjectList &stack = context.objectStack.Elements();
  ASSERT_EQ(stack.count, 3u);
  // 128 does not fit an int8, so this value shows that the sum was not computed in the width of b.
  EXPECT_EQ(IntegerOf(stack.items[1]), 128);
  EXPECT_EQ(IntegerOf(stack.items[2]), -127);
  // Both operators read b through a reference, and writing their result back through it would
  // change this value.
  EXPECT_EQ(IntegerOf(stack.items[0]), 127);
}

TEST_F(OperatorTest, IntegerOperatorsKeepTheWidthOfATemporaryLeftOperand) {
  struct Row {
    const char *name;
    uint8_t operation;
    // left is ignored when narrowLeft is set, because -b then takes its place.
    int32_t left, right;
    bool narrowLeft;  // the left operand is -b, a temporary int8 copy of b (127)
    int64_t value;
  } rows[] = {
      {"add", 0, 7, 10, false, 17},
      {"subtract", 1, 7, 10, false, -3},
      {"multiply", 2, 6, 7, false, 42},
      {"and", 5, 12, 10, false, 8},
      {"or", 6, 12, 3, false, 15},
      {"xor", 7, 12, 10, false, 6},
      {"shift right keeps the sign", 10, -16, 2, false, -4},
      {"shift left past 32 bits", 11, 1, 40, false, int64_t{1} << 40},
      // -127 - 100: an int8 keeps its sign bit and its low seven bits.
      {"int8 temporary wraps", 1, 0, 100, true, -99},
      {"int8 temporary in range", 0, 0, 100, true, -27},  // -127 + 100
      {"divide", 3, 42, 5, false, 8},
      {"remainder", 4, 42, 5, false, 2},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.EnterNamespace(u"main")
        .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(11).Name(u"b")
        .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"b")
        .LoadInt(127)
        .Op(BVSLegacy::kOpStore).U8(255)
        .Op(BVSLegacy::kOpDiscard);
    // Negation leaves a temporary that still has the int8 width of b, so the next operator works
    // in that width. -127 - 100 is -227, whose low seven bits are 29; with the sign bit kept, the
    // result is -128 + 29 = -99. An ordinary cut to eight bits would give 29 instead.
    if (row.narrowLeft) {
      code.Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"b").Op(BVSLegacy::kOpUnaryOperate).U8(1);
    } else {
      code.LoadInt(row.left);
    }
    code.LoadInt(row.right).Op(BVSLegacy::kOpOperate).U8(row.operation).Op(kStop);
    RunToStop(code);
    // Two items are the variable b and the result, so the operator has taken both of its operands.
    ASSERT_EQ(context.objectStack.GetCount(), 2u) << row.name;
    EXPECT_EQ(IntegerOf(TopOfStack()), row.value) << row.name;
  }
}

TEST_F(OperatorTest, MixedIntegerAndRealOperandsComeOutAsReals) {
  // Operands: an Integer or a Real immediate, or a Real variable r (2.5) read through its
  // reference; the outcome kind, value, and the variable unchanged.
  struct Row {
    const char *name;
    uint8_t operation;  // below 100: arithmetic; 100 + n: comparison n
    char left, right;   // 'i' integer 3, 'd' real 0.5, 'r' the variable
    bool real;
    double value;
  } rows[] = {
      {"real + real", 0, 'd', 'd', true, 1.0},
      {"integer - real", 1, 'i', 'd', true, 2.5},
      {"real * integer", 2, 'd', 'i', true, 1.5},
      {"variable / integer", 3, 'r', 'i', true, 2.5 / 3},
      {"integer / variable", 3, 'i', 'r', true, 3 / 2.5},
      {"integer < variable", 102, 'i', 'r', false, 0},
      {"variable >= real", 105, 'r', 'd', false, -1},
      {"real == real", 101, 'd', 'd', false, -1},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.EnterNamespace(u"main")
        .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(5).Name(u"r")
        .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"r")
        .Op(BVSLegacy::kOpLoad).U8(0).U8(5).F64(2.5)
        .Op(BVSLegacy::kOpStore).U8(255)
        .Op(BVSLegacy::kOpDiscard);
    // The left operand is pushed first, so the right one ends up on top. That order matters for
    // subtraction, division and the ordered comparisons: 3 - 0.5 is 2.5, not -2.5.
    for (char side : {row.left, row.right}) {
      if (side == 'i') code.LoadInt(3);
      if (side == 'd') code.Op(BVSLegacy::kOpLoad).U8(0).U8(5).F64(0.5);
      if (side == 'r') code.Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"r");
    }
    if (row.operation >= 100) {
      // Codes from 100 upward stand for comparisons: 102 becomes comparison 2, so 3 < 2.5 gives 0,
      // and 105 becomes comparison 5, so 2.5 >= 0.5 gives -1.
      code.Op(BVSLegacy::kOpCompare).U8(row.operation - 100);
    } else {
      code.Op(BVSLegacy::kOpOperate).U8(row.operation);
    }
    code.Op(kStop);
    RunToStop(code);
    ASSERT_EQ(context.objectStack.GetCount(), 2u) << row.name;
    // Arithmetic with a real on either side must leave a BVSReal, while a comparison of reals
    // leaves an integer truth value, -1 for true and 0 for false.
    if (row.real) {
      auto *real = dynamic_cast<BVSReal *>(FollowReferences(TopOfStack()));
      ASSERT_NE(real, nullptr) << row.name;
      EXPECT_DOUBLE_EQ(real->GetValue(), row.value) << row.name;
    } else {
      EXPECT_EQ(IntegerOf(TopOfStack()), static_cast<int64_t>(row.value)) << row.name;
    }
    // Item 0 is r itself. Rows that use r as the left operand would show here if the result had
    // been computed in the variable instead of in a temporary.
    auto *variable = dynamic_cast<BVSReal *>(context.objectStack.Elements().items[0]);
    ASSERT_NE(variable, nullptr) << row.name;
    EXPECT_DOUBLE_EQ(variable->GetValue(), 2.5) << row.name;
  }
}

TEST_F(OperatorTest, ComparisonsOfValuesAndOfIdentity) {
  struct Row {
    const char *name;
    uint8_t comparison;
    bool sameVariable;
    // Truth is -1, which has all bits set, and falsehood is 0.
    int64_t truth;
  } rows[] = {
      {"equal values", 1, false, -1},
      {"less", 2, false, 0},
      {"same object", 7, true, -1},
      {"not the same object", 6, true, 0},
      {"two variables are different objects", 6, false, -1},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    // Neither variable is assigned, so x and y hold equal values but remain two objects.
    // Comparison 1 therefore finds them equal, while 6 and 7 look at which object the references
    // lead to: x against x is the same object, x against y is not.
    code.EnterNamespace(u"main")
        .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"x")
        .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"y")
        .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"x")
        .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(row.sameVariable ? u"x" : u"y")
        .Op(BVSLegacy::kOpCompare).U8(row.comparison)
        .Op(kStop);
    RunToStop(code);
    EXPECT_EQ(IntegerOf(TopOfStack()), row.truth) << row.name;
  }
  LegacyAssembler undefined;
  // 7 is the highest comparison code used in the rows above, and 8 is already refused even though
  // both operands are valid.
  undefined.LoadInt(1).LoadInt(2).Op(BVSLegacy::kOpCompare).U8(8);
  EXPECT_EQ(Text(Run(undefined)), "定義されていない比較演算子です。");
}

TEST_F(OperatorTest, ArrayDimensionsNestTemplatesUpToTheDepthCap) {
  struct Row {
    const char *name;
    int32_t count;
    bool accepted;
  } rows[] = {{"two dimensions", 2, true}, {"256 dimensions", 256, true},
              {"257 dimensions", 257, false}, {"no dimension", 0, false}};
  for (const Row &row : rows) {
    LegacyAssembler code = WithArray();
    // The integer 0 is the template for the innermost elements. The instruction then carries
    // operation 0, the number of dimensions and one size for each of them, outermost first.
    code.LoadInt(0).Op(BVSLegacy::kOpContainerOperate).U8(0).I32(row.count);
    // The first size is 3 and the others are 4, so mixing up the order of nesting would show in
    // the declared sizes below.
    for (int32_t i = 0; i < row.count; ++i) code.I32(i == 0 ? 3 : 4);
    code.Op(kStop);
    const char *result = Run(code);
    // A count of 256 is the last one accepted. 257 and 0 both fail with the same message, so the
    // count has a lower limit as well as an upper one.
    if (!row.accepted) {
      EXPECT_EQ(Text(result), "配列を生成できませんでした。") << row.name;
      continue;
    }
    ASSERT_EQ(result, BVSContext::kInvalidOpcode) << row.name << ": " << Text(result);
    auto *array = dynamic_cast<BVSArray *>(context.objectStack.Elements().items[0]);
    ASSERT_NE(array, nullptr) << row.name;
    EXPECT_EQ(array->GetDeclaredSize(), 3u) << row.name;
    // An array of arrays keeps its inner array as its template. For two dimensions, a has size 3,
    // its template has size 4, and that template's own elements come from the integer 0.
    auto *inner = dynamic_cast<BVSArray *>(array->GetTemplate());
    ASSERT_NE(inner, nullptr) << row.name;
    EXPECT_EQ(inner->GetDeclaredSize(), 4u) << row.name;
  }
}

// A container's template is a value of its own: a reference or pointer that leads somewhere
// (here to the container itself, which a pointer that took the container over then let go of
// could never free) is refused, while the empty reference and pointer that compiled code
// hands over for elements of those kinds are kept.
TEST_F(OperatorTest, ContainerTemplatesThatLeadSomewhereAreRefused) {
  using namespace BVSLegacy;
  struct Row {
    const char *name;
    uint8_t type;       // of the variable "a": 2 an Array, 3 a Hash
    uint8_t valueType;  // 1: an empty reference loaded as an immediate; 0: "a" itself; 255: a pointer to "a"
    const char *message;  // null where the template is kept
  } rows[] = {
      {"an array's template referring to the array", 2, 0, "配列を生成できませんでした。"},
      {"a hash's template referring to the hash", 3, 0, "Hash コンテナを設定できませんでした。"},
      {"an array's template pointing at the array", 2, 255, "配列を生成できませんでした。"},
      {"an array of empty references", 2, 1, nullptr},
      {"a hash of empty references", 3, 1, nullptr},
  };
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.EnterNamespace(u"main").Op(kOpCreateVariable).U8(1).U8(row.type).Name(u"a");
    code.Op(kOpLoad).U8(1).U8(6).Name(u"a");
    // This pushes the template above the reference to a. For 255, kOpPointerFrom turns the second
    // reference to a into a pointer, so the container would be holding something that leads back
    // to itself.
    if (row.valueType == 0) {
      code.Op(kOpLoad).U8(1).U8(6).Name(u"a");
    } else if (row.valueType == 255) {
      code.Op(kOpLoad).U8(1).U8(6).Name(u"a").Op(kOpPointerFrom).I32(0);
    } else {
      code.Op(kOpLoad).U8(0).U8(row.valueType);
    }
    // Operation 0 sets up an Array and needs a dimension count and sizes, here one dimension of 2.
    // Operation 1 sets up a Hash and has no further operands, so writing them there would put
    // stray bytes in front of kStop.
    code.Op(kOpContainerOperate).U8(row.type == 2 ? 0 : 1);
    if (row.type == 2) code.I32(1).I32(2);
    code.Op(kStop);
    const char *result = Run(code);
    BVSObject *container = context.objectStack.Elements().items[0];
    BVSObject *kept = nullptr;
    // The variable is either an Array or a Hash, so at most one of the two casts succeeds and kept
    // comes from that container.
    if (auto *array = dynamic_cast<BVSArray *>(container)) kept = array->GetTemplate();
    if (auto *hash = dynamic_cast<BVSHash *>(container)) kept = hash->GetTemplate();
    if (row.message != nullptr) {
      EXPECT_EQ(Text(result), row.message) << row.name;
      // A refusal must leave the container without a template, not just report the message after
      // having taken the value.
      EXPECT_EQ(kept, nullptr) << row.name;
    } else {
      EXPECT_EQ(result, BVSContext::kInvalidOpcode) << row.name << ": " << Text(result);
      auto *reference = dynamic_cast<BVSReference *>(kept);
      ASSERT_NE(reference, nullptr) << row.name;
      EXPECT_EQ(reference->GetTarget(), nullptr) << row.name;
    }
  }
}

TEST_F(OperatorTest, ReferenceVariableBindsAndAssignsThrough) {
  // Reference r is bound to x; storing 9 through r changes x.
  LegacyAssembler code;
  // Container operation 2 binds the reference below to the object the top one leads to. The later
  // store then goes through r into x; nothing is assigned to x directly.
  code.EnterNamespace(u"main")
      .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"x")
      .Op(BVSLegacy::kOpCreateVariable).U8(1).U8(1).Name(u"r")
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"r")
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"x")
      .Op(BVSLegacy::kOpContainerOperate).U8(2)
      .Op(BVSLegacy::kOpDiscard)
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"r")
      .LoadInt(9)
      .Op(BVSLegacy::kOpStore).U8(255)
      .Op(BVSLegacy::kOpDiscard)
      .Op(kStop);
  RunToStop(code);
  ObjectList &stack = context.objectStack.Elements();
  ASSERT_EQ(stack.count, 2u);
  EXPECT_EQ(IntegerOf(stack.items[0]), 9);
  auto *r = dynamic_cast<BVSReference *>(stack.items[1]);
  ASSERT_NE(r, nullptr);
  // Binding changes where r leads, and r remains a declared variable. It must lead to x itself,
  // since a copy holding 9 would pass a check of the value alone.
  EXPECT_TRUE(r->IsDeclared());
  EXPECT_EQ(r->GetTarget(), stack.items[0]);
}

TEST_F(OperatorTest, SpecialOperatorsWrapCopyAndMeasure) {
  LegacyAssembler code;
  // These operators replace the operand on top with their result, so four loads leave four items,
  // in the order of the loads.
  code.LoadInt(5)
      .Op(BVSLegacy::kOpSpecialOperate).U8(4).I32(0).I32(-1).I32(0)  // wraps the integer
      .LoadInt(6)
      .Op(BVSLegacy::kOpSpecialOperate).U8(6)                          // no reference: unchanged
      .LoadString(u"abc")
      .Op(BVSLegacy::kOpSpecialOperate).U8(3)                          // type name
      .LoadInt(0)
      .Op(BVSLegacy::kOpSpecialOperate).U8(7)                          // delete: a null pointer
      .Op(kStop);
  RunToStop(code);
  ObjectList &stack = context.objectStack.Elements();
  ASSERT_EQ(stack.count, 4u);
  auto *wrapper = dynamic_cast<BVSReference *>(stack.items[0]);
  ASSERT_NE(wrapper, nullptr);
  // The wrapper holds the very integer it refers to. Nothing else on the stack owns that
  // temporary, so the reference has to keep it alive.
  EXPECT_EQ(wrapper->GetHeld(), wrapper->GetTarget());
  EXPECT_EQ(IntegerOf(wrapper), 5);
  EXPECT_EQ(IntegerOf(stack.items[1]), 6);
  EXPECT_STREQ(dynamic_cast<BVSString *>(stack.items[2])->GetText(), L"String");
  EXPECT_EQ(stack.items[3]->GetKind(), BVSKind::kPointer);
  EXPECT_EQ(static_cast<BVSPointer *>(stack.items[3])->GetTarget(), nullptr);

  LegacyAssembler undefined;
  undefined.LoadInt(1).Op(BVSLegacy::kOpSpecialOperate).U8(8);
  EXPECT_EQ(Text(Run(undefined)), "定義されていない特殊演算子です。");
}

TEST_F(OperatorTest, BuffersStayWithinTheBufferLimit) {
  struct Row {
    const char *name;
    // 0xFFFFFFFF would be -1 if read as a signed 32-bit length, so the limit has to be applied
    // before the size is narrowed to one.
    uint32_t size;
    bool made;
  } rows[] = {{"16 bytes", 16, true},
              {"largest savable", static_cast<uint32_t>(BVSBuffer::kMaxSavedLength), true},
              {"past it", static_cast<uint32_t>(BVSBuffer::kMaxSavedLength) + 1, false},
              {"4 GiB less one", 0xFFFFFFFFu, false}};
  for (const Row &row : rows) {
    LegacyAssembler code;
    code.Op(BVSLegacy::kOpNewBuffer).U32(row.size).Op(kStop);
    const char *result = Run(code);
    auto *buffer = dynamic_cast<BVSBuffer *>(TopOfStack());
    // A failed creation still leaves a buffer object on top, with length 0, so code that looks at
    // the stack after the failure finds an empty buffer.
    ASSERT_NE(buffer, nullptr) << row.name;  // pushed either way
    if (row.made) {
      EXPECT_EQ(result, BVSContext::kInvalidOpcode) << row.name;
      EXPECT_EQ(static_cast<uint32_t>(buffer->GetLength()), row.size) << row.name;
    } else {
      EXPECT_EQ(Text(result), "naked バッファの生成に失敗しました") << row.name;
      EXPECT_EQ(buffer->GetLength(), 0) << row.name;
    }
  }
  LegacyAssembler bySize;
  bySize.Op(BVSLegacy::kOpLoad).U8(0).U8(2).Op(BVSLegacy::kOpNewBufferOfSize);  // an array
  EXPECT_EQ(Text(Run(bySize)), "生成するバッファサイズを取得できません");
  // Here the size operand is taken and no buffer is pushed, unlike the failure of kOpNewBuffer
  // above, which leaves its empty buffer behind.
  EXPECT_EQ(context.objectStack.GetCount(), 0u);
}

TEST_F(OperatorTest, PointersFromValuesAndBackToReferences) {
  LegacyAssembler code;
  // The first three instructions after the load work on one object: the pointer at offset 8
  // becomes a pointer reference at offset 8, and taking a pointer from that with 4 adds up to 12.
  // The integers 9, 7 and 3 then form items 1, 2 and 3.
  code.LoadInt(5)
      .Op(BVSLegacy::kOpPointerFrom).I32(8)         // owns the integer, offset 8
      .Op(BVSLegacy::kOpDereferencePointer).U8(15)  // a pointer reference at offset 8
      .Op(BVSLegacy::kOpPointerFrom).I32(4)         // offset 12, same target
      .Op(BVSLegacy::kOpLoad).U8(0).U8(4).I32(9)
      .Op(BVSLegacy::kOpPointerFrom).I32(0)
      .Op(BVSLegacy::kOpDereferencePointer).U8(0)   // offset 0, kind 0: a plain reference
      .LoadInt(7)
      .Op(BVSLegacy::kOpPointerFrom).I32(4)
      .Op(BVSLegacy::kOpReferencePointee)           // a reference to the pointee
      .LoadInt(3)
      .Op(BVSLegacy::kOpReferencePointee)           // no pointer: pushed back as it is
      .Op(kStop);
  RunToStop(code);
  ObjectList &stack = context.objectStack.Elements();
  ASSERT_EQ(stack.count, 4u);
  // The pointer was made with offset 4, yet the result is a plain reference to the whole integer,
  // so its value reads as 7.
  EXPECT_EQ(stack.items[2]->GetKind(), BVSKind::kReference);
  EXPECT_EQ(IntegerOf(stack.items[2]), 7);
  EXPECT_EQ(stack.items[3]->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(IntegerOf(stack.items[3]), 3);
  auto *pointer = dynamic_cast<BVSPointer *>(stack.items[0]);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->GetByteOffset(), 12);
  // The integer 5 was a temporary, so its ownership has to pass along from pointer to reference to
  // pointer for it still to be readable here.
  EXPECT_EQ(IntegerOf(pointer->GetTarget()), 5);
  EXPECT_EQ(stack.items[1]->GetKind(), BVSKind::kReference);
  EXPECT_EQ(IntegerOf(stack.items[1]), 9);
}

TEST_F(OperatorTest, PointerFromLinearAddressFindsTheStackObject) {
  ASSERT_TRUE(LoadImage(LegacyAssembler().Op(kStop).Image()));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  // The context is initialised first because the addresses below are built from this tag. Runs in
  // the loop must give the stack the same tag, or the first row would not find its object.
  const uint64_t tag = context.stackSegmentTag;
  ASSERT_EQ(tag >> 56, 16u);
  struct Row {
    const char *name;
    // The top byte names the segment entry, the bits from 32 up to it hold the object's index, and
    // the low 32 bits hold the byte offset. With the stack's tag, (5 << 32) | 16 is offset 16 in
    // item 5.
    uint64_t address;
    bool found;
  } rows[] = {{"object 5, offset 16", tag | (5ull << 32) | 16, true},
              {"beyond the stack", tag | (50ull << 32) | 16, false},
              {"free entry", (200ull << 56) | 16, false}};
  for (const Row &row : rows) {
    LegacyAssembler code;
    // Six integers, 0 to 50 in steps of ten, fill items 0 to 5. Index 5 is therefore the last of
    // them, and index 50 lies far beyond the stack.
    for (int i = 0; i < 6; ++i) code.LoadInt(i * 10);
    code.Op(BVSLegacy::kOpLoad).U8(0).U8(7).U64(row.address)
        .Op(BVSLegacy::kOpPointerFromAddress)
        .Op(kStop);
    RunToStop(code);
    auto *pointer = dynamic_cast<BVSPointer *>(TopOfStack());
    // An address that leads nowhere is no failure: the run goes on to kStop and a pointer is
    // pushed that keeps the offset 16 but has a null target.
    ASSERT_NE(pointer, nullptr) << row.name;
    EXPECT_EQ(pointer->GetByteOffset(), 16) << row.name;
    if (row.found) {
      EXPECT_EQ(pointer->GetTarget(), context.objectStack.Elements().items[5]) << row.name;
      EXPECT_EQ(pointer->GetMemberCount(), -1) << row.name;
    } else {
      EXPECT_EQ(pointer->GetTarget(), nullptr) << row.name;
    }
  }
}

}  // namespace
}  // namespace context_test

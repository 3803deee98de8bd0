// Binary operators as the evaluator hands them over: what the left operand's class computes,
// and what the context itself answers for missing operands, identity, constants and misuse.
#include <gtest/gtest.h>

#include <string>

#include "calmeth/values/class/cm_class.h"
#include "calmeth_fixture.h"

namespace CalmethTest {
namespace {

using Calmeth::CMObject;

// A value whose addition gives nothing and raises nothing.
class Silent : public CMObject {
 public:
  // Has no class, so whatever is raised for its addition comes from the context and not from a
  // class's operator.
  Silent() : CMObject(Calmeth::kKindOther, nullptr) {}
  CMObject *Add(Calmeth::CMContext *, CMObject *) override { return nullptr; }
  CMObject *CloneDeep(Calmeth::CMContext *) override { return new Silent(); }
};

// Operators are named by their integer codes. Apply uses up one reference of each operand, so a
// test that looks at an operand afterwards must add a reference first.
class BinaryOperator : public CalmethTestBase {
 protected:
  CMObject *Int(int64_t v) { return ctx_->NewInteger(v, 7); }
  // The result's text, or "!" and the pending message.
  std::string Apply(CMObject *left, CMObject *right, int32_t code) {
    CMObject *result = ctx_->ApplyBinaryOperator(left, right, code);
    // The message has to be read before the pending exception is cleared below. Clearing it keeps
    // one row's error out of the next row.
    std::string out = result != nullptr ? TextOf(result) : "!" + PendingMessage();
    ctx_->ReleaseObject(result);
    ctx_->ClearPendingException();
    return out;
  }
};

TEST_F(BinaryOperator, TheLeftOperandsClassComputes) {
  // Division drops the fraction, 7 by 2 giving 3. Code 11 shifts right keeping the sign, -16 by 2
  // giving -4, while code 9 shifts in a zero: -8 is 0xFFFFFFFFFFFFFFF8 and becomes
  // 0x7FFFFFFFFFFFFFFC, or 9223372036854775804. The rows with 5 on both sides tell the strict
  // comparisons 17 and 19 from the inclusive 16 and 18.
  struct Row {
    int64_t left, right;
    int32_t code;
    const char *result;
  } rows[] = {
      {7, 5, 0, "12"}, {7, 5, 1, "2"},  {7, 5, 2, "35"},    {7, 2, 3, "3"},    {7, 5, 4, "2"},
      {6, 3, 5, "2"},  {6, 3, 6, "7"},  {6, 3, 7, "5"},     {1, 4, 10, "16"},  {-16, 2, 11, "-4"},
      {7, 7, 14, "true"}, {7, 5, 15, "true"}, {5, 7, 17, "true"}, {5, 7, 19, "false"},
      {5, 5, 16, "true"}, {5, 5, 17, "false"}, {5, 5, 18, "true"}, {5, 5, 19, "false"},
      {-8, 1, 9, "9223372036854775804"},
      {7, 0, 3, "!零除算エラー"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Apply(Int(row.left), Int(row.right), row.code), row.result)
        << row.left << " op" << row.code << " " << row.right;
  }
}

TEST_F(BinaryOperator, MissingOperandsAndIdentity) {
  EXPECT_EQ(Apply(nullptr, Int(1), 0), "!null への演算子 + は定義されていません");
  EXPECT_EQ(Apply(Int(1), nullptr, 25), "!null への演算子 = は定義されていません");
  // Codes 20 and 21 test identity and accept missing operands, where codes 0 and 25 raise.
  EXPECT_EQ(Apply(nullptr, nullptr, 20), "true");
  EXPECT_EQ(Apply(nullptr, Int(1), 21), "true");
  CMObject *a = Int(3);
  a->AddRef();
  a->AddRef();  // two handed over, one kept
  EXPECT_EQ(Apply(a, a, 20), "true") << "the same object";
  // The call above used two of the three references. This adds one for the next call, and the last
  // is released at the end.
  a->AddRef();
  EXPECT_EQ(Apply(a, Int(3), 20), "false") << "equal values are not the same object";
  ctx_->ReleaseObject(a);
  // Code 44 answers its right operand.
  EXPECT_EQ(Apply(Int(1), Int(2), 44), "2");
}

TEST_F(BinaryOperator, AssignmentsRespectConstants) {
  CMObject *variable = Int(1);
  variable->AddRef();
  EXPECT_EQ(Apply(variable, Int(41), 26), "42");
  EXPECT_EQ(TextOf(variable), "42") << "changed in place";
  // Set only after the compound assignment has worked, so the refusal below is due to the flag
  // alone and the value stays 42.
  variable->SetDeclarationFlags(Calmeth::kDeclConst);
  variable->AddRef();
  EXPECT_EQ(Apply(variable, Int(5), 25), "!const オブジェクトへの代入です");
  EXPECT_EQ(TextOf(variable), "42");
  ctx_->ReleaseObject(variable);
}

TEST_F(BinaryOperator, MisusedOperatorsRaise) {
  struct Row {
    int32_t code;
    const char *message;
  } rows[] = {
      {8, "!~ は定義されない二項演算子です"},
      {45, "!; は定義されない二項演算子です"},
      {38, "!内部エラー：. は定義されない二項演算子です"},
      {40, "!instanceof の右辺が型指定ではありません"},
  };
  for (const Row &row : rows) EXPECT_EQ(Apply(Int(1), Int(2), row.code), row.message) << row.code;
  // The addition answers null without raising, so the context must raise its own message or the
  // failure would go unreported.
  EXPECT_EQ(Apply(new Silent(), Int(1), 0), "!+ 演算子は評価されませんでした");
}

TEST_F(BinaryOperator, InstanceofAndBinding) {
  Calmeth::CMClass *integer = machine_->FindClass(L"Integer");
  Calmeth::CMClass *string = machine_->FindClass(L"String");
  ASSERT_NE(integer, nullptr);
  // The classes belong to the machine, and each is used up once as a right operand, so each gets a
  // reference to spend.
  integer->AddRef();
  string->AddRef();
  EXPECT_EQ(Apply(Int(1), integer, 40), "true");
  EXPECT_EQ(Apply(Int(1), string, 40), "false");

  CMObject *object = Int(9);
  object->AddRef();
  EXPECT_EQ(Apply(object, Int(2), 39), "2");
  // Code 39 answers its right operand and leaves the left one behind as the bound object. The
  // binding is cleared before the test's own reference goes.
  EXPECT_EQ(ctx_->GetBoundObject(), object);
  ctx_->SetBoundObject(nullptr);
  ctx_->ReleaseObject(object);
}

TEST_F(BinaryOperator, UnaryOperatorsAndConstants) {
  struct Row {
    int64_t operand;
    int32_t code;
    const char *result;
  } rows[] = {
      {5, 0, "5"}, {5, 1, "-5"}, {5, 8, "-6"}, {5, 12, "6"}, {5, 13, "4"}, {0, 24, "true"},
      {3, 24, "false"}, {5, 2, "!内部エラー：* は定義されない単項演算子です"},
  };
  // Code 8 inverts the bits, so 5 gives -6. Code 24 is the logical not, true for 0 and false for
  // 3.
  for (const Row &row : rows) {
    CMObject *result = ctx_->ApplyUnaryOperator(Int(row.operand), row.code);
    EXPECT_EQ(result != nullptr ? TextOf(result) : "!" + PendingMessage(), row.result) << row.code;
    ctx_->ReleaseObject(result);
    ctx_->ClearPendingException();
  }
  EXPECT_EQ(ctx_->ApplyUnaryOperator(nullptr, 1), nullptr);
  EXPECT_EQ(PendingMessage(), "- 単項演算子は評価されませんでした");
  ctx_->ClearPendingException();

  CMObject *constant = Int(7);
  constant->SetDeclarationFlags(Calmeth::kDeclConst);
  constant->AddRef();
  EXPECT_EQ(ctx_->ApplyUnaryOperator(constant, 12), nullptr);
  EXPECT_EQ(PendingMessage(), "const オブジェクトへのインクリメントです");
  ctx_->ClearPendingException();
  EXPECT_EQ(TextOf(constant), "7");
  // One reference from creation plus one added makes two, and the refused increment gives one
  // back.
  EXPECT_EQ(constant->GetReferenceCount(), 1) << "the operand is released on the error path";
  // Negation makes a new value, so a constant allows it. This call uses the last reference to
  // constant, which is why it is not released again.
  CMObject *negated = ctx_->ApplyUnaryOperator(constant, 1);
  EXPECT_EQ(TextOf(negated), "-7");
  ctx_->ReleaseObject(negated);
}

}  // namespace
}  // namespace CalmethTest

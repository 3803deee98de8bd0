#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "compiler_test_support.h"
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_token_codes.h"

using namespace RXS;
using rxs2test::U8;

namespace {

class ConstantFolding : public rxs2test::CompilerWorld {
 protected:
  // Runs `body` on a fresh top-level context.
  void InTopLevel(const std::function<void(tRXSInterCodeContext &)> &body) {
    CompileWith(u"fold", u"a", [&](tRXSScriptBlock *block) {
      block->BeginContext(u"global", kContextTopLevel);
      body(*static_cast<tRXSInterCodeContext *>(block->CurrentContext()));
      block->EndContext();
    });
  }
};

tRXSVariant I(int64_t v) { return tRXSVariant::FromInteger(v); }
tRXSVariant F(double v) { return tRXSVariant::FromReal(v); }
tRXSVariant S(const char16_t *s) { return tRXSVariant::FromText(s); }

// The value's type and text: "int 3", "real 3", "string a1".
std::string Describe(const tRXSVariant &v) {
  static const char *names[] = {"void", "object", "string", "octet", "int", "real"};
  std::string s = names[v.Type()];
  if (v.Type() == tRXSVariant::kOctet) return s + (v.Octet() ? " data" : " empty");
  if (v.Type() != tRXSVariant::kVoid) s += " " + U8(v.AsStringValue());
  return s;
}

TEST_F(ConstantFolding, ConstantOperandsFoldToTheValueTheMachineComputes) {
  struct Row {
    const char *name;
    int32_t kind;
    tRXSVariant left;
    tRXSVariant right;  // void and `unary` set: a unary row
    bool unary;
    const char *expected;
  };
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  const Row rows[] = {
      {"1 + 2", T_PLUS, I(1), I(2), false, "int 3"},
      {"1 + 2.0", T_PLUS, I(1), F(2.0), false, "real 3"},
      {"'a' + 1", T_PLUS, S(u"a"), I(1), false, "string a1"},
      {"void + 1", T_PLUS, tRXSVariant(), I(1), false, "int 1"},
      {"void + void", T_PLUS, tRXSVariant(), tRXSVariant(), false, "real +0.0"},
      {"7 / 0", T_SLASH, I(7), I(0), false, "real +Infinity"},
      {"-5 >> 1", T_SHIFT_RIGHT, I(-5), I(1), false, "int -3"},
      {"-1 >>> 60", T_SHIFT_RIGHT_UNSIGNED, I(-1), I(60), false, "int 15"},
      {"1 << 65", T_SHIFT_LEFT, I(1), I(65), false, "int 2"},
      {"(1, 2)", T_COMMA, I(1), I(2), false, "int 2"},
      {"'2' * 3", T_ASTERISK, S(u"2"), I(3), false, "int 6"},
      {"least \\ -1 wraps", T_BACKSLASH, I(kMin), I(-1), false, "int -9223372036854775808"},
      {"least % -1", T_PERCENT, I(kMin), I(-1), false, "int 0"},
      {"-7 % 3 keeps the sign", T_PERCENT, I(-7), I(3), false, "int -1"},
      {"'a' || 0", T_LOGICAL_OR, S(u"a"), I(0), false, "int 0"},
      {"2 && 3", T_LOGICAL_AND, I(2), I(3), false, "int 1"},
      {"'1' == 1", T_EQUAL_EQUAL, S(u"1"), I(1), false, "int 1"},
      {"'1' === 1", T_STRICT_EQUAL, S(u"1"), I(1), false, "int 0"},
      {"2 <= 2", T_LESS_EQUAL, I(2), I(2), false, "int 1"},
      {"!'0'", T_EXCLAMATION, S(u"0"), {}, true, "int 1"},
      {"!'abc'", T_EXCLAMATION, S(u"abc"), {}, true, "int 1"},
      {"!0.0", T_EXCLAMATION, F(0.0), {}, true, "int 1"},
      {"!NaN (NaN is true)", T_EXCLAMATION, F(std::nan("")), {}, true, "int 0"},
      {"-least wraps", T_UNARY_MINUS, I(kMin), {}, true, "int -9223372036854775808"},
      {"-'3'", T_UNARY_MINUS, S(u"3"), {}, true, "int -3"},
      {"+'2.5'", T_UNARY_PLUS, S(u"2.5"), {}, true, "real 2.5"},
      {"~0", T_TILDE, I(0), {}, true, "int -1"},
      {"#'AB'", T_SHARP, S(u"AB"), {}, true, "int 65"},
      {"#''", T_SHARP, S(u""), {}, true, "int 0"},
      {"$66", T_DOLLAR, I(66), {}, true, "string B"},
      {"$0", T_DOLLAR, I(0), {}, true, "string "},
      {"int 2.9", T_INT, F(2.9), {}, true, "int 2"},
      {"real '1.5'", T_REAL, S(u"1.5"), {}, true, "real 1.5"},
      {"string 12", T_STRING, I(12), {}, true, "string 12"},
      {"octet void", T_OCTET, tRXSVariant(), {}, true, "octet empty"},
  };
  InTopLevel([&](tRXSInterCodeContext &c) {
    for (const Row &row : rows) {
      tRXSExpressionNode *left = c.MakeConstantNode(row.left);
      tRXSExpressionNode *folded =
          row.unary ? c.MakeUnaryNode(row.kind, left) : c.MakeBinaryNode(row.kind, left, c.MakeConstantNode(row.right));
      ASSERT_EQ(folded->Kind, T_CONSTANT) << row.name;
      EXPECT_EQ(Describe(folded->GetValue()), row.expected) << row.name;
      EXPECT_EQ(folded->ChildCount(), 0) << row.name;
      if (row.unary) {
        EXPECT_FALSE(left->HasValue()) << row.name << ": the folded operand is emptied";
      }
    }
  });
}

TEST_F(ConstantFolding, FoldingErrorsAreRaisedWhileTheTreeIsBuilt) {
  struct Row {
    const char *name;
    int32_t kind;
    tRXSVariant left;
    tRXSVariant right;
    bool unary;
    const char *message;
  };
  const Row rows[] = {
      {"7 \\ 0", T_BACKSLASH, I(7), I(0), false, "Division by zero"},
      {"7 % 0", T_PERCENT, I(7), I(0), false, "Division by zero"},
      {"7 % void", T_PERCENT, I(7), tRXSVariant(), false, "Division by zero"},
      {"octet 'a'", T_OCTET, S(u"a"), {}, true, "Cannot convert the variable type ((string)\"a\" to octet)"},
  };
  InTopLevel([&](tRXSInterCodeContext &c) {
    for (const Row &row : rows) {
      std::string got = rxs2test::ErrorText([&] {
        tRXSExpressionNode *left = c.MakeConstantNode(row.left);
        if (row.unary)
          c.MakeUnaryNode(row.kind, left);
        else
          c.MakeBinaryNode(row.kind, left, c.MakeConstantNode(row.right));
      });
      EXPECT_EQ(got, row.message) << row.name;
    }
  });
}

TEST_F(ConstantFolding, OperatorsWithEffectsOrObjectsStayNodes) {
  InTopLevel([](tRXSInterCodeContext &c) {
    for (int32_t kind : {T_TYPEOF, T_DELETE, T_INCREMENT, T_POST_EVAL, T_ISVALID}) {
      tRXSExpressionNode *n = c.MakeUnaryNode(kind, c.MakeConstantNode(I(1)));
      EXPECT_EQ(n->Kind, kind) << TokenText(kind);
      EXPECT_EQ(n->ChildCount(), 1);
    }
    for (int32_t kind : {T_INSTANCEOF, T_EQUAL, T_PLUS_EQUAL, T_IN, T_INCONTEXTOF, T_SWAP}) {
      tRXSExpressionNode *n = c.MakeBinaryNode(kind, c.MakeConstantNode(I(1)), c.MakeConstantNode(I(2)));
      EXPECT_EQ(n->Kind, kind) << TokenText(kind);
      EXPECT_EQ(n->ChildCount(), 2);
    }
    // A constant beside a name is no constant expression.
    tRXSExpressionNode *name = c.MakeNode(T_IDENTIFIER);
    name->SetValue(S(u"x"));
    EXPECT_EQ(c.MakeBinaryNode(T_PLUS, c.MakeConstantNode(I(1)), name)->Kind, T_PLUS);
  });
}

}  // namespace

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "code_test_support.h"

using namespace RXS;
using rxs2test::Joined;
using rxs2test::CodeLines;
using rxs2test::Trees;

namespace {

class ExpressionCode : public rxs2test::CodeWorld {};

struct Row {
  const char *name;
  int32_t kind;  // the context the code is generated in
  std::vector<std::u16string> locals;
  std::function<void(Trees &)> body;
  const char *code;
  const char *error;  // the first compile error, "" for none
};

TEST_F(ExpressionCode, ExpressionsWriteTheirInstructions) {
  const int32_t kFn = kContextFunction, kTop = kContextTopLevel;
  const std::vector<Row> rows = {
      {"locals x = y is one cp", kFn, {u"x", u"y"},
       [](Trees &t) { t.Statement(t.Bin(T_EQUAL, t.Id(u"x"), t.Id(u"y"))); }, "cp %-3, %-4", ""},
      {"a.b += 1 unused writes addpd to %0", kTop, {},
       [](Trees &t) { t.Statement(t.Bin(T_PLUS_EQUAL, t.Dot(t.Id(u"a"), u"b"), t.Int(1))); },
       "const %1, *0; gpd %2, %-2, *1; addpd %0, %2, *2, %1", ""},
      {"x++ unused is only inc", kFn, {u"x"}, [](Trees &t) { t.Statement(t.Un(T_POST_INCREMENT, t.Id(u"x"))); },
       "inc %-3", ""},
      {"x++ used copies first", kFn, {u"x"}, [](Trees &t) { t.Statement(t.Un(T_POST_INCREMENT, t.Id(u"x")), 1); },
       "cp %1, %-3; inc %-3", ""},
      {"y = (x += 2) takes x", kFn, {u"x", u"y"},
       [](Trees &t) { t.Statement(t.Bin(T_EQUAL, t.Id(u"y"), t.Bin(T_PLUS_EQUAL, t.Id(u"x"), t.Int(2)))); },
       "const %1, *0; add %-3, %1; cp %-4, %-3", ""},
      {"y = ++x takes x", kFn, {u"x", u"y"},
       [](Trees &t) { t.Statement(t.Bin(T_EQUAL, t.Id(u"y"), t.Un(T_INCREMENT, t.Id(u"x")))); },
       "inc %-3; cp %-4, %-3", ""},
      {"&o.m++ is no lvalue", kFn, {u"o"},
       [](Trees &t) { t.Statement(t.Un(T_POST_INCREMENT, t.Un(T_IGNORE_PROPERTY, t.Dot(t.Id(u"o"), u"m")))); },
       "incpd %0, %-3, *0", "This expression cannot be used as a lvalue"},
      {"o.p++ used reads then steps %0", kFn, {u"o"},
       [](Trees &t) { t.Statement(t.Un(T_POST_INCREMENT, t.Dot(t.Id(u"o"), u"p")), 1); },
       "gpd %1, %-3, *0; incpd %0, %-3, *0", ""},
      {"an undeclared name is set through the this-proxy", kFn, {u"v"},
       [](Trees &t) { t.Statement(t.Bin(T_EQUAL, t.Id(u"m"), t.Id(u"v"))); }, "spd %-2, *0, %-3", ""},
      {"o.m = v makes the member", kFn, {u"o", u"v"},
       [](Trees &t) { t.Statement(t.Bin(T_EQUAL, t.Dot(t.Id(u"o"), u"m"), t.Id(u"v"))); }, "spde %-3, *0, %-4", ""},
      {"o[k] -= 2", kFn, {u"o", u"k"},
       [](Trees &t) { t.Statement(t.Bin(T_MINUS_EQUAL, t.Bin(T_LBRACKET, t.Id(u"o"), t.Id(u"k")), t.Int(2))); },
       "const %1, *0; subpi %0, %-3, %-4, %1", ""},
      {"*p = v sets the property object", kFn, {u"p", u"v"},
       [](Trees &t) { t.Statement(t.Bin(T_EQUAL, t.Un(T_PROPERTY_ACCESS, t.Id(u"p")), t.Id(u"v"))); },
       "setp %-3, %-4", ""},
      {"&o.m reads past the property", kFn, {u"o"},
       [](Trees &t) { t.Statement(t.Un(T_IGNORE_PROPERTY, t.Dot(t.Id(u"o"), u"m")), 1); }, "gpds %1, %-3, *0", ""},
      {"delete of a used local is the constant 1", kFn, {u"x"},
       [](Trees &t) { t.Statement(t.Un(T_DELETE, t.Id(u"x")), 1); }, "const %1, *0", ""},
      {"in makes no code", kFn, {u"a", u"b"}, [](Trees &t) { t.Statement(t.Bin(T_IN, t.Id(u"a"), t.Id(u"b")), 1); },
       "", ""},
      {"a + b copies the left local", kFn, {u"a", u"b"},
       [](Trees &t) { t.Statement(t.Bin(T_PLUS, t.Id(u"a"), t.Id(u"b")), 1); }, "cp %1, %-3; add %1, %-4", ""},
      {"a < b as a value stores the flag", kFn, {u"a", u"b"},
       [](Trees &t) { t.Statement(t.Bin(T_LESS, t.Id(u"a"), t.Id(u"b")), 1); },
       "cp %1, %-3; clt %1, %-4; setf %1", ""},
      // The strict test, then the opposite one, then whether either operand is a NaN.
      {"a <= b as a value is false for NaN", kFn, {u"a", u"b"},
       [](Trees &t) { t.Statement(t.Bin(T_LESS_EQUAL, t.Id(u"a"), t.Id(u"b")), 1); },
       "cp %1, %-3; clt %1, %-4; jf @22; cgt %1, %-4; nf; jnf @22; cdeq %1, %1; jnf @22; cdeq %-4, %-4; setf %1",
       ""},
      {"a || b as a value", kFn, {u"a", u"b"},
       [](Trees &t) { t.Statement(t.Bin(T_LOGICAL_OR, t.Id(u"a"), t.Id(u"b")), 1); },
       "tt %-3; jf @6; tt %-4; setf %1", ""},
      {"(a != b) || c tests c against the inverted flag", kFn, {u"a", u"b", u"c"},
       [](Trees &t) {
         t.Statement(t.Bin(T_LOGICAL_OR, t.Bin(T_NOT_EQUAL, t.Id(u"a"), t.Id(u"b")), t.Id(u"c")), 1);
       },
       "ceq %-3, %-4; jnf @7; tf %-5; setnf %1", ""},
      {"(a + b) || c stores into the left's temporary", kFn, {u"a", u"b", u"c"},
       [](Trees &t) { t.Statement(t.Bin(T_LOGICAL_OR, t.Bin(T_PLUS, t.Id(u"a"), t.Id(u"b")), t.Id(u"c")), 1); },
       "cp %1, %-3; add %1, %-4; tt %1; jf @12; tt %-5; setf %1", ""},
      {"f incontextof o unused makes no code", kFn, {u"f", u"o"},
       [](Trees &t) { t.Statement(t.Bin(T_INCONTEXTOF, t.Id(u"f"), t.Id(u"o"))); }, "", ""},
      {"c ? void : 1 copies the void into the result", kFn, {u"c"},
       [](Trees &t) { t.Statement(t.C().MakeTernaryNode(T_QUESTION, t.Id(u"c"), t.Node(T_VOID), t.Int(1)), 1); },
       "tt %-3; jnf @9; cp %1, %0; jmp @12; const %1, *0", ""},
      {"(c ? a : b) = 1 assigns to either", kFn, {u"c", u"a", u"b"},
       [](Trees &t) {
         t.Statement(t.Bin(T_EQUAL, t.C().MakeTernaryNode(T_QUESTION, t.Id(u"c"), t.Id(u"a"), t.Id(u"b")), t.Int(1)));
       },
       "const %1, *0; tt %-3; jnf @12; cp %-4, %1; jmp @15; cp %-5, %1", ""},
      {"c ? 1 : 2 as a value", kFn, {u"c"},
       [](Trees &t) { t.Statement(t.C().MakeTernaryNode(T_QUESTION, t.Id(u"c"), t.Int(1), t.Int(2)), 1); },
       "tt %-3; jnf @9; const %1, *0; jmp @12; const %1, *1", ""},
      {"a local function is called plainly", kFn, {u"g", u"a"},
       [](Trees &t) { t.Statement(t.Call(t.Id(u"g"), {t.Id(u"a")}), 1); }, "call %1, %-3, args 1 %-4", ""},
      {"a member call evaluates the object after the arguments", kFn, {u"a"},
       [](Trees &t) { t.Statement(t.Call(t.Dot(t.Id(u"o"), u"m"), {t.Id(u"a"), t.Int(5)})); },
       "const %1, *0; gpd %2, %-2, *1; calld %0, %2, *2, args 2 %-3 %1", ""},
      {"f(a*, b) expands a", kFn, {u"a", u"b"},
       [](Trees &t) { t.Statement(t.Call(t.Id(u"f"), {t.Un(T_EXPANDED_ARGUMENT, t.Id(u"a")), t.Id(u"b")})); },
       "calld %0, %-2, *0, expand 2 1:%-3 0:%-4", ""},
      {"f(*) passes the unnamed arguments", kFn, {},
       [](Trees &t) { t.Statement(t.Call(t.Id(u"f"), {t.Un(T_EXPANDED_ARGUMENT, nullptr)})); },
       "calld %0, %-2, *0, expand 1 2:%0", ""},
      {"f(,) passes two voids", kFn, {}, [](Trees &t) { t.Statement(t.Call(t.Id(u"f"), {nullptr, nullptr})); },
       "calld %0, %-2, *0, args 2 %0 %0", ""},
      {"f(...) in a function passes the caller's arguments", kFn, {},
       [](Trees &t) { t.Statement(t.CallWith(t.Id(u"f"), t.Node(T_ELLIPSIS))); }, "calld %0, %-2, *0, ...", ""},
      {"f(...) at the top level", kTop, {},
       [](Trees &t) { t.Statement(t.CallWith(t.Id(u"f"), t.Node(T_ELLIPSIS))); }, "calld %0, %-2, *0, ...",
       "\"...\" is used out of functions"},
      {"new C(1)", kFn, {u"C"}, [](Trees &t) {
         tRXSExpressionNode *n = t.Call(t.Id(u"C"), {t.Int(1)});
         n->Kind = T_NEW;
         t.Statement(n, 1);
       },
       "const %2, *0; new %1, %-3, args 1 %2", ""},
      {"[] builds an empty Array", kTop, {},
       [](Trees &t) {
         tRXSExpressionNode *a = t.Node(T_INLINE_ARRAY);
         a->AddChild(t.Un(T_ARRAY_ELEMENT, nullptr));
         t.Statement(a);
       },
       "global %1; gpd %2, %1, *0; new %1, %2, args 0; const %2, *1", ""},
      {"[,] builds two voids", kTop, {},
       [](Trees &t) {
         tRXSExpressionNode *a = t.Node(T_INLINE_ARRAY);
         a->AddChild(t.Un(T_ARRAY_ELEMENT, nullptr));
         a->AddChild(t.Un(T_ARRAY_ELEMENT, nullptr));
         t.Statement(a);
       },
       "global %1; gpd %2, %1, *0; new %1, %2, args 0; const %2, *1; spis %1, %2, %0; inc %2; spis %1, %2, %0; "
       "inc %2",
       ""},
      {"%[k, v] builds a Dictionary", kFn, {u"k", u"v"},
       [](Trees &t) {
         tRXSExpressionNode *d = t.Node(T_INLINE_DICTIONARY);
         d->AddChild(t.Bin(T_DICTIONARY_ELEMENT, t.Id(u"k"), t.Id(u"v")));
         t.Statement(d, 1);
       },
       "global %1; gpd %2, %1, *0; new %1, %2, args 0; spis %1, %-3, %-4", ""},
      {"a regular expression is made and compiled each time", kTop, {},
       [](Trees &t) {
         tRXSExpressionNode *r = t.Node(T_REGEXP);
         r->SetValue(tRXSVariant::FromText(u"//g/ab"));
         t.Statement(r, 1);
       },
       "global %1; gpd %2, %1, *0; const %3, *1; new %1, %2, args 0; calld %0, %1, *2, args 1 %3", ""},
      {"typeof o.m asks the member", kFn, {u"o"},
       [](Trees &t) { t.Statement(t.Un(T_TYPEOF, t.Dot(t.Id(u"o"), u"m")), 1); }, "typeofd %1, %-3, *0", ""},
      {"a constant cannot be assigned", kFn, {u"x"},
       [](Trees &t) { t.Statement(t.Bin(T_EQUAL, t.Int(1), t.Id(u"x"))); }, "",
       "This expression cannot be used as a lvalue"},
      // Refused, and its operands not written (the compile fails either way).
      {"a swap has no value", kFn, {u"a", u"b"},
       [](Trees &t) { t.Statement(t.Bin(T_SWAP, t.Id(u"a"), t.Id(u"b")), 1); }, "",
       "Cannot get the value of this expression"},
      {"super outside a class", kFn, {}, [](Trees &t) { t.Statement(t.Node(T_SUPER), 1); }, "",
       "Super class does not exist or cannot specify the super class"},
  };
  for (const Row &row : rows) {
    std::string code;
    std::string error = Build(row.kind, row.locals, [&](Trees &t) {
      row.body(t);
      code = Joined(CodeLines(t.C(), false));
    });
    EXPECT_EQ(code, row.code) << row.name;
    EXPECT_EQ(error, row.error) << row.name;
  }
}

TEST_F(ExpressionCode, ConditionsLeaveTheirValueInTheFlag) {
  struct Condition {
    const char *name;
    int32_t kind;  // of a comparison of the locals a and b
    bool negated;
    const char *code;
  };
  const Condition rows[] = {
      {"if (a < b)", T_LESS, false, "clt %-3, %-4; jnf @5"},
      {"if (a <= b)", T_LESS_EQUAL, false,
       "clt %-3, %-4; jf @19; cgt %-3, %-4; nf; jnf @19; cdeq %-3, %-3; jnf @19; cdeq %-4, %-4; jnf @21"},
      {"if (!(a > b)) is true for NaN", T_GREATER, true, "cgt %-3, %-4; jf @5"},
      {"if (a != b)", T_NOT_EQUAL, false, "ceq %-3, %-4; jf @5"},
      {"if (!(a < b)) turns the jump round", T_LESS, true, "clt %-3, %-4; jf @5"},
      {"if (!(a >= b))", T_GREATER_EQUAL, true,
       "cgt %-3, %-4; jf @19; clt %-3, %-4; nf; jnf @19; cdeq %-3, %-3; jnf @19; cdeq %-4, %-4; jf @21"},
  };
  for (const Condition &row : rows) {
    std::string code;
    Build(kContextFunction, {u"a", u"b"}, [&](Trees &t) {
      tRXSExpressionNode *cond = t.Bin(row.kind, t.Id(u"a"), t.Id(u"b"));
      if (row.negated) cond = t.Un(T_EXCLAMATION, cond);
      t.C().PushNest(tRXSNestRecord::kIf);
      t.C().EnterIf(cond);
      t.C().LeaveIf();
      code = Joined(CodeLines(t.C(), false));
    });
    EXPECT_EQ(code, row.code) << row.name;
  }
  // An assignment as a condition is compiled, with a warning.
  std::string error = Build(kContextFunction, {u"a", u"b"}, [](Trees &t) {
    t.C().PushNest(tRXSNestRecord::kIf);
    t.C().EnterIf(t.Bin(T_EQUAL, t.Id(u"a"), t.Id(u"b")));
    t.C().LeaveIf();
  });
  EXPECT_EQ(error, "");
  ASSERT_EQ(Console.Lines.size(), 1u);
  EXPECT_EQ(Console.Lines[0].rfind("Warning: Substitution in boolean context", 0), 0u) << Console.Lines[0];
}

// x + x + ... with n terms: a left-deep tree of n - 1 additions.
tRXSExpressionNode *Sum(Trees &t, int n) {
  tRXSExpressionNode *e = t.Id(u"x");
  for (int i = 1; i < n; ++i) e = t.Bin(T_PLUS, e, t.Id(u"x"));
  return e;
}

TEST_F(ExpressionCode, TreesNestedTooDeeplyAreRefused) {
  std::string code;
  EXPECT_EQ(Build(kContextFunction, {u"x"}, [&](Trees &t) { t.Statement(Sum(t, 200), 1); }), "");
  std::string error = Build(kContextFunction, {u"x"}, [&](Trees &t) {
    t.Statement(Sum(t, 300), 1);
    code = Joined(CodeLines(t.C(), false));
  });
  EXPECT_EQ(error, "Syntax error (expression nested too deeply)");
  EXPECT_EQ(code, "") << "nothing is generated for the refused tree";
  // Reported once, and the next statement is generated again.
  EXPECT_EQ(Console.Lines.size(), 1u);
  Build(kContextFunction, {u"x"}, [&](Trees &t) {
    t.Statement(Sum(t, 300), 1);
    t.Statement(t.Bin(T_EQUAL, t.Id(u"x"), t.Int(1)));
    code = Joined(CodeLines(t.C(), false));
  });
  EXPECT_EQ(code, "const %1, *0; cp %-3, %1");
}

}  // namespace

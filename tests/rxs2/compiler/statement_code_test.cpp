/*
 * Calls the emitter's statement methods by hand, with no source text parsed, and compares the
 * listing of what they emit with one written in a table. A row's body has to make its calls in
 * nesting order, enter, inner statements, leave, because later calls fill in the jumps of earlier
 * ones. One loop at the end builds the rows and checks listing and error text. In the listings @n
 * is a position in code words, %n a register and *n a constant.
 */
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

class StatementCode : public rxs2test::CodeWorld {};

struct Row {
  const char *name;
  int32_t kind;
  // Locals take registers downward from %-3 in the order given: with a and b, a is %-3 and b is
  // %-4.
  std::vector<std::u16string> locals;
  std::function<void(Trees &)> body;
  const char *code;
  const char *error;
};

// Pushes the record before anything is emitted, so LoopStart is the position of the test. In the
// first row that is 0: test and exit jump fill words 0 to 3, the continue's jump 4 and 5, the
// closing jump 6 and 7, and the exit jump then gets its target, 8.
void While(Trees &t, tRXSExpressionNode *condition, const std::function<void()> &body) {
  t.C().PushNest(tRXSNestRecord::kWhile).LoopStart = t.C().CodeLength();
  t.C().EmitWhileCondition(condition, false);
  body();
  t.C().LeaveWhile(false);
}

TEST_F(StatementCode, StatementsPlaceTheirJumps) {
  const int32_t kFn = kContextFunction, kTop = kContextTopLevel;
  const std::vector<Row> rows = {
      {"continue in a while goes back to the test", kFn, {u"a"},
       [](Trees &t) { While(t, t.Id(u"a"), [&] { t.C().EmitContinue(); }); }, "tt %-3; jnf @8; jmp @0; jmp @0", ""},
      {"break in try in a loop leaves the try first", kFn, {u"a"},
       [](Trees &t) {
         While(t, t.Id(u"a"), [&] {
           t.C().EnterTry();
           t.C().EmitBreak();
           t.C().EnterCatch(nullptr);
           t.C().LeaveCatch();
         });
       },
       "tt %-3; jnf @15; entry @13, %1; extry; jmp @15; extry; jmp @13; jmp @0", ""},
      {"return in two tries leaves both", kFn, {},
       [](Trees &t) {
         t.C().EnterTry();
         t.C().EnterTry();
         // No catch is entered, so the two entries keep targets equal to their own positions, 0
         // and 3. What counts here is one extry for each open try before ret.
         t.C().EmitReturn(nullptr);
       },
       "entry @0, %1; entry @3, %1; srv %0; extry; extry; ret", ""},
      {"return in a catch leaves nothing", kFn, {},
       [](Trees &t) {
         t.C().EnterTry();
         t.C().EnterCatch(nullptr);
         t.C().EmitReturn(nullptr);
         t.C().LeaveCatch();
       },
       "entry @6, %1; extry; jmp @9; srv %0; ret", ""},
      {"a catch variable takes the exception register", kFn, {},
       [](Trees &t) {
         t.C().EnterTry();
         t.C().EnterCatch(u"e");
         t.C().LeaveCatch();
       },
       "entry @6, %1; extry; jmp @9; cp %-3, %1", ""},
      {"continue in a for runs the update", kFn, {u"i"},
       [](Trees &t) {
         t.C().PushNest(tRXSNestRecord::kFor);
         t.C().OpenBlock();
         t.C().EmitForCondition(nullptr);
         // Must be set before LeaveFor, which emits it at the loop's end. The continue's jump is
         // aimed there, at 2, and not at the test.
         t.C().NestStack.back().UpdateNode = t.Un(T_POST_INCREMENT, t.Id(u"i"));
         t.C().EmitContinue();
         t.C().LeaveFor();
       },
       "jmp @2; inc %-3; jmp @0", ""},
      {"do-while tests at the end", kFn, {u"a"},
       [](Trees &t) {
         t.C().PushNest(tRXSNestRecord::kDoWhile).LoopStart = t.C().CodeLength();
         t.C().EmitContinue();
         t.C().EmitWhileCondition(t.Id(u"a"), true);
         t.C().LeaveWhile(true);
       },
       "jmp @2; tt %-3; jf @0", ""},
      {"if else", kFn, {u"a", u"b"},
       [](Trees &t) {
         t.C().PushNest(tRXSNestRecord::kIf);
         t.C().EnterIf(t.Id(u"a"));
         t.Statement(t.Un(T_INCREMENT, t.Id(u"b")));
         t.C().LeaveIf();
         t.C().EnterElse();
         t.Statement(t.Un(T_DECREMENT, t.Id(u"b")));
         t.C().LeaveElse();
       },
       "tt %-3; jnf @8; inc %-4; jmp @10; dec %-4", ""},
      {"a default-only switch runs its body after the tests", kFn, {u"a", u"x"},
       [](Trees &t) {
         t.C().EnterSwitch(t.Id(u"a"));
         t.C().OpenBlock();
         // A null case is the default. Its body at 5 is passed over by jmp @13; there, with the
         // tests done, jmp @5 enters it, and the body's own jmp @15 leaves the switch.
         t.C().EmitCase(nullptr);
         t.Statement(t.Bin(T_EQUAL, t.Id(u"x"), t.Int(1)));
         t.C().LeaveBlock();
         t.C().LeaveSwitch();
         EXPECT_EQ(t.C().FirstTempRegister, 1);
       },
       "cp %1, %-3; jmp @13; const %2, *0; cp %-4, %2; jmp @15; jmp @5", ""},
      {"cases test in order and bodies fall through", kFn, {u"a"},
       [](Trees &t) {
         t.C().EnterSwitch(t.Id(u"a"));
         t.C().OpenBlock();
         t.C().EmitCase(t.Int(1));
         t.C().EmitBreak();
         // The second case first closes the first body with jmp @23, which hops over the second
         // test at 15 to the second body: that is the fall-through.
         t.C().EmitCase(t.Int(2));
         t.C().LeaveBlock();
         t.C().LeaveSwitch();
       },
       "cp %1, %-3; const %2, *0; ceq %1, %2; jnf @15; jmp @25; jmp @23; const %2, *1; ceq %1, %2; jnf @25; "
       "jmp @25",
       ""},
      {"a case in an inner block", kFn, {u"a"},
       [](Trees &t) {
         t.C().EnterSwitch(t.Id(u"a"));
         t.C().OpenBlock();
         t.C().OpenBlock();
         t.C().EmitCase(t.Int(1));
       },
       "cp %1, %-3", "Cannot place \"case\" here"},
      {"a with inside a switch takes the next register", kFn, {u"a", u"o"},
       [](Trees &t) {
         t.C().EnterSwitch(t.Id(u"a"));
         t.C().EnterWith(t.Id(u"o"));
         t.Statement(t.Un(T_WITH_DOT, t.Str(u"m")), 1);
         EXPECT_EQ(t.C().MaxTempRegister, 3);
       },
       "cp %1, %-3; cp %2, %-4; gpd %3, %2, *0", ""},
      {"var at the top level is a member of this", kTop, {},
       [](Trees &t) { t.C().DeclareVariable(u"v", 0); }, "spds %-1, *0, %0", ""},
      {"var in a function is a local; the same name again reuses it", kFn, {},
       [](Trees &t) {
         t.C().DeclareVariable(u"v", 0);
         t.C().DeclareVariable(u"w", t.Statement(t.Int(5), 1));
         // v already has %-3, so it is cleared there and no %-5 is taken.
         t.C().DeclareVariable(u"v", 0);
       },
       "cl %-3; const %1, *0; cp %-4, %1; cl %-3", ""},
      {"break outside a loop", kFn, {}, [](Trees &t) { t.C().EmitBreak(); }, "",
       "Cannot place \"break\" or \"continue\" here"},
      {"a closing brace with no block open", kFn, {},
       [](Trees &t) {
         t.C().LeaveBlock();
         t.C().LeaveBlock();
       },
       "", "Syntax error (statement nesting)"},
  };
  for (const Row &row : rows) {
    std::string code;
    std::string error = Build(row.kind, row.locals, [&](Trees &t) {
      row.body(t);
      // Read inside the build, once the body is through. The row with the misplaced case expects
      // both a listing and an error, so an error must not cut the body short.
      code = Joined(CodeLines(t.C(), false));
    });
    EXPECT_EQ(code, row.code) << row.name;
    EXPECT_EQ(error, row.error) << row.name;
  }
}

}  // namespace

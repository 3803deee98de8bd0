#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_test_support.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/vm/rxs_code_checker.h"

using namespace RXS;
using rxs2test::Joined;
using rxs2test::CodeLines;
using rxs2test::Trees;

namespace {

class FinishCode : public rxs2test::CodeWorld {};

// The listing of a context once finished, its jumps read as byte distances; the code must
// be fit to run unchecked.
std::string Finished(const tRXSInterCodeContext &c) {
  std::string listing = Joined(CodeLines(c, true));
  EXPECT_EQ(CheckFinishedCode(c), "") << listing;
  return listing;
}

TEST_F(FinishCode, AnEmptyFunctionOnlyReturns) {
  Build(kContextTopLevel, {}, [](Trees &t) {
    tRXSInterCodeContext *f = t.Open(u"f", kContextFunction);
    f->AddRef();
    t.C().OpenBlock();
    t.C().LeaveBlock();
    t.Close();
    EXPECT_EQ(Finished(*f), "srv %0; ret");
    EXPECT_LE(f->SourcePairs.size(), 1u);
    EXPECT_TRUE(f->NestStack.empty());
    EXPECT_TRUE(f->OwnedNodes.empty());
    EXPECT_EQ(f->VariableCount, 0);
    f->Release();
  });
}

TEST_F(FinishCode, TopLevelDeclarationsAreRegisteredBeforeTheFirstStatement) {
  std::string body, finished;
  Build(kContextTopLevel, {}, [&](Trees &t) {
    // while (a) f(); ... function f() {} ... class C {} at the end.
    t.C().PushNest(tRXSNestRecord::kWhile).LoopStart = t.C().CodeLength();
    t.C().EmitWhileCondition(t.Id(u"a"), false);
    t.Statement(t.Call(t.Id(u"f"), {}));
    t.C().LeaveWhile(false);
    body = Joined(CodeLines(t.C(), false));
    t.Open(u"f", kContextFunction);
    t.C().OpenBlock();
    t.C().LeaveBlock();
    t.Close();
    t.Open(u"C", kContextClass);
    t.Close();
    tRXSInterCodeContext &top = t.C();
    top.FinishCode();
    finished = Finished(top);
    EXPECT_EQ(top.MaxTempRegister, 1);
    EXPECT_TRUE(top.MemberRegistrations.empty());
    EXPECT_TRUE(top.JumpPositions.empty());
    // The registered objects are the finished contexts themselves.
    ASSERT_EQ(top.ConstantCount(), 5);
    for (int i : {2, 3}) {
      EXPECT_EQ(top.ConstantAt(i).Type(), tRXSVariant::kObject);
      EXPECT_EQ(top.ConstantAt(i).Context(), nullptr) << "called on whatever this its caller gives";
    }
  });
  EXPECT_EQ(body, "gpd %1, %-2, *0; tt %1; jnf @15; calld %0, %-2, *1, args 0; jmp @0");
  // 10 words for the function (bound to this), 7 for the class, then cl: the body moves by
  // 19 and its loop still starts at its test.
  EXPECT_EQ(finished,
            "const %1, *2; chgthis %1, %-1; spds %-1, *1, %1; const %1, *3; spds %-1, *4, %1; cl %1; "
            "gpd %1, %-2, *0; tt %1; jnf @34; calld %0, %-2, *1, args 0; jmp @19; srv %0; ret");
}

TEST_F(FinishCode, JumpsAreThreadedThroughJumpsThatTakeTheSameWay) {
  struct Row {
    const char *name;
    // (opcode, target) per jump, laid out two words each from index 0, then two nops.
    std::vector<std::pair<int32_t, int32_t>> jumps;
    const char *finished;
  };
  const Row rows[] = {
      {"jf onto jnf steps past it", {{VM_JF, 2}, {VM_JNF, 6}}, "jf @4; jnf @6; nop; nop; srv %0; ret"},
      {"jf onto jf onto jmp", {{VM_JF, 2}, {VM_JF, 4}, {VM_JMP, 7}},
       "jf @7; jf @7; jmp @7; nop; nop; srv %0; ret"},
      {"jnf onto jf steps past, then follows the jmp", {{VM_JNF, 2}, {VM_JF, 6}, {VM_JMP, 7}},
       "jnf @7; jf @6; jmp @7; nop; nop; srv %0; ret"},
      {"jmp does not follow a conditional jump", {{VM_JMP, 2}, {VM_JF, 6}}, "jmp @2; jf @6; nop; nop; srv %0; ret"},
      {"a ring of jumps stops where it began", {{VM_JMP, 2}, {VM_JMP, 4}, {VM_JMP, 0}},
       "jmp @0; jmp @0; jmp @0; nop; nop; srv %0; ret"},
      {"a jump onto itself", {{VM_JF, 2}, {VM_JMP, 2}}, "jf @2; jmp @2; nop; nop; srv %0; ret"},
  };
  for (const Row &row : rows) {
    std::string got;
    Build(kContextFunction, {}, [&](Trees &t) {
      tRXSInterCodeContext &c = t.C();
      for (const auto &[opcode, target] : row.jumps) {
        int32_t at = c.EmitJump(opcode, -1);
        c.CodeWords[size_t(at) + 1] = target - at;
      }
      c.EmitWord(VM_NOP, -1);
      c.EmitWord(VM_NOP, -1);
      c.LeaveBlock();
      c.FinishCode();
      got = Finished(c);
    });
    EXPECT_EQ(got, row.finished) << row.name;
  }
}

TEST_F(FinishCode, AnEndlessForWithContinueFinishes) {
  std::string got;
  Build(kContextFunction, {}, [&](Trees &t) {
    tRXSInterCodeContext &c = t.C();
    c.PushNest(tRXSNestRecord::kFor);
    c.OpenBlock();
    c.EmitForCondition(nullptr);
    c.EmitContinue();
    c.LeaveFor();
    c.LeaveBlock();
    c.FinishCode();
    got = Finished(c);
  });
  EXPECT_EQ(got, "jmp @0; jmp @0; srv %0; ret");
}

TEST_F(FinishCode, ClassesCallTheirSuperClassesAndKeepAProxyOfThem) {
  std::string classCode, proxyCode, methodError;
  std::vector<int32_t> routines;
  Build(kContextTopLevel, {}, [&](Trees &t) {
    tRXSInterCodeContext *c = t.Open(u"C", kContextClass);
    c->AddRef();
    c->AddSuperClass(t.Id(u"A"), true);
    t.C().OpenBlock();
    // super in a method of a class with one super class is that class, read globally.
    t.Open(u"m", kContextFunction);
    t.C().OpenBlock();
    t.Statement(t.Node(T_SUPER), 1);
    EXPECT_EQ(Joined(CodeLines(t.C(), false)), "global %1; gpd %2, %1, *0");
    t.C().LeaveBlock();
    t.Close();
    t.C().LeaveBlock();
    tRXSInterCodeContext *proxy = c->SuperClassProxy;
    proxy->AddRef();
    t.Close();
    classCode = Finished(*c);
    proxyCode = Finished(*proxy);
    routines = proxy->SuperClassRoutines;
    EXPECT_EQ(c->SuperClassNode, nullptr);
    // The method is a member of the class object.
    tRXSVariant member;
    EXPECT_EQ(c->PropGet(kMemberIgnorePropertyHandlers, u"m", nullptr, &member, c), Ok);
    EXPECT_EQ(member.Type(), tRXSVariant::kObject);
    proxy->Release();
    c->Release();
  });
  EXPECT_EQ(classCode,
            "const %1, *0; addci %-1, %1; cl %1; gpd %1, %-2, *1; chgthis %1, %-1; call %0, %1, args 0; regmember; "
            "srv %0; ret");
  EXPECT_EQ(proxyCode, "gpd %1, %-2, *0; srv %1; ret");
  EXPECT_EQ(routines, std::vector<int32_t>{0});

  // With two super classes both are called in order, and super names neither.
  std::string error = Build(kContextTopLevel, {}, [&](Trees &t) {
    tRXSInterCodeContext *c = t.Open(u"D", kContextClass);
    c->AddRef();
    c->AddSuperClass(t.Id(u"A"), false);
    c->AddSuperClass(t.Id(u"B"), false);
    EXPECT_EQ(c->RegistrationPoint, c->CodeLength());
    t.Open(u"m", kContextFunction);
    t.C().OpenBlock();
    t.Statement(t.Node(T_SUPER), 1);
    t.C().LeaveBlock();
    t.Close();
    tRXSInterCodeContext *proxy = c->SuperClassProxy;
    proxy->AddRef();
    t.Close();
    classCode = Finished(*c);
    proxyCode = Finished(*proxy);
    routines = proxy->SuperClassRoutines;
    proxy->Release();
    c->Release();
  });
  EXPECT_EQ(error, "Super class does not exist or cannot specify the super class");
  EXPECT_EQ(classCode,
            "const %1, *0; addci %-1, %1; cl %1; gpd %1, %-2, *1; chgthis %1, %-1; call %0, %1, args 0; "
            "gpd %1, %-2, *2; chgthis %1, %-1; call %0, %1, args 0; regmember; srv %0; ret");
  EXPECT_EQ(proxyCode, "gpd %1, %-2, *0; srv %1; ret; gpd %1, %-2, *1; srv %1; ret");
  EXPECT_EQ(routines, (std::vector<int32_t>{0, 7}));
}

TEST_F(FinishCode, ArgumentsTakeTheirDefaultOnlyWhenVoid) {
  std::string got;
  Build(kContextTopLevel, {}, [&](Trees &t) {
    t.Open(u"f", kContextFunction);
    t.C().OpenBlock();
    t.C().DeclareArgument(u"a", nullptr);
    t.C().DeclareArgument(u"b", t.Int(5));
    EXPECT_EQ(t.C().ArgumentCount, 2);
    got = Joined(CodeLines(t.C(), false));
  });
  EXPECT_EQ(got, "cdeq %-4, %0; jnf @11; const %1, *0; cp %-4, %1");
}

TEST_F(FinishCode, InnerFunctionsAreLocalsAndMembersOfTheirFunction) {
  Build(kContextTopLevel, {}, [](Trees &t) {
    tRXSInterCodeContext *outer = t.Open(u"outer", kContextFunction);
    t.C().OpenBlock();
    tRXSInterCodeContext *inner = t.Open(u"inner", kContextFunction);
    t.C().OpenBlock();
    t.C().LeaveBlock();
    t.Close();
    EXPECT_EQ(Joined(CodeLines(*outer, false)), "const %1, *0; cp %-3, %1");
    EXPECT_EQ(outer->ConstantAt(0).Object(), inner);
    // Called by name, it is the local.
    t.Statement(t.Call(t.Id(u"inner"), {}));
    EXPECT_EQ(Joined(CodeLines(*outer, false)), "const %1, *0; cp %-3, %1; call %0, %-3, args 0");
    tRXSVariant member;
    EXPECT_EQ(outer->PropGet(kMemberIgnorePropertyHandlers, u"inner", nullptr, &member, outer), Ok);
    EXPECT_EQ(member.Object(), inner);
    t.C().LeaveBlock();
    t.Close();
    EXPECT_EQ(outer->VariableCount, 1);
  });
}

TEST_F(FinishCode, PropertyHandlersAreLinkedAndThePropertyIsBoundToThis) {
  std::string top;
  Build(kContextTopLevel, {}, [&](Trees &t) {
    tRXSInterCodeContext *p = t.Open(u"p", kContextProperty);
    tRXSInterCodeContext *getter = t.Open(u"(getter)", kContextPropertyGetter);
    t.Close();
    tRXSInterCodeContext *setter = t.Open(u"(setter)", kContextPropertySetter);
    t.C().OpenBlock();
    t.C().Scopes.Declare(u"v");
    t.C().ArgumentCount = 1;
    t.C().LeaveBlock();
    t.Close();
    EXPECT_EQ(p->PropertyGetter, getter);
    EXPECT_EQ(p->PropertySetter, setter);
    EXPECT_EQ(setter->VariableCount, 1);
    t.Close();
    EXPECT_TRUE(p->CodeWords.empty()) << "a property holds no code";
    t.C().FinishCode();
    top = Finished(t.C());
  });
  EXPECT_EQ(top, "const %1, *0; chgthis %1, %-1; spds %-1, *1, %1; cl %1; srv %0; ret");
}

TEST_F(FinishCode, TheCheckerFindsCodeTheMachineMustNotRun) {
  struct Row {
    const char *name;
    std::vector<int32_t> code;
    const char *fault;
  };
  const Row rows[] = {
      {"sound", {VM_CP, RegisterWord(1), RegisterWord(-3), VM_JMP, -12, VM_RET}, ""},
      {"an unknown opcode", {VM_NOP, 128}, "1: no whole instruction (word 128)"},
      {"cut short", {VM_NOP, VM_CP, RegisterWord(1)}, "1: no whole instruction (word 2)"},
      {"a temporary past the frame", {VM_CL, RegisterWord(2)}, "0: register %2 outside the frame %-3..%1"},
      {"a local past the frame", {VM_CL, RegisterWord(-4)}, "0: register %-4 outside the frame %-3..%1"},
      {"an unscaled register", {VM_CL, 7}, "0: register word 7 is no multiple of 20"},
      {"a constant past the data area", {VM_CONST, RegisterWord(1), DataWord(1)},
       "0: constant *1 outside the data area of 1"},
      {"a call argument past the frame", {VM_CALL, 0, RegisterWord(1), 1, RegisterWord(5)},
       "0: argument: register %5 outside the frame %-3..%1"},
      {"a jump into an instruction", {VM_JMP, 12, VM_CP, RegisterWord(1), RegisterWord(1)},
       "0: jump to 3, no instruction start"},
      {"a jump past the end", {VM_JMP, 8}, "0: jump to 2, no instruction start"},
  };
  Build(kContextFunction, {u"a"}, [&](Trees &t) {
    tRXSInterCodeContext &c = t.C();
    c.LeaveBlock();
    c.FinishCode();  // one local, %1 the highest temporary once the frame is set below
    c.MaxTempRegister = 1;
    c.Constants.assign(1, tRXSVariant::FromInteger(1));
    for (const Row &row : rows) {
      c.CodeWords = row.code;
      EXPECT_EQ(CheckFinishedCode(c), row.fault) << row.name;
    }
  });
}

}  // namespace

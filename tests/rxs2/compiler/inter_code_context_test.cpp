#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compiler_test_support.h"
#include "rxs2/compiler/rxs_compile_diagnostics.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/vm/rxs_code_format.h"

using namespace RXS;
using rxs2test::U8;

namespace {

class InterCodeContext : public rxs2test::CompilerWorld {};

tRXSInterCodeContext *Current(tRXSScriptBlock *block) {
  return static_cast<tRXSInterCodeContext *>(block->CurrentContext());
}

TEST_F(InterCodeContext, ConstantsAreReusedOnlyWhenEqualAndRecent) {
  CompileWith(u"x", u"a", [](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    tRXSInterCodeContext *c = Current(block);
    // 0.0, -0.0, 1, 1.0 and '1' are five constants; each again is found.
    const tRXSVariant five[] = {tRXSVariant::FromReal(0.0), tRXSVariant::FromReal(-0.0), tRXSVariant::FromInteger(1),
                                tRXSVariant::FromReal(1.0), tRXSVariant::FromText(u"1")};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c->AddConstant(five[i]), i);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c->AddConstant(five[i]), i);
    tRXSVariant nan = tRXSVariant::FromReal(std::nan(""));
    EXPECT_EQ(c->AddConstant(nan), 5);
    EXPECT_EQ(c->AddConstant(nan), 5) << "the identical NaN matches";
    tRXSVariant global;
    global.SetObject(block->Owner()->GetGlobal(), nullptr);
    EXPECT_EQ(c->AddConstant(global), 6);
    EXPECT_EQ(c->AddConstant(global), 6);
    tRXSVariant bound;
    bound.SetObject(block->Owner()->GetGlobal(), block->Owner()->GetGlobal());
    EXPECT_EQ(c->AddConstant(bound), 7) << "another context is another constant";

    // A name is found again while at most 20 newer constants stand after it.
    int32_t name = c->AddConstant(tRXSVariant::FromText(u"member"));
    for (int i = 0; i < 19; ++i) c->AddConstant(tRXSVariant::FromInteger(100 + i));
    EXPECT_EQ(c->AddConstant(tRXSVariant::FromText(u"member")), name);
    c->AddConstant(tRXSVariant::FromInteger(1000));
    int32_t again = c->AddConstant(tRXSVariant::FromText(u"member"));
    EXPECT_EQ(again, c->ConstantCount() - 1);
    EXPECT_NE(again, name);
    // Strings are interned: every copy of a name shares one record.
    EXPECT_EQ(c->ConstantAt(name).StringRecord(), c->ConstantAt(again).StringRecord());
    block->EndContext();
  });
}

TEST_F(InterCodeContext, SourcePairsRecordOnlyNewPositions) {
  CompileWith(u"x", u"a", [](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    tRXSInterCodeContext *c = Current(block);
    EXPECT_EQ(c->CodePositionToSourcePosition(5), 0) << "no table";
    c->EmitWord(VM_NOP, 7);
    EXPECT_EQ(c->CodePositionToSourcePosition(0), 7);
    EXPECT_EQ(c->CodePositionToSourcePosition(100), 7) << "a single pair answers for every code index";
    c->EmitWord(VM_CL, 7);
    c->EmitWord(RegisterWord(1), -1);
    c->EmitWord(VM_NOP, 12);
    c->EmitWord(VM_NOP, 7);
    ASSERT_EQ(c->SourcePairs.size(), 3u);
    EXPECT_EQ(c->SourcePairs[1].CodePosition, 3);
    EXPECT_EQ(c->CodePositionToSourcePosition(2), 7);
    EXPECT_EQ(c->CodePositionToSourcePosition(3), 12);
    EXPECT_EQ(c->CodePositionToSourcePosition(4), 7);
    EXPECT_EQ(c->CodeLength(), 5);
    c->AddJumpPosition();
    EXPECT_EQ(c->JumpPositions, std::vector<int32_t>{5});
    block->EndContext();
  });
}

TEST_F(InterCodeContext, AClassStartsWithItsHeader) {
  CompileWith(u"x", u"class A {}", [](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    for (const char16_t *name : {u"A", static_cast<const char16_t *>(nullptr)}) {
      block->BeginContext(name, kContextClass);
      tRXSInterCodeContext *c = Current(block);
      const std::vector<int32_t> header = {VM_CONST, RegisterWord(1), DataWord(0), VM_ADDCI,
                                           RegisterWord(-1), RegisterWord(1), VM_CL, RegisterWord(1)};
      EXPECT_EQ(c->CodeWords, header);
      EXPECT_EQ(c->RegistrationPoint, 8);
      EXPECT_EQ(c->MaxTempRegister, 1);
      ASSERT_EQ(c->ConstantCount(), 1);
      EXPECT_EQ(c->ConstantAt(0).Type(), tRXSVariant::kString);
      EXPECT_EQ(U8(c->ConstantAt(0).AsStringValue()), name ? "A" : "");
      block->EndContext();
    }
    block->EndContext();
  });
}

TEST_F(InterCodeContext, InnerContextsHoldTheirBlockUntilReleased) {
  std::vector<std::string> events;
  CompileWith(u"x", u"a", [&](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    auto *top = Current(block);
    EXPECT_EQ(top->ReservedRegisterCount, 2);
    int32_t before = block->RefCount();
    block->BeginContext(u"p", kContextProperty);
    auto *property = Current(block);
    EXPECT_EQ(property->ReservedRegisterCount, 0);
    EXPECT_EQ(block->RefCount(), before + 1);
    // A property holds its handlers; the handlers hold the block too.
    property->PropertyGetter = static_cast<tRXSInterCodeContext *>(block->BeginContext(u"(getter)", kContextPropertyGetter));
    property->PropertyGetter->AddRef();
    block->EndContext();
    EXPECT_EQ(block->RefCount(), before + 2);
    EXPECT_EQ(block->ContextCount(), 3u);
    tRXSVariant keep;
    keep.SetObject(property, nullptr);
    top->AddConstant(keep);  // the top level keeps its property, as compiled code does
    keep.Clear();
    block->EndContext();
    EXPECT_EQ(property->PropSetByString(0, nullptr, nullptr, nullptr), NotImplemented);
    block->EndContext();
    EXPECT_EQ(block->RefCount(), before + 2);
  });
  // The block went with its last holder: ASan sees anything left behind or freed twice.
}

TEST_F(InterCodeContext, ABlockWithErrorsLetsGoOfEveryContext) {
  // A declaration whose head went wrong leaves its context open; the top level keeps a
  // function that holds the block. Nothing may stay behind.
  std::string error = CompileWith(u"x", u"function f(", [](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    auto *top = Current(block);
    block->BeginContext(u"f", kContextFunction);
    tRXSVariant keep;
    keep.SetObject(block->CurrentContext(), nullptr);
    top->AddConstant(keep);
    block->BeginContext(u"g", kContextFunction);  // left open
    ReportCompileError(tRXSString(u"syntax error"), block, 10);
  });
  EXPECT_EQ(error, "Syntax error (syntax error)");
  EXPECT_TRUE(Engine->Blocks().empty());
}

TEST_F(InterCodeContext, PositionDescriptionsNameTheBlockLineKindAndName) {
  std::u16string text;
  for (int i = 1; i < 12; ++i) text += u"\n";
  text += u"function f() {}\n";
  std::vector<std::string> got;
  CompileWith(u"x", text.c_str(), [&](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    auto *top = Current(block);
    top->EmitWord(VM_NOP, 0);
    block->BeginContext(u"f", kContextFunction);
    auto *f = Current(block);
    f->EmitWord(VM_RET, 11);
    got.push_back(U8(f->GetPositionDescription(0)));
    block->BeginContext(u"size", kContextProperty);
    auto *property = Current(block);
    block->BeginContext(u"(getter)", kContextPropertyGetter);
    got.push_back(U8(Current(block)->GetPositionText(0)));
    block->EndContext();
    block->EndContext();
    (void)property;
    block->BeginContext(u"(anonymous)", 42);
    got.push_back(U8(Current(block)->GetPositionDescription(0)));
    block->EndContext();
    block->EndContext();
    got.push_back(U8(top->GetPositionDescription(0)));
    block->EndContext();
  });
  const std::vector<std::string> want = {"x(12)[(function) f]", "x(1)[(property getter) size]",
                                         "x(1)[(unknown) (anonymous)]", "x(1)[(top level script) global]"};
  EXPECT_EQ(got, want);
}

TEST_F(InterCodeContext, LineStartCodePositionIsTheFirstCodeOfTheLine) {
  CompileWith(u"x", u"a;\nb; c;\nd;", [](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    auto *c = Current(block);
    EXPECT_EQ(c->FindLineStartCodePosition(3), 0) << "no pairs";
    c->EmitWord(VM_NOP, 0);   // line 1
    c->EmitWord(VM_NOP, 3);   // line 2, b
    c->EmitWord(VM_NOP, 6);   // line 2, c
    c->EmitWord(VM_NOP, 9);   // line 3
    c->EmitWord(VM_NOP, 4);   // line 2 again, later in the code
    EXPECT_EQ(c->FindLineStartCodePosition(2), 1);
    EXPECT_EQ(c->FindLineStartCodePosition(3), 3);
    EXPECT_EQ(c->FindLineStartCodePosition(0), 0);
    block->EndContext();
  });
}

TEST_F(InterCodeContext, CompileErrorsAreCountedPrintedAndTheFirstRaised) {
  std::string error = CompileWith(u"x", u"a\nb\nc", [](tRXSScriptBlock *block) {
    ReportCompileError(tRXSString(u"first"), block, 2);
    ReportCompileError(tRXSString(u"syntax error, unexpected )"), block, 4);
    EXPECT_EQ(block->ErrorCount(), 2);
  });
  EXPECT_EQ(error, "first");
  const std::vector<std::string> want = {"first at line 2", "Syntax error (syntax error, unexpected )) at line 3"};
  EXPECT_EQ(Console.Lines, want);

  Console.Lines.clear();
  error = CompileWith(u"x", u"a", [](tRXSScriptBlock *block) {
    ReportCompileError(tRXSString(u"syntax error"), block, -1);
  });
  EXPECT_EQ(error, "Syntax error (syntax error)");
  EXPECT_EQ(Console.Lines, std::vector<std::string>{"Syntax error (syntax error) at line 1"});
}

TEST_F(InterCodeContext, WarningsArePrintedAndCountNothing) {
  CompileWith(u"x", u"a\nif (a = b) c;", [](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    Current(block)->ReportWarning(u"careful", 4);
    EXPECT_EQ(block->ErrorCount(), 0);
    block->EndContext();
  });
  EXPECT_EQ(Console.Lines, std::vector<std::string>{"Warning: careful at x line 2"});
}

}  // namespace

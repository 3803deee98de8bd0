// Closing blocks: uncaught exceptions move outwards once, and the replay mode, current block,
// code writer and naked mode follow what stays open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

constexpr std::int32_t kClass = 14;
constexpr std::int32_t kFunction = 26;
constexpr std::int32_t kIf = 28;
constexpr std::int32_t kTemplate = 54;

BVSCompiler::EControlNest* Push(BVSCompiler& c, std::int32_t kind, std::uint8_t naked = 0) {
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = kind;
  nest->SavedNakedMode = naked;
  nest->SavedPhaseMask = c.PhaseMask;
  c.ControlNests.Add(nest);
  c.CurrentBlock = kind;
  return nest;
}

std::vector<std::string> Names(const EObjArray<EWideString>& names) {
  std::vector<std::string> out;
  for (const EWideString* name : names) out.push_back(NameToUTF8(name->GetText()));
  return out;
}

}  // namespace

TEST(ControlNests, UncaughtExceptionsMoveOutwardOnce) {
  RecordingCompiler c;
  BVSCompiler::EControlNest* function = Push(c, kFunction);
  function->PendingNames.Add(new EWideString(L"E2"));
  BVSCompiler::EControlNest* block = Push(c, kIf);
  block->PendingNames.Add(new EWideString(L"E1"));
  block->PendingNames.Add(new EWideString(L"E2"));
  c.CloseControlNest(nullptr);
  EXPECT_EQ(Names(function->PendingNames), (std::vector<std::string>{"E2", "E1"}));
  EXPECT_EQ(c.CurrentBlock, kFunction);
}

TEST(ControlNests, ClosingRestoresReplayModeOfTheNest) {
  RecordingCompiler c;
  c.PhaseMask = -1;
  Push(c, kFunction);
  c.PhaseMask = 3;  // a replay started inside the block
  c.CloseControlNest(nullptr);
  EXPECT_EQ(c.PhaseMask, -1);
}

TEST(ControlNests, LastNestLeavesTopLevelState) {
  for (bool defaultNaked : {false, true}) {
    RecordingCompiler c;
    if (defaultNaked) c.Options |= BVSCompiler::kDefaultNaked;
    BVSExecutionImageCompiler functionCode;
    Push(c, kFunction, defaultNaked ? 0 : 1);
    c.Output = &functionCode;
    c.NakedMode = defaultNaked ? 0 : 1;
    c.CloseControlNest(nullptr);
    EXPECT_EQ(c.CurrentBlock, -1);
    EXPECT_EQ(c.Output, &c.ModuleCode);
    EXPECT_EQ(c.NakedMode, defaultNaked ? 1 : 0);
    // An empty stack only recomputes the state.
    c.CloseControlNest(nullptr);
    EXPECT_EQ(c.CurrentBlock, -1);
  }
}

TEST(ControlNests, CodeWriterAndNakedModeFollowTheNearestFunctionOrTemplate) {
  {
    // An If inside a naked function inside a plain template: still the function's.
    RecordingCompiler c;
    BVSExecutionImageCompiler functionCode;
    Push(c, kTemplate, 0);
    Push(c, kFunction, 1);
    Push(c, kIf);
    c.Output = &functionCode;
    c.NakedMode = 1;
    c.CloseControlNest(nullptr);
    EXPECT_EQ(c.Output, &functionCode);
    EXPECT_EQ(c.NakedMode, 1);
  }
  {
    // A class of an instantiation inside a function: the template comes first.
    RecordingCompiler c;
    BVSExecutionImageCompiler functionCode;
    Push(c, kFunction, 0);
    Push(c, kTemplate, 1)->Instantiating = 1;
    Push(c, kClass);
    c.Output = &functionCode;
    c.CloseControlNest(nullptr);
    EXPECT_EQ(c.Output, &c.ModuleCode);
    EXPECT_EQ(c.NakedMode, 1);
    EXPECT_EQ(c.CurrentBlock, kTemplate);
  }
}

TEST(ControlNests, ClosesANestAlreadyTakenOff) {
  RecordingCompiler c;
  Push(c, kFunction);
  BVSCompiler::EControlNest* taken = Push(c, kIf);
  taken->PendingNames.Add(new EWideString(L"E"));
  c.ControlNests.Detach(c.ControlNests.GetLength() - 1);
  c.CloseControlNest(taken);
  ASSERT_EQ(c.ControlNests.GetLength(), 1u);
  EXPECT_EQ(Names(c.ControlNests.GetAt(0)->PendingNames), (std::vector<std::string>{"E"}));
}

TEST(ControlNests, InsideFunctionUntilATemplateIntervenes) {
  RecordingCompiler c;
  EXPECT_FALSE(c.IsInsideFunction());
  Push(c, kFunction);
  Push(c, kIf);
  EXPECT_TRUE(c.IsInsideFunction());
  Push(c, kTemplate);
  EXPECT_FALSE(c.IsInsideFunction());
}

// A closed nest comes back for the next block: nothing of the block it served may stay, or a
// later block would see the earlier one's locals, labels, jumps or Switch state.
TEST(ControlNests, AReusedNestStartsAsANewOne) {
  RecordingCompiler c;
  BVSPrototypeInfo prototype;
  BVSCompiler::EControlNest* used = c.PushFlowNest(kIf, 1);
  used->Name = L"f";
  used->ClassName = L"A";
  used->ScopeName = L"A::f";
  used->UsingNamespaces.Add(new EWideString(L"A"));
  used->PendingNames.Add(new EWideString(L"E"));
  used->PendingInstances.Add(new EWideString(L"I"));
  used->LocalObjects.Add(new BVSTypeInfo(0, new BVSInteger(1, BVSInteger::kFull)));
  used->LocalNames.AddTag(L"x");
  used->LocalTypes.InsertElement(L"T", 1, new BVSTypeInfo);
  used->LocalSymbols.InsertElement(L"s", 1, new BVSInteger(2, BVSInteger::kFull));
  used->SavedNakedMode = used->Instantiating = used->BeingCompleted = used->ClassComplete = 1;
  used->HasGoto = used->BranchReturned = used->AllBranchesReturned = 1;
  used->FrameBase = used->LocalsSize = used->FrameSize = used->TryFrameSize = used->CatchCount = 8;
  used->Access = 0x100;
  used->Prototype = &prototype;
  used->FrameSizeOffset = used->SkipJumpField = used->PendingJump = 4;
  used->EnumCounter = 5;
  used->ExitJumps.push_back(12);
  used->SavedRegisterCache[0].mapped = 1;
  used->SwitchValue = BVSTypeInfo(BVSTypeInfo::kConst, new BVSInteger(3, BVSInteger::kFull));
  used->Constants.push_back(new BVSInteger(4, BVSInteger::kFull));
  used->CaseOffsets.push_back(16);
  used->Labels[L"L"].References.push_back(20);
  used->HandlerName = L"h";
  used->CatchLabel = L"c";
  used->ExitLabel = L"e";
  c.CloseControlNest(nullptr);

  BVSCompiler::EControlNest* again = c.PushFlowNest(kFunction, 0);
  ASSERT_EQ(again, used);  // the spare, not a new allocation
  const BVSCompiler::EControlNest fresh;
  EXPECT_EQ(again->Kind, kFunction);
  EXPECT_EQ(again->LazyNameSpace, 0);
  EXPECT_TRUE(again->Name.IsEmpty() && again->ClassName.IsEmpty() && again->ScopeName.IsEmpty());
  EXPECT_EQ(again->UsingNamespaces.GetLength() + again->PendingNames.GetLength() + again->PendingInstances.GetLength(), 0u);
  EXPECT_EQ(again->LocalObjects.GetLength() + again->LocalNames.GetLength() + again->LocalTypes.GetLength(), 0u);
  EXPECT_EQ(again->LocalNames.FindTag(L"x"), -1);
  EXPECT_EQ(again->LocalSymbols.GetLength() + again->DelayedImplementations.GetLength() + again->LocalClasses.GetLength(), 0u);
  for (auto field : {&BVSCompiler::EControlNest::SavedNakedMode, &BVSCompiler::EControlNest::Instantiating,
                     &BVSCompiler::EControlNest::BeingCompleted, &BVSCompiler::EControlNest::ClassComplete,
                     &BVSCompiler::EControlNest::HasGoto, &BVSCompiler::EControlNest::BranchReturned,
                     &BVSCompiler::EControlNest::AllBranchesReturned}) {
    EXPECT_EQ(again->*field, fresh.*field);
  }
  for (auto field : {&BVSCompiler::EControlNest::FrameBase, &BVSCompiler::EControlNest::LocalsSize,
                     &BVSCompiler::EControlNest::FrameSize, &BVSCompiler::EControlNest::TryFrameSize,
                     &BVSCompiler::EControlNest::CatchCount, &BVSCompiler::EControlNest::FrameSizeOffset,
                     &BVSCompiler::EControlNest::SkipJumpField, &BVSCompiler::EControlNest::PendingJump}) {
    EXPECT_EQ(again->*field, fresh.*field);
  }
  EXPECT_EQ(again->Access, 0u);
  EXPECT_EQ(again->Prototype, nullptr);
  EXPECT_EQ(again->EnumCounter, 0);
  EXPECT_TRUE(again->ExitJumps.empty() && again->Constants.empty() && again->CaseOffsets.empty() && again->Labels.empty());
  EXPECT_EQ(again->SavedRegisterCache[0].mapped, 0);
  EXPECT_EQ(again->SwitchValue.TypeObject, nullptr);
  EXPECT_EQ(again->SwitchValue.Flags, 0u);
  EXPECT_TRUE(again->HandlerName.IsEmpty() && again->CatchLabel.IsEmpty() && again->ExitLabel.IsEmpty());
  EXPECT_EQ(again->HandlerCode, nullptr);
  EXPECT_EQ(again->Assembler, nullptr);
}

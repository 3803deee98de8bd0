// Closing blocks: uncaught exceptions move outwards once, and the replay mode, current block,
// code writer and naked mode follow what stays open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler/front/bvs_compiler.h"
#include "script/compiler/text/name_text.h"
#include "tests/script_compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

constexpr std::int32_t kClass = 14;
constexpr std::int32_t kFunction = 26;
constexpr std::int32_t kIf = 28;
constexpr std::int32_t kTemplate = 54;

// Stands in for opening a block: the nest saves the PhaseMask in force at this moment, so a test
// must set PhaseMask before the call. Output and NakedMode are left alone; tests that depend on
// them set them by hand.
BVSCompiler::EControlNest* Push(BVSCompiler& c, std::int32_t kind, std::uint8_t naked = 0) {
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = kind;
  nest->SavedNakedMode = naked;
  nest->SavedPhaseMask = c.PhaseMask;
  c.ControlNests.Add(nest);
  c.CurrentBlock = kind;
  return nest;
}

// Keeps the list's order and its duplicates, so a comparison also catches a name added twice or in
// the wrong place.
std::vector<std::string> Names(const EObjArray<EWideString>& names) {
  std::vector<std::string> out;
  for (const EWideString* name : names) out.push_back(NameToUTF8(name->GetText()));
  return out;
}

}  // namespace

// The function already waits on E2, and the If adds E1 and E2. Closing the If appends E1 behind E2
// and drops the second E2, giving E2, E1.
TEST(ControlNests, UncaughtExceptionsMoveOutwardOnce) {
  RecordingCompiler c;
  BVSCompiler::EControlNest* function = Push(c, kFunction);
  function->PendingNames.Add(new EWideString(L"E2"));
  BVSCompiler::EControlNest* block = Push(c, kIf);
  block->PendingNames.Add(new EWideString(L"E1"));
  block->PendingNames.Add(new EWideString(L"E2"));
  // A null argument closes the innermost nest on the stack, here the If.
  c.CloseControlNest(nullptr);
  EXPECT_EQ(Names(function->PendingNames), (std::vector<std::string>{"E2", "E1"}));
  EXPECT_EQ(c.CurrentBlock, kFunction);
}

// Push saved −1, and the mask is 3 when the block closes, so getting −1 back shows that the value
// comes from the nest and not from the current state.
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
    // The function's naked mode is the opposite of the default in both rounds. A close that merely
    // kept the function's mode would therefore fail, whichever way the option is set.
    Push(c, kFunction, defaultNaked ? 0 : 1);
    c.Output = &functionCode;
    c.NakedMode = defaultNaked ? 0 : 1;
    c.CloseControlNest(nullptr);
    // With no nest left there is no current block, written as −1, code goes to the module again
    // and naked mode falls back to the option.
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
    // The If carries a saved naked mode of 0, as does the template. Only the function has 1, so
    // the expected 1 proves that the search passes over the If and stops at the function.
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
    // With Instantiating set, the template is nearer than the function once the class closes.
    // Output must then leave functionCode for the module's code, and naked mode must be the
    // template's 1, not the function's 0.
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
  // The nest leaves the stack but stays usable through the pointer. Closing it by that pointer
  // must still pass its names to the function, now the innermost nest, and must not take the
  // function off as well: one nest remains.
  c.ControlNests.Detach(c.ControlNests.GetLength() - 1);
  c.CloseControlNest(taken);
  ASSERT_EQ(c.ControlNests.GetLength(), 1u);
  EXPECT_EQ(Names(c.ControlNests.GetAt(0)->PendingNames), (std::vector<std::string>{"E"}));
}

// The If is looked through to the function around it, while a template ends the search even though
// a function is still open further out.
TEST(ControlNests, InsideFunctionUntilATemplateIntervenes) {
  RecordingCompiler c;
  EXPECT_FALSE(c.IsInsideFunction());
  Push(c, kFunction);
  Push(c, kIf);
  EXPECT_TRUE(c.IsInsideFunction());
  Push(c, kTemplate);
  EXPECT_FALSE(c.IsInsideFunction());
}

/*
 * Evaluates script expressions through a processor, a thread and the kernel in both script
 * languages, and checks typed results, expanded texts, reported messages and the defaults that
 * come back on failure or after a stop. The fixture starts a host with no module, so that a thread
 * exists to evaluate on. A test then selects a language by pointing the kernel's script context at
 * one of the two machines. What the kernel reports collects in one list, which tests clear just
 * before the step whose count they check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "calmeth/interpreter/cm_context.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "scenario/module/ngl_code.h"
#include "scenario_test_support.h"
#include "script_machines.h"
#include "system/string/s_parser_error_interface.h"

namespace {

using SellundraGL::NGLCode;
using SellundraGL::NGLEpicFuncProcessor;
using SellundraGL::NGLKernel;
using SellundraGL::NGLKernelHost;
using SellundraGL::NGLScriptValue;
using SellundraGL::NGLThread;
using scenario_test::Utf8;

// Keeps warnings and errors in one list in the order they arrive; only errors carry the "error: "
// prefix, so a count of the lines covers both kinds.
struct Messages : SSystem::SParserErrorInterface {
  std::vector<std::string> lines;
  void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override {
    lines.push_back(scenario_test::Narrow(message));
  }
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override {
    lines.push_back("error: " + scenario_test::Narrow(message));
  }
};

// The least a processor needs in order to be created: its state hooks do nothing and report 0. The
// tests use it for the evaluation methods it inherits.
class PlainProcessor : public NGLEpicFuncProcessor {
 public:
  PlainProcessor() : NGLEpicFuncProcessor(nullptr, L"plain") {}
  int32_t SaveState(SSystem::SXMLDocument *, NGLKernel *) override { return 0; }
  int32_t LoadState(SSystem::SXMLDocument *, NGLKernel *) override { return 0; }
  void OnLoaded(NGLKernel *) override {}
};

class Evaluation : public scenario_test::ScriptMachines {
 protected:
  std::unique_ptr<NGLKernelHost> host;
  // Handed to the host in SetUp and not deleted by the fixture, so it is not to be used once the
  // host is reset.
  PlainProcessor *processor = nullptr;
  NGLThread *thread = nullptr;
  Messages messages;

  void SetUp() override {
    ScriptMachines::SetUp();
    host = std::make_unique<NGLKernelHost>();
    processor = new PlainProcessor;
    host->AddProcessor(processor);
    host->GetKernel().SetErrorTracer(&messages);
    thread = host->Start(nullptr);
  }
  void TearDown() override {
    // The kernel was given pointers to the fixture's machines, so the host goes before the base
    // class tears those down.
    host.reset();
    ScriptMachines::TearDown();
  }
  void UseCalmeth() {
    NGLKernel &kernel = host->GetKernel();
    // Calmeth needs the machine as well as the context; for Sorvath the task object alone is set.
    kernel.SetCalmethMachine(&calmeth);
    kernel.GetScriptContext().language = 0;
    kernel.GetScriptContext().calmeth = cm.calmeth;
  }
  void UseSorvath() {
    NGLKernel &kernel = host->GetKernel();
    kernel.GetScriptContext().language = 1;
    kernel.GetScriptContext().sorvathObject = sv.sorvathObject;
    // The map serves as "this" for expressions evaluated without an object of their own.
    kernel.GetDefaultValue() = NGLScriptValue::NewMap(sv);
  }
};

TEST_F(Evaluation, EmbeddedExpressionsExpandInEitherLanguage) {
  // "%%" gives one "%", a "%" before any other character or at the end is dropped, and "%(...)"
  // gives its value. Parentheses inside are counted: "%((1+2)*2)!" closes at the second ")", which
  // gives 6 and then "!".
  struct Row {
    const wchar_t *text;
    std::string expanded;
  } rows[] = {{L"abc%(1+2)%%", "abc3%"}, {L"%a%(  2*3 )b", "a6b"}, {L"end%", "end"},
              {L"%((1+2)*2)!", "6!"},   {L"plain", "plain"}};
  for (bool sorvath : {false, true}) {
    SCOPED_TRACE(sorvath ? "sorvath" : "calmeth");
    if (sorvath) UseSorvath();
    else UseCalmeth();
    for (const Row &row : rows) {
      SCOPED_TRACE(scenario_test::Narrow(row.text));
      EXPECT_EQ(Utf8(processor->ExpandText(thread, row.text)), row.expanded);
    }
  }
  EXPECT_EQ(Utf8(processor->ExpandText(thread, nullptr)), "");
  // A ')' inside quotes does not end the expression.
  host->GetKernel().GetScriptContext().sorvathObject = Sorvath::LObjPtr();
  // The loop ended with Sorvath selected, so the language has to be set back as well.
  UseCalmeth();
  // The quoted parts join to "(x))" and the "!" stands outside the expression. Counting the quoted
  // ")" would have ended the expression too early.
  EXPECT_EQ(Utf8(processor->ExpandText(thread, L"%(\"(x)\" + \")\")!")), "(x))!");
}

TEST_F(Evaluation, SorvathTypedResultsAndACompileErrorReportedOnce) {
  UseSorvath();
  // Reals are cut toward zero: -2.9 gives -2, where rounding down would give -3.
  EXPECT_EQ(processor->EvaluateInteger(thread, L"2.9", 0), 2);
  EXPECT_EQ(processor->EvaluateInteger(thread, L"-2.9", 0), -2);
  EXPECT_DOUBLE_EQ(processor->EvaluateReal(thread, L"7 / 2.0", 0), 3.5);
  EXPECT_TRUE(processor->EvaluateBoolean(thread, L"3 > 2", false));
  NGLScriptValue value = processor->EvaluateValue(thread, L"6 * 7", false);
  // The kind tells the language of a value: 1 for Sorvath, 0 for Calmeth and -1 for no value.
  EXPECT_EQ(value.GetKind(), 1);
  EXPECT_EQ(Utf8(value.ToString()), "42");
  messages.lines.clear();
  EXPECT_EQ(processor->EvaluateInteger(thread, L"1 +* 2", 42), 42);
  ASSERT_EQ(messages.lines.size(), 1u);
  // The failure is remembered but its result is not: the second call adds no message, yet returns
  // its own default, 43 and not 42.
  EXPECT_EQ(processor->EvaluateInteger(thread, L"1 +* 2", 43), 43);
  EXPECT_EQ(messages.lines.size(), 1u);
}

TEST_F(Evaluation, AStatementTextLyingWhereAnotherLayIsCompiledForItself) {
  UseSorvath();
  SSystem::SString source(L"int a = 1;");
  Sorvath::LInstantEvaluator *first = thread->GetStatementEvaluator(&source);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->function);
  EXPECT_EQ(thread->GetStatementEvaluator(&source), first);  // compiled once per text
  messages.lines.clear();
  // A module evicted and another loaded can put a different text at the same address.
  source = SSystem::SString(L"int b = ;");
  // The string object is the same one, so its address has not changed; only comparing the text
  // itself shows that the earlier evaluator no longer fits.
  Sorvath::LInstantEvaluator *second = thread->GetStatementEvaluator(&source);
  ASSERT_NE(second, nullptr);
  // A text that fails to compile still gets an evaluator, with no function in it, so callers have
  // to test the function and not just the pointer.
  EXPECT_FALSE(second->function);
  EXPECT_EQ(messages.lines.size(), 1u);
  EXPECT_EQ(thread->GetStatementEvaluator(&source), second);  // the failed text is not compiled again
  EXPECT_EQ(messages.lines.size(), 1u);
}

TEST_F(Evaluation, ASorvathReferenceNeedsSomethingToReferTo) {
  UseSorvath();
  NGLScriptValue self;  // null: the default value becomes "this", for the caller too
  NGLScriptValue plain = host->GetKernel().EvaluateValue(L"2 + 3", self, false);
  EXPECT_EQ(Utf8(plain.ToString()), "5");
  EXPECT_EQ(self.GetKind(), 1);
  messages.lines.clear();
  // A primitive result is compiled again as a pointer to it; a sum is no variable.
  NGLScriptValue reference = host->GetKernel().EvaluateValue(L"2 + 3", self, true);
  // No reference can be made to a sum, so the result is empty and the second compilation reports
  // once.
  EXPECT_EQ(reference.GetKind(), -1);
  EXPECT_EQ(messages.lines.size(), 1u);
}

TEST_F(Evaluation, CalmethConditionsAreParsedOnceOnTheirElement) {
  UseCalmeth();
  NGLCode command;
  command.SetTag(L"if");
  EXPECT_TRUE(processor->EvaluateCondition(thread, &command, L"1 < 2", false));
  BSLObject *parsed = command.GetAttachedObject();
  ASSERT_NE(parsed, nullptr);
  EXPECT_TRUE(processor->EvaluateCondition(thread, &command, L"1 > 2", false));  // the kept form runs
  EXPECT_EQ(command.GetAttachedObject(), parsed);

  NGLCode broken;
  // A condition that does not parse gives the caller's default, first true and then false, but it
  // still attaches an object, so the element is not parsed again.
  EXPECT_TRUE(processor->EvaluateCondition(thread, &broken, L"1 < (", true));
  BSLObject *kept = broken.GetAttachedObject();
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(processor->EvaluateCondition(thread, &broken, L"1 < (", false));
  EXPECT_EQ(broken.GetAttachedObject(), kept);

  EXPECT_EQ(processor->EvaluateInteger(thread, L"6 * 7", 0), 42);
  EXPECT_EQ(processor->EvaluateInteger(thread, L"undefinedName", 5), 5);  // reported and cleared
  EXPECT_EQ(cm.calmeth->GetPendingException(), nullptr);
  EXPECT_FALSE(messages.lines.empty());
  NGLScriptValue value = processor->EvaluateValue(thread, L"\"v\" + 2", false);
  EXPECT_EQ(value.GetKind(), 0);
  EXPECT_EQ(value.calmethContext, cm.calmeth);
  EXPECT_EQ(Utf8(value.ToString()), "v2");
}

TEST_F(Evaluation, WithoutMachinesDefaultsAndTheTextComeBack) {
  // No language was selected here, so even a plain "1+1" gives the default.
  EXPECT_EQ(processor->EvaluateInteger(thread, L"1+1", 9), 9);
  EXPECT_FALSE(processor->EvaluateBoolean(thread, L"true", false));
  EXPECT_EQ(processor->EvaluateValue(thread, L"1", false).GetKind(), -1);
  // Without a machine the expression expands to nothing, while "%%" still becomes "%".
  EXPECT_EQ(Utf8(processor->ExpandText(thread, L"a%%b%(1)")), "a%b");
  PlainProcessor alone;
  // A processor that was added to no host leaves the text as it is, expression included.
  EXPECT_EQ(Utf8(alone.ExpandText(thread, L"%(1)")), "%(1)");
}

}  // namespace

// Every evaluation enters the machine by one gate: once the kernel is asked to stop, none of
// them runs script, and a condition is no exception.
TEST_F(Evaluation, AfterAStopNoEvaluationRunsScript) {
  UseCalmeth();
  // A global counter makes a run visible: each evaluation that really executes raises it by one,
  // whatever value the caller gets back.
  ASSERT_NE(calmeth.CompileScript(cm.calmeth, L"long hits = 0;", L"hits.cm"), nullptr);
  NGLCode command;
  command.SetTag(L"if");
  EXPECT_TRUE(processor->EvaluateCondition(thread, &command, L"++hits > 0", false));
  // One run so far; the checks after the stop build on this 1.
  ASSERT_EQ(processor->EvaluateInteger(thread, L"hits", -1), 1);

  host->GetKernel().RequestStop();
  NGLCode later;
  later.SetTag(L"if");
  EXPECT_FALSE(processor->EvaluateCondition(thread, &later, L"++hits > 0", false));
  // The form parsed before the stop is refused too, not only a new element's condition.
  EXPECT_FALSE(processor->EvaluateCondition(thread, &command, L"++hits > 0", false));
  EXPECT_EQ(processor->EvaluateInteger(thread, L"++hits", -1), -1);
  EXPECT_EQ(Utf8(processor->ExpandText(thread, L"a%(++hits)")), "a");
  // Read past the kernel, on the machine's own context once it runs again.
  cm.calmeth->SetCompletionCode(0);
  // The kernel would answer with a default now, so the counter is read from the context directly.
  // A 1 proves that none of the four evaluations after the stop ran.
  Calmeth::CMObject *hits = cm.calmeth->EvaluateSource(L"hits", nullptr, nullptr);
  ASSERT_NE(hits, nullptr);
  int64_t count = -1;
  EXPECT_TRUE(hits->GetInteger(count));
  EXPECT_EQ(count, 1);
  // The result of EvaluateSource is the caller's to release.
  cm.calmeth->ReleaseObject(hits);
}

// After the kernel's stop no Sorvath evaluation runs script either: each gives its default.
TEST_F(Evaluation, AfterAStopNoSorvathEvaluationRunsScript) {
  UseSorvath();
  // The same expression works before the stop, so the -1 below comes from the stop and not from a
  // missing set-up.
  ASSERT_EQ(processor->EvaluateInteger(thread, L"6 * 7", -1), 42);
  host->GetKernel().RequestStop();
  EXPECT_EQ(processor->EvaluateInteger(thread, L"6 * 7", -1), -1);
  EXPECT_DOUBLE_EQ(processor->EvaluateReal(thread, L"0.5", -1.0), -1.0);
  EXPECT_FALSE(processor->EvaluateBoolean(thread, L"true", false));
  NGLCode command;
  command.SetTag(L"if");
  EXPECT_FALSE(processor->EvaluateCondition(thread, &command, L"true", false));
  EXPECT_EQ(Utf8(processor->ExpandText(thread, L"a%(1 + 2)")), "a");
  NGLScriptValue self;
  EXPECT_EQ(host->GetKernel().EvaluateValue(L"6 * 7", self, false).GetKind(), -1);
}

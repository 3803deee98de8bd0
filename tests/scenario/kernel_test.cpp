#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "scenario/kernel/ngl_kernel_host.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_code_buffer.h"
#include "system/file/file_confinement.h"
#include "scenario_test_support.h"
#include "system/string/s_parser_error_interface.h"
#include "tests/system/fake_clock.h"
#include "tools/scenario_runner/scenario_runner.h"

namespace {

using SellundraGL::NGLCode;
using SellundraGL::NGLCommandNode;
using SellundraGL::NGLEpicFuncProcessor;
using SellundraGL::NGLKernel;
using SellundraGL::NGLKernelHost;
using SellundraGL::NGLThread;
using scenario_test::ModuleXml;
using scenario_test::Utf8;

struct Sink : SSystem::SParserErrorInterface {
  std::vector<std::string> warnings;
  void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override {
    warnings.push_back(scenario_test::Narrow(message));
  }
};

// "hold" waits while its count attribute has not been reached on this thread, keeping the
// count in the thread's local state; "call" enters its children as a called block; "ret"
// returns from it. Enough vocabulary to drive the step loop and the saved state.
int32_t Hold(NGLEpicFuncProcessor *, NGLThread *thread, NGLCode *command) {
  SSystem::SXMLDocument *state = thread->GetLocalState().ProvideElement(SSystem::SXMLDocument::xmlTag, L"hold");
  const int64_t turns = state->GetAttrInteger(L"turns", 0) + 1;
  state->SetAttrInteger(L"turns", turns);
  if (turns < command->GetAttrInteger(L"count", 1)) return SellundraGL::commandWait;
  thread->RemoveLocalState(command);
  return SellundraGL::commandDone;
}
int32_t Call(NGLEpicFuncProcessor *, NGLThread *thread, NGLCode *command) {
  const auto *block = thread->GetPosition().block->module->FindBlock(command);
  if (block == nullptr) return SellundraGL::commandDone;
  thread->PushPosition(1);
  thread->SetPosition(block, 0, NGLThread::controlCalled);
  return SellundraGL::commandMoved;
}
int32_t Return(NGLEpicFuncProcessor *, NGLThread *thread, NGLCode *) {
  thread->ReturnTo(NGLThread::controlCalled | NGLThread::controlThread);
  return SellundraGL::commandMoved;
}
NGLCommandNode kNodes[] = {{L"hold", Hold, nullptr}, {L"call", Call, nullptr}, {L"ret", Return, nullptr}};
const NGLCommandNode *kHead = SellundraGL::LinkCommandNodes(kNodes, 3);

class TestProcessor : public NGLEpicFuncProcessor {
 public:
  TestProcessor() : NGLEpicFuncProcessor(kHead, L"test") {}
  int idles = 0, loads = 0;
  int64_t scale = 1;
  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *) override {
    element->SetAttrInteger(L"idles", idles);
    return 0;
  }
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *) override {
    idles = static_cast<int>(element->GetAttrInteger(L"idles", -1));
    ++loads;
    return 0;
  }
  void OnLoaded(NGLKernel *) override {}
  void OnIdle() override { ++idles; }
  int64_t ScaleEffectTime(int64_t timeMs, int32_t) override { return timeMs * scale; }
  bool CheckWaitSkip(int32_t waitType) override { return waitType == 2; }
};

struct KernelFixture : ::testing::Test {
  ruxal_test::FakeClock clock;
  scenario_test::ModuleFolder folder;
  KernelFixture() {
    folder.files[L"main.xmlngl"] =
        ModuleXml("<a/><call><hold count=\"3\"/><ret/><never/></call>text<hold count=\"2\"/><b/>");
  }
};

TEST_F(KernelFixture, ThreadIdsCountFromOneAndSkipMinusOne) {
  NGLKernelHost host(&folder);
  NGLKernel &kernel = host.GetKernel();
  EXPECT_EQ(host.Start(L"main", nullptr, L"main")->GetThreadId(), 1);
  EXPECT_EQ(host.Start(L"main", nullptr, L"Main")->GetThreadId(), 2);
  EXPECT_EQ(kernel.FindThreadByName(L"Main")->GetThreadId(), 2);
  EXPECT_EQ(kernel.FindThreadByName(L"main")->GetThreadId(), 1);
  EXPECT_EQ(kernel.FindThreadByName(L"MAIN"), nullptr);
  EXPECT_EQ(kernel.FindThreadById(2), kernel.FindThreadByName(L"Main"));

  SSystem::SXMLDocument state;
  state.AddElement(L"threads")->SetAttrInteger(L"next_thread_id", 7);
  kernel.LoadState(&state, &kernel);
  EXPECT_EQ(kernel.GetThreadCount(), 0u);  // a load replaces every thread
  EXPECT_EQ(host.Start(L"main")->GetThreadId(), 7);
  state.GetChildAt(0)->SetAttrInteger(L"next_thread_id", -1);
  kernel.LoadState(&state, &kernel);
  EXPECT_EQ(host.Start(L"main")->GetThreadId(), -1);
  EXPECT_EQ(host.Start(L"main")->GetThreadId(), 100);
  state.GetChildAt(0)->SetAttrInteger(L"next_thread_id", INT32_MAX);
  kernel.LoadState(&state, &kernel);
  EXPECT_EQ(host.Start(L"main")->GetThreadId(), INT32_MAX);
  EXPECT_EQ(host.Start(L"main")->GetThreadId(), INT32_MIN);  // wraps without overflow
}

// With thread saving off the threads stay out of the saved state, a load leaves them as they
// are, and the kernel always counts as at rest.
TEST_F(KernelFixture, ThreadSavingOffKeepsThreadsOutOfTheState) {
  NGLKernelHost host(&folder);
  NGLKernel &kernel = host.GetKernel();
  host.AddProcessor(new TestProcessor);
  host.Start(L"main", nullptr, L"kept");
  kernel.SetThreadSavingOff(true);
  SSystem::SXMLDocument saved;
  kernel.SaveState(&saved, &kernel);
  ASSERT_EQ(saved.GetChildCount(), 1u);
  EXPECT_TRUE(SSystem::IsXmlTag(saved.GetChildAt(0), L"test")) << "only the processor's element";

  SSystem::SXMLDocument state;
  state.AddElement(L"threads")->SetAttrInteger(L"next_thread_id", 7);
  kernel.LoadState(&state, &kernel);
  EXPECT_NE(kernel.FindThreadByName(L"kept"), nullptr);
  EXPECT_EQ(host.Start(L"main")->GetThreadId(), 2);
  EXPECT_TRUE(kernel.IsAtRest());
}

TEST_F(KernelFixture, HooksPassThroughTheProcessorsInOrder) {
  NGLKernelHost host(&folder);
  NGLKernel &kernel = host.GetKernel();
  EXPECT_FALSE(kernel.IsSkipRequested(2));
  EXPECT_EQ(kernel.ScaleEffectTime(500, 0), 500);
  auto *first = new TestProcessor;
  auto *second = new TestProcessor;
  first->scale = 2;
  second->scale = 3;
  host.AddProcessor(first);
  host.AddProcessor(second);
  EXPECT_EQ(kernel.ScaleEffectTime(500, 0), 3000);
  EXPECT_TRUE(kernel.IsSkipRequested(2));
  EXPECT_FALSE(kernel.IsSkipRequested(1));
  EXPECT_EQ(kernel.FindProcessor(&NGLEpicFuncProcessor::kClassRecord), first);
  EXPECT_EQ(first->GetKernel(), &kernel);

  Sink sink;
  kernel.SetErrorTracer(&sink);
  kernel.Trace(L"100%d done\n");
  EXPECT_EQ(sink.warnings, std::vector<std::string>{"100%d done\n"});
}

// A thrown exception that knows its place reports the file and line after its text; one that
// was never thrown reports its text alone.
TEST_F(KernelFixture, AnExceptionReportNamesWhereItWasThrown) {
  struct Errors : SSystem::SParserErrorInterface {
    std::vector<std::string> lines;
    void ReportError(SSystem::SStringParser *, const wchar_t *message) override {
      lines.push_back(scenario_test::Narrow(message));
    }
  } errors;
  NGLKernelHost host(&folder);
  NGLKernel &kernel = host.GetKernel();
  kernel.SetErrorTracer(&errors);

  Sorvath::LCodeBuffer code;
  code.m_spSource = std::make_shared<Sorvath::LSourceFile>();
  std::u32string text;
  for (int line = 1; line <= 12; ++line) text += U"line\n";
  *code.m_spSource = Sorvath::LString(text.c_str());
  code.m_spSource->m_strFileName = U"init";
  code.m_debugRanges = {{0, 4, 11 * 5 + 2, 11 * 5 + 4}};  // inside line 12
  Sorvath::LObjPtr thrown = Sorvath::LObjPtr::Adopt(new Sorvath::LExceptionObj(nullptr, U"boom"));
  auto *exception = static_cast<Sorvath::LExceptionObj *>(thrown.Get());
  kernel.ReportException(exception);
  exception->m_pThrownCode = &code;
  exception->m_iThrownPos = 2;
  kernel.ReportException(exception);
  kernel.ReportException(nullptr);
  EXPECT_EQ(errors.lines, (std::vector<std::string>{"exception: boom\n",
                                                    "exception: boom\n  thrown from 'init' at line 12\n"}));
}

TEST_F(KernelFixture, TheStepRunsEachThreadUntilItWaitsAndPassesOverUnknownElements) {
  NGLKernelHost host(&folder);
  auto *processor = new TestProcessor;
  host.AddProcessor(processor);
  NGLThread *thread = host.Start(L"main");
  std::vector<int> steps;
  int count = 0;
  while (host.Step(16) && count < 20) ++count;
  // call, hold x3 (two waits), ret, text, hold x2 (one wait), b: three waiting steps, then done.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(thread->GetStatus(), NGLThread::statusHalt);
  EXPECT_EQ(processor->idles, 4);
  EXPECT_EQ(host.GetModules().GetUseCount(host.GetModules().LoadModule(L"main")), 1);  // only this lookup's use
}

TEST_F(KernelFixture, ASavedKernelReloadsIntoASecondHostAndReachesTheSameEnd) {
  NGLKernelHost first(&folder);
  auto *processor = new TestProcessor;
  first.AddProcessor(processor);
  first.Start(L"main", nullptr, L"one");
  first.Start(L"main", nullptr, L"two");
  first.Step(16);  // both inside the called block, waiting in "hold"
  clock.AdvanceMs(70);
  SSystem::SXMLDocument saved;
  first.SaveState(saved);
  ASSERT_NE(saved.FindElement(SSystem::SXMLDocument::xmlTag, L"test"), nullptr);

  NGLKernelHost second(&folder);
  auto *reloaded = new TestProcessor;
  second.AddProcessor(reloaded);
  second.LoadState(saved);
  EXPECT_EQ(reloaded->loads, 1);
  EXPECT_EQ(reloaded->idles, 1);
  NGLKernel &kernel = second.GetKernel();
  ASSERT_EQ(kernel.GetThreadCount(), 2u);
  EXPECT_EQ(kernel.FindThreadByName(L"two")->GetThreadId(), 2);
  EXPECT_EQ(kernel.GetNextThreadId(), 3);
  NGLThread *two = kernel.FindThreadByName(L"two");
  EXPECT_EQ(two->GetStack().size(), 1u);
  EXPECT_EQ(two->GetTick(), 70);
  int steps = 0, firstSteps = 0;
  while (second.Step(16) && steps < 20) ++steps;
  while (first.Step(16) && firstSteps < 20) ++firstSteps;
  EXPECT_EQ(steps, firstSteps);
  EXPECT_TRUE(second.AllHalted());
}

// A state saved mid-run to a file reads back without a reader error, in the declared
// encoding and in the writer's other one, and restores the threads where they stood; a file
// saved under the class name as root tag still restores.
TEST_F(KernelFixture, AStateSavedToAFileReadsBackCleanlyAndRestores) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kernel_state_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The folder is the one writable root of the file layer, as a host's save folder is.
  SSystem::SetConfinementRoots({}, {dir.string()});
  NGLKernelHost first(&folder);
  first.AddProcessor(new TestProcessor);
  first.Start(L"main", nullptr, L"one");
  first.Step(16);  // inside the called block, waiting in "hold"
  SSystem::SXMLDocument saved;
  first.SaveState(saved);
  struct Row {
    const char *name;
    int32_t code;
    bool oldRoot;
  } rows[] = {{"utf-8", 1, false}, {"writer's default", -1, false}, {"old root tag", 1, true}};
  for (const Row &row : rows) {
    const std::string path = (dir / (std::string(row.name) + ".xml")).string();
    ASSERT_EQ(saved.WriteFile(SSystem::SString(path.c_str()).GetWideCharArray(), 0, row.code), 0) << row.name;
    if (row.oldRoot) {
      std::ifstream in(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (const char *tag : {"<state", "</state>"}) {
        const size_t at = text.find(tag);
        ASSERT_NE(at, std::string::npos) << row.name;
        text.replace(at, std::strlen(tag), tag[1] == '/' ? "</SellundraGL::NGLKernel>" : "<SellundraGL::NGLKernel");
      }
      std::ofstream(path, std::ios::binary) << text;
    }
    SSystem::SXMLDocument document;
    Sink errors;
    const int32_t read = document.ReadFile(SSystem::SString(path.c_str()).GetWideCharArray(), &errors, 1);
    if (!row.oldRoot) {
      EXPECT_EQ(read, 0) << row.name;
    }
    SSystem::SXMLDocument *root = nullptr;
    for (uint32_t i = 0; root == nullptr && i < document.GetChildCount(); ++i)
      if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) root = document.GetChildAt(i);
    ASSERT_NE(root, nullptr) << row.name;
    NGLKernelHost second(&folder);
    auto *reloaded = new TestProcessor;
    second.AddProcessor(reloaded);
    second.LoadState(*root);
    EXPECT_EQ(reloaded->loads, 1) << row.name;
    ASSERT_NE(second.GetKernel().FindThreadByName(L"one"), nullptr) << row.name;
    EXPECT_EQ(second.GetKernel().FindThreadByName(L"one")->GetStack().size(), 1u) << row.name;
    int steps = 0;
    while (second.Step(16) && steps < 20) ++steps;
    EXPECT_TRUE(second.AllHalted()) << row.name;
  }
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(dir);
}

TEST_F(KernelFixture, AHostDestroyedWithThreadsWaitingGivesEveryUseBack) {
  auto host = std::make_unique<NGLKernelHost>(&folder);
  host->AddProcessor(new TestProcessor);
  host->Start(L"main");
  host->Start(L"main");
  host->Step(16);
  host->GetKernel().SuspendAll();
  EXPECT_EQ(host->GetKernel().GetThreadAt(0)->GetStatus(), NGLThread::statusSuspend);
  EXPECT_TRUE(host->Step(16));  // suspended threads are not halted, and run nothing
  EXPECT_EQ(host->GetKernel().GetThreadAt(0)->GetLocalState().GetChildCount(), 1u);
  host.reset();  // under ASan: nothing read after free
}

// A game's own commands that reach back into the host while its step runs the command's
// thread: "load_game" restores the state kept before (once), "clear_kernel" clears the kernel.
// A processor whose idle turn clears the kernel stands for a host going back to its title.
struct Reentry {
  NGLKernelHost *host = nullptr;
  SSystem::SXMLDocument saved;
  int loadCommands = 0;
};
Reentry *reentry = nullptr;

int32_t LoadGame(NGLEpicFuncProcessor *, NGLThread *, NGLCode *) {
  if (reentry->loadCommands++ == 0) reentry->host->LoadState(reentry->saved);
  return SellundraGL::commandDone;
}
int32_t ClearKernel(NGLEpicFuncProcessor *, NGLThread *, NGLCode *) {
  reentry->host->GetKernel().Clear();
  return SellundraGL::commandDone;
}
NGLCommandNode kGameNodes[] = {{L"load_game", LoadGame, nullptr}, {L"clear_kernel", ClearKernel, nullptr}};
const NGLCommandNode *kGameHead = SellundraGL::LinkCommandNodes(kGameNodes, 2);

class GameProcessor : public NGLEpicFuncProcessor {
 public:
  enum ClearWhen { never, whenIdle, whenAskedForSkip };
  explicit GameProcessor(ClearWhen when = never) : NGLEpicFuncProcessor(kGameHead, L"game"), when_(when) {}
  int32_t SaveState(SSystem::SXMLDocument *, NGLKernel *) override { return 0; }
  int32_t LoadState(SSystem::SXMLDocument *, NGLKernel *) override { return 0; }
  void OnLoaded(NGLKernel *) override {}
  void OnIdle() override {
    if (when_ == whenIdle) reentry->host->GetKernel().Clear();
  }
  // As a host whose click source goes back to the title.
  bool CheckWaitSkip(int32_t) override {
    if (when_ == whenAskedForSkip) reentry->host->GetKernel().Clear();
    return false;
  }

 private:
  ClearWhen when_;
};

struct Reentering : KernelFixture {
  Reentry state;
  Reentering() { reentry = &state; }
  ~Reentering() override { reentry = nullptr; }
};

// The thread that ran the load is not the loaded one: it goes no further, and the loaded
// threads run on from where they were saved, in the same step.
TEST_F(Reentering, ALoadCommandRestoresTheSavedThreadsAndTheLoadingOneGoesNoFurther) {
  folder.files[L"game.xmlngl"] = ModuleXml("<hold count=\"3\"/><load_game/><hold count=\"2\"/>");
  NGLKernelHost host(&folder);
  state.host = &host;
  host.AddProcessor(new TestProcessor);
  host.AddProcessor(new GameProcessor);
  NGLThread *running = host.Start(L"game", nullptr, L"one");
  ASSERT_TRUE(host.Step(16));  // waits in the first hold, one turn taken
  host.SaveState(state.saved);
  ASSERT_TRUE(host.Step(16));
  ASSERT_TRUE(host.Step(16));  // the hold ends, the load runs
  EXPECT_EQ(state.loadCommands, 1);
  NGLKernel &kernel = host.GetKernel();
  // The loading thread finished its command and went at the end of the step.
  EXPECT_FALSE(kernel.IsRetired(running));
  ASSERT_EQ(kernel.GetThreadCount(), 1u);
  NGLThread *loaded = kernel.GetThreadAt(0);
  EXPECT_EQ(Utf8(loaded->GetName()), "one");
  ASSERT_NE(loaded->GetCurrentElement(), nullptr);
  EXPECT_EQ(Utf8(loaded->GetCurrentElement()->tag), "hold");
  // Saved after one turn; its second taken in the step that loaded it.
  SSystem::SXMLDocument *hold = loaded->GetLocalState().FindElement(SSystem::SXMLDocument::xmlTag, L"hold");
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->GetAttrInteger(L"turns", 0), 2);
  int steps = 0;
  while (host.Step(16) && steps < 20) ++steps;
  EXPECT_EQ(steps, 1);  // the first hold ends and the load (now done) runs; the second hold waits once
  EXPECT_EQ(state.loadCommands, 2);
  EXPECT_EQ(loaded->GetStatus(), NGLThread::statusHalt);
}

// A clear from a command ends the step's work without reading what it let go.
TEST_F(Reentering, AKernelClearedByACommandRunsNothingMoreAndReadsNothingFreed) {
  folder.files[L"game.xmlngl"] = ModuleXml("<clear_kernel/><hold count=\"2\"/>");
  NGLKernelHost host(&folder);
  state.host = &host;
  auto *test = new TestProcessor;
  host.AddProcessor(new GameProcessor);
  host.AddProcessor(test);
  NGLThread *running = host.Start(L"game");
  host.Start(L"game", nullptr, L"second");
  EXPECT_FALSE(host.Step(16));
  EXPECT_EQ(host.GetKernel().GetThreadCount(), 0u);
  EXPECT_FALSE(host.GetKernel().IsRetired(running));  // gone at the end of the step
  EXPECT_EQ(test->idles, 0);  // the cleared kernel has no processors left to give a turn
}

// So does a clear from a processor's idle turn: the processors after it get none.
TEST_F(Reentering, AKernelClearedInAnIdleTurnGivesNoMoreTurns) {
  folder.files[L"game.xmlngl"] = ModuleXml("<hold count=\"3\"/>");
  NGLKernelHost host(&folder);
  state.host = &host;
  auto *test = new TestProcessor;
  host.AddProcessor(new GameProcessor(GameProcessor::whenIdle));
  host.AddProcessor(test);
  host.Start(L"game");
  EXPECT_FALSE(host.Step(16));
  EXPECT_EQ(host.GetKernel().GetThreadCount(), 0u);
  EXPECT_EQ(test->idles, 0);
}

// And from a hook the kernel passes through its processors while a command waits (the skip
// asked for by "wait"): the processors after it are not asked.
TEST_F(Reentering, AKernelClearedInAProcessorHookAsksNoMoreProcessors) {
  folder.files[L"game.xmlngl"] = ModuleXml("<wait time=\"1000\"/><hold count=\"2\"/>");
  NGLKernelHost host(&folder);
  state.host = &host;
  host.AddStandardProcessors();
  host.AddProcessor(new GameProcessor(GameProcessor::whenAskedForSkip));
  auto *test = new TestProcessor;
  host.AddProcessor(test);
  NGLThread *running = host.Start(L"game");
  EXPECT_FALSE(host.Step(16));
  EXPECT_EQ(host.GetKernel().GetThreadCount(), 0u);
  EXPECT_FALSE(host.GetKernel().IsRetired(running));  // gone at the end of the step
  EXPECT_EQ(test->idles, 0);
}

class RunnerFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                              ("scenario_runner_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string &name, const std::string &text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
};

TEST_F(RunnerFiles, ExitCodesForHaltsFailuresAndTimeOuts) {
  ScenarioRunner::Options options;
  std::string trace;
  options.module = Write("done.xmlngl", ModuleXml("<a/><b/>"));
  EXPECT_EQ(ScenarioRunner::RunModule(options, trace), 0);
  EXPECT_EQ(trace, "");
  options.module = Write("broken.xmlngl", "<nglx_script>");
  EXPECT_EQ(ScenarioRunner::RunModule(options, trace), 1);
  EXPECT_NE(trace.find("cannot start module"), std::string::npos) << trace;
  options.module = (dir / "missing.xmlngl").string();
  EXPECT_EQ(ScenarioRunner::RunModule(options, trace), 1);
  options.module = Write("slow.xmlngl", ModuleXml("<a/>"));
  options.timeMs = 0;
  EXPECT_EQ(ScenarioRunner::RunModule(options, trace), 124);
}

TEST(ScenarioRunnerArguments, ModuleAndTimeOnly) {
  struct Row {
    std::vector<std::string> arguments;
    bool ok;
    int64_t timeMs;
  } rows[] = {{{"m.xmlngl"}, true, 10000}, {{"m.xmlngl", "--time-ms", "250"}, true, 250},
              {{"--time-ms", "x", "m"}, false, 0}, {{}, false, 0}, {{"a", "b"}, false, 0},
              {{"m", "--time-ms", "-5"}, false, 0}};
  for (const Row &row : rows) {
    ScenarioRunner::Options options;
    std::string error;
    EXPECT_EQ(ScenarioRunner::ParseArguments(row.arguments, options, error), row.ok) << row.arguments.size();
    if (row.ok) {
      EXPECT_EQ(options.timeMs, row.timeMs);
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scenario/core/ngl_epic_core_processor.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "game_natives.h"
#include "scenario_host_fixture.h"
#include "scenario_test_support.h"
#include "script_machines.h"
#include "system/string/s_parser_error_interface.h"
#include "tests/system/fake_clock.h"
#include "tools/scenario_runner/scenario_runner.h"

namespace {

using SellundraGL::NGLKernelHost;
using SellundraGL::NGLThread;
using scenario_test::ModuleXml;

struct Lines : SSystem::SParserErrorInterface {
  std::string text;
  void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override { text += scenario_test::Narrow(message) + "|"; }
};

// Modules run through the host with the engine's processors and Calmeth conditions.
class CoreCommands : public scenario_test::ScriptMachines {
 protected:
  ruxal_test::FakeClock clock;
  scenario_test::ModuleFolder folder;
  std::unique_ptr<NGLKernelHost> host;
  Lines trace;

  void SetUp() override {
    ScriptMachines::SetUp();
    MakeHost();
  }
  void MakeHost() {
    host = std::make_unique<NGLKernelHost>(&folder);
    host->AddStandardProcessors();
    host->GetKernel().SetErrorTracer(&trace);
    host->GetKernel().SetCalmethMachine(&calmeth);
    host->GetKernel().GetScriptContext().language = 0;
    host->GetKernel().GetScriptContext().calmeth = cm.calmeth;
    trace.text.clear();
  }
  void TearDown() override {
    host.reset();
    ScriptMachines::TearDown();
  }
  // Steps until every thread halted (16 ms a step), at most `steps` times.
  int Run(const std::string &code, int steps = 50) {
    folder.files[L"main.xmlngl"] = ModuleXml(code);
    host->Start(L"main");
    int used = 0;
    while (host->Step(16) && used < steps) {
      clock.AdvanceMs(16);
      ++used;
    }
    return used;
  }
  NGLThread *Main() { return host->GetKernel().GetThreadAt(0); }
};

TEST_F(CoreCommands, ControlFlowTable) {
  struct Row {
    const char *name, *code, *trace;
  } rows[] = {
      {"jump without attributes", "<trace text=\"a\"/><jump/><trace text=\"b\"/>", "a|failed to .jump: #\n|b|"},
      {"jump to a missing label", "<jump label=\"no\" file=\"\"/><trace text=\"b\"/>", "failed to .jump: #no\n|b|"},
      {"jump forward", "<jump label=\"L\"/><trace text=\"skipped\"/><label id=\"L\"/><trace text=\"x\"/>", "x|"},
      {"false jump", "<jump cond=\"1 > 2\" label=\"L\"/><trace text=\"y\"/><label id=\"L\"/>", "y|"},
      {"if chain", "<if cond=\"1 > 2\"><trace text=\"no\"/></if><elseif cond=\"1 == 1\"><trace text=\"yes\"/></elseif>"
                   "<else><trace text=\"else\"/></else><trace text=\"after\"/>",
       "yes|after|"},
      {"a false elseif passes to the next", "<if cond=\"0\"><trace text=\"a\"/></if><elseif cond=\"0\"><trace text=\"b\"/>"
                                            "</elseif><elseif cond=\"1\"><trace text=\"c\"/></elseif><else><trace text=\"d\"/>"
                                            "</else><trace text=\"after\"/>",
       "c|after|"},
      {"false elseifs and no else", "<if cond=\"0\"><trace text=\"a\"/></if><elseif cond=\"0\"><trace text=\"b\"/></elseif>"
                                    "<elseif><trace text=\"c\"/></elseif><trace text=\"after\"/>",
       "after|"},
      {"if without cond", "<if><trace text=\"no\"/></if><else><trace text=\"else\"/></else><trace text=\"after\"/>",
       "else|after|"},
      {"true if without children", "<if cond=\"1\"/><else><trace text=\"else\"/></else><trace text=\"after\"/>", "after|"},
      {"while and break", "<while><trace text=\"loop\"/><break/><trace text=\"no\"/></while><trace text=\"end\"/>",
       "loop|end|"},
      {"continue tests again", "<while cond=\"0\"><continue/></while><trace text=\"end\"/>", "end|"},
      {"break outside a loop halts", "<break/><trace text=\"never\"/>", ""},
      {"call and return", "<call label=\"sub\"/><trace text=\"back\"/><jump label=\"end\"/><label id=\"sub\"/>"
                          "<trace text=\"in\"/><return/><label id=\"end\"/>",
       "in|back|"},
      {"call into a file", "<call file=\"other\" label=\"entry\"/><trace text=\"back\"/>", "other|back|"},
      {"call of a missing file goes on", "<call file=\"missing\"/><trace text=\"on\"/>", "on|"},
      {"return from the bottom halts", "<return/><trace text=\"never\"/>", ""},
      {"call of a label found nowhere halts", "<call label=\"nowhere\"/><trace text=\"never\"/>", ""},
      {"jump out of a block to the caller's label",
       "<if cond=\"1\"><jump label=\"out\"/><trace text=\"no\"/></if><trace text=\"no\"/><label id=\"out\"/>"
       "<trace text=\"out\"/>",
       "out|"},
      // The file's frame has no "called" flag: the return unwinds past the call into the bottom.
      {"a jump into a file drops the call's frame", "<call label=\"s\"/><trace text=\"back\"/><label id=\"s\"/>"
                                                   "<jump file=\"other\" label=\"entry\"/>",
       "other|"},
      {"expanded trace", "<trace text=\"%(6*7)%%\"/>", "42%|"},
      {"calmeth eval", "<eval src=\"1 + 1;\"/><trace text=\"evaluated\"/>", "evaluated|"},
  };
  folder.files[L"other.xmlngl"] = ModuleXml("<x/><label id=\"entry\"/><trace text=\"other\"/><return/>");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MakeHost();
    Run(row.code);
    EXPECT_EQ(trace.text, row.trace);
    EXPECT_EQ(Main()->GetStatus(), NGLThread::statusHalt);
    // Every use a position took is given back once the thread halted.
    SellundraGL::NGLModuleManager &modules = host->GetModules();
    EXPECT_EQ(modules.GetUseCount(modules.LoadModule(L"main")), 1);
  }
}

TEST_F(CoreCommands, WaitsFollowTheThreadClockAndSkipGrants) {
  const int steps = Run("<wait time=\"100\"/><trace text=\"waited\"/>");
  EXPECT_EQ(trace.text, "waited|");
  EXPECT_GE(steps, 6);
  EXPECT_LE(steps, 8);
  MakeHost();
  // Steps at 0, 16, 32 (both timers end), 48, 64, 80 (wait_for's limit, then fwait yields):
  // six steps leave a thread running, the seventh halts it.
  EXPECT_EQ(Run("<start_timer/><wait_timer time=\"32\"/><wait_timer time=\"32\"/><trace text=\"t\"/><wait/>"
                "<wait_for timeout=\"48\"/><trace text=\"u\"/><fwait/><nop/>"),
            6);
  EXPECT_EQ(trace.text, "t|u|");
}

TEST_F(CoreCommands, SkipPermissionsInterruptsAndThreads) {
  folder.files[L"other.xmlngl"] = ModuleXml("<fwait/>");
  folder.files[L"main.xmlngl"] = ModuleXml("<permit_skip flags=\"time|event\"/><fwait/><prohibit_skip flags=\"all\"/><fwait/>"
      "<permit_skip flags=\"all\"/><fwait/><permit_skip flags=\"bogus\"/><dis_interrupt/><fwait/>"
      "<thread name=\"child\"><trace text=\"child\"/></thread><thread file=\"other\" name=\"file\"/>"
      "<terminate name=\"file\"/><fwait/>");
  NGLThread *main = host->Start(L"main");
  main->ProhibitSkipMask(0xFFFFFFFFu);
  host->Step(16);
  EXPECT_EQ(main->GetSkippableMask(), 0x9u);
  host->Step(16);
  EXPECT_EQ(main->GetSkippableMask(), 0u);
  host->Step(16);
  EXPECT_EQ(main->GetSkippableMask(), 0x1Fu);
  host->Step(16);
  EXPECT_EQ(main->Interrupt(nullptr, L"x", false), 1);  // held by dis_interrupt
  host->Step(16);
  SellundraGL::NGLKernel &kernel = host->GetKernel();
  NGLThread *child = kernel.FindThreadByName(L"child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetSkippableMask(), 0u);
  EXPECT_EQ(kernel.FindThreadByName(L"file"), nullptr);  // terminated
  EXPECT_EQ(trace.text, "child|");
}

TEST_F(CoreCommands, AThreadThatTerminatesItselfRunsNoFurther) {
  Run("<thread name=\"other\"><trace text=\"other\"/></thread><terminate name=\"main\"/><trace text=\"never\"/>");
  EXPECT_EQ(trace.text, "other|");
  ASSERT_EQ(host->GetKernel().GetThreadCount(), 1u);
  EXPECT_EQ(scenario_test::Narrow(SSystem::SString(host->GetKernel().GetThreadAt(0)->GetName()).GetWideCharArray()), "other");
}

// A step runs every thread once, whichever thread a command terminates: the one running, one
// run before it in this step, or one still to run.
TEST_F(CoreCommands, ATerminateInAStepLeavesNoOtherThreadUnrun) {
  struct Row {
    const char *name;
    const char *code;
    const char *traced;  // after the first step
  } rows[] = {
      {"itself", "<thread name=\"next\"><trace text=\"next\"/></thread><terminate name=\"main\"/>", "next|"},
      {"one run before it",
       "<thread name=\"a\"><terminate name=\"main\"/><trace text=\"a\"/></thread>"
       "<thread name=\"b\"><trace text=\"b\"/></thread><fwait/>",
       "a|b|"},
      {"one still to run",
       "<thread name=\"a\"><terminate name=\"b\"/><trace text=\"a\"/></thread>"
       "<thread name=\"b\"><trace text=\"never\"/></thread><thread name=\"c\"><trace text=\"c\"/></thread><fwait/>",
       "a|c|"},
  };
  for (const Row &row : rows) {
    MakeHost();
    trace.text.clear();
    folder.files[L"main.xmlngl"] = ModuleXml(row.code);
    ASSERT_NE(host->Start(L"main"), nullptr) << row.name;
    host->Step(16);
    EXPECT_EQ(trace.text, row.traced) << row.name;
  }
}

// A "while" without children whose condition holds keeps the thread on it; "terminate" with an
// empty name ends the first thread that has none.
TEST_F(CoreCommands, AChildlessWhileStaysAndAnEmptyNameFindsTheUnnamed) {
  Run("<while cond=\"1\"/><trace text=\"never\"/>", 5);
  EXPECT_EQ(trace.text, "");
  EXPECT_NE(Main()->GetStatus(), NGLThread::statusHalt);
  MakeHost();
  Run("<thread><fwait/><trace text=\"unnamed\"/></thread><terminate name=\"\"/><trace text=\"main\"/>");
  EXPECT_EQ(trace.text, "main|");
  EXPECT_EQ(host->GetKernel().GetThreadCount(), 1u);
}

// A thread started from a block belongs to the module table of the thread that started it:
// that table keeps the block's module in use while the new thread runs there, whatever table
// the kernel was given since.
TEST_F(CoreCommands, AThreadFromABlockHoldsItsModuleInTheStartersTable) {
  folder.files[L"main.xmlngl"] = ModuleXml("<thread name=\"child\"><fwait/><fwait/><fwait/><fwait/><trace text=\"child\"/></thread>");
  NGLThread *main = host->Start(L"main");
  const SellundraGL::NGLModule *module = main->GetPosition().block->module;
  SellundraGL::NGLModuleManager other;
  host->GetKernel().SetModuleManager(&other);
  host->Step(16);
  host->Step(16);
  SellundraGL::NGLThread *child = host->GetKernel().FindThreadByName(L"child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(main->GetStatus(), NGLThread::statusHalt);
  EXPECT_EQ(host->GetModules().GetUseCount(module), 1);
  while (host->Step(16)) {
  }
  EXPECT_EQ(trace.text, "child|");
  EXPECT_EQ(host->GetModules().GetUseCount(module), 0);
  host->GetKernel().SetModuleManager(&host->GetModules());
}

// A terminated thread goes at the end of the step that terminated it, letting its module go
// then, not at the next clear: a game that starts and ends threads all along keeps none.
TEST_F(CoreCommands, ATerminatedThreadLetsItsModuleGoAtTheStepsEnd) {
  folder.files[L"other.xmlngl"] = ModuleXml("<fwait/><fwait/><fwait/><fwait/>");
  folder.files[L"main.xmlngl"] = ModuleXml("<thread file=\"other\" name=\"file\"/><fwait/><terminate name=\"file\"/><fwait/>");
  ASSERT_NE(host->Start(L"main"), nullptr);
  host->Step(16);
  NGLThread *file = host->GetKernel().FindThreadByName(L"file");
  ASSERT_NE(file, nullptr);
  const SellundraGL::NGLModule *other = file->GetPosition().block->module;
  EXPECT_EQ(host->GetModules().GetUseCount(other), 1);
  host->Step(16);
  EXPECT_EQ(host->GetKernel().FindThreadByName(L"file"), nullptr);
  EXPECT_EQ(host->GetModules().GetUseCount(other), 0);
}

// A stop posted from the host's thread while the kernel's own thread clears reads the machines
// under the clear's lock: never one the clear is letting go (the thread sanitizer watches).
TEST_F(CoreCommands, AStopPostedFromAnotherThreadWhileTheKernelClearsReadsNoMachineItLetGo) {
  SellundraGL::NGLKernel kernel;
  std::atomic<bool> done{false};
  std::atomic<int> posted{0};
  std::thread poster([&] {
    while (!done.load()) {
      kernel.RequestStop();
      posted.fetch_add(1);
    }
  });
  for (int i = 0; i < 2000 || posted.load() < 200; ++i) {
    kernel.SetCalmethMachine(&calmeth);
    kernel.Clear();
  }
  done = true;
  poster.join();
  EXPECT_TRUE(kernel.IsStopRequested());
  EXPECT_EQ(kernel.GetCalmethMachine(), nullptr);
}

TEST(ScenarioRunnerModules, AWholeModuleRunsThroughTheRunnersCode) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("scenario_core_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "start.xmlngl") << ModuleXml(
      "<wait time=\"40\"/><call file=\"sub/part\" label=\"go\"/><jump/><trace text=\"done %(6*7)\"/>");
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "part.xmlngl") << ModuleXml("<label id=\"go\"/><call file=\"../start\"/><return/>");
  ScenarioRunner::Options options;
  options.module = (dir / "start.xmlngl").string();
  std::string trace;
  // The nested call names a file outside the module's folder: refused, so the call goes on.
  EXPECT_EQ(ScenarioRunner::RunModule(options, trace), 1);
  EXPECT_EQ(trace, "failed to .jump: #\ndone 42");
  std::ofstream(dir / "loop.xmlngl") << ModuleXml("<while><fwait/></while>");
  options.module = (dir / "loop.xmlngl").string();
  options.timeMs = 200;
  EXPECT_EQ(ScenarioRunner::RunModule(options, trace), 124);
  std::filesystem::remove_all(dir);
}

// A script exception thrown by an eval reaches the host, placed at the eval's line, and the
// thread goes on.
TEST_F(CoreCommands, ASorvathExceptionOfAnEvalIsReported) {
  struct Errors : SSystem::SParserErrorInterface {
    std::vector<std::string> lines;
    void ReportError(SSystem::SStringParser *, const wchar_t *message) override {
      lines.push_back(scenario_test::Narrow(message));
    }
    void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override {
      lines.push_back("trace: " + scenario_test::Narrow(message));
    }
  } errors;
  SellundraGL::NGLKernel &kernel = host->GetKernel();
  kernel.SetErrorTracer(&errors);
  kernel.GetScriptContext().language = 1;
  kernel.GetScriptContext().sorvathObject = sv.sorvathObject;
  kernel.GetDefaultValue() = SellundraGL::NGLScriptValue::NewMap(sv);
  Run("<eval src=\"throw new Exception(&quot;boom&quot;);\"/><eval src=\"int x = 1;\"/><trace text=\"after\"/>");
  EXPECT_EQ(errors.lines, (std::vector<std::string>{"main:1: exception: boom\n", "trace: after"}));
}

// Counts the ends of waits the kernel passes on: a consumed skip.
class WaitEnds : public SellundraGL::NGLEpicFuncProcessor {
 public:
  WaitEnds() : NGLEpicFuncProcessor(nullptr, L"wait_ends") {}
  int32_t SaveState(SSystem::SXMLDocument *, SellundraGL::NGLKernel *) override { return 0; }
  int32_t LoadState(SSystem::SXMLDocument *, SellundraGL::NGLKernel *) override { return 0; }
  void OnLoaded(SellundraGL::NGLKernel *) override {}
  void OnWaitEnd(int32_t) override { ++ends; }
  int ends = 0;
};

// A condition that calls the game's own load, or a wait whose skip ask loads a game (the host's
// click), ends the command: it makes no thread in the loaded game, evaluates no further
// condition or "%( )" there (the elseif's or the next expression would clear it), traces nothing
// and consumes no skip of the loaded game's. The
// loaded game keeps its one thread, waiting where it was saved.
TEST_F(CoreCommands, ACommandWhoseConditionOrSkipAskLoadsAGameGoesNoFurther) {
  scenario_test::DeclareGameNatives(calmeth);
  scenario_test::GameNatives game;
  scenario_test::CurrentGameNatives() = &game;
  SSystem::SXMLDocument saved;
  Run("<prohibit_skip flags='all'/><wait time='100000'/>", 1);
  host->SaveState(saved);
  const struct {
    const char *code;
    bool skipLoads;  // the skip ask loads the game (and grants the skip), not a condition
  } rows[] = {
      {"<thread cond='Game.load() == \"\"'><trace text='spawned'/></thread>", false},
      {"<if cond='Game.load() != \"\"'/><elseif cond='Game.clear() == \"\"'/>", false},
      {"<if cond='false'/><elseif cond='Game.load() != \"\"'/><elseif cond='Game.clear() == \"\"'/>", false},
      {"<trace text='%(Game.load())%(Game.clear())'/>", false},
      {"<wait time='100000'/>", true},
      {"<wait_for cond='false'/>", true},
      {"<start_timer/><wait_timer time='100000'/>", true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    MakeHost();
    auto *ends = new WaitEnds;
    host->AddProcessor(ends);
    SSystem::SXMLDocument kept;
    kept.CopyFrom(saved);
    if (row.skipLoads) host->AddProcessor(new scenario_test::LoadOnSkip(*host, kept, true));
    game = {host.get(), row.skipLoads ? nullptr : &kept};
    folder.files[L"row.xmlngl"] = ModuleXml(std::string(row.code) + "<trace text='after'/>");
    ASSERT_NE(host->Start(L"row"), nullptr);
    host->Step(16);
    EXPECT_EQ(game.loads, row.skipLoads ? 0 : 1);
    EXPECT_EQ(game.clears, 0);
    EXPECT_EQ(ends->ends, 0);
    EXPECT_EQ(host->GetKernel().GetThreadCount(), 1u);
    EXPECT_EQ(trace.text, "");
  }
  scenario_test::CurrentGameNatives() = nullptr;
}

}  // namespace

// The game runner in-process: each exit of RunLegacyGame with the runtime error text it leaves,
// games assembled by the test assembler into a temporary game folder found by the launcher.
#include <SDL3/SDL_log.h>
#include <SDL3/SDL_timer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "host/engine_services.h"
#include "host/game_context.h"
#include "host/legacy_game_runner.h"
#include "host/legacy_runtime_status.h"
#include "host/recent_ops.h"
#include "launcher/game_discovery.h"
#include "sdl3/internal/sdl_clock.h"
#include "launcher/game_launch_config.h"
#include "base/e_memory_file.h"
#include "lindrel/runtime/strings/string_members.h"
#include "tests/lindrel/compiler/support/whole_program.h"
#include "lindrel/runtime/control/legacy_run_control.h"
#include "lindrel/runtime/image/image_format.h"
#include "bindings/lindrel/objects/resources/system_functions.h"
#include "support/legacy_assembler.h"
#include "system/platform/system_paths.h"
#include "system/file/game_file_miss_log.h"
#include "system/file/url_roots.h"
#include "system/platform/system_start.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"
#include "tests/system/log_capture.h"

// The URL roots install themselves into the system start from their own object file; the
// plug-in links it whole, this test names it so that the games find their folder.
void (*volatile g_url_roots)() = &SSystem::RegisterURLRoots;

namespace {

using PDRuxalTez::LegacyStatus;
using PDRuxalTez::RunLegacyGame;
using runtime_test::Bytes;
using runtime_test::ImageWriter;
using runtime_test::LegacyAssembler;


const char *const kProfile = "kestrin-vantle-r18";

// main: Trace(text) and return 0.
LegacyAssembler TracingMain(const std::u16string &text) {
  LegacyAssembler code;
  code.EnterNamespace(u"main").LoadString(text).CallByName(0, 1, u"Trace").Op(BVSLegacy::kOpDiscard).LoadInt(0).Return(0);
  return code;
}

// main(arg): Trace(arg) and return 0.
LegacyAssembler TracingArgument() {
  LegacyAssembler code;
  code.Op(BVSLegacy::kOpEnterNamespace).Name(u"main").I32(1).U8(6).Name(u"arg")
      .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"arg")
      .CallByName(0, 1, u"Trace").Op(BVSLegacy::kOpDiscard).LoadInt(0).Return(0);
  return code;
}

bool RefuseFont(const std::string &, const std::string &, std::string &reason) {
  reason = "bad outline";
  return false;
}
bool AcceptFont(const std::string &, const std::string &, std::string &) { return true; }
bool RefuseAlias(const std::string &, const std::string &) { return false; }

bool AcceptAlias(const std::string &, const std::string &) { return true; }
bool AcceptProfile(const std::string &) { return true; }

class LegacyGameRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/legacy_runner_XXXXXX";
    root_ = mkdtemp(pattern);
    game_ = root_ + "/game";
    SSystem::SystemPaths paths;
    paths.storage_root = root_ + "/storage";
    paths.local_root = root_ + "/local";
    paths.game_root = game_;
    for (const std::string &folder : {paths.storage_root, paths.local_root, paths.game_root}) {
      std::filesystem::create_directories(folder);
    }
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::InitializeEngine();
    // The game folder itself is where the loose script is found.
    Write("ruxal-launcher.xml", "<script src=\"script.vkx\"><file path=\"$(CURRENT)\"/></script>");
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_VERBOSE);
  }
  void TearDown() override {
    PDRuxalTez::SetLegacyFontSeam(nullptr);
    // The state documents' tests expect a process where no game ran.
    LegacyStatus().ResetForRun();
    kestrin::platform::sdl::ClearRecentFileMisses();
    SSystem::FinalizeEngine();
    SDL_ResetLogPriorities();
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string &name, const std::string &bytes) {
    std::ofstream(game_ + "/" + name, std::ios::binary) << bytes;
  }
  void WriteImage(const Bytes &bytes) { Write("script.vkx", std::string(bytes.begin(), bytes.end())); }
  // The game's script compiled from `source` by the compiler, as a game's author builds it.
  ::testing::AssertionResult WriteCompiledScript(const std::wstring &source) {
    compilertest::ProgramRun compiled;
    std::string bytes;
    {
      compilertest::ProgramRuntime runtime;
      compilertest::RecordingCompiler compiler;
      BVSExecutionImageLinker module;
      if (!compilertest::CompileModule(compiler, module, source.c_str(), {}, compiled)) {
        return ::testing::AssertionFailure() << compiled.Describe();
      }
      EMemoryFile file;
      file.SetBufferLength(4096);
      if (module.WriteExecution(&file) != 0) return ::testing::AssertionFailure() << "the image was not written";
      bytes.assign(reinterpret_cast<const char *>(file.GetData()), file.GetLength());
    }
    Write("script.vkx", bytes);
    return ::testing::AssertionSuccess();
  }
  ruxal::launcher::GameLaunchConfig Config(const std::string &profile = "") {
    ruxal::launcher::GameLaunchConfig config = ruxal::launcher::DiscoverGame(game_, "");
    config.compatibility_profile = profile;
    return config;
  }
  int Run(const ruxal::launcher::GameLaunchConfig &config, const wchar_t *argument = L"") {
    return RunLegacyGame(argument, &config);
  }
  static bool Logged(ruxal_test::LogCapture &log, const std::string &text) {
    const auto lines = log.Texts();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &line) { return line.find(text) != std::string::npos; });
  }

  std::string root_, game_;
};

TEST_F(LegacyGameRunner, EarlyExitsLeaveTheirTexts) {
  WriteImage(TracingMain(u"never").Image());
  struct Row {
    const char *name;
    std::string profile;
    const wchar_t *argument;
    int exit;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"unknown profile", "xyz", L"", 1, "Unknown compatibility profile: xyz"},
      {"probe without profile", "", L"--self-test", 2,
       "These diagnostic probes require the kestrin-vantle-r18 compatibility profile"},
      {"probe with profile", kProfile, L"--window-probe", 2,
       "Diagnostic probes are disabled; build with RUXALTEZ_BUILD_DIAGNOSTICS=ON"},
  };
  // The profile's faces are there: a probe is looked at once the fonts are in place.
  const PDRuxalTez::LegacyFontSeam fonts{AcceptFont, AcceptAlias, AcceptProfile};
  PDRuxalTez::SetLegacyFontSeam(&fonts);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Run(Config(row.profile), row.argument), row.exit);
    EXPECT_EQ(LegacyStatus().RuntimeError(), row.error);
  }
  EXPECT_EQ(RunLegacyGame(L"", nullptr), 1);
  EXPECT_EQ(LegacyStatus().RuntimeError(), "Missing resolved game configuration");

  auto refused = Config();
  refused.environment_xml = "<script><vm";
  EXPECT_EQ(Run(refused), 1);
  EXPECT_EQ(LegacyStatus().RuntimeError(), "Could not load game environment: ruxal-launcher.xml");
}

TEST_F(LegacyGameRunner, ImageFailuresEndWithExitFour) {
  // No script at all.
  EXPECT_EQ(Run(Config()), 3);
  EXPECT_EQ(LegacyStatus().RuntimeError(), "Entry script not found: script.vkx");

  WriteImage({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  EXPECT_EQ(Run(Config()), 4);
  EXPECT_EQ(LegacyStatus().RuntimeError(), "ReadExecution: legacy runtime error");

  // Version 0 without "main": the header's entry point is not trusted.
  LegacyAssembler code;
  code.EnterNamespace(u"start").LoadInt(0).Return(0);
  ImageWriter w;
  w.Header({0, 64, 0x101, 0, 4096, 4096, 0, 0xFFFFFFFF, 0xFFFFFFFF});
  w.Begin("funcinfo").U32(1).FunctionEntry(0x10, 0, 2, u"start").End();
  w.Begin("image").Raw(code.Code()).End();
  WriteImage(w.Finish());
  EXPECT_EQ(Run(Config()), 4);
  EXPECT_EQ(LegacyStatus().RuntimeError(),
            "The script image has no valid entry point (main); this Lindrel format is not supported");
}

TEST_F(LegacyGameRunner, MainRunsAndTracesItsArgument) {
  WriteImage(TracingArgument().Image());
  // The profile points the default faces at the game's message fonts.
  std::filesystem::create_directories(game_ + "/fonts");
  std::filesystem::copy_file(std::string(RUXAL_FIXTURE_DIR) + "/fonts/tiny-roboto.ttf", game_ + "/fonts/m.ttf");
  auto config = Config(kProfile);
  config.fonts = {{"fonts/m.ttf", "MsgFont"}, {"fonts/m.ttf", "@MsgFont"}};
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run(config, L"hello-argument"), 0);
  MovenaGL::MGLFont::ReleaseAllFonts();
  EXPECT_EQ(LegacyStatus().RuntimeError(), "");
  EXPECT_TRUE(Logged(log, "hello-argument"));
  EXPECT_TRUE(Logged(log, "Legacy main returned without uncaught error"));
  EXPECT_GT(LegacyStatus().StepCount(), 0u);
  EXPECT_EQ(BVSScriptObjects::SystemDefaults().savePreviewWidth.load(), 94);
}

// The trace from the first step at `steps[0]`'s position on: each step at its own position, with
// its own opcode, whether it was dispatched or run inside the step before it.
using TracedStep = std::pair<std::uint32_t, std::uint8_t>;
void ExpectTracedSteps(const std::vector<TracedStep> &steps) {
  const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(PDRuxalTez::LegacyRuntimeStatus::kTraceSlots);
  auto at = std::find_if(ops.begin(), ops.end(), [&](const PDRuxalTez::RecentOp &op) { return op.position == steps[0].first; });
  ASSERT_TRUE(at != ops.end());
  ASSERT_GE(ops.end() - at, static_cast<std::ptrdiff_t>(steps.size()));
  for (std::size_t k = 0; k < steps.size(); ++k) {
    EXPECT_EQ(at[k].position, steps[k].first) << k;
    EXPECT_EQ(at[k].opcode, steps[k].second) << k;
  }
}

// An operator run by the load of its right operand is still a step of its own in the trace
// and the step count, at its own position.
TEST_F(LegacyGameRunner, AnOperatorJoinedToItsLoadIsTracedAsItsOwnStep) {
  LegacyAssembler code;
  code.EnterNamespace(u"main").LoadInt(5);
  const std::uint32_t load = code.Position();
  code.LoadInt(3);
  const std::uint32_t operate = code.Position();
  code.Op(BVSLegacy::kOpOperate).U8(0);
  const std::uint32_t back = code.Position();
  code.Return(3);
  WriteImage(code.Image());
  Run(Config());
  ExpectTracedSteps({{load, BVSLegacy::kOpLoad}, {operate, BVSLegacy::kOpOperate}, {back, BVSLegacy::kOpReturn}});
}

// `i += 5` on a local runs inside the load of its destination; its source's load, the store and
// the discard are still steps of their own in the trace, at their own positions.
TEST_F(LegacyGameRunner, AStoreJoinedToItsDestinationsLoadIsTracedStepByStep) {
  LegacyAssembler code;
  code.EnterNamespace(u"main").Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"i");
  const std::uint32_t destination = code.Position();
  code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(0);
  const std::uint32_t source = code.Position();
  code.LoadInt(5);
  const std::uint32_t store = code.Position();
  code.Op(BVSLegacy::kOpStore).U8(0);
  const std::uint32_t discard = code.Position();
  code.Op(BVSLegacy::kOpDiscard);
  const std::uint32_t back = code.Position();
  code.LoadInt(0).Return(3);
  WriteImage(code.Image());
  Run(Config());
  ExpectTracedSteps({{destination, BVSLegacy::kOpLoad},
                     {source, BVSLegacy::kOpLoad},
                     {store, BVSLegacy::kOpStore},
                     {discard, BVSLegacy::kOpDiscard},
                     {back, BVSLegacy::kOpLoad}});
}

// A comparison of a local with a constant and its conditional jump, run at once on the numbers:
// each of the four is a step of its own in the trace, and the jump lands where it points.
TEST_F(LegacyGameRunner, AComparisonsRunIsTracedStepByStepAndJumpsToItsTarget) {
  LegacyAssembler code;
  code.EnterNamespace(u"main").Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"i");
  const std::uint32_t local = code.Position();
  code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(0);
  const std::uint32_t constant = code.Position();
  code.LoadInt(3);
  const std::uint32_t compare = code.Position();
  code.Op(BVSLegacy::kOpCompare).U8(BVSOp::kLess);
  const std::uint32_t jump = code.Position();
  code.Op(BVSLegacy::kOpJumpIf).U8(1).Offset("taken").LoadString(u"skipped").Here("taken");
  const std::uint32_t taken = code.Position();
  code.LoadInt(0).Return(3);
  WriteImage(code.Image());
  Run(Config());
  ExpectTracedSteps({{local, BVSLegacy::kOpLoad},
                     {constant, BVSLegacy::kOpLoad},
                     {compare, BVSLegacy::kOpCompare},
                     {jump, BVSLegacy::kOpJumpIf},
                     {taken, BVSLegacy::kOpLoad}});
}

// The steps of `i += 1` on local 0 (a run of four) at the code's position, assembled.
void AddIncrement(LegacyAssembler &code, std::vector<TracedStep> &round) {
  auto step = [&](std::uint8_t opcode) { round.emplace_back(code.Position(), opcode); };
  step(BVSLegacy::kOpLoad);
  code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(0);
  step(BVSLegacy::kOpLoad);
  code.LoadInt(1);
  step(BVSLegacy::kOpStore);
  code.Op(BVSLegacy::kOpStore).U8(BVSOp::kAdd);
  step(BVSLegacy::kOpDiscard);
  code.Op(BVSLegacy::kOpDiscard);
}

// The steps of `i < rounds` on local 0 and its conditional jump (flags, to `target`), assembled.
void AddCondition(LegacyAssembler &code, std::int32_t rounds, std::uint8_t flags, const char *target,
                  std::vector<TracedStep> &round) {
  auto step = [&](std::uint8_t opcode) { round.emplace_back(code.Position(), opcode); };
  step(BVSLegacy::kOpLoad);
  code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(0);
  step(BVSLegacy::kOpLoad);
  code.LoadInt(rounds);
  step(BVSLegacy::kOpCompare);
  code.Op(BVSLegacy::kOpCompare).U8(BVSOp::kLess);
  step(BVSLegacy::kOpJumpIf);
  code.Op(BVSLegacy::kOpJumpIf).U8(flags).Offset(target);
}

// A loop whose rounds are two runs of four steps: the step count grows by eight a round, and the
// newest 128 steps (each run's slot expanded) are the rounds' steps in order, the return last.
TEST_F(LegacyGameRunner, RunsOfStepsCountAndTraceEveryStep) {
  std::uint64_t counts[2] = {};
  const std::int32_t rounds[2] = {10, 1000};
  for (int r = 0; r < 2; ++r) {
    LegacyAssembler code;
    code.EnterNamespace(u"main").Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"i");
    std::vector<TracedStep> round;
    code.Here("head");
    AddIncrement(code, round);
    AddCondition(code, rounds[r], 1, "head", round);
    const std::uint32_t end = code.Position();
    code.LoadInt(0).Return(3);
    WriteImage(code.Image());
    ASSERT_EQ(Run(Config()), 0);
    counts[r] = LegacyStatus().StepCount();
    if (r == 0) continue;
    const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(PDRuxalTez::LegacyRuntimeStatus::kTraceSlots);
    ASSERT_EQ(ops.size(), 128u);
    // The newest: the load and return after the loop; before them whole rounds, newest last.
    EXPECT_EQ(ops[127].opcode, BVSLegacy::kOpReturn);
    EXPECT_EQ(ops[126].position, end);
    for (std::size_t k = 0; k < 126; ++k) {
      const TracedStep &expected = round[(8 - (126 - k) % 8) % 8];
      EXPECT_EQ(ops[k].position, expected.first) << k;
      EXPECT_EQ(ops[k].opcode, expected.second) << k;
    }
  }
  EXPECT_EQ(counts[1] - counts[0], 8u * (1000 - 10));
}

// A loop body that is a scope with a local of its own (`String s` then `s += "x"`): its entry
// runs the declaration with it, and the declaration the load its statement starts with; each
// is still a step of its own in the trace and the step count, in order, round after round.
TEST_F(LegacyGameRunner, AScopeItsDeclarationAndTheLoadAfterAreTracedStepByStep) {
  std::uint64_t counts[2] = {};
  const std::int32_t rounds[2] = {3, 10};
  for (int r = 0; r < 2; ++r) {
    LegacyAssembler code;
    code.EnterNamespace(u"main").Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"i");
    std::vector<TracedStep> round;
    auto step = [&](std::uint8_t opcode) { round.emplace_back(code.Position(), opcode); };
    code.Here("head");
    step(BVSLegacy::kOpEnterNamespace);
    code.EnterNamespace(u"");
    step(BVSLegacy::kOpCreateVariable);
    code.Op(BVSLegacy::kOpCreateVariable).U8(1).U8(6).Name(u"s");
    step(BVSLegacy::kOpLoad);
    code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(1);
    step(BVSLegacy::kOpLoad);
    code.LoadString(u"x");
    step(BVSLegacy::kOpStore);
    code.Op(BVSLegacy::kOpStore).U8(BVSOp::kAdd);
    step(BVSLegacy::kOpDiscard);
    code.Op(BVSLegacy::kOpDiscard);
    step(BVSLegacy::kOpLeaveNamespace);
    code.LeaveNamespace();
    AddIncrement(code, round);
    AddCondition(code, rounds[r], 1, "head", round);
    const std::uint32_t end = code.Position();
    code.LoadInt(0);
    const std::uint32_t back = code.Position();
    code.Return(3);
    WriteImage(code.Image());
    ASSERT_EQ(Run(Config()), 0);
    counts[r] = LegacyStatus().StepCount();
    if (r == 0) continue;
    // The last three rounds, then the end.
    std::vector<TracedStep> steps;
    for (int k = 0; k < 3; ++k) steps.insert(steps.end(), round.begin(), round.end());
    steps.emplace_back(end, BVSLegacy::kOpLoad);
    steps.emplace_back(back, BVSLegacy::kOpReturn);
    const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(PDRuxalTez::LegacyRuntimeStatus::kTraceSlots);
    ASSERT_GE(ops.size(), steps.size());
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const PDRuxalTez::RecentOp &op = ops[ops.size() - steps.size() + k];
      EXPECT_EQ(op.position, steps[k].first) << k;
      EXPECT_EQ(op.opcode, steps[k].second) << k;
    }
  }
  EXPECT_EQ(counts[1] - counts[0], 15u * (10 - 3));
}

// The hook reads the clock itself every few thousand steps, also when the steps it dispatches
// never fall on a multiple of that distance: here every run of steps is four long and the
// loop has no other step, whatever the steps before the loop (0 to 3 more) make the count.
std::atomic<Uint64> g_clock_reads{0};
Uint64 CountedNow() { return g_clock_reads.fetch_add(1) * 1'000'000; }
void NoDelay(Uint64) {}
const sdl3::ClockSource kCountedClock = {CountedNow, NoDelay};

// Loops of 200,000 rounds whose every round is one slot: a load's own run jumped back to (with
// a few steps of padding before the loop moving the slot count off the multiples), and a While
// loop, whose jump back writes its round's slot.
TEST_F(LegacyGameRunner, TheHookReadsTheClockAlsoWhenRunsStepOverItsMultiples) {
  for (const bool jumpBack : {false, true}) {
    for (int padding = 0; padding < 4; ++padding) {
      LegacyAssembler code;
      code.EnterNamespace(u"main").Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"i");
      for (int k = 0; k < padding; ++k) code.LoadInt(k).Op(BVSLegacy::kOpDiscard);
      std::vector<TracedStep> unused;
      code.Here("head");
      if (jumpBack) {
        // While i < 200000: i += 1.
        AddCondition(code, 200000, 0, "end", unused);
        AddIncrement(code, unused);
        code.Jump("head").Here("end");
      } else {
        // i += 1, then back while i < 200000: two runs of four steps each.
        AddIncrement(code, unused);
        AddCondition(code, 200000, 1, "head", unused);
      }
      code.LoadInt(0).Return(3);
      WriteImage(code.Image());
      const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&kCountedClock);
      const Uint64 before = g_clock_reads.load();
      ASSERT_EQ(Run(Config()), 0);
      const Uint64 reads = g_clock_reads.load() - before;
      sdl3::SetClockSourceForTesting(previous);
      // 200,000 slots: about 390 reads of the hook's own.
      EXPECT_GT(reads, 300u) << "padding " << padding << (jumpBack ? ", While loop" : "");
    }
  }
}

// A While loop: the jump back runs the condition's run at the loop's head with it, in the
// jump's slot; each step is still one of its own in the trace and the step count.
TEST_F(LegacyGameRunner, AJumpBackToALoopsConditionCountsAndTracesEveryStep) {
  std::uint64_t counts[2] = {};
  const std::int32_t rounds[2] = {3, 10};
  for (int r = 0; r < 2; ++r) {
    LegacyAssembler code;
    code.EnterNamespace(u"main").Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"i");
    std::vector<TracedStep> round;
    code.Here("head");
    AddCondition(code, rounds[r], 0, "end", round);
    AddIncrement(code, round);
    round.emplace_back(code.Position(), BVSLegacy::kOpJump);
    code.Jump("head").Here("end");
    const std::uint32_t end = code.Position();
    code.LoadInt(0);
    const std::uint32_t back = code.Position();
    code.Return(3);
    WriteImage(code.Image());
    ASSERT_EQ(Run(Config()), 0);
    counts[r] = LegacyStatus().StepCount();
    if (r == 0) continue;
    // From the first jump back: nine rounds of nine steps, the last condition, the end.
    std::vector<TracedStep> steps(round.end() - 1, round.end());
    for (int k = 0; k < 9; ++k) steps.insert(steps.end(), round.begin(), round.end());
    steps.insert(steps.end(), round.begin(), round.begin() + 4);
    steps.emplace_back(end, BVSLegacy::kOpLoad);
    steps.emplace_back(back, BVSLegacy::kOpReturn);
    ExpectTracedSteps(steps);
  }
  EXPECT_EQ(counts[1] - counts[0], 9u * (10 - 3));
}

// A load a jump lands on that fails (no local of that index): the jump and the load are traced
// before the failure ends the run.
TEST_F(LegacyGameRunner, AJumpIsTracedBeforeTheLoadAtItsTargetFails) {
  LegacyAssembler code;
  code.EnterNamespace(u"main");
  const std::uint32_t jump = code.Position();
  code.Jump("head").LoadString(u"skipped").Here("head");
  const std::uint32_t head = code.Position();
  code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(5).LoadInt(1).Op(BVSLegacy::kOpOperate).U8(BVSOp::kAdd).Return(3);
  WriteImage(code.Image());
  EXPECT_NE(Run(Config()), 0);
  const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(PDRuxalTez::LegacyRuntimeStatus::kTraceSlots);
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[ops.size() - 2].position, jump);
  EXPECT_EQ(ops[ops.size() - 2].opcode, BVSLegacy::kOpJump);
  EXPECT_EQ(ops.back().position, head);
  EXPECT_EQ(ops.back().opcode, BVSLegacy::kOpLoad);
}

// The load a jump lands on runs with the jump: both are steps of their own in the trace.
TEST_F(LegacyGameRunner, ALoadAJumpLandsOnIsTracedAsItsOwnStep) {
  LegacyAssembler code;
  code.EnterNamespace(u"main");
  const std::uint32_t jump = code.Position();
  code.Jump("head").LoadString(u"skipped").Here("head");
  const std::uint32_t head = code.Position();
  code.LoadInt(0);
  const std::uint32_t back = code.Position();
  code.Return(3);
  WriteImage(code.Image());
  Run(Config());
  ExpectTracedSteps({{jump, BVSLegacy::kOpJump}, {head, BVSLegacy::kOpLoad}, {back, BVSLegacy::kOpReturn}});
}

// The callee "f" (its entry's parameters written by `parameters`, `count` of them): n + 1, the
// steps of it from its entry on, for the trace.
std::vector<TracedStep> AddOneCallee(LegacyAssembler &code, std::int32_t count,
                                     const std::function<void(LegacyAssembler &)> &parameters) {
  std::vector<TracedStep> steps;
  code.Here("f");
  steps.emplace_back(code.Position(), BVSLegacy::kOpEnterNamespace);
  code.Op(BVSLegacy::kOpEnterNamespace).Name(u"f").I32(count);
  parameters(code);
  steps.emplace_back(code.Position(), BVSLegacy::kOpLoad);
  code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(0);
  steps.emplace_back(code.Position(), BVSLegacy::kOpLoad);
  code.LoadInt(1);
  steps.emplace_back(code.Position(), BVSLegacy::kOpOperate);
  code.Op(BVSLegacy::kOpOperate).U8(BVSOp::kAdd);
  steps.emplace_back(code.Position(), BVSLegacy::kOpReturnPlain);
  code.Op(BVSLegacy::kOpReturnPlain).U8(1);
  return steps;
}

// A direct call runs with the callee's entry, and the entry with the run its first statement
// starts (all in the call's slot of the trace): each is still a step of its own in the trace,
// at its own position, whatever parameters the entry names; so too for a callee of Integer
// parameters only, which takes the call's numbers where they stand (the return address below
// them), on the second call, which finds the entry the first one read.
TEST_F(LegacyGameRunner, ACallItsEntryAndItsFirstRunAreTracedStepByStep) {
  for (const bool integers : {false, true}) {
    LegacyAssembler code;
    code.EnterNamespace(u"main");
    if (integers) code.LoadInt(40).LoadInt(2).Op(BVSLegacy::kOpCallDirect).U32(2).U8(0).U8(4).Address("f");
    code.LoadInt(4).LoadInt(5);
    if (!integers) code.LoadString(u"s");
    const std::uint32_t call = code.Position();
    code.Op(BVSLegacy::kOpCallDirect).U32(integers ? 2 : 3).U8(0).U8(4).Address("f");
    const std::uint32_t back = code.Position();
    code.Return(3);
    std::vector<TracedStep> steps = {{call, BVSLegacy::kOpCallDirect}};
    const std::vector<TracedStep> callee = AddOneCallee(code, integers ? 2 : 3, [&](LegacyAssembler &entry) {
      if (integers) {
        entry.U8(4).Name(u"n").U8(7).Name(u"m");
      } else {
        entry.U8(4).Name(u"n").U8(0).Name(u"Integer").Name(u"m").U8(6).Name(u"s");
      }
    });
    steps.insert(steps.end(), callee.begin(), callee.end());
    steps.emplace_back(back, BVSLegacy::kOpReturn);
    WriteImage(code.Image());
    ASSERT_EQ(Run(Config()), 0) << integers;
    ExpectTracedSteps(steps);
  }
}

// A call of Integer parameters (the second call of "f", which takes its numbers where they stand)
// whatever the callee's first statement is: a load that starts no run, no load at all, a run
// that stops before a division by zero on the second call. The call's slot stands for the call
// and the entry; every step after is traced at its own position, up to main's return or the
// fault.
TEST_F(LegacyGameRunner, ACallOfIntegersIsTracedWhateverItsCalleeStartsWith) {
  struct Case {
    const char *name;
    std::function<void(LegacyAssembler &, std::vector<TracedStep> &)> body;
    bool faults;
  };
  auto step = [](LegacyAssembler &code, std::vector<TracedStep> &steps, std::uint8_t opcode) {
    steps.emplace_back(code.Position(), opcode);
  };
  const Case cases[] = {
      {"a text load",
       [&](LegacyAssembler &code, std::vector<TracedStep> &steps) {
         step(code, steps, BVSLegacy::kOpLoad);
         code.LoadString(u"t");
         step(code, steps, BVSLegacy::kOpReturnPlain);
         code.Op(BVSLegacy::kOpReturnPlain).U8(1);
       },
       false},
      {"a declaration",
       [&](LegacyAssembler &code, std::vector<TracedStep> &steps) {
         step(code, steps, BVSLegacy::kOpCreateVariable);
         code.Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"v");
         step(code, steps, BVSLegacy::kOpLoad);
         code.LoadInt(0);
         step(code, steps, BVSLegacy::kOpReturnPlain);
         code.Op(BVSLegacy::kOpReturnPlain).U8(1);
       },
       false},
      {"a division by the second argument",
       [&](LegacyAssembler &code, std::vector<TracedStep> &steps) {
         step(code, steps, BVSLegacy::kOpLoad);
         code.LoadInt(1);
         step(code, steps, BVSLegacy::kOpLoad);
         code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(1);
         step(code, steps, BVSLegacy::kOpOperate);
         code.Op(BVSLegacy::kOpOperate).U8(BVSOp::kDivide);
         code.Op(BVSLegacy::kOpReturnPlain).U8(1);
       },
       true},
  };
  for (const Case &one : cases) {
    LegacyAssembler code;
    code.EnterNamespace(u"main");
    code.LoadInt(40).LoadInt(2).Op(BVSLegacy::kOpCallDirect).U32(2).U8(0).U8(4).Address("f").Op(BVSLegacy::kOpDiscard);
    code.LoadInt(4).LoadInt(0);
    const std::uint32_t call = code.Position();
    code.Op(BVSLegacy::kOpCallDirect).U32(2).U8(0).U8(4).Address("f");
    const std::uint32_t back = code.Position();
    code.Return(3);
    std::vector<TracedStep> steps = {{call, BVSLegacy::kOpCallDirect}};
    code.Here("f");
    step(code, steps, BVSLegacy::kOpEnterNamespace);
    code.Op(BVSLegacy::kOpEnterNamespace).Name(u"f").I32(2).U8(4).Name(u"n").U8(7).Name(u"m");
    one.body(code, steps);
    if (!one.faults) steps.emplace_back(back, BVSLegacy::kOpReturn);
    WriteImage(code.Image());
    EXPECT_EQ(Run(Config()) != 0, one.faults) << one.name;
    ExpectTracedSteps(steps);
    const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(PDRuxalTez::LegacyRuntimeStatus::kTraceSlots);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().position, steps.back().first) << one.name;
  }
}

// A program of calls in a loop, a native call and a fault at its end: the ring's raw slots (each
// slot's word: position, opcode and further steps), the slot count and the step count are the
// ones this fixture gave when it was written, and every slot is stamped with the clock of its
// run. The table was recorded from the hook as it stood before its record was made cheaper.
TEST_F(LegacyGameRunner, TheRingAfterCallsANativeAndAFaultIsAsRecorded) {
  LegacyAssembler code;
  code.EnterNamespace(u"main").Op(BVSLegacy::kOpCreateVariable).U8(1).U8(4).Name(u"i");
  code.Here("head");
  code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(0).LoadInt(2).Op(BVSLegacy::kOpCallDirect).U32(1).U8(0).U8(4).Address("f")
      .Op(BVSLegacy::kOpDiscard);
  std::vector<TracedStep> unused;
  AddIncrement(code, unused);
  AddCondition(code, 6, 1, "head", unused);
  code.LoadString(u"ring").CallByName(0, 1, u"Trace").Op(BVSLegacy::kOpDiscard);
  // The fault: a load of a local that does not exist.
  code.Op(BVSLegacy::kOpLoad).U8(1).U8(4).I32(7).Return(3);
  AddOneCallee(code, 1, [](LegacyAssembler &entry) { entry.U8(4).Name(u"n"); });
  WriteImage(code.Image());
  const Uint64 before = SDL_GetTicks();
  EXPECT_NE(Run(Config()), 0);
  const Uint64 after = SDL_GetTicks();
  const PDRuxalTez::LegacyRuntimeStatus &st = LegacyStatus();
  const std::uint64_t slots = st.trace_counter.load();
  std::string words;
  for (std::uint64_t n = 0; n < slots; ++n) {
    const std::size_t at = n % PDRuxalTez::LegacyRuntimeStatus::kTraceRing;
    char text[24];
    std::snprintf(text, sizeof text, "%llx ", static_cast<unsigned long long>(st.entries[at].load()));
    words += text;
    EXPECT_GE(st.stamps[at].load() + 1000, before) << n;
    EXPECT_LE(st.stamps[at].load(), after) << n;
  }
  EXPECT_EQ(slots, 36u);
  EXPECT_EQ(st.StepCount(), 108u);
  // The entry and the variable, six rounds of five slots (the call's with its callee's steps, the
  // callee's return, the loop's runs and jump), the native call's steps and the failing load.
  std::string round = "2010000001a 110400000028 1200000000aa 10000000033 20700000034 ";
  std::string expected = "40000000000 11 ";
  for (int k = 0; k < 6; ++k) expected += round;
  EXPECT_EQ(words, expected + "2000000005b 8000000006a 1000000007e 2000000007f ");
  // The readers (the diagnostics' copy and the crash report's text) give the same newest steps,
  // each with its slot's clock, and the report lists exactly what the copy gives.
  const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(16);
  ASSERT_EQ(ops.size(), 16u);
  const std::vector<TracedStep> newest = {{0x5b, 2}, {0x6a, 8}, {0x7e, 1}, {0x7f, 2}};
  for (std::size_t k = 0; k < newest.size(); ++k) {
    const PDRuxalTez::RecentOp &op = ops[ops.size() - newest.size() + k];
    EXPECT_EQ(op.position, newest[k].first) << k;
    EXPECT_EQ(op.opcode, newest[k].second) << k;
    // Each of these slots stands for one step: the step's clock is its slot's.
    const std::uint64_t n = slots - newest.size() + k;
    EXPECT_EQ(op.tick, st.stamps[n % PDRuxalTez::LegacyRuntimeStatus::kTraceRing].load()) << k;
  }
  std::string report;
  for (const PDRuxalTez::RecentOp &op : ops) {
    EXPECT_GE(op.tick + 1000, before);
    EXPECT_LE(op.tick, after);
    char item[40];
    std::snprintf(item, sizeof item, "%s0x%08x:0x%02x@%u", report.empty() ? "" : ",", op.position, op.opcode, op.tick);
    report += item;
  }
  char formatted[512];
  PDRuxalTez::FormatRecentOps(formatted, sizeof formatted);
  EXPECT_EQ(formatted, report);
}

TEST_F(LegacyGameRunner, TwoGamesInOneProcessBothRun) {
  WriteImage(TracingMain(u"sample says hi").Image());


  for (int run = 0; run < 2; ++run) {
    ruxal_test::LogCapture log;
    ASSERT_EQ(Run(Config()), 0) << LegacyStatus().RuntimeError();
    EXPECT_TRUE(Logged(log, "sample says hi"));
    EXPECT_TRUE(Logged(log, "Legacy VKX loaded: image="));
  }
}

TEST_F(LegacyGameRunner, UncaughtExceptionInMainIsExitSix) {
  LegacyAssembler code;
  // f throws its argument and nothing catches it.
  code.EnterNamespace(u"main").LoadInt(5).CallByName(0, 1, u"f").Return(3);
  WriteImage(code.Image());
  EXPECT_EQ(Run(Config()), 6);
  EXPECT_EQ(LegacyStatus().RuntimeError().rfind("main: ", 0), 0u) << LegacyStatus().RuntimeError();
}

// The image's initialiser runs before "main"; when it fails, "main" does not run.
TEST_F(LegacyGameRunner, TheInitialiserRunsFirstAndItsFailureKeepsMainFromRunning) {
  const struct {
    const char *name;
    bool initFails;
    int exit;
  } rows[] = {{"initialiser runs", false, 0}, {"initialiser fails", true, 6}};
  for (const auto &row : rows) {
    LegacyAssembler init;
    if (row.initFails) {
      init.EnterNamespace(u"init").LoadInt(5).CallByName(0, 1, u"f").Return(3);  // no "f": it throws
    } else {
      init.EnterNamespace(u"init").LoadString(u"init ran").CallByName(0, 1, u"Trace").Op(BVSLegacy::kOpDiscard)
          .LoadInt(0).Return(0);
    }
    const Bytes mainCode = TracingMain(u"main ran").Code();
    Bytes code = init.Code();
    const auto mainAt = static_cast<std::uint32_t>(code.size());
    code.insert(code.end(), mainCode.begin(), mainCode.end());
    ImageWriter w;
    w.Header({1, 64, 0x101, 0, 4096, 4096, 0xFFFFFFFF, 0, 0xFFFFFFFF});
    w.Begin("funcinfo").U32(2).FunctionEntry(0x10, 0, mainAt, u"init")
        .FunctionEntry(0x10, mainAt, static_cast<std::uint32_t>(code.size()) - mainAt, u"main").End();
    w.Begin("image").Raw(code).End();
    WriteImage(w.Finish());
    ruxal_test::LogCapture log;
    EXPECT_EQ(Run(Config()), row.exit) << row.name << ": " << LegacyStatus().RuntimeError();
    const auto lines = log.Texts();
    const auto at = [&](const char *text) {
      return std::find_if(lines.begin(), lines.end(), [&](const std::string &line) { return line.find(text) != std::string::npos; });
    };
    if (row.initFails) {
      EXPECT_EQ(at("main ran"), lines.end()) << row.name;
      EXPECT_EQ(LegacyStatus().RuntimeError().rfind("main: ", 0), 0u) << row.name;
    } else {
      ASSERT_NE(at("init ran"), lines.end()) << row.name;
      ASSERT_NE(at("main ran"), lines.end()) << row.name;
      EXPECT_LT(at("init ran"), at("main ran")) << row.name;
    }
  }
}

TEST_F(LegacyGameRunner, OlderPointerLayoutLoadsOnTheSecondRead) {
  const LegacyAssembler code = TracingMain(u"old layout");
  ImageWriter w;
  w.Header({1, 64, 0x101, 0, 4096, 4096, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  w.Begin("global").U32(1).Text(u"p").U32(8).End();
  w.Begin("funcinfo").U32(1).FunctionEntry(0x10, 0, static_cast<std::uint32_t>(code.Code().size()), u"main").End();
  w.Begin("image").Raw(code.Code()).End();
  WriteImage(w.Finish());
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run(Config()), 0) << LegacyStatus().RuntimeError();
  EXPECT_TRUE(Logged(log, "Legacy VKX uses the 2012 pointer type layout"));
  EXPECT_TRUE(Logged(log, "old layout"));
}

TEST_F(LegacyGameRunner, StopBeforeTheContextExistsRunsNothing) {
  WriteImage(TracingMain(u"must not run").Image());
  PDRuxalTez::RequestLegacyStop();
  ruxal_test::LogCapture log;
  EXPECT_NE(Run(Config()), 0);
  EXPECT_EQ(LegacyStatus().StepCount(), 0u);
  EXPECT_FALSE(Logged(log, "must not run"));
  EXPECT_EQ(LegacyStatus().stop_requested.load(), 0u);
}

// The session's stop acts through the runtime's stop of a legacy context: the abort flag the
// runtime keeps, the interrupt state, and the run end read back the same way.
TEST_F(LegacyGameRunner, TheStopOfARegisteredContextIsTheRuntimesStop) {
  PDRuxalTez::GameContext context;
  context.ip = 0x24;
  PDRuxalTez::RegisterGameContext(&context);
  PDRuxalTez::RequestLegacyStop();
  EXPECT_EQ(context.GetStopFields().abortFlag->load(), 1u);
  EXPECT_TRUE(context.StopRequested());
  const BVSRuntime::LegacyRunEnd end = BVSRuntime::ReadLegacyRunEnd(&context);
  EXPECT_EQ(end.instructionPointer, 0x24u);
  EXPECT_EQ(end.executionState, 4u);
  PDRuxalTez::UnregisterGameContext();
  EXPECT_EQ(LegacyStatus().stop_requested.load(), 0u);
}

// A game compiled by our compiler evaluates texts with String.Calculate: the runner's runtime
// set-up installs the compiler's evaluator (nothing else in the run does).
TEST_F(LegacyGameRunner, ACompiledGameCalculatesThroughTheEvaluatorTheRunnerInstalls) {
  ASSERT_TRUE(WriteCompiledScript(LR"(
Function Integer main( String argument )
	String formula := "1 + 2 * 3"
	String s
	s := formula.Calculate( )
	Trace( "calculated " + s )
	Return 0
EndFunc
)"));
  BVSRuntime::InstallCalculateHook(nullptr);
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run(Config()), 0) << LegacyStatus().RuntimeError();
  EXPECT_TRUE(Logged(log, "calculated 7")) << LegacyStatus().RuntimeError();
}

// A String member called on a local with the number after it (`s.Char( i % 6 )`) is called by
// the run of number steps before it once its site is remembered: the call is still a step of
// its own, counted, and traced after the run's steps, once every round.
TEST_F(LegacyGameRunner, AMemberCallARunMakesIsCountedAndTracedAsItsOwnStep) {
  const int rounds[2] = {10, 1000};
  std::uint64_t counts[2] = {};
  for (int r = 0; r < 2; ++r) {
    const std::wstring source = LR"(
Function Integer main( String argument )
	String s := "abcdef"
	Integer i := 0
	Integer sum := 0
	While i < )" + std::to_wstring(rounds[r]) + LR"(
		sum := sum * 3 % 1000003 + s.Char( i % 6 )
		i += 1
	EndWhile
	Trace( "sum " + sum.Format( ) )
	Return 0
EndFunc
)";
    ASSERT_TRUE(WriteCompiledScript(source));
    ruxal_test::LogCapture log;
    ASSERT_EQ(Run(Config()), 0) << LegacyStatus().RuntimeError();
    long long sum = 0;
    for (int i = 0; i < rounds[r]; ++i) sum = sum * 3 % 1000003 + 'a' + i % 6;
    EXPECT_TRUE(Logged(log, "sum " + std::to_string(sum))) << r;
    counts[r] = LegacyStatus().StepCount();
    if (r == 0) continue;
    const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(PDRuxalTez::LegacyRuntimeStatus::kTraceSlots);
    ASSERT_EQ(ops.size(), 128u);
    // The rounds' steps: every round has as many as the counts tell, and the newest rounds
    // (before the steps after the loop) repeat them, one call among them each.
    ASSERT_EQ((counts[1] - counts[0]) % 990, 0u);
    const std::size_t round = static_cast<std::size_t>((counts[1] - counts[0]) / 990);
    ASSERT_GT(round, 2u);
    ASSERT_LT(round * 3, 100u);
    std::size_t calls = 0;
    for (std::size_t k = 0; k < round; ++k) {
      calls += ops[10 + k].opcode == BVSLegacy::kOpCallClassMember;
      EXPECT_EQ(ops[10 + k].position, ops[10 + round + k].position) << k;
      EXPECT_EQ(ops[10 + k].opcode, ops[10 + round + k].opcode) << k;
    }
    EXPECT_EQ(calls, 1u);
  }
}

// A method called on a class object in a loop, with an Integer argument, its number stored by
// := (`got := p.Step( i )`): the call binds its receiver and argument where they stand and the
// return stores the number, but every step is still its own, counted and traced at its own
// position, in order: the call, the callee's entry right after it, the callee's steps, its
// return, the store and the discard. Every round (the first one's call goes the general way)
// counts as many steps.
TEST_F(LegacyGameRunner, AMethodCallAndTheStoreOfItsNumberAreTracedStepByStep) {
  const int rounds[2] = {10, 1000};
  std::uint64_t counts[2] = {};
  for (int r = 0; r < 2; ++r) {
    const std::wstring source = LR"(
Class Point
Public
	Integer x
	Function Integer Step( Integer k )
		x := x * 3 % 1000003 + k
		Return x % 1000
	EndFunc
EndClass
Function Integer main( String argument )
	Point p
	Integer i := 0
	Integer sum := 0
	Integer got := 0
	While i < )" + std::to_wstring(rounds[r]) + LR"(
		got := p.Step( i )
		sum := ( sum + got ) % 1000003
		i += 1
	EndWhile
	Trace( "sum " + sum.Format( ) )
	Return 0
EndFunc
)";
    ASSERT_TRUE(WriteCompiledScript(source));
    ruxal_test::LogCapture log;
    ASSERT_EQ(Run(Config()), 0) << LegacyStatus().RuntimeError();
    long long x = 0;
    long long sum = 0;
    for (int i = 0; i < rounds[r]; ++i) {
      x = x * 3 % 1000003 + i;
      sum = (sum + x % 1000) % 1000003;
    }
    EXPECT_TRUE(Logged(log, "sum " + std::to_string(sum))) << r;
    counts[r] = LegacyStatus().StepCount();
    if (r == 0) continue;
    const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(PDRuxalTez::LegacyRuntimeStatus::kTraceSlots);
    ASSERT_EQ(ops.size(), 128u);
    ASSERT_EQ((counts[1] - counts[0]) % 990, 0u);
    const std::size_t round = static_cast<std::size_t>((counts[1] - counts[0]) / 990);
    // Two whole rounds before the steps after the loop: the same steps, and in each the call's
    // steps in their order.
    const std::size_t first = 10;
    ASSERT_GT(round, 8u);
    ASSERT_LT(first + 2 * round, 110u);
    for (std::size_t k = 0; k < round; ++k) {
      EXPECT_EQ(ops[first + k].position, ops[first + round + k].position) << k;
      EXPECT_EQ(ops[first + k].opcode, ops[first + round + k].opcode) << k;
    }
    std::size_t call = first;
    while (call < first + round && ops[call].opcode != BVSLegacy::kOpCallMember) ++call;
    ASSERT_LT(call, first + round);
    EXPECT_EQ(ops[call + 1].opcode, BVSLegacy::kOpEnterNamespace);
    std::size_t back = call + 2;
    while (back < call + round && ops[back].opcode != BVSLegacy::kOpReturnPlain) ++back;
    ASSERT_LT(back + 2, call + round);
    // The caller's store and discard, past the call's operands.
    EXPECT_EQ(ops[back + 1].opcode, BVSLegacy::kOpStore);
    EXPECT_GT(ops[back + 1].position, ops[call].position);
    EXPECT_EQ(ops[back + 2].opcode, BVSLegacy::kOpDiscard);
    EXPECT_EQ(ops[back + 2].position, ops[back + 1].position + 2);
  }
}

// A game whose main takes the system lock and ends without giving it back, by returning or by
// an uncaught error: the level goes back as main ends, on the script thread, so no other thread
// (the frames', the host's) waits on it for ever after the game.
TEST_F(LegacyGameRunner, ALockMainKeepsGoesBackAsMainEnds) {
  const struct {
    const char *name;
    const wchar_t *ending;
    int exit;
  } rows[] = {
      {"returning", L"\tReturn 0\n", 0},
      {"failing", L"\tThrow( 1 )\n\tReturn 0\n", 6},
  };
  for (const auto &row : rows) {
    const std::wstring source = std::wstring(LR"(
Namespace SSystem
Prototype native Integer LockSystem( Integer t ) naked
EndNamespace
Function Integer Take( ) naked
	Return SSystem::LockSystem( -1 )
EndFunc
Function Integer main( String argument )
	If Take( ) == 0
		Trace( "taken 0" )
	EndIf
)") + row.ending + L"EndFunc\n";
    ASSERT_TRUE(WriteCompiledScript(source)) << row.name;
    ruxal_test::LogCapture log;
    EXPECT_EQ(Run(Config()), row.exit) << row.name << ": " << LegacyStatus().RuntimeError();
    EXPECT_TRUE(Logged(log, "taken 0")) << row.name;
    int32_t taken = -1;
    std::thread other([&] {
      taken = SSystem::SystemLock->Wait(200);
      if (taken == 0) SSystem::SystemLock->Unlock();
    });
    other.join();
    EXPECT_EQ(taken, 0) << row.name << ": the script thread still holds the system lock after main";
    // Whatever a failing run left goes back here, so that the next row starts clean.
    while (SSystem::UncountScriptSystemLock()) SSystem::SystemLock->Unlock();
  }
}

TEST_F(LegacyGameRunner, RefusedFontsAndAliases) {
  WriteImage(TracingMain(u"never").Image());
  auto config = Config();
  config.fonts = {{"fonts/a.otf", "Face A"}};
  config.font_aliases = {{"MS Gothic", "Face A"}};
  const PDRuxalTez::LegacyFontSeam refuse_font{RefuseFont, RefuseAlias};
  PDRuxalTez::SetLegacyFontSeam(&refuse_font);
  EXPECT_EQ(Run(config), 38);
  EXPECT_EQ(LegacyStatus().RuntimeError(), "Cannot load font fonts/a.otf: bad outline");
  const PDRuxalTez::LegacyFontSeam refuse_alias{AcceptFont, RefuseAlias};
  PDRuxalTez::SetLegacyFontSeam(&refuse_alias);
  EXPECT_EQ(Run(config), 37);
  EXPECT_EQ(LegacyStatus().RuntimeError(), "Cannot register font alias MS Gothic -> Face A");
  // The fonts come before a diagnostic argument is looked at.
  config.compatibility_profile = kProfile;
  EXPECT_EQ(Run(config, L"--self-test"), 37);
  EXPECT_EQ(LegacyStatus().RuntimeError(), "Cannot register font alias MS Gothic -> Face A");
}

TEST_F(LegacyGameRunner, GameFontsComeFromTheGameAndTheProfileNeedsItsBitmapFaces) {
  WriteImage(TracingMain(u"started").Image());
  std::filesystem::create_directories(game_ + "/fonts");
  std::filesystem::copy_file(std::string(RUXAL_FIXTURE_DIR) + "/fonts/tiny-roboto.ttf", game_ + "/fonts/a.ttf");
  struct Row {
    const char *name;
    std::vector<std::pair<std::string, std::string>> fonts;
    int exit;
    std::string error;
  };
  const Row rows[] = {
      {"missing file", {{"fonts/missing.ttf", "Face A"}}, 38,
       "Cannot load font fonts/missing.ttf: font cannot be read or exceeds 64 MiB"},
      {"outside the game", {{"/usr/share/fonts/truetype/konatu/Konatu.ttf", "Face A"}}, 38,
       "Cannot load font /usr/share/fonts/truetype/konatu/Konatu.ttf: font cannot be read or exceeds 64 MiB"},
      {"no MsgFont for the profile", {{"fonts/a.ttf", "Face A"}}, 37,
       "Compatibility font setup failed: kestrin-vantle-r18"},
      {"the profile's faces", {{"fonts/a.ttf", "MsgFont"}, {"fonts/a.ttf", "@MsgFont"}}, 0, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto config = Config(kProfile);
    config.fonts = row.fonts;
    config.font_aliases = {{"MS Gothic", row.fonts[0].second}};
    EXPECT_EQ(Run(config), row.exit);
    EXPECT_EQ(LegacyStatus().RuntimeError(), row.error);
    MovenaGL::MGLFont::ReleaseAllFonts();
  }
}

}  // namespace

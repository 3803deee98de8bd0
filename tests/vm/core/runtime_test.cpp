// Runtime start-up, the runtime native table and the pause protocol of object-heap access.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vm/core/instruction_set.h"
#include "vm/core/native_escape.h"
#include "vm/core/runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"
#include "test_assembler.h"
#include "test_machine.h"

namespace Status = BVSMovena2Processor::Status;
using BVSMovena2::Runtime;

namespace {

void ConfigurePaths() {
  SSystem::SystemPaths paths;
  paths.storage_root = "/s";
  paths.local_root = "/l";
  // Refused only while an earlier case in the same process holds the system started.
  SSystem::ConfigureSystemPaths(paths);
}

// The first runtime start also starts the system library, which only the engine's end stops:
// a case that started it ends it again, so later cases of the same process start from scratch.
class RuntimeStartScope {
 public:
  RuntimeStartScope() : systemStarts_(SSystem::GetSystemStartCount()) {
    ConfigurePaths();
    BVSMovena2::InitializeRuntime();
  }
  ~RuntimeStartScope() {
    BVSMovena2::FinalizeRuntime();
    while (SSystem::GetSystemStartCount() > systemStarts_) SSystem::Finalize();
  }
  RuntimeStartScope(const RuntimeStartScope &) = delete;
  RuntimeStartScope &operator=(const RuntimeStartScope &) = delete;

 private:
  int32_t systemStarts_;
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { started_ = std::make_unique<RuntimeStartScope>(); }
  void TearDown() override { started_.reset(); }
  std::unique_ptr<RuntimeStartScope> started_;
};

bool Paused() { return (Runtime().globalStatus.load() & Status::kHeapAccessPause) != 0; }

const wchar_t *Native(BVSMovena2Processor::Context *, uint64_t *) { return nullptr; }
const wchar_t *OtherNative(BVSMovena2Processor::Context *, uint64_t *) { return L"x"; }

}  // namespace

TEST(RuntimeStart, InstalledIntoTheEngineStartAndRebuiltForASecondSession) {
  EXPECT_EQ(SSystem::StartHooks.initialize_runtime, &BVSMovena2::InitializeRuntime);
  EXPECT_EQ(SSystem::StartHooks.finalize_runtime, &BVSMovena2::FinalizeRuntime);
  ConfigurePaths();
  for (int session = 0; session < 2; ++session) {
    SSystem::InitializeEngine();
    EXPECT_NE(Runtime().processorLock, nullptr) << session;
    EXPECT_NE(Runtime().resumeEvent, nullptr) << session;
    // A nested start (the script runtime's own) only counts.
    BVSMovena2::InitializeRuntime();
    BVSMovena2::FinalizeRuntime();
    EXPECT_NE(Runtime().processorLock, nullptr) << session;
    SSystem::FinalizeEngine();
    EXPECT_EQ(Runtime().processorLock, nullptr) << session;
    EXPECT_EQ(Runtime().stoppedEvent, nullptr) << session;
  }
  EXPECT_EQ(SSystem::GetSystemStartCount(), 0);
}

TEST(RuntimeStart, NativeTableSortsByNameAsSignedBytes) {
  BVSMovena2::RuntimeNativeRow rows[] = {
      {"b", Native}, {"a", Native}, {"ab", OtherNative}, {"\x80z", Native}, {nullptr, nullptr}};
  EXPECT_EQ(BVSMovena2::SortRuntimeNativeTable(rows), 4u);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) names.emplace_back(rows[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"\x80z", "a", "ab", "b"}));

  BVSMovena2::RuntimeNativeRow table[] = {{"b", Native}, {"a", Native}, {"ab", OtherNative}, {nullptr, nullptr}};
  BVSMovena2::SetRuntimeNativeTable(table);
  {
    RuntimeStartScope started;
    EXPECT_EQ(Runtime().runtimeNativeCount, 3u);
    EXPECT_STREQ(table[0].name, "a");
    EXPECT_STREQ(table[1].name, "ab");
    EXPECT_STREQ(table[2].name, "b");
    EXPECT_EQ(BVSMovena2::FindRuntimeNative("ab"), &OtherNative);
    EXPECT_EQ(BVSMovena2::FindRuntimeNative("abc"), nullptr);
  }
  BVSMovena2::SetRuntimeNativeTable(nullptr);
}

TEST_F(RuntimeTest, HeapAccessWithNoProcessorRunningReturnsAtOnce) {
  BVSMovena2::BeginObjectHeapAccess();
  EXPECT_TRUE(Paused());
  EXPECT_EQ(Runtime().heapAccessCount.load(), 1);
  // A processor does not start while the pause holds.
  ruxal_test::TestMachine machine;
  machine.Load({0xFE, 0xFD});
  EXPECT_EQ(machine.Run(), Status::kHeapAccessPause);
  EXPECT_EQ(machine.ip, 0u);
  BVSMovena2::EndObjectHeapAccess();
  EXPECT_FALSE(Paused());
  EXPECT_EQ(machine.Run(), Status::kBreak);
}

TEST_F(RuntimeTest, OverlappingAccessesShareOnePause) {
  BVSMovena2::BeginObjectHeapAccess();
  BVSMovena2::BeginObjectHeapAccess();
  EXPECT_EQ(Runtime().heapAccessCount.load(), 2);
  BVSMovena2::EndObjectHeapAccess();
  EXPECT_TRUE(Paused());
  EXPECT_FALSE(BVSMovena2::WaitForResume(0));
  BVSMovena2::EndObjectHeapAccess();
  EXPECT_FALSE(Paused());
  EXPECT_TRUE(BVSMovena2::WaitForResume(0));
  // An end too many leaves the count at 0, so the next access pauses again.
  BVSMovena2::EndObjectHeapAccess();
  EXPECT_EQ(Runtime().heapAccessCount.load(), 0);
  BVSMovena2::BeginObjectHeapAccess();
  EXPECT_TRUE(Paused());
  BVSMovena2::EndObjectHeapAccess();
  EXPECT_FALSE(Paused());
}

namespace {

std::atomic<uint64_t> g_ticks{0};
void Tick(BVSMovena2Processor::Context &context) {
  g_ticks.fetch_add(1);
  context.ip += 1;
}

}  // namespace

// A processor spinning in a loop stops at an instruction boundary for the pause and runs on
// after the last end. Progress is seen through a host routine that counts.
TEST_F(RuntimeTest, SpinningProcessorStopsAtAnInstructionBoundary) {
  ASSERT_TRUE(BVSMovena2::RegisterNativeEscape(Tick));
  const uint64_t entry = BVSMovena2::NativeEscapeEntry(Tick);
  std::vector<uint8_t> image(8);
  std::memcpy(image.data(), &entry, 8);
  ruxal_test::TestMachine machine;
  machine.Load({0xFF, 0xD0, 0xFA, 0xFF, 0xFF, 0xFF}, image);  // tick; jump -6
  g_ticks = 0;  // counted from this case's own processor

  std::atomic<bool> stop{false}, finished{false};
  std::atomic<int> pauses{0};
  std::thread processor([&] {
    while (!stop.load()) {
      const uint32_t status = machine.Run();
      if (status & Status::kHeapAccessPause) {
        pauses.fetch_add(1);
        BVSMovena2::WaitForResume(-1);
      }
    }
    finished.store(true);
  });
  while (g_ticks.load() < 100) std::this_thread::yield();

  BVSMovena2::BeginObjectHeapAccess();
  EXPECT_EQ(Runtime().RunningProcessors(), 0);
  EXPECT_TRUE(machine.ip == 0 || machine.ip == 1) << machine.ip;
  const uint64_t ticksAtPause = g_ticks.load();
  BVSMovena2::EndObjectHeapAccess();

  while (g_ticks.load() < ticksAtPause + 100) std::this_thread::yield();
  stop.store(true);
  while (!finished.load()) {
    machine.RaiseStatus(Status::kInterrupt);
    std::this_thread::yield();
  }
  processor.join();
  EXPECT_GE(pauses.load(), 1);
  BVSMovena2::UnregisterNativeEscape(Tick);
}

// Accessors on three threads while a processor spins: inside every access the pause bit is
// set and no processor is in its fetch loop. (An accessor that counted itself in under a
// second lock hold could find the pause already lifted by another accessor's end, and work
// beside a running processor.)
TEST_F(RuntimeTest, ConcurrentAccessorsAlwaysWorkWithEveryProcessorStopped) {
  ASSERT_TRUE(BVSMovena2::RegisterNativeEscape(Tick));
  const uint64_t entry = BVSMovena2::NativeEscapeEntry(Tick);
  std::vector<uint8_t> image(8);
  std::memcpy(image.data(), &entry, 8);
  ruxal_test::TestMachine machine;
  machine.Load({0xFF, 0xD0, 0xFA, 0xFF, 0xFF, 0xFF}, image);  // tick; jump -6
  g_ticks = 0;  // counted from this case's own processor

  std::atomic<bool> stop{false}, finished{false};
  std::thread processor([&] {
    while (!stop.load()) {
      if (machine.Run() & Status::kHeapAccessPause) BVSMovena2::WaitForResume(-1);
    }
    finished.store(true);
  });
  while (g_ticks.load() < 100) std::this_thread::yield();

  constexpr int kAccessesEach = 150000;
  std::atomic<int> unpaused{0}, running{0};
  std::vector<std::thread> accessors;
  for (int t = 0; t < 3; ++t) {
    accessors.emplace_back([&] {
      for (int i = 0; i < kAccessesEach; ++i) {
        BVSMovena2::BeginObjectHeapAccess();
        if (!Paused()) unpaused.fetch_add(1);
        if (Runtime().RunningProcessors() != 0) running.fetch_add(1);
        BVSMovena2::EndObjectHeapAccess();
      }
    });
  }
  for (std::thread &accessor : accessors) accessor.join();
  const uint64_t ticksAfter = g_ticks.load();
  while (g_ticks.load() < ticksAfter + 100) std::this_thread::yield();  // it runs on afterwards
  stop.store(true);
  while (!finished.load()) {
    machine.RaiseStatus(Status::kInterrupt);
    std::this_thread::yield();
  }
  processor.join();
  EXPECT_EQ(unpaused.load(), 0) << "of " << 3 * kAccessesEach << " accesses";
  EXPECT_EQ(running.load(), 0) << "of " << 3 * kAccessesEach << " accesses";
  EXPECT_FALSE(Paused());
  BVSMovena2::UnregisterNativeEscape(Tick);
}

// A run whose pause test passed just before an access began (the pause word read, then the
// access's pause set and its entry closed) must still not enter: it answers the pause without
// running an instruction, and runs once the access has ended.
TEST_F(RuntimeTest, ARunThatMissedThePauseDoesNotEnterWhileAnAccessWorks) {
  ruxal_test::TestMachine machine;
  ASSERT_EQ(machine.LoadSource("inc r1\nbytes 0xFD"), "");
  BVSMovena2::BeginObjectHeapAccess();
  Runtime().globalStatus.fetch_and(~Status::kHeapAccessPause);  // as the run saw it
  const uint32_t during = machine.Run();
  Runtime().globalStatus.fetch_or(Status::kHeapAccessPause);
  EXPECT_NE(during & Status::kHeapAccessPause, 0u);
  EXPECT_EQ(machine.registers[1], 0u);
  EXPECT_EQ(Runtime().RunningProcessors(), 0);
  BVSMovena2::EndObjectHeapAccess();
  EXPECT_EQ(Runtime().runningCount.load(), 0);  // the entry open again
  machine.Run();
  EXPECT_EQ(machine.registers[1], 1u);
}

namespace {

// An endless-looking loop of register-only instructions closed by a conditional jump (the
// only instruction in it after which the loop tests the status words); r1 counts its turns.
// Left alone it runs 2^30 turns (seconds) and ends on its break.
constexpr char kRegisterLoop[] =
    "move r2, -1073741824\n"
    "loop: inc r1\n"
    "add r4, r1\n"
    "move r6, r4\n"
    "xor r6, r1\n"
    "cmp.lt r6, r4\n"
    "inc r2\n"
    "srl r3, r2, 63\n"
    "cjump r3, loop\n"
    "bytes 0xFD";

// The same turns made of calls: the argument and the call, the callee's frame with an If whose
// jump is never taken, its return onto the caller's add.sp. A call that does not fault and a
// conditional jump not taken go on untested; the stop is heard at the callee's return or the
// loop's jump.
constexpr char kCallLoop[] =
    "move r2, -1073741824\n"
    "loop: inc r1\n"
    "push r1\n"
    "call step\n"
    "add.sp 8\n"
    "inc r2\n"
    "srl r3, r2, 63\n"
    "cjump r3, loop\n"
    "bytes 0xFD\n"
    "step: push bp\n"
    "move bp, sp\n"
    "add.sp 0\n"
    "move r5, r1\n"
    "cmp.eq r5, r7\n"
    "cjump r5, skip\n"
    "add r4, r1\n"
    "skip: pop bp\n"
    "ret";

// Runs the loop on its own thread and stops it from this one with `stop`, which returns
// once the processor has stopped (and may undo the request afterwards through `release`).
// A request that lands before the first turn is tried again later; the loop must stop
// with the requested bit inside the loop, at one of its instruction boundaries.
template <class Stop, class Release>
void StopLoop(const char *source, uint32_t expected, Stop stop, Release release) {
  bool insideTheLoop = false;
  for (int attempt = 0; attempt < 50 && !insideTheLoop; ++attempt) {
    ruxal_test::TestMachine machine;
    ASSERT_EQ(machine.LoadSource(source), "");
    std::atomic<uint32_t> result{0};
    std::atomic<bool> finished{false};
    std::thread processor([&] {
      result.store(machine.Run());
      finished.store(true);
    });
    while (Runtime().runningCount.load() == 0 && !finished.load()) std::this_thread::yield();
    for (int i = 0; i < attempt * 1000; ++i) std::this_thread::yield();
    stop(machine);
    processor.join();
    release(machine);
    ASSERT_EQ(result.load(), expected) << "attempt " << attempt << ": the loop ran to its end";
    insideTheLoop = machine.registers[1] != 0;
    if (!insideTheLoop) {
      EXPECT_EQ(machine.ip, 0u);  // stopped before its first instruction
      continue;
    }
    // ip on an instruction of the loop, or on the break after it.
    const ruxal_test::AssembledProgram program = ruxal_test::Assemble(source);
    std::vector<uint32_t> boundaries;
    for (uint32_t at = program.labels.at("loop"); at < program.code.size();) {
      boundaries.push_back(at);
      const BVSMovena2::InstructionDefinition *row = BVSMovena2::FindBaseInstruction(program.code[at]);
      at += row != nullptr ? row->length : 1;
    }
    EXPECT_NE(std::find(boundaries.begin(), boundaries.end(), machine.ip), boundaries.end()) << machine.ip;
  }
  EXPECT_TRUE(insideTheLoop);
}

}  // namespace

// The fetch loop tests the status words only after instructions that can raise a bit or
// transfer control, a call that did not fault excepted; a pause or an interrupt raised by
// another thread is still seen by a loop made of register-only instructions, at its transfer,
// and by one made of calls, at the return or the jump.
TEST_F(RuntimeTest, RegisterOnlyAndCallLoopsStopForAPauseOrAnInterrupt) {
  for (const char *source : {kRegisterLoop, kCallLoop}) {
    SCOPED_TRACE(source == kRegisterLoop ? "register-only loop" : "loop of calls and Ifs");
    StopLoop(
        source, Status::kInterrupt,
        [](ruxal_test::TestMachine &machine) { machine.RaiseStatus(Status::kInterrupt); },
        [](ruxal_test::TestMachine &) {});
    StopLoop(
        source, Status::kHeapAccessPause,
        [](ruxal_test::TestMachine &) {
          BVSMovena2::BeginObjectHeapAccess();
          EXPECT_EQ(Runtime().RunningProcessors(), 0);
        },
        [](ruxal_test::TestMachine &) { BVSMovena2::EndObjectHeapAccess(); });
  }
}

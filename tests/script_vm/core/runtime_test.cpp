// Runtime start-up, the runtime native table and the pause protocol of object-heap access.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "script/vm/core/native_escape.h"
#include "script/vm/core/runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"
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
  EXPECT_EQ(Runtime().runningCount.load(), 0);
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

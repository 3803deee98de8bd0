#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vm/machine/heap_access_scope.h"
#include "vm/memory/buffer_object.h"
#include "vm/memory/heap_buffer.h"
#include "system/environment/s_environment.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/vm/support/machine_memory.h"
#include "tests/system/log_capture.h"
#include "tests/system/recording_opener.h"
#include "tests/system/fake_clock.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/script_system_lock.h"
#include "tests/support/system_lock_probe.h"

namespace {

using BVSMovena2::MakeAddress;
using vmtest::Code;

class StandardVMTest : public vmtest::MachineTest {};

TEST_F(StandardVMTest, RemovedModuleNumbersAreReused) {
  Code code;
  code.MoveImm(0, 42).Ret();
  BVSMovena2::ExecutableModule *m[3];
  for (auto &module : m) {
    module = CodeModule(code);
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
  }
  EXPECT_EQ(m[2]->GetNumber(), 2u);
  EXPECT_EQ(machine_->RemoveModule(m[1]), nullptr);
  EXPECT_EQ(m[1]->GetNumber(), 0xFFFFFFFFu);
  EXPECT_EQ(machine_->GetObject(0x01000001), nullptr);
  BVSMovena2::ExecutableModule *again = CodeModule(code);
  EXPECT_EQ(machine_->AddModule(again, -1), nullptr);
  EXPECT_EQ(again->GetNumber(), 1u);
  EXPECT_EQ(again->GetCode().GetSelector(), 0x01000001u);
  EXPECT_EQ(machine_->CallFunction(MakeAddress(0x01000001, 0), nullptr, 0), 42u);
  EXPECT_EQ(machine_->FindFunction(L"missing"), 0u);
}

TEST_F(StandardVMTest, AFailingFinaliserKeepsTheModule) {
  Code code;
  code.Ret();                                // 0: a finaliser that succeeds
  const uint32_t failing = code.Here();
  code.MoveImm(1, 0).Load(0, 1, 0).Ret();   // reads address 0: a memory fault
  vmtest::ModuleSpec spec;
  spec.code = code.bytes;
  spec.finalizers = {0, failing};
  BVSMovena2::ExecutableModule *module = Module(spec);
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  const wchar_t *failure = machine_->RemoveModule(module);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(std::wstring(failure), L"メモリ読み込み例外が発生しました");
  EXPECT_EQ(machine_->GetModule(0), module);
  EXPECT_EQ(module->GetNumber(), 0u);
}

// The break hook clears only the break bit, in the answer and in the context's status word.
TEST_F(StandardVMTest, TheBreakHookClearsOnlyTheBreakBit) {
  BVSMovena2::ThreadObject *context = machine_->GetMainThread();
  ASSERT_NE(context, nullptr);
  context->status.store(0x40000008u);
  EXPECT_EQ(machine_->OnBreak(context, 0x40000008u), 0x8u);
  EXPECT_EQ(context->status.load(), 0x8u) << "the system-call bit stays";
}

TEST_F(StandardVMTest, AddressesOfNothingResolveToNoObject) {
  BVSMovena2::StandardVM fresh;
  EXPECT_EQ(fresh.GetObject(0x09000000), nullptr);
  EXPECT_EQ(fresh.GetObject(0x0A000001), nullptr);
  EXPECT_EQ(fresh.GetDefaultStackSize(), 4096u);
  EXPECT_EQ(fresh.GetDefaultHeapBlockSize(), 61440u);

  auto *first = new BVSMovena2::BufferObject;
  const uint64_t at = fresh.AddObject(first, 0);
  EXPECT_EQ(at >> 56, 0x07u);
  auto *second = new BVSMovena2::BufferObject;
  const uint64_t placed = fresh.SetObjectAt(at, second);  // taken: another index
  EXPECT_NE(placed, at);
  EXPECT_EQ(fresh.GetObject(BVSMovena2::SelectorOf(placed)), second);
  fresh.RemoveObject(MakeAddress(0x07000100, 0), nullptr);  // empty: nothing happens
  fresh.RemoveObject(at, nullptr);
  EXPECT_EQ(fresh.GetObject(BVSMovena2::SelectorOf(at)), nullptr);
}

// SetObjectAt keeps the asked index when it is free, past the heap's end included, and when
// it already holds the object; other kinds are refused.
TEST_F(StandardVMTest, SetObjectAtUsesAFreeOrOwnIndex) {
  BVSMovena2::StandardVM fresh;
  auto *first = new BVSMovena2::BufferObject;
  auto *far = new BVSMovena2::BufferObject;
  const uint64_t at = fresh.AddObject(first, 0);
  const uint64_t beyond = MakeAddress(0x08000014, 0);
  EXPECT_EQ(fresh.SetObjectAt(beyond, far), beyond);
  EXPECT_EQ(fresh.GetObject(0x08000014), far);
  EXPECT_EQ(far->GetSelector(), 0x08000014u);
  EXPECT_EQ(fresh.SetObjectAt(at, first), at);  // its own index
  EXPECT_EQ(fresh.SetObjectAt(MakeAddress(0x05000000, 0), first), 0u);
  fresh.RemoveObject(at, nullptr);
  auto *again = new BVSMovena2::BufferObject;
  EXPECT_EQ(fresh.SetObjectAt(at, again), at);  // emptied within the heap: that index
  EXPECT_EQ(fresh.GetObject(BVSMovena2::SelectorOf(at)), again);
}

// Functions are found by name in the lowest-numbered module that has one, and by a code
// address in the module of its selector, whose range ends before start + length.
TEST_F(StandardVMTest, FunctionsAreFoundByNameAndByAddress) {
  vmtest::ModuleSpec spec;
  spec.code.assign(0x40, 0);
  spec.functions = {{u"alpha", 0x10, 8}, {u"beta", 0x20, 4}};
  BVSMovena2::ExecutableModule *one = Module(spec);
  spec.functions = {{u"beta", 0x30, 4}};
  BVSMovena2::ExecutableModule *two = Module(spec);
  ASSERT_EQ(machine_->AddModule(one, -1), nullptr);
  ASSERT_EQ(machine_->AddModule(two, -1), nullptr);
  EXPECT_EQ(machine_->FindFunction(L"beta"), MakeAddress(0x01000000, 0x20));
  EXPECT_EQ(machine_->FindFunction(L"alph"), 0u);

  const struct {
    uint64_t address;
    int32_t result;
    std::u16string name;
  } rows[] = {
      {MakeAddress(0x01000000, 0x17), 0, u"alpha"},
      {MakeAddress(0x01000000, 0x18), 1, u""},
      {MakeAddress(0x01000001, 0x31), 0, u"beta"},
      {MakeAddress(0x01000005, 0x31), 1, u"kept"},
  };
  for (const auto &row : rows) {
    BVSMovena2::StandardVM::FunctionLocation found;
    found.name = u"kept";
    EXPECT_EQ(machine_->FindFunctionAt(found, row.address), row.result) << std::hex << row.address;
    EXPECT_EQ(found.name, row.name) << std::hex << row.address;
  }
}

// A virtual call reads the function table's address at the object and entry n of the table;
// an unreadable object or entry gives 0 and names the object in its trace line.
TEST_F(StandardVMTest, VirtualCallsGoThroughTheObjectsFunctionTable) {
  Code code;
  code.MoveImm(0, 42).Ret();
  const uint32_t second = code.Here();
  code.MoveImm(0, 7).Ret();
  BVSMovena2::ExecutableModule *module = CodeModule(code);
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  const uint32_t selector = module->GetCode().GetSelector();
  BVSMovena2::ThreadObject *thread = machine_->GetMainThread();
  const uint64_t object = machine_->AllocateMemory(2000, 0);  // a block object of its own
  const uint64_t table = object + 1984;                       // two entries, up to the end
  vmtest::PutQuad(thread, object, table);
  vmtest::PutQuad(thread, table, MakeAddress(selector, 0));
  vmtest::PutQuad(thread, table + 8, MakeAddress(selector, second));

  ruxal_test::LogCapture log;
  EXPECT_EQ(machine_->CallVirtualFunction(object, 0, nullptr, 0), 42u);
  EXPECT_EQ(machine_->CallVirtualFunctionOnPooledThread(object, 1, nullptr, 0), 7u);
  EXPECT_EQ(machine_->CallVirtualFunction(object, 2, nullptr, 0), 0u);
  EXPECT_EQ(machine_->CallVirtualFunction(object + 1996, 0, nullptr, 0), 0u);
  char index[96], invalid[96];
  std::snprintf(index, sizeof index, "invalid index %08X:%08X to call virtual #2",
                BVSMovena2::SelectorOf(object), BVSMovena2::OffsetOf(object));
  std::snprintf(invalid, sizeof invalid, "invalid object %08X:%08X to call virtual #0",
                BVSMovena2::SelectorOf(object), BVSMovena2::OffsetOf(object) + 1996);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{index, invalid}));
}

TEST_F(StandardVMTest, SmallBlocksShareHeapPagesLargeOnesGetTheirOwn) {
  const uint64_t small = machine_->AllocateMemory(1024, 0);
  const uint64_t large = machine_->AllocateMemory(1025, 0);
  ASSERT_NE(small, 0u);
  ASSERT_NE(large, 0u);
  BVSMovena2::MachineLock hold(machine_.get());
  EXPECT_NE(BSLCast<BVSMovena2::HeapBufferObject>(machine_->GetObject(small >> 32)), nullptr);
  EXPECT_EQ(BVSMovena2::OffsetOf(large), 0u);
  auto *own = BSLCast<BVSMovena2::BufferObject>(machine_->GetObject(large >> 32));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetSize(), 1025u);

  const uint64_t shared1 = machine_->AllocateMemory(16, 2);
  const uint64_t shared2 = machine_->AllocateMemory(16, 2);
  EXPECT_EQ(shared1 >> 56, 0x08u);
  EXPECT_EQ(shared1 >> 32, shared2 >> 32);
}

TEST_F(StandardVMTest, ARequestAboveThePageSizeGetsALargerPage) {
  SSystem::SEnvironment environment;
  environment.SetMaxHeapBlock(100000);
  environment.SetHeapSize(61440);
  machine_->SetEnvironment(&environment);
  const uint64_t address = machine_->AllocateMemory(70000, 0);
  ASSERT_NE(address, 0u);
  {
    BVSMovena2::MachineLock hold(machine_.get());
    auto *page = BSLCast<BVSMovena2::HeapBufferObject>(machine_->GetObject(address >> 32));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSize(), 70400u);
  }
  // Reallocating past the threshold moves the block into an object of its own.
  const uint64_t moved = machine_->ReallocateMemory(address, 200000);
  EXPECT_NE(moved >> 32, address >> 32);
  EXPECT_EQ(BVSMovena2::OffsetOf(moved), 0u);
  machine_->FreeMemory(moved, nullptr);
  {
    BVSMovena2::MachineLock hold(machine_.get());
    EXPECT_EQ(machine_->GetObject(moved >> 32), nullptr);
  }
  machine_->SetEnvironment(nullptr);
}

// An emptied page stays while the current page is in use and is used again once the current one
// has gone; an emptied current page goes.
TEST_F(StandardVMTest, EmptyPagesStayWhileTheCurrentPageIsInUse) {
  auto pageOf = [](uint64_t address) { return static_cast<uint32_t>(address >> 32); };
  auto exists = [&](uint32_t selector) {
    BVSMovena2::MachineLock hold(machine_.get());
    return machine_->GetObject(selector) != nullptr;
  };
  std::vector<uint64_t> first;
  uint64_t other = 0;
  while (other == 0 && first.size() < 1000) {
    const uint64_t address = machine_->AllocateMemory(1000, 0);
    ASSERT_NE(address, 0u);
    if (!first.empty() && pageOf(address) != pageOf(first[0])) other = address;
    else first.push_back(address);
  }
  ASSERT_NE(other, 0u) << "no second page";
  const uint32_t firstPage = pageOf(first[0]), secondPage = pageOf(other);
  for (uint64_t address : first) machine_->FreeMemory(address, nullptr);
  EXPECT_TRUE(exists(firstPage));  // the current page still holds a block
  machine_->FreeMemory(other, nullptr);
  EXPECT_FALSE(exists(secondPage));  // the current page itself, emptied
  const uint64_t again = machine_->AllocateMemory(1000, 0);
  EXPECT_EQ(pageOf(again), firstPage);

  // A shared block moved past the threshold stays shared.
  const uint64_t shared = machine_->AllocateMemory(16, 2);
  const uint64_t moved = machine_->ReallocateMemory(shared, 5000);
  ASSERT_NE(moved, 0u);
  EXPECT_NE(pageOf(moved), pageOf(shared));
  EXPECT_EQ(moved >> 56, 0x08u);
  EXPECT_EQ(BVSMovena2::OffsetOf(moved), 0u);
}

// "free" of an address inside an object the allocator did not make (a naked stack, say, when
// a caught object that lived there is freed) leaves that object where it is.
TEST_F(StandardVMTest, FreeLeavesObjectsThatAreNoAllocatedBlocks) {
  auto *other = new BVSMovena2::DualBufferObject;
  uint64_t address = 0;
  {
    BVSMovena2::HeapAccessScope access;
    address = machine_->AddObject(other, 0);
  }
  ASSERT_NE(address, 0u);
  machine_->FreeMemory(address + 16, nullptr);
  BVSMovena2::MachineLock hold(machine_.get());
  EXPECT_EQ(machine_->GetObject(address >> 32), other);
}

}  // namespace

namespace {

TEST_F(StandardVMTest, FilesComeFromModuleOpenersExceptStreamsAndWrites) {
  vmtest::Code code;
  code.Ret();
  BVSMovena2::ExecutableModule *module = CodeModule(code);
  auto *opener = new ruxal_test::RecordingPathOpener;
  module->SetFileOpener(opener);
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);

  std::unique_ptr<SSystem::SFileInterface> file(machine_->OpenFile(L"data.bin", SSystem::OpenRead));
  EXPECT_NE(file, nullptr);
  std::unique_ptr<SSystem::SFileInterface> out(machine_->OpenFile(L"<stdout>", SSystem::OpenWrite));
  EXPECT_NE(out, nullptr);
  std::unique_ptr<SSystem::SFileInterface> written(
      machine_->OpenFile(L"data.bin", SSystem::OpenWrite | SSystem::OpenCreate));
  EXPECT_EQ(machine_->OpenFile(L"", SSystem::OpenRead), nullptr);
  EXPECT_TRUE(machine_->IsExisting(L"data.bin"));
  // The module was asked for the plain read and the existence test only.
  EXPECT_EQ(opener->calls, (std::vector<std::string>{"OpenFile data.bin", "IsExisting data.bin"}));
  EXPECT_EQ(std::wstring(machine_->GetFullPath(L"a/b").GetWideCharArray()), L"a/b");
}

}  // namespace

namespace {

// The pool hands back what was returned, last first; an empty entry gives a new thread object.
TEST_F(StandardVMTest, PooledThreadsAreReusedAndAnEmptyEntryGivesANewOne) {
  BVSMovena2::ThreadObject *first = machine_->TakePooledThread();
  ASSERT_NE(first, nullptr);
  machine_->ReturnPooledThread(first);
  machine_->ReturnPooledThread(nullptr);
  BVSMovena2::ThreadObject *fresh = machine_->TakePooledThread();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, first);
  EXPECT_EQ(machine_->TakePooledThread(), first);
}

// An engine thread gives a pooled thread back (a sound feeder's listener call ending) while the
// machine is reset: the pool changes under one lock on both sides, so the thread sanitizer
// sees no race and the list stays whole.
TEST_F(StandardVMTest, APoolReturnInARaceWithAResetChangesThePoolUnderOneLock) {
  std::atomic<bool> started{false};
  std::thread returner([&] {
    started.store(true);
    for (int i = 0; i < 2000; ++i) machine_->ReturnPooledThread(nullptr);
  });
  while (!started.load()) std::this_thread::yield();
  for (int i = 0; i < 50; ++i) machine_->ResetAddressSpace();
  returner.join();
  machine_->ResetAddressSpace();
  BVSMovena2::ThreadObject *fresh = machine_->TakePooledThread();
  EXPECT_NE(fresh, nullptr);
}

TEST_F(StandardVMTest, WaitForThreadAnswersByRunStateSignalAndClock) {
  BVSMovena2::ThreadObject *context = machine_->GetMainThread();
  context->runState.store(BVSMovena2Processor::kFinished);
  EXPECT_EQ(machine_->WaitForThread(context, nullptr, 0), 2);  // not running: at once

  context->runState.store(BVSMovena2Processor::kRunning);
  SSystem::SSignalEvent signalled;
  signalled.SetSignal();
  EXPECT_EQ(machine_->WaitForThread(context, &signalled, -1), 0);

  {
    ruxal_test::FakeClock clock;
    const uint64_t start = ruxal_test::FakeClock::NowMs();
    EXPECT_EQ(machine_->WaitForThread(context, nullptr, 25), 4);
    EXPECT_GE(ruxal_test::FakeClock::NowMs() - start, 25u);
    EXPECT_LT(ruxal_test::FakeClock::NowMs() - start, 40u);  // steps of at most 10 ms
  }
  {
    // A limited wait looks again after as long as it has waited so far: 1, 1, 2, 4, 8, then 10.
    ruxal_test::FakeClock clock;
    struct TimedWaiter : SSystem::SSynchronism {
      std::vector<int64_t> steps;
      int32_t Wait(int64_t ms) override {
        steps.push_back(ms);
        ruxal_test::FakeClock::AdvanceMs(static_cast<uint64_t>(ms));
        return 4;
      }
    } waiter;
    EXPECT_EQ(machine_->WaitForThread(context, &waiter, 30), 4);
    EXPECT_EQ(waiter.steps, (std::vector<int64_t>{1, 1, 2, 4, 8, 10, 10}));
  }

  // Only -1 waits without limit: any other negative time-out has passed at the first look.
  // (A script's GetExitCode hands its time-out on as it is.) The waiter never signals and
  // stops the context after a few slices, so a wait without limit ends with 2.
  struct StoppingWaiter : SSystem::SSynchronism {
    BVSMovena2::ThreadObject *context = nullptr;
    int calls = 0;
    int32_t Wait(int64_t) override {
      if (++calls == 20) context->runState.store(BVSMovena2Processor::kFinished);
      return 4;
    }
  };
  for (const int64_t timeout : {int64_t{-2}, int64_t{-1000}, INT64_MIN}) {
    context->runState.store(BVSMovena2Processor::kRunning);
    StoppingWaiter waiter;
    waiter.context = context;
    EXPECT_EQ(machine_->WaitForThread(context, &waiter, timeout), 4) << "time-out " << timeout;
    EXPECT_EQ(waiter.calls, 1) << "time-out " << timeout;
  }
  context->runState.store(BVSMovena2Processor::kFinished);
}

// The engine's calls into the machine's code (a window's handler, a player's listener): a
// system lock the called code takes and still holds as it returns goes back at the call's end,
// on the engine's thread, so that every other thread takes it again. What the engine's thread
// held before the call stays its own.
TEST_F(StandardVMTest, ALockTheCalledCodeKeepsGoesBackAtTheCallsEnd) {
  ASSERT_NE(SSystem::SystemLock, nullptr);
  vmtest::Program code;
  code.MoveImm(1, ~uint64_t{0}).Push(1);
  code.SyscallTo(u"SSystem::LockSystem").AddSp(8);
  code.MoveImm(0, 7).Ret();
  BVSMovena2::ExecutableModule *module = Module(code.Spec());
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  const uint64_t function = MakeAddress(module->GetCode().GetSelector(), 0);
  const struct {
    const char *name;
    uint64_t (*call)(BVSMovena2::StandardVM &, uint64_t);
  } calls[] = {
      {"the call thread", [](BVSMovena2::StandardVM &m, uint64_t f) { return m.CallFunction(f, nullptr, 0); }},
      {"a pooled thread",
       [](BVSMovena2::StandardVM &m, uint64_t f) { return m.CallFunctionOnPooledThread(f, nullptr, 0); }},
  };
  for (const auto &row : calls) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(*machine_, function), 7u);
    EXPECT_EQ(SSystem::ScriptSystemLockLevels(), 0);
    EXPECT_TRUE(RuxalTest::SystemLockFreeElsewhere());
  }
  // The engine's own level around the call is kept.
  ASSERT_EQ(SSystem::SystemLock->Wait(-1), 0);
  EXPECT_EQ(machine_->CallFunction(function, nullptr, 0), 7u);
  EXPECT_FALSE(RuxalTest::SystemLockFreeElsewhere());
  SSystem::SystemLock->Unlock();
  EXPECT_TRUE(RuxalTest::SystemLockFreeElsewhere());
}

}  // namespace

// A range is inside its segment only when all of it is: a length near 2^64 (a script's
// choice) must not wrap the end back into the segment.
TEST(SegmentBytes, RangesPastTheEndOrWrappingAroundAreRefused) {
  uint8_t bytes[16] = {};
  const BVSMovena2::SegmentDescriptor segment{1, 0x100, 16, bytes};
  struct Row {
    uint32_t offset;
    uint64_t length;
    bool inside;
  };
  for (const Row &row : {Row{0x100, 16, true}, Row{0x10F, 1, true}, Row{0x110, 0, true},
                         Row{0x10F, 2, false}, Row{0xFF, 1, false}, Row{0x10D, ~uint64_t{0} - 12, false},
                         Row{0x10F, ~uint64_t{0}, false}}) {
    EXPECT_EQ(BVSMovena2::SegmentBytes(segment, row.offset, row.length) != nullptr, row.inside)
        << std::hex << row.offset << " " << row.length;
  }
}

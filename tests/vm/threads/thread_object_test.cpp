#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "system/file/s_smart_buffer.h"
#include "system/thread/script_thread_census.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/natives/native_bodies.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/vm/support/machine_memory.h"

namespace {

using BVSMovena2::MakeAddress;
using BVSMovena2::ThreadObject;
using vmtest::Program;

class ThreadObjectTest : public vmtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    caller_ = machine_->GetMainThread();
  }
  // A procedure object whose function table holds body, begin and end (numbers 0, 1, 2).
  uint64_t Procedure(const Program &program, uint32_t body, uint32_t begin, uint32_t end) {
    BVSMovena2::ExecutableModule *module = Module(program.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    const uint32_t code = module->GetCode().GetSelector();
    const uint64_t object = machine_->AllocateMemory(56, 0);  // 32 on: free for the code
    vmtest::PutQuad(caller_, object, object + 8);
    vmtest::PutQuad(caller_, object + 8, MakeAddress(code, body));
    vmtest::PutQuad(caller_, object + 16, MakeAddress(code, begin));
    vmtest::PutQuad(caller_, object + 24, MakeAddress(code, end));
    return object;
  }
  ThreadObject *NewThread(uint64_t &address) {
    auto *thread = new ThreadObject;
    address = machine_->AddObject(thread, 0);
    return thread;
  }
  ThreadObject *caller_ = nullptr;
};

TEST_F(ThreadObjectTest, AFrameThreadRunsASliceAtATime) {
  Program program;
  program.Ret();  // 0: begin and end
  const uint32_t body = program.Here();
  program.MoveImm(1, 1).Push(1);
  program.SyscallTo(u"SSystem::SleepFrame");
  program.AddSp(8).Ret();
  const uint64_t procedure = Procedure(program, body, 0, 0);
  uint64_t address = 0;
  ThreadObject *thread = NewThread(address);

  uint64_t begin[3] = {address, procedure, 1000};
  ASSERT_EQ(BVSMovena2::ThreadNative_BeginFrameThread(caller_, begin), nullptr);
  EXPECT_EQ(caller_->registers[0], 5u);
  EXPECT_EQ(thread->GetSize(), 1008u);
  EXPECT_EQ(thread->GetBase(), 0x00FFFC10u);
  EXPECT_EQ(thread->runState.load(), BVSMovena2Processor::kHeld);

  // Natives called from inside the held body see the frame thread as the current one.
  ASSERT_EQ(BVSMovena2::ThreadNative_GetCurrentThread(thread, nullptr), nullptr);
  EXPECT_EQ(thread->registers[0], MakeAddress(thread->GetSelector(), 0));
  ASSERT_EQ(BVSMovena2::ThreadNative_GetCurrentThreadProc(thread, nullptr), nullptr);
  EXPECT_EQ(thread->registers[0], procedure);

  uint64_t self[1] = {address};
  EXPECT_EQ(BVSMovena2::ThreadNative_IsRunning(caller_, self), nullptr);
  EXPECT_EQ(caller_->registers[0], 0u);  // no OS thread
  ASSERT_EQ(BVSMovena2::ThreadNative_ContinueFrameThread(caller_, self), nullptr);
  EXPECT_EQ(caller_->registers[0], 0u);  // the body ended and the end function ran
  EXPECT_EQ(thread->GetProcedure(), 0u);
  EXPECT_EQ(BVSMovena2::OffsetOf(thread->registers[8]), 0x01000000u);  // every word released

  uint64_t wrong[1] = {procedure};
  EXPECT_EQ(std::wstring(BVSMovena2::ThreadNative_ContinueFrameThread(caller_, wrong)),
            L"invalid this pointer at Thread::ContinueFrameThread");
  uint64_t huge[3] = {address, procedure, 0x02000000};
  ASSERT_EQ(BVSMovena2::ThreadNative_BeginFrameThread(caller_, huge), nullptr);
  EXPECT_EQ(caller_->registers[0], 1u);  // refused: above 16 MiB
}

// What a native called from inside a frame slice sees of the slice's thread: deleting that
// thread object then would pull its running context away.
ThreadObject *g_sliceThread = nullptr;
std::vector<int> g_seenInSlice;

const wchar_t *NoteTheSlice(BVSMovena2Processor::Context *, uint64_t *) {
  g_seenInSlice.push_back(g_sliceThread->IsRunningFrameSlice() ? g_sliceThread->GetActiveRuns() : 0);
  return nullptr;
}

TEST_F(ThreadObjectTest, AFrameThreadCountsAsRunningOnlyWhileItsSliceRuns) {
  machine_->RegisterNative(L"bvs_nakedcall_Test_NoteTheSlice", reinterpret_cast<void *>(&NoteTheSlice));
  Program program;
  program.Ret();  // 0: begin and end
  const uint32_t body = program.Here();
  program.SyscallTo(u"Test_NoteTheSlice");
  program.MoveImm(1, 1).Push(1);
  program.SyscallTo(u"SSystem::SleepFrame");
  program.AddSp(8);
  program.SyscallTo(u"Test_NoteTheSlice");
  program.Ret();
  const uint64_t procedure = Procedure(program, body, 0, 0);
  uint64_t address = 0;
  g_sliceThread = NewThread(address);
  g_seenInSlice.clear();

  uint64_t begin[3] = {address, procedure, 1000};
  ASSERT_EQ(BVSMovena2::ThreadNative_BeginFrameThread(caller_, begin), nullptr);
  EXPECT_FALSE(g_sliceThread->IsRunningFrameSlice());
  uint64_t self[1] = {address};
  ASSERT_EQ(BVSMovena2::ThreadNative_ContinueFrameThread(caller_, self), nullptr);
  EXPECT_FALSE(g_sliceThread->IsRunningFrameSlice());
  EXPECT_EQ(g_sliceThread->GetActiveRuns(), 0);
  // Each slice ran as one run of the thread, and only a thread object keeps the count: the
  // caller's runs are not the thread's.
  EXPECT_EQ(g_seenInSlice, (std::vector<int>{1, 1}));
  g_sliceThread = nullptr;
}

TEST_F(ThreadObjectTest, AThreadLoopingForeverStopsOnAbortAndMachineEnd) {
  Program program;
  program.Spin();
  const uint64_t procedure = Procedure(program, 0, 0, 0);
  uint64_t address = 0;
  ThreadObject *thread = NewThread(address);
  uint64_t begin[2] = {address, procedure};
  ASSERT_EQ(BVSMovena2::ThreadNative_BeginThread(caller_, begin), nullptr);
  EXPECT_EQ(caller_->registers[0], 0u);
  EXPECT_EQ(thread->Wait(0), 4);  // still running
  thread->AbortThread();
  EXPECT_EQ(thread->Wait(0), 1);  // no OS thread any more
  EXPECT_FALSE(thread->IsRunning());

  ASSERT_EQ(BVSMovena2::ThreadNative_BeginThread(caller_, begin), nullptr);
  machine_.reset();  // joins the thread before the memory goes
}

TEST_F(ThreadObjectTest, TheRuntimesEndStopsAndWaitsForAThreadLoopingForever) {
  Program program;
  program.Spin();
  const uint64_t procedure = Procedure(program, 0, 0, 0);
  uint64_t address = 0;
  ThreadObject *thread = NewThread(address);
  uint64_t begin[2] = {address, procedure};
  ASSERT_EQ(BVSMovena2::ThreadNative_BeginThread(caller_, begin), nullptr);
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 1u);
  EXPECT_TRUE(SSystem::StopAndAwaitScriptThreads(10000));
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 0u);
  EXPECT_EQ(thread->Wait(0), 0);  // ended
}

TEST_F(ThreadObjectTest, ThreadLocalValuesAndWaits) {
  const uint64_t name = vmtest::PutText(caller_, u"slot");
  uint64_t set1[2] = {name, 11};
  uint64_t set2[2] = {name, 22};
  ASSERT_EQ(BVSMovena2::ThreadNative_SetLocalStorageAs(caller_, set1), nullptr);
  EXPECT_EQ(caller_->registers[0], 0u);
  ASSERT_EQ(BVSMovena2::ThreadNative_SetLocalStorageAs(caller_, set2), nullptr);
  EXPECT_EQ(caller_->registers[0], 11u);
  uint64_t get[1] = {name};
  ASSERT_EQ(BVSMovena2::ThreadNative_GetLocalStorageAs(caller_, get), nullptr);
  EXPECT_EQ(caller_->registers[0], 22u);

  uint64_t address = 0;
  NewThread(address);
  uint64_t wait[2] = {address, 0};
  ASSERT_EQ(BVSMovena2::ThreadNative_Wait(caller_, wait), nullptr);
  EXPECT_EQ(caller_->registers[0], 1u);  // never began
}

TEST_F(ThreadObjectTest, AnExceptionThrownIntoAThreadGoesToItsHandlerOrBackToTheThrower) {
  uint64_t address = 0;
  ThreadObject *thread = NewThread(address);
  thread->AttachToMachine(machine_.get());
  // A surrogate pair stays two units; the text ends at its zero unit.
  const uint64_t text = vmtest::PutText(caller_, std::u16string(u"bo\xD83D\xDE00m\0tail", 9));
  uint64_t arguments[2] = {address, text};
  thread->registers[BVSMovena2Processor::Register::kXp] = 0;  // no handler
  const wchar_t *unhandled = BVSMovena2::ThreadNative_ThrowException(caller_, arguments);
  ASSERT_NE(unhandled, nullptr);
  EXPECT_EQ(std::wstring(unhandled), (std::wstring{L'b', L'o', wchar_t(0xD83D), wchar_t(0xDE00), L'm'}));

  const uint64_t record = machine_->AllocateMemory(16, 0);
  vmtest::PutQuad(caller_, record, (uint64_t{0x77} << 32) | 0x1234);  // handler at 77:1234
  thread->registers[BVSMovena2Processor::Register::kXp] = record;
  EXPECT_EQ(BVSMovena2::ThreadNative_ThrowException(caller_, arguments), nullptr);
  EXPECT_EQ(thread->ip, 0x1234u);
  EXPECT_EQ(thread->codeSelector, 0x77u);

  uint64_t wrong[2] = {text, text};
  EXPECT_EQ(std::wstring(BVSMovena2::ThreadNative_ThrowException(caller_, wrong)),
            L"invalid this pointer at Thread::ThrowException");
}

TEST_F(ThreadObjectTest, AThreadLoadedInItsBodyFinishesTheBodyThenRunsItsEnd) {
  // r14 = the procedure object; begin stores 1 at +40, end stores 0x99 at +32, the body 2 at
  // +48 before it spins.
  Program program;
  const uint32_t begin = program.Here();
  program.Load(14, 8, 8).MoveImm(20, 1).Store(14, 20, 40).Ret();
  const uint32_t end = program.Here();
  program.Load(14, 8, 8).MoveImm(20, 0x99).Store(14, 20, 32).Ret();
  const uint32_t body = program.Here();
  program.Load(14, 8, 8).MoveImm(20, 2).Store(14, 20, 48);
  const uint32_t spin = program.Here();
  program.Spin();
  const uint32_t leave = program.Here();
  program.Ret();
  const uint64_t procedure = Procedure(program, body, begin, end);
  vmtest::PutQuad(caller_, procedure + 32, 0);
  vmtest::PutQuad(caller_, procedure + 40, 0);
  vmtest::PutQuad(caller_, procedure + 48, 0);
  uint64_t address = 0;
  ThreadObject *thread = NewThread(address);
  uint64_t arguments[2] = {address, procedure};
  ASSERT_EQ(BVSMovena2::ThreadNative_BeginThread(caller_, arguments), nullptr);
  // The instruction pointer is read only once the body's own store shows the thread inside its
  // loop: the pause then holds it at an instruction, while before the loop it is still being set.
  auto spinning = [&] {
    BVSMovena2::HeapAccessScope stopped;
    return vmtest::Quad(caller_, procedure + 48) == 2 && thread->GetPhase() == 2 && thread->ip == spin;
  };
  for (int i = 0; i < 1000000 && !spinning(); ++i) std::this_thread::yield();
  ASSERT_TRUE(spinning());

  SSystem::SSmartBuffer saved;
  EXPECT_EQ(thread->PrepareToSave(machine_.get(), nullptr), 0);
  ASSERT_EQ(thread->SaveObject(&saved, machine_.get(), nullptr), 0);
  vmtest::PutQuad(caller_, procedure + 40, 0);
  saved.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(thread->LoadObject(&saved, machine_.get(), nullptr), 0);  // ends the running one
  EXPECT_FALSE(thread->IsRunning());
  EXPECT_EQ(thread->GetPhase(), 2u);
  EXPECT_EQ(thread->ip, spin);
  thread->ip = leave;  // the body's loop has ended by now
  ASSERT_EQ(thread->FixUpPointers(machine_.get(), nullptr), 0);
  EXPECT_EQ(thread->Wait(10000), 0);
  EXPECT_EQ(thread->GetPhase(), 0u);
  EXPECT_EQ(vmtest::Quad(caller_, procedure + 32), 0x99u);  // the end ran
  EXPECT_EQ(vmtest::Quad(caller_, procedure + 40), 0u);     // the begin did not run again
  EXPECT_EQ(BVSMovena2::OffsetOf(thread->registers[8]), 0x01000000u);  // the body's word released
}

TEST_F(ThreadObjectTest, StacksGrowByDoublingUntilTheyHoldTheStackPointer) {
  uint64_t address = 0;
  ThreadObject *thread = NewThread(address);
  thread->AttachToMachine(machine_.get());
  ASSERT_EQ(thread->Resize(4096, 0x01000000 - 4096), 0);
  thread->GetMemory()[4095] = 0x5A;
  thread->registers[8] = MakeAddress(thread->GetSelector(), 0x00FFD800);
  EXPECT_EQ(thread->ExtendStack(1), 0u);
  EXPECT_EQ(thread->GetSize(), 16384u);
  EXPECT_EQ(thread->GetBase(), 0x01000000u - 16384);
  EXPECT_EQ(thread->GetMemory()[16383], 0x5A);  // the used top keeps its offsets

  thread->registers[8] = MakeAddress(thread->GetSelector(), 0x01000008);
  EXPECT_EQ(thread->ExtendStack(1), 0x400u);
}

// A save cut inside the thread-local values still loads, with the values read before the cut;
// one cut before the value count is a failed load.
TEST_F(ThreadObjectTest, ALoadCutInsideTheThreadValuesKeepsThoseBeforeTheCut) {
  uint64_t address = 0;
  ThreadObject *saved = NewThread(address);
  saved->SetLocalValue(u"alpha", 11);
  saved->SetLocalValue(u"beta", 22);
  SSystem::SSmartBuffer whole;
  ASSERT_EQ(saved->PrepareToSave(machine_.get(), nullptr), 0);
  ASSERT_EQ(saved->SaveObject(&whole, machine_.get(), nullptr), 0);
  const uint64_t length = whole.GetLength();
  std::vector<uint8_t> bytes(length);
  whole.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(whole.Read(bytes.data(), length), length);
  const uint64_t beta = 4 + 4 * 2 + 8;  // the last entry: units, "beta", value
  const struct {
    const char *what;
    uint64_t keep;
    int32_t result;
    bool alpha, beta;
  } rows[] = {
      {"whole", length, 0, true, true},
      {"inside the last value", length - 4, 0, true, false},
      {"before the last entry", length - beta, 0, true, false},
      {"inside the first name", length - beta - 8 - 6, 0, false, false},
      {"inside the registers", 100, 1, false, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    SSystem::SSmartBuffer cut;
    ASSERT_EQ(cut.Write(bytes.data(), row.keep), row.keep);
    cut.Seek(0, SSystem::SeekBegin);
    ThreadObject *loaded = NewThread(address);
    EXPECT_EQ(loaded->LoadObject(&cut, machine_.get(), nullptr), row.result);
    if (row.result != 0) continue;
    uint64_t value = 0;
    EXPECT_EQ(loaded->GetLocalValue(u"alpha", value), row.alpha);
    if (row.alpha) {
      EXPECT_EQ(value, 11u);
    }
    EXPECT_EQ(loaded->GetLocalValue(u"beta", value), row.beta);
    if (row.beta) {
      EXPECT_EQ(value, 22u);
    }
  }
}

}  // namespace

namespace {

TEST_F(ThreadObjectTest, ARunningThreadParksForHeapAccessAndRunsOn) {
  // r14 = the procedure object (the call's argument); count in r20 forever, storing the count
  // at offset 32 of the procedure object so that progress can be watched.
  Program program;
  program.Load(14, 8, 8);
  const uint32_t loop = program.Here();
  program.AddImm(20, 20, 1);
  program.Byte(0x85).Byte(14 << 3).Byte(20).U32(32);  // store.64 [r14 + 32], r20
  const uint32_t back = loop - (program.Here() + 5);
  program.Byte(0xD0).U32(back);
  const uint64_t procedure = Procedure(program, 0, 0, 0);
  vmtest::PutQuad(caller_, procedure + 32, 0);
  // The count is read the way another thread may read machine memory: inside a heap access,
  // with the thread stopped at an instruction boundary (a plain read beside its stores races).
  auto count = [&] {
    BVSMovena2::HeapAccessScope stopped;
    return vmtest::Quad(caller_, procedure + 32);
  };
  auto progress = [&] {
    const uint64_t start = count();
    for (int i = 0; i < 100000; ++i) {
      for (int turn = 0; turn < 100; ++turn) std::this_thread::yield();  // the thread's turn
      if (count() != start) return true;
    }
    return false;
  };
  uint64_t address = 0;
  ThreadObject *thread = NewThread(address);
  uint64_t begin[2] = {address, procedure};
  ASSERT_EQ(BVSMovena2::ThreadNative_BeginThread(caller_, begin), nullptr);
  ASSERT_TRUE(progress());
  for (int i = 0; i < 20; ++i) {
    // Each block object of its own is added inside a heap access, which parks the thread.
    EXPECT_NE(machine_->AllocateMemory(4096, 0), 0u);
  }
  EXPECT_TRUE(progress());  // it runs on after the pauses
  thread->AbortThread();
  EXPECT_FALSE(thread->IsRunning());
}

}  // namespace

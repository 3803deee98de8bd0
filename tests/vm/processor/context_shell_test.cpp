#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/core/runtime.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/memory/buffer_object.h"
#include "vm/processor/context_shell.h"
#include "tests/vm/support/dialog_recorder.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/vm/support/machine_memory.h"

namespace {

using BVSMovena2::MakeAddress;
using vmtest::Code;
using vmtest::Program;

class ContextShellTest : public vmtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    thread_ = machine_->GetMainThread();
  }
  uint64_t Load(const Program &program) {
    BVSMovena2::ExecutableModule *module = Module(program.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    return MakeAddress(module->GetCode().GetSelector(), 0);
  }
  vmtest::DialogRecorder dialogs_;
  const std::vector<std::string> &g_dialogs = vmtest::DialogRecorder::Texts();
  BVSMovena2::ThreadObject *thread_ = nullptr;
};

TEST_F(ContextShellTest, AReturnToTheMarkerEndsTheRunAndDropsTheArguments) {
  Program program;
  program.MoveImm(0, 9).Ret();
  const uint64_t entry = Load(program);
  const uint64_t sp = thread_->registers[8];
  const uint64_t arguments[2] = {1, 2};
  EXPECT_EQ(thread_->CallFunction(entry, arguments, 2), nullptr);
  EXPECT_EQ(thread_->runState.load(), BVSMovena2Processor::kFinished);
  EXPECT_EQ(thread_->registers[0], 9u);
  EXPECT_EQ(thread_->registers[8], sp);
  EXPECT_GE(thread_->GetSize(), 4096u);  // the empty stack grew on the first push
}

TEST_F(ContextShellTest, SystemCallsRunNativesAndRaiseTheirFailures) {
  Program program;
  program.SyscallTo(u"SSystem::GetCPUFamily");
  program.Ret();
  const uint64_t family = Load(program);
  EXPECT_EQ(machine_->CallFunction(family, nullptr, 0), 3u);

  Program missing;
  missing.SyscallTo(u"NoSuchNative");
  missing.Ret();
  const uint64_t entry = Load(missing);
  EXPECT_EQ(std::wstring(thread_->CallFunction(entry, nullptr, 0)),
            L"system call empty vector (NoSuchNative)");
}

TEST_F(ContextShellTest, AnUnhandledFaultIsReportedOnce) {
  Program program;
  program.MoveImm(1, 0).Load(0, 1, 0).Ret();
  const uint64_t entry = Load(program);
  EXPECT_EQ(machine_->CallFunction(entry, nullptr, 0), 0u);
  ASSERT_EQ(g_dialogs.size(), 1u);
  EXPECT_EQ(g_dialogs[0].rfind("RuxalTez4 - Movena2VM|例外エラーが発生しました (01000000:00000011)\n"
                               "メモリ読み込み例外が発生しました",
                               0),
            0u)
      << g_dialogs[0];
}

TEST_F(ContextShellTest, AFaultGoesToTheHandlerFrame) {
  Program program;
  program.MoveImm(1, 0).Load(0, 1, 0).Ret();
  const uint32_t handler = program.Here();
  program.MoveImm(0, 77).Ret();
  const uint64_t entry = Load(program);
  const uint64_t record = machine_->AllocateMemory(16, 0);
  vmtest::PutQuad(thread_, record, MakeAddress(BVSMovena2::SelectorOf(entry), handler));
  thread_->registers[13] = record;
  EXPECT_EQ(thread_->CallFunction(entry, nullptr, 0), nullptr);
  EXPECT_EQ(thread_->registers[0], 77u);
  EXPECT_EQ(thread_->registers[144], 0xFFFFFFFF80000000ull);
  const std::u16string text = u"メモリ読み込み例外が発生しました";
  EXPECT_EQ(vmtest::GetText(thread_, thread_->registers[145], text.size() + 1),
            text + std::u16string(1, u'\0'));
  EXPECT_TRUE(g_dialogs.empty());
}

// A jump or call into code that no module holds is an invalid instruction pointer; one into
// another module's code runs there.
TEST_F(ContextShellTest, FarTransfersNeedCodeAtTheirSelector) {
  Program other;
  other.MoveImm(0, 9).Ret();
  const uint64_t there = Load(other);
  const struct {
    uint64_t target;
    const wchar_t *failure;
    uint64_t acc;
  } rows[] = {{there, nullptr, 9}, {MakeAddress(0x01000009, 0), L"命令ポインタが不正です", 0}};
  for (const auto &row : rows) {
    Program program;
    program.MoveImm(1, row.target).Byte(0xD5).Byte(1).Ret();  // call r1
    const uint64_t entry = Load(program);
    thread_->registers[0] = 0;
    const wchar_t *failure = thread_->CallFunction(entry, nullptr, 0);
    EXPECT_EQ(std::wstring(failure ? failure : L"-"), std::wstring(row.failure ? row.failure : L"-"));
    EXPECT_EQ(thread_->registers[0], row.acc);
  }
}

TEST_F(ContextShellTest, ExceptionMessagesByStatus) {
  thread_->SetExceptionText(L"own text");
  struct Row {
    uint32_t status;
    const wchar_t *message;
  } rows[] = {
      {0x300, L"メモリ読み込み例外が発生しました"},
      {0x3, L"処理されないスタック拡張例外が発生しました"},
      {0x40000008, L"処理されないシステムコール例外が発生しました"},
      {0x1800, L"不正な命令が実行されました"},
      {0x10000, L"own text"},
      {0x2000, nullptr},
      {0, nullptr},
  };
  for (const Row &row : rows) {
    const wchar_t *message = thread_->GetExceptionMessage(row.status);
    EXPECT_EQ(std::wstring(message ? message : L"-"), std::wstring(row.message ? row.message : L"-"))
        << std::hex << row.status;
  }
}

TEST_F(ContextShellTest, StackReservationAndHolds) {
  uint64_t *top = nullptr;
  thread_->registers[8] = MakeAddress(thread_->GetSelector(), 0x02000000);  // above the stack top
  EXPECT_EQ(std::wstring(thread_->ReserveStack(top, 1)), L"スタックオーバーフローが発生しました");
  EXPECT_EQ(top, nullptr);
  EXPECT_EQ(BVSMovena2::OffsetOf(thread_->registers[8]), 0x02000000u - 8);

  thread_->registers[8] = MakeAddress(thread_->GetSelector(), 0x01000000);
  uint64_t words = 0;
  ASSERT_EQ(thread_->PushStringArgument(words, L"", 0), nullptr);
  EXPECT_EQ(words, 1u);
  EXPECT_EQ(vmtest::Quad(thread_, thread_->registers[8]), 0u);
  // Four UTF-16 units and their terminating zero take ten bytes: two words.
  ASSERT_EQ(thread_->PushStringArgument(words, L"abcd", -1), nullptr);
  EXPECT_EQ(words, 2u);
  EXPECT_EQ(vmtest::Quad(thread_, thread_->registers[8]), 0x0064006300620061u);
  EXPECT_EQ(vmtest::Quad(thread_, thread_->registers[8] + 8), 0u);
  thread_->ReleaseStackWords(2);

  Program program;
  program.MoveImm(0, 5).Ret();
  const uint64_t entry = Load(program);
  thread_->ReleaseStackWords(1);
  ASSERT_EQ(thread_->PushArguments(nullptr, 0), nullptr);
  const uint64_t marker = ~uint64_t{0};
  ASSERT_EQ(thread_->PushArguments(&marker, 1), nullptr);
  thread_->SetCodeAddress(entry);
  thread_->runState.store(BVSMovena2Processor::kHeld);
  thread_->holdCount = 3;
  thread_->registers[0] = 0;
  EXPECT_EQ(thread_->ExecuteCore(), 0u);
  EXPECT_EQ(thread_->ExecuteCore(), 0u);
  EXPECT_EQ(thread_->registers[0], 0u);  // still held
  EXPECT_EQ(thread_->ExecuteCore(), 0u);
  EXPECT_EQ(thread_->registers[0], 5u);
  EXPECT_EQ(thread_->runState.load(), BVSMovena2Processor::kFinished);
  // A negative count holds for good.
  thread_->runState.store(BVSMovena2Processor::kHeld);
  thread_->holdCount = -1;
  EXPECT_EQ(thread_->PassHold(), 5);
  EXPECT_EQ(thread_->ExecuteCore(), 0u);
  EXPECT_EQ(thread_->runState.load(), BVSMovena2Processor::kHeld);
}

// A stop or a suspend that comes after Run looked at the state and before the run begins is
// kept: the run does not start, and the state stays what the other thread set.
TEST_F(ContextShellTest, AStopOrSuspendBeforeTheRunBeginsIsKept) {
  Program program;
  program.MoveImm(0, 5).Ret();
  const uint64_t entry = Load(program);
  for (const int32_t state : {BVSMovena2Processor::kFinished, BVSMovena2Processor::kSuspended}) {
    SCOPED_TRACE(state);
    const uint64_t marker = ~uint64_t{0};
    ASSERT_EQ(thread_->PushArguments(&marker, 1), nullptr);
    thread_->SetCodeAddress(entry);
    thread_->registers[0] = 0;
    thread_->runState.store(state);
    EXPECT_EQ(thread_->ExecuteCore(), 0u);
    EXPECT_EQ(thread_->registers[0], 0u);
    EXPECT_EQ(thread_->runState.load(), state);
    thread_->ReleaseStackWords(1);
  }
}

// A native that says it kept the mapping: the run goes on without mapping code and stack
// again. Here it also takes away an object that the code read before the call, as the object
// stack's natives let go of elements whose addresses naked code may hold.
BVSMovena2::StandardVM *g_machine = nullptr;
uint64_t g_taken = 0;
int g_plainCalls = 0;

const wchar_t *TakeObjectKeepingMapping(BVSMovena2Processor::Context *context, uint64_t *) {
  ++g_plainCalls;
  if (g_taken != 0) {
    BVSMovena2::HeapAccessScope access;
    g_machine->RemoveObject(g_taken, context);
    g_taken = 0;
  }
  context->registers[0] += 1;
  BVSMovena2Processor::ShellOf(context)->KeepMappingAcrossCall();
  return nullptr;
}

TEST_F(ContextShellTest, APlainNativeKeepsTheStackButNoOtherTranslation) {
  g_machine = machine_.get();
  machine_->RegisterNative(L"bvs_nakedcall_Test_TakeKeeping", reinterpret_cast<void *>(&TakeObjectKeepingMapping));
  auto *buffer = new BVSMovena2::BufferObject;
  ASSERT_EQ(buffer->Allocate(16, 0), 0);
  uint64_t address = 0;
  {
    BVSMovena2::HeapAccessScope access;
    address = machine_->AddObject(buffer, 0);
  }
  ASSERT_NE(address, 0u);
  vmtest::PutQuad(thread_, address, 41);

  // Three calls with a word pushed across each: the stack is read back after every one.
  Program counted;
  counted.MoveImm(0, 0).MoveImm(3, 7);
  for (int i = 0; i < 3; ++i) {
    counted.Push(3);
    counted.SyscallTo(u"Test_TakeKeeping");
    counted.Pop(4);
  }
  counted.Move(1, 4).Ret();
  const uint64_t entry = Load(counted);
  g_plainCalls = 0;
  EXPECT_EQ(thread_->CallFunction(entry, nullptr, 0), nullptr);
  EXPECT_EQ(g_plainCalls, 3);
  EXPECT_EQ(thread_->registers[0], 3u);
  EXPECT_EQ(thread_->registers[1], 7u);

  // The object read before the call is gone after it: the read after it faults instead of
  // reading freed memory through the translation cached before.
  Program stale;
  stale.MoveImm(1, address).Load(2, 1, 0);
  stale.SyscallTo(u"Test_TakeKeeping");
  stale.Load(0, 1, 0).Ret();
  const uint64_t reader = Load(stale);
  g_taken = address;
  const wchar_t *failure = thread_->CallFunction(reader, nullptr, 0);
  EXPECT_EQ(std::wstring(failure != nullptr ? failure : L"-"), L"メモリ読み込み例外が発生しました");
  EXPECT_EQ(thread_->registers[2], 41u);
  EXPECT_EQ(g_taken, 0u);
}

// A heap access that begins and ends while a native runs (another thread's, here the stack's
// growth standing for one) may move what the run had mapped: the run maps again, though the
// native said it kept the mapping.
const wchar_t *GrowStackKeepingMapping(BVSMovena2Processor::Context *context, uint64_t *) {
  BVSMovena2Processor::ContextShell *shell = BVSMovena2Processor::ShellOf(context);
  shell->ExtendStack(BVSMovena2Processor::Status::kStackExtension);
  shell->KeepMappingAcrossCall();
  return nullptr;
}

TEST_F(ContextShellTest, AHeapAccessDuringAPlainNativeMapsTheRunAgain) {
  machine_->RegisterNative(L"bvs_nakedcall_Test_GrowKeeping", reinterpret_cast<void *>(&GrowStackKeepingMapping));
  Program program;
  program.MoveImm(3, 123);
  program.SyscallTo(u"Test_GrowKeeping");
  program.Push(3).Pop(4).Push(3).Move(5, 8).AddSp(8).Ret();
  const uint64_t entry = Load(program);
  EXPECT_EQ(thread_->CallFunction(entry, nullptr, 0), nullptr);
  EXPECT_EQ(thread_->registers[4], 123u);
  // The word went to the stack where it is now.
  EXPECT_EQ(vmtest::Quad(thread_, thread_->registers[5]), 123u);
}

// The owner's in-place system call: the natives it takes run inside the run, which stays
// counted as running (so no heap access of another thread can begin meanwhile); the others,
// and every call of a budgeted run, take the whole way.
int g_wholeWayCalls = 0;
std::vector<int32_t> g_countedDuringInPlace;

const wchar_t *CountWholeWay(BVSMovena2Processor::Context *context, uint64_t *) {
  ++g_wholeWayCalls;
  context->registers[1] += 100;
  return nullptr;
}

const wchar_t *FailWholeWay(BVSMovena2Processor::Context *, uint64_t *) { return L"whole way"; }

bool RunInPlace(BVSMovena2Processor::Context &context) {
  const auto native = reinterpret_cast<void *>(g_machine->ResolveSystemCall(context.systemCallNumber));
  const bool counting = native == reinterpret_cast<void *>(&CountWholeWay);
  const bool failing = native == reinterpret_cast<void *>(&FailWholeWay);
  if (!counting && !failing) return false;
  g_countedDuringInPlace.push_back(BVSMovena2::Runtime().runningCount.load());
  context.status.fetch_and(~BVSMovena2Processor::Status::kSystemCall);
  context.registers[1] += 1;
  if (failing) {
    BVSMovena2Processor::ContextShell *shell = BVSMovena2Processor::ShellOf(&context);
    shell->SetExceptionText(L"in place");
    shell->SetStatusBits(BVSMovena2Processor::Status::kMessage);
  }
  return true;
}

TEST_F(ContextShellTest, TheOwnersInPlaceCallsRunInsideTheCountedRun) {
  g_machine = machine_.get();
  machine_->RegisterNative(L"bvs_nakedcall_Test_Counted", reinterpret_cast<void *>(&CountWholeWay));
  machine_->RegisterNative(L"bvs_nakedcall_Test_Failing", reinterpret_cast<void *>(&FailWholeWay));
  Program program;
  program.MoveImm(1, 0).MoveImm(3, 5);
  for (int i = 0; i < 3; ++i) {
    program.Push(3);
    program.SyscallTo(u"Test_Counted");
    program.Pop(4);
  }
  program.SyscallTo(u"SSystem::GetCPUFamily");
  program.Move(2, 0).Ret();
  const uint64_t entry = Load(program);

  struct Row {
    bool hooked;
    int inPlace;
    int wholeWay;
    uint64_t r1;
  };
  for (const Row &row : {Row{true, 3, 0, 3}, Row{false, 0, 3, 300}}) {
    thread_->plainSystemCall = row.hooked ? &RunInPlace : nullptr;
    g_countedDuringInPlace.clear();
    g_wholeWayCalls = 0;
    EXPECT_EQ(thread_->CallFunction(entry, nullptr, 0), nullptr);
    EXPECT_EQ(static_cast<int>(g_countedDuringInPlace.size()), row.inPlace);
    for (int32_t counted : g_countedDuringInPlace) EXPECT_EQ(counted, 1);
    EXPECT_EQ(g_wholeWayCalls, row.wholeWay);
    EXPECT_EQ(thread_->registers[1], row.r1);
    EXPECT_EQ(thread_->registers[4], 5u);  // the word pushed across each call
    EXPECT_EQ(thread_->registers[2], 3u);  // the declined native ran the whole way
  }

  // A failure raised in place ends the run with its text, like a native's.
  Program failing;
  failing.SyscallTo(u"Test_Failing");
  failing.MoveImm(5, 1).Ret();
  const uint64_t failingEntry = Load(failing);
  thread_->plainSystemCall = &RunInPlace;
  thread_->registers[5] = 0;
  const wchar_t *failure = thread_->CallFunction(failingEntry, nullptr, 0);
  EXPECT_EQ(std::wstring(failure != nullptr ? failure : L"-"), L"in place");
  EXPECT_EQ(thread_->registers[5], 0u);
  thread_->plainSystemCall = nullptr;
}

// The context's cached translation: a miss asks the machine and keeps its answer, a hit gives
// the kept one (a block let go of meanwhile is still there until the caches are cleared, as
// after a native), and a selector the machine does not know gives no bytes and is forgotten.
TEST_F(ContextShellTest, CachedTranslationsKeepWhatTheMachineResolvedUntilCleared) {
  using BVSMovena2Processor::ContextShell;
  using BVSMovena2Processor::SegmentDescriptor;
  auto *buffer = new BVSMovena2::BufferObject;
  buffer->Allocate(64, 0);
  const uint64_t block = machine_->AddObject(buffer, 0);
  thread_->ClearCaches();
  SegmentDescriptor looked{}, kept{};
  ASSERT_TRUE(ContextShell::TranslateCached(*thread_, looked, block));
  EXPECT_NE(thread_->translationMask, 0u);
  EXPECT_NE(looked.host, nullptr);
  EXPECT_GE(looked.length, 64u);
  machine_->RemoveObject(block, thread_);
  ASSERT_TRUE(ContextShell::TranslateCached(*thread_, kept, block));
  EXPECT_EQ(kept.host, looked.host);
  EXPECT_EQ(kept.length, looked.length);
  EXPECT_EQ(kept.selector, looked.selector);

  thread_->ClearCaches();
  SegmentDescriptor gone{};
  gone.length = 5;
  EXPECT_FALSE(ContextShell::TranslateCached(*thread_, gone, block));
  EXPECT_EQ(gone.length, 0u);
  EXPECT_EQ(thread_->translationMask, 0u);
}

// The run goes on after an in-place call without a new entry, from where the call left the
// context: the instruction after it, the registers and stack words as the call set them, the
// code it runs on. A call that moved the code to other bytes is followed onto them.
std::vector<uint8_t> g_movedCode;
uint32_t g_movedImmediate = 0;

const wchar_t *StepInPlace(BVSMovena2Processor::Context *, uint64_t *) { return nullptr; }
const wchar_t *MoveCodeInPlace(BVSMovena2Processor::Context *, uint64_t *) { return nullptr; }

bool RunStepsInPlace(BVSMovena2Processor::Context &context) {
  const auto native = reinterpret_cast<void *>(g_machine->ResolveSystemCall(context.systemCallNumber));
  if (native != reinterpret_cast<void *>(&StepInPlace) && native != reinterpret_cast<void *>(&MoveCodeInPlace)) {
    return false;
  }
  context.status.fetch_and(~BVSMovena2Processor::Status::kSystemCall);
  context.registers[1] = context.registers[1] * 10 + context.ip;  // where the run will go on
  context.registers[3] += 1;                                       // a register the code reads next
  if (native == reinterpret_cast<void *>(&MoveCodeInPlace)) {
    g_movedCode.assign(context.code, context.code + context.codeLength);
    g_movedCode[g_movedImmediate] = 2;
    context.code = g_movedCode.data();
  }
  return true;
}

TEST_F(ContextShellTest, TheRunGoesOnAfterAnInPlaceCallFromWhereItLeftTheContext) {
  g_machine = machine_.get();
  machine_->RegisterNative(L"bvs_nakedcall_Test_Step", reinterpret_cast<void *>(&StepInPlace));
  machine_->RegisterNative(L"bvs_nakedcall_Test_MoveCode", reinterpret_cast<void *>(&MoveCodeInPlace));
  thread_->plainSystemCall = &RunStepsInPlace;

  Program steps;
  steps.MoveImm(1, 0).MoveImm(3, 7);
  std::vector<uint32_t> after;
  for (int i = 0; i < 3; ++i) {
    steps.Push(3);
    steps.SyscallTo(u"Test_Step");
    after.push_back(steps.Here());
    steps.Pop(4).Byte(0xA0).Byte(3).Byte(4);  // add r3, r4: the pushed word and the register the call changed
  }
  steps.Ret();
  EXPECT_EQ(thread_->CallFunction(Load(steps), nullptr, 0), nullptr);
  EXPECT_EQ(thread_->registers[1], (after[0] * 10 + after[1]) * 10 + after[2]);
  // 7 -> 8 + 7 -> 16 + 15 -> 32 + 31
  EXPECT_EQ(thread_->registers[3], 63u);
  EXPECT_EQ(thread_->registers[4], 31u);

  Program moving;
  moving.MoveImm(5, 0);
  moving.SyscallTo(u"Test_MoveCode");
  g_movedImmediate = moving.Here() + 2;
  moving.MoveImm(5, 1).Ret();
  EXPECT_EQ(thread_->CallFunction(Load(moving), nullptr, 0), nullptr);
  EXPECT_EQ(thread_->registers[5], 2u);
  thread_->plainSystemCall = nullptr;
}

}  // namespace

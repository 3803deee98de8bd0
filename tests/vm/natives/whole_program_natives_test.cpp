// Whole programs written with the module writer and run on the machine: natives reached by
// their import names through the system-call instruction, arguments on the machine stack.
#include <gtest/gtest.h>

#include "system/thread/system_locks.h"
#include "vm/threads/thread_object.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

using BVSMovena2::MakeAddress;
using vmtest::Program;

class WholeProgramNativesTest : public vmtest::NativeCallTest {
 protected:
  // Pushes the slots last first, calls the native and drops them; r0 holds its result.
  static void CallNative(Program &code, const std::u16string &name, std::initializer_list<uint64_t> slots) {
    std::vector<uint64_t> values(slots);
    for (auto it = values.rbegin(); it != values.rend(); ++it) code.MoveImm(1, *it).Push(1);
    code.SyscallTo(name).AddSp(static_cast<int32_t>(8 * values.size()));
  }
  // The same with a register as the first slot.
  static void CallOnRegister(Program &code, const std::u16string &name, uint8_t reg,
                             std::initializer_list<uint64_t> more) {
    std::vector<uint64_t> values(more);
    for (auto it = values.rbegin(); it != values.rend(); ++it) code.MoveImm(1, *it).Push(1);
    code.Push(reg);
    code.SyscallTo(name).AddSp(static_cast<int32_t>(8 * (values.size() + 1)));
  }
  BVSMovena2::ExecutableModule *Link(const Program &program) {
    BVSMovena2::ExecutableModule *module = Module(program.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    return module;
  }
};

TEST_F(WholeProgramNativesTest, AProgramCopiesAFile) {
  const std::string text = "copied by machine code\n";
  WriteHostFile(StoragePath("source.txt"), text);
  const uint64_t source = Text(Units(StoragePath("source.txt")));
  const uint64_t target = Text(Units(StoragePath("target.txt")));
  const uint64_t buffer = Block(256);
  Program code;
  CallNative(code, u"SSystem_File_NewOpen", {source, 0x2});
  code.Move(20, 0);
  CallNative(code, u"SSystem_File_NewOpen", {target, 0x1 | 0x4});
  code.Move(21, 0);
  CallOnRegister(code, u"SSystem_File_Read", 20, {buffer, 256});
  code.Move(22, 0);
  code.Push(22).MoveImm(1, buffer).Push(1).Push(21);
  code.SyscallTo(u"SSystem_File_Write").AddSp(24);
  code.Ret();
  BVSMovena2::ExecutableModule *module = Link(code);
  BVSMovena2::ThreadObject *main = Context();
  ASSERT_EQ(main->CallFunction(MakeAddress(module->GetCode().GetSelector(), 0), nullptr, 0), nullptr);
  EXPECT_EQ(main->registers[0], text.size());
  machine_->ReleaseAllObjects();  // the files close with their objects
  EXPECT_EQ(ReadHostFile(StoragePath("target.txt")), text);
}

TEST_F(WholeProgramNativesTest, AProducerAndAConsumerTakeTurnsOnSemaphores) {
  // Semaphores made by the program's own natives: "empty" starts free, "full" taken.
  ASSERT_EQ(Call(L"SSystem_Semaphore_Create", {1, 1}), L"");
  const uint64_t empty = R0();
  ASSERT_EQ(Call(L"SSystem_Semaphore_Create", {0, 1}), L"");
  const uint64_t full = R0();
  const uint64_t log = Block(16);  // the consumer's count of items taken
  auto *producerThread = new BVSMovena2::ThreadObject;
  const uint64_t producer = machine_->AddObject(producerThread, 0);
  auto *consumerThread = new BVSMovena2::ThreadObject;
  const uint64_t consumer = machine_->AddObject(consumerThread, 0);
  const uint64_t producerProcedure = Block(32), consumerProcedure = Block(32);

  Program code;
  code.Ret();  // 0: begin and end of both procedures
  const uint32_t produce = code.Here();
  for (int i = 0; i < 3; ++i) {
    CallNative(code, u"SSystem_Synchronism_Wait", {empty, ~uint64_t{0}});
    CallNative(code, u"SSystem_Semaphore_Release", {full});
  }
  code.Ret();
  const uint32_t consume = code.Here();
  code.MoveImm(30, 0);
  for (int i = 0; i < 3; ++i) {
    CallNative(code, u"SSystem_Synchronism_Wait", {full, ~uint64_t{0}});
    code.AddImm(30, 30, 1);
    CallNative(code, u"SSystem_Semaphore_Release", {empty});
  }
  code.MoveImm(1, log).Push(30).Pop(2);
  code.Byte(0x85).Byte(static_cast<uint8_t>(1 << 3)).Byte(2).U32(0);  // store.64 [r1], r2
  code.Ret();
  const uint32_t mainStart = code.Here();
  CallNative(code, u"SSystem_Thread_BeginThread", {consumer, consumerProcedure});
  CallNative(code, u"SSystem_Thread_BeginThread", {producer, producerProcedure});
  CallNative(code, u"SSystem_Thread_Wait", {producer, 0xFFFFFFFF});
  CallNative(code, u"SSystem_Thread_Wait", {consumer, 0xFFFFFFFF});
  code.Ret();
  BVSMovena2::ExecutableModule *module = Link(code);
  const uint32_t selector = module->GetCode().GetSelector();
  for (auto [object, body] : {std::pair{producerProcedure, produce}, std::pair{consumerProcedure, consume}}) {
    vmtest::PutQuad(Context(), object, object + 8);
    vmtest::PutQuad(Context(), object + 8, MakeAddress(selector, body));
    vmtest::PutQuad(Context(), object + 16, MakeAddress(selector, 0));
    vmtest::PutQuad(Context(), object + 24, MakeAddress(selector, 0));
  }
  ASSERT_EQ(Context()->CallFunction(MakeAddress(selector, mainStart), nullptr, 0), nullptr);
  EXPECT_EQ(vmtest::Quad(Context(), log), 3u);
  ASSERT_EQ(Call(L"SSystem_Synchronism_Value", {empty}), L"");
  EXPECT_EQ(R0(), 1u);
  ASSERT_EQ(Call(L"SSystem_Synchronism_Value", {full}), L"");
  EXPECT_EQ(R0(), 0u);
}

// A thread whose script takes the system lock and ends without giving it back: the level goes
// back as the thread ends, on its own thread, so the lock is free again for every other one.
TEST_F(WholeProgramNativesTest, ALockAThreadKeepsGoesBackAtItsEnd) {
  auto *thread = new BVSMovena2::ThreadObject;
  const uint64_t threadHandle = machine_->AddObject(thread, 0);
  const uint64_t procedure = Block(32);
  Program code;
  code.Ret();  // 0: the procedure's begin and end
  const uint32_t body = code.Here();
  CallNative(code, u"SSystem::LockSystem", {~uint64_t{0}});
  code.Ret();
  const uint32_t mainStart = code.Here();
  CallNative(code, u"SSystem_Thread_BeginThread", {threadHandle, procedure});
  CallNative(code, u"SSystem_Thread_Wait", {threadHandle, 0xFFFFFFFF});
  code.Ret();
  BVSMovena2::ExecutableModule *module = Link(code);
  const uint32_t selector = module->GetCode().GetSelector();
  vmtest::PutQuad(Context(), procedure, procedure + 8);
  vmtest::PutQuad(Context(), procedure + 8, MakeAddress(selector, body));
  vmtest::PutQuad(Context(), procedure + 16, MakeAddress(selector, 0));
  vmtest::PutQuad(Context(), procedure + 24, MakeAddress(selector, 0));
  ASSERT_EQ(Context()->CallFunction(MakeAddress(selector, mainStart), nullptr, 0), nullptr);
  ASSERT_EQ(thread->registers[0], 0u) << "the thread's script took the lock";
  const int32_t taken = SSystem::SystemLock->Wait(200);
  EXPECT_EQ(taken, 0) << "the ended thread still holds the system lock";
  if (taken == 0) SSystem::SystemLock->Unlock();
}

}  // namespace

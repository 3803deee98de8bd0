// A Calmeth machine attached to the game-script runtime's register machine: what that
// machine no longer reports itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "code_dump.h"
#include "vm/module/executable_module_maker.h"
#include "system/file/s_smart_buffer.h"
#include "tests/vm/support/dialog_recorder.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/system/log_capture.h"

namespace CalmethTest {
namespace {

using BVSMovena2::MakeAddress;

// Adds a way to provoke a fault and see whether the register machine itself announced it, in the
// log or in a dialog.
class RegisterMachine : public vmtest::MachineTest {
 protected:
  // Runs a function that reads address 0; true when the register machine reported it.
  bool RunFaultingCodeReported() {
    vmtest::Program program;
    program.Function(u"fault");
    // Register 1 becomes 0 and the load reads through it, so the code faults before it reaches
    // Ret.
    program.MoveImm(1, 0).Load(0, 1, 0).Ret();
    program.End();
    BVSMovena2::ExecutableModule *module = Module(program.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    ruxal_test::LogCapture log;
    vmtest::DialogRecorder::Texts();
    // Dialogs recorded earlier are counted first, so that just a new one is taken as a report of
    // this fault.
    const size_t boxes = vmtest::DialogRecorder::Texts().size();
    // The function is the first in its module, hence offset 0. The outcome of the call is left
    // unchecked, since the helper answers whether the fault was reported.
    machine_->CallFunction(MakeAddress(module->GetCode().GetSelector(), 0), nullptr, 0);
    const std::vector<std::string> lines = log.Texts();
    const bool logged = std::find(lines.begin(), lines.end(), "unhandle exception error") != lines.end();
    return logged || vmtest::DialogRecorder::Texts().size() != boxes;
  }
  vmtest::DialogRecorder dialogs_;
};

// The registers a call must give back, in the order compared.
std::vector<uint64_t> CallerState(const BVSMovena2::ThreadObject &thread) {
  // Registers 0 to 2 are left out: 0 carries a result, and the test code uses 1 and 2 as scratch.
  // Two words and 13 registers make 15 entries.
  std::vector<uint64_t> state{thread.ip, thread.codeSelector};
  for (int r = 3; r <= 15; ++r) state.push_back(thread.registers[r]);
  return state;
}

TEST_F(RegisterMachine, AnAttachedMachineTakesOverTheUnhandledReport) {
  {
    // The inner scope ends this machine's life before the last two checks, which need the handler
    // to be gone. Its threads are terminated before it is destroyed.
    Calmeth::CMVirtualMachine calmeth;
    calmeth.Initialize(0);
    calmeth.AttachRegisterMachine(machine_.get());
    EXPECT_FALSE(RunFaultingCodeReported());
    calmeth.TerminateThreads();
  }
  // Detached at the end: the register machine reports again.
  EXPECT_EQ(machine_->GetExceptionHandler(), nullptr);
  EXPECT_TRUE(RunFaultingCodeReported());
}

TEST_F(RegisterMachine, CompiledFunctionsRunWithTheirDefaultsAndFaultAtTheirSource) {
  Calmeth::CMVirtualMachine calmeth;
  calmeth.Initialize(0);
  calmeth.AttachRegisterMachine(machine_.get());
  Calmeth::CMContext *ctx = calmeth.GetMainContext();

  // "second" answers its second argument; "fault" reads address 0.
  vmtest::Program program;
  // The offset is taken before the function is emitted, so it marks the function's start. Together
  // with the code selector it later forms the address to call.
  const uint32_t second = program.Here();
  program.Function(u"second");
  // Arguments are 8-byte words starting at register 8 plus 8, so a is at 8 and b at 16.
  program.Load(0, 8, 16).Ret();
  program.End();
  const uint32_t fault = program.Here();
  program.Function(u"fault");
  program.MoveImm(1, 0).Load(0, 1, 0).Ret();
  program.End();
  SSystem::SSmartBuffer file;
  vmtest::WriteModule(program.Spec(), file);
  auto *made = new BVSMovena2::ExecutableModuleMaker;
  ASSERT_EQ(made->LoadModule(&file), 0);
  ASSERT_EQ(machine_->AddModule(made, -1), nullptr);
  calmeth.AddOwnedModule(made);
  const uint32_t selector = made->GetCode().GetSelector();
  made->SetIdentifier(selector);
  // The source the code stands for.
  Calmeth::CMScript source;
  SSystem::SString text;
  // The first declaration has 34 characters and a line feed, so the second one starts at index 35,
  // the position given for "fault" below.
  text.AssignUTF8("function second(int a, int b = 5);\nfunction fault();\n");
  source.ParseString(ctx, text, nullptr);
  // The script is passed as a plain integer, which cannot keep it alive. It has to outlive the
  // calls that may look up a position.
  made->AddSourcePosition(second, reinterpret_cast<uintptr_t>(&source), 0);
  made->AddSourcePosition(fault, reinterpret_cast<uintptr_t>(&source), 35);

  auto *function = new Calmeth::CMFunctionObject(ctx->GetCachedClass(Calmeth::kCachedFunction), L"second");
  auto *prototype = new Calmeth::CMFunctionPrototype;
  prototype->AddParameter(ctx->GetCachedClass(Calmeth::kCachedInt), L"a");
  prototype->AddParameter(ctx->GetCachedClass(Calmeth::kCachedInt), L"b");
  // Parameters count from zero, so index 1 is b. A call that passes just 3 must answer 5, the
  // default; an answer of 3 would mean that the wrong word was read.
  prototype->SetDefaultValue(1, ctx->NewInteger(5, 5));
  prototype->codeAddress = static_cast<int64_t>(BVSMovena2::MakeAddress(selector, second));
  function->AddPrototype(prototype, true);
  // The same value is passed to three calls and released once at the end, because a call leaves
  // the argument's reference with its caller.
  Calmeth::CMObject *three = ctx->NewInteger(3, 5);
  Calmeth::CMObject *result = ctx->CallFunctionObject(function, nullptr, &three, 1);
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  EXPECT_EQ(TextOf(result), "5");
  ctx->ReleaseObject(result);
  result = ctx->CallFunctionObject(function, nullptr, &three, 1);  // the thread is kept
  EXPECT_EQ(TextOf(result), "5");
  ctx->ReleaseObject(result);

  // Changing the address in the same prototype sends the next call to the faulting code, with no
  // new function object.
  prototype->codeAddress = static_cast<int64_t>(BVSMovena2::MakeAddress(selector, fault));
  EXPECT_EQ(ctx->CallFunctionObject(function, nullptr, &three, 1), nullptr);
  auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
  ASSERT_NE(exception, nullptr);
  EXPECT_FALSE(exception->GetMessage().IsEmpty());
  // The machine fault arrives as a script exception. The position recorded for the code gives it
  // the script as its group and 35 as its index.
  EXPECT_EQ(ctx->GetExceptionGroup(), &source);
  EXPECT_EQ(ctx->GetExceptionIndex(), 35u);
  // The exception is cleared while the script its group points at still exists.
  ctx->ClearPendingException();
  ctx->ReleaseObject(three);
  Calmeth::CMObject::ReleaseDirect(function);
  calmeth.TerminateThreads();
}

TEST_F(RegisterMachine, AFailedCallReleasesItsUnwindChainAndGivesTheThreadBackAsItWas) {
  Calmeth::CMVirtualMachine calmeth;
  calmeth.Initialize(0);
  calmeth.AttachRegisterMachine(machine_.get());
  Calmeth::CMContext *ctx = calmeth.GetMainContext();

  // "holding" puts its argument on the unwind chain as a script value, then reads address 0.
  vmtest::Program program;
  const uint32_t holding = program.Here();
  program.Function(u"holding");
  // Builds a three-word entry below register 8: the old register 14 at -24, the word 1 at -16 and
  // the argument at -8. The next line points register 14 at that entry, so it heads the chain when
  // the fault comes.
  program.Load(2, 8, 8).Store(8, 14, -24).MoveImm(3, 1).Store(8, 3, -16).Store(8, 2, -8);
  program.AddImm(14, 8, -24).MoveImm(1, 0).Load(0, 1, 0).Ret();
  program.End();
  const uint32_t same = program.Here();
  program.Function(u"same");
  program.Load(0, 8, 8).Ret();
  program.End();
  SSystem::SSmartBuffer file;
  vmtest::WriteModule(program.Spec(), file);
  auto *made = new BVSMovena2::ExecutableModuleMaker;
  ASSERT_EQ(made->LoadModule(&file), 0);
  ASSERT_EQ(machine_->AddModule(made, -1), nullptr);
  calmeth.AddOwnedModule(made);
  const uint32_t selector = made->GetCode().GetSelector();
  made->SetIdentifier(selector);

  auto *function = new Calmeth::CMFunctionObject(ctx->GetCachedClass(Calmeth::kCachedFunction), L"f");
  auto *prototype = new Calmeth::CMFunctionPrototype;
  prototype->AddParameter(ctx->GetCachedClass(Calmeth::kCachedInt), L"a");
  prototype->codeAddress = static_cast<int64_t>(BVSMovena2::MakeAddress(selector, same));
  function->AddPrototype(prototype, true);
  Calmeth::CMObject *value = ctx->NewInteger(9, 5);
  // After this successful call the context has a register thread, which the test needs before it
  // can plant register values.
  ctx->ReleaseObject(ctx->CallFunctionObject(function, nullptr, &value, 1));
  BVSMovena2::ThreadObject *thread = ctx->GetRegisterThread();
  ASSERT_NE(thread, nullptr);

  // As if a caller further out had its own handler and chain: both come back after the call.
  thread->registers[13] = BVSMovena2::MakeAddress(0x7777, 0x40);
  thread->registers[14] = BVSMovena2::MakeAddress(0x7777, 0x80);
  // The snapshot follows the two writes, so the planted values are the ones that must come back.
  const std::vector<uint64_t> before = CallerState(*thread);
  prototype->codeAddress = static_cast<int64_t>(BVSMovena2::MakeAddress(selector, holding));
  Calmeth::CMObject::AddRef(value);  // the reference the chain entry holds
  // The count includes the chain entry's reference. Afterwards it must be exactly one lower: an
  // unchanged count would be a leak, and two lower would mean that the caller's own reference was
  // taken as well.
  const int32_t held = value->GetReferenceCount();
  EXPECT_EQ(ctx->CallFunctionObject(function, nullptr, &value, 1), nullptr);
  EXPECT_NE(ctx->GetPendingException(), nullptr);
  ctx->ClearPendingException();
  EXPECT_EQ(value->GetReferenceCount(), held - 1);
  // The called code overwrites registers 3 and 14, so this holds when the failed call puts them
  // back.
  EXPECT_EQ(CallerState(*thread), before);

  ctx->ReleaseObject(value);
  Calmeth::CMObject::ReleaseDirect(function);
  calmeth.TerminateThreads();
}

}  // namespace
}  // namespace CalmethTest

// A Calmeth machine attached to the game-script runtime's register machine: what that
// machine no longer reports itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calmeth/interpreter/cm_virtual_machine.h"
#include "tests/script_vm/support/dialog_recorder.h"
#include "tests/script_vm/support/machine_fixture.h"
#include "tests/system/log_capture.h"

namespace CalmethTest {
namespace {

using BVSMovena2::MakeAddress;

class RegisterMachine : public vmtest::MachineTest {
 protected:
  // Runs a function that reads address 0; true when the register machine reported it.
  bool RunFaultingCodeReported() {
    vmtest::Program program;
    program.Function(u"fault");
    program.MoveImm(1, 0).Load(0, 1, 0).Ret();
    program.End();
    BVSMovena2::ExecutableModule *module = Module(program.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    ruxal_test::LogCapture log;
    vmtest::DialogRecorder::Texts();
    const size_t boxes = vmtest::DialogRecorder::Texts().size();
    machine_->CallFunction(MakeAddress(module->GetCode().GetSelector(), 0), nullptr, 0);
    const std::vector<std::string> lines = log.Texts();
    const bool logged = std::find(lines.begin(), lines.end(), "unhandle exception error") != lines.end();
    return logged || vmtest::DialogRecorder::Texts().size() != boxes;
  }
  vmtest::DialogRecorder dialogs_;
};

TEST_F(RegisterMachine, AnAttachedMachineTakesOverTheUnhandledReport) {
  {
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

}  // namespace
}  // namespace CalmethTest

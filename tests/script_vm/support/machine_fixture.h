// A started machine with modules built from hand-written code.
#pragma once

#include <memory>
#include <vector>

#include "script/vm/machine/standard_vm.h"
#include "script/vm/module/executable_module.h"
#include "script/vm/threads/thread_object.h"
#include "tests/script_vm/support/module_writer.h"
#include "tests/script_vm/support/vm_runtime.h"

namespace vmtest {

// Owns the machine and the modules loaded for a test; the pointers handed out stay valid until
// tear-down.
class MachineTest : public VmRuntimeTest {
 protected:
  void SetUp() override {
    VmRuntimeTest::SetUp();
    machine_ = std::make_unique<BVSMovena2::StandardVM>();
    machine_->Startup();
  }
  void TearDown() override {
    // The machine goes before the modules, so it never outlives code it was given, and the runtime
    // ends last.
    machine_.reset();
    modules_.clear();
    VmRuntimeTest::TearDown();
  }
  // Loads a module from its description (kept alive by the fixture).
  BVSMovena2::ExecutableModule *Module(const ModuleSpec &spec) {
    SSystem::SSmartBuffer file;
    WriteModule(spec, file);
    auto module = std::make_unique<BVSMovena2::ExecutableModule>();
    // A failed load is recorded, but the test carries on with the module.
    EXPECT_EQ(module->LoadModule(&file), 0);
    modules_.push_back(std::move(module));
    return modules_.back().get();
  }
  // Leaves all of the description except the code at its defaults.
  BVSMovena2::ExecutableModule *CodeModule(const Code &code) {
    ModuleSpec spec;
    spec.code = code.bytes;
    return Module(spec);
  }

  std::unique_ptr<BVSMovena2::StandardVM> machine_;
  std::vector<std::unique_ptr<BVSMovena2::ExecutableModule>> modules_;
};

}  // namespace vmtest

// A started machine with modules built from hand-written code.
#pragma once

#include <memory>
#include <vector>

#include "vm/machine/standard_vm.h"
#include "vm/module/executable_module.h"
#include "vm/threads/thread_object.h"
#include "tests/vm/support/module_writer.h"
#include "tests/vm/support/vm_runtime.h"

namespace vmtest {

class MachineTest : public VmRuntimeTest {
 protected:
  void SetUp() override {
    VmRuntimeTest::SetUp();
    machine_ = std::make_unique<BVSMovena2::StandardVM>();
    machine_->Startup();
  }
  void TearDown() override {
    machine_.reset();
    modules_.clear();
    VmRuntimeTest::TearDown();
  }
  // Loads a module from its description (kept alive by the fixture).
  BVSMovena2::ExecutableModule *Module(const ModuleSpec &spec) {
    SSystem::SSmartBuffer file;
    WriteModule(spec, file);
    auto module = std::make_unique<BVSMovena2::ExecutableModule>();
    EXPECT_EQ(module->LoadModule(&file), 0);
    modules_.push_back(std::move(module));
    return modules_.back().get();
  }
  BVSMovena2::ExecutableModule *CodeModule(const Code &code) {
    ModuleSpec spec;
    spec.code = code.bytes;
    return Module(spec);
  }

  std::unique_ptr<BVSMovena2::StandardVM> machine_;
  std::vector<std::unique_ptr<BVSMovena2::ExecutableModule>> modules_;
};

}  // namespace vmtest

namespace vmtest {

// Code with imported system calls: the module's naked native names and their references.
struct Program : Code {
  ModuleSpec spec;
  Program &SyscallTo(const std::u16string &name) {
    uint32_t index = 0;
    while (index < spec.nakedNames.size() && spec.nakedNames[index] != name) ++index;
    if (index == spec.nakedNames.size()) spec.nakedNames.push_back(name);
    Byte(0xD6);
    spec.nakedReferences.push_back(Here());
    U32(index);
    return *this;
  }
  Program &Function(const std::u16string &name) {
    spec.functions.push_back({name, Here(), 0});
    return *this;
  }
  // Closes the last function at the current position.
  Program &End() {
    spec.functions.back().length = Here() - spec.functions.back().start;
    return *this;
  }
  ModuleSpec Spec() const {
    ModuleSpec out = spec;
    out.code = bytes;
    return out;
  }
};

}  // namespace vmtest

// A fresh Sorvath machine for one test, with the process-wide hooks it installs given back.
#pragma once

#include <gtest/gtest.h>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/system_locks.h"

namespace sorvath_hosting_test {

// Gives each test its own initialised machine, current from SetUp to TearDown. A derived fixture
// calls this SetUp before its own and drops the objects it holds before this TearDown, which
// releases everything in the machine.
class HostingMachine : public ::testing::Test {
 protected:
  Sorvath::LObjPtr m_vm = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(m_vm.Get()); }

  void SetUp() override {
    // The locks outlive the single test, so a later one finds them set and keeps them.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
  }
  void TearDown() override {
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
  }
};

}  // namespace sorvath_hosting_test

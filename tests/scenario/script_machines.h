// Both script machines for one test: a Calmeth machine with its main context and a Sorvath
// machine with a task object, and a scripting context of each language.
#pragma once

#include <gtest/gtest.h>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "scenario/script/ngl_script_context.h"
#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/system_locks.h"

namespace scenario_test {

class ScriptMachines : public ::testing::Test {
 protected:
  Calmeth::CMVirtualMachine calmeth;
  Sorvath::LObjPtr sorvathMachine = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  SellundraGL::NGLScriptContext cm, sv;

  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(sorvathMachine.Get()); }

  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    calmeth.Initialize(-1);
    cm.language = 0;
    cm.calmeth = calmeth.GetMainContext();
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
    sv.language = 1;
    sv.sorvathObject = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm().m_pTaskClass));
  }
  void TearDown() override {
    sv.sorvathObject = Sorvath::LObjPtr();
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
    calmeth.TerminateThreads();
  }
};

}  // namespace scenario_test

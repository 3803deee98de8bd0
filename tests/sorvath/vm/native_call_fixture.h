// A machine and a context for calling natives directly, with the argument words a compiled call
// leaves on the stack.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace sorvath_test {

class NativeCallFixture : public ::testing::Test {
 protected:
  Sorvath::LObjPtr m_holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(m_holder.Get()); }
  std::unique_ptr<Sorvath::LContext> m_context;

  // Some natives find the machine through the process-wide pointer, others the thread's context.
  enum class Current { Machine, Context };
  void StartMachine(Current current) {
    vm().Initialize();
    if (current == Current::Machine) Sorvath::g_pCurrentMachine = &vm();
    m_context = std::make_unique<Sorvath::LContext>(&vm(), 256);
    if (current == Current::Context) Sorvath::LContext::t_pCurrent = m_context.get();
  }
  void StopMachine() {
    Sorvath::LContext::t_pCurrent = nullptr;
    m_context.reset();
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::SetSorvathLimits({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
    Sorvath::g_pfnThrowExceptionInCurrent = nullptr;
    Sorvath::g_pfnContextMachine = nullptr;
  }
  // Calls a native with these argument words; the test keeps the objects alive.
  void Call(void (*native)(Sorvath::LContext &), std::vector<uint64_t> words) {
    Sorvath::LStackBuffer &stack = *m_context->m_spStack;
    for (size_t i = 0; i < words.size(); ++i) stack.m_pWords[i] = words[i];
    stack.m_iArgBase = 0;
    stack.m_nTop = words.size();
    m_context->m_pCaught = Sorvath::LObjPtr();
    m_context->m_valResult = Sorvath::LValue();
    native(*m_context);
  }
};

}  // namespace sorvath_test

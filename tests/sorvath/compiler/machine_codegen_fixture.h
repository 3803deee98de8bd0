// A function context with a code buffer on an initialised machine whose context is the
// thread's current one, so that folds can raise exceptions.
#pragma once

#include "code_listing.h"
#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace sorvath_test {

class MachineCodegenTest : public CodegenTest {
 protected:
  // The machine is initialised before the context is built on it, and the compiler gets its
  // machine last, once the base class has set up its own state.
  void SetUp() override {
    CodegenTest::SetUp();
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
    m_context = std::make_unique<Sorvath::LContext>(&vm(), 256);
    Sorvath::LContext::t_pCurrent = m_context.get();
    m_compiler.m_pVM = &vm();
  }
  // Contexts go before the machine's objects are released, since both refer to the machine. The
  // hooks, limits and function pointers are global, so they return to empty values here and one
  // test cannot affect the next.
  void TearDown() override {
    m_compiler.m_spContext.reset();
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
  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(m_holder.Get()); }
  Sorvath::LType ClassType(Sorvath::LClass *cls, uint32_t modifiers = 0) {
    return Sorvath::LType(Sorvath::LType::typeObject, modifiers, cls);
  }

  // Adopt takes over the reference that new created. Declared before m_context, the machine is
  // also destroyed after it.
  Sorvath::LObjPtr m_holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  std::unique_ptr<Sorvath::LContext> m_context;
};

}  // namespace sorvath_test

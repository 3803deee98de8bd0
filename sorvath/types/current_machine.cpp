/*
 * Finds the current machine: the shared pointer wins, then the compiler hook, then the context
 * hook, until one gives a non-null machine.
 */
#include "sorvath/types/current_machine.h"

namespace Sorvath {

std::atomic<LVirtualMachine *> g_pCurrentMachine{nullptr};
std::atomic<MachineOfThreadFn> g_pfnCompilerMachine{nullptr};
std::atomic<MachineOfThreadFn> g_pfnContextMachine{nullptr};

LVirtualMachine *GetCurrentMachine() {
  if (LVirtualMachine *vm = g_pCurrentMachine.load(std::memory_order_acquire)) return vm;
  for (const auto *hook : {&g_pfnCompilerMachine, &g_pfnContextMachine}) {
    // Loaded once, so the pointer tested is the one called.
    MachineOfThreadFn fn = hook->load(std::memory_order_acquire);
    if (fn == nullptr) continue;
    if (LVirtualMachine *vm = fn()) return vm;
  }
  return nullptr;
}

}  // namespace Sorvath

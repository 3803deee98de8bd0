// The virtual machine the family rules of types take their standard classes from: the
// process-wide current machine, else the machine of this thread's compiler, else that of this
// thread's execution context. Null until a machine exists; the rules then give "none".
#pragma once

#include <atomic>

namespace Sorvath {

class LVirtualMachine;

// The process-wide current machine; set by the machine while it is the one in charge.
extern std::atomic<LVirtualMachine *> g_pCurrentMachine;

// The machine of this thread's compiler or execution context; installed by the compiler and the
// machine when they start, null until then.
using MachineOfThreadFn = LVirtualMachine *(*)();
extern std::atomic<MachineOfThreadFn> g_pfnCompilerMachine;
extern std::atomic<MachineOfThreadFn> g_pfnContextMachine;

LVirtualMachine *GetCurrentMachine();

}  // namespace Sorvath

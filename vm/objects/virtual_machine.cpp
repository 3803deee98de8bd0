/*
 * Registers VirtualMachine as a runtime class derived from Object; no method bodies.
 */
#include "vm/objects/virtual_machine.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::VirtualMachine, "BVSMovena2::VirtualMachine",
                            BVSMovena2::Object)

/*
 * Implements the run-state test, the two checked copies between host and machine memory, and the
 * guard that ends socket waits. The guard relies on the run-state test, so both share one notion
 * of a stopped context.
 */
#include "vm/natives/family_support.h"

#include <cstring>

#include "vm/machine/heap_access_scope.h"
#include "vm/machine/standard_vm.h"
#include "vm/processor/context_shell.h"

namespace BVSMovena2 {

bool IsContextRunning(ProcessorContext *context) {
  return context != nullptr && context->runState.load() == BVSMovena2Processor::kRunning;
}

bool CopyIntoMachine(ProcessorContext *context, uint64_t address, const void *bytes, uint64_t size) {
  // An empty copy succeeds without the address being checked, so it may even be null.
  if (size == 0) return true;
  HeapAccessScope access;
  MachineLock hold(MachineOf(context));
  // Resolved only under the lock, which is held until after the memcpy, so the range cannot move
  // between the check and the copy.
  uint8_t *target = CheckPointer(context, address, size);
  if (target == nullptr) return false;
  std::memcpy(target, bytes, static_cast<size_t>(size));
  return true;
}

bool CopyOutOfMachine(ProcessorContext *context, uint64_t address, void *bytes, uint64_t size) {
  if (size == 0) return true;
  HeapAccessScope access;
  MachineLock hold(MachineOf(context));
  const uint8_t *source = CheckPointer(context, address, size);
  if (source == nullptr) return false;
  std::memcpy(bytes, source, static_cast<size_t>(size));
  return true;
}

NativeSocketStop::NativeSocketStop(ProcessorContext *context)
    : scope_(
          [](const void *data) {
            // The lambda captures nothing and receives the context through the data pointer, which
            // must therefore stay valid as long as the scope. A null context counts as not
            // running, so the predicate then asks for a stop.
            return !IsContextRunning(const_cast<ProcessorContext *>(static_cast<const ProcessorContext *>(data)));
          },
          context) {}

}  // namespace BVSMovena2

/*
 * Interrupts a script context on request and reads back where it stopped. Both functions take a
 * copy of the context's stop fields and skip the ones that are null, so a null context or missing
 * processor is not an error.
 */
#include "lindrel/runtime/control/legacy_run_control.h"

#include "base/bsl_sync_object.h"
#include "lindrel/runtime/objects/context_services.h"
#include "vm/core/runtime.h"
#include "system/thread/s_critical_section.h"

namespace BVSRuntime {

namespace {
// The pointer tests come first because null and the all-ones value must not be dereferenced to
// read kind.
bool IsRealEvent(BSLSyncObject *event) {
  return event != nullptr && event != reinterpret_cast<BSLSyncObject *>(~uintptr_t{0}) &&
         event->kind == 0;
}
}  // namespace

void StopLegacyContext(BVSContextServices *context) {
  if (context == nullptr) return;
  const BVSContextServices::StopFields fields = context->GetStopFields();
  if (fields.abortFlag != nullptr) fields.abortFlag->exchange(1);
  if (fields.processor != nullptr) {
    // The state is already 4 when the interrupt status is raised and the events are signalled.
    fields.processor->runState.exchange(4);
    SSystem::SCriticalSection::ScopedLock lock(BVSMovena2::Runtime().processorLock);
    fields.processor->RaiseStatus(BVSMovena2Processor::Status::kInterrupt);
  }
  for (BSLSyncObject *event : {fields.waitAbortEvent, fields.stateEvent}) {
    if (IsRealEvent(event)) BSLSetEvent(event);
  }
}

LegacyRunEnd ReadLegacyRunEnd(BVSContextServices *context) {
  LegacyRunEnd end;
  if (context == nullptr) return end;
  const BVSContextServices::StopFields fields = context->GetStopFields();
  if (fields.processor != nullptr) {
    end.instructionPointer = fields.processor->ip;
    end.executionState = static_cast<uint32_t>(fields.processor->runState.load());
  }
  return end;
}

}  // namespace BVSRuntime

// The update-package conditions: each selection gets a core-only machine holding "version",
// and each condition is one expression evaluated in its main context.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/update/version_condition_hooks.h"

namespace Calmeth {

namespace {

void *CreateConditionMachine(int64_t version) {
  auto *machine = new CMVirtualMachine();
  machine->Initialize(0);
  CMContext *ctx = machine->GetMainContext();
  ctx->ReleaseObject(machine->DefineMember(ctx, L"version", ctx->NewInteger(version, 7)));
  return machine;
}

int32_t EvaluateCondition(void *opaque, const wchar_t *condition) {
  auto *machine = static_cast<CMVirtualMachine *>(opaque);
  if (machine == nullptr || condition == nullptr) return -1;
  CMContext *ctx = machine->GetMainContext();
  CMObject *value = ctx->EvaluateSource(condition, nullptr, nullptr);
  int32_t result = -1;
  if (value != nullptr && ctx->GetPendingException() == nullptr) result = value->GetBoolean() ? 1 : 0;
  ctx->ReleaseObject(value);
  ctx->ClearPendingException();
  return result;
}

void DestroyConditionMachine(void *opaque) {
  auto *machine = static_cast<CMVirtualMachine *>(opaque);
  if (machine == nullptr) return;
  machine->TerminateThreads();
  delete machine;
}

const MovenaGL::VersionConditionHooks kHooks = {CreateConditionMachine, EvaluateCondition,
                                                DestroyConditionMachine};

}  // namespace

void CMVirtualMachine::InstallVersionHook() { MovenaGL::SetVersionConditionHooks(&kHooks); }

}  // namespace Calmeth

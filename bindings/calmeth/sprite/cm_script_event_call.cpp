/*
 * Runs one script handler for an engine event: it opens a call on the listener's machine, puts the
 * wrapped sprite ahead of the extra arguments, and reduces the result to a boolean.
 */
#include "bindings/calmeth/sprite/cm_script_event_call.h"

#include <vector>

#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"

namespace Calmeth {

bool CallScriptHandler(CMVirtualMachine *machine, CMObject *listener, const wchar_t *handler,
                       MovenaGL::MGLSprite *sprite, std::initializer_list<CMObject *> extra, bool *answered) {
  if (answered != nullptr) *answered = false;
  // A machine that ends takes no call; one running is stopped and waited for by the end.
  CMEngineCall call(listener != nullptr ? machine : nullptr);
  // The extras are consumed on this path too; with no context to release them through, they are
  // released directly.
  if (!call) {
    for (CMObject *value : extra) CMObject::ReleaseDirect(value);
    return false;
  }
  CMContext &ctx = call.Context();
  std::vector<CMObject *> arguments;
  arguments.reserve(extra.size() + 1);
  arguments.push_back(WrapEngineSprite(&ctx, sprite));
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  CMObject *result =
      ctx.CallMethodOnValue(listener, handler, arguments.data(), static_cast<uint32_t>(arguments.size()));
  CMObject *value = result != nullptr ? result->Dereference() : nullptr;
  // A handler that returns false gives answered true and result false; one that throws gives false
  // for both.
  const bool clean = ctx.GetPendingException() == nullptr && value != nullptr;
  if (answered != nullptr) *answered = clean;
  const bool answer = clean && value->GetBoolean();
  // The answer is read before this release, since value may live only through result.
  ctx.ReleaseObject(result);
  for (CMObject *argument : arguments) ctx.ReleaseObject(argument);
  ctx.ClearPendingException();
  return answer;
}

}  // namespace Calmeth

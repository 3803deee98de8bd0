// The stack of open blocks: closing one restores the replay mode it was opened under, hands
// the exceptions it left uncaught to the enclosing block, and chooses the code writer and the
// naked mode of what stays open.
#include "script/compiler/declarations/declaration_codes.h"
#include "script/compiler/front/bvs_compiler.h"

namespace {

using declarations::kFunctionNest;
using declarations::kEndFunctionNest;
using declarations::kTemplateNest;


bool HoldsName(const EObjArray<EWideString>& names, const EWideString& name) {
  for (const EWideString* held : names) {
    if (held != nullptr && *held == name) return true;
  }
  return false;
}

}  // namespace

void BVSCompiler::CloseControlNest(EControlNest* nest) {
  if (nest == nullptr && ControlNests.GetLength() != 0) {
    nest = ControlNests.Detach(ControlNests.GetLength() - 1);
  }
  EObjArray<EWideString> uncaught;
  if (nest != nullptr) {
    while (nest->PendingNames.GetLength() != 0) uncaught.Add(nest->PendingNames.Detach(0));
    PhaseMask = nest->SavedPhaseMask;
    // A member body still being recorded goes with its nest: the recording must not outlive it.
    for (const EDelayImplementation* delayed : nest->DelayedImplementations) AbandonRecording(delayed);
    delete nest;
  }

  const std::uint32_t depth = ControlNests.GetLength();
  EControlNest* top = depth != 0 ? ControlNests.GetAt(depth - 1) : nullptr;
  if (top != nullptr) {
    CurrentBlock = top->Kind;
    for (const EWideString* name : uncaught) {
      if (name != nullptr && !HoldsName(top->PendingNames, *name)) top->PendingNames.Add(new EWideString(*name));
    }
  } else {
    CurrentBlock = -1;
  }

  // A function's own writer stays in use while its nest is open and no template lies
  // between; otherwise code goes to the module's top level.
  bool insideFunction = false;
  for (std::uint32_t i = depth; i-- > 0;) {
    const EControlNest* open = ControlNests.GetAt(i);
    if (open == nullptr) continue;
    if (open->Kind == kTemplateNest) break;
    if (open->Kind == kFunctionNest) {
      insideFunction = true;
      break;
    }
  }
  if (!insideFunction) Output = &ModuleCode;

  const std::uint8_t byOption = (Options & kDefaultNaked) != 0 ? 1 : 0;
  if (depth == 0) {
    NakedMode = byOption;
    return;
  }
  for (std::uint32_t i = depth; i-- > 0;) {
    const EControlNest* open = ControlNests.GetAt(i);
    if (open == nullptr) continue;
    if (open->Kind == kTemplateNest) break;
    if (open->Kind == kFunctionNest || open->Kind == kEndFunctionNest) {
      NakedMode = open->SavedNakedMode;
      return;
    }
  }
  for (std::uint32_t i = depth; i-- > 0;) {
    const EControlNest* open = ControlNests.GetAt(i);
    if (open != nullptr && open->Kind == kTemplateNest) {
      NakedMode = open->SavedNakedMode;
      return;
    }
  }
  NakedMode = byOption;
}

bool BVSCompiler::IsInsideFunction() const {
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* open = ControlNests.GetAt(i);
    if (open == nullptr) continue;
    if (open->Kind == kTemplateNest) return false;
    if (open->Kind == kFunctionNest) return true;
  }
  return false;
}

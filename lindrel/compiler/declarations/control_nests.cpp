// The stack of open blocks: closing one restores the replay mode it was opened under, hands
// the exceptions it left uncaught to the enclosing block, and chooses the code writer and the
// naked mode of what stays open.
#include <cstddef>

#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/front/bvs_compiler.h"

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

template <class List>
void Empty(List& list) {
  if (list.GetLength() != 0) list.RemoveAll();
}

void Empty(EWideString& text) {
  if (!text.IsEmpty()) text.ReleaseBuffer();
}

// Spares kept at most: deeper nestings than this are rare, and each spare holds storage.
constexpr std::size_t kSpareNestLimit = 32;

}  // namespace

// What the destructor would tear down, in its order (the members last declared first), so
// that a nest's contents go exactly as they went when the nest itself was deleted.
void BVSCompiler::EControlNest::Reset() {
  Assembler.reset();
  CatchCount = 0;
  TryFrameSize = 0;
  HandlerCode = nullptr;
  Empty(ExitLabel);
  Empty(CatchLabel);
  Empty(HandlerName);
  Labels.clear();
  CaseOffsets.clear();
  for (BVSObject* constant : Constants) delete constant;
  Constants.clear();
  SwitchValue = BVSTypeInfo();
  SavedRegisterCache = {};
  ExitJumps.clear();
  PendingJump = -1;
  LoopHead = -1;
  LoopTestExit = 0;
  IncrementAtNext = 0;
  HasLoopTest = 0;
  ForLocals = 0;
  Empty(NextIncrement);
  ContinueJumps.clear();
  ThenRegisterCache = {};
  KeptThenBranch = 0;
  AllBranchesReturned = 0;
  BranchReturned = 0;
  BranchLeft = 0;
  ThenLeft = 0;
  HasGoto = 0;
  LazyNameSpace = 0;
  SkipJumpField = -1;
  ClassComplete = 0;
  EnumCounter = 0;
  Empty(LocalClasses);
  Empty(DelayedImplementations);
  BeingCompleted = 0;
  TemporarySlotUses.clear();
  TemporarySlots = 0;
  FrameImage = nullptr;
  FrameSizeOffset = -1;
  Prototype = nullptr;
  Access = 0;
  FrameSize = 0;
  LocalsSize = 0;
  FrameBase = 0;
  Empty(LocalNames);
  Empty(LocalObjects);
  Empty(PendingInstances);
  Instantiating = 0;
  SavedNakedMode = 0;
  Empty(PendingNames);
  Empty(LocalTypes);
  Empty(UsingNamespaces);
  Empty(ScopeName);
  Empty(ClassName);
  Empty(LocalSymbols);
  SavedPhaseMask = -1;
  Empty(Name);
  Kind = -1;
}

BVSCompiler::EControlNest* BVSCompiler::TakeControlNest() {
  if (SpareControlNests.empty()) return new EControlNest;
  EControlNest* nest = SpareControlNests.back().release();
  SpareControlNests.pop_back();
  nest->Serial = NextNestSerial();  // a new nest to the lookups that tell nests apart
  return nest;
}

void BVSCompiler::RetireControlNest(EControlNest* nest) {
  if (nest == nullptr) return;
  if (SpareControlNests.size() >= kSpareNestLimit) {
    delete nest;
    return;
  }
  nest->Reset();
  SpareControlNests.emplace_back(nest);
}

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
    RetireControlNest(nest);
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

bool BVSCompiler::IsInsideFunction() const { return FindFunctionNestIndex() >= 0; }

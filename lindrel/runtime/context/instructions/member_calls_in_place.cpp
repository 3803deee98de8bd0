#include "lindrel/runtime/context/instructions/member_calls_in_place.h"
#include "lindrel/runtime/context/hot_code.h"

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/instructions/class_member_lookup.h"
#include "lindrel/runtime/context/instructions/frame_entry_recipes.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/legacy_number_operands.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/context/instructions/remembered_member_calls.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/object_list.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/memory/script_call_depth.h"
#include "system/memory/script_limits.h"

namespace BVSLegacy {

namespace {
// Members of these classes take one to three arguments with their receiver.
constexpr uint32_t kMostInPlace = 4;
}  // namespace

bool CallRememberedMemberInPlace(BVSContext &c, uint32_t site, uint32_t count, const char **failed) {
  if (count == 0 || count > kMostInPlace) return false;
  const RememberedMemberCall *known = c.MemberCalls().Find(c.GetCode(), site);
  if (known == nullptr || !known->member.plain) return false;
  ObjectList &elements = c.objectStack.Elements();
  if (elements.count < count || elements.count - count < FrameFloor(c)) return false;
  const uint32_t first = elements.count - count;
  BVSObject *receiver = FollowReferences(elements.items[first]);
  if (receiver == nullptr || receiver->GetKind() != known->kind || receiver->GetClassInfo() != known->info) {
    return false;
  }
  // The argument array must be able to take them back should the member fail, as collecting
  // them would have reserved it.
  ObjectList &own = c.arguments.Elements();
  if (own.capacity < count && !own.Reserve(count)) return false;
  BVSObject *taken[kMostInPlace];
  for (uint32_t i = 0; i < count; ++i) {
    taken[i] = elements.items[first + i];
    if (taken[i] == nullptr) return false;
  }
  for (uint32_t i = 0; i < count; ++i) elements.items[first + i] = nullptr;
  elements.count = first;
  c.ClearArguments();

  // Plain members read their list and never change it, so it may stand on this frame.
  ObjectList list;
  list.items = taken;
  list.count = count;
  list.capacity = count;
  const BVSPlainMembers::Resolved &member = known->member;
  *failed = member.stringMember != nullptr
                ? member.stringMember(static_cast<BVSString *>(receiver), &c, list)
                : receiver->InvokeMemberFunction(&c, member.index, list);
  list.items = nullptr;
  list.count = list.capacity = 0;
  if (*failed == nullptr) {
    for (uint32_t i = count; i-- > 0;) c.ReleaseTemporary(taken[i]);
  } else {
    for (uint32_t i = 0; i < count; ++i) own.items[i] = taken[i];
    own.count = count;
  }
  return true;
}


namespace {

// Member calls bound in place take at most this many parameters, as CallMemberInPlace.
constexpr uint32_t kMostInPlaceParameters = 8;

// An Integer of full width (not a reference to one) that nobody refers to.
bool IsPlainFullInteger(BVSObject *object) {
  BVSInteger *integer = AsInteger(object);
  return integer != nullptr && integer->GetMask() == BVSInteger::kFull && object->GetReferrers() == nullptr;
}

}  // namespace

namespace {

// The String a String parameter copies from its argument (what a reference leads to, or the
// argument itself); null for any other kind, whose binding is the general path's.
BVSString *TextOfArgument(BVSObject *argument) {
  BVSObject *x = argument != nullptr ? FollowReferences(argument) : nullptr;
  return x != nullptr && x->GetKind() == BVSKind::kString ? static_cast<BVSString *>(x) : nullptr;
}

// A String of its own nobody refers to or waits on (a text worked out for the call, `n.Format(
// )`, `a + b`): the parameter a new String would be once it took the argument's text, position
// and character sets, so it is bound as itself.
bool IsOwnText(const BVSObject *argument) {
  return argument->GetKind() == BVSKind::kString && argument->GetReferrers() == nullptr &&
         argument->GetResult() == nullptr && argument->GetRuntimeClass() == BSL_RUNTIME_CLASS(BVSString);
}

// A Real of its own nobody refers to or waits on (a number worked out for the call, a
// variable's number a run handed on): the copy a Real parameter would be, so it is bound as
// itself. Only the Real class has the Real kind.
bool IsOwnReal(const BVSObject *argument) {
  return argument->GetKind() == BVSKind::kReal && argument->GetReferrers() == nullptr &&
         argument->GetResult() == nullptr;
}

// The number a Real parameter takes from its argument (a Real's or an Integer's, or what a
// reference leads to), as the entry's binding assigns it; false for any other kind, whose
// binding is the general path's.
bool NumberOfArgument(BVSObject *argument, double *value) {
  BVSObject *x = argument != nullptr ? FollowReferences(argument) : nullptr;
  if (x == nullptr) return false;
  if (x->GetKind() == BVSKind::kReal) {
    *value = static_cast<BVSReal *>(x)->GetValue();
    return true;
  }
  return x->GetKind() == BVSKind::kInteger && x->ToReal(value) == nullptr;
}

void GiveBackCopies(BVSContext &c, BVSObject *const *copies, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) c.ReleaseTemporary(copies[i]);
}

// Whether the arguments from `from` on bind to the recipe's parameters of the same places in
// place: full Integers to Integer parameters, texts to String parameters, Reals and Integers
// to Real parameters. A String parameter whose argument is no String of its own (a variable's
// text) takes a copy, made here in a String as the entry makes its parameter; a Real
// parameter is always a Real of its own: the argument itself where it is one (IsOwnReal), else
// one made here with its argument's number (copies[i], else null). False, with nothing made, where a parameter takes another kind or an object
// cannot be had.
[[gnu::always_inline]] inline bool BindableValues(BVSContext &c, const FrameEntryRecipe &recipe,
                                                 const ObjectList &elements, uint32_t first, uint32_t count,
                                                 BVSObject **copies, uint32_t from = 1) {
  for (uint32_t i = 0; i < count; ++i) copies[i] = nullptr;
  for (uint32_t i = from; i < count; ++i) {
    const uint8_t type = recipe.parameters[i].type;
    BVSObject *argument = elements.items[first + i];
    bool bindable = false;
    double number = 0;
    if (type == kTypeInt32 || type == kTypeInt64) {
      if (IsPlainFullInteger(argument)) continue;
    } else if (type == kTypeString) {
      if (TextOfArgument(argument) != nullptr) {
        if (IsOwnText(argument)) continue;
        copies[i] = c.CreateObject(BVSKind::kString, nullptr, nullptr);
        bindable = copies[i] != nullptr;
      }
    } else if (type == kTypeReal && argument != nullptr && IsOwnReal(argument)) {
      continue;
    } else if (type == kTypeReal && NumberOfArgument(argument, &number)) {
      copies[i] = NewReal(c, number);
      bindable = copies[i] != nullptr;
    }
    if (!bindable) {
      GiveBackCopies(c, copies, count);
      return false;
    }
  }
  return true;
}

// The return address of an in-place call, or null with the copies given back where the frame
// cannot be had; the general steps then report what failed.
[[gnu::always_inline]] inline BVSInteger *ReturnAddressOrGiveBack(BVSContext &c, ObjectList &elements,
                                                                  uint32_t frames, BVSObject *const *copies,
                                                                  uint32_t count) {
  BVSInteger *back = frames < SSystem::MaxScriptCallDepthInLine() && elements.Reserve(uint64_t{elements.count} + 1)
                         ? NewReturnAddress(c, c.ip)
                         : nullptr;
  if (back == nullptr) GiveBackCopies(c, copies, count);
  return back;
}

// The copies take their arguments' places (a String copy its argument's text); the arguments
// go back, as a bound argument goes.
[[gnu::always_inline]] inline void PlaceCopies(BVSContext &c, ObjectList &elements, uint32_t first, uint32_t count,
                                               BVSObject *const *copies) {
  for (uint32_t i = 0; i < count; ++i) {
    if (copies[i] == nullptr) continue;
    BVSObject *argument = elements.items[first + i];
    if (copies[i]->GetKind() == BVSKind::kString) {
      static_cast<BVSString *>(copies[i])->Stream() = TextOfArgument(argument)->Stream();
    }
    elements.items[first + i] = copies[i];
    c.ReleaseTemporary(argument);
  }
}

}  // namespace

// As CallMemberInPlace, with the receiver and the record found as it finds them (or as it
// found them, where it handed the call on after its look-up); the parameters after this one
// Integers, Strings or Reals. Out of the Integers' own way, whose code stays as it is.
RUXAL_LINDREL_HOT bool CallMemberWithValuesInPlace(BVSContext &c, uint32_t count, uint32_t index, const char **result,
                                 MemberFunctionHandle *looked, InPlaceRefusal *refusal) {
  const bool lookedUp = *refusal == InPlaceRefusal::kOtherParameters;
  *refusal = lookedUp ? InPlaceRefusal::kLookedUp : InPlaceRefusal::kBefore;
  if (count == 0 || count > kMostInPlaceParameters || !c.JoinsSteps()) return false;
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t frames = c.objectStack.GetBlockCount();
  const uint32_t floor = FrameFloor(c);
  if (elements.count < floor || elements.count - floor < count) return false;
  const uint32_t first = elements.count - count;
  BVSObject *receiver = elements.items[first];
  if (receiver == nullptr || receiver->GetKind() != BVSKind::kReference || receiver->GetReferrers() != nullptr) {
    return false;
  }
  auto *self = static_cast<BVSReference *>(receiver);
  if (self->GetHeld() != nullptr || self->IsDeclared() || self->GetStorageClass() != 0 || !self->GetPath().empty()) {
    return false;
  }
  // The arguments are asked once, by the binding below: a refusal there leaves the record to
  // the general path.
  MemberFunctionHandle &record = *looked;
  if (!lookedUp) {
    if (LookUpMemberAt(&c, self, static_cast<int32_t>(index), &record) != nullptr) return false;
    *refusal = InPlaceRefusal::kLookedUp;
  }
  if (record.kind != 1) return false;
  BVSObject *object = record.Object();
  const auto address = static_cast<uint32_t>(record.functionIndex);
  if (object == nullptr || object->GetKind() == BVSKind::kReference || address == 0 || !c.IsCodeAddress(address) ||
      c.GetCode()[address] != kOpEnterNamespace) {
    return false;
  }
  const FrameEntryRecipe *recipe = c.FrameRecipes().Find(c.GetCode(), c.GetCodeLength(), address + 1);
  if (recipe == nullptr || !recipe->replays || recipe->parameters.size() != count) return false;
  if (!recipe->memberIntegers && !recipe->memberValues) return false;
  BVSObject *copies[kMostInPlaceParameters];
  if (!BindableValues(c, *recipe, elements, first, count, copies)) return false;
  BVSInteger *back = ReturnAddressOrGiveBack(c, elements, frames, copies, count);
  if (back == nullptr) return false;
  // Nothing fails from here on: the copies take their arguments' places, the receiver the
  // member's view; the rest as CallMemberInPlace binds them.
  PlaceCopies(c, elements, first, count, copies);
  if (!self->ViewSameTarget(object, record.memberOffset, record.memberCount, record.functionOffset) &&
      !self->RepointPlain(object, record.memberOffset, record.memberCount, record.functionOffset)) {
    self->SetReference(object, &c, record.memberOffset, record.memberCount, record.functionOffset);
  }
  c.NoteJoinedStep(address, kOpEnterNamespace);
  BindCallFrameInPlace(c, *recipe, first, count, back);
  if (recipe->tracesRelease) c.TraceRestore("release-enter");
  *result = NextIs(c, kOpLoad) ? RunJoinedAfter(c, address, kOpLoad, LoadJoined) : nullptr;
  return true;
}

RUXAL_LINDREL_HOT bool CallWithValuesInPlace(BVSContext &c, uint32_t call, uint32_t count, uint32_t address, const char **result) {
  if (count > kMostInPlaceParameters) return false;
  const FrameEntryRecipe *recipe = c.FrameRecipes().Find(c.GetCode(), c.GetCodeLength(), address + 1);
  if (recipe == nullptr || !recipe->replays || recipe->parameters.size() != count) return false;
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t frames = c.objectStack.GetBlockCount();
  const uint32_t floor = FrameFloor(c);
  if (elements.count < floor || elements.count - floor < count) return false;
  const uint32_t first = elements.count - count;
  BVSObject *copies[kMostInPlaceParameters];
  if (!BindableValues(c, *recipe, elements, first, count, copies, 0)) return false;
  BVSInteger *back = ReturnAddressOrGiveBack(c, elements, frames, copies, count);
  if (back == nullptr) return false;
  // Nothing fails from here on; the call traces itself as CallWithPlainIntegers traces it.
  PlaceCopies(c, elements, first, count, copies);
  c.ip = address + 1;
  BindCallFrameInPlace(c, *recipe, first, count, back);
  if (recipe->tracesRelease) c.TraceRestore("release-enter");
  if (NextIs(c, kOpLoad)) {
    ++c.ip;
    *result = LoadAfterCall(c, call);
  } else {
    c.NoteOwnSteps(call, kOpCallDirect, 2, address);
    *result = nullptr;
  }
  return true;
}

}  // namespace BVSLegacy

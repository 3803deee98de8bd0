#include "lindrel/runtime/context/instructions/member_calls_in_place.h"

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/instructions/frame_entry_recipes.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/legacy_number_operands.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/context/instructions/remembered_member_calls.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/object_list.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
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

void GiveBackCopies(BVSContext &c, BVSString *const *copies, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) c.ReleaseTemporary(copies[i]);
}

// Whether the arguments from `first + 1` on bind to the recipe's parameters of the same places
// in place: full Integers to Integer parameters, texts to String parameters. A String
// parameter whose argument is no String of its own (a variable's text) takes a copy, made here
// in a String as the entry makes its parameter (copies[i], else null). False, with nothing
// made, where a parameter takes another kind or a String cannot be had.
[[gnu::always_inline]] inline bool BindableTexts(BVSContext &c, const FrameEntryRecipe &recipe,
                                                const ObjectList &elements, uint32_t first, uint32_t count,
                                                BVSString **copies, uint32_t from = 1) {
  for (uint32_t i = 0; i < count; ++i) copies[i] = nullptr;
  for (uint32_t i = from; i < count; ++i) {
    const uint8_t type = recipe.parameters[i].type;
    BVSObject *argument = elements.items[first + i];
    const bool integer = type == kTypeInt32 || type == kTypeInt64;
    const bool text = type == kTypeString && TextOfArgument(argument) != nullptr;
    if (integer ? !IsPlainFullInteger(argument) : !text) {
      GiveBackCopies(c, copies, count);
      return false;
    }
    if (integer || IsOwnText(argument)) continue;
    copies[i] = static_cast<BVSString *>(c.CreateObject(BVSKind::kString, nullptr, nullptr));
    if (copies[i] == nullptr) {
      GiveBackCopies(c, copies, count);
      return false;
    }
  }
  return true;
}

// The return address of an in-place call, or null with the copies given back where the frame
// cannot be had; the general steps then report what failed.
[[gnu::always_inline]] inline BVSInteger *ReturnAddressOrGiveBack(BVSContext &c, ObjectList &elements,
                                                                  uint32_t frames, BVSString *const *copies,
                                                                  uint32_t count) {
  BVSInteger *back = frames < SSystem::MaxScriptCallDepth() && elements.Reserve(uint64_t{elements.count} + 1)
                         ? NewInteger(c, c.ip)
                         : nullptr;
  if (back == nullptr) GiveBackCopies(c, copies, count);
  return back;
}

// The copies take their arguments' texts and places; the arguments go back, as a bound
// argument goes.
[[gnu::always_inline]] inline void PlaceCopies(BVSContext &c, ObjectList &elements, uint32_t first, uint32_t count,
                                               BVSString *const *copies) {
  for (uint32_t i = 0; i < count; ++i) {
    if (copies[i] == nullptr) continue;
    BVSObject *argument = elements.items[first + i];
    copies[i]->Stream() = TextOfArgument(argument)->Stream();
    elements.items[first + i] = copies[i];
    c.ReleaseTemporary(argument);
  }
}

}  // namespace

// As CallMemberInPlace, with the receiver and the record found as it finds them; the
// parameters after this one Integers or Strings. Out of the Integers' own way, whose code stays
// as it is.
bool CallMemberWithTextsInPlace(BVSContext &c, uint32_t count, uint32_t index, const char **result,
                                MemberFunctionHandle *looked, InPlaceRefusal *refusal) {
  *refusal = InPlaceRefusal::kBefore;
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
  for (uint32_t i = 1; i < count; ++i) {
    BVSObject *argument = elements.items[first + i];
    if (!IsPlainFullInteger(argument) && TextOfArgument(argument) == nullptr) return false;
  }
  MemberFunctionHandle &record = *looked;
  if (receiver->GetMemberFunctionAt(&c, &record, static_cast<int32_t>(index)) != nullptr) return false;
  *refusal = InPlaceRefusal::kLookedUp;
  if (record.kind != 1) return false;
  BVSObject *object = record.Object();
  const auto address = static_cast<uint32_t>(record.functionIndex);
  if (object == nullptr || object->GetKind() == BVSKind::kReference || address == 0 || !c.IsCodeAddress(address) ||
      c.GetCode()[address] != kOpEnterNamespace) {
    return false;
  }
  const FrameEntryRecipe *recipe = c.FrameRecipes().Find(c.GetCode(), c.GetCodeLength(), address + 1);
  if (recipe == nullptr || !recipe->replays || recipe->parameters.size() != count) return false;
  const FrameEntryRecipe::Parameter &thisParameter = recipe->parameters[0];
  if (!thisParameter.isThis || thisParameter.type != kTypeReference) return false;
  BVSString *copies[kMostInPlaceParameters];
  if (!BindableTexts(c, *recipe, elements, first, count, copies)) return false;
  BVSInteger *back = ReturnAddressOrGiveBack(c, elements, frames, copies, count);
  if (back == nullptr) return false;
  // Nothing fails from here on: the copies take their arguments' places, the receiver the
  // member's view; the rest as CallMemberInPlace binds them.
  PlaceCopies(c, elements, first, count, copies);
  self->SetReference(object, &c, record.memberOffset, record.memberCount, record.functionOffset);
  c.NoteJoinedStep(address, kOpEnterNamespace);
  BindCallFrameInPlace(c, *recipe, first, count, back);
  if (recipe->tracesRelease) c.TraceRestore("release-enter");
  *result = NextIs(c, kOpLoad) ? RunJoinedAfter(c, address, kOpLoad, LoadJoined) : nullptr;
  return true;
}

bool CallWithTextsInPlace(BVSContext &c, uint32_t call, uint32_t count, uint32_t address, const char **result) {
  if (count > kMostInPlaceParameters) return false;
  const FrameEntryRecipe *recipe = c.FrameRecipes().Find(c.GetCode(), c.GetCodeLength(), address + 1);
  if (recipe == nullptr || !recipe->replays || recipe->parameters.size() != count) return false;
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t frames = c.objectStack.GetBlockCount();
  const uint32_t floor = FrameFloor(c);
  if (elements.count < floor || elements.count - floor < count) return false;
  const uint32_t first = elements.count - count;
  BVSString *copies[kMostInPlaceParameters];
  if (!BindableTexts(c, *recipe, elements, first, count, copies, 0)) return false;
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

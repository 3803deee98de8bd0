#include "lindrel/runtime/context/instructions/member_calls_in_place.h"

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/remembered_member_calls.h"
#include "lindrel/runtime/objects/object_list.h"
#include "lindrel/runtime/strings/bvs_string.h"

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

}  // namespace BVSLegacy

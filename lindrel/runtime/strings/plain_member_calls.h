// Native member calls on the built-in value classes (String, Integer, Real, Hash): the member
// a call site names is remembered for the site, and the arguments of a member that is done with
// them once it returns go back to the context's pools at once.
#pragma once

#include <cstdint>

#include "lindrel/runtime/types/bvs_class_info.h"

class BVSContextServices;
class BVSObject;
class BVSString;
struct ObjectList;

namespace BVSPlainMembers {

// A member as resolved on a String, Integer, Real or Hash receiver: its index in the receiver's
// member table, whether it is plain (below), and a String's routine, called without the
// receiver's dispatch.
struct Resolved {
  using StringMember = const char *(*)(BVSString *self, BVSContextServices *context, ObjectList &arguments);
  int32_t index = -1;
  bool plain = false;
  StringMember stringMember = nullptr;
};

// Whether the member at `index` of an object of `kind` leaves nothing that refers to its
// argument objects: its result is a value of its own (or an element it owns), and it neither
// keeps nor passes on the arguments. Members that call script code or another language
// (String's Calculate, Execute, Call) are not plain.
bool IsPlain(int32_t kind, int32_t index);

// Calls the member of `receiver` (found through references) with the collected arguments.
// After a plain member that succeeded, the argument objects go back to the context's pools
// at once, instead of waiting in the list for the next call to delete them: an operand
// reference or an Integer made for the next call is then taken from the pool, not allocated
// and counted against the script heap again. A failed call keeps them as before.
const char *Invoke(BVSContextServices *context, BVSObject *receiver, int32_t index,
                   ObjectList &arguments);

// Resolves the native member `function` on an object of a native class, as the member-call
// resolution does (its messages and log line when the receiver has no such member), and
// invokes it as Invoke does. The member table index found for a String, Integer, Real or Hash
// receiver is remembered by the class-info record that names it (the same record at every run
// of its call sites) and taken again only when the receiver's own member table holds the
// record's name at that index, so a record left behind by an unloaded image, another class or
// two threads writing at once costs a search and never a wrong member.
// When `resolved` is given it is filled for a member found on the receiver itself (index -1
// otherwise), so that the caller may remember it for its site.
const char *Call(BVSContextServices *context, BVSObject *receiver,
                 const BVSClassInfo::MemberFunction &function, ObjectList &arguments,
                 Resolved *resolved = nullptr);

// Invokes a member that Call resolved for a receiver of the same class and kind, as Invoke
// does.
const char *InvokeResolved(BVSContextServices *context, BVSObject *receiver, const Resolved &member,
                           ObjectList &arguments);

}  // namespace BVSPlainMembers

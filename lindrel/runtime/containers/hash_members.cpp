// The Hash's member functions, by the positions of its member-name table, and its plug-in
// interface record.
#include <cstddef>

#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/containers/element_copy.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/strings/bvs_string.h"

namespace {

using Member = const char *(*)(BVSHash *, BVSContextServices *, ObjectList &);
using Entry = BVSWStrTagArray::Element;

// Returns null, the members' sign of success, so that a member can push its result and end in one
// statement.
const char *PushInteger(BVSContextServices *context, int64_t value) {
  context->PushNewInteger(value);
  return nullptr;
}

// The key argument: a String's own text in place (a key ends at its first zero code, as a copy
// of the text would), anything else converted into `converted`. The keyed members read the
// key only to find its entry, before anything is removed.
const char *KeyArgument(BVSContextServices *context, const ObjectList &arguments, EWideString &converted,
                        const wchar_t *&key) {
  // A missing argument leaves object null and falls through to GetStringArgument, which is left to
  // deal with it.
  BVSObject *object = arguments.count > 1 ? FollowReferences(arguments.items[1]) : nullptr;
  if (object != nullptr && object->GetKind() == BVSKind::kString) {
    key = static_cast<BVSString *>(object)->GetText();
    return nullptr;
  }
  if (const char *m = context->GetStringArgument(converted, arguments, 1, nullptr)) return m;
  // key points into converted here, and into the String's own text above, so the caller keeps both
  // alive and unchanged while it uses the key. This is why each member declares converted beside
  // key.
  key = converted.GetText();
  return nullptr;
}

const char *GetLength(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  // The count includes a leading item that no member here reads: 1 means the script passed
  // nothing, and the first real argument is items[1].
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  return PushInteger(context, self->GetCount());
}

// Answers -1 for empty and 0 for filled. With the keys "a" and "b" held, subscript 1 gives 0 and
// subscript 2 gives -1. An integer is taken as a position and a String as a key; other kinds are
// refused, not converted.
const char *IsEmpty(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  BVSObject *subscript = FollowReferences(arguments.items[1]);
  if (subscript == nullptr) return "指標が指定されていません。";
  bool empty = true;
  if (subscript->GetKind() == BVSKind::kInteger) {
    // A subscript of -1 becomes 4294967295, which is not below the count, so it reads as empty
    // without a separate test for it.
    const auto position =
        static_cast<uint32_t>(static_cast<uint64_t>(static_cast<BVSInteger *>(subscript)->GetValue()));
    empty = self->Entries().GetAt(position) == nullptr;
  } else if (subscript->GetKind() == BVSKind::kString) {
    empty = self->Find(static_cast<BVSString *>(subscript)->GetText()) == nullptr;
  } else {
    return "指標は整数、または文字列でなければなりません。";
  }
  return PushInteger(context, empty ? -1 : 0);
}

const char *GetTagName(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  int32_t position = 0;
  if (const char *m = ReadIntegerArgument(arguments.items[1], &position)) return m;
  // A position without an entry is no error: GetAt gives null and a string is pushed all the same.
  // The name is handed over in a new String, not as the entry's own text.
  Entry *entry = self->Entries().GetAt(static_cast<uint32_t>(position));
  context->PushObject(new BVSString(entry != nullptr ? entry->GetTag().GetText() : L""));
  return nullptr;
}

const char *FindTagIndex(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  EWideString converted;
  const wchar_t *key = nullptr;
  if (const char *m = KeyArgument(context, arguments, converted, key)) return m;
  // An absent key gives -1, in contrast to OrderIndex: with "a" and "c" held, "b" gives -1 here
  // but 1 there, the place where it would be inserted. For a key that is held both give its
  // position.
  int32_t position = -1;
  const bool has = self->Find(key, &position) != nullptr;
  return PushInteger(context, has ? position : -1);
}

const char *OrderIndex(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  EWideString converted;
  const wchar_t *key = nullptr;
  if (const char *m = KeyArgument(context, arguments, converted, key)) return m;
  return PushInteger(context, self->Entries().FindInsertPosition(key));
}

const char *Detach(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  EWideString converted;
  const wchar_t *key = nullptr;
  if (const char *m = KeyArgument(context, arguments, converted, key)) return m;
  // The element leaves the hash undeleted and becomes the call's result. When there is none, a
  // reference is pushed instead, so the script still receives an object.
  BVSObject *element = self->DetachByKey(key);
  context->PushObject(element != nullptr ? element : BVSElements::PooledReference(context));
  return nullptr;
}

const char *Remove(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  EWideString converted;
  const wchar_t *key = nullptr;
  if (const char *m = KeyArgument(context, arguments, converted, key)) return m;
  // Detaching first lets the element go back to the context; RemoveElement would delete it with
  // its entry. An absent key also gives 0.
  BVSObject *element = self->DetachByKey(key);
  if (element != nullptr) context->ReleaseTemporary(element);
  return PushInteger(context, 0);
}

const char *RemoveAll(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  self->Recycle(context);
  return PushInteger(context, 0);
}

const char *SetDefaultElement(BVSHash *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count > 2) return BVSMessage::kArgumentCount;
  // Called without an argument, object stays null and so does its copy, which leaves the hash
  // without a template.
  BVSObject *object = arguments.count == 2 ? FollowReferences(arguments.items[1]) : nullptr;
  // The copy is made before the old template is released, since the argument may lead to that very
  // template or to something it holds.
  BVSObject *copy = BVSElements::DuplicateTemplate(object);
  context->ReleaseTemporary(self->TakeTemplate());
  self->SetTemplate(copy);
  return PushInteger(context, 0);
}

// Each function beside the name a script calls it by: the member's index is the name's place
// in the Hash's name list, so the two lists are checked to agree entry by entry.
struct NamedMember {
  const wchar_t *name;
  Member call;
};

// The order is the calling contract: functionIndex selects a row directly, so a new member needs
// the same place here and in kHashMemberNames, and kMemberCount raised with it.
constexpr NamedMember kMembers[] = {
    {L"GetLength", GetLength}, {L"IsEmpty", IsEmpty},   {L"GetTagName", GetTagName},
    {L"FindTagIndex", FindTagIndex}, {L"OrderIndex", OrderIndex}, {L"Detach", Detach},
    {L"Remove", Remove},       {L"RemoveAll", RemoveAll}, {L"SetDefaultElement", SetDefaultElement}};

// Evaluated at compile time. The counts are compared before the names, so the loop stays inside
// both lists, and the bound tested in InvokeMemberFunction is known to equal the table's size.
constexpr bool MembersFollowTheirNames() {
  constexpr std::size_t count = sizeof kMembers / sizeof kMembers[0];
  if (count != BVSHash::kMemberCount) return false;
  if (count != sizeof BVSRuntime::kHashMemberNames / sizeof BVSRuntime::kHashMemberNames[0]) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!BVSRuntime::SameMemberName(kMembers[i].name, BVSRuntime::kHashMemberNames[i])) return false;
  }
  return true;
}
static_assert(MembersFollowTheirNames(), "the Hash's functions must follow its member-name list");

// The plug-in passes the address of the function table, and the owning hash's pointer lies
// directly before it: with 8-byte pointers it is read from 8 bytes below the table.
BVSHash *OwnerOf(void *functions) {
  return *reinterpret_cast<BVSHash **>(static_cast<char *>(functions) - sizeof(void *));
}

int32_t InterfaceLength(void *self) { return static_cast<int32_t>(OwnerOf(self)->GetCount()); }

BVS_OBJECT *InterfaceElement(void *self, const wchar_t *key) {
  return BVSPlugin::InterfaceOf(OwnerOf(self)->Find(key));
}

// Makes a new String on each call; a position outside the list, such as -1 turned into 4294967295,
// gives null.
BVS_OBJECT *InterfaceKey(void *self, int32_t position) {
  Entry *entry = OwnerOf(self)->Entries().GetAt(static_cast<uint32_t>(position));
  if (entry == nullptr) return nullptr;
  return BVSPlugin::InterfaceOf(new BVSString(entry->GetTag().GetText()));
}

// No context reaches the plug-in functions, so the entry and its element are deleted outright,
// where the script's Remove hands the element back to the context.
void InterfaceRemove(void *self, const wchar_t *key) {
  OwnerOf(self)->Entries().RemoveElement(key);
}

void InterfaceRemoveAll(void *self) { OwnerOf(self)->DeleteEntries(); }

// The object itself becomes the template, whereas SetDefaultElement stores a deep copy of its
// argument.
void InterfaceSetTemplate(void *self, BVS_OBJECT *object) {
  OwnerOf(self)->SetTemplate(BVSPlugin::ObjectOf(object));
}

}  // namespace

const char *BVSHash::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                          ObjectList &arguments) {
  // The unsigned cast covers both ends with one comparison: -1 becomes 4294967295 and is refused
  // like an index past the table.
  if (static_cast<uint32_t>(functionIndex) >= kMemberCount) return "不正な関数を呼び出そうとしました。";
  return kMembers[functionIndex].call(this, context, arguments);
}

// The caller supplies room for six pointers. Plug-ins find a function by its slot alone and must
// call it with the signature it has here, so slots cannot be reordered.
void BVSHashInterface::Fill(void **functions) {
  functions[0] = reinterpret_cast<void *>(&InterfaceLength);
  functions[1] = reinterpret_cast<void *>(&InterfaceElement);
  functions[2] = reinterpret_cast<void *>(&InterfaceKey);
  functions[3] = reinterpret_cast<void *>(&InterfaceRemove);
  functions[4] = reinterpret_cast<void *>(&InterfaceRemoveAll);
  functions[5] = reinterpret_cast<void *>(&InterfaceSetTemplate);
}

// The Array's member functions, by the positions of its member-name table, and its plug-in
// interface record.
#include <cstring>
#include <new>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/element_copy.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace {

using Member = const char *(*)(BVSArray *, BVSContextServices *, ObjectList &);

const char *PushInteger(BVSContextServices *context, int64_t value) {
  context->PushNewInteger(value);
  return nullptr;
}

BVSObject *ArgumentAt(const ObjectList &arguments, uint32_t i) {
  return i < arguments.count ? arguments.items[i] : nullptr;
}

const char *IntegerAt(const ObjectList &arguments, uint32_t i, int32_t *value) {
  return ReadIntegerArgument(ArgumentAt(arguments, i), value);
}

// Opens an empty slot at index (later elements move up). False when storage is short.
bool OpenSlot(ObjectList &elements, uint32_t index) {
  if (!elements.Reserve(uint64_t{elements.count} + 1)) return false;
  std::memmove(elements.items + index + 1, elements.items + index,
               (elements.count - index) * sizeof(BVSObject *));
  elements.items[index] = nullptr;
  ++elements.count;
  return true;
}

// Takes the slot out (later elements move down) and returns its element.
BVSObject *CloseSlot(ObjectList &elements, uint32_t index) {
  BVSObject *element = elements.items[index];
  std::memmove(elements.items + index, elements.items + index + 1,
               (elements.count - index - 1) * sizeof(BVSObject *));
  elements.items[--elements.count] = nullptr;
  return element;
}

// The new element made of argument i (Push, Insert); the argument list gives the value up
// when the element is the value itself. Null when memory runs out.
BVSObject *TakeValue(BVSArray *self, BVSContextServices *context, ObjectList &arguments,
                     uint32_t i) {
  BVSObject *value = arguments.items[i];
  BVSObject *elementTemplate = self->GetTemplate();
  if (elementTemplate != nullptr && elementTemplate->GetKind() == BVSKind::kReference) {
    BVSReference *r = BVSElements::PooledReference(context);
    if (r == nullptr) return nullptr;
    if (value->GetKind() == BVSKind::kReference) {
      auto *from = static_cast<BVSReference *>(value);
      r->SetReference(from->GetTarget(), context, from->GetMemberOffset(), from->GetMemberCount(),
                      from->GetFunctionOffset());
    } else {
      r->SetOwnedTarget(value, nullptr, 0, -1, 0);
      arguments.items[i] = nullptr;
    }
    return r;
  }
  if (value->GetKind() == BVSKind::kReference) return value->Duplicate();
  arguments.items[i] = nullptr;
  return value;
}

// Gives an element made by TakeValue back when it could not be stored.
void GiveBack(BVSObject *element, ObjectList &arguments, uint32_t i, BVSObject *value) {
  if (element == value) {
    arguments.items[i] = value;
  } else {
    delete element;
  }
}

const char *GetLength(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  return PushInteger(context, self->GetCount());
}

const char *IsEmpty(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  int32_t index = 0;
  if (const char *m = IntegerAt(arguments, 1, &index)) return m;
  return PushInteger(context, self->Elements().GetAt(static_cast<uint32_t>(index)) == nullptr ? -1 : 0);
}

const char *Find(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count < 2 || arguments.count > 3) return BVSMessage::kArgumentCount;
  int32_t start = 0;
  if (const char *m = IntegerAt(arguments, 2, &start)) return m;
  BVSObject *value = FollowReferences(arguments.items[1]);
  int64_t found = -1;
  if (value != nullptr) {
    // The count is read again after each comparison: a comparison may change the array.
    for (uint32_t i = start < 0 ? 0 : static_cast<uint32_t>(start); i < self->GetCount(); ++i) {
      BVSObject *element = self->Elements().items[i];
      if (element == nullptr) continue;
      int32_t truth = 0;
      if (element->Compare(context, &truth, BVSOp::kEqual, value) == nullptr && truth != 0) {
        found = i;
        break;
      }
    }
  }
  return PushInteger(context, found);
}

const char *Swap(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 3) return BVSMessage::kArgumentCount;
  int32_t a = 0;
  int32_t b = 0;
  if (const char *m = IntegerAt(arguments, 1, &a)) return m;
  if (const char *m = IntegerAt(arguments, 2, &b)) return m;
  ObjectList &elements = self->Elements();
  if (static_cast<uint32_t>(a) >= elements.count || static_cast<uint32_t>(b) >= elements.count) {
    return BVSArray::kOutOfBounds;
  }
  BVSObject *t = elements.items[a];
  elements.items[a] = elements.items[b];
  elements.items[b] = t;
  return PushInteger(context, 0);
}

const char *Push(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  if (arguments.items[1] == nullptr) return "第1引数が指定されていません。";
  if (self->GetCount() >= self->GetDeclaredSize()) return BVSArray::kDeclaredSize;
  BVSObject *value = arguments.items[1];
  BVSObject *element = TakeValue(self, context, arguments, 1);
  if (element == nullptr || self->Elements().Add(element) < 0) {
    GiveBack(element, arguments, 1, value);
    return "メモリが不足しています。";
  }
  return PushInteger(context, 0);
}

const char *Pop(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  ObjectList &elements = self->Elements();
  BVSObject *element = nullptr;
  if (elements.count > 0) {
    element = elements.items[--elements.count];
    elements.items[elements.count] = nullptr;
  }
  if (element == nullptr) element = BVSElements::PooledReference(context);
  context->PushObject(element);
  return nullptr;
}

const char *Insert(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 3) return BVSMessage::kArgumentCount;
  int32_t index = 0;
  if (const char *m = IntegerAt(arguments, 1, &index)) return m;
  if (arguments.items[2] == nullptr) return "第2引数が指定されていません。";
  const uint32_t p = index < 0 ? 0 : static_cast<uint32_t>(index);
  if (p >= self->GetDeclaredSize() || self->GetCount() >= self->GetDeclaredSize()) {
    return BVSArray::kDeclaredSize;
  }
  BVSObject *value = arguments.items[2];
  BVSObject *element = TakeValue(self, context, arguments, 2);
  ObjectList &elements = self->Elements();
  const uint32_t at = p < elements.count ? p : elements.count;
  if (element == nullptr || !OpenSlot(elements, at)) {
    GiveBack(element, arguments, 2, value);
    return "メモリが不足しています。";
  }
  elements.items[at] = element;
  return PushInteger(context, 0);
}

const char *Remove(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count > 3) return BVSMessage::kArgumentCount;
  int32_t start = 0;
  int32_t count = -1;
  if (const char *m = IntegerAt(arguments, 1, &start)) return m;
  if (arguments.count == 3) {
    if (const char *m = IntegerAt(arguments, 2, &count)) return m;
  }
  self->RemoveElements(context, start, count);
  return PushInteger(context, 0);
}

const char *Detach(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  int32_t index = 0;
  if (const char *m = IntegerAt(arguments, 1, &index)) return m;
  ObjectList &elements = self->Elements();
  BVSObject *element = nullptr;
  if (static_cast<uint32_t>(index) < elements.count) {
    element = CloseSlot(elements, static_cast<uint32_t>(index));
  }
  // A reference that holds its object hands the object over and goes back to the context.
  while (element != nullptr && element->GetKind() == BVSKind::kReference &&
         static_cast<BVSReference *>(element)->GetHeld() != nullptr) {
    auto *r = static_cast<BVSReference *>(element);
    BVSObject *held = r->TakeHeldObject();
    context->ReleaseTemporary(r);
    element = held;
  }
  context->PushObject(element != nullptr ? element : new BVSReference());
  return nullptr;
}

const char *Merge(BVSArray *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  BVSObject *object = FollowReferences(arguments.items[1]);
  // An instance of a script class derived from Array gives its Array part.
  if (BVSObject *typed = AsScriptType(object, L"Array")) object = typed;
  if (object == nullptr || object->GetKind() != BVSKind::kArray) return "引数が指定されていません。";
  auto *other = static_cast<BVSArray *>(object);
  if (uint64_t{other->GetCount()} + self->GetCount() >= self->GetDeclaredSize()) {
    return BVSArray::kDeclaredSize;
  }
  if (!self->AppendArray(other, 0, -1)) return "メモリが不足しています。";
  return PushInteger(context, 0);
}

const Member kMembers[BVSArray::kMemberCount] = {GetLength, IsEmpty, Find,   Swap,   Push,
                                                 Pop,       Insert,  Remove, Detach, Merge};

// The plug-in record: each function finds its array in the word before the first function.
BVSArray *OwnerOf(void *functions) {
  return *reinterpret_cast<BVSArray **>(static_cast<char *>(functions) - sizeof(void *));
}

int32_t InterfaceLength(void *self) { return static_cast<int32_t>(OwnerOf(self)->GetCount()); }

int32_t InterfaceIsEmpty(void *self, int32_t index) {
  return OwnerOf(self)->Elements().GetAt(static_cast<uint32_t>(index)) == nullptr ? 1 : 0;
}

void InterfaceSwap(void *self, int32_t i, int32_t j) {
  ObjectList &elements = OwnerOf(self)->Elements();
  // A plug-in's bad index changes nothing.
  if (static_cast<uint32_t>(i) >= elements.count || static_cast<uint32_t>(j) >= elements.count) {
    return;
  }
  BVSObject *t = elements.items[i];
  elements.items[i] = elements.items[j];
  elements.items[j] = t;
}

void InterfaceInsert(void *self, int32_t index, BVS_OBJECT *object) {
  ObjectList &elements = OwnerOf(self)->Elements();
  BVSObject *element = BVSPlugin::ObjectOf(object);
  const uint32_t at = static_cast<uint32_t>(index) < elements.count ? static_cast<uint32_t>(index)
                                                                     : elements.count;
  if (OpenSlot(elements, at)) elements.items[at] = element;
}

int32_t InterfaceRemove(void *self, int32_t index, int32_t count) {
  ObjectList &elements = OwnerOf(self)->Elements();
  const auto from = static_cast<uint32_t>(index);
  if (from >= elements.count) return static_cast<int32_t>(elements.count);
  uint32_t n = elements.count - from;
  if (static_cast<uint32_t>(count) < n) n = static_cast<uint32_t>(count);
  for (uint32_t k = 0; k < n && from < elements.count; ++k) delete CloseSlot(elements, from);
  return static_cast<int32_t>(elements.count);
}

BVS_OBJECT *InterfaceDetach(void *self, int32_t index) {
  ObjectList &elements = OwnerOf(self)->Elements();
  // A bad index or an empty slot gives null and changes nothing.
  if (static_cast<uint32_t>(index) >= elements.count || elements.items[index] == nullptr) {
    return nullptr;
  }
  BVSObject *element = CloseSlot(elements, static_cast<uint32_t>(index));
  return BVSPlugin::InterfaceOf(element);
}

}  // namespace

const char *BVSArray::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                           ObjectList &arguments) {
  if (static_cast<uint32_t>(functionIndex) >= kMemberCount) return "不正な関数を呼び出そうとしました。";
  return kMembers[functionIndex](this, context, arguments);
}

void BVSArrayInterface::Fill(void **functions) {
  functions[0] = reinterpret_cast<void *>(&InterfaceLength);
  functions[1] = reinterpret_cast<void *>(&InterfaceIsEmpty);
  functions[2] = reinterpret_cast<void *>(&InterfaceSwap);
  functions[3] = reinterpret_cast<void *>(&InterfaceInsert);
  functions[4] = reinterpret_cast<void *>(&InterfaceRemove);
  functions[5] = reinterpret_cast<void *>(&InterfaceDetach);
}

/*
 * Implements the script's Dictionary, whose entries are the members of a custom object. The
 * script-callable functions find the native part of `objthis`, check it and pass the work on to
 * it. Shallow and deep copies walk the source's visible members and store them in the owner; the
 * deep ones call each other for nested containers and share one stack of the containers being
 * copied. The object's overrides change what a missing entry means, and the class picks the size
 * of a new object's table from the constructor's argument.
 */
#include "rxs2/classes/rxs_dictionary.h"

#include <algorithm>

#include "rxs2/classes/rxs_class_limits.h"
#include "rxs2/classes/rxs_dictionary_forms.h"
#include "rxs2/classes/rxs_member_walk.h"
#include "rxs2/classes/rxs_private_classes.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

// Stays -1 until the first Dictionary class is constructed, and GetDictionaryNI finds nothing
// until then. Later classes store the same number again, so relaxed ordering is enough.
std::atomic<int32_t> DictionaryClassID{-1};

namespace {

// With this bit in the flags, the object's overrides pass the base class's MemberNotFound on
// unchanged and do not apply the map rules.
constexpr uint32_t kMemberMustExist = 0x400;
constexpr uint32_t kStoreFlags = MemberFlag::MemberEnsure | MemberFlag::IgnoreProperty;

// The function-local static registers the name once per process, even when several threads build
// their first class together.
int32_t MakeDictionaryClassId() {
  static const int32_t id = RegisterNativeClassName(u"Dictionary");
  return id;
}

// A member name handed to a copy: a string, or void for none.
tRXSVariantString *NameOf(const tRXSVariant &name) {
  if (name.Type() == tRXSVariant::kVoid) return nullptr;
  if (name.Type() != tRXSVariant::kString) ThrowVariantConvertError(name, tRXSVariant::kString);
  return name.StringRecord();
}

// Counts by a full walk, so a copy goes through its source twice: once to size the table, once to
// store.
int32_t CountMembers(iRXSDispatch2 *source) {
  int32_t count = 0;
  WalkVisibleMembers(source, [&](const tRXSVariant &, const tRXSVariant &, const tRXSVariant &) { ++count; });
  return count;
}

// The object an assign reads from: the value's context when set, else its object.
iRXSDispatch2 *SourceOf(const tRXSVariant &v) {
  iRXSDispatch2 *object, *context;
  v.AsObject(object, context);
  iRXSDispatch2 *source = context ? context : object;
  if (!source) ThrowError(RXSNullAccess().GetText());
  return source;
}

// A linear search; the stack is only as long as the nesting is deep.
bool OnStack(const std::vector<iRXSDispatch2 *> &stack, iRXSDispatch2 *o) {
  return std::find(stack.begin(), stack.end(), o) != stack.end();
}

// Keeps a container on the stack for the length of one scope. The destructor removes the last
// entry whatever it is, so these objects must be nested strictly; it also runs when a copy throws.
class tStackEntry {
 public:
  tStackEntry(std::vector<iRXSDispatch2 *> &stack, iRXSDispatch2 *o) : stack_(stack) { stack_.push_back(o); }
  ~tStackEntry() { stack_.pop_back(); }

 private:
  std::vector<iRXSDispatch2 *> &stack_;
};

// Every member but loadStruct checks this, then the owner, then the argument count.
#define RXS_DICTIONARY_THIS(minimum)                                    \
  tRXSDictionaryNI *ni = objthis ? GetDictionaryNI(objthis) : nullptr; \
  if (!ni) return NativeClassCrash;                                    \
  if (!ni->Owner) return InvalidObject;                                \
  if (numparams < (minimum)) return BadParamCount

// Leaves out the owner check the other members make, because Construct is what sets the owner.
// Codes of zero and above are all reported as Ok.
int32_t DictionaryConstructor(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  tRXSDictionaryNI *ni = objthis ? GetDictionaryNI(objthis) : nullptr;
  if (!ni) return NativeClassCrash;
  int32_t code = ni->Construct(numparams, params, objthis);
  return code < 0 ? code : Ok;
}

// Serves both load and save: it makes the usual checks and leaves the entries and the result
// untouched.
int32_t DictionaryNothing(tRXSVariant *, int32_t numparams, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_DICTIONARY_THIS(0);
  return Ok;
}

// The old entries are dropped unless the second argument is given, is not void and converts to 0;
// assign(src, 0) therefore merges into what is there.
int32_t DictionaryAssign(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_DICTIONARY_THIS(1);
  bool clear = numparams < 2 || params[1]->Type() == tRXSVariant::kVoid ||
               static_cast<int32_t>(params[1]->AsInteger()) != 0;
  // SourceOf runs before Assign, so a null source raises its error while the entries are still
  // intact.
  ni->Assign(SourceOf(*params[0]), clear);
  return Ok;
}

int32_t DictionaryAssignStruct(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_DICTIONARY_THIS(1);
  // Starts empty: AssignStructure pushes the source itself.
  std::vector<iRXSDispatch2 *> stack;
  ni->AssignStructure(SourceOf(*params[0]), stack);
  return Ok;
}

int32_t DictionaryClear(tRXSVariant *, int32_t numparams, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_DICTIONARY_THIS(0);
  ni->Owner->ClearMembers();
  return Ok;
}

}  // namespace

// The cast relies on the id: what an object returns for the Dictionary id is taken to be a
// tRXSDictionaryNI.
tRXSDictionaryNI *GetDictionaryNI(iRXSDispatch2 *object) {
  const int32_t id = DictionaryClassID.load(std::memory_order_relaxed);
  if (!object || id < 0) return nullptr;
  iRXSNativeInstance *ni = nullptr;
  if (object->NativeInstanceSupport(2, id, &ni) < 0 || !ni) return nullptr;
  return static_cast<tRXSDictionaryNI *>(ni);
}

// Accepts one argument without reading it: the size hint has done its work in
// tRXSDictionaryClass::CreateNew. The object must be a tRXSCustomObject, as the cast does not
// check.
int32_t tRXSDictionaryNI::Construct(int32_t numparams, tRXSVariant **, iRXSDispatch2 *objthis) {
  if (numparams > 1) return BadParamCount;
  Owner = static_cast<tRXSCustomObject *>(objthis);
  return Ok;
}

// Shallow copy: nested objects are stored as they are. An Array is read as alternating names and
// values, anything else member by member.
void tRXSDictionaryNI::Assign(iRXSDispatch2 *source, bool clear) {
  if (tRXSArrayNI *array = GetArrayNI(source)) {
    if (clear) Owner->ClearMembers();
    Owner->Rehash(uint32_t(Owner->MemberCount()) + uint32_t(array->Items.size()));
    // Pairs of name and value; a store may change the Array, so its count is read afresh.
    for (size_t i = 0; i < array->Items.size(); i += 2) {
      // Name and value are copied out of the Array, so they stay valid if the store changes its
      // items.
      tRXSVariant name(array->Items[i]);
      tRXSVariantString *record = NameOf(name);
      // A last name without a value is dropped: ["a", 1, "b"] stores only a. Its type has been
      // checked by then, so a number in that place still raises the conversion error.
      if (i + 1 >= array->Items.size()) break;
      tRXSVariant value(array->Items[i + 1]);
      if (record) Owner->PropSetByString(kStoreFlags, record, &value, Owner);
    }
    return;
  }
  if (clear) Owner->ClearMembers();
  Owner->Rehash(uint32_t(Owner->MemberCount()) + uint32_t(CountMembers(source)));
  tRXSCustomObject *owner = Owner;
  WalkVisibleMembers(source, [owner](const tRXSVariant &name, const tRXSVariant &flags, const tRXSVariant &value) {
    tRXSVariantString *record = NameOf(name);
    // The source member's own flags go along with the store, unlike in AssignStructure, which
    // passes the fixed store flags alone.
    uint32_t f = static_cast<uint32_t>(flags.AsInteger()) | kStoreFlags;
    if (record) owner->PropSetByString(f, record, &value, owner);
  });
}

// Plain values and null objects come back unchanged. The stack holds only the containers now being
// copied, so one Array found under two sibling entries is not taken for a cycle and yields two
// separate copies.
tRXSVariant CopyStructureValue(const tRXSVariant &value, std::vector<iRXSDispatch2 *> &stack) {
  if (value.Type() != tRXSVariant::kObject || !value.Object()) return value;
  iRXSDispatch2 *object = value.Object();
  tRXSVariant copy;
  if (GetDictionaryNI(object)) {
    if (OnStack(stack, object)) return tRXSVariant::Null();
    iRXSDispatch2 *fresh = CreateDictionaryObject();
    // `copy` takes hold of the new object before it is filled, so the object is released if the
    // nested copy throws.
    copy.SetObject(fresh, fresh);
    fresh->Release();
    GetDictionaryNI(fresh)->AssignStructure(object, stack);
    return copy;
  }
  if (GetArrayNI(object)) {
    if (OnStack(stack, object)) return tRXSVariant::Null();
    iRXSDispatch2 *fresh = CreateArrayObject();
    copy.SetObject(fresh, fresh);
    fresh->Release();
    AssignArrayStructure(fresh, GetArrayNI(fresh), object, stack);
    return copy;
  }
  return value;
}

void AssignArrayStructure(iRXSDispatch2 *array, tRXSArrayNI *ni, iRXSDispatch2 *source,
                          std::vector<iRXSDispatch2 *> &stack) {
  tRXSArrayNI *from = GetArrayNI(source);
  if (!from) ThrowError(RXSSpecifyDicOrArray().GetText());
  // Pushed before any element is copied, so that an element leading back to the source is found on
  // the stack.
  tStackEntry entry(stack, source);
  tRXSArrayObject::Clear(array, ni);
  // Read by index: a copy made meanwhile cannot change the source, but a finalizer could.
  for (size_t i = 0; i < from->Items.size(); ++i) {
    tRXSVariant element(from->Items[i]);
    // Checked before each push; when the limit is hit, the elements copied so far remain in the
    // target.
    if (ni->Items.size() >= kMaxArrayElements) ThrowRangeError();
    ni->Items.push_back(CopyStructureValue(element, stack));
  }
}

// The source's type is checked before the owner is cleared, so a wrong argument costs no entries.
// Existing entries are always replaced, never merged.
void tRXSDictionaryNI::AssignStructure(iRXSDispatch2 *source, std::vector<iRXSDispatch2 *> &stack) {
  if (!GetDictionaryNI(source)) ThrowError(RXSSpecifyDicOrArray().GetText());
  tStackEntry entry(stack, source);
  tRXSCustomObject *owner = Owner;
  owner->ClearMembers();
  owner->Rehash(uint32_t(owner->MemberCount()) + uint32_t(CountMembers(source)));
  WalkVisibleMembers(source, [owner, &stack](const tRXSVariant &name, const tRXSVariant &, const tRXSVariant &value) {
    tRXSVariantString *record = NameOf(name);
    tRXSVariant copy = CopyStructureValue(value, stack);
    if (record) owner->PropSetByString(kStoreFlags, record, &copy, owner);
  });
}

tRXSDictionaryObject::tRXSDictionaryObject(int hashBits) : tRXSCustomObject(hashBits) {
  CallNoFinalize();
  // A Dictionary may hold any number of keys: its table grows, and it lists them in the
  // order they were added.
  GrowWithMembers();
}

// A missing entry succeeds with a void result, unless the caller demands that the member exist.
int32_t tRXSDictionaryObject::PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      tRXSVariant *result, iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::PropGet(flags, membername, hint, result, objthis);
  if (code == MemberNotFound && !(flags & kMemberMustExist)) {
    if (result) result->Clear();
    return Ok;
  }
  return code;
}

// Since a missing entry reads as void, using it as a class is reported as a wrong type and not as
// a missing member.
int32_t tRXSDictionaryObject::CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                        iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                                        iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::CreateNew(flags, membername, hint, result, numparams, params, objthis);
  if (code == MemberNotFound && !(flags & kMemberMustExist)) return InvalidType;
  return code;
}

int32_t tRXSDictionaryObject::Operation(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                        tRXSVariant *result, const tRXSVariant *param, iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::Operation(flags, membername, hint, result, param, objthis);
  if (code != MemberNotFound || (flags & kMemberMustExist)) return code;
  tRXSVariant none;
  // The missing entry is created holding void and the operation is tried again on it. The entry
  // stays even if that second try fails.
  code = PropSet(MemberFlag::MemberEnsure, membername, hint, &none, objthis);
  if (code < 0) return code;
  return tRXSCustomObject::Operation(flags, membername, hint, result, param, objthis);
}

// Uses the native part built into the object when it is free, and allocates one otherwise. The
// exact typeid test is what permits the static_cast; any other type gets an allocated part.
iRXSNativeInstance *tRXSDictionaryClass::MakeNativeInstanceFor(iRXSDispatch2 *objthis) {
  if (objthis && typeid(*objthis) == typeid(tRXSDictionaryObject))
    if (iRXSNativeInstance *own = static_cast<tRXSDictionaryObject *>(objthis)->OwnPart()) return own;
  return MakeNativeInstance();
}

tRXSDictionaryClass::tRXSDictionaryClass() : tRXSNativeClass(tRXSString(u"Dictionary")) {
  MakeInstancesDirectly();
  // The id must be set before the next line reads it back through ClassId.
  SetClassId(MakeDictionaryClassId());
  DictionaryClassID.store(ClassId(), std::memory_order_relaxed);
  RegisterNCM(u"Dictionary", new tRXSNativeClassConstructor(DictionaryConstructor), u"Dictionary", 1,
              MemberFlag::StaticMember);
  auto method = [this](const char16_t *name, NativeMethodFunction f) {
    RegisterNCM(name, new tRXSNativeClassMethod(f), u"Dictionary", 1, MemberFlag::StaticMember);
  };
  method(u"load", DictionaryNothing);
  method(u"save", DictionaryNothing);
  method(u"assign", DictionaryAssign);
  method(u"assignStruct", DictionaryAssignStruct);
  method(u"clear", DictionaryClear);
  method(u"saveStruct", DictionarySaveStruct);
  method(u"loadStruct", DictionaryLoadStruct);
}

// Absent, non-integer and small hints, up to 7, take the base class's path, where MakeBaseObject
// gives a table of 3 bits. A larger hint builds the object here, as the base path has no way to
// pass the size on.
int32_t tRXSDictionaryClass::CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                       iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                                       iRXSDispatch2 *objthis) {
  int32_t wanted = 0;
  if (numparams >= 1 && params[0]->Type() == tRXSVariant::kInteger)
    wanted = static_cast<int32_t>(params[0]->Integer());
  if (wanted <= 7) return tRXSNativeClass::CreateNew(flags, membername, hint, result, numparams, params, objthis);
  // The position of the highest set bit plus 2: a hint of 8 gives 3 + 2 = 5 bits, 100 gives 6 + 2
  // = 8. The value is above 7 here, so __builtin_clz never receives 0, for which it is undefined.
  int bits = (31 - __builtin_clz(uint32_t(wanted))) + 2;
  // A size hint is a script number: past the largest table it is refused, nothing made.
  if (bits > kMaxDictionaryHashBits) ThrowRangeError();
  if (IsInvalidated()) return InvalidObject;
  iRXSDispatch2 *instance = new tRXSDictionaryObject(bits);
  try {
    // The class itself is called on the new object first, then the constructor by its name. The
    // order matters: DictionaryConstructor fails with NativeClassCrash if the object has no native
    // part yet.
    int32_t code = FuncCall(0, nullptr, nullptr, nullptr, 0, nullptr, instance);
    if (code >= 0) {
      const tRXSString &name = ClassName();
      code = tRXSExtendableObject::FuncCall(0, name.c_str(), name.Record() ? &name.Record()->HashHint : nullptr, nullptr, numparams,
                      params, instance);
      // A class without a member of its own name simply has no constructor to run.
      if (code == MemberNotFound) code = Ok;
    }
    if (code < 0) {
      instance->Release();
      return code;
    }
  } catch (...) {
    instance->Release();
    throw;
  }
  // A caller that wants no result leaves nobody to own the object, so it is released at once.
  if (result)
    *result = instance;
  else
    instance->Release();
  return Ok;
}

tRXSNativeClass *PrivateDictionaryClass() {
  return PrivateClass(1, []() -> tRXSNativeClass * { return new tRXSDictionaryClass; });
}

// When `classObject` is given, it receives the class with a reference of its own, which the caller
// must release. A failed creation is raised as an error, so the returned pointer comes from a
// successful call.
iRXSDispatch2 *CreateDictionaryObject(iRXSDispatch2 **classObject) {
  tRXSNativeClass *cls = PrivateDictionaryClass();
  if (classObject) {
    cls->AddRef();
    *classObject = cls;
  }
  iRXSDispatch2 *dictionary = nullptr;
  int32_t code = cls->CreateNew(0, nullptr, nullptr, &dictionary, 0, nullptr, cls);
  if (code < 0) ThrowFromErrorCode(code);
  return dictionary;
}

}  // namespace RXS

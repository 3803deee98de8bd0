// The instructions that reach into objects: calls with their argument lists, member reads and
// writes, property objects, deletes, member type tests and member operators; and the members
// string and octet values answer for.
#include "rxs2/vm/rxs_member_access.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_date.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/classes/rxs_math_class.h"
#include "rxs2/classes/rxs_octet_pack.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hot_code.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_octet_block.h"
#include "rxs2/vm/rxs_machine_state.h"
#include "rxs2/vm/rxs_object_proxy.h"
#include "rxs2/vm/rxs_string_methods.h"

namespace RXS {

iRXSDispatch2 *RequireObject(const tRXSVariant &v) {
  if (v.Type() != tRXSVariant::kObject) ThrowVariantConvertError(v, tRXSVariant::kObject);
  if (!v.Object()) ThrowError(RXSNullAccess().GetText());
  return v.Object();
}

tRXSString TypeNameOf(const tRXSVariant &v) {
  switch (v.Type()) {
    case tRXSVariant::kVoid: return tRXSString(u"void");
    case tRXSVariant::kObject: return tRXSString(u"Object");
    case tRXSVariant::kString: return tRXSString(u"String");
    case tRXSVariant::kOctet: return tRXSString(u"Octet");
    case tRXSVariant::kInteger: return tRXSString(u"Integer");
    default: return tRXSString(u"Real");
  }
}

namespace {

// An index text: codes 1 to 32 skipped, an optional minus with more of them, then digits.
int64_t ParseIndexText(const char16_t *p) {
  while (*p >= 1 && *p <= 32) ++p;
  bool negative = false;
  if (*p == u'-') {
    negative = true;
    ++p;
    while (*p >= 1 && *p <= 32) ++p;
  }
  uint64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + uint64_t(*p - u'0');
  return negative ? int64_t(0 - v) : int64_t(v);
}

enum class tKeyKind { kIndex, kLength, kOther };

// How a string or octet value reads a key; `index` is set for kIndex.
tKeyKind ClassifyKey(const tRXSVariant &key, int64_t &index, tRXSString &text) {
  switch (key.Type()) {
    case tRXSVariant::kInteger:
    case tRXSVariant::kReal: index = key.AsInteger(); return tKeyKind::kIndex;
    case tRXSVariant::kString: {
      text = key.AsStringValue();
      const char16_t *t = text.c_str();
      if (text.Length() == 6 && std::u16string_view(t, 6) == u"length") return tKeyKind::kLength;
      if (t[0] >= u'0' && t[0] <= u'9') {
        index = ParseIndexText(t);
        return tKeyKind::kIndex;
      }
      return tKeyKind::kOther;
    }
    default: ThrowVariantConvertError(key, tRXSVariant::kString);
  }
}

// The decimal text of an integer key, for error messages.
std::u16string KeyText(int64_t key) {
  std::string s = std::to_string(key);
  return std::u16string(s.begin(), s.end());
}

// The string form of a key that names a member (void: the empty name).
tRXSString KeyName(const tRXSVariant &key) {
  if (key.Type() == tRXSVariant::kOctet) ThrowVariantConvertError(key, tRXSVariant::kString);
  return key.AsStringValue();
}

// Holds a reference on an object value's object and context during one operation.
class tHold {
 public:
  explicit tHold(const tRXSVariant &v) : object_(v.Object()), context_(v.Context()) {
    if (object_) object_->AddRef();
    if (context_) context_->AddRef();
  }
  // The hold may be the last reference: a finalizer's error goes on to the instruction, with
  // both let go of.
  ~tHold() noexcept(false) {
    std::exception_ptr error;
    ReleaseKeepingError(context_, error);
    ReleaseKeepingError(object_, error);
    if (error && std::uncaught_exceptions() == 0) [[unlikely]] std::rethrow_exception(error);
  }
  tHold(const tHold &) = delete;
  tHold &operator=(const tHold &) = delete;

  iRXSDispatch2 *Object() const { return object_; }
  // The objthis of an operation on the held value, as tRXSMachineRun::EffectiveThis.
  iRXSDispatch2 *EffectiveThis(const tRXSMachineRun &r) const {
    if (context_) return context_;
    if (iRXSDispatch2 *t = r.This()) return t;
    return object_;
  }

 private:
  iRXSDispatch2 *object_;
  iRXSDispatch2 *context_;
};

const tRXSVariantString &NameConstant(const tRXSVariant &v) {
  if (v.Type() != tRXSVariant::kString || !v.StringRecord()) ThrowVariantConvertError(v, tRXSVariant::kString);
  return *v.StringRecord();
}

uint32_t *HintOf(const tRXSVariantString &s) { return const_cast<uint32_t *>(&s.HashHint); }

}  // namespace

void GetStringMember(tRXSVariant &result, const tRXSVariant &target, const tRXSVariant &key) {
  if (target.Type() != tRXSVariant::kString) ThrowVariantConvertError(target, tRXSVariant::kString);
  tRXSString text;
  int64_t index = 0;
  const tRXSVariantString *s = target.StringRecord();
  const int64_t length = s ? s->Length : 0;
  switch (ClassifyKey(key, index, text)) {
    case tKeyKind::kLength: result.SetInteger(length); return;
    case tKeyKind::kOther: ThrowFromErrorCode(MemberNotFound, text.c_str());
    case tKeyKind::kIndex: break;
  }
  if (index < 0 || index > length) ThrowError(RXSRangeError().GetText());
  char16_t unit[2] = {index < length ? s->Text()[index] : u'\0', 0};
  result.SetString(unit);
}

void GetOctetMember(tRXSVariant &result, const tRXSVariant &target, const tRXSVariant &key) {
  if (target.Type() != tRXSVariant::kOctet && target.Type() != tRXSVariant::kVoid)
    ThrowVariantConvertError(target, tRXSVariant::kOctet);
  const tRXSOctetBlock *block = target.Type() == tRXSVariant::kOctet ? target.Octet() : nullptr;
  const int64_t length = block ? block->Length : 0;
  tRXSString text;
  int64_t index = 0;
  switch (ClassifyKey(key, index, text)) {
    case tKeyKind::kLength: result.SetInteger(length); return;
    case tKeyKind::kOther: ThrowFromErrorCode(MemberNotFound, text.c_str());
    case tKeyKind::kIndex: break;
  }
  if (index < 0 || index >= length) ThrowError(RXSRangeError().GetText());
  result.SetInteger(block->Bytes[index]);
}

void SetStringMember(const tRXSVariant &key) {
  tRXSString text;
  int64_t index = 0;
  if (ClassifyKey(key, index, text) == tKeyKind::kOther) ThrowFromErrorCode(MemberNotFound, text.c_str());
  ThrowError(RXSAccessDenyed().GetText());
}

void SetOctetMember(const tRXSVariant &key) { SetStringMember(key); }

// Reads a member of a string or octet target (other types: the conversion error to Object).
static void GetValueMember(tRXSVariant &result, const tRXSVariant &target, const tRXSVariant &key) {
  if (target.Type() == tRXSVariant::kString) GetStringMember(result, target, key);
  else if (target.Type() == tRXSVariant::kOctet) GetOctetMember(result, target, key);
  else ThrowVariantConvertError(target, tRXSVariant::kObject);
}

static void SetValueMember(const tRXSVariant &target, const tRXSVariant &key) {
  if (target.Type() == tRXSVariant::kString || target.Type() == tRXSVariant::kOctet) SetStringMember(key);
  ThrowVariantConvertError(target, tRXSVariant::kObject);
}

namespace {

// The argument pointers of one call instruction.
class tArguments {
 public:
  static constexpr int kFixed = 20;

  tArguments(tRXSMachineRun &r, const int32_t *words) {
    const int32_t a = words[0];
    if (a >= 0) {
      Point(a);
      for (int32_t i = 0; i < a; ++i) list_[i] = &RegisterAt(r.Base, words[1 + i]);
      count_ = a;
      end_ = words + 1 + a;
      return;
    }
    if (a == kArgumentsOmitted) {
      list_ = r.Args;
      count_ = r.ArgCount;
      end_ = words + 1;
      return;
    }
    const int32_t n = words[1];
    const int32_t *pairs = words + 2;
    end_ = pairs + 2 * n;
    const int32_t unnamedBase = r.Context->UnnamedArgumentsBase;
    const int64_t unnamed = r.ArgCount > unnamedBase ? r.ArgCount - unnamedBase : 0;
    int64_t total = 0, expanded = 0;
    // The elements are the Array native part's own: an object that only bears the class name
    // has none, and no count it claims is believed. Nothing runs between the two passes, so
    // the parts stay as counted.
    std::vector<const tRXSArrayNI *> arrays;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t kind = pairs[2 * i];
      if (kind == kArgumentExpandArray) {
        const tRXSVariant &v = RegisterAt(r.Base, pairs[2 * i + 1]);
        const tRXSArrayNI *array = GetArrayNI(RequireObject(v));
        if (!array) ThrowError(RXSSpecifyArray().GetText());
        arrays.push_back(array);
        const int64_t c = int64_t(array->Items.size());
        expanded += c;
        total += c;
      } else if (kind == kArgumentExpandUnnamed) {
        total += unnamed;
      } else {
        total += 1;
      }
    }
    if (total > 0x7FFFFFFF) ThrowError(RXSRangeError().GetText());
    Point(int32_t(total));
    temps_.reset(new tRXSVariant[size_t(expanded ? expanded : 1)]);
    int32_t at = 0, temp = 0;
    size_t arrayIndex = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t kind = pairs[2 * i];
      if (kind == kArgumentExpandArray) {
        for (const tRXSVariant &element : arrays[arrayIndex++]->Items) {
          tRXSVariant &slot = temps_[size_t(temp++)];
          slot.Assign(element);
          list_[at++] = &slot;
        }
      } else if (kind == kArgumentExpandUnnamed) {
        for (int32_t k = unnamedBase; k < r.ArgCount; ++k) list_[at++] = r.Args[k];
      } else {
        list_[at++] = &RegisterAt(r.Base, pairs[2 * i + 1]);
      }
    }
    count_ = at;
  }

  tRXSVariant **List() const { return list_; }
  int32_t Count() const { return count_; }
  const int32_t *End() const { return end_; }

 private:
  void Point(int32_t n) {
    if (n <= kFixed) {
      list_ = fixed_;
    } else {
      heap_.resize(size_t(n));
      list_ = heap_.data();
    }
  }

  tRXSVariant *fixed_[kFixed];
  std::vector<tRXSVariant *> heap_;
  std::unique_ptr<tRXSVariant[]> temps_;
  tRXSVariant **list_ = nullptr;
  int32_t count_ = 0;
  const int32_t *end_ = nullptr;
};

}  // namespace

static void RunGeneralCall(tRXSMachineRun &r);

// The registers a call or `new` with at most tArguments::kFixed plain arguments passes; their count.
static int32_t PlainArguments(const tRXSMachineRun &r, tRXSVariant **list) {
  const int32_t count = r.Ip[3];
  for (int32_t i = 0; i < count; ++i) list[i] = &RegisterAt(r.Base, r.Ip[4 + i]);
  return count;
}

RXS_HOT_CODE void RunCallInstruction(tRXSMachineRun &r) {
  // The common call, a function value given a few registers, without the general argument
  // list's set-up (its own function, so this one stays small); the same steps as there.
  if (r.Ip[0] != VM_CALL || r.Ip[3] < 0 || r.Ip[3] > tArguments::kFixed) return RunGeneralCall(r);
  tRXSVariant *result = r.Ip[1] ? &r.R(1) : nullptr;
  tRXSVariant *list[tArguments::kFixed];
  const int32_t count = PlainArguments(r, list);
  const tRXSVariant &target = r.R(2);
  iRXSDispatch2 *callee = RequireObject(target);
  int32_t hr;
  if (result == &target) {
    // The callee's result replaces the function value while it runs.
    tHold hold(target);
    hr = callee->FuncCall(0, nullptr, nullptr, result, count, list, hold.EffectiveThis(r));
  } else {
    // Nothing else writes this frame's registers during the call, so the target register
    // keeps the function and its context alive.
    hr = callee->FuncCall(0, nullptr, nullptr, result, count, list, r.EffectiveThis(target));
  }
  if (hr < 0) ThrowFromErrorCode(hr, u"");
  r.Ip += 4 + count;
}

// What `new` gives back: the made object into the result register, the reference the maker
// gave let go of.
static void FinishNew(tRXSVariant *result, int32_t hr, iRXSDispatch2 *made) {
  if (hr >= 0 && made) {
    if (result) {
      // The value holds the object twice, as itself and as its context: the maker's reference
      // is one of them.
      made->AddRef();
      result->AdoptObject(made, made);
    } else {
      made->Release();
    }
  }
  ThrowFromErrorCode(hr, u"");
}

// The common `new`, a class given a few registers, without the general argument list's set-up;
// the same steps as there.
static void RunPlainNew(tRXSMachineRun &r) {
  tRXSVariant *result = r.Ip[1] ? &r.R(1) : nullptr;
  tRXSVariant *list[tArguments::kFixed];
  const int32_t count = PlainArguments(r, list);
  const tRXSVariant &target = r.R(2);
  iRXSDispatch2 *callee = RequireObject(target);
  iRXSDispatch2 *made = nullptr;
  if (result == &target) {
    // The made object replaces the class in its register: hold the class until then.
    tHold hold(target);
    const int32_t hr = callee->CreateNew(0, nullptr, nullptr, &made, count, list, hold.EffectiveThis(r));
    FinishNew(result, hr, made);
  } else {
    // Nothing else writes this frame's registers while the object is made, so the target
    // register keeps the class alive.
    const int32_t hr = callee->CreateNew(0, nullptr, nullptr, &made, count, list, r.EffectiveThis(target));
    FinishNew(result, hr, made);
  }
  r.Ip += 4 + count;
}

namespace {

tRXSVariantString *NameRecordOf(const tRXSVariant &name);

// A native class whose call by name is the native class's own (Math, Date, the Array and
// Dictionary classes), told by the address of the type's record; null for anything else.
tRXSNativeClass *PlainNativeClass(const tRXSVariant &target) {
  iRXSDispatch2 *o = target.Object();
  if (target.Type() != tRXSVariant::kObject || !o) return nullptr;
  const std::type_info *type = &typeid(*o);
  if (type == &typeid(tRXSNC_Math) || type == &typeid(tRXSNativeClass) || type == &typeid(tRXSNC_Date) ||
      type == &typeid(tRXSArrayClass) || type == &typeid(tRXSDictionaryClass))
    return static_cast<tRXSNativeClass *>(o);
  return nullptr;
}

// A class's own method called by a constant name with plain arguments (Math.sqrt(x)): the
// member found by its name record, then called as the class's own call by name calls what it
// finds, a super asked where that call says it has no such member. False, with nothing run,
// where the class lacks the member or is invalidated: the general call takes it.
bool CallNativeClassMemberInPlace(tRXSMachineRun &r) {
  const int32_t count = r.Ip[4];
  if (count < 0 || count > tArguments::kFixed) return false;
  const tRXSVariant &target = r.R(2);
  tRXSNativeClass *cls = PlainNativeClass(target);
  tRXSVariantString *name = cls ? NameRecordOf(r.K(3)) : nullptr;
  const tRXSVariant *value = name ? cls->MemberValueOf(name) : nullptr;
  if (!value) return false;
  tRXSVariant *list[tArguments::kFixed];
  for (int32_t i = 0; i < count; ++i) list[i] = &RegisterAt(r.Base, r.Ip[5 + i]);
  tRXSVariant *result = r.Ip[1] ? &r.R(1) : nullptr;
  auto call = [&](iRXSDispatch2 *objthis) {
    // The value is held for the call, as the class's own call holds it.
    int32_t hr = CallMemberValue(0, *value, result, count, list, objthis);
    if (hr == MemberNotFound && cls->Super())
      hr = cls->Super()->FuncCall(0, name->Text(), HintOf(*name), result, count, list, objthis);
    return hr;
  };
  int32_t hr;
  if (result == &target) {
    // The result replaces the class in its register while the method runs.
    tHold hold(target);
    hr = call(hold.EffectiveThis(r));
  } else {
    // Nothing else writes this frame's registers during the call, so the target register
    // keeps the class alive.
    hr = call(r.EffectiveThis(target));
  }
  ThrowFromErrorCode(hr, name->Text());
  r.Ip += 5 + count;
  return true;
}

}  // namespace

__attribute__((noinline)) static void RunGeneralCall(tRXSMachineRun &r) {
  const int32_t op = r.Ip[0];
  if (op == VM_NEW && r.Ip[3] >= 0 && r.Ip[3] <= tArguments::kFixed) return RunPlainNew(r);
  // An Array's own push, pop or add called by name: its function runs on the Array, with no
  // look-up of the method and no argument list.
  if (op == VM_CALLD && CallArrayMethodInPlace(r.Base, r.Constants, r.Ip)) {
    r.Ip += 5 + r.Ip[4];
    return;
  }
  if (op == VM_CALLD && CallNativeClassMemberInPlace(r)) return;
  const int32_t resultWord = r.Ip[1];
  tRXSVariant *result = resultWord ? &r.R(1) : nullptr;
  tArguments args(r, r.Ip + FixedWords(op));
  const tRXSVariant &target = r.R(2);
  if (op == VM_CALL || op == VM_NEW) {
    iRXSDispatch2 *callee = RequireObject(target);
    // The target register may be the result register: the pointers held here stay valid.
    tHold hold(target);
    iRXSDispatch2 *objthis = hold.EffectiveThis(r);
    if (op == VM_CALL) {
      ThrowFromErrorCode(callee->FuncCall(0, nullptr, nullptr, result, args.Count(), args.List(), objthis), u"");
    } else {
      iRXSDispatch2 *made = nullptr;
      const int32_t hr = callee->CreateNew(0, nullptr, nullptr, &made, args.Count(), args.List(), objthis);
      FinishNew(result, hr, made);
    }
  } else {
    // A constant name is used where it lies: the running code holds its constants.
    tRXSString key;
    tRXSVariantString *constant = nullptr;
    const char16_t *name;
    uint32_t localHint = 0, *hint = &localHint;
    if (op == VM_CALLD) {
      constant = const_cast<tRXSVariantString *>(&NameConstant(r.K(3)));
      name = constant->Text();
      hint = HintOf(*constant);
    } else {
      key = KeyName(r.R(3));
      name = key.c_str();
    }
    if (target.Type() == tRXSVariant::kObject) {
      iRXSDispatch2 *object = RequireObject(target);
      tHold hold(target);
      tRXSCustomObject *global = r.Engine->GetGlobal();
      // A top-level function called by its name: the global's member record is remembered,
      // as for a read of the global by a constant name.
      const int32_t hr =
          constant && object == global && !target.Context()
              ? global->CallRemembered(constant, result, args.Count(), args.List(), hold.EffectiveThis(r))
              : object->FuncCall(0, name, hint, result, args.Count(), args.List(), hold.EffectiveThis(r));
      ThrowFromErrorCode(hr, name);
    } else if (target.Type() == tRXSVariant::kString) {
      tRXSVariant held(target);
      CallStringMethod(name, held, args.List(), args.Count(), result);
    } else if (target.Type() == tRXSVariant::kOctet) {
      if (std::u16string_view(name) != u"unpack") ThrowFromErrorCode(MemberNotFound, name);
      tRXSVariant held(target);
      ThrowFromErrorCode(UnpackOctetToArray(held.Octet(), args.List(), args.Count(), result));
    } else {
      ThrowVariantConvertError(target, tRXSVariant::kObject);
    }
  }
  r.Ip = args.End();
}

namespace {

// A value that a member read gives as itself without asking it: anything but an object, a null
// object, and an object of a class that answers a read with no name as no property and does
// nothing else: custom objects, class instances, script functions and classes (code that is
// no property), Arrays and Dictionaries, the class objects of the last two and the native
// classes that add no reads of their own (of those classes themselves, told by the address of
// the type's record, as AsArrayObject tells an Array).
// The object of such a value, a custom object of one of those classes; null for anything else.
tRXSCustomObject *SelfReadingObject(const tRXSVariant &v) {
  iRXSDispatch2 *o = v.Object();
  if (v.Type() != tRXSVariant::kObject || !o) return nullptr;
  const std::type_info *type = &typeid(*o);
  // The values loops read most, each told by one compare.
  if (type == &typeid(tRXSArrayObject)) [[likely]] return static_cast<tRXSArrayObject *>(o);
  if (type == &typeid(tRXSClassInstance)) [[likely]] return static_cast<tRXSClassInstance *>(o);
  if (type == &typeid(tRXSInterCodeContext)) {
    auto *code = static_cast<tRXSInterCodeContext *>(o);
    return code->ContextKind != kContextProperty ? code : nullptr;
  }
  if (type == &typeid(tRXSDictionaryObject)) return static_cast<tRXSDictionaryObject *>(o);
  if (type == &typeid(tRXSCustomObject)) return static_cast<tRXSCustomObject *>(o);
  if (type == &typeid(tRXSArrayClass)) return static_cast<tRXSArrayClass *>(o);
  if (type == &typeid(tRXSDictionaryClass)) return static_cast<tRXSDictionaryClass *>(o);
  // Native classes whose reads are the native class's own (Math read for Math.sqrt).
  if (type == &typeid(tRXSNC_Math) || type == &typeid(tRXSNativeClass) || type == &typeid(tRXSNC_Date))
    return static_cast<tRXSNativeClass *>(o);
  return nullptr;
}

bool ReadsAsItself(const tRXSVariant &v) {
  return v.Type() != tRXSVariant::kObject || !v.Object() || SelfReadingObject(v);
}

// Both values hold the same object with the same context, counted as such a value counts them:
// the object once, and its context once more when there is one.
bool HoldsSameObject(const tRXSVariant &a, const tRXSVariant &b) {
  return a.Type() == tRXSVariant::kObject && b.Type() == tRXSVariant::kObject && a.Object() == b.Object() &&
         a.Context() == b.Context() && (a.Context() == nullptr || a.Context() == a.Object());
}

// A register about to be overwritten by the machine's own reads: when it holds a custom object
// of a class known here, with no context or itself as context, and those counts are not its
// last, they are taken back inline and the register is left void. False, with nothing changed,
// for anything else (Assign then lets go of it).
RXS_HOT_CODE __attribute__((always_inline)) inline bool LetGoOfKnownObject(tRXSVariant &out) {
  if (out.Type() != tRXSVariant::kObject) return false;
  tRXSCustomObject *object = SelfReadingObject(out);
  if (!object || (out.Context() && out.Context() != object) || !object->ReleaseUnlessLast(out.Context() ? 2 : 1))
    return false;
  out.ForgetObject();
  return true;
}

// That object value over the text `out` holds (a key just used), counted inline as below; the
// text is let go of after, and letting go of a text runs nothing else. Out of line, so the
// reads that take this path inline stay as small as they were.
__attribute__((noinline)) void CopyObjectOverText(tRXSCustomObject &object, iRXSDispatch2 *context, tRXSVariant &out) {
  tRXSVariantString *text = out.StringRecord();
  object.AddRef();
  if (context == &object) object.AddRef();
  else if (context) context->AddRef();
  out.ForgetObject();
  out.AdoptObject(&object, context);
  if (text) text->Release();
}

// Numbers and voids (tags past 3) hold no counts: one compare.
inline bool HoldsNoReference(const tRXSVariant &v) { return uint32_t(v.Type()) - 1u >= 3u; }

// A value holding the null object (a test against null leaves it in its register), or a class
// instance or an Array as itself (no context, or itself as context) whose counts there are not
// its last: taken back inline and the value left void. False, with nothing changed, for
// anything else (LetGoOfKnownObject then looks at the other classes).
// Forced in line, so that the hot reads calling it stay leaves that save no registers.
RXS_HOT_CODE __attribute__((always_inline)) inline bool ForgetInstanceOrArrayInline(tRXSVariant &out) {
  iRXSDispatch2 *o = out.Object(), *context = out.Context();
  if (!o) [[unlikely]] {
    if (context) return false;
    out.ForgetObject();
    return true;
  }
  if (context && context != o) return false;
  const std::type_info *type = &typeid(*o);
  if ((type != &typeid(tRXSClassInstance) && type != &typeid(tRXSArrayObject)) ||
      !static_cast<tRXSCustomObject *>(o)->ReleaseUnlessLast(context ? 2 : 1))
    return false;
  out.ForgetObject();
  return true;
}

// `out` given the instance or Array `element` holds as itself in place of the instance or Array
// it holds as itself, where the counts that go are not that object's last (nothing runs); the
// same object stays as it is. False, with nothing changed, for anything else.
RXS_HOT_CODE __attribute__((always_inline)) inline bool MoveOwnObjectOverOwnObject(const tRXSVariant &element,
                                                                                  tRXSVariant &out) {
  if (element.Type() != tRXSVariant::kObject || out.Type() != tRXSVariant::kObject) return false;
  iRXSDispatch2 *o = element.Object(), *old = out.Object();
  if (!o || !old || element.Context() != o || out.Context() != old) return false;
  if (o == old) return true;
  auto instanceOrArray = [](const iRXSDispatch2 *d) {
    const std::type_info *type = &typeid(*d);
    return type == &typeid(tRXSClassInstance) || type == &typeid(tRXSArrayObject);
  };
  if (!instanceOrArray(o) || !instanceOrArray(old) || !static_cast<tRXSCustomObject *>(old)->ReleaseUnlessLast(2))
    return false;
  auto *object = static_cast<tRXSCustomObject *>(o);
  object->AddRef();
  object->AddRef();
  out.ForgetObject();
  out.AdoptObject(o, o);
  return true;
}

// CopySelfReadingObject for any value and register.
RXS_HOT_CODE __attribute__((noinline)) bool CopyAnySelfReadingObject(const tRXSVariant &value, tRXSVariant &out) {
  tRXSCustomObject *object = SelfReadingObject(value);
  if (!object) return false;
  // A register that holds the object already, as a loop's temporary that reads one variable
  // each round does, keeps it: its counts would go up and come down again.
  if (HoldsSameObject(out, value)) return true;
  // A register that holds a reference lets go of it in Assign, which counts the value first;
  // a known object whose counts are not its last goes here, inline: first the one a walk or a
  // heap's loop leaves there (the instance or Array read the round before, as itself).
  if (out.Type() == tRXSVariant::kObject && !ForgetInstanceOrArrayInline(out)) LetGoOfKnownObject(out);
  const tRXSVariant::Tag held = out.Type();
  if (held == tRXSVariant::kObject || held == tRXSVariant::kString || held == tRXSVariant::kOctet) {
    if (held == tRXSVariant::kString) CopyObjectOverText(*object, value.Context(), out);
    else out.Assign(value);
    return true;
  }
  // A custom object's class is known here, so its count is taken inline; the context is
  // nearly always the object itself.
  iRXSDispatch2 *context = value.Context();
  object->AddRef();
  if (context == object) object->AddRef();
  else if (context) context->AddRef();
  out.AdoptObject(object, context);
  return true;
}

// A read of an object value that reads as itself into `out`, for the machine's own member and
// element reads; false, with nothing written, for any other object. First what loops read most,
// an instance or Array as itself over a register that holds no reference, that object, or an
// instance or Array whose counts there are not its last: no list of classes walked, and no
// registers of the general path's to save.
RXS_HOT_CODE bool CopySelfReadingObject(const tRXSVariant &value, tRXSVariant &out) {
  iRXSDispatch2 *o = value.Object();
  if (value.Type() == tRXSVariant::kObject && o && value.Context() == o) [[likely]] {
    const std::type_info *type = &typeid(*o);
    if (type == &typeid(tRXSClassInstance) || type == &typeid(tRXSArrayObject)) {
      if (out.Type() == tRXSVariant::kObject && out.Object() == o && out.Context() == o) return true;
      if (HoldsNoReference(out) || (out.Type() == tRXSVariant::kObject && ForgetInstanceOrArrayInline(out))) {
        auto *object = static_cast<tRXSCustomObject *>(o);
        object->AddRef();
        object->AddRef();
        out.AdoptObject(o, o);
        return true;
      }
    }
  }
  return CopyAnySelfReadingObject(value, out);
}

// A member's value other than an object read over a register that holds an object, as a member
// read of the register's own object (`items[k].time`) or a walk's test against null leaves it:
// an instance's or Array's counts that are not its last, or the null, go inline (that runs
// nothing and keeps the holder, so the value stays where it is); anything else is let go of by
// the assignment, which copies the value first, as before.
RXS_HOT_CODE __attribute__((noinline)) bool ReadOverObject(const tRXSVariant &value, tRXSVariant &out) {
  ForgetInstanceOrArrayInline(out);
  out.AssignInline(value);
  return true;
}

// A keyed read's copy of a member's `value` into `out`, as the object's own read gives it.
// False, with nothing written, where its object is not one that reads as itself (a property),
// which the object's own read takes.
bool ReadKeyedValueInto(const tRXSVariant &value, tRXSVariant &out) {
  if (value.Type() == tRXSVariant::kObject && value.Object()) return CopySelfReadingObject(value, out);
  if (out.Type() == tRXSVariant::kObject) return ReadOverObject(value, out);
  // Assign copies the value before it lets go of the register's, which may hold the holder.
  out.Assign(value);
  return true;
}

// The same copy of the member of that name record on `holder`; false, with nothing written,
// where the member is not there too.
bool ReadKeyedMemberInto(tRXSCustomObject &holder, tRXSVariantString *name, tRXSVariant &out) {
  const tRXSVariant *value = holder.MemberValueOf(name);
  return value && ReadKeyedValueInto(*value, out);
}

// A Dictionary's member by a text key (d[name]) read from the loop itself, with the keyed read's
// copy, into a register that holds no object (so letting go of what it held runs nothing), and a
// member not there read as void, as the Dictionary's own read gives it where no missing-member
// handler is asked (d[k] === void, the test an author writes before a first store); false, with
// nothing written, for anything else. Out of line, so the Array's read keeps its own code, and
// the look-up apart from the tests, which then save no registers.
__attribute__((noinline)) bool ReadDictionaryMemberInto(tRXSDictionaryObject &dictionary, tRXSVariantString *name,
                                                        tRXSVariant &out) {
  if (const tRXSVariant *value = dictionary.MemberValueOf(name)) return ReadKeyedValueInto(*value, out);
  // Not there: an invalidated Dictionary refuses, and a missing-member handler or a class's
  // members still listed are the Dictionary's own read's.
  if (dictionary.IsInvalidated() || dictionary.CallsMissing() || dictionary.HasPendingMembers()) return false;
  out.Clear();
  return true;
}

__attribute__((noinline)) bool ReadDictionaryMemberInPlace(tRXSVariant *base, const int32_t *ip) {
  const tRXSVariant &target = RegisterAt(base, ip[2]), &key = RegisterAt(base, ip[3]);
  tRXSVariant &out = RegisterAt(base, ip[1]);
  iRXSDispatch2 *o = target.Object();
  if (key.Type() != tRXSVariant::kString || !key.StringRecord() || out.Type() == tRXSVariant::kObject ||
      target.Type() != tRXSVariant::kObject || !o || &typeid(*o) != &typeid(tRXSDictionaryObject))
    return false;
  return ReadDictionaryMemberInto(*static_cast<tRXSDictionaryObject *>(o), key.StringRecord(), out);
}

}  // namespace

namespace {

// An Array or class instance held as itself (its own context), the values loops move most.
tRXSCustomObject *ArrayOrInstanceAsItself(const tRXSVariant &v) {
  iRXSDispatch2 *o = v.Object();
  if (v.Type() != tRXSVariant::kObject || !o || v.Context() != o) return nullptr;
  const std::type_info *type = &typeid(*o);
  if (type == &typeid(tRXSArrayObject)) return static_cast<tRXSArrayObject *>(o);
  if (type == &typeid(tRXSClassInstance)) return static_cast<tRXSClassInstance *>(o);
  return nullptr;
}

}  // namespace

namespace {

// An object of the Array class itself (no subclass), whose element reads and writes the machine
// calls directly. Told by the address of its type's record: a "no" where two records exist for
// one type only takes the general path.
tRXSArrayObject *AsArrayObject(const tRXSVariant &target) {
  iRXSDispatch2 *o = target.Object();
  if (target.Type() != tRXSVariant::kObject || !o) return nullptr;
  return &typeid(*o) == &typeid(tRXSArrayObject) ? static_cast<tRXSArrayObject *>(o) : nullptr;
}

}  // namespace

RXS_HOT_CODE void ReplaceRegisterValue(tRXSVariant &out, const tRXSVariant &value) {
  if (&out == &value) return;
  // First the values loops move most: an Array or instance replaced by a number, by another or
  // by itself, or put over a number.
  tRXSCustomObject *held = ArrayOrInstanceAsItself(out), *given = ArrayOrInstanceAsItself(value);
  if (held && held == given) return;
  if (held) {
    // Its last counts go in Assign, which counts the value first: nothing else to try.
    if (!held->ReleaseUnlessLast(2)) return out.Assign(value);
    out.ForgetObject();
  }
  if (given && out.Type() != tRXSVariant::kObject && out.Type() != tRXSVariant::kString &&
      out.Type() != tRXSVariant::kOctet) {
    given->AddRef();
    given->AddRef();
    out.AdoptObject(given, given);
    return;
  }
  // A value that holds the register's object keeps it alive, so its counts there are never the
  // last: both go inline.
  if (out.Type() == tRXSVariant::kObject) LetGoOfKnownObject(out);
  if (value.Type() == tRXSVariant::kObject && value.Object() && CopySelfReadingObject(value, out)) return;
  out.Assign(value);
}

namespace {

// ReadElementIntoVariable's read of an element that is not a number over a number. Out of line,
// so the read's first cases stay a leaf.
RXS_HOT_CODE __attribute__((noinline)) bool ReadElementOverVariable(const tRXSVariant &element, tRXSVariant &out) {
  // First what a walk reads most: an instance or Array as itself over the one read the round
  // before (not its last count), a number or void.
  iRXSDispatch2 *o = element.Object();
  if (element.Type() == tRXSVariant::kObject && o && element.Context() == o) [[likely]] {
    const std::type_info *type = &typeid(*o);
    if (type == &typeid(tRXSClassInstance) || type == &typeid(tRXSArrayObject)) {
      if (out.Type() == tRXSVariant::kObject) {
        if (out.Object() == o && out.Context() == o) return true;
        if (!ForgetInstanceOrArrayInline(out)) return false;
      }
      if (HoldsNoReference(out)) {
        auto *object = static_cast<tRXSCustomObject *>(o);
        object->AddRef();
        object->AddRef();
        out.AdoptObject(o, o);
        return true;
      }
    }
  }
  const bool object = element.Type() == tRXSVariant::kObject;
  // An object the element read does not give as it is (a property, a native's) is the handler's.
  if (object && (!element.Object() || !SelfReadingObject(element))) return false;
  // A last count let go of could run a finalizer: that stays with the copy's own step.
  if (out.Type() == tRXSVariant::kObject && !ForgetInstanceOrArrayInline(out)) return false;
  if (object) return CopySelfReadingObject(element, out);
  // Assign copies the element before it lets go of a text the variable held.
  out.Assign(element);
  return true;
}

}  // namespace

// ReadElementIntoVariable's whole read, its first cases again among the rest.
RXS_HOT_CODE __attribute__((noinline)) bool ReadElementIntoVariableFully(tRXSVariant *base, const int32_t *ip) {
  const tRXSVariant &held = RegisterAt(base, ip[1]), &target = RegisterAt(base, ip[2]), &key = RegisterAt(base, ip[3]);
  // A count in the temporary would live on past the read: the two steps let go of it there.
  if ((!HoldsNoReference(held) && (held.Type() != tRXSVariant::kObject || held.Object() || held.Context())) ||
      key.Type() != tRXSVariant::kInteger)
    return false;
  iRXSDispatch2 *o = target.Object();
  if (target.Type() != tRXSVariant::kObject || !o || target.Context() != o || &typeid(*o) != &typeid(tRXSArrayObject))
    return false;
  const tRXSVariant *element = static_cast<tRXSArrayObject *>(o)->OwnElementInside(int32_t(key.Integer()));
  if (!element) return false;
  tRXSVariant &out = RegisterAt(base, ip[5]);
  // A number over a number, as the read and the copy each take it in line.
  if (HoldsNoReference(*element) && HoldsNoReference(out)) {
    out.AssignInline(*element);
    return true;
  }
  return ReadElementOverVariable(*element, out);
}

// What a walk reads most, in a leaf that saves no registers: an element of an Array held as
// itself, over a temporary that holds no count, a number over a number or an instance or Array
// over the one the variable held the round before; anything else takes the whole read.
RXS_HOT_CODE bool ReadElementIntoVariable(tRXSVariant *base, const int32_t *ip) {
  const tRXSVariant &held = RegisterAt(base, ip[1]), &target = RegisterAt(base, ip[2]), &key = RegisterAt(base, ip[3]);
  iRXSDispatch2 *o = target.Object();
  if (HoldsNoReference(held) && key.Type() == tRXSVariant::kInteger && target.Type() == tRXSVariant::kObject && o &&
      target.Context() == o && &typeid(*o) == &typeid(tRXSArrayObject)) [[likely]] {
    auto *array = static_cast<tRXSArrayObject *>(o);
    if (const tRXSVariant *element = array->KeepsOwnPart() ? array->OwnElementInside(int32_t(key.Integer())) : nullptr) {
      tRXSVariant &out = RegisterAt(base, ip[5]);
      if (HoldsNoReference(*element) && HoldsNoReference(out)) {
        out.AssignInline(*element);
        return true;
      }
      if (MoveOwnObjectOverOwnObject(*element, out)) return true;
      return ReadElementOverVariable(*element, out);
    }
  }
  return ReadElementIntoVariableFully(base, ip);
}

void RunGetByName(tRXSMachineRun &r) { RunGetByNameWithFlags(r, OpcodeInfo(r.Ip[0]).memberFlags); }

namespace {

// Whether a read by name on `o` is the global's own read of that name: `o` a method's this-proxy
// over a valid class instance that lacks the member and has no missing-member handler, the
// global object behind it; the proxy then finds the instance says no such member and asks the
// global.
bool ReachesGlobalThroughThis(iRXSDispatch2 *o, tRXSCustomObject *global, const tRXSVariantString &name) {
  if (typeid(*o) != typeid(tRXSObjectProxy)) return false;
  auto *proxy = static_cast<tRXSObjectProxy *>(o);
  iRXSDispatch2 *first = proxy->GetFirstObject();
  if (proxy->GetSecondObject() != global || !first || first == global || typeid(*first) != typeid(tRXSClassInstance))
    return false;
  auto *instance = static_cast<tRXSClassInstance *>(first);
  return !instance->IsInvalidated() && !instance->CallsMissing() &&
         !instance->MemberOf(const_cast<tRXSVariantString *>(&name));
}

}  // namespace

void RunGetByNameWithFlags(tRXSMachineRun &r, uint32_t flags) {
  const tRXSVariant &target = r.R(2);
  const tRXSVariantString &name = NameConstant(r.K(3));
  if (target.Type() == tRXSVariant::kObject) {
    // An Array's count, as its count property would give it: read with no call.
    tRXSArrayObject *array = (flags & MemberFlag::IgnoreProperty) ? nullptr : AsArrayObject(target);
    tRXSVariant count;
    if (array && array->ReadCountMember(const_cast<tRXSVariantString *>(&name), count)) {
      r.R(1) = count;
      r.Ip += 4;
      return;
    }
    iRXSDispatch2 *o = RequireObject(target);
    tRXSCustomObject *global = r.Engine->GetGlobal();
    if (!target.Context() && !(flags & MemberFlag::MemberEnsure) && ReachesGlobalThroughThis(o, global, name)) {
      // A method's read of a global (Math, a top-level function): the instance lacks it, so
      // its this-proxy reads the global's member, remembered as below.
      if (tRXSCustomObject::Member *m = global->FindRemembered(const_cast<tRXSVariantString *>(&name), HintOf(name))) {
        if (ReadsAsItself(m->Value)) {
          r.R(1) = m->Value;
        } else {
          tHold hold(target);
          ThrowFromErrorCode(ReadMemberValue(flags, m->Value, r.R(1), hold.EffectiveThis(r)), name.Text());
        }
        r.Ip += 4;
        return;
      }
    }
    if (o == global && !target.Context()) {
      // A global read by a constant name (a class for new, a literal's Array): the record is
      // remembered. The engine keeps its global object alive; the value is held before any
      // property handler runs.
      if (tRXSCustomObject::Member *m = global->FindRemembered(const_cast<tRXSVariantString *>(&name), HintOf(name))) {
        if (ReadsAsItself(m->Value))
          r.R(1) = m->Value;
        else
          ThrowFromErrorCode(ReadMemberValue(flags, m->Value, r.R(1), r.EffectiveThis(target)), name.Text());
        r.Ip += 4;
        return;
      }
    }
    tHold hold(target);
    tRXSVariant out;
    ThrowFromErrorCode(o->PropGet(flags, name.Text(), HintOf(name), &out, hold.EffectiveThis(r)), name.Text());
    r.R(1) = out;
  } else {
    tRXSVariant out;
    GetValueMember(out, target, r.K(3));
    r.R(1) = out;
  }
  r.Ip += 4;
}

// PropSetByString first; an object that does not implement it gets PropSet.
static int32_t StoreMember(iRXSDispatch2 *o, uint32_t flags, tRXSVariantString *record, const char16_t *text,
                           uint32_t *hint, const tRXSVariant *value, iRXSDispatch2 *objthis) {
  int32_t hr = o->PropSetByString(flags, record, value, objthis);
  if (hr == NotImplemented) hr = o->PropSet(flags, text, hint, value, objthis);
  return hr;
}

void RunSetByName(tRXSMachineRun &r) {
  const uint32_t flags = OpcodeInfo(r.Ip[0]).memberFlags;
  const tRXSVariant &target = r.R(1);
  const tRXSVariantString &name = NameConstant(r.K(2));
  if (target.Type() == tRXSVariant::kObject) {
    iRXSDispatch2 *o = RequireObject(target);
    tHold hold(target);
    tRXSVariant value(r.R(3));
    ThrowFromErrorCode(StoreMember(o, flags, const_cast<tRXSVariantString *>(&name), name.Text(), HintOf(name),
                                   &value, hold.EffectiveThis(r)),
                       name.Text());
  } else {
    SetValueMember(target, r.K(2));
  }
  r.Ip += 4;
}

namespace {



}  // namespace

// An element access is the whole of an Array loop's work: everything it calls goes inline.
#if defined(__GNUC__)
#define RXS_INLINE_CALLEES __attribute__((flatten))
#else
#define RXS_INLINE_CALLEES
#endif

namespace {

// ReadArrayElementInPlace's read of any element the leaf below leaves: everything it calls in
// line, with the registers that takes.
RXS_HOT_CODE RXS_INLINE_CALLEES __attribute__((noinline)) bool ReadAnyArrayElementInPlace(tRXSVariant *base,
                                                                                        const int32_t *ip) {
  const tRXSVariant &target = RegisterAt(base, ip[2]), &key = RegisterAt(base, ip[3]);
  tRXSArrayObject *array = AsArrayObject(target);
  if (!array) return false;
  iRXSDispatch2 *objthis = EffectiveThisOf(base, target);
  tRXSVariant &out = RegisterAt(base, ip[1]);
  const tRXSVariant *element = array->ElementInside(int32_t(key.Integer()), objthis);
  if (!element) return false;
  if (element->Type() != tRXSVariant::kObject) {
    // Another register that holds the Array itself, as one that read it from its variable often
    // does: its counts are never the last while the target's stand, and are taken back inline.
    if (&out != &target && HoldsSameObject(out, target)) {
      array->ReleaseUnlessLast(target.Context() ? 2 : 1);
      out.ForgetObject();
    } else {
      LetGoOfKnownObject(out);
    }
    // Assign copies the element before it lets go of the register's, which may hold the Array.
    out.Assign(*element);
    return true;
  }
  // An element holding an object that reads as itself (an Array of instances): the Array's
  // own read gives it as it is.
  return element->Object() && CopySelfReadingObject(*element, out);
}

// The same read of an element that holds no object, found in an Array held as itself.
__attribute__((noinline)) bool ReadPlainElementOver(tRXSArrayObject &array, const tRXSVariant &target,
                                                    const tRXSVariant &element, tRXSVariant &out) {
  if (&out != &target && HoldsSameObject(out, target)) {
    array.ReleaseUnlessLast(target.Context() ? 2 : 1);
    out.ForgetObject();
  } else {
    LetGoOfKnownObject(out);
  }
  out.Assign(element);
  return true;
}

}  // namespace

// The loop reads numbers of an Array held as itself into registers that hold no reference in
// line and comes here for the rest: a key that is no integer (a Dictionary's text key, which
// the handler reads) goes back at once, and an element of an Array held as itself (a row of a
// grid, an instance of a list, a text, a number over an object) is found as the loop finds
// elements and read as the read of any element reads it, in a leaf that saves no registers.
// Any other target (one whose part was made apart among them), the read of any element.
RXS_HOT_CODE bool ReadArrayElementInPlace(tRXSVariant *base, const int32_t *ip) {
  const tRXSVariant &target = RegisterAt(base, ip[2]), &key = RegisterAt(base, ip[3]);
  if (key.Type() != tRXSVariant::kInteger) [[unlikely]] return ReadDictionaryMemberInPlace(base, ip);
  iRXSDispatch2 *o = target.Object();
  if (target.Type() != tRXSVariant::kObject || !o || target.Context() != o ||
      &typeid(*o) != &typeid(tRXSArrayObject) || !static_cast<tRXSArrayObject *>(o)->KeepsOwnPart()) [[unlikely]]
    return ReadAnyArrayElementInPlace(base, ip);
  auto *array = static_cast<tRXSArrayObject *>(o);
  const tRXSVariant *element = array->OwnElementInside(int32_t(key.Integer()));
  if (!element) return false;
  tRXSVariant &out = RegisterAt(base, ip[1]);
  if (element->Type() != tRXSVariant::kObject) return ReadPlainElementOver(*array, target, *element, out);
  return element->Object() && CopySelfReadingObject(*element, out);
}

RXS_INLINE_CALLEES tRXSVariant *ScalarArrayElement(tRXSVariant *base, int32_t targetWord, int32_t keyWord) {
  const tRXSVariant &target = RegisterAt(base, targetWord), &key = RegisterAt(base, keyWord);
  if (key.Type() != tRXSVariant::kInteger) return nullptr;
  tRXSArrayObject *array = AsArrayObject(target);
  return array ? array->ScalarElement(int32_t(key.Integer()), EffectiveThisOf(base, target)) : nullptr;
}

namespace {

// The member of a Dictionary by a text key that a compound step changes in place (see
// ElementToChange), found by the key's record and counted as changed as the Dictionary's own
// operation finds and counts it (OperatePlainMember); null, with nothing done, for anything else.
__attribute__((noinline)) tRXSVariant *DictionaryNumberToChange(tRXSVariant *base, const int32_t *ip, tEntryStep step) {
  const tRXSVariant &target = RegisterAt(base, ip[2]), &key = RegisterAt(base, ip[3]);
  iRXSDispatch2 *o = target.Object();
  if (key.Type() != tRXSVariant::kString || !key.StringRecord() || target.Type() != tRXSVariant::kObject || !o ||
      &typeid(*o) != &typeid(tRXSDictionaryObject) || (ip[1] != 0 && !HoldsNoReference(RegisterAt(base, ip[1]))))
    return nullptr;
  auto number = [](const tRXSVariant &v) { return v.Type() == tRXSVariant::kInteger || v.Type() == tRXSVariant::kReal; };
  const tRXSVariant *operand = step == kEntryIncrement ? nullptr : &RegisterAt(base, ip[4]);
  return static_cast<tRXSDictionaryObject *>(o)->NumberMemberToChange(key.StringRecord(), [&](const tRXSVariant &v) {
    if (step == kEntryIncrement) return number(v);
    if (v.Type() != operand->Type()) return false;
    return step == kEntryIntegers ? v.Type() == tRXSVariant::kInteger : number(v);
  });
}

}  // namespace

RXS_INLINE_CALLEES tRXSVariant *ElementToChange(tRXSVariant *base, const int32_t *ip, tEntryStep step) {
  const tRXSVariant &target = RegisterAt(base, ip[2]), &key = RegisterAt(base, ip[3]);
  if (key.Type() != tRXSVariant::kInteger) [[unlikely]] return DictionaryNumberToChange(base, ip, step);
  tRXSArrayObject *array = AsArrayObject(target);
  return array ? array->ScalarElement(int32_t(key.Integer()), EffectiveThisOf(base, target)) : nullptr;
}

namespace {

// WriteArrayElementInPlace's store into an element found inside the Array: a number or text
// over a number or text, an instance over an instance, anything else over an object.
__attribute__((noinline)) bool StoreIntoFoundElement(tRXSArrayObject &array, tRXSVariant *slot,
                                                     const tRXSVariant *value, iRXSDispatch2 *objthis) {
  if (slot->Type() != tRXSVariant::kObject) {
    array.WriteScalarSlot(slot, *value, objthis);
    return true;
  }
  return tRXSArrayObject::MoveInstanceCounts(*slot, *value, objthis ? objthis : &array) ||
         array.ReplaceInstanceAt(slot, value, objthis);
}

// WriteArrayElementInPlace's store one past the end of an Array that is its own this.
__attribute__((noinline)) bool AppendToOwnArray(tRXSArrayObject &array, int32_t num, const tRXSVariant *value) {
  return array.AppendInPlace(num, value, &array);
}

// WriteArrayElementInPlace's store into any target the leaf below leaves.
RXS_INLINE_CALLEES __attribute__((noinline)) bool WriteAnyArrayElementInPlace(tRXSVariant *base, const int32_t *ip) {
  const tRXSVariant &target = RegisterAt(base, ip[1]), &key = RegisterAt(base, ip[2]);
  tRXSArrayObject *array = AsArrayObject(target);
  if (!array) return false;
  // spi, spie and spis may all add the element: an Array filled in order grows here too.
  const tRXSVariant *value = &RegisterAt(base, ip[3]);
  iRXSDispatch2 *objthis = EffectiveThisOf(base, target);
  // The element is found once, for whichever of the in-place stores it takes.
  tRXSVariant *slot = array->ElementInside(int32_t(key.Integer()), objthis);
  if (!slot) return array->AppendInPlace(int32_t(key.Integer()), value, objthis);
  if (slot->Type() != tRXSVariant::kObject) {
    array->WriteScalarSlot(slot, *value, objthis);
    return true;
  }
  return tRXSArrayObject::MoveInstanceCounts(*slot, *value, objthis ? objthis : array) ||
         array->ReplaceInstanceAt(slot, value, objthis);
}

// A store into a Dictionary's member by a text key (d[name] = v) from the loop itself, as the
// Dictionary's own store by the key's record makes it (StoreKeyedMember): over a member that
// holds no object, or a new member for spie and spis; false, with nothing done, for anything
// else. Out of line, so the Array's store keeps its own code.
__attribute__((noinline)) bool WriteDictionaryMemberInPlace(tRXSVariant *base, const int32_t *ip) {
  const tRXSVariant &target = RegisterAt(base, ip[1]), &key = RegisterAt(base, ip[2]);
  iRXSDispatch2 *o = target.Object();
  if (key.Type() != tRXSVariant::kString || !key.StringRecord() || target.Type() != tRXSVariant::kObject || !o ||
      &typeid(*o) != &typeid(tRXSDictionaryObject))
    return false;
  if (ip[0] != VM_SPI && ip[0] != VM_SPIE && ip[0] != VM_SPIS) return false;
  return static_cast<tRXSDictionaryObject *>(o)->StoreKeyedMember(key.StringRecord(), RegisterAt(base, ip[3]),
                                                                  ip[0] != VM_SPI);
}

}  // namespace

// The loop stores numbers over numbers of an Array held as itself in line and comes here for
// the rest: a key that is no integer (a Dictionary's text key) is stored by its record, and a
// store into an Array held as itself with its own part (one past its end, as an Array filled in
// order grows; anything but a number over a number inside it) finds the element as the loop
// finds it, in a leaf that saves no registers. Any other target, the store into any element.
RXS_HOT_CODE bool WriteArrayElementInPlace(tRXSVariant *base, const int32_t *ip) {
  const tRXSVariant &target = RegisterAt(base, ip[1]), &key = RegisterAt(base, ip[2]);
  if (key.Type() != tRXSVariant::kInteger) [[unlikely]] return WriteDictionaryMemberInPlace(base, ip);
  iRXSDispatch2 *o = target.Object();
  if (target.Type() != tRXSVariant::kObject || !o || target.Context() != o ||
      &typeid(*o) != &typeid(tRXSArrayObject) || !static_cast<tRXSArrayObject *>(o)->KeepsOwnPart()) [[unlikely]]
    return WriteAnyArrayElementInPlace(base, ip);
  // The Array is its own this: the store's objthis.
  auto *array = static_cast<tRXSArrayObject *>(o);
  const tRXSVariant *value = &RegisterAt(base, ip[3]);
  tRXSVariant *slot = array->OwnElementInside(int32_t(key.Integer()));
  if (!slot) return AppendToOwnArray(*array, int32_t(key.Integer()), value);
  return StoreIntoFoundElement(*array, slot, value, array);
}

namespace {

// The custom object whose member table a by-name access on `target` reads first, when the
// machine may read it itself: a custom object of that class itself or a class instance (told by
// the address of the type's record), as the value or as the this of a this-proxy, and valid.
// Null for anything else.
tRXSCustomObject *PlainMemberHolder(const tRXSVariant &target) {
  iRXSDispatch2 *o = target.Object();
  if (target.Type() != tRXSVariant::kObject || !o) return nullptr;
  const std::type_info *type = &typeid(*o);
  if (type == &typeid(tRXSObjectProxy)) {
    o = static_cast<tRXSObjectProxy *>(o)->GetFirstObject();
    if (!o) return nullptr;
    type = &typeid(*o);
  }
  if (type != &typeid(tRXSClassInstance) && type != &typeid(tRXSCustomObject)) return nullptr;
  return static_cast<tRXSCustomObject *>(o);
}

tRXSVariantString *NameRecordOf(const tRXSVariant &name) {
  return name.Type() == tRXSVariant::kString ? name.StringRecord() : nullptr;
}

}  // namespace

namespace {

// An Array's count read by name (ReadCountMember) into a register that holds no reference, or
// holds an object whose counts there go in line (nothing let go of runs script); false, with
// nothing written, for anything else, which the handler reads.
__attribute__((noinline)) bool ReadArrayCountByMember(tRXSArrayObject &array, tRXSVariantString *name,
                                                      tRXSVariant &out) {
  tRXSVariant count;
  if (!array.ReadCountMember(name, count)) return false;
  // Objects, strings and octets hold references; only an object's go in line here.
  const tRXSVariant::Tag held = out.Type();
  if ((held == tRXSVariant::kString || held == tRXSVariant::kOctet) ||
      (held == tRXSVariant::kObject && !LetGoOfKnownObject(out)))
    return false;
  out.AssignInline(count);
  return true;
}

// A text's length read by name into a register that holds no reference, as GetStringMember
// reads it (the void text's is 0); false, with nothing written, for any other name.
__attribute__((noinline)) bool ReadTextLengthInPlace(const tRXSVariant &target, const tRXSVariantString *name,
                                                     tRXSVariant &out) {
  static constexpr char16_t kLength[6] = {u'l', u'e', u'n', u'g', u't', u'h'};
  if (!HoldsNoReference(out) || name->Length != 6 || std::memcmp(name->Text(), kLength, sizeof kLength) != 0) return false;
  const tRXSVariantString *text = target.StringRecord();
  out.SetInteger(text ? int64_t(text->Length) : 0);
  return true;
}

// The same, a count read before by that name going into a register of a number with no call
// and no value of its own to make and let go of (a loop's test reads it every round); a text's
// length as the handler reads it.
// For an Array the caller has told apart already.
__attribute__((noinline)) bool ReadCountOfArrayInPlace(tRXSArrayObject *array, tRXSVariantString *name,
                                                       tRXSVariant &out) {
  // The register often holds an element the loop's body read (its test reads into the same
  // temporary): that count goes inline too, none of it the last, after the count is read.
  int64_t count;
  if (array->ListedCount(name, count) && (HoldsNoReference(out) || LetGoOfKnownObject(out))) [[likely]] {
    out.SetInteger(count);
    return true;
  }
  return ReadArrayCountByMember(*array, name, out);
}

__attribute__((noinline)) bool ReadArrayCountInPlace(const tRXSVariant &target, tRXSVariantString *name,
                                                     tRXSVariant &out) {
  tRXSArrayObject *array = AsArrayObject(target);
  if (!array) return target.Type() == tRXSVariant::kString && ReadTextLengthInPlace(target, name, out);
  // The register often holds an element the loop's body read (its test reads into the same
  // temporary): that count goes inline too, none of it the last, after the count is read.
  int64_t count;
  if (array->ListedCount(name, count) && (HoldsNoReference(out) || LetGoOfKnownObject(out))) [[likely]] {
    out.SetInteger(count);
    return true;
  }
  return ReadArrayCountByMember(*array, name, out);
}

}  // namespace

namespace {

RXS_INLINE_CALLEES __attribute__((noinline)) bool ReadAnyMemberInPlace(tRXSVariant *base, const tRXSVariant *constants,
                                                                       const int32_t *ip, int32_t outWord);

}  // namespace

__attribute__((noinline)) bool CallArrayMethodInPlace(tRXSVariant *base, const tRXSVariant *constants,
                                                     const int32_t *ip) {
  const tRXSVariant &target = RegisterAt(base, ip[2]);
  tRXSArrayObject *array = AsArrayObject(target);
  tRXSVariantString *name = array ? NameRecordOf(RegisterAt(constants, ip[3])) : nullptr;
  const NativeMethodFunction method = name ? array->ListedEndMethod(name) : nullptr;
  tRXSVariant *result = ip[1] ? &RegisterAt(base, ip[1]) : nullptr;
  // A result into the Array's own register needs the general call's hold on the Array.
  if (!method || result == &target || ip[4] < 0 || ip[4] > tArguments::kFixed) return false;
  const int32_t count = ip[4];
  tRXSVariant *list[tArguments::kFixed];
  for (int32_t i = 0; i < count; ++i) list[i] = &RegisterAt(base, ip[5 + i]);
  // As the method's own call runs its function: into a cleared result, one of its own when the
  // call keeps none; the register holding the Array keeps it alive meanwhile.
  tRXSVariant unused;
  tRXSVariant *out = result ? result : &unused;
  out->Clear();
  const int32_t code = method(out, count, list, array);
  if (code < 0) ThrowFromErrorCode(code, name->Text());
  return true;
}

namespace {

// The read of a class instance's member found by its first look (HeadMemberOf) into `out`.
RXS_HOT_CODE __attribute__((always_inline)) inline bool ReadFoundMember(const tRXSVariant &value, tRXSVariant &out) {
  if (value.Type() == tRXSVariant::kObject && value.Object()) return CopySelfReadingObject(value, out);
  // Numbers over numbers first; a register that holds an object next.
  if (HoldsNoReference(out) && HoldsNoReference(value)) {
    out.AssignInline(value);
    return true;
  }
  if (out.Type() == tRXSVariant::kObject) return ReadOverObject(value, out);
  // The copy is taken before the register's value is let go of, which may hold the holder.
  out.AssignInline(value);
  return true;
}

}  // namespace

RXS_HOT_CODE bool ReadMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip) {
  return ReadMemberInPlaceInto(base, constants, ip, ip[1]);
}

RXS_HOT_CODE bool ReadMemberInPlaceInto(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip, int32_t outWord) {
  // A class instance's member its name record names among its bucket's first links (p.key,
  // p.next, a method's own members): read here as the general read below reads it, with none of
  // its set-up.
  const tRXSVariant &target = RegisterAt(base, ip[2]);
  if (target.Type() != tRXSVariant::kObject) return ReadAnyMemberInPlace(base, constants, ip, outWord);
  iRXSDispatch2 *o = target.Object();
  if (!o) return ReadAnyMemberInPlace(base, constants, ip, outWord);
  const std::type_info *type = &typeid(*o);
  // A method's own members come through its this-proxy: the instance it reads first is the
  // holder, as PlainMemberHolder takes it. Tested second: an instance in a register is the
  // commoner holder.
  if (type != &typeid(tRXSClassInstance)) {
    if (type == &typeid(tRXSObjectProxy)) {
      o = static_cast<tRXSObjectProxy *>(o)->GetFirstObject();
      type = o ? &typeid(*o) : nullptr;
    } else if (type == &typeid(tRXSArrayObject)) {
      // An Array in the register (`a.count` in a loop's test): what the general read below
      // comes to for it, without its look at member holders an Array is not.
      tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[3]));
      return name && ReadCountOfArrayInPlace(static_cast<tRXSArrayObject *>(o), name, RegisterAt(base, outWord));
    }
  }
  if (type == &typeid(tRXSClassInstance)) {
    auto *instance = static_cast<tRXSClassInstance *>(o);
    tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[3]));
    if (const tRXSCustomObject::Member *m =
            name && !instance->IsInvalidated() ? instance->HeadMemberOf(name) : nullptr)
      return ReadFoundMember(m->Value, RegisterAt(base, outWord));
  }
  return ReadAnyMemberInPlace(base, constants, ip, outWord);
}

RXS_HOT_CODE __attribute__((noinline)) bool ReadFoundMemberInPlace(const tRXSVariant &value, tRXSVariant &out) {
  return ReadFoundMember(value, out);
}

RXS_HOT_CODE __attribute__((noinline)) bool ReadArrayMemberInPlace(tRXSArrayObject &array, const tRXSVariant &name,
                                                                  tRXSVariant &out) {
  tRXSVariantString *record = NameRecordOf(name);
  return record && ReadCountOfArrayInPlace(&array, record, out);
}

namespace {

RXS_HOT_CODE RXS_INLINE_CALLEES bool ReadAnyMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip,
                                              int32_t outWord) {
  tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[3]));
  const tRXSVariant &target = RegisterAt(base, ip[2]);
  tRXSCustomObject *holder = name ? PlainMemberHolder(target) : nullptr;
  if (!holder) [[unlikely]] return name && ReadArrayCountInPlace(target, name, RegisterAt(base, outWord));
  const tRXSVariant *value = holder->MemberValueOf(name);
  if (!value) return false;
  tRXSVariant &out = RegisterAt(base, outWord);
  if (value->Type() == tRXSVariant::kObject && value->Object()) return CopySelfReadingObject(*value, out);
  if (out.Type() == tRXSVariant::kObject) return ReadOverObject(*value, out);
  // Assign copies the value before it lets go of the register's, which may hold the holder.
  out.Assign(*value);
  return true;
}

}  // namespace

RXS_HOT_CODE const tRXSVariant *HeadMemberValueInPlace(const tRXSVariant *base, const tRXSVariant *constants,
                                                    const int32_t *ip) {
  const tRXSVariant &target = RegisterAt(base, ip[2]);
  iRXSDispatch2 *o = target.Type() == tRXSVariant::kObject ? target.Object() : nullptr;
  if (!o) return nullptr;
  const std::type_info *type = &typeid(*o);
  if (type == &typeid(tRXSObjectProxy)) {
    o = static_cast<tRXSObjectProxy *>(o)->GetFirstObject();
    type = o ? &typeid(*o) : nullptr;
  }
  if (type != &typeid(tRXSClassInstance)) return nullptr;
  auto *instance = static_cast<tRXSClassInstance *>(o);
  tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[3]));
  const tRXSCustomObject::Member *m = name && !instance->IsInvalidated() ? instance->HeadMemberOf(name) : nullptr;
  return m ? &m->Value : nullptr;
}

namespace {

// MemberValueInPlace's search for anything its head look-up does not find: out of line, so
// that the look-up keeps no registers of its own to save.
__attribute__((noinline)) const tRXSVariant *AnyMemberValueInPlace(tRXSVariant *base, const tRXSVariant *constants,
                                                                 const int32_t *ip) {
  tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[3]));
  tRXSCustomObject *holder = name ? PlainMemberHolder(RegisterAt(base, ip[2])) : nullptr;
  return holder ? holder->MemberValueOf(name) : nullptr;
}

}  // namespace

RXS_HOT_CODE const tRXSVariant *MemberValueInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip) {
  // A method's own member through its this-proxy (size, items) or an instance's in a register,
  // named by its record among its bucket's first links: the member MemberValueOf finds.
  const tRXSVariant &target = RegisterAt(base, ip[2]);
  iRXSDispatch2 *o = target.Type() == tRXSVariant::kObject ? target.Object() : nullptr;
  const std::type_info *type = o ? &typeid(*o) : nullptr;
  if (type == &typeid(tRXSObjectProxy)) {
    o = static_cast<tRXSObjectProxy *>(o)->GetFirstObject();
    type = o ? &typeid(*o) : nullptr;
  }
  if (type == &typeid(tRXSClassInstance)) {
    auto *instance = static_cast<tRXSClassInstance *>(o);
    tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[3]));
    if (const tRXSCustomObject::Member *m =
            name && !instance->IsInvalidated() ? instance->HeadMemberOf(name) : nullptr) [[likely]]
      return &m->Value;
  }
  return AnyMemberValueInPlace(base, constants, ip);
}

namespace {

// The null object with no context, as a test against null leaves it: no count held.
inline bool IsNullObject(const tRXSVariant &v) {
  return v.Type() == tRXSVariant::kObject && !v.Object() && !v.Context();
}

// ReadMemberArrayElement's two reads where the member read's register is dead and holds no
// count: the element read from the Array where the member holds it, with the Array's this as
// the register would have given it. False, with nothing written, where the element read would
// be left to the gpi.
RXS_HOT_CODE bool ReadElementOfHeldArray(tRXSVariant *base, tRXSArrayObject &array, const tRXSVariant &value,
                                         const int32_t *ip) {
  const tRXSVariant &key = RegisterAt(base, ip[7]);
  if (key.Type() != tRXSVariant::kInteger) return false;
  const tRXSVariant *element = array.ElementInside(int32_t(key.Integer()), EffectiveThisOf(base, value));
  if (!element) return false;
  tRXSVariant &out = RegisterAt(base, ip[5]);
  if (element->Type() == tRXSVariant::kObject) {
    if (!SelfReadingObject(*element)) return false;
    if (out.Type() == tRXSVariant::kObject && !HoldsSameObject(out, *element) && !LetGoOfKnownObject(out)) return false;
    return CopySelfReadingObject(*element, out);
  }
  // The register may hold the Array itself, whose counts there are not its last (the member
  // holds it), or an instance read the round before.
  if (out.Type() == tRXSVariant::kObject && !LetGoOfKnownObject(out)) return false;
  out.Assign(*element);
  return true;
}

// The member's Array and its this counted into a register that holds no object.
inline void HoldArrayIn(tRXSVariant &held, tRXSArrayObject *array, const tRXSVariant &value) {
  iRXSDispatch2 *context = value.Context();
  array->AddRef();
  if (context == array) array->AddRef();
  else if (context) context->AddRef();
  held.AdoptObject(array, context);
}

}  // namespace

namespace {

// An object a register holds let go of where that runs nothing: first the instance or Array a
// loop's temporary held the round before, in line. False, with nothing changed, for the rest.
RXS_HOT_CODE __attribute__((always_inline)) inline bool ForgetObjectInline(tRXSVariant &r) {
  return ForgetInstanceOrArrayInline(r) || LetGoOfKnownObject(r);
}

}  // namespace

RXS_HOT_CODE bool ReadOwnObjectElement(const tRXSVariant &element, tRXSVariant &out) {
  tRXSCustomObject *object = ArrayOrInstanceAsItself(element);
  if (!object) return false;
  if (HoldsSameObject(out, element)) return true;
  if (out.Type() == tRXSVariant::kObject ? !ForgetObjectInline(out) : !HoldsNoReference(out)) return false;
  object->AddRef();
  object->AddRef();
  out.AdoptObject(object, object);
  return true;
}

RXS_HOT_CODE RXS_INLINE_CALLEES int32_t ReadMemberArrayElement(tRXSVariant *base, const tRXSVariant &value, const int32_t *ip) {
  tRXSArrayObject *array = AsArrayObject(value);
  if (!array) return 0;
  // The member read: the Array into its register, counted inline. A register that holds a
  // reference would let go of it, which may run script: the read then runs on its own.
  tRXSVariant &held = RegisterAt(base, ip[1]);
  if (!HoldsSameObject(held, value)) {
    const tRXSVariant::Tag tag = held.Type();
    if (tag == tRXSVariant::kObject || tag == tRXSVariant::kString || tag == tRXSVariant::kOctet) return 0;
    HoldArrayIn(held, array, value);
  }
  // The element read from that register, as ReadArrayElementInPlace reads it, where nothing it
  // lets go of can run script (so no error can stand at the member read's place); else the
  // element read runs on its own.
  const tRXSVariant &key = RegisterAt(base, ip[7]);
  if (key.Type() != tRXSVariant::kInteger) return 4;
  const tRXSVariant *element = array->ElementInside(int32_t(key.Integer()), EffectiveThisOf(base, held));
  if (!element) return 4;
  tRXSVariant &out = RegisterAt(base, ip[5]);
  if (element->Type() == tRXSVariant::kObject) {
    // An element that reads as itself (an Array of instances), over a register whose object's
    // counts are not its last (the element read the round before, as a rule).
    if (!SelfReadingObject(*element)) return 4;
    if (out.Type() == tRXSVariant::kObject && !HoldsSameObject(out, *element) && !LetGoOfKnownObject(out)) return 4;
    return CopySelfReadingObject(*element, out) ? 8 : 4;
  }
  if (HoldsSameObject(out, held)) {
    array->ReleaseUnlessLast(held.Context() ? 2 : 1);
    out.ForgetObject();
  } else if (out.Type() == tRXSVariant::kObject && !LetGoOfKnownObject(out)) {
    return 4;
  }
  // What the register may still hold is a text or octets, which go without running anything.
  out.Assign(*element);
  return 8;
}

RXS_HOT_CODE RXS_INLINE_CALLEES int32_t ReadMemberArrayElementOverDead(tRXSVariant *base, const tRXSVariant &value, const int32_t *ip) {
  // The dead register lets go of what it holds here, as the member read would (an instance or
  // Array whose counts there are not its last runs nothing), and the Array is not counted into
  // it. Where the element read is left to the gpi, the Array is counted in as before.
  tRXSArrayObject *array = AsArrayObject(value);
  tRXSVariant &held = RegisterAt(base, ip[1]);
  // First an instance of an Array of them held as itself (var p = board[i]), counted straight
  // into the element's register.
  if (const tRXSVariant &key = RegisterAt(base, ip[7]);
      array && value.Context() == array && key.Type() == tRXSVariant::kInteger) [[likely]] {
    const tRXSVariant *element = array->OwnElementInside(int32_t(key.Integer()));
    if (element && element->Type() == tRXSVariant::kObject && (HoldsSameObject(held, value) || LetGoOfDeadRegister(held)) &&
        ReadOwnObjectElement(*element, RegisterAt(base, ip[5])))
      return 8;
  }
  if (array && !HoldsSameObject(held, value) && (HoldsNoReference(held) || IsNullObject(held) || LetGoOfKnownObject(held)) &&
      ReadElementOfHeldArray(base, *array, value, ip))
    return 8;
  return ReadMemberArrayElement(base, value, ip);
}

// ReadMemberElementIntoVariable's whole read, its first cases again among the rest.
RXS_HOT_CODE __attribute__((noinline)) int32_t ReadMemberElementIntoVariableFully(tRXSVariant *base,
                                                                                   const tRXSVariant &value,
                                                                                   const int32_t *ip) {
  // A count in the element's temporary would live on past the read: the steps let go of it there.
  tRXSVariant &temporary = RegisterAt(base, ip[5]);
  if (!HoldsNoReference(temporary) && !IsNullObject(temporary)) return 0;
  tRXSArrayObject *array = AsArrayObject(value);
  const tRXSVariant &key = RegisterAt(base, ip[7]);
  if (!array || value.Context() != array || key.Type() != tRXSVariant::kInteger) return 0;
  const tRXSVariant *element = array->OwnElementInside(int32_t(key.Integer()));
  if (!element) return 0;
  tRXSVariant &held = RegisterAt(base, ip[1]), &out = RegisterAt(base, ip[9]);
  // First a number over a number, the member read's register holding no count.
  if (HoldsNoReference(*element) && HoldsNoReference(out) && (HoldsNoReference(held) || HoldsSameObject(held, value))) {
    out.AssignInline(*element);
    return 11;
  }
  if (!HoldsNoReference(held) && !HoldsSameObject(held, value) && !LetGoOfDeadRegister(held)) return 0;
  // Where letting go of what the variable holds may run something (its last count, as a ring's
  // slot read before it is replaced), the element goes into the temporary, which holds no
  // count, and the copy runs on its own.
  if (element->Type() == tRXSVariant::kObject) {
    tRXSCustomObject *object = ArrayOrInstanceAsItself(*element);
    if (!object) return 0;
    iRXSDispatch2 *self = element->Object();
    if (out.Type() == tRXSVariant::kObject && out.Object() == self && out.Context() == self) return 11;
    tRXSVariant &into = (out.Type() == tRXSVariant::kObject ? ForgetObjectInline(out) : HoldsNoReference(out)) ? out : temporary;
    object->AddRef();
    object->AddRef();
    into.AdoptObject(object, object);
    return &into == &out ? 11 : 8;
  }
  // A text let go of runs nothing, and Assign copies the element first.
  if (out.Type() == tRXSVariant::kObject && !ForgetObjectInline(out)) {
    temporary.Assign(*element);
    return 8;
  }
  out.Assign(*element);
  return 11;
}

// What a walk reads most, in a leaf that calls nothing: an element of an Array the member
// holds as itself, over a register of the member read's that holds no count or that Array, a
// number over a number or an instance or Array over the one the variable held the round before
// (or into the temporary, below); anything else takes the whole read.
RXS_HOT_CODE int32_t ReadMemberElementIntoVariable(tRXSVariant *base, const tRXSVariant &value, const int32_t *ip) {
  tRXSVariant &temporary = RegisterAt(base, ip[5]);
  const tRXSVariant &key = RegisterAt(base, ip[7]);
  iRXSDispatch2 *o = value.Object();
  if (HoldsNoReference(temporary) && value.Type() == tRXSVariant::kObject && o && value.Context() == o &&
      &typeid(*o) == &typeid(tRXSArrayObject) && key.Type() == tRXSVariant::kInteger) [[likely]] {
    auto *array = static_cast<tRXSArrayObject *>(o);
    const tRXSVariant &held = RegisterAt(base, ip[1]);
    if (HoldsNoReference(held) || (held.Type() == tRXSVariant::kObject && held.Object() == o && held.Context() == o)) {
      if (const tRXSVariant *element = array->KeepsOwnPart() ? array->OwnElementInside(int32_t(key.Integer())) : nullptr) {
        tRXSVariant &out = RegisterAt(base, ip[9]);
        if (HoldsNoReference(*element) && HoldsNoReference(out)) {
          out.AssignInline(*element);
          return 11;
        }
        if (MoveOwnObjectOverOwnObject(*element, out)) return 11;
        // Over a number, or into the temporary where letting go of what the variable holds may
        // run something (its last count, as a ring's slot read before it is replaced) or is any
        // other value: the copy then runs on its own.
        if (tRXSCustomObject *object = ArrayOrInstanceAsItself(*element)) {
          tRXSVariant &into = HoldsNoReference(out) ? out : temporary;
          object->AddRef();
          object->AddRef();
          into.AdoptObject(object, object);
          return &into == &out ? 11 : 8;
        }
      }
    }
  }
  return ReadMemberElementIntoVariableFully(base, value, ip);
}

RXS_HOT_CODE bool LetGoOfDeadRegister(tRXSVariant &r) {
  // The instance or Array a loop's temporary held the round before goes in line first.
  return HoldsNoReference(r) || (r.Type() == tRXSVariant::kObject && ForgetInstanceOrArrayInline(r)) ||
         LetGoOfKnownObject(r);
}

RXS_HOT_CODE int32_t ReadElementMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const tRXSVariant &element,
                                              const int32_t *ip) {
  iRXSDispatch2 *o = element.Object(), *context = element.Context();
  if (element.Type() != tRXSVariant::kObject || !o || &typeid(*o) != &typeid(tRXSClassInstance) ||
      (context && context != o))
    return 0;
  auto *instance = static_cast<tRXSClassInstance *>(o);
  // The member as ReadMemberInPlace finds it, looked for before anything is written: letting go
  // of counts that are not the last moves nothing.
  tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[7]));
  const tRXSCustomObject::Member *m = name && !instance->IsInvalidated() ? instance->HeadMemberOf(name) : nullptr;
  const tRXSVariant *value = m && m->Value.Type() != tRXSVariant::kObject ? &m->Value : nullptr;
  tRXSVariant &held = RegisterAt(base, ip[1]), &out = RegisterAt(base, ip[5]);
  // The element read, as the in-place read leaves the register (texts and octets there go by
  // the read's own path); then the member read from the instance in hand, over a value whose
  // letting go runs nothing (the instance's count in %t, where %o is %t: the Array holds it).
  if (!HoldsSameObject(held, element)) {
    if (held.Type() == tRXSVariant::kObject ? !ForgetObjectInline(held) : !HoldsNoReference(held)) return 0;
    instance->AddRef();
    if (context) instance->AddRef();
    held.AdoptObject(instance, context);
  }
  if (!value || (out.Type() == tRXSVariant::kObject && !ForgetObjectInline(out))) return 4;
  if (HoldsNoReference(out) && HoldsNoReference(*value)) out.AssignInline(*value);
  else out.Assign(*value);
  return 8;
}

RXS_HOT_CODE RXS_INLINE_CALLEES bool StoreOverArraySlot(tRXSArrayObject &array, tRXSVariant &slot, const tRXSVariant &stored,
                                                        iRXSDispatch2 *objthis) {
  if (slot.Type() != tRXSVariant::kObject) {
    array.WriteScalarSlot(&slot, stored, objthis);
    return true;
  }
  iRXSDispatch2 *holder = objthis ? objthis : &array;
  if (tRXSArrayObject::MoveInstanceCounts(slot, stored, holder)) return true;
  // A number or void over an instance whose counts there are not its last (a heap's slot
  // cleared as it shrinks).
  if (HoldsNoReference(stored) && tRXSArrayObject::CountsInstanceItself(slot, holder) &&
      static_cast<tRXSCustomObject *>(slot.Object())->ReleaseUnlessLast(slot.Context() ? 2 : 1)) {
    slot.ForgetObject();
    slot.AssignInline(stored);
    return true;
  }
  return false;
}

RXS_HOT_CODE RXS_INLINE_CALLEES int32_t WriteMemberArrayElement(tRXSVariant *base, const tRXSVariant &value, const int32_t *ip,
                                                                 bool heldDead) {
  tRXSArrayObject *array = AsArrayObject(value);
  if (!array) return 0;
  tRXSVariant &held = RegisterAt(base, ip[1]);
  if (!HoldsSameObject(held, value)) {
    if (heldDead) {
      // What the register holds goes as the member read would let go of it, where that runs
      // nothing; the Array stays where the member holds it.
      if (!LetGoOfDeadRegister(held)) return 0;
    } else {
      if (!HoldsNoReference(held)) return 0;
      HoldArrayIn(held, array, value);
    }
  }
  // Anything that would grow the Array or let go of an element's last count (a finalizer may
  // run script, whose error must stand at the store) is left to the member read and the store
  // one by one: the member read then finds the register as it left it.
  const tRXSVariant &key = RegisterAt(base, ip[6]);
  if (key.Type() != tRXSVariant::kInteger) return 0;
  iRXSDispatch2 *objthis = EffectiveThisOf(base, value);
  tRXSVariant *slot = array->ElementInside(int32_t(key.Integer()), objthis);
  return slot && StoreOverArraySlot(*array, *slot, RegisterAt(base, ip[7]), objthis) ? 8 : 0;
}

RXS_HOT_CODE bool ReadGlobalObjectInPlace(const tRXSVariant &value, tRXSVariant &out) {
  return value.Type() == tRXSVariant::kObject && value.Object() && CopySelfReadingObject(value, out);
}

RXS_HOT_CODE const tRXSVariant *MemberValueByName(const tRXSVariant &holder, const tRXSVariant &name, iRXSDispatch2 *&boundTo) {
  tRXSVariantString *record = NameRecordOf(name);
  tRXSCustomObject *o = record ? PlainMemberHolder(holder) : nullptr;
  boundTo = nullptr;
  if (!o) return nullptr;
  // A member of the instance's class list found by that name before: no search of the list.
  if (const tRXSVariant *listed = o->HintedCallable(record, boundTo)) [[likely]] return listed;
  return o->CallableMemberNoting(record, boundTo);
}

RXS_INLINE_CALLEES tRXSVariant *ScalarMember(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip) {
  tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[3]));
  tRXSCustomObject *holder = name ? PlainMemberHolder(RegisterAt(base, ip[2])) : nullptr;
  tRXSVariant *value = holder ? holder->MemberValueOf(name) : nullptr;
  return value && value->Type() != tRXSVariant::kObject ? value : nullptr;
}

namespace {

// An object value stored by name into a member of `holder` that is there and holds no property
// (nothing, a number or text, or an object that reads as itself), neither value bound to the
// holder (whose count on itself SetMember keeps apart): false, with nothing changed, for any
// other, which SetMember takes.
__attribute__((noinline)) bool StoreObjectMember(tRXSCustomObject &holder, tRXSVariantString *name,
                                                 const tRXSVariant &value) {
  tRXSCustomObject::Member *m = holder.MemberOf(name);
  if (!m || value.Context() == &holder) return false;
  const tRXSVariant &old = m->Value;
  if (old.Type() == tRXSVariant::kObject && (old.Context() == &holder || !ReadsAsItself(old))) return false;
  holder.StoreObjectInto(m, value);
  return true;
}

}  // namespace

bool WriteEnsuredMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip) {
  tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[2]));
  tRXSCustomObject *holder = name ? PlainMemberHolder(RegisterAt(base, ip[1])) : nullptr;
  if (!holder) return false;
  // An object into a member that is there, as the store without the flag makes it; a member not
  // there is made by the object's own store.
  const tRXSVariant &value = RegisterAt(base, ip[3]);
  if (value.Type() == tRXSVariant::kObject) return StoreObjectMember(*holder, name, value);
  return holder->StorePlainEnsured(name, value);
}

RXS_INLINE_CALLEES bool WriteMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip) {
  tRXSVariantString *name = NameRecordOf(RegisterAt(constants, ip[2]));
  tRXSCustomObject *holder = name ? PlainMemberHolder(RegisterAt(base, ip[1])) : nullptr;
  if (!holder) return false;
  const tRXSVariant &value = RegisterAt(base, ip[3]);
  if (value.Type() == tRXSVariant::kObject) return StoreObjectMember(*holder, name, value);
  return holder->StorePlainMember(name, value);
}

#undef RXS_INLINE_CALLEES

void RunGetByKey(tRXSMachineRun &r) { RunGetByKeyWithFlags(r, OpcodeInfo(r.Ip[0]).memberFlags); }

namespace {

// The object whose member table a read by a text key may read itself: a Dictionary (its own
// read differs only where the member is not there), or what a read by name reads in place.
tRXSCustomObject *KeyedMemberHolder(const tRXSVariant &target) {
  iRXSDispatch2 *o = target.Object();
  if (target.Type() == tRXSVariant::kObject && o && typeid(*o) == typeid(tRXSDictionaryObject))
    return static_cast<tRXSDictionaryObject *>(o);
  return PlainMemberHolder(target);
}

// A read by a text key (d[name]) of a member that is there and holds no property, as the
// object's own read gives it; the key's record keeps the hash, as a name constant's does, so
// a key read again is not hashed again. False, with nothing written, for anything else.
bool ReadKeyedMemberInPlace(tRXSMachineRun &r) {
  tRXSVariantString *name = NameRecordOf(r.R(3));
  tRXSCustomObject *holder = name ? KeyedMemberHolder(r.R(2)) : nullptr;
  return holder && ReadKeyedMemberInto(*holder, name, r.R(1));
}

}  // namespace

void RunGetByKeyWithFlags(tRXSMachineRun &r, uint32_t flags) {
  if (ReadKeyedMemberInPlace(r)) {
    r.Ip += 4;
    return;
  }
  const tRXSVariant &target = r.R(2);
  const tRXSVariant key(r.R(3));
  tRXSVariant out;
  if (target.Type() == tRXSVariant::kObject) {
    // No hold: the value lands in `out` first, so no register of this frame changes while the
    // object runs, and the target register keeps it alive.
    iRXSDispatch2 *o = RequireObject(target);
    iRXSDispatch2 *objthis = r.EffectiveThis(target);
    if (key.Type() == tRXSVariant::kInteger) {
      int32_t hr = o->PropGetByNum(flags, int32_t(key.Integer()), &out, objthis);
      if (hr < 0) ThrowFromErrorCode(hr, KeyText(key.Integer()).c_str());
    } else {
      tRXSString name = KeyName(key);
      ThrowFromErrorCode(o->PropGet(flags, name.c_str(), nullptr, &out, objthis), name.c_str());
    }
  } else {
    GetValueMember(out, target, key);
  }
  r.R(1) = out;
  r.Ip += 4;
}

void RunSetByKey(tRXSMachineRun &r) {
  const uint32_t flags = OpcodeInfo(r.Ip[0]).memberFlags;
  const tRXSVariant &target = r.R(1);
  const tRXSVariant key(r.R(2));
  if (target.Type() == tRXSVariant::kObject) {
    // No hold: a store writes no register, so the target register keeps the object alive.
    iRXSDispatch2 *o = RequireObject(target);
    iRXSDispatch2 *objthis = r.EffectiveThis(target);
    tRXSVariant value(r.R(3));
    if (key.Type() == tRXSVariant::kInteger) {
      int32_t hr = o->PropSetByNum(flags, int32_t(key.Integer()), &value, objthis);
      if (hr < 0) ThrowFromErrorCode(hr, KeyText(key.Integer()).c_str());
    } else {
      tRXSString name = KeyName(key);
      tRXSVariantString *record = name.Detach();
      tRXSString owner = tRXSString::Adopt(record);
      ThrowFromErrorCode(StoreMember(o, flags, record, owner.c_str(), nullptr, &value, objthis), owner.c_str());
    }
  } else {
    SetValueMember(target, key);
  }
  r.Ip += 4;
}

void RunGetProperty(tRXSMachineRun &r) {
  const tRXSVariant &property = r.R(2);
  iRXSDispatch2 *o = RequireObject(property);
  tHold hold(property);
  tRXSVariant out;
  ThrowFromErrorCode(o->PropGet(0, nullptr, nullptr, &out, hold.EffectiveThis(r)));
  r.R(1) = out;
  r.Ip += 3;
}

void RunSetProperty(tRXSMachineRun &r) {
  const tRXSVariant &property = r.R(1);
  iRXSDispatch2 *o = RequireObject(property);
  tHold hold(property);
  tRXSVariant value(r.R(2));
  ThrowFromErrorCode(o->PropSet(0, nullptr, nullptr, &value, hold.EffectiveThis(r)));
  r.Ip += 3;
}

void RunDelete(tRXSMachineRun &r) {
  const tRXSVariant &target = r.R(2);
  iRXSDispatch2 *o = RequireObject(target);
  tHold hold(target);
  int32_t hr;
  if (r.Ip[0] == VM_DELD) {
    const tRXSVariantString &name = NameConstant(r.K(3));
    hr = o->DeleteMember(0, name.Text(), HintOf(name), hold.EffectiveThis(r));
  } else {
    tRXSString name = KeyName(r.R(3));
    hr = o->DeleteMember(0, name.c_str(), nullptr, hold.EffectiveThis(r));
  }
  if (r.Ip[1]) r.R(1).SetInteger(hr >= 0 ? 1 : 0);
  r.Ip += 4;
}

void RunTypeOfMember(tRXSMachineRun &r) {
  constexpr uint32_t kMustExist = 0x400;
  const bool byName = r.Ip[0] == VM_TYPEOFD;
  const tRXSVariant &target = r.R(2);
  tRXSVariant out;
  auto typeName = [](tRXSVariant &v) { v.SetStringRecord(TypeNameOf(v).Detach()); };
  if (target.Type() == tRXSVariant::kObject) {
    iRXSDispatch2 *o = RequireObject(target);
    tHold hold(target);
    iRXSDispatch2 *objthis = hold.EffectiveThis(r);
    const tRXSVariant key(byName ? r.K(3) : r.R(3));
    if (byName || key.Type() == tRXSVariant::kInteger) {
      int32_t hr;
      std::u16string shown;
      if (byName) {
        const tRXSVariantString &name = NameConstant(key);
        shown = name.Text();
        hr = o->PropGet(kMustExist, name.Text(), HintOf(name), &out, objthis);
      } else {
        shown = KeyText(key.Integer());
        hr = o->PropGetByNum(kMustExist, int32_t(key.Integer()), &out, objthis);
      }
      if (hr == Ok) typeName(out);
      else if (hr == MemberNotFound) out.SetString(u"undefined");
      else if (hr < 0) ThrowFromErrorCode(hr, shown.c_str());
    } else {
      tRXSString name = KeyName(key);
      if (o->PropGet(kMustExist, name.c_str(), nullptr, &out, objthis) == Ok) typeName(out);
      else out.SetString(u"undefined");
    }
  } else {
    GetValueMember(out, target, byName ? r.K(3) : r.R(3));
    typeName(out);
  }
  r.R(1) = out;
  r.Ip += 4;
}

namespace {

// An operation on a member reached by a text key (counts[word] += 1) of a Dictionary or of what
// a read by name reads in place, where the member and the operand hold no object: done as the
// object's own Operation does it, on the member found by the key's record (which keeps the
// hash, so a key used again is not hashed again). A result into the holder's own register
// needs the handler's hold. False, with nothing done, for anything else.
bool OperateOnKeyedMember(tRXSMachineRun &r, uint32_t code, bool unary) {
  tRXSVariantString *name = NameRecordOf(r.R(3));
  tRXSCustomObject *holder = name ? KeyedMemberHolder(r.R(2)) : nullptr;
  if (!holder) return false;
  tRXSVariant *result = r.Ip[1] ? &r.R(1) : nullptr;
  if (result == &r.R(2)) return false;
  return holder->OperatePlainMember(code, name, result, unary ? nullptr : &r.R(4));
}

}  // namespace

void RunMemberOperator(tRXSMachineRun &r, uint32_t code) {
  const int32_t op = r.Ip[0];
  const int32_t form = (op - 18) % 4;  // the families start at 18, four forms each
  const bool unary = code == 15 || code == 16;
  if (form == kFamilyByKey && OperateOnKeyedMember(r, code, unary)) {
    r.Ip += unary ? 4 : 5;
    return;
  }
  tRXSVariant *result = r.Ip[1] ? &r.R(1) : nullptr;
  const tRXSVariant &target = r.R(2);
  iRXSDispatch2 *o = RequireObject(target);
  tHold hold(target);
  iRXSDispatch2 *objthis = hold.EffectiveThis(r);
  tRXSVariant out;
  tRXSVariant *slot = result ? &out : nullptr;
  int32_t words;
  if (form == kFamilyProperty) {
    tRXSVariant operand;
    if (!unary) operand = r.R(3);
    ThrowFromErrorCode(o->Operation(code, nullptr, nullptr, slot, unary ? nullptr : &operand, objthis));
    words = unary ? 3 : 4;
  } else {
    tRXSVariant operand;
    if (!unary) operand = r.R(4);
    const tRXSVariant *param = unary ? nullptr : &operand;
    if (form == kFamilyByName) {
      const tRXSVariantString &name = NameConstant(r.K(3));
      ThrowFromErrorCode(o->Operation(code, name.Text(), HintOf(name), slot, param, objthis), name.Text());
    } else {
      const tRXSVariant key(r.R(3));
      if (key.Type() == tRXSVariant::kInteger) {
        int32_t hr = o->OperationByNum(code, int32_t(key.Integer()), slot, param, objthis);
        if (hr < 0) ThrowFromErrorCode(hr, KeyText(key.Integer()).c_str());
      } else {
        tRXSString name = KeyName(key);
        ThrowFromErrorCode(o->Operation(code, name.c_str(), nullptr, slot, param, objthis), name.c_str());
      }
    }
    words = unary ? 4 : 5;
  }
  if (result) *result = out;
  r.Ip += words;
}

}  // namespace RXS

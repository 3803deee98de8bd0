/*
 * Implements the script Array: the native methods behind its members, the access to elements by
 * number or by name, and the class that registers them. Elements live in the Items vector of a
 * native part, which most entries fetch first and report NativeClassCrash without. An element
 * whose context is the Array itself does not count as a reference to it, so each store is followed
 * by UncountSelfClosure and each removal preceded by RecountSelfClosure. Dropped objects are let
 * go of only after Items is consistent, since their finalizers may run script that uses the same
 * Array.
 */
#include "rxs2/classes/rxs_array.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "rxs2/classes/rxs_array_forms.h"
#include "rxs2/classes/rxs_array_sort.h"
#include "rxs2/classes/rxs_class_limits.h"
#include "rxs2/classes/rxs_octet_pack.h"
#include "rxs2/classes/rxs_private_classes.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

// Stays -1 until a tRXSArrayClass has been built; until then GetArrayNI finds no native part in
// any object.
std::atomic<int32_t> ArrayClassID{-1};

namespace {

// With this flag an index outside the Array is MemberNotFound; without it a read gives void and a
// write grows the Array.
constexpr uint32_t kMemberMustExist = 0x400;

// Space, and the control characters 9 to 13, tab to carriage return.
bool IsBlank(char16_t c) { return c == 32 || (c >= 9 && c <= 13); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int32_t Count(const tRXSArrayNI *ni) { return static_cast<int32_t>(ni->Items.size()); }

// Holds the object parts of dropped elements until the Array is consistent again, so a
// finalizer run by their release sees the Array as it ends up.
class tDeferredReleases {
 public:
  // Adds references of its own because the element still holds its pair and will release it when
  // it is cleared or erased; that release is then not the last one.
  void Keep(const tRXSVariant &v) {
    if (v.Type() != tRXSVariant::kObject) return;
    if (v.Object()) {
      v.Object()->AddRef();
      held_.push_back(v.Object());
    }
    if (v.Context()) {
      v.Context()->AddRef();
      held_.push_back(v.Context());
    }
  }
  // Takes over the references of an object value, which becomes void.
  void Take(tRXSVariant &v) {
    if (v.Type() != tRXSVariant::kObject) return;
    // Makes room for both pointers before either is moved, so neither push_back can fail with the
    // value half taken over. With 7 of 8 places used, one free place is too few and the capacity
    // becomes 16.
    if (held_.capacity() - held_.size() < 2) held_.reserve(held_.empty() ? 8 : held_.capacity() * 2);
    if (v.Object()) held_.push_back(v.Object());
    if (v.Context()) held_.push_back(v.Context());
    v.ForgetObject();
  }
  // These may be the last references: each is let go of, and the first finalizer error goes
  // on to the operation.
  ~tDeferredReleases() noexcept(false) {
    std::exception_ptr error;
    for (iRXSDispatch2 *o : held_) ReleaseKeepingError(o, error);
    // Thrown only when no other exception is under way, since a second one leaving a destructor
    // during unwinding would end the process.
    if (error && std::uncaught_exceptions() == 0) std::rethrow_exception(error);
  }

 private:
  std::vector<iRXSDispatch2 *> held_;
};

int32_t Int32Of(const tRXSVariant &v) { return static_cast<int32_t>(v.AsInteger()); }

// A member's this must carry an Array native part.
#define RXS_ARRAY_THIS                                 \
  tRXSArrayNI *ni = objthis ? GetArrayNI(objthis) : nullptr; \
  if (!ni) return NativeClassCrash

int32_t ArrayConstructor(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  int32_t code = ni->Construct(numparams, params, objthis);
  // Positive codes are folded into Ok; only failures pass through.
  return code < 0 ? code : Ok;
}

int32_t ArrayClear(tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  tRXSArrayObject::Clear(objthis, ni);
  return Ok;
}

int32_t ArrayErase(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  if (numparams < 1) return BadParamCount;
  tRXSArrayObject::Erase(objthis, ni, Int32Of(*params[0]));
  return Ok;
}

int32_t ArrayRemove(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  if (numparams < 1) return BadParamCount;
  // Without a second argument every match goes; a false one stops the search at the first match.
  bool all = numparams < 2 || params[1]->AsBoolean();
  tRXSVariant value(*params[0]);
  std::vector<int32_t> found;
  for (int32_t i = 0; i < Count(ni); ++i) {
    if (!tRXSVariant::StrictEquals(value, ni->Items[size_t(i)])) continue;
    found.push_back(i);
    if (!all) break;
  }
  {
    // The scope ends before the result is set, so finalizers run after the erasing, and an error
    // from one of them leaves the result unwritten.
    tDeferredReleases releases;
    for (int32_t i : found) {
      tRXSVariant &e = ni->Items[size_t(i)];
      if (e.Type() != tRXSVariant::kObject) continue;
      // Must come before Clear, which releases the context reference that was not being counted.
      tRXSArrayObject::RecountSelfClosure(objthis, e);
      releases.Keep(e);
      e.Clear();
    }
    // Goes from the highest index down so that the remaining indexes stay right: with matches at 1
    // and 3, erasing 1 first would move the other match to 2.
    for (size_t k = found.size(); k-- > 0;) ni->Items.erase(ni->Items.begin() + found[k]);
  }
  if (result) result->SetInteger(int64_t(found.size()));
  return Ok;
}

int32_t ArrayInsert(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  if (numparams < 2) return BadParamCount;
  tRXSArrayObject::Insert(objthis, ni, params + 1, 1, Int32Of(*params[0]));
  return Ok;
}

int32_t ArrayAdd(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  if (numparams < 1) return BadParamCount;
  tRXSArrayObject::Add(objthis, ni, *params[0]);
  // Gives the new element's index, whereas push gives the new count: on an Array of three, add
  // answers 3 and push answers 4.
  if (result) result->SetInteger(int64_t(Count(ni) - 1));
  return Ok;
}

int32_t ArrayPush(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  // The count is itself a valid insert position, so this appends; with no arguments nothing is
  // added and the present count is answered.
  tRXSArrayObject::Insert(objthis, ni, params, numparams, Count(ni));
  if (result) result->SetInteger(int64_t(ni->Items.size()));
  return Ok;
}

int32_t ArrayUnshift(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  tRXSArrayObject::Insert(objthis, ni, params, numparams, 0);
  if (result) result->SetInteger(int64_t(ni->Items.size()));
  return Ok;
}

int32_t TakeEnd(tRXSVariant *result, iRXSDispatch2 *objthis, bool last) {
  RXS_ARRAY_THIS;
  // An empty Array answers void instead of the range error that Erase would throw.
  if (ni->Items.empty()) {
    if (result) result->Clear();
    return Ok;
  }
  int32_t index = last ? Count(ni) - 1 : 0;
  // Copied out first, because Erase destroys the element; the copy holds references of its own.
  if (result) *result = ni->Items[size_t(index)];
  tRXSArrayObject::Erase(objthis, ni, index);
  return Ok;
}

int32_t ArrayPop(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  return TakeEnd(result, objthis, true);
}

int32_t ArrayShift(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  return TakeEnd(result, objthis, false);
}

int32_t ArrayFind(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  if (numparams < 1) return BadParamCount;
  if (!result) return Ok;
  int32_t start = numparams >= 2 ? Int32Of(*params[1]) : 0;
  // A negative start counts from the end, and one that is still negative begins at 0. With five
  // elements -2 starts at 3, while -9 becomes -4 and then 0. A start past the end finds nothing
  // and gives -1.
  if (start < 0) start += Count(ni);
  if (start < 0) start = 0;
  tRXSVariant value(*params[0]);
  int64_t found = -1;
  for (int32_t i = start; i < Count(ni); ++i)
    if (tRXSVariant::StrictEquals(value, ni->Items[size_t(i)])) {
      found = i;
      break;
    }
  result->SetInteger(found);
  return Ok;
}

int32_t ArrayReverse(tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  size_t n = ni->Items.size();
  // Elements only change places within the same Array, so no reference count needs adjusting. With
  // an odd count the middle one stays put.
  for (size_t i = 0; i < n / 2; ++i) std::swap(ni->Items[i], ni->Items[n - 1 - i]);
  return Ok;
}

int32_t ArrayPack(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  if (numparams < 1) return BadParamCount;
  if (!result) return Ok;
  return PackArrayToOctet(params, numparams, ni->Items, result);
}

int32_t ArrayCountGet(tRXSVariant *result, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  if (result) result->SetInteger(int64_t(ni->Items.size()));
  return Ok;
}

int32_t ArrayCountSet(const tRXSVariant *param, iRXSDispatch2 *objthis) {
  RXS_ARRAY_THIS;
  if (!param) return InvalidParam;
  // A negative count turns into a large unsigned one, -1 into 4294967295, so it meets the same
  // upper limit as any other.
  uint32_t wanted = static_cast<uint32_t>(param->AsInteger());
  if (wanted > kMaxArrayElements) ThrowRangeError();
  if (wanted > ni->Items.size()) {
    // Growing fills the new places with void.
    ni->Items.resize(wanted);
    return Ok;
  }
  // Collects the objects of all elements cut off; their finalizers run on return, when the Array
  // already has its new size.
  tDeferredReleases releases;
  while (ni->Items.size() > wanted) {
    tRXSVariant &e = ni->Items.back();
    tRXSArrayObject::RecountSelfClosure(objthis, e);
    releases.Keep(e);
    ni->Items.pop_back();
  }
  return Ok;
}

int32_t MakeArrayClassId() {
  // The static runs the registration once, so every tRXSArrayClass built later shares the same id.
  static const int32_t id = RegisterNativeClassName(u"Array");
  return id;
}

}  // namespace

// Decides whether a member name means an element. Blanks may surround the number and a sign may
// precede it; a fraction is accepted and cut off, so " -12.5 " gives -12. "12a", ".5" and an empty
// name are not indexes, and `index` is then left alone.
bool ParseArrayIndex(const char16_t *name, int32_t &index) {
  if (!name) return false;
  const char16_t *p = name;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  while (IsBlank(*p)) ++p;
  if (!IsDigit(*p)) return false;
  uint32_t value = 0;
  bool inDigits = true;
  for (; IsDigit(*p) || *p == u'.'; ++p) {
    // After the first point, digits and further points are read over without effect: "1.2.3" gives
    // 1.
    if (*p == u'.') inDigits = false;
    // Unsigned arithmetic wraps instead of overflowing, so "4294967297" reads as 1.
    if (inDigits) value = value * 10u + uint32_t(*p - u'0');
  }
  while (IsBlank(*p)) ++p;
  if (*p) return false;
  // Negated while unsigned, which is defined for every value, including the one that becomes
  // -2147483648.
  index = static_cast<int32_t>(negative ? 0u - value : value);
  return true;
}

// Gives null for a null object, for one without an Array part and while no Array class exists. The
// cast relies on the id being used for tRXSArrayNI parts alone.
tRXSArrayNI *GetArrayNI(iRXSDispatch2 *object) {
  const int32_t id = ArrayClassID.load(std::memory_order_relaxed);
  if (!object || id < 0) return nullptr;
  iRXSNativeInstance *ni = nullptr;
  if (object->NativeInstanceSupport(2, id, &ni) < 0 || !ni) return nullptr;
  return static_cast<tRXSArrayNI *>(ni);
}

int32_t tRXSArrayNI::Construct(int32_t numparams, tRXSVariant **, iRXSDispatch2 *) {
  return numparams > 0 ? BadParamCount : Ok;
}

tRXSArrayObject::tRXSArrayObject() : tRXSCustomObject(3) {
  // Finalizing an Array never calls a script "finalize".
  CallNoFinalize();
}

// Called once a value has been stored, when the slot's copy has taken its reference to the
// context. Giving that reference back keeps an Array from holding itself alive through its own
// element. The caller needs a reference of its own on the array, so that this release is not the
// last.
void tRXSArrayObject::UncountSelfClosure(iRXSDispatch2 *array, const tRXSVariant &value) {
  if (value.Type() == tRXSVariant::kObject && value.Context() == array && array) array->Release();
}

// The counterpart for an element about to leave: once it is outside the Array, its release will
// drop a context reference, so that reference must exist again. Skipping this would release the
// Array once too often.
void tRXSArrayObject::RecountSelfClosure(iRXSDispatch2 *array, const tRXSVariant &value) {
  if (value.Type() == tRXSVariant::kObject && value.Context() == array && array) array->AddRef();
}

// Moves the references out of all elements before emptying the vector. The objects are released
// when `releases` goes out of scope, so a finalizer sees an empty Array.
void tRXSArrayObject::Clear(iRXSDispatch2 *array, tRXSArrayNI *ni) {
  tDeferredReleases releases;
  for (size_t i = 0; i < ni->Items.size(); ++i) {
    tRXSVariant &e = ni->Items[i];
    if (e.Type() == tRXSVariant::kObject) {
      RecountSelfClosure(array, e);
      releases.Take(e);
    } else {
      e.Clear();
    }
  }
  // Every element is void by now, so this releases no object.
  ni->Items.clear();
}

// A negative index counts from the end: with four elements -1 erases index 3, while -5 is still
// negative after the addition and throws the range error.
void tRXSArrayObject::Erase(iRXSDispatch2 *array, tRXSArrayNI *ni, int32_t index) {
  if (index < 0) index += Count(ni);
  if (index < 0 || index >= Count(ni)) ThrowRangeError();
  tDeferredReleases releases;
  tRXSVariant &e = ni->Items[size_t(index)];
  RecountSelfClosure(array, e);
  // Taken before the erase, so that removing the element never drops the last reference while the
  // vector is moving its contents.
  releases.Keep(e);
  ni->Items.erase(ni->Items.begin() + index);
}

void tRXSArrayObject::Insert(iRXSDispatch2 *array, tRXSArrayNI *ni, tRXSVariant *const *values, int32_t count,
                             int32_t position) {
  // Here too -1 means the last element, so the value goes in before it: with four elements the
  // position is 3. Unlike Erase, the count itself is allowed and appends.
  if (position < 0) position += Count(ni);
  if (position < 0 || position > Count(ni)) ThrowRangeError();
  // Comes after the position test, so even an empty insert reports a bad position.
  if (count <= 0) return;
  if (ni->Items.size() + size_t(count) > kMaxArrayElements) ThrowRangeError();
  if (position == Count(ni)) {
    // At the end (push): each value goes in as its copy, with no voids made and written over.
    for (int32_t i = 0; i < count; ++i) {
      ni->Items.push_back(*values[i]);
      // Only after the push, when the stored copy has taken its reference.
      UncountSelfClosure(array, ni->Items.back());
    }
    return;
  }
  // Opens the whole gap at once, so the later elements move a single time however many values come
  // in.
  ni->Items.insert(ni->Items.begin() + position, size_t(count), tRXSVariant());
  for (int32_t i = 0; i < count; ++i) {
    tRXSVariant &slot = ni->Items[size_t(position + i)];
    slot = *values[i];
    UncountSelfClosure(array, slot);
  }
}

void tRXSArrayObject::Add(iRXSDispatch2 *array, tRXSArrayNI *ni, const tRXSVariant &value) {
  // Tested before the push, so a full Array is left unchanged.
  if (ni->Items.size() >= kMaxArrayElements) ThrowRangeError();
  ni->Items.push_back(value);
  UncountSelfClosure(array, ni->Items.back());
}

// Copies an element for the by-number calls, negative numbers counting from the end. Null means
// failure, with the reason in `code`. The copy holds its own references, so the object stays alive
// even if the call made on it removes the element. The caller passes a fresh `copy`, which remains
// void when the index lies outside and the flags allow that.
const tRXSVariant *tRXSArrayObject::ReadSlot(uint32_t flags, int32_t num, iRXSDispatch2 *objthis, int32_t &code,
                                             tRXSVariant &copy) {
  code = Ok;
  if (IsInvalidated()) {
    code = InvalidObject;
    return nullptr;
  }
  tRXSArrayNI *ni = NativeOf(objthis ? objthis : this);
  if (!ni) {
    code = NativeClassCrash;
    return nullptr;
  }
  int32_t count = Count(ni);
  if (num < 0) num += count;
  bool inside = num >= 0 && num < count;
  if (!inside && (flags & kMemberMustExist)) {
    code = MemberNotFound;
    return nullptr;
  }
  if (inside) copy = ni->Items[size_t(num)];
  return &copy;
}

// Returns false when nothing was replaced; a caller then has to store the value by another way.
bool tRXSArrayObject::ReplaceInstanceInPlace(int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis) {
  return param && ReplaceInstanceAt(ElementInside(num, objthis), param, objthis);
}

bool tRXSArrayObject::ReplaceInstanceAt(tRXSVariant *slot, const tRXSVariant *param, iRXSDispatch2 *objthis) {
  if (!param || !slot || slot->Type() != tRXSVariant::kObject) return false;
  iRXSDispatch2 *old = slot->Object();
  // Compares exact types, so only a plain tRXSClassInstance qualifies and an object of a derived
  // type is refused.
  if (!old || &typeid(*old) != &typeid(tRXSClassInstance)) return false;
  iRXSDispatch2 *holder = objthis ? objthis : this;
  if (MoveInstanceCounts(*slot, *param, holder)) return true;
  // The element's references move to `before`, let go of once the value is in: where that is
  // the instance's last, a finalizer's error is logged and dropped, as it is where the store's
  // own path lets go of its copy of the element last.
  tRXSVariant before;
  before.SwapWith(*slot);
  // `before` is now an ordinary value outside the Array and will release its context, so the
  // uncounted reference has to be restored.
  RecountSelfClosure(holder, before);
  slot->Assign(*param);
  UncountSelfClosure(holder, *slot);
  return true;
}

// Shared path of assignments and operators: it finds or makes the slot, lets `write` change a
// copy, and stores the copy back only if it changed. For writes that may run script it avoids
// keeping a pointer into Items.
template <typename Write>
int32_t tRXSArrayObject::WriteSlot(uint32_t flags, int32_t num, iRXSDispatch2 *objthis, Write write) {
  if (IsInvalidated()) return InvalidObject;
  iRXSDispatch2 *holder = objthis ? objthis : this;
  tRXSArrayNI *ni = NativeOf(holder);
  if (!ni) return NativeClassCrash;
  int32_t count = Count(ni);
  if (num < 0) num += count;
  // A number before the start is an error with or without the flag; only the far end can grow.
  if (num < 0) return MemberNotFound;
  if (num >= count) {
    if (flags & kMemberMustExist) return MemberNotFound;
    if (uint32_t(num) >= kMaxArrayElements) ThrowRangeError();
    // Writing index 5 of an Array of two makes it six long, with void at 2 to 4.
    ni->Items.resize(size_t(num) + 1);
  }
  // A property handler run by the write may change this Array: work on a copy and find the
  // slot again afterwards, rather than keep a place in the storage across the call.
  tRXSVariant before(ni->Items[size_t(num)]);
  // `value` is the copy that gets changed; `before` stays as the measure of whether anything did.
  tRXSVariant value(before);
  int32_t code = write(value);
  // Nothing to store: the write failed, or went to an object behind the element, such as a
  // property, and left the element as it was.
  if (tRXSVariant::BitwiseEquals(before, value)) return code;
  // Fetched again because the write may have invalidated this Array or its holder's native part.
  ni = NativeOf(holder);
  if (!ni || IsInvalidated()) return code;
  // The handler may also have shortened the Array, so the slot is made once more.
  if (size_t(num) >= ni->Items.size()) ni->Items.resize(size_t(num) + 1);
  tDeferredReleases releases;
  tRXSVariant &slot = ni->Items[size_t(num)];
  // The order matters: count the old context again, keep the old object, overwrite, then uncount
  // the new context. The old object is thereby released only after the slot holds its new value.
  RecountSelfClosure(holder, slot);
  releases.Keep(slot);
  slot = value;
  UncountSelfClosure(holder, slot);
  return code;
}

int32_t tRXSArrayObject::FuncCallByNum(uint32_t flags, int32_t num, tRXSVariant *result, int32_t numparams,
                                       tRXSVariant **params, iRXSDispatch2 *objthis) {
  int32_t code;
  tRXSVariant copy;
  if (!ReadSlot(flags, num, objthis, code, copy)) return code;
  // Calls through the copy, so the function may erase its own element while it runs.
  return CallMemberValue(flags, copy, result, numparams, params, objthis);
}

// Element reads and writes are the hottest calls of an Array: everything they call goes inline.
#if defined(__GNUC__)
#define RXS_INLINE_CALLEES __attribute__((flatten))
#else
#define RXS_INLINE_CALLEES
#endif

RXS_INLINE_CALLEES int32_t tRXSArrayObject::PropGetByNum(uint32_t flags, int32_t num, tRXSVariant *result, iRXSDispatch2 *objthis) {
  // The short way for plain reads; what it turns down, such as an element that needs a handler or
  // a bad index, is settled by ReadSlot and GetMemberValue.
  if (ReadElementInPlace(num, result, objthis)) return Ok;
  int32_t code;
  tRXSVariant copy;
  if (!ReadSlot(flags, num, objthis, code, copy)) return code;
  return GetMemberValue(flags, copy, result, objthis);
}

int32_t tRXSArrayObject::InvalidateByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) {
  int32_t code;
  tRXSVariant copy;
  if (!ReadSlot(flags, num, objthis, code, copy)) return code;
  // Only objects can be invalidated; a void or plain element answers False, which is not an error.
  if (copy.Type() != tRXSVariant::kObject || !copy.Object()) return False;
  // A closure acts on its own context; an object without one gets the caller's this.
  return copy.Object()->Invalidate(flags, nullptr, nullptr, copy.Context() ? copy.Context() : objthis);
}

int32_t tRXSArrayObject::IsValidByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) {
  int32_t code;
  tRXSVariant copy;
  if (!ReadSlot(flags, num, objthis, code, copy)) return code;
  // Plain values have no state that could become invalid, so they count as valid; so does an index
  // outside the Array unless the flags demand a member.
  if (copy.Type() != tRXSVariant::kObject || !copy.Object()) return True;
  return copy.Object()->IsValid(flags, nullptr, nullptr, copy.Context() ? copy.Context() : objthis);
}

int32_t tRXSArrayObject::CreateNewByNum(uint32_t flags, int32_t num, iRXSDispatch2 **result, int32_t numparams,
                                        tRXSVariant **params, iRXSDispatch2 *objthis) {
  int32_t code;
  tRXSVariant copy;
  if (!ReadSlot(flags, num, objthis, code, copy)) return code;
  // Only an object can act as a class here.
  if (copy.Type() != tRXSVariant::kObject || !copy.Object()) return InvalidType;
  return copy.Object()->CreateNew(flags, nullptr, nullptr, result, numparams, params,
                                  copy.Context() ? copy.Context() : objthis);
}

int32_t tRXSArrayObject::IsInstanceOfByNum(uint32_t flags, int32_t num, const char16_t *classname,
                                           iRXSDispatch2 *objthis) {
  int32_t code;
  tRXSVariant copy;
  if (!ReadSlot(flags, num, objthis, code, copy)) return code;
  return ValueIsInstanceOf(flags, copy, classname, objthis);
}

RXS_INLINE_CALLEES int32_t tRXSArrayObject::PropSetByNum(uint32_t flags, int32_t num, const tRXSVariant *param,
                                      iRXSDispatch2 *objthis) {
  if (WriteElementInPlace(num, param, objthis)) return Ok;
  // Appending creates a member, so it is not tried when the flags demand an existing one;
  // WriteSlot then answers MemberNotFound.
  if (!(flags & kMemberMustExist) && AppendInPlace(num, param, objthis)) return Ok;
  return WriteSlot(flags, num, objthis,
                   [&](tRXSVariant &value) { return SetMemberValue(flags, value, param, objthis); });
}

int32_t tRXSArrayObject::OperationByNum(uint32_t flags, int32_t num, tRXSVariant *result, const tRXSVariant *param,
                                        iRXSDispatch2 *objthis) {
  // A missing element is created as void first, and the operator then works on that void.
  return WriteSlot(flags, num, objthis,
                   [&](tRXSVariant &value) { return OperateOnValue(flags, value, result, param, objthis); });
}

int32_t tRXSArrayObject::DeleteMemberByNum(uint32_t, int32_t num, iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  iRXSDispatch2 *holder = objthis ? objthis : this;
  tRXSArrayNI *ni = GetArrayNI(holder);
  if (!ni) return NativeClassCrash;
  if (num < 0) num += Count(ni);
  // Tested here so that a missing element is reported as a code; Erase would throw instead.
  if (num < 0 || num >= Count(ni)) return MemberNotFound;
  Erase(holder, ni, num);
  return Ok;
}

int32_t tRXSArrayObject::FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                  int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  int32_t n;
  // Names that read as a number reach the element, so "3" and "3.7" both call element 3. Any other
  // name goes to the ordinary member lookup, as in the named calls below.
  if (ParseArrayIndex(membername, n)) return FuncCallByNum(flags, n, result, numparams, params, objthis);
  return tRXSCustomObject::FuncCall(flags, membername, hint, result, numparams, params, objthis);
}

namespace {

// Where a name read by ReadCountMember was last found in an uncopied member list, for each of
// two names (count and length, as a rule): lists never change once shared, so the entry is
// taken again where it still holds that name. Relaxed atomics, as threads may read Arrays of
// a shared class at once; a memo torn between two writers only misses the check below.
struct tListedEntryMemo {
  std::atomic<const tRXSMemberTemplate *> list{nullptr};
  std::atomic<const tRXSVariantString *> name{nullptr};
  std::atomic<int32_t> index{-1};
};
tListedEntryMemo g_listedCount[2];
// The same for the names ListedEndMethod is asked, four at a time.
tListedEntryMemo g_listedMethod[4];

// The object and context an uncopied list's entry of `name` gives the Array (as HeldObjectOf
// gives them), through the memo; false where the memo has no good answer.
bool ListedEntryObject(const tRXSMemberTemplate &list, const tRXSVariantString *name, iRXSDispatch2 *self,
                       iRXSDispatch2 *&object, iRXSDispatch2 *&context, tListedEntryMemo *memos = g_listedCount,
                       uintptr_t memoCount = std::size(g_listedCount)) {
  // Picks the memo from the record's address. Two names that fall on the same one overwrite each
  // other's entry, which costs a new lookup but never gives a wrong answer.
  tListedEntryMemo &memo = memos[(reinterpret_cast<uintptr_t>(name) / sizeof(tRXSVariantString)) % memoCount];
  const std::vector<tRXSMemberTemplate::Entry> &entries = list.Entries();
  int32_t i = -1;
  if (memo.list.load(std::memory_order_relaxed) == &list && memo.name.load(std::memory_order_relaxed) == name)
    i = memo.index.load(std::memory_order_relaxed);
  // Checks a remembered or looked-up place against the list itself, as a bare address in the memo
  // cannot prove that it still means the same name. The same name record matches at once;
  // otherwise hash and length are compared before the characters.
  const auto holds = [&](int32_t at) {
    if (at < 0 || size_t(at) >= entries.size()) return false;
    const tRXSMemberTemplate::Entry &e = entries[size_t(at)];
    const tRXSVariantString *own = e.Name.Record();
    if (own == name) return true;
    if (!own || e.Hash != name->HashHint || own->Length != name->Length) return false;
    const char16_t *a = own->Text(), *b = name->Text();
    for (uint32_t k = 0; k < name->Length; ++k)
      if (a[k] != b[k]) return false;
    return true;
  };
  if (!holds(i)) {
    // Without a hash the list cannot be searched here, so the caller has to take its slower way.
    if (name->HashHint == 0) return false;
    i = list.IndexOf(name->Text(), name->HashHint);
    // The search may have found nothing, and that must not be remembered.
    if (!holds(i)) return false;
    memo.list.store(&list, std::memory_order_relaxed);
    memo.name.store(name, std::memory_order_relaxed);
    memo.index.store(i, std::memory_order_relaxed);
  }
  const tRXSVariant &value = entries[size_t(i)].Value;
  if (value.Type() != tRXSVariant::kObject || !value.Object()) return false;
  object = value.Object();
  // An entry without a context takes `self`. Callers that pass null for it can therefore tell such
  // an entry from a bound one.
  context = value.Context() ? value.Context() : self;
  return true;
}

}  // namespace

// Answers a read of the count without the general property call. It returns false whenever the
// name might mean something else, and leaves `out` alone then.
bool tRXSArrayObject::ReadCountMember(tRXSVariantString *name, tRXSVariant &out) {
  iRXSDispatch2 *o = nullptr, *context = nullptr;
  const tRXSMemberTemplate *list = name ? UncopiedMembers() : nullptr;
  // A name the list's entry was found to read as the count once reads so in every Array that
  // holds the list uncopied.
  if (list && list->Marked(name)) {
    if (tRXSArrayNI *ni = NativeOf(this)) {
      out.SetInteger(int64_t(ni->Items.size()));
      return true;
    }
    return false;
  }
  // Asked with no self, so that an entry bound to no object of its own shows (null context):
  // only such an entry reads alike in every Array.
  bool listed = list && ListedEntryObject(*list, name, nullptr, o, context);
  // An unbound entry acts on the Array it is read from. A bound one may still pass the context
  // test below, but must not be marked for other Arrays.
  if (listed && !context) context = this;
  else listed = false;
  if (!o && !HeldObjectOf(name, o, context)) return false;
  if (context != this) return false;
  // The getter itself is compared, so a member that script has replaced under the same name is not
  // taken for the count.
  if (&typeid(*o) != &typeid(tRXSNativeClassProperty) ||
      !static_cast<tRXSNativeClassProperty *>(o)->ReadsBy(ArrayCountGet))
    return false;
  // A name that reads as an index reads the element instead (an index starts with no letter).
  int32_t index;
  tRXSArrayNI *ni = NativeOf(this);
  const char16_t first = name->Text()[0];
  const bool letter = (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
  if (!ni || (!letter && ParseArrayIndex(name->Text(), index))) return false;
  // Marked only after all the tests have passed, because a later read of a marked name skips them.
  if (listed) list->Mark(name);
  out.SetInteger(int64_t(ni->Items.size()));
  return true;
}

NativeMethodFunction tRXSArrayObject::ListedEndMethod(tRXSVariantString *name) {
  const tRXSMemberTemplate *list = name ? UncopiedMembers() : nullptr;
  // Asked with no self, as for the count: only an entry bound to no object of its own calls
  // alike on every Array. The list never changes once shared: its entry is the answer.
  iRXSDispatch2 *o = nullptr, *context = nullptr;
  if (!list || !ListedEntryObject(*list, name, nullptr, o, context, g_listedMethod, std::size(g_listedMethod)) ||
      context || &typeid(*o) != &typeid(tRXSNativeClassMethod))
    return nullptr;
  const NativeMethodFunction function = static_cast<tRXSNativeClassMethod *>(o)->Function();
  // Only these three are reported; for any other method the caller gets null, as for a name that
  // was not found.
  return function == ArrayPush || function == ArrayPop || function == ArrayAdd ? function : nullptr;
}

int32_t tRXSArrayObject::PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                 iRXSDispatch2 *objthis) {
  int32_t n;
  if (ParseArrayIndex(membername, n)) return PropGetByNum(flags, n, result, objthis);
  return tRXSCustomObject::PropGet(flags, membername, hint, result, objthis);
}

int32_t tRXSArrayObject::PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                 const tRXSVariant *param, iRXSDispatch2 *objthis) {
  int32_t n;
  if (ParseArrayIndex(membername, n)) return PropSetByNum(flags, n, param, objthis);
  return tRXSCustomObject::PropSet(flags, membername, hint, param, objthis);
}

int32_t tRXSArrayObject::PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                                         iRXSDispatch2 *objthis) {
  int32_t n;
  // The record may be null; the test keeps it from being read and leaves that case to the base
  // class.
  if (membername && ParseArrayIndex(membername->Text(), n)) return PropSetByNum(flags, n, param, objthis);
  return tRXSCustomObject::PropSetByString(flags, membername, param, objthis);
}

int32_t tRXSArrayObject::EnumMembers(uint32_t, ObjectClosure *, iRXSDispatch2 *) { return NotImplemented; }

int32_t tRXSArrayObject::DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      iRXSDispatch2 *objthis) {
  // Without a name there is no member to delete; an invalidated Array is reported as such first.
  if (!membername) return IsInvalidated() ? InvalidObject : MemberNotFound;
  int32_t n;
  if (ParseArrayIndex(membername, n)) return DeleteMemberByNum(flags, n, objthis);
  return tRXSCustomObject::DeleteMember(flags, membername, hint, objthis);
}

int32_t tRXSArrayObject::Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                    iRXSDispatch2 *objthis) {
  int32_t n;
  // A null name is no index, so a call meant for the whole Array goes on to the base class.
  if (ParseArrayIndex(membername, n)) return InvalidateByNum(flags, n, objthis);
  return tRXSCustomObject::Invalidate(flags, membername, hint, objthis);
}

int32_t tRXSArrayObject::IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                 iRXSDispatch2 *objthis) {
  int32_t n;
  if (ParseArrayIndex(membername, n)) return IsValidByNum(flags, n, objthis);
  return tRXSCustomObject::IsValid(flags, membername, hint, objthis);
}

int32_t tRXSArrayObject::CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                   iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                                   iRXSDispatch2 *objthis) {
  int32_t n;
  if (ParseArrayIndex(membername, n)) return CreateNewByNum(flags, n, result, numparams, params, objthis);
  return tRXSCustomObject::CreateNew(flags, membername, hint, result, numparams, params, objthis);
}

int32_t tRXSArrayObject::IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      const char16_t *classname, iRXSDispatch2 *objthis) {
  int32_t n;
  if (ParseArrayIndex(membername, n)) return IsInstanceOfByNum(flags, n, classname, objthis);
  return tRXSCustomObject::IsInstanceOf(flags, membername, hint, classname, objthis);
}

int32_t tRXSArrayObject::Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                   const tRXSVariant *param, iRXSDispatch2 *objthis) {
  int32_t n;
  if (ParseArrayIndex(membername, n)) return OperationByNum(flags, n, result, param, objthis);
  return tRXSCustomObject::Operation(flags, membername, hint, result, param, objthis);
}

void tRXSArrayObject::Finalize() {
  tRXSArrayNI *ni = NativeOf(this);
  if (!ni) ThrowError(RXSNativeClassCrash().GetText());
  // Emptied while the native part is still attached, because Clear needs it to restore the
  // uncounted self references before the elements let go of the Array.
  if (!ni->Items.empty()) Clear(this, ni);
  tRXSCustomObject::Finalize();
}

// An exact tRXSArrayObject supplies its own part when it has one ready; for other objects,
// including those of derived types, a separate one is made.
iRXSNativeInstance *tRXSArrayClass::MakeNativeInstanceFor(iRXSDispatch2 *objthis) {
  if (objthis && typeid(*objthis) == typeid(tRXSArrayObject))
    if (iRXSNativeInstance *own = static_cast<tRXSArrayObject *>(objthis)->OwnPart()) return own;
  return MakeNativeInstance();
}

tRXSArrayClass::tRXSArrayClass() : tRXSNativeClass(tRXSString(u"Array")) {
  MakeInstancesDirectly();
  SetClassId(MakeArrayClassId());
  // From here on GetArrayNI can recognise Arrays, so the id must be set on the class before it is
  // published.
  ArrayClassID.store(ClassId(), std::memory_order_relaxed);
  auto method = [this](const char16_t *name, NativeMethodFunction f) {
    RegisterNCM(name, new tRXSNativeClassMethod(f), u"Array", 1, 0);
  };
  RegisterNCM(u"Array", new tRXSNativeClassConstructor(ArrayConstructor), u"Array", 1, 0);
  ConstructsNothingWithoutArguments(ArrayConstructor);
  method(u"load", ArrayLoad);
  method(u"loadStruct", ArrayLoadStruct);
  method(u"save", ArraySave);
  method(u"saveStruct", ArraySaveStruct);
  method(u"split", ArraySplit);
  method(u"join", ArrayJoin);
  method(u"sort", ArraySortMember);
  method(u"reverse", ArrayReverse);
  method(u"assign", ArrayAssign);
  method(u"assignStruct", ArrayAssignStruct);
  method(u"clear", ArrayClear);
  method(u"erase", ArrayErase);
  method(u"remove", ArrayRemove);
  method(u"insert", ArrayInsert);
  method(u"add", ArrayAdd);
  method(u"push", ArrayPush);
  method(u"pop", ArrayPop);
  method(u"shift", ArrayShift);
  method(u"unshift", ArrayUnshift);
  method(u"find", ArrayFind);
  method(u"pack", ArrayPack);
  // Both names use the same getter, which is what ReadCountMember looks for, so either can take
  // its short way.
  RegisterNCM(u"count", new tRXSNativeClassProperty(ArrayCountGet, ArrayCountSet), u"Array", 2, 0);
  RegisterNCM(u"length", new tRXSNativeClassProperty(ArrayCountGet, ArrayCountSet), u"Array", 2, 0);
}

iRXSDispatch2 *CreateArrayObject(iRXSDispatch2 **classObject) {
  tRXSNativeClass *cls = PrivateClass(0, []() -> tRXSNativeClass * { return new tRXSArrayClass; });
  if (classObject) {
    // This reference belongs to the caller, who has to release it.
    cls->AddRef();
    *classObject = cls;
  }
  iRXSDispatch2 *array = nullptr;
  int32_t code = cls->CreateNew(0, nullptr, nullptr, &array, 0, nullptr, cls);
  // A failed creation becomes an exception, so callers have no error code to test.
  if (code < 0) ThrowFromErrorCode(code);
  return array;
}

}  // namespace RXS

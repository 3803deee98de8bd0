// The script class Array: an ordered list of values in the instance's native part, the rest of
// the object being an ordinary custom object.
#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "rxs2/classes/rxs_class_limits.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_items.h"
#include "rxs2/core/rxs_native_class.h"

namespace RXS {

// The class id every Array class object carries; -1 until the first class is made.
// Set by each Array class made, to the one process-wide id; read from every engine's thread.
extern std::atomic<int32_t> ArrayClassID;

// True when `name` is an element index (blanks, a sign, digits and full stops); `index` is the
// leading digits with the sign, in 32-bit arithmetic.
bool ParseArrayIndex(const char16_t *name, int32_t &index);

class TextWriteStream;
class BinaryStream;

// Nested Arrays and Dictionaries write each other's forms through this. `stack` holds the
// containers being written, outermost first, so one met again is written as a cut cycle.
class tRXSSaveStructuredDataCallback {
 public:
  virtual ~tRXSSaveStructuredDataCallback() = default;
  virtual void SaveStructuredData(std::vector<iRXSDispatch2 *> &stack, TextWriteStream *stream,
                                  const tRXSString &indent) = 0;
  virtual void SaveStructuredBinary(std::vector<iRXSDispatch2 *> &stack, BinaryStream *stream) = 0;
};

class tRXSArrayNI : public iRXSNativeInstance, public tRXSSaveStructuredDataCallback {
 public:
  // Contiguous, so an element by index is one step; nothing keeps a place in it across a call
  // that may change the Array.
  tRXSItems Items;

  int32_t Construct(int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  void Invalidate() override {}
  void Destroy() override { delete this; }

  void SaveStructuredData(std::vector<iRXSDispatch2 *> &stack, TextWriteStream *stream,
                          const tRXSString &indent) override;
  void SaveStructuredBinary(std::vector<iRXSDispatch2 *> &stack, BinaryStream *stream) override;

  // One object value of an element or entry; `object` may be null.
  static void WriteObjectText(iRXSDispatch2 *object, std::vector<iRXSDispatch2 *> &stack, TextWriteStream *stream,
                              const tRXSString &indent);
  static void WriteObjectBinary(iRXSDispatch2 *object, std::vector<iRXSDispatch2 *> &stack, BinaryStream *stream);
};

// The Array native part of `object`, or null.
tRXSArrayNI *GetArrayNI(iRXSDispatch2 *object);

class tRXSArrayObject : public tRXSCustomObject {
 public:
  tRXSArrayObject();
  ~tRXSArrayObject() override { DetachOwnPart(&part_); }

  // The native part made with the object, in its block, while no other took the first slot.
  iRXSNativeInstance *OwnPart() { return OwnPartIfFree(&part_); }

  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t FuncCallByNum(uint32_t flags, int32_t num, tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                        iRXSDispatch2 *objthis) override;
  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t PropGetByNum(uint32_t flags, int32_t num, tRXSVariant *result, iRXSDispatch2 *objthis) override;
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSetByNum(uint32_t flags, int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis) override;
  int32_t PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                          iRXSDispatch2 *objthis) override;
  int32_t EnumMembers(uint32_t flags, ObjectClosure *callback, iRXSDispatch2 *objthis) override;
  int32_t DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t DeleteMemberByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t InvalidateByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t IsValidByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t CreateNewByNum(uint32_t flags, int32_t num, iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                         iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOfByNum(uint32_t flags, int32_t num, const char16_t *classname, iRXSDispatch2 *objthis) override;
  int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                    const tRXSVariant *param, iRXSDispatch2 *objthis) override;
  int32_t OperationByNum(uint32_t flags, int32_t num, tRXSVariant *result, const tRXSVariant *param,
                         iRXSDispatch2 *objthis) override;
  void Finalize() override;

  // The operations members and other classes share; `array` is the object holding `ni`.
  static void Clear(iRXSDispatch2 *array, tRXSArrayNI *ni);
  static void Erase(iRXSDispatch2 *array, tRXSArrayNI *ni, int32_t index);
  static void Insert(iRXSDispatch2 *array, tRXSArrayNI *ni, tRXSVariant *const *values, int32_t count,
                     int32_t position);
  static void Add(iRXSDispatch2 *array, tRXSArrayNI *ni, const tRXSVariant &value);
  // A method of the Array kept in the Array does not keep it alive: storing one gives back the
  // reference it holds, dropping one takes it again first.
  static void UncountSelfClosure(iRXSDispatch2 *array, const tRXSVariant &value);
  static void RecountSelfClosure(iRXSDispatch2 *array, const tRXSVariant &value);

  // A read by name without flags of the member `name` where it holds the Array class's count
  // property bound to this Array (`count`, `length`): the element count into `out`, as the
  // property's getter gives it. False, with nothing written, for any other member.
  bool ReadCountMember(tRXSVariantString *name, tRXSVariant &out);
  // ReadCountMember's answer where that read found the name of the class's uncopied list to
  // read as the count before and the elements are this Array's own part: inline, for a loop's
  // test. False, with nothing written, where ReadCountMember must decide.
  bool ListedCount(const tRXSVariantString *name, int64_t &count) const {
    const tRXSMemberTemplate *list = UncopiedMembers();
    if (!list || !FirstNativeInstanceIs(&part_) || !list->Marked(name)) return false;
    count = int64_t(part_.Items.size());
    return true;
  }
  // The native function a call by name of `name` on this Array runs, where the Array holds its
  // class's list uncopied and the list's entry of that name is the class's own "push", "pop" or
  // "add" bound to no object: that function run on this Array is the call. Null for any other
  // member, which the general call takes.
  NativeMethodFunction ListedEndMethod(tRXSVariantString *name);

  // The element read and write that need no handler: an element inside the Array that is no
  // object is read or replaced in place. False where the general operation must run. Inline,
  // so that the machine reads and writes an Array's elements without a virtual call.
  bool ReadElementInPlace(int32_t num, tRXSVariant *result, iRXSDispatch2 *objthis) {
    if (!result) return false;
    const tRXSVariant *element = ScalarElement(num, objthis);
    if (!element) return false;
    result->Assign(*element);
    return true;
  }
  // Letting go of a string or octet runs no script, and no self closure is there to count again.
  bool WriteElementInPlace(int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis) {
    if (!param) return false;
    tRXSVariant *slot = ScalarElement(num, objthis);
    if (!slot) return false;
    WriteScalarSlot(slot, *param, objthis);
    return true;
  }
  // WriteElementInPlace into the element `slot` (ElementInside), which holds no object.
  void WriteScalarSlot(tRXSVariant *slot, const tRXSVariant &value, iRXSDispatch2 *objthis) {
    *slot = value;
    // Only an object value can be a closure over this Array: the rest skip the call.
    if (slot->Type() == tRXSVariant::kObject) UncountSelfClosure(objthis ? objthis : this, *slot);
  }
  // A store over an element inside the Array that holds a script class's instance, whose
  // nameless store only refuses (no property handler stands behind it, nothing runs): the value
  // goes in, then the instance is let go of, as the store's path does it, with no copies of the
  // element made first. False, with nothing done, for anything else.
  bool ReplaceInstanceInPlace(int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis);
  // The same for the element `slot` (ElementInside) found already.
  bool ReplaceInstanceAt(tRXSVariant *slot, const tRXSVariant *param, iRXSDispatch2 *objthis);
  // ReplaceInstanceInPlace's counts where both the element and the value hold a class instance
  // as its own value (no context, or itself), the old one's counts not its last: moved inline.
  // False, with nothing changed, for anything else. In line: the machine's element store
  // tries it first.
  static bool MoveInstanceCounts(tRXSVariant &slot, const tRXSVariant &value, iRXSDispatch2 *holder) {
    // An instance stored over an instance (a heap's or a queue's elements moved about): the
    // counts change inline where the old element's are not its last, so nothing can run script.
    if (!CountsInstanceItself(slot, holder) || !CountsInstanceItself(value, holder)) return false;
    auto *fresh = static_cast<tRXSCustomObject *>(value.Object());
    auto *old = static_cast<tRXSCustomObject *>(slot.Object());
    fresh->AddRef();
    if (value.Context()) fresh->AddRef();
    if (!old->ReleaseUnlessLast(slot.Context() ? 2 : 1)) {
      // The value's register still holds its own counts: these are never its last.
      fresh->ReleaseUnlessLast(value.Context() ? 2 : 1);
      return false;
    }
    slot.ForgetObject();
    slot.AdoptObject(fresh, value.Context());
    return true;
  }
  // A value holding a class instance counted as its own value counts it: once, and once more
  // as its own context; not one bound to the Array holding it, which that Array does not count.
  static bool CountsInstanceItself(const tRXSVariant &v, const iRXSDispatch2 *holder) {
    iRXSDispatch2 *o = v.Object();
    return v.Type() == tRXSVariant::kObject && o && &typeid(*o) == &typeid(tRXSClassInstance) &&
           (!v.Context() || v.Context() == o) && o != holder;
  }
  // A store just past the last element (an Array filled in order): the Array grows by the
  // value, as a store's own path grows it to `num` + 1 with a void element, which no property
  // stands behind, and writes it there (an object stored as WriteScalarSlot stores it). False
  // for anything else, the store's path then runs (a store that must find its element never
  // comes here).
  bool AppendInPlace(int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis) {
    if (!param || num < 0 || uint32_t(num) >= kMaxArrayElements || IsInvalidated()) return false;
    tRXSArrayNI *ni = NativeOf(objthis ? objthis : this);
    if (!ni || ni->Items.size() != size_t(num)) return false;
    ni->Items.push_back(*param);
    tRXSVariant &slot = ni->Items[size_t(num)];
    if (slot.Type() == tRXSVariant::kObject) UncountSelfClosure(objthis ? objthis : this, slot);
    return true;
  }
  // The element of `num` when it lies inside the Array and holds no object (so no property
  // handler and no self closure stand behind it), else null. It stays valid only until
  // anything else runs on the Array.
  tRXSVariant *ScalarElement(int32_t num, iRXSDispatch2 *objthis) {
    tRXSVariant *element = ElementInside(num, objthis);
    return element && element->Type() == tRXSVariant::kObject ? nullptr : element;
  }
  // The element of `num` when it lies inside the Array, of any kind (an object may be a
  // property); else null. Valid as ScalarElement's. Always in line: the machine's loop reads
  // elements through it at many labels, past the size where the compiler inlines on its own.
#if defined(__GNUC__)
  __attribute__((always_inline))
#endif
  tRXSVariant *ElementInside(int32_t num, iRXSDispatch2 *objthis) {
    if (IsInvalidated()) return nullptr;
    tRXSArrayNI *ni = NativeOf(objthis ? objthis : this);
    if (!ni) return nullptr;
    const int32_t count = static_cast<int32_t>(ni->Items.size());
    const int32_t at = num < 0 ? num + count : num;
    if (at < 0 || at >= count) return nullptr;
    return &ni->Items[size_t(at)];
  }
  // ElementInside for the Array as its own holder, as the machine's loop reads and writes it
  // in line: its Array class put its own part in the first slot, and only that class takes
  // part_ (OwnPart), so finding it there tells the slot's class with one compare.
#if defined(__GNUC__)
  __attribute__((always_inline))
#endif
  tRXSVariant *OwnElementInside(int32_t num) {
    if (IsInvalidated()) return nullptr;
    // Any other first slot (a part made apart) takes the general look-up.
    tRXSArrayNI *ni = FirstNativeInstanceIs(&part_) ? &part_ : GetArrayNI(this);
    if (!ni) [[unlikely]] return nullptr;
    const int32_t count = static_cast<int32_t>(ni->Items.size());
    const int32_t at = num < 0 ? num + count : num;
    if (at < 0 || at >= count) return nullptr;
    return &ni->Items[size_t(at)];
  }
  // Whether OwnElementInside finds the elements in the Array's own part, with no call.
  bool KeepsOwnPart() const { return FirstNativeInstanceIs(&part_); }

 private:
  // The native part of `holder`.
  tRXSArrayNI *NativeOf(iRXSDispatch2 *holder) {
    if (holder != this) return GetArrayNI(holder);
    // Its Array class put it in the first slot; read there without the virtual look-up.
    if (iRXSNativeInstance *first = FirstNativeInstance(ArrayClassID.load(std::memory_order_relaxed))) return static_cast<tRXSArrayNI *>(first);
    return GetArrayNI(this);
  }
  // The element of `num` for reading, or -1001 / -1006 / -1008 in `code`.
  const tRXSVariant *ReadSlot(uint32_t flags, int32_t num, iRXSDispatch2 *objthis, int32_t &code,
                              tRXSVariant &copy);
  template <typename Write>
  int32_t WriteSlot(uint32_t flags, int32_t num, iRXSDispatch2 *objthis, Write write);

  // Its elements, when its class put this part in the first slot; one block for both.
  tRXSArrayNI part_;
};

class tRXSArrayClass : public tRXSNativeClass {
 public:
  tRXSArrayClass();
  iRXSNativeInstance *MakeNativeInstance() override { return new tRXSArrayNI; }
  iRXSNativeInstance *MakeNativeInstanceFor(iRXSDispatch2 *objthis) override;
  iRXSDispatch2 *MakeBaseObject() override { return new tRXSArrayObject; }
};

// A new empty Array from the process's private class, with one reference for the caller;
// `classObject`, when given, receives that class with one added reference.
iRXSDispatch2 *CreateArrayObject(iRXSDispatch2 **classObject = nullptr);

}  // namespace RXS

// The ordinary script object: named members, methods and properties, "finalize" and
// "missing", native instances, class names and a teardown that empties the table before any
// member's object can die.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_member_template.h"
#include "rxs2/core/rxs_object_registry.h"
#include "rxs2/core/rxs_string.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

// The member an object's end calls by name, unless ClassInstanceInfo named another one.
inline constexpr char16_t kFinalizeMemberName[] = u"finalize";
inline constexpr std::size_t kFinalizeMemberNameLength = sizeof(kFinalizeMemberName) / sizeof(char16_t) - 1;

// Value operations on a value the caller holds (a member's, an array element's).
int32_t GetMemberValue(uint32_t flags, const tRXSVariant &value, tRXSVariant *result, iRXSDispatch2 *objthis);
// GetMemberValue into a result the caller owns, with no copy beyond the one the result keeps.
int32_t ReadMemberValue(uint32_t flags, const tRXSVariant &value, tRXSVariant &result, iRXSDispatch2 *objthis);
int32_t SetMemberValue(uint32_t flags, tRXSVariant &value, const tRXSVariant *param, iRXSDispatch2 *objthis);
int32_t CallMemberValue(uint32_t flags, const tRXSVariant &value, tRXSVariant *result, int32_t numparams,
                        tRXSVariant **params, iRXSDispatch2 *objthis);
int32_t ValueIsInstanceOf(uint32_t flags, const tRXSVariant &value, const char16_t *classname,
                          iRXSDispatch2 *objthis);
int32_t OperateOnValue(uint32_t flags, tRXSVariant &value, tRXSVariant *result, const tRXSVariant *param,
                       iRXSDispatch2 *objthis);

// A property over one value it does not own.
class tRXSSimpleGetSetProperty : public tRXSDispatch {
 public:
  explicit tRXSSimpleGetSetProperty(tRXSVariant *target) : target_(target) {}
  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                          iRXSDispatch2 *objthis) override;

 private:
  tRXSVariant *target_;
};

class tRXSCustomObject : public tRXSDispatch {
 public:
  static constexpr uint32_t kInUse = 1, kInitialised = 2, kHidden = 8, kStatic = 16;
  static constexpr int kNativeSlots = 4;
  // Records a table of the planned size for three hash bits holds.
  static constexpr int kOwnRoomRecords = 8;
  // The head and the chained records Search finds where they are (it moves a later one).
  static constexpr int kLinksByRecord = 4;

  struct Member {
    tRXSVariantString *Name = nullptr;
    uint32_t Hash = 0;
    uint32_t Flags = 0;
    tRXSVariant Value;
    Member *Next = nullptr;
    // When the member was added, for objects that list their members in that order (0 in
    // the others).
    uint64_t Order = 0;
    // Member tables count against the heap total.
    static void *operator new(std::size_t bytes) { return AllocateCharged(bytes); }
    static void *operator new[](std::size_t bytes) { return AllocateCharged(bytes); }
    static void operator delete(void *p, std::size_t bytes) noexcept { FreeCharged(p, bytes); }
    static void operator delete[](void *p, std::size_t bytes) noexcept { FreeCharged(p, bytes); }
  };

  explicit tRXSCustomObject(int hashBits = 3);
  ~tRXSCustomObject() override;

  // Final, so that a caller that knows an object is a custom object (the global object, a code
  // context) counts it inline.
  uint32_t AddRef() final { return tRXSDispatch::AddRef(); }
  uint32_t Release() final { return tRXSDispatch::Release(); }

  Member *Find(const char16_t *name, uint32_t *hint);
  // Find for a name record the caller holds, answered from the records the last look-ups found
  // while the table has not changed where its members sit since (a member added, removed or
  // the table remade): for the object code reads most by constant names, the global object.
  // The record's value is read afresh each time, so a member given a new value is seen at once.
  Member *FindRemembered(tRXSVariantString *name, uint32_t *hint) {
    if (remembers_ && !invalidated_) {
      const tRememberedMembers &r = *extras_->remembered;
      const tRememberedMembers::Entry *pair = r.PairFor(name);
      if (pair[0].name == name && pair[0].layout == r.layout) [[likely]]
        return pair[0].record;
      if (pair[1].name == name && pair[1].layout == r.layout) return pair[1].record;
    }
    return FindAndRemember(name, hint);
  }
  // The layout count the remembered records are good for (changed whenever the members move
  // and when the object is invalidated); null while nothing is remembered.
  const uint32_t *RememberedLayout() const { return remembers_ ? &extras_->remembered->layout : nullptr; }
  // StorePlainRemembered into a record of this object's found before, still good.
  bool StorePlainAt(Member *m, const tRXSVariant &value) {
    if (invalidated_ || value.Type() == tRXSVariant::kObject) return false;
    return StorePlainInto(m, value);
  }
  // The remembered member's value when it holds no object (so no property handler stands
  // behind it); null otherwise.
  const tRXSVariant *PlainRemembered(tRXSVariantString *name) {
    Member *m = FindRemembered(name, &name->HashHint);
    return m && m->Value.Type() != tRXSVariant::kObject ? &m->Value : nullptr;
  }
  // A store of a value that holds no object into a remembered member that holds none, as a
  // store by name without flags does it (SetMember); false where SetMember must run.
  bool StorePlainRemembered(tRXSVariantString *name, const tRXSVariant &value) {
    if (value.Type() == tRXSVariant::kObject) return false;
    return StorePlainInto(FindRemembered(name, &name->HashHint), value);
  }
  // The value of the member of a name record the caller holds, on any custom object (the
  // members of this in a method, of an object in a register); null when there is none or the
  // object is invalidated, which refuses every access. An object value may be a property: the
  // caller tells.
  tRXSVariant *MemberValueOf(tRXSVariantString *name) {
    Member *m = MemberOf(name);
    return m ? &m->Value : nullptr;
  }
  // The object the member of that name record holds and the object it is bound to, as a read
  // by name without flags finds them (a listed class member as its copy would hold it), not
  // counted: good until anything else runs on this object. False when the object is
  // invalidated or the member is not there or holds no object (no missing-member handler is
  // asked).
  bool HeldObjectOf(tRXSVariantString *name, iRXSDispatch2 *&object, iRXSDispatch2 *&context);
  // The member itself, found as MemberValueOf finds it.
  Member *MemberOf(tRXSVariantString *name) {
    if (invalidated_) return nullptr;
    if (Member *head = HeadMemberOf(name)) [[likely]]
      return head;
    Member *m;
    if (remembers_) {
      m = FindRemembered(name, &name->HashHint);
    } else if ((!pending_ || deferred_) && (HashKnown(*name) || HashOnce(*name))) {
      // The record's hint is its text's hash: the table is searched by it alone, and a miss
      // is one (a deferred class member is then bound, as Find binds it after the same miss).
      m = SearchRecord(name, name->HashHint);
      if (!m && deferred_) m = BindDeferred(name->Text(), name->HashHint);
    } else {
      m = Find(name->Text(), &name->HashHint);
    }
    return m;
  }
  // The member of that name record where the record itself names it among the first links of
  // its bucket, as it names most members of a small table: a record of that name in use is the
  // table's member of that name wherever it sits, so the record's address alone tells it, with
  // no hash made and no text compared (a hint not set yet only looks at the wrong bucket). The
  // links Search would move to the front are left to it, so the table's order stays as it
  // makes it. Null otherwise (a member under another record of the same text is Search's), and
  // for an object whose class members wait in their list uncopied (its table is empty then).
  Member *HeadMemberOf(const tRXSVariantString *name) {
    if (!buckets_) return nullptr;
    Member *m = &buckets_[name->HashHint & HashMask()];
    for (int link = 0; link < kLinksByRecord && m; ++link, m = m->Next)
      if (m->Name == name && (m->Flags & kInUse)) return m;
    return nullptr;
  }
  // MemberOf's answer where the table's record at `slot` is that name record's member (a
  // record of that name in use is the table's member of that name wherever it sits): for a
  // caller that kept where an earlier object of the same layout held it. Null otherwise.
  Member *MemberAtSlot(int32_t slot, const tRXSVariantString *name) {
    if (invalidated_ || !buckets_ || uint32_t(slot) >= uint32_t(TableSize())) return nullptr;
    Member *m = &buckets_[slot];
    return m->Name == name && (m->Flags & kInUse) ? m : nullptr;
  }
  // The record `m` is of the table's own, -1 for a chained one.
  int32_t SlotOf(const Member *m) const {
    if (!buckets_) return -1;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(m) - reinterpret_cast<uintptr_t>(buckets_);
    return offset < uintptr_t(TableSize()) * sizeof(Member) && offset % sizeof(Member) == 0
               ? int32_t(offset / sizeof(Member))
               : -1;
  }
  // A store by name without flags of an object value into `m` (MemberOf), as SetMember makes
  // it, for a caller that has seen that the member holds no property and neither value is
  // bound to this object: the new value goes in, then the old one is let go of.
  void StoreObjectInto(Member *m, const tRXSVariant &value) {
    m->Flags &= ~(kHidden | kStatic);
    CountChange();
    CountChange();
    tRXSVariant old;
    old.SwapWith(m->Value);
    m->Value.Assign(value);
  }
  // A name record's hint, once set, is its text's hash unless the text holds a zero unit.
  static bool HashKnown(const tRXSVariantString &name) {
    return name.HashHint != 0 && (name.ZeroFree.load(std::memory_order_relaxed) != 0 ||
                                  name.UnitsBeforeZero() == name.Length);
  }
  // Gives a record with no hint yet, known to hold no zero unit, its text's hash as its hint
  // (a key made at run time, hashed once however often it is looked up); false for any other.
  static bool HashOnce(tRXSVariantString &name);
  // A store that ensures the member (spde, spds): as StorePlainMember, and a member not there
  // is made. False where SetMember must run.
  bool StorePlainEnsured(tRXSVariantString *name, const tRXSVariant &value);
  // A store by a key record (d[k] = v) as SetMember makes it where nothing it does can run
  // script or fail: the object valid, with no missing-member handler and no remembered
  // records, the member there holding no object (a property's handler stays with SetMember),
  // or `ensure` and the member not there, then made; `value` not bound to this object. False,
  // with nothing changed, for anything else, which SetMember takes.
  bool StoreKeyedMember(tRXSVariantString *name, const tRXSVariant &value, bool ensure);
  // StorePlainRemembered on any custom object.
  bool StorePlainMember(tRXSVariantString *name, const tRXSVariant &value) {
    if (invalidated_ || value.Type() == tRXSVariant::kObject) return false;
    // The member a read finds by the record alone is the one the search below would find.
    if (Member *head = HeadMemberOf(name)) [[likely]]
      return StorePlainInto(head, value);
    return StorePlainInto(remembers_ ? FindRemembered(name, &name->HashHint) : Find(name->Text(), &name->HashHint),
                          value);
  }
  Member *Add(const char16_t *name, uint32_t *hint);
  bool Remove(const char16_t *name);
  void Rehash(uint32_t expected);
  void ClearMembers();
  // Makes the table ready for about `count` members before any is added, at its planned size;
  // a maker that knows its members makes the table once.
  void ReserveMembers(int32_t count);

  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
  // FuncCall of a member named by a record the caller holds, found through the remembered
  // records (FindRemembered).
  int32_t CallRemembered(tRXSVariantString *name, tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                         iRXSDispatch2 *objthis);
  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t GetCount(int32_t *result, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                          iRXSDispatch2 *objthis) override;
  int32_t EnumMembers(uint32_t flags, ObjectClosure *callback, iRXSDispatch2 *objthis) override;
  int32_t DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  // Operation's own step for the member of a name record the caller holds (found as
  // MemberValueOf finds it) where neither the member nor `param` holds an object: the member
  // changed in place, no script run, `result` given the new value. False, with nothing done,
  // for anything else (a member not there, an object on either side, an invalidated object or
  // an operation the parameter does not suit), which Operation takes.
  bool OperatePlainMember(uint32_t flags, tRXSVariantString *name, tRXSVariant *result, const tRXSVariant *param);
  // OperatePlainMember's member for a caller that changes its number in place itself (the
  // machine's d[key] += x on a Dictionary), where `suits` tells the member's value makes the
  // caller's in-place case: counted as changed, as OperatePlainMember counts it. Null, with
  // nothing counted, for anything else, which OperatePlainMember and Operation then take.
  template <class Suits>
  tRXSVariant *NumberMemberToChange(tRXSVariantString *name, Suits suits) {
    if (invalidated_) return nullptr;
    Member *m = MemberOf(name);
    if (!m || !suits(m->Value)) return nullptr;
    CountChange();
    return &m->Value;
  }
  int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                    const tRXSVariant *param, iRXSDispatch2 *objthis) override;
  int32_t NativeInstanceSupport(uint32_t flags, int32_t classid, iRXSNativeInstance **pointer) override;
  int32_t ClassInstanceInfo(uint32_t flags, uint32_t num, tRXSVariant *value) override;
  void PrepareDestruction() override;
  virtual void Finalize();

  int32_t MemberCount() {
    if (pending_) Settle();
    return memberCount_;
  }
  // What registering a class's members into a new instance does (each member but the static
  // ones, in EnumMembers' order, an object value bound to the instance, stored with
  // IgnoreProperty and MemberEnsure), done directly: only into another object that has no
  // member yet and no missing-member handler, where nothing the stores do can run script.
  // False, with nothing done, for any other destination.
  bool CopyMembersIntoEmpty(tRXSCustomObject &destination);
  // Takes the class's members in place of copies when this object has no member yet, with the
  // caller's reference on the list; false when it already has some, and the caller copies them.
  bool TakeMemberTemplate(tRXSMemberTemplate *members) {
    if (pending_ || memberCount_ != 0 || invalidated_) return false;
    pending_ = members;
    noFinalizeSeen_ = false;
    return true;
  }
  bool HasPendingMembers() const { return pending_ != nullptr; }
  // The class's member list while the object holds it uncopied and has no member of its own
  // (what a read by name then finds is the list's entry of that name); null otherwise.
  const tRXSMemberTemplate *UncopiedMembers() const {
    return pending_ && !deferred_ && !invalidated_ ? pending_ : nullptr;
  }
  // What CopyMembersIntoEmpty gives an empty class instance, given lazily: the instance holds
  // this table's members as a list (`cache`, remade when the table no longer holds what it
  // lists) and binds each one to itself when it is first reached by name, while its own table
  // holds only what it is given besides. Whatever looks at the whole table (listing, counting,
  // deleting) first makes it as the copy would have made it. False, with nothing done, where
  // CopyMembersIntoEmpty must run.
  bool DeferMembersInto(tRXSCustomObject &destination, tRXSMemberTemplate *&cache);
  // MemberValueOf for a call by name: a class member not bound yet is not bound for the call,
  // its function answered with `boundTo` set to this object, the this the call runs on (null
  // when the value's own context tells it).
  const tRXSVariant *CallableMemberOf(tRXSVariantString *name, iRXSDispatch2 *&boundTo) {
    boundTo = nullptr;
    if (deferred_) [[unlikely]] return DeferredCallable(name, boundTo);
    return MemberValueOf(name);
  }
  // CallableMemberOf's answer where the class list's hint for the name (HintFor) gives it
  // without the list's search: this object holds the list deferred and valid, and the entry at
  // the hinted place is of that very name record (in a list of unique names, the entry IndexOf
  // finds for it). An entry not bound yet answers with its function, `boundTo` set to this; a
  // bound one is the table's member of the list's record where that record heads its bucket.
  // Null where the hint does not answer, with nothing changed.
  const tRXSVariant *HintedCallable(const tRXSVariantString *name, iRXSDispatch2 *&boundTo) {
    if (!deferred_ || invalidated_) return nullptr;
    const tRXSMemberTemplate *list = pending_;
    const int32_t i = list->HintFor(name->HashHint);
    const std::vector<tRXSMemberTemplate::Entry> &entries = list->Entries();
    if (i < 0 || size_t(i) >= entries.size()) return nullptr;
    const tRXSMemberTemplate::Entry &e = entries[size_t(i)];
    if (e.Name.Record() != name || !list->UniqueNames()) return nullptr;
    if (!(uint32_t(unbound_) >> i & 1u)) {
      Member *m = HeadMemberOf(name);
      return m ? &m->Value : nullptr;
    }
    if (e.Value.Type() != tRXSVariant::kObject) return nullptr;
    boundTo = this;
    return &e.Value;
  }
  // The place in the class list this object holds deferred and valid of the entry not bound
  // yet whose value `value` is (what CallableMemberOf answered for a name, bound to this), with
  // the list's serial in `serial`; -1 where `value` is no such entry's.
  int32_t UnboundEntryOf(const tRXSVariant *value, uint64_t &serial) const {
    if (!deferred_ || invalidated_) return -1;
    const std::vector<tRXSMemberTemplate::Entry> &entries = pending_->Entries();
    if (entries.empty()) return -1;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(value) - reinterpret_cast<uintptr_t>(&entries[0].Value);
    if (offset % sizeof(tRXSMemberTemplate::Entry) != 0 || offset / sizeof(tRXSMemberTemplate::Entry) >= entries.size())
      return -1;
    const auto i = int32_t(offset / sizeof(tRXSMemberTemplate::Entry));
    if (!(uint32_t(unbound_) >> i & 1u)) return -1;
    serial = pending_->Serial();
    return i;
  }
  // Whether this object still holds the list of that serial deferred and valid, its entry
  // `index` not bound yet: HintedCallable's answer for the entry's name is then the entry's
  // function bound to this (the list never changes once shared).
  bool HoldsUnboundEntry(uint64_t serial, int32_t index) const {
    return deferred_ && !invalidated_ && pending_->Serial() == serial && (uint32_t(unbound_) >> index & 1u);
  }
  // CallableMemberOf, leaving the list a hint of where a listed name was found.
  const tRXSVariant *CallableMemberNoting(tRXSVariantString *name, iRXSDispatch2 *&boundTo);
  // What a class body of fields leaves on a new instance, kept by the class so that the next
  // instance takes it whole instead of running the body again: the records of its table, each
  // a head of the instance's own room holding no object, the class's member list the instance
  // took (held, so that a list at the same address is the same list) and its class name.
  struct tFreshImage {
    struct Record {
      tRXSString Name;
      uint32_t Hash = 0;
      uint32_t Flags = 0;
      uint64_t Order = 0;
      tRXSVariant Value;
      uint8_t Slot = 0;
      // 0 for the bucket's head, else its place in the chain behind the head.
      uint8_t Depth = 0;
    };
    Record records[kOwnRoomRecords];
    int32_t count = 0;
    // The class's list the body registered (null when it registers none) and whether the
    // instance holds it as its deferred members.
    tRXSMemberTemplate *listed = nullptr;
    bool deferred = false;
    // Whether any record is chained behind a head (made as its own block).
    bool chained = false;
    uint16_t unbound = 0;
    bool named = false;
    // Whether the recorded instance could find a "finalize" to call at its end: an instance
    // made from the image is then known to find none until its members change.
    bool mayFinalize = true;
    tRXSString className;
    // Holders of the names and the class name taken ahead, one of each for every instance the
    // image makes next: most of those records are the process's, counted by locked steps, and
    // one locked step for a batch costs a fraction of one an instance.
    int32_t namesTakenAhead = 0;
    static constexpr int32_t kNamesTakenAhead = 64;
    // Gives back what is taken ahead and not handed out (the image itself holds each record
    // besides, so no count reaches its last here).
    void GiveBackNamesTakenAhead();
    tFreshImage() = default;
    tFreshImage(const tFreshImage &) = delete;
    tFreshImage &operator=(const tFreshImage &) = delete;
    ~tFreshImage() {
      GiveBackNamesTakenAhead();
      if (listed) listed->Release();
    }
  };
  // Records this instance, just made by a class body that registered the class's list `listed`
  // (or none), into `image` when it is of that kind (its table in its own room, every member a
  // head record holding no object, no extras, at most one class name); false, with the image
  // left as it was, for any other.
  bool RecordFreshImage(tFreshImage &image, tRXSMemberTemplate *listed) const;
  // Gives this new instance, with no member, name or list yet, the state the image holds.
  // False, with nothing done, where the instance is not of that kind.
  bool TakeFreshImage(tFreshImage &image);
  // For a class: whether the member list `members` is the one DeferMembersInto gives a new
  // instance now (the table unchanged since the list was made from it).
  bool GivesListed(const tRXSMemberTemplate *members) {
    return members && !invalidated_ && extras_ && members->MadeFromObjectsAt(extras_->changes);
  }
  // The members the table holds itself, without making the deferred ones.
  int32_t OwnMemberCount() const { return memberCount_; }
  // The table's planned size; a table of one member or none may hold fewer records.
  int32_t BucketCount() const { return int32_t{1} << bucketBits_; }
  bool IsInvalidated() const { return invalidated_; }
  // Its finalizer runs now, as an invalidation or the last release runs it.
  bool IsBeingInvalidated() const { return invalidating_; }
  // The registry of the engine that listed the object when it was made; null for nobody's.
  tRXSObjectRegistry *Registry() const { return registry_; }
  // The object outlives its registry.
  void ForgetRegistry() { registry_ = nullptr; }
  // The registry closed up its slots.
  void MovedToSlot(uint32_t slot) { registrySlot_ = slot; }
  // The first step of the object's end with its engine's: its script finalizer called now, while
  // every object is whole, and never again (its invalidation and last release then skip it).
  // True when there was one to call; its error, the first, lands in `error`.
  bool RunFinalizerAtEngineEnd(std::exception_ptr &error);
  // The second: the object invalidated without its finalizer, whatever the releases of what it
  // holds raise (the first error in `error`): its native parts, members and elements are let go
  // of in every case, so that no ring through it holds.
  void InvalidateAtEngineEnd(std::exception_ptr &error);
  // Whether a member not there is asked of the missing-member handler.
  bool CallsMissing() const { return callMissing_; }
  // What a native class's construction records on its instance, the class name and its native
  // part, as ClassInstanceInfo and NativeInstanceSupport would be told them.
  void AdoptNativeClass(const tRXSString &className, int32_t classId, iRXSNativeInstance *native);
  // The same for the first class name, given as a record the process keeps until it ends: the
  // object holds it without counting it.
  void AdoptNativeClassKeptName(tRXSVariantString *className, int32_t classId, iRXSNativeInstance *native);

 protected:
  // From now on the table grows with its members (more than two a bucket), and the members are
  // listed in the order they were added, which growing would otherwise scramble.
  void GrowWithMembers() { growsWithMembers_ = true; }
  // The native instance of the first slot when that slot is `classId`'s, else null.
  iRXSNativeInstance *FirstNativeInstance(int32_t classId) const {
    return classId >= 0 && classId0_ == classId ? nativeInstance0_ : nullptr;
  }
  // Whether the first slot holds `part` (a part the object's own class alone hands out): one
  // compare where the slot's class id need not be read.
  bool FirstNativeInstanceIs(const iRXSNativeInstance *part) const { return nativeInstance0_ == part; }
  // The object never calls a script "finalize" (as ClassInstanceInfo told an empty name).
  void CallNoFinalize() { callFinalize_ = false; }
  // An object whose class gives it room for kOwnRoomRecords member records within its own
  // block: a table of its planned size that fits takes that room instead of a block of its own,
  // laid out as the block would be (so members are visited in the same order).
  void OfferOwnRecord() { ownRecord_ = true; }
  // For a class whose calls by name answer from the object's own members alone (no class or
  // super object asked): its end skips the "finalize" call when it holds no such member.
  void CallsOwnMembersOnly() { ownCallsOnly_ = true; }
  virtual Member *OwnRecordRoom() { return nullptr; }
  // What the destructor does before the object's room goes: for a class whose own room the
  // table may use, called by its destructor; nothing is left to do afterwards.
  void TearDown();
  // A native part the object holds within itself: handed out while the first slot is free (it
  // then goes there), and taken back from the slot before the object's members go, so that
  // the slot's teardown leaves it alone.
  iRXSNativeInstance *OwnPartIfFree(iRXSNativeInstance *part) const { return classId0_ == -1 ? part : nullptr; }
  void DetachOwnPart(iRXSNativeInstance *part) {
    if (nativeInstance0_ == part) nativeInstance0_ = nullptr;
  }
  bool CallMissingGet(const char16_t *name, tRXSVariant &out);
  bool CallMissingSet(const char16_t *name, const tRXSVariant &value);

 private:
  bool SelfBound(const tRXSVariant &v) const { return v.Type() == tRXSVariant::kObject && v.Context() == this; }
  Member *Search(const char16_t *name, uint32_t hash);
  // Search for a record known to hold no zero unit: a member's name matched by its record, or
  // by its length before its units.
  Member *SearchRecord(const tRXSVariantString *name, uint32_t hash);
  // The walk both searches share: the chain of the hash's bucket, a match found past the first
  // links moved to the front, then the head itself.
  template <class Matches>
  Member *SearchChain(uint32_t hash, Matches matches);
  // While the class's members wait in their list uncopied (pending_, not deferred_): the
  // listed member of that name that holds an object, as its copy would hold it (bound to this
  // object), into `out`, for a read or call that then runs on it as on the copy and leaves the
  // list uncopied, as nothing either does changes what the copy makes. False for any other.
  bool ListedObject(const char16_t *name, uint32_t *hint, tRXSVariant &out);
  // The listed member of that name that holds an object (ListedObject's), or null.
  const tRXSVariant *ListedObjectValue(const char16_t *name, uint32_t *hint);
  // Find in the table alone.
  Member *FindOwn(const char16_t *name, uint32_t *hint);
  // The deferred class member of that name bound into the table, if it is one not bound yet.
  Member *BindDeferred(const char16_t *name, uint32_t hash);
  const tRXSVariant *DeferredCallable(tRXSVariantString *name, iRXSDispatch2 *&boundTo);
  // The look-up both callable readers share; kNoteHint keeps the entry's place in the list.
  template <bool kNoteHint>
  const tRXSVariant *DeferredLookUp(tRXSVariantString *name, iRXSDispatch2 *&boundTo);
  // Remakes the table as CopyMembersIntoEmpty and the stores since would have made it: the
  // class members in the list's order, then the table's own members in the order they came.
  void SettleDeferred();
  // The in-use records in the order the class's registration copies them (EnumMembers' order);
  // their count. `fixed` holds kListed of them, `more` all of them when there are more.
  static constexpr size_t kListed = 16;
  size_t ListInCopyOrder(Member **fixed, std::vector<Member *> &more);
  bool StorePlainInto(Member *m, const tRXSVariant &value) {
    if (!m || m->Value.Type() == tRXSVariant::kObject) return false;
    if (m->Flags & (kHidden | kStatic)) [[unlikely]] {
      m->Flags &= ~(kHidden | kStatic);
      CountChange();
    }
    m->Value.AssignInline(value);
    return true;
  }
  Member *Place(Member *buckets, uint32_t mask, uint32_t hash);
  // A new in-use member of that name record and hash, the table grown first when it grows.
  Member *PlaceNew(tRXSVariantString *name, uint32_t hash);
  // Copies the pending class members in, in their list's order, bound to this object.
  void Settle();
  void DropPending();
  // Moves the members into a table of n buckets, placed in the table's own order.
  void Rebuild(uint32_t n);
  // The records that buckets_ holds: one while the table is compact.
  int32_t TableSize() const { return compact_ ? 1 : BucketCount(); }
  uint32_t HashMask() const { return hashMask_; }
  // Keeps hashMask_ to the table's shape: called wherever compact_ or bucketBits_ change.
  void NoteTableShape() { hashMask_ = compact_ ? 0u : (uint32_t{1} << bucketBits_) - 1u; }
  void ClearTable(Member *buckets, int32_t bucketCount);
  // Empties a table of heads alone in the object's own room that holds no object and gives the
  // room up, in one pass; false (nothing done) for any other table.
  bool DropPlainRoom();
  // A method bound to this object whose function has other counts (its class's, as a rule):
  // the function cannot go with the table, so the value is let go of at once, nothing deferred,
  // the count the binding holds on this object left as the deferred path leaves it. False,
  // with nothing changed, for any other value.
  bool LetGoOfBoundMethod(tRXSVariant &value);
  int32_t SetMember(uint32_t flags, const char16_t *name, uint32_t *hint, tRXSVariantString *nameRecord,
                    const tRXSVariant *param, iRXSDispatch2 *objthis);
  // Whether a by-name call of the usual finalize name could find anything.
  bool MayCallFinalize();
  // The missing-member lookup shared by the operations that take a name.
  bool Missing(const char16_t *name, tRXSVariant &out) { return callMissing_ && CallMissingGet(name, out); }

  // A few name records and the members they found, by the record's address: two places for
  // each, so that two names a loop reads by turns do not keep taking one place from each other.
  struct tRememberedMembers {
    struct Entry {
      // Held, so that no other text takes the record's place while it is remembered.
      tRXSVariantString *name = nullptr;
      Member *record = nullptr;
      uint32_t layout = 0;
    };
    static constexpr size_t kEntries = 64;
    Entry entries[kEntries];
    // Changes whenever the members move; an entry of another layout is stale.
    uint32_t layout = 1;

    tRememberedMembers() = default;
    tRememberedMembers(const tRememberedMembers &) = delete;
    tRememberedMembers &operator=(const tRememberedMembers &) = delete;
    ~tRememberedMembers();
    // The pair of places a record may be remembered in, the one last remembered first.
    Entry *PairFor(const tRXSVariantString *name) {
      return &entries[(reinterpret_cast<uintptr_t>(name) / sizeof(tRXSVariantString)) % (kEntries / 2) * 2];
    }
    const Entry *PairFor(const tRXSVariantString *name) const {
      return const_cast<tRememberedMembers *>(this)->PairFor(name);
    }
  };
  Member *FindAndRemember(tRXSVariantString *name, uint32_t *hint);
  // The records FindRemembered keeps are no longer good.
  void MembersMoved();
  // The same where only the remembered records go (the object invalidated): whoever keeps a
  // record by the layout count then finds it again, and an invalidated object answers none.
  void RememberNothing();

  // What few objects use: native slots past the first, class names past the first, and
  // finalize and missing names other than the usual ones.
  struct tExtras {
    tExtras() = default;
    tExtras(const tExtras &) = delete;
    tExtras &operator=(const tExtras &) = delete;
    ~tExtras();
    iRXSNativeInstance *nativeInstances[kNativeSlots - 1] = {};
    int32_t classIds[kNativeSlots - 1] = {-1, -1, -1};
    std::vector<tRXSString> classNames;
    // Empty: the usual name.
    tRXSString finalizeName, missingName;
    tRememberedMembers *remembered = nullptr;
    // Counts the changes of what the table holds, where a member's value changes by the store
    // of an object or its records move or are listed in another order (stores of other values
    // in place go uncounted): for a class, whose instances take its members as a list.
    uint64_t changes = 0;
  };
  // The extras' change count, for an object that has them.
  void CountChange() {
    if (extras_) ++extras_->changes;
  }
  // The most class members an instance takes as a list (the bits of unbound_).
  static constexpr size_t kDeferredMax = 16;
  tExtras &Extras();
  const tRXSString &FinalizeNameRecord() const;
  const tRXSString &MissingNameRecord() const;
  // Whether the object calls by that name from now on.
  bool SetCallName(tRXSString name, tRXSString tExtras::*slot);
  int32_t SlotClassId(int i) const { return i == 0 ? classId0_ : extras_ ? extras_->classIds[i - 1] : -1; }
  iRXSNativeInstance *SlotInstance(int i) const {
    return i == 0 ? nativeInstance0_ : extras_ ? extras_->nativeInstances[i - 1] : nullptr;
  }
  static Member *NewTable(size_t records);
  static void FreeTable(Member *table, size_t records);
  // The table's records let go of: freed, or ended in the object's own room.
  void FreeBuckets(Member *table, size_t records);

  // The flags first: they fill the space behind the base's last field.
  bool invalidating_ = false;
  bool processingMissing_ = false;
  // Bits of two bytes, so that the fields up to the member count fill the base's tail.
  bool invalidated_ : 1 = false;
  bool callFinalize_ : 1 = true;
  bool callMissing_ : 1 = false;
  bool growsWithMembers_ : 1 = false;
  bool compact_ : 1 = false;
  bool ownRecord_ : 1 = false;
  // buckets_ is the table in the object's own room.
  bool inOwnRecord_ : 1 = false;
  bool ownCallsOnly_ : 1 = false;
  // FindRemembered keeps records in the extras.
  bool remembers_ : 1 = false;
  // className0_ holds a record the process keeps, without a count of its own.
  bool keptName0_ : 1 = false;
  // pending_ is a class's member list bound lazily (DeferMembersInto), beside the table's own.
  bool deferred_ : 1 = false;
  // Made from a fresh image whose instance found no "finalize", and no member added or list
  // taken since: its end asks nothing (MayCallFinalize).
  bool noFinalizeSeen_ : 1 = false;
  // The planned table has 1 << bucketBits_ records.
  uint8_t bucketBits_;
  // deferred_: bit i is set while the list's entry i is not bound into the table.
  uint16_t unbound_ = 0;
  int32_t memberCount_ = 0;
  // TableSize() - 1, kept as it changes (NoteTableShape): a look-up by name masks its hash
  // with it, with no shift of its own.
  uint32_t hashMask_;
  // The object's slot in registry_ (in the room the fields above leave before the pointers).
  uint32_t registrySlot_ = 0;
  // Most objects hold one member or none: the table is made at the first member, as one
  // record, and takes its planned size when a second member comes. A lone member sits
  // where the full table would hold it, so the order members are visited in is the same.
  Member *buckets_ = nullptr;
  // Class members not copied in yet: while set, the table is empty, unless deferred_.
  tRXSMemberTemplate *pending_ = nullptr;
  iRXSNativeInstance *nativeInstance0_ = nullptr;
  int32_t classId0_ = -1;
  int32_t classNameCount_ = 0;
  tRXSString className0_;
  tExtras *extras_ = nullptr;
  tRXSObjectRegistry *registry_ = nullptr;
};

// An instance of a script class: most hold a few members, and their table sits in the object's
// block, so that an instance is one block and its members lie beside its head.
class tRXSClassInstance final : public tRXSCustomObject {
 public:
  tRXSClassInstance() : tRXSCustomObject(3) {
    OfferOwnRecord();
    CallsOwnMembersOnly();
  }
  ~tRXSClassInstance() override { TearDown(); }
  Member *OwnRecordRoom() override { return reinterpret_cast<Member *>(room_); }

 private:
  alignas(Member) unsigned char room_[kOwnRoomRecords * sizeof(Member)];
};

}  // namespace RXS

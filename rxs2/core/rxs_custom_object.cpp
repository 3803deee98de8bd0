#include "rxs2/core/rxs_custom_object.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>
#include <utility>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_hash_table.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_hot_code.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

namespace {

// The objects a table's clearing lets go of last. Most tables hold a few (an instance's methods
// and their closures over it): those are kept without an allocation.
class tTableReleases {
 public:
  // Held without an allocation.
  static constexpr size_t kFixed = 16;
  tTableReleases() = default;
  tTableReleases(const tTableReleases &) = delete;
  tTableReleases &operator=(const tTableReleases &) = delete;
  void Add(iRXSDispatch2 *o) {
    if (count_ < kFixed) fixed_[count_++] = o;
    else more_.push_back(o);
  }
  // Lets go of each object, even past a finalizer's error; answers the first error.
  std::exception_ptr ReleaseAll() noexcept {
    std::exception_ptr error;
    for (size_t i = 0; i < count_; ++i) ReleaseKeepingError(fixed_[i], error);
    for (iRXSDispatch2 *o : more_) ReleaseKeepingError(o, error);
    count_ = 0;
    more_.clear();
    return error;
  }

 private:
  iRXSDispatch2 *fixed_[kFixed];
  size_t count_ = 0;
  std::vector<iRXSDispatch2 *> more_;
};

// Interned once per process; every object holds a reference to each.
const tRXSString &FinalizeName() {
  static const tRXSString name = InternGlobalString(tRXSString(kFinalizeMemberName));
  return name;
}
const tRXSString &MissingName() {
  static const tRXSString name = InternGlobalString(tRXSString(u"missing"));
  return name;
}

bool TextEquals(const char16_t *a, const char16_t *b) {
  if (a == b) return true;
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (!*a) return true;
  }
}

uint32_t NameHash(const char16_t *name) { return HashText(name, TextLength(name)); }

// Only the order members were added in matters, so one count for the process serves every
// object that lists its members in that order, and the others need none.
std::atomic<uint64_t> g_memberOrder{0};
uint64_t NextMemberOrder() { return g_memberOrder.fetch_add(1, std::memory_order_relaxed); }

// A class member's value as an instance holds it: an object bound to the instance, which a
// member's closure over its own object does not count (SelfBound).
void BindClassValue(tRXSVariant &placed, const tRXSVariant &value, iRXSDispatch2 *instance) {
  if (value.Type() == tRXSVariant::kObject) {
    if (iRXSDispatch2 *object = value.Object()) object->AddRef();
    placed.AdoptObject(value.Object(), instance);
  } else {
    placed.Assign(value);
  }
}

// The same value, not only an equal one: the same object with the same context.
bool SameValue(const tRXSVariant &a, const tRXSVariant &b) {
  if (a.Type() != b.Type()) return false;
  if (a.Type() == tRXSVariant::kObject) return a.Object() == b.Object() && a.Context() == b.Context();
  return tRXSVariant::BitwiseEquals(a, b);
}

bool NotAProperty(int32_t code) { return code == InvalidObject || code == InvalidType || code == NotImplemented; }

iRXSDispatch2 *ThisOf(const tRXSVariant &v, iRXSDispatch2 *objthis) { return v.Context() ? v.Context() : objthis; }

bool HasObject(const tRXSVariant &v) { return v.Type() == tRXSVariant::kObject && v.Object(); }

struct FlagGuard {
  explicit FlagGuard(bool &flag) : flag(flag) { flag = true; }
  ~FlagGuard() { flag = false; }
  bool &flag;
};

}  // namespace

namespace {

// The value operations on a copy the caller holds for the call, so it needs no hold of its own.
int32_t GetHeldValue(uint32_t flags, const tRXSVariant &held, tRXSVariant *result, iRXSDispatch2 *objthis) {
  if (!(flags & MemberFlag::IgnoreProperty) && HasObject(held)) {
    int32_t code = held.Object()->PropGet(0, nullptr, nullptr, result, ThisOf(held, objthis));
    if (code >= 0 || !NotAProperty(code)) return code;
  }
  if (!result) return InvalidParam;
  result->Assign(held);
  return Ok;
}

int32_t CallHeldValue(uint32_t flags, const tRXSVariant &held, tRXSVariant *result, int32_t numparams,
                      tRXSVariant **params, iRXSDispatch2 *objthis) {
  if (!HasObject(held)) return InvalidType;
  int32_t code = held.Object()->FuncCall(flags, nullptr, nullptr, result, numparams, params, ThisOf(held, objthis));
  if (code != InvalidType) return code;
  tRXSVariant through;
  code = held.Object()->PropGet(0, nullptr, nullptr, &through, ThisOf(held, objthis));
  if (code < 0) return code;
  iRXSDispatch2 *object, *context;
  through.AsObject(object, context);
  if (!object) return InvalidType;
  return object->FuncCall(flags, nullptr, nullptr, result, numparams, params, context ? context : objthis);
}

}  // namespace

int32_t GetMemberValue(uint32_t flags, const tRXSVariant &value, tRXSVariant *result, iRXSDispatch2 *objthis) {
  if (!(flags & MemberFlag::IgnoreProperty) && HasObject(value)) {
    tRXSVariant hold(value);
    return GetHeldValue(flags, hold, result, objthis);
  }
  return GetHeldValue(flags, value, result, objthis);
}

int32_t ReadMemberValue(uint32_t flags, const tRXSVariant &value, tRXSVariant &result, iRXSDispatch2 *objthis) {
  if ((flags & MemberFlag::IgnoreProperty) || !HasObject(value)) {
    result.Assign(value);
    return Ok;
  }
  // Held: the property handler may change the member.
  tRXSVariant held(value);
  tRXSVariant got;
  const int32_t code = held.Object()->PropGet(0, nullptr, nullptr, &got, ThisOf(held, objthis));
  if (code >= 0) {
    result.Assign(got);
    return code;
  }
  if (!NotAProperty(code)) return code;
  const ObjectClosure taken = held.DetachObject();
  result.AdoptObject(taken.Object, taken.Context);
  return Ok;
}

int32_t SetMemberValue(uint32_t flags, tRXSVariant &value, const tRXSVariant *param, iRXSDispatch2 *objthis) {
  if (!(flags & MemberFlag::IgnoreProperty) && HasObject(value)) {
    tRXSVariant hold(value);
    int32_t code = hold.Object()->PropSet(0, nullptr, nullptr, param, ThisOf(hold, objthis));
    if (code >= 0 || !NotAProperty(code)) return code;
  }
  if (!param) return InvalidParam;
  value.Assign(*param);
  return Ok;
}

int32_t CallMemberValue(uint32_t flags, const tRXSVariant &value, tRXSVariant *result, int32_t numparams,
                        tRXSVariant **params, iRXSDispatch2 *objthis) {
  if (!HasObject(value)) return InvalidType;
  tRXSVariant hold(value);
  return CallHeldValue(flags, hold, result, numparams, params, objthis);
}

int32_t ValueIsInstanceOf(uint32_t flags, const tRXSVariant &value, const char16_t *classname,
                          iRXSDispatch2 *objthis) {
  if (value.Type() == tRXSVariant::kVoid) return False;
  if (!classname) return False;
  if (TextEquals(classname, u"Object")) return True;
  switch (value.Type()) {
    case tRXSVariant::kObject:
      if (!value.Object()) return False;
      {
        tRXSVariant hold(value);
        return hold.Object()->IsInstanceOf(flags, nullptr, nullptr, classname, ThisOf(hold, objthis));
      }
    case tRXSVariant::kString: return TextEquals(classname, u"String") ? True : False;
    case tRXSVariant::kOctet: return TextEquals(classname, u"Octet") ? True : False;
    default: return TextEquals(classname, u"Number") ? True : False;
  }
}

int32_t OperateOnValue(uint32_t flags, tRXSVariant &value, tRXSVariant *result, const tRXSVariant *param,
                       iRXSDispatch2 *objthis) {
  if (!IsValidOperation(flags, param)) return InvalidParam;
  uint32_t op = flags & MemberFlag::OperationMask;
  if (HasObject(value)) {
    tRXSVariant hold(value), temporary;
    int32_t code = hold.Object()->PropGet(0, nullptr, nullptr, &temporary, ThisOf(hold, objthis));
    if (code >= 0) {
      ApplyOperation(op, temporary, param);
      code = hold.Object()->PropSet(0, nullptr, nullptr, &temporary, ThisOf(hold, objthis));
      if (code < 0) return code;
      if (result) result->Assign(temporary);
      return Ok;
    }
    if (!NotAProperty(code)) return code;
  }
  ApplyOperation(op, value, param);
  if (result) result->Assign(value);
  return Ok;
}

int32_t tRXSSimpleGetSetProperty::PropGet(uint32_t, const char16_t *membername, uint32_t *, tRXSVariant *result,
                                          iRXSDispatch2 *) {
  if (membername) return MemberNotFound;
  if (result) result->Assign(*target_);
  return Ok;
}

int32_t tRXSSimpleGetSetProperty::PropSet(uint32_t, const char16_t *membername, uint32_t *, const tRXSVariant *param,
                                          iRXSDispatch2 *) {
  if (membername) return MemberNotFound;
  if (!param) return InvalidParam;
  target_->Assign(*param);
  return Ok;
}

int32_t tRXSSimpleGetSetProperty::PropSetByString(uint32_t flags, tRXSVariantString *membername,
                                                  const tRXSVariant *param, iRXSDispatch2 *objthis) {
  return PropSet(flags, membername ? membername->Text() : nullptr, nullptr, param, objthis);
}

RXS_HOT_CODE tRXSCustomObject::tRXSCustomObject(int hashBits)
    : bucketBits_(uint8_t(hashBits)), hashMask_((uint32_t{1} << bucketBits_) - 1u) {
  // Made on the first object, so that they outlive every object; later objects pass one test.
  static const bool namesMade = (FinalizeName(), MissingName(), true);
  (void)namesMade;
  if (tRXSObjectRegistry *registry = t_listingRegistry) [[likely]] {
    const uint32_t slot = registry->Add(this);
    if (slot != tRXSObjectRegistry::kNoSlot) [[likely]] {
      registrySlot_ = slot;
      registry_ = registry;
    }
  }
}

RXS_HOT_CODE tRXSCustomObject::~tRXSCustomObject() {
  if (registry_) registry_->Remove(registrySlot_);
  TearDown();
}

bool tRXSCustomObject::RunFinalizerAtEngineEnd(std::exception_ptr &error) {
  if (invalidated_ || invalidating_ || !callFinalize_ || !MayCallFinalize()) return false;
  const tRXSString name = FinalizeNameRecord();
  callFinalize_ = false;
  try {
    FuncCall(0, name.c_str(), name.Record() ? &name.Record()->HashHint : nullptr, nullptr, 0, nullptr, this);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  return true;
}

void tRXSCustomObject::InvalidateAtEngineEnd(std::exception_ptr &error) {
  if (invalidated_ || invalidating_) return;
  callFinalize_ = false;
  // The releases of members and elements may throw (their own objects' finalizers) with the
  // table already empty: a second round finishes.
  for (int round = 0; round < 3 && !invalidated_; ++round) {
    try {
      Invalidate(0, nullptr, nullptr, this);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (!invalidated_ && !invalidating_) {
    invalidated_ = true;
    RememberNothing();
  }
}

RXS_HOT_CODE void tRXSCustomObject::TearDown() {
  // A class instance is torn down twice (its own destructor, then this class's), and a
  // finalized one has nothing left by then.
  if (!buckets_ && !pending_ && !extras_ && !nativeInstance0_ && !keptName0_ && memberCount_ == 0) return;
  DropPending();
  if (extras_)
    for (int i = kNativeSlots; i-- > 1;)
      if (SlotClassId(i) != -1 && SlotInstance(i)) SlotInstance(i)->Destroy();
  if (classId0_ != -1 && nativeInstance0_) nativeInstance0_->Destroy();
  // Members left when finalizing was cut short are released here, not leaked. An error of
  // their finalizers has nowhere to go from a destructor: the one that cut finalizing short is
  // already on its way.
  try {
    if (memberCount_ > 0) ClearTable(buckets_, TableSize());
  } catch (...) {
  }
  FreeBuckets(buckets_, size_t(TableSize()));
  buckets_ = nullptr;
  compact_ = false;
  NoteTableShape();
  memberCount_ = 0;
  nativeInstance0_ = nullptr;
  remembers_ = false;
  delete extras_;
  extras_ = nullptr;
  if (keptName0_) {
    className0_.Detach();
    keptName0_ = false;
  }
}

RXS_HOT_CODE void tRXSCustomObject::FreeBuckets(Member *table, size_t records) {
  if (table && table == buckets_ && inOwnRecord_) {
    inOwnRecord_ = false;
    for (size_t i = 0; i < records; ++i) table[i].~Member();
    return;
  }
  FreeTable(table, records);
}

tRXSCustomObject::Member *tRXSCustomObject::NewTable(size_t records) {
  // Made record by record, so the block is exactly the records: no count stored before them.
  auto *table = static_cast<Member *>(AllocateCharged(records * sizeof(Member)));
  for (size_t i = 0; i < records; ++i) ::new (static_cast<void *>(&table[i])) Member;
  return table;
}

void tRXSCustomObject::FreeTable(Member *table, size_t records) {
  if (!table) return;
  for (size_t i = 0; i < records; ++i) table[i].~Member();
  FreeCharged(table, records * sizeof(Member));
}

tRXSCustomObject::tRememberedMembers::~tRememberedMembers() {
  for (Entry &e : entries)
    if (e.name) e.name->Release();
}

tRXSCustomObject::tExtras::~tExtras() { delete remembered; }

void tRXSCustomObject::MembersMoved() {
  CountChange();
  RememberNothing();
}

void tRXSCustomObject::RememberNothing() {
  if (remembers_) ++extras_->remembered->layout;
}

tRXSCustomObject::Member *tRXSCustomObject::FindAndRemember(tRXSVariantString *name, uint32_t *hint) {
  if (!name || invalidated_) return nullptr;
  Member *m = Find(name->Text(), hint);
  if (!m || pending_) return m;
  tExtras &extras = Extras();
  if (!extras.remembered) extras.remembered = new tRememberedMembers;
  remembers_ = true;
  tRememberedMembers::Entry *pair = extras.remembered->PairFor(name);
  if (pair[1].name == name) {
    std::swap(pair[0], pair[1]);
  } else if (pair[0].name != name) {
    // The older of the two goes; the one last remembered moves to the second place.
    name->AddHolder();
    if (pair[1].name) pair[1].name->Release();
    pair[1] = pair[0];
    pair[0].name = name;
  }
  tRememberedMembers::Entry &e = pair[0];
  e.record = m;
  e.layout = extras.remembered->layout;
  return m;
}

tRXSCustomObject::tExtras &tRXSCustomObject::Extras() {
  if (!extras_) extras_ = new tExtras;
  return *extras_;
}

const tRXSString &tRXSCustomObject::FinalizeNameRecord() const {
  return extras_ && !extras_->finalizeName.IsEmpty() ? extras_->finalizeName : FinalizeName();
}

const tRXSString &tRXSCustomObject::MissingNameRecord() const {
  return extras_ && !extras_->missingName.IsEmpty() ? extras_->missingName : MissingName();
}

bool tRXSCustomObject::SetCallName(tRXSString name, tRXSString tExtras::*slot) {
  // An empty name only turns the call off: it is never read then, so it needs no room.
  if (name.IsEmpty()) return false;
  Extras().*slot = std::move(name);
  return true;
}

namespace {

// A member's name against a text that holds no zero unit, as TextEquals compares them: the
// same length decides by the units; a longer name matches only up to a zero unit of its own.
inline bool NameMatchesRecord(const tRXSVariantString *member, const tRXSVariantString *key) {
  if (member == key) return true;
  const size_t n = key->Length;
  if (member->Length != n) return member->Length > n && TextEquals(member->Text(), key->Text());
  // Four units a step: a key is a short text, where a call of memcmp costs more than the compare.
  const char16_t *a = member->Text(), *b = key->Text();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

template <class Matches>
inline __attribute__((always_inline)) tRXSCustomObject::Member *tRXSCustomObject::SearchChain(uint32_t hash,
                                                                                             Matches matches) {
  if (!buckets_) return nullptr;
  Member *head = &buckets_[hash & HashMask()];
  int passed = 0;
  for (Member *prev = head, *m = head->Next; m; prev = m, m = m->Next, ++passed) {
    if ((m->Flags & kInUse) && m->Hash == hash && matches(m)) {
      if (passed >= kLinksByRecord - 1) {
        // The order the table lists its members in changes with it.
        CountChange();
        prev->Next = m->Next;
        m->Next = head->Next;
        head->Next = m;
      }
      return m;
    }
  }
  if ((head->Flags & kInUse) && head->Hash == hash && matches(head)) return head;
  return nullptr;
}

RXS_HOT_CODE tRXSCustomObject::Member *tRXSCustomObject::Search(const char16_t *name, uint32_t hash) {
  return SearchChain(hash, [name](const Member *m) { return TextEquals(m->Name->Text(), name); });
}

RXS_HOT_CODE tRXSCustomObject::Member *tRXSCustomObject::SearchRecord(const tRXSVariantString *name, uint32_t hash) {
  return SearchChain(hash, [name](const Member *m) { return NameMatchesRecord(m->Name, name); });
}

bool tRXSCustomObject::HashOnce(tRXSVariantString &name) {
  // Most texts are marked where they are made; one that is not is scanned here only when short.
  if (name.HashHint != 0 || name.Length == 0 || !KnownZeroFree(&name)) return false;
  name.HashHint = HashText(name.Text(), name.Length);
  return true;
}

void tRXSCustomObject::DropPending() {
  if (tRXSMemberTemplate *members = pending_) {
    pending_ = nullptr;
    deferred_ = false;
    unbound_ = 0;
    members->Release();
  }
}

void tRXSCustomObject::Settle() {
  tRXSMemberTemplate *members = pending_;
  if (!members) return;
  if (deferred_) return SettleDeferred();
  pending_ = nullptr;
  tRXSMemberTemplateHold hold{members};
  ReserveMembers(int32_t(members->Entries().size()));
  members->CopyInto(this);
}

// Find's own part, kept in it.
__attribute__((always_inline)) inline tRXSCustomObject::Member *tRXSCustomObject::FindOwn(const char16_t *name, uint32_t *hint) {
  if (hint && *hint) {
    if (Member *m = Search(name, *hint)) return m;
  }
  uint32_t h = NameHash(name);
  if (hint) {
    if (*hint && *hint == h) return nullptr;
    *hint = h;
  }
  return Search(name, h);
}

tRXSCustomObject::Member *tRXSCustomObject::Find(const char16_t *name, uint32_t *hint) {
  if (!name) return nullptr;
  if (pending_) [[unlikely]] {
    if (deferred_) {
      if (Member *m = FindOwn(name, hint)) return m;
      // FindOwn left the hint at the name's hash.
      return BindDeferred(name, hint ? *hint : NameHash(name));
    }
    if (!pending_->Holds(name, hint && *hint ? *hint : NameHash(name))) return nullptr;
    Settle();
  }
  return FindOwn(name, hint);
}

const tRXSVariant *tRXSCustomObject::ListedObjectValue(const char16_t *name, uint32_t *hint) {
  if (!pending_ || deferred_) return nullptr;
  const uint32_t hash = hint && *hint ? *hint : NameHash(name);
  const int32_t i = pending_->IndexOf(name, hash);
  if (i < 0) return nullptr;
  const tRXSVariant &value = pending_->Entries()[size_t(i)].Value;
  if (!HasObject(value)) return nullptr;
  // Written only when it was not set yet, as Find writes it: the record may be shared.
  if (hint && *hint != hash) *hint = hash;
  return &value;
}

bool tRXSCustomObject::ListedObject(const char16_t *name, uint32_t *hint, tRXSVariant &out) {
  const tRXSVariant *value = ListedObjectValue(name, hint);
  if (!value) return false;
  out.SetObject(value->Object(), value->Context() ? value->Context() : this);
  return true;
}

tRXSCustomObject::Member *tRXSCustomObject::Place(Member *buckets, uint32_t mask, uint32_t hash) {
  Member *head = &buckets[hash & mask];
  if (head->Flags & kInUse) {
    auto *m = new Member;
    m->Flags = kInitialised;
    m->Next = head->Next;
    head->Next = m;
    return m;
  }
  head->Flags |= kInitialised;
  return head;
}

tRXSCustomObject::Member *tRXSCustomObject::Add(const char16_t *name, uint32_t *hint) {
  if (!name) return nullptr;
  if (Member *m = Find(name, hint)) return m;
  if (!name[0]) ThrowError(RXSIDExpected().GetText());
  uint32_t h = hint && *hint ? *hint : NameHash(name);
  tRXSString record(name);
  Member *m = PlaceNew(record.Record(), h);
  return m;
}

tRXSCustomObject::Member *tRXSCustomObject::PlaceNew(tRXSVariantString *name, uint32_t hash) {
  if (pending_ && !deferred_) Settle();
  MembersMoved();
  if (growsWithMembers_ && memberCount_ >= 2 * BucketCount()) Rehash(uint32_t(memberCount_) + 1);
  if (!buckets_) {
    ReserveMembers(1);
  } else if (compact_ && (buckets_[0].Flags & kInUse)) {
    Rebuild(uint32_t(BucketCount()));
  }
  Member *m = Place(buckets_, HashMask(), hash);
  noFinalizeSeen_ = false;
  name->AddHolderAtomically();
  m->Name = name;
  m->Hash = hash;
  m->Flags = kInitialised | kInUse;
  // A deferred table loses no member (a removal lays it out first): its count orders them.
  m->Order = growsWithMembers_ ? NextMemberOrder() : deferred_ ? uint64_t(memberCount_) : 0;
  m->Value.Clear();
  ++memberCount_;
  return m;
}

bool tRXSCustomObject::Remove(const char16_t *name) {
  if (!name) return false;
  if (pending_) Settle();
  if (!buckets_) return false;
  uint32_t h = NameHash(name);
  Member *head = &buckets_[h & HashMask()];
  Member *found = nullptr, *prev = nullptr;
  if ((head->Flags & kInUse) && TextEquals(head->Name->Text(), name)) {
    found = head;
  } else {
    for (Member *p = head, *m = head->Next; m; p = m, m = m->Next)
      if ((m->Flags & kInUse) && m->Hash == h && TextEquals(m->Name->Text(), name)) {
        found = m;
        prev = p;
        break;
      }
  }
  if (!found) return false;
  MembersMoved();
  if (SelfBound(found->Value)) AddRef();
  tRXSVariantString *n = found->Name;
  found->Name = nullptr;
  found->Flags &= ~(kInUse | kHidden | kStatic);
  if (prev) prev->Next = found->Next;
  --memberCount_;
  tRXSVariant old;
  old.Assign(found->Value);
  found->Value.Clear();
  if (prev) delete found;
  if (n) n->Release();
  // The value's objects go last, when the table no longer holds them.
  old.Clear();
  return true;
}

RXS_HOT_CODE void tRXSCustomObject::ReserveMembers(int32_t count) {
  if (buckets_ || count <= 0) return;
  // The object's own room holds the whole planned table: no lone record to grow out of.
  if (ownRecord_ && BucketCount() <= kOwnRoomRecords) {
    compact_ = false;
    NoteTableShape();
    Member *room = OwnRecordRoom();
    for (int32_t i = 0; i < BucketCount(); ++i) ::new (static_cast<void *>(&room[i])) Member;
    buckets_ = room;
    inOwnRecord_ = true;
    return;
  }
  compact_ = count == 1 && BucketCount() > 1;
  NoteTableShape();
  buckets_ = NewTable(size_t(TableSize()));
}

void tRXSCustomObject::Rehash(uint32_t expected) {
  if (pending_) Settle();
  uint32_t n = 4;
  if (expected >= 1) {
    int log = 31 - __builtin_clz(expected);
    // Bounded: a script's expected count never asks for more than a million buckets.
    n = log + 2 >= 20 ? 1u << 20 : 1u << (log + 2);
  }
  if (int32_t(n) == BucketCount()) return;
  if (!buckets_) {
    // Nothing to move: the table is made at its new size with the first member.
    bucketBits_ = uint8_t(__builtin_ctz(n));
    NoteTableShape();
    return;
  }
  Rebuild(n);
}

void tRXSCustomObject::Rebuild(uint32_t n) {
  Member *fresh = NewTable(n);
  int32_t count = memberCount_;
  const int32_t size = TableSize();
  try {
    auto copy = [&](Member *m) {
      uint32_t h = NameHash(m->Name->Text());
      Member *r = Place(fresh, n - 1, h);
      m->Name->AddHolderAtomically();
      r->Name = m->Name;
      r->Hash = h;
      r->Flags = kInitialised | kInUse | (m->Flags & (kHidden | kStatic));
      r->Order = m->Order;
      r->Value.Assign(m->Value);
      if (SelfBound(r->Value)) Release();
    };
    for (int32_t b = 0; b < size; ++b) {
      for (Member *m = buckets_[b].Next; m; m = m->Next)
        if (m->Flags & kInUse) copy(m);
      if (buckets_[b].Flags & kInUse) copy(&buckets_[b]);
    }
  } catch (...) {
    ClearTable(fresh, int32_t(n));
    FreeTable(fresh, n);
    throw;
  }
  Member *old = buckets_;
  MembersMoved();
  ClearTable(old, size);
  FreeBuckets(old, size_t(size));
  buckets_ = fresh;
  MembersMoved();
  compact_ = false;
  bucketBits_ = uint8_t(__builtin_ctz(n));
  NoteTableShape();
  memberCount_ = count;
}

bool tRXSCustomObject::LetGoOfBoundMethod(tRXSVariant &value) {
  iRXSDispatch2 *o = value.Object();
  const std::type_info *codeType = Hooks().CodeContextType;
  if (!o || o == this || !codeType || &typeid(*o) != codeType) return false;
  auto *code = static_cast<tRXSCustomObject *>(o);
  if (!code->ReleaseUnlessLast(1)) return false;
  value.ForgetObject();
  return true;
}

RXS_HOT_CODE void tRXSCustomObject::ClearTable(Member *buckets, int32_t bucketCount) {
  if (buckets == buckets_) MembersMoved();
  if (!buckets) {
    if (buckets == buckets_) memberCount_ = 0;
    return;
  }
  // A bucket with no record in use and no chain holds nothing to let go of (a record not in
  // use has no name and a void value): both passes pass it by. A class instance holds a few
  // members in a table of eight.
  const auto holdsNothing = [](const Member &head) { return !(head.Flags & kInUse) && !head.Next; };
  tTableReleases deferred;
  // A member's objects are taken out of it and held until the whole table is empty.
  const auto takeObjects = [&](Member *m) {
    if (!(m->Flags & kInUse) || m->Value.Type() != tRXSVariant::kObject) return;
    if (SelfBound(m->Value) && LetGoOfBoundMethod(m->Value)) return;
    if (SelfBound(m->Value)) AddRef();
    iRXSDispatch2 *o = m->Value.Object(), *c = m->Value.Context();
    if (o) {
      deferred.Add(o);
      o->AddRef();
    }
    if (c) {
      deferred.Add(c);
      c->AddRef();
    }
    m->Value.Clear();
  };
  const auto emptyHead = [](Member &head) {
    if (head.Name) head.Name->ReleaseAtomically();
    head.Name = nullptr;
    head.Value.Clear();
    head.Flags &= ~(kInUse | kHidden | kStatic);
    head.Next = nullptr;
  };
  // A table of heads alone (a class instance's, as a rule) is emptied in one pass: nothing a
  // record's emptying does runs script, and the objects are held for the end as below (two for
  // each record, within what the releases keep without an allocation).
  static_assert(2 * kOwnRoomRecords <= tTableReleases::kFixed);
  const auto headsOnly = [&] {
    if (bucketCount > kOwnRoomRecords) return false;
    for (int32_t b = 0; b < bucketCount; ++b)
      if (buckets[b].Next) return false;
    return true;
  };
  if (headsOnly()) {
    for (int32_t b = 0; b < bucketCount; ++b) {
      Member &head = buckets[b];
      if (!(head.Flags & kInUse)) continue;
      takeObjects(&head);
      emptyHead(head);
    }
    if (buckets == buckets_) memberCount_ = 0;
    if (std::exception_ptr error = deferred.ReleaseAll()) std::rethrow_exception(error);
    return;
  }
  try {
    for (int32_t b = 0; b < bucketCount; ++b) {
      if (holdsNothing(buckets[b])) continue;
      for (Member *m = buckets[b].Next; m; m = m->Next) takeObjects(m);
      takeObjects(&buckets[b]);
    }
  } catch (...) {
    deferred.ReleaseAll();
    throw;
  }
  for (int32_t b = 0; b < bucketCount; ++b) {
    if (holdsNothing(buckets[b])) continue;
    for (Member *m = buckets[b].Next; m;) {
      Member *next = m->Next;
      if (m->Name) m->Name->ReleaseAtomically();
      m->Value.Clear();
      delete m;
      m = next;
    }
    emptyHead(buckets[b]);
  }
  if (buckets == buckets_) memberCount_ = 0;
  if (std::exception_ptr error = deferred.ReleaseAll()) std::rethrow_exception(error);
}

RXS_HOT_CODE bool tRXSCustomObject::DropPlainRoom() {
  // The room's size is fixed, so both passes are straight runs over it.
  if (!buckets_ || !inOwnRecord_ || TableSize() != kOwnRoomRecords) return false;
  constexpr int32_t size = kOwnRoomRecords;
  // Letting go of names, texts and octets runs no script, so the order is free; an object
  // value takes ClearTable, which holds the objects until the table is empty.
  for (int32_t b = 0; b < size; ++b)
    if (buckets_[b].Next || buckets_[b].Value.Type() == tRXSVariant::kObject) return false;
  MembersMoved();
  Member *room = buckets_;
  buckets_ = nullptr;
  inOwnRecord_ = false;
  compact_ = false;
  NoteTableShape();
  memberCount_ = 0;
  for (int32_t b = 0; b < size; ++b) {
    if (room[b].Name) room[b].Name->ReleaseAtomically();
    room[b].~Member();
  }
  return true;
}

RXS_HOT_CODE void tRXSCustomObject::ClearMembers() {
  // Members never copied in hold nothing of their own: letting go of the list clears them.
  DropPending();
  // The table counts itself empty before its objects go; a finalizer that stores members
  // while they go leaves them counted, so a later clear or the destructor frees them.
  if (memberCount_ > 0) ClearTable(buckets_, TableSize());
}

bool tRXSCustomObject::CallMissingGet(const char16_t *name, tRXSVariant &out) {
  if (processingMissing_) return false;
  FlagGuard guard(processingMissing_);
  tRXSVariant local;
  auto *property = new tRXSSimpleGetSetProperty(&local);
  tRXSVariant args[3];
  args[0].SetInteger(0);
  args[1].SetString(name);
  args[2].SetObject(property, nullptr);
  property->Release();
  tRXSVariant *argv[3] = {&args[0], &args[1], &args[2]};
  tRXSVariant result;
  const tRXSString &missing = MissingNameRecord();
  int32_t code =
      FuncCall(0, missing.c_str(), missing.Record() ? &missing.Record()->HashHint : nullptr, &result, 3, argv, this);
  args[2].Clear();
  if (code < 0) return false;
  out.Assign(local);
  return int32_t(result.AsInteger()) != 0;
}

bool tRXSCustomObject::CallMissingSet(const char16_t *name, const tRXSVariant &value) {
  if (processingMissing_) return false;
  FlagGuard guard(processingMissing_);
  tRXSVariant local(value);
  auto *property = new tRXSSimpleGetSetProperty(&local);
  tRXSVariant args[3];
  args[0].SetInteger(1);
  args[1].SetString(name);
  args[2].SetObject(property, nullptr);
  property->Release();
  tRXSVariant *argv[3] = {&args[0], &args[1], &args[2]};
  tRXSVariant result;
  const tRXSString &missing = MissingNameRecord();
  int32_t code =
      FuncCall(0, missing.c_str(), missing.Record() ? &missing.Record()->HashHint : nullptr, &result, 3, argv, this);
  args[2].Clear();
  if (code < 0) return false;
  return int32_t(result.AsInteger()) != 0;
}

int32_t tRXSCustomObject::FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                   int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  if (invalidated_) return InvalidObject;
  if (!membername) return InvalidType;
  tRXSVariant listed;
  if (ListedObject(membername, hint, listed)) return CallHeldValue(flags, listed, result, numparams, params, objthis);
  if (Member *m = Find(membername, hint)) {
    tRXSVariant value(m->Value);
    return CallHeldValue(flags, value, result, numparams, params, objthis);
  }
  tRXSVariant produced;
  if (Missing(membername, produced)) return CallMemberValue(flags, produced, result, numparams, params, objthis);
  return MemberNotFound;
}

int32_t tRXSCustomObject::CallRemembered(tRXSVariantString *name, tRXSVariant *result, int32_t numparams,
                                         tRXSVariant **params, iRXSDispatch2 *objthis) {
  if (Member *m = FindRemembered(name, &name->HashHint)) {
    tRXSVariant value(m->Value);
    return CallHeldValue(0, value, result, numparams, params, objthis);
  }
  return FuncCall(0, name->Text(), &name->HashHint, result, numparams, params, objthis);
}

int32_t tRXSCustomObject::PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                  iRXSDispatch2 *objthis) {
  if (invalidated_) return InvalidObject;
  if (!membername) return InvalidType;
  tRXSVariant listed;
  if (ListedObject(membername, hint, listed)) return GetHeldValue(flags, listed, result, objthis);
  if (Member *m = Find(membername, hint)) {
    tRXSVariant value(m->Value);
    return GetHeldValue(flags, value, result, objthis);
  }
  tRXSVariant produced;
  if (Missing(membername, produced)) return GetMemberValue(flags, produced, result, objthis);
  if (flags & MemberFlag::MemberEnsure) {
    Add(membername, hint);
    if (!result) return InvalidParam;
    result->Clear();
    return Ok;
  }
  return MemberNotFound;
}

bool tRXSCustomObject::HeldObjectOf(tRXSVariantString *name, iRXSDispatch2 *&object, iRXSDispatch2 *&context) {
  if (invalidated_ || !name) return false;
  const tRXSVariant *value = ListedObjectValue(name->Text(), &name->HashHint);
  if (value) {
    object = value->Object();
    context = value->Context() ? value->Context() : this;
    return true;
  }
  const Member *m = Find(name->Text(), &name->HashHint);
  if (!m || !HasObject(m->Value)) return false;
  object = m->Value.Object();
  context = m->Value.Context();
  return true;
}

int32_t tRXSCustomObject::SetMember(uint32_t flags, const char16_t *name, uint32_t *hint, tRXSVariantString *nameRecord,
                                    const tRXSVariant *param, iRXSDispatch2 *objthis) {
  if (invalidated_) return InvalidObject;
  if (!name) return InvalidType;
  // The value is read below: a missing one is refused before anything looks at it.
  if (!param) return InvalidParam;
  if (callMissing_ && !Find(name, hint)) {
    if (CallMissingSet(name, *param)) return Ok;
  }
  // An object that remembers records (the global object) finds a named member through them.
  // A store by a key record (d[k] = v) finds the member as a read by that record does.
  auto find = [&] {
    if (!nameRecord) return Find(name, hint);
    return remembers_ ? FindRemembered(nameRecord, hint) : MemberOf(nameRecord);
  };
  Member *m = nullptr;
  if (flags & MemberFlag::MemberEnsure) {
    m = find();
    if (!m && nameRecord) {
      m = PlaceNew(nameRecord, hint && *hint ? *hint : NameHash(name));
    } else if (!m) {
      m = Add(name, hint);
    }
  } else {
    m = find();
  }
  if (!m) return MemberNotFound;
  m->Flags = (m->Flags & ~(kHidden | kStatic)) | ((flags & MemberFlag::HiddenMember) ? kHidden : 0) |
             ((flags & MemberFlag::StaticMember) ? kStatic : 0);
  CountChange();
  if (!(flags & MemberFlag::IgnoreProperty) && HasObject(m->Value)) {
    tRXSVariant hold(m->Value);
    int32_t code = hold.Object()->PropSet(0, nullptr, nullptr, param, ThisOf(hold, objthis));
    if (code >= 0 || !NotAProperty(code)) return code;
    m = Find(name, hint);
    if (!m) return MemberNotFound;
  }
  tRXSVariant old(m->Value);
  if (SelfBound(m->Value)) AddRef();
  CountChange();
  m->Value.Assign(*param);
  if (SelfBound(m->Value)) Release();
  // `old` lets go of the previous value's objects once the member holds the new one.
  return Ok;
}

int32_t tRXSCustomObject::PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                                  iRXSDispatch2 *objthis) {
  return SetMember(flags, membername, hint, nullptr, param, objthis);
}

bool tRXSCustomObject::StorePlainEnsured(tRXSVariantString *name, const tRXSVariant &value) {
  if (invalidated_ || value.Type() == tRXSVariant::kObject) return false;
  // A member there under this very record, found as a read finds it (a method's own fields).
  if (Member *head = HeadMemberOf(name)) [[likely]]
    return StorePlainInto(head, value);
  // The name is a constant of the code, whose text never changes: its hint, once set, is its
  // text's hash (every writer writes that) unless the text holds a zero unit, where the table
  // hashes only the units before it. A class body's fields, made on every new instance, are
  // then looked for and placed with no hash made.
  const uint32_t hint = name->HashHint;
  const bool hashKnown = !remembers_ && (!pending_ || deferred_) && HashKnown(*name);
  Member *m = nullptr;
  if (remembers_) {
    m = FindRemembered(name, &name->HashHint);
  } else if (hashKnown) {
    m = Search(name->Text(), hint);
    if (!m && deferred_) m = BindDeferred(name->Text(), hint);
  } else {
    m = Find(name->Text(), &name->HashHint);
  }
  if (m) return StorePlainInto(m, value);
  // As SetMember makes it: the value goes in once the member is in place.
  const tRXSVariant copy(value);
  m = PlaceNew(name, hashKnown ? hint : NameHash(name->Text()));
  m->Value.AssignInline(copy);
  return true;
}

bool tRXSCustomObject::StoreKeyedMember(tRXSVariantString *name, const tRXSVariant &value, bool ensure) {
  if (invalidated_ || callMissing_ || remembers_ || !name || SelfBound(value)) return false;
  // Found as SetMember's search by a key record finds it, and made as it makes it.
  Member *m = MemberOf(name);
  if (m) {
    if (m->Value.Type() == tRXSVariant::kObject) return false;
  } else {
    if (!ensure) return false;
    m = PlaceNew(name, name->HashHint ? name->HashHint : NameHash(name->Text()));
  }
  m->Flags &= ~(kHidden | kStatic);
  CountChange();
  CountChange();
  // The old value holds no object: letting go of it runs nothing.
  m->Value.Assign(value);
  return true;
}

int32_t tRXSCustomObject::PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                                          iRXSDispatch2 *objthis) {
  if (invalidated_) return InvalidObject;
  if (!membername) return InvalidType;
  return SetMember(flags, membername->Text(), &membername->HashHint, membername, param, objthis);
}

int32_t tRXSCustomObject::GetCount(int32_t *result, const char16_t *, uint32_t *, iRXSDispatch2 *) {
  if (invalidated_) return InvalidObject;
  if (!result) return InvalidParam;
  *result = MemberCount();
  return Ok;
}

int32_t tRXSCustomObject::EnumMembers(uint32_t flags, ObjectClosure *callback, iRXSDispatch2 *objthis) {
  if (invalidated_) return InvalidObject;
  if (!callback) return Ok;
  if (pending_) Settle();
  // The callback may delete, rehash or clear: walk a snapshot of the names and skip members
  // gone by their turn.
  struct tNamed {
    tRXSString name;
    uint32_t hash;
    uint64_t order;
  };
  std::vector<tNamed> names;
  names.reserve(size_t(memberCount_));
  const auto keep = [&](Member *m) {
    m->Name->AddHolderAtomically();
    names.push_back({tRXSString::Adopt(m->Name), m->Hash, m->Order});
  };
  for (int32_t b = 0; buckets_ && b < TableSize(); ++b) {
    for (Member *m = buckets_[b].Next; m; m = m->Next)
      if (m->Flags & kInUse) keep(m);
    if (buckets_[b].Flags & kInUse) keep(&buckets_[b]);
  }
  if (growsWithMembers_)
    std::stable_sort(names.begin(), names.end(), [](const tNamed &a, const tNamed &b) { return a.order < b.order; });
  tRXSVariant keepCallback;
  keepCallback.SetObject(callback->Object, callback->Context);
  for (const tNamed &named : names) {
    if (invalidated_) break;
    Member *m = Search(named.name.c_str(), named.hash);
    if (!m) continue;
    tRXSVariant args[3];
    m->Name->AddHolderAtomically();
    args[0].SetStringRecord(m->Name);
    args[1].SetInteger(((m->Flags & kHidden) ? MemberFlag::HiddenMember : 0) |
                       ((m->Flags & kStatic) ? MemberFlag::StaticMember : 0));
    int32_t argc = 2;
    if (!(flags & MemberFlag::EnumNoValue)) {
      tRXSVariant value(m->Value);
      if (GetMemberValue(flags, value, &args[2], objthis) < 0) break;
      argc = 3;
    }
    if (!callback->Object) ThrowError(RXSNullAccess().GetText());
    tRXSVariant *argv[3] = {&args[0], &args[1], &args[2]};
    tRXSVariant result;
    int32_t code = callback->Object->FuncCall(0, nullptr, nullptr, &result, argc, argv,
                                              callback->Context ? callback->Context : callback->Object);
    if (code < 0 || int32_t(result.AsInteger()) == 0) break;
  }
  return Ok;
}

size_t tRXSCustomObject::ListInCopyOrder(Member **fixed, std::vector<Member *> &more) {
  size_t count = 0;
  const auto add = [&](Member *m) {
    if (count < kListed) {
      fixed[count++] = m;
      return;
    }
    if (more.empty()) more.assign(fixed, fixed + kListed);
    more.push_back(m);
    ++count;
  };
  for (int32_t b = 0; buckets_ && b < TableSize(); ++b) {
    for (Member *m = buckets_[b].Next; m; m = m->Next)
      if (m->Flags & kInUse) add(m);
    if (buckets_[b].Flags & kInUse) add(&buckets_[b]);
  }
  Member **first = more.empty() ? fixed : more.data(), **last = first + count;
  if (growsWithMembers_) {
    const auto earlier = [](const Member *a, const Member *b) { return a->Order < b->Order; };
    if (count <= kListed) {
      // An insertion sort keeps equal orders in place, as the stable sort does, without its buffer.
      for (Member **at = first + 1; at < last; ++at)
        for (Member **p = at; p > first && earlier(*p, p[-1]); --p) std::swap(*p, p[-1]);
    } else {
      std::stable_sort(first, last, earlier);
    }
  }
  return count;
}

bool tRXSCustomObject::CopyMembersIntoEmpty(tRXSCustomObject &destination) {
  if (&destination == this || invalidated_ || destination.invalidated_ || destination.callMissing_ ||
      destination.pending_ || destination.memberCount_ != 0) {
    return false;
  }
  if (pending_) Settle();
  // The stores add to the destination alone and let go of nothing: this table stays as it is.
  // A class has a few members: their list needs no allocation of its own (every new instance
  // comes here).
  Member *fixed[kListed];
  std::vector<Member *> more;
  const size_t count = ListInCopyOrder(fixed, more);
  Member **first = more.empty() ? fixed : more.data(), **last = first + count;
  for (Member **each = first; each != last; ++each) {
    const Member &m = **each;
    if (m.Flags & kStatic) continue;
    // The destination is empty and the names are this table's, each once: every member is a
    // new one, placed with no search, as a store that ensures it and skips properties makes it.
    Member *placed = destination.PlaceNew(m.Name, m.Hash);
    if (m.Flags & kHidden) placed->Flags |= kHidden;
    BindClassValue(placed->Value, m.Value, &destination);
  }
  return true;
}

bool tRXSCustomObject::DeferMembersInto(tRXSCustomObject &destination, tRXSMemberTemplate *&cache) {
  if (&destination == this || invalidated_ || destination.invalidated_ || destination.callMissing_ ||
      destination.pending_ || destination.memberCount_ != 0 || destination.growsWithMembers_ ||
      destination.remembers_) {
    return false;
  }
  if (pending_) Settle();
  const auto give = [&destination](tRXSMemberTemplate *members) {
    const size_t given = members->Entries().size();
    // A class that gives nothing leaves the instance as the copy would: as it is.
    if (given == 0) return true;
    members->AddRef();
    destination.pending_ = members;
    destination.deferred_ = true;
    destination.noFinalizeSeen_ = false;
    destination.unbound_ = uint16_t((uint32_t{1} << given) - 1);
    return true;
  };
  // While every listed value is an object, what the table lists changes only where its change
  // count (CountChange) counts: the list stays while the count does.
  tExtras &extras = Extras();
  if (cache && cache->MadeFromObjectsAt(extras.changes)) return give(cache);
  Member *fixed[kListed];
  std::vector<Member *> more;
  const size_t count = ListInCopyOrder(fixed, more);
  Member **first = more.empty() ? fixed : more.data(), **last = first + count;
  size_t given = 0;
  for (Member **each = first; each != last; ++each) given += ((*each)->Flags & kStatic) ? 0 : 1;
  // The unbound entries are the bits of unbound_.
  if (given > kDeferredMax) return false;
  // Else the list stays while this table holds the same names with the same values in the same
  // order.
  bool same = cache && cache->Entries().size() == given;
  if (same) {
    const tRXSMemberTemplate::Entry *e = cache->Entries().data();
    for (Member **each = first; each != last && same; ++each) {
      const Member &m = **each;
      if (m.Flags & kStatic) continue;
      same = e->Name.Record() == m.Name && e->Hash == m.Hash &&
             e->Flags == ((m.Flags & kHidden) ? uint32_t(MemberFlag::HiddenMember) : 0u) &&
             SameValue(e->Value, m.Value);
      ++e;
    }
  }
  if (!same) {
    // The class and its instances live on the thread of the class's engine.
    auto *fresh = new tRXSMemberTemplate(int32_t(given), true);
    for (Member **each = first; each != last; ++each) {
      const Member &m = **each;
      if (m.Flags & kStatic) continue;
      m.Name->AddHolderAtomically();
      fresh->Add({tRXSString::Adopt(m.Name), m.Hash,
                  (m.Flags & kHidden) ? uint32_t(MemberFlag::HiddenMember) : 0u, m.Value});
    }
    if (cache) cache->Release();
    cache = fresh;
  }
  bool objectsOnly = true;
  for (const tRXSMemberTemplate::Entry &e : cache->Entries())
    objectsOnly = objectsOnly && e.Value.Type() == tRXSVariant::kObject;
  cache->MarkSource(extras.changes, objectsOnly);
  return give(cache);
}

tRXSCustomObject::Member *tRXSCustomObject::BindDeferred(const char16_t *name, uint32_t hash) {
  const int32_t i = pending_->IndexOf(name, hash);
  if (i < 0 || !(unbound_ >> i & 1)) return nullptr;
  const tRXSMemberTemplate::Entry &e = pending_->Entries()[size_t(i)];
  Member *m = PlaceNew(e.Name.Record(), e.Hash);
  unbound_ = uint16_t(unbound_ & ~(uint32_t{1} << i));
  if (e.Flags & MemberFlag::HiddenMember) m->Flags |= kHidden;
  BindClassValue(m->Value, e.Value, this);
  return m;
}

template <bool kNoteHint>
inline const tRXSVariant *tRXSCustomObject::DeferredLookUp(tRXSVariantString *name, iRXSDispatch2 *&boundTo) {
  uint32_t hash = name->HashHint;
  if (!HashKnown(*name)) {
    hash = NameHash(name->Text());
    name->HashHint = hash;
  }
  const int32_t i = pending_->IndexOf(name->Text(), hash);
  // The entry's place is kept for the next call when the list's names are unique.
  if (kNoteHint && i >= 0 && pending_->UniqueNames() && pending_->Entries()[size_t(i)].Name.Record() == name) {
    pending_->SetHint(hash, i);
  }
  // A listed member not bound yet is not in the table: the list answers first.
  if (i >= 0 && (unbound_ >> i & 1)) {
    const tRXSVariant &value = pending_->Entries()[size_t(i)].Value;
    if (value.Type() != tRXSVariant::kObject) return nullptr;
    boundTo = this;
    return &value;
  }
  // A listed member bound already is in the table under the list's record, the one the code
  // calls it by.
  if (Member *m = HeadMemberOf(name)) return &m->Value;
  Member *m = Search(name->Text(), hash);
  return m ? &m->Value : nullptr;
}

RXS_HOT_CODE const tRXSVariant *tRXSCustomObject::DeferredCallable(tRXSVariantString *name, iRXSDispatch2 *&boundTo) {
  if (invalidated_) return nullptr;
  return DeferredLookUp<false>(name, boundTo);
}

const tRXSVariant *tRXSCustomObject::CallableMemberNoting(tRXSVariantString *name, iRXSDispatch2 *&boundTo) {
  boundTo = nullptr;
  if (!deferred_ || invalidated_) return CallableMemberOf(name, boundTo);
  return DeferredLookUp<true>(name, boundTo);
}

void tRXSCustomObject::SettleDeferred() {
  tRXSMemberTemplate *members = pending_;
  const uint32_t n = uint32_t(BucketCount());
  Member *fresh = NewTable(n);
  const uint32_t unbound = unbound_;
  // The table's own members in the order they came.
  Member *fixed[kListed];
  std::vector<Member *> more;
  const size_t ownCount = ListInCopyOrder(fixed, more);
  Member **first = more.empty() ? fixed : more.data(), **last = first + ownCount;
  std::stable_sort(first, last, [](const Member *a, const Member *b) { return a->Order < b->Order; });
  int32_t count = 0;
  const auto place = [&](tRXSVariantString *name, uint32_t hash, uint32_t flags) {
    Member *r = Place(fresh, n - 1, hash);
    name->AddHolder();
    r->Name = name;
    r->Hash = hash;
    r->Flags = kInitialised | kInUse | flags;
    r->Order = 0;
    ++count;
    return r;
  };
  const auto copy = [&](const Member *m) {
    Member *r = place(m->Name, m->Hash, m->Flags & (kHidden | kStatic));
    r->Value.Assign(m->Value);
    if (SelfBound(r->Value)) Release();
  };
  const std::vector<tRXSMemberTemplate::Entry> &entries = members->Entries();
  try {
    for (size_t i = 0; i < entries.size(); ++i) {
      const tRXSMemberTemplate::Entry &e = entries[i];
      if (unbound >> i & 1) {
        Member *r = place(e.Name.Record(), e.Hash, (e.Flags & MemberFlag::HiddenMember) ? kHidden : 0);
        BindClassValue(r->Value, e.Value, this);
      } else if (const Member *m = Search(e.Name.c_str(), e.Hash)) {
        copy(m);
      }
    }
    // A member of a listed name was bound from the list, and has its place above.
    for (Member **each = first; each != last; ++each)
      if (members->IndexOf((*each)->Name->Text(), (*each)->Hash) < 0) copy(*each);
  } catch (...) {
    ClearTable(fresh, int32_t(n));
    FreeTable(fresh, n);
    throw;
  }
  pending_ = nullptr;
  deferred_ = false;
  unbound_ = 0;
  tRXSMemberTemplateHold hold{members};
  Member *old = buckets_;
  const int32_t size = TableSize();
  ClearTable(old, size);
  FreeBuckets(old, size_t(size));
  buckets_ = fresh;
  MembersMoved();
  compact_ = false;
  NoteTableShape();
  memberCount_ = count;
}

int32_t tRXSCustomObject::DeleteMember(uint32_t, const char16_t *membername, uint32_t *, iRXSDispatch2 *) {
  if (invalidated_) return InvalidObject;
  if (!membername) return MemberNotFound;
  return Remove(membername) ? Ok : MemberNotFound;
}

int32_t tRXSCustomObject::Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                     iRXSDispatch2 *objthis) {
  if (!membername) {
    if (invalidated_) return InvalidObject;
    if (invalidating_) return True;
    invalidating_ = true;
    try {
      Finalize();
    } catch (...) {
      invalidating_ = false;
      throw;
    }
    invalidated_ = true;
    RememberNothing();
    invalidating_ = false;
    return True;
  }
  if (invalidated_) return InvalidObject;
  tRXSVariant value;
  if (Member *m = Find(membername, hint)) {
    value.Assign(m->Value);
  } else if (!Missing(membername, value)) {
    return MemberNotFound;
  }
  if (!HasObject(value)) return False;
  return value.Object()->Invalidate(flags, nullptr, nullptr, ThisOf(value, objthis));
}

int32_t tRXSCustomObject::IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) {
  if (!membername) return invalidated_ ? False : True;
  tRXSVariant value;
  if (Member *m = Find(membername, hint)) {
    value.Assign(m->Value);
  } else if (!Missing(membername, value)) {
    return MemberNotFound;
  }
  if (!HasObject(value)) return True;
  return value.Object()->IsValid(flags, nullptr, nullptr, ThisOf(value, objthis));
}

int32_t tRXSCustomObject::CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                    iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                                    iRXSDispatch2 *objthis) {
  if (invalidated_) return InvalidObject;
  if (!membername) return InvalidType;
  tRXSVariant value;
  if (Member *m = Find(membername, hint)) {
    value.Assign(m->Value);
  } else if (!Missing(membername, value)) {
    return MemberNotFound;
  }
  if (!HasObject(value)) return InvalidType;
  return value.Object()->CreateNew(flags, nullptr, nullptr, result, numparams, params, ThisOf(value, objthis));
}

int32_t tRXSCustomObject::IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                       const char16_t *classname, iRXSDispatch2 *objthis) {
  if (invalidated_) return InvalidObject;
  if (!membername) {
    if (!classname) return False;
    if (TextEquals(classname, u"Object")) return True;
    if (classNameCount_ > 0 && TextEquals(className0_.c_str(), classname)) return True;
    if (extras_)
      for (const tRXSString &n : extras_->classNames)
        if (TextEquals(n.c_str(), classname)) return True;
    return False;
  }
  tRXSVariant value;
  if (Member *m = Find(membername, hint)) {
    value.Assign(m->Value);
  } else if (!Missing(membername, value)) {
    return MemberNotFound;
  }
  return ValueIsInstanceOf(flags, value, classname, objthis);
}

namespace {

// The operation codes of += and -= (ApplyOperation's numbering).
constexpr uint32_t kSubtractCode = 4, kAddCode = 5;

}  // namespace

bool tRXSCustomObject::OperatePlainMember(uint32_t flags, tRXSVariantString *name, tRXSVariant *result,
                                          const tRXSVariant *param) {
  const uint32_t code = flags & MemberFlag::OperationMask;
  const bool addOrSubtract = (code == kAddCode || code == kSubtractCode) && param;
  if (invalidated_ || (!addOrSubtract && !IsValidOperation(flags, param))) return false;
  Member *m = MemberOf(name);
  if (!m || m->Value.Type() == tRXSVariant::kObject || (param && param->Type() == tRXSVariant::kObject)) return false;
  CountChange();
  tRXSVariant &value = m->Value;
  // Whole numbers added or taken away, as totals and counts kept by key are, wrap in place.
  if (addOrSubtract && value.Type() == tRXSVariant::kInteger && param->Type() == tRXSVariant::kInteger) {
    const uint64_t a = uint64_t(value.Integer()), b = uint64_t(param->Integer());
    value.SetInteger(int64_t(code == kAddCode ? a + b : a - b));
  } else {
    ApplyOperation(code, value, param);
  }
  if (result) result->Assign(value);
  return true;
}

int32_t tRXSCustomObject::Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                    const tRXSVariant *param, iRXSDispatch2 *objthis) {
  if (invalidated_) return InvalidObject;
  if (!membername) return InvalidType;
  if (!IsValidOperation(flags, param)) return InvalidParam;
  if (Member *m = Find(membername, hint)) {
    if (m->Value.Type() != tRXSVariant::kObject && (!param || param->Type() != tRXSVariant::kObject)) {
      // No script code runs and the table stays as it is: the member changes in place, so a
      // text only it holds grows without being copied on every append.
      CountChange();
      ApplyOperation(flags & MemberFlag::OperationMask, m->Value, param);
      if (result) result->Assign(m->Value);
      return Ok;
    }
    // Worked on a copy so a property or operator that changes the table leaves no dangling
    // record; the self-bound reference is given back once the member holds the result.
    tRXSVariant value(m->Value);
    int32_t code = OperateOnValue(flags, value, result, param, objthis);
    if (code < 0) return code;
    if (!HasObject(m->Value) || value.Type() != tRXSVariant::kObject || value.Object() != m->Value.Object()) {
      m = Find(membername, hint);
      if (m) {
        tRXSVariant old(m->Value);
        if (SelfBound(m->Value)) AddRef();
        CountChange();
        m->Value.Assign(value);
        if (SelfBound(m->Value)) Release();
      }
    }
    return code;
  }
  if (callMissing_) return tRXSDispatch::Operation(flags, membername, hint, result, param, objthis);
  return MemberNotFound;
}

int32_t tRXSCustomObject::NativeInstanceSupport(uint32_t flags, int32_t classid, iRXSNativeInstance **pointer) {
  if (flags == 2) {
    for (int i = 0; i < kNativeSlots; ++i)
      if (SlotClassId(i) == classid) {
        if (pointer) *pointer = SlotInstance(i);
        return Ok;
      }
    return Fail;
  }
  if (flags == 1) {
    for (int i = 0; i < kNativeSlots; ++i)
      if (SlotClassId(i) == -1) {
        iRXSNativeInstance *native = pointer ? *pointer : nullptr;
        if (i == 0) {
          classId0_ = classid;
          nativeInstance0_ = native;
        } else {
          Extras().classIds[i - 1] = classid;
          extras_->nativeInstances[i - 1] = native;
        }
        return Ok;
      }
    return Fail;
  }
  return NotImplemented;
}

void tRXSCustomObject::AdoptNativeClassKeptName(tRXSVariantString *className, int32_t classId,
                                                iRXSNativeInstance *native) {
  if (classNameCount_ != 0 || !className) {
    tRXSString counted;
    if (className) {
      className->AddHolderAtomically();
      counted = tRXSString::Adopt(className);
    }
    AdoptNativeClass(counted, classId, native);
    return;
  }
  className0_ = tRXSString::Adopt(className);
  keptName0_ = true;
  ++classNameCount_;
  tRXSCustomObject::NativeInstanceSupport(1, classId, &native);
}

void tRXSCustomObject::AdoptNativeClass(const tRXSString &className, int32_t classId, iRXSNativeInstance *native) {
  if (classNameCount_ == 0) className0_ = className;
  else Extras().classNames.push_back(className);
  ++classNameCount_;
  tRXSCustomObject::NativeInstanceSupport(1, classId, &native);
}

int32_t tRXSCustomObject::ClassInstanceInfo(uint32_t flags, uint32_t num, tRXSVariant *value) {
  switch (flags) {
    case 0:
      if (num >= uint32_t(classNameCount_) || !value) return Fail;
      {
        const tRXSString &name = num == 0 ? className0_ : extras_->classNames[num - 1];
        value->SetStringRecord(nullptr);
        if (name.Record()) {
          name.Record()->AddHolder();
          value->SetStringRecord(name.Record());
        }
      }
      return Ok;
    case 1:
      if (!value) return InvalidParam;
      if (value->Type() != tRXSVariant::kString && value->Type() != tRXSVariant::kVoid)
        ThrowVariantConvertError(*value, tRXSVariant::kString);
      if (classNameCount_ == 0) className0_ = value->AsStringValue();
      else Extras().classNames.push_back(value->AsStringValue());
      ++classNameCount_;
      return Ok;
    case 2:
      if (!value) return InvalidParam;
      callFinalize_ = SetCallName(value->AsStringValue(), &tExtras::finalizeName);
      return Ok;
    case 3:
      if (!value) return InvalidParam;
      callMissing_ = SetCallName(value->AsStringValue(), &tExtras::missingName);
      return Ok;
    default: return NotImplemented;
  }
}

RXS_HOT_CODE bool tRXSCustomObject::MayCallFinalize() {
  if (!ownCallsOnly_ || callMissing_ || (extras_ && !extras_->finalizeName.IsEmpty())) return true;
  if (noFinalizeSeen_) return false;
  static const uint32_t hash = NameHash(FinalizeName().c_str());
  const char16_t *name = FinalizeName().c_str();
  if (pending_ && !deferred_) return pending_->Holds(name, hash);
  if (Search(name, hash)) return true;
  if (!deferred_) return false;
  const int32_t i = pending_->IndexOf(name, hash);
  return i >= 0 && (unbound_ >> i & 1);
}

RXS_HOT_CODE void tRXSCustomObject::Finalize() {
  if (callFinalize_ && MayCallFinalize()) {
    const tRXSString &name = FinalizeNameRecord();
    FuncCall(0, name.c_str(), name.Record() ? &name.Record()->HashHint : nullptr, nullptr, 0, nullptr, this);
  }
  // The slots past the first are in the extras, which most objects have not made.
  if (extras_)
    for (int i = kNativeSlots; i-- > 1;)
      if (SlotClassId(i) != -1 && SlotInstance(i)) SlotInstance(i)->Invalidate();
  if (classId0_ != -1 && nativeInstance0_) nativeInstance0_->Invalidate();
  // Most objects end without a member of their own; a class instance's plain fields go with
  // its room at once.
  if (buckets_ || pending_) {
    DropPending();
    if (!DropPlainRoom() && memberCount_ > 0) ClearTable(buckets_, TableSize());
  }
}

RXS_HOT_CODE void tRXSCustomObject::PrepareDestruction() {
  if (invalidating_) return;
  FlagGuard guard(invalidating_);
  if (!invalidated_) {
    Finalize();
    invalidated_ = true;
    RememberNothing();
  }
}

// The registry of the objects an engine made (rxs_object_registry.h).

thread_local constinit tRXSObjectRegistry *t_listingRegistry = nullptr;

tRXSObjectRegistry::~tRXSObjectRegistry() {
  for (uint32_t i = 0; live_ != 0 && i < used_; ++i)
    if (tRXSCustomObject *o = entries_[i]) {
      o->ForgetRegistry();
      --live_;
    }
  std::free(entries_);
}

uint32_t tRXSObjectRegistry::AddMakingRoom(tRXSCustomObject *object) {
  if (!walking_ && live_ <= room_ / 2 && room_ != 0) {
    // Half the slots or more are free: the live ones close up, in order.
    uint32_t to = 0;
    for (uint32_t from = 0; from < used_; ++from)
      if (tRXSCustomObject *o = entries_[from]) {
        entries_[to] = o;
        o->MovedToSlot(to++);
      }
    used_ = to;
  } else {
    // The last number stays the mark of no slot; an object that finds no room is nobody's.
    const uint64_t room = room_ ? uint64_t(room_) * 2 : 1024;
    if (room >= kNoSlot) return kNoSlot;
    void *grown = std::realloc(entries_, size_t(room) * sizeof(tRXSCustomObject *));
    if (!grown) return kNoSlot;
    entries_ = static_cast<tRXSCustomObject **>(grown);
    room_ = uint32_t(room);
  }
  return Add(object);
}

}  // namespace RXS

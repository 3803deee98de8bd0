// A new class instance's state as a whole: recorded from one instance a class body made, and
// given to the next ones in place of running the body again.
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_hash_table.h"
#include "rxs2/core/rxs_hot_code.h"

namespace RXS {

namespace {

// A name a call of "finalize" by name finds, compared as the table's search compares it.
bool IsFinalizeName(const char16_t *text) {
  for (size_t i = 0;; ++i) {
    if (text[i] != kFinalizeMemberName[i]) return false;
    if (!text[i]) return true;
  }
}

}  // namespace

void tRXSCustomObject::tFreshImage::GiveBackNamesTakenAhead() {
  if (namesTakenAhead == 0) return;
  for (int32_t i = 0; i < count; ++i)
    records[i].Name.Record()->ExtraHolders.fetch_sub(namesTakenAhead, std::memory_order_relaxed);
  if (named && className.Record())
    className.Record()->ExtraHolders.fetch_sub(namesTakenAhead, std::memory_order_relaxed);
  namesTakenAhead = 0;
}

bool tRXSCustomObject::RecordFreshImage(tFreshImage &image, tRXSMemberTemplate *listed) const {
  if (invalidated_ || invalidating_ || extras_ || remembers_ || keptName0_ || classId0_ != -1 || nativeInstance0_ ||
      callMissing_ || !callFinalize_ || growsWithMembers_ || classNameCount_ > 1 || BucketCount() != kOwnRoomRecords)
    return false;
  if (pending_ && (!deferred_ || pending_ != listed)) return false;
  if (memberCount_ > 0 && (!inOwnRecord_ || compact_ || !buckets_)) return false;
  // Every record in use, heads and the ones chained behind them (fields whose hashes share a
  // bucket), holding no object; no more of them than the image keeps.
  int32_t count = 0;
  for (int32_t i = 0; buckets_ && i < kOwnRoomRecords; ++i) {
    const Member &m = buckets_[i];
    if (!(m.Flags & kInUse)) {
      if (m.Flags != 0 || m.Name || m.Next) return false;
      continue;
    }
    for (const Member *c = &m; c; c = c->Next) {
      if (!(c->Flags & kInUse) || c->Value.Type() == tRXSVariant::kObject || !c->Name) return false;
      ++count;
    }
  }
  if (count != memberCount_ || count > kOwnRoomRecords) return false;
  static const uint32_t finalizeHash = HashText(kFinalizeMemberName, kFinalizeMemberNameLength);
  bool finalizes = !ownCallsOnly_ || (pending_ && pending_->Holds(kFinalizeMemberName, finalizeHash));
  // The records below replace the image's: what it took ahead for the old ones goes back.
  image.GiveBackNamesTakenAhead();
  int32_t n = 0;
  for (int32_t i = 0; buckets_ && i < kOwnRoomRecords; ++i) {
    if (!(buckets_[i].Flags & kInUse)) continue;
    uint8_t depth = 0;
    for (const Member *m = &buckets_[i]; m; m = m->Next) {
      tFreshImage::Record &r = image.records[n++];
      m->Name->AddHolderAtomically();
      r.Name = tRXSString::Adopt(m->Name);
      r.Hash = m->Hash;
      r.Flags = m->Flags;
      r.Order = m->Order;
      r.Value.Assign(m->Value);
      r.Slot = uint8_t(i);
      r.Depth = depth++;
      finalizes = finalizes || IsFinalizeName(m->Name->Text());
    }
  }
  for (int32_t i = n; i < kOwnRoomRecords; ++i) {
    image.records[i].Name = tRXSString();
    image.records[i].Value.Clear();
  }
  image.count = n;
  image.chained = false;
  for (int32_t i = 0; i < n; ++i) image.chained = image.chained || image.records[i].Depth > 0;
  if (listed) listed->AddRef();
  if (image.listed) image.listed->Release();
  image.listed = listed;
  image.deferred = pending_ != nullptr;
  image.unbound = unbound_;
  image.named = classNameCount_ == 1;
  // What MayCallFinalize would answer for this instance, whose state each one made from the
  // image starts in, asked without its search (which may reorder a chain).
  image.mayFinalize = finalizes;
  image.className = image.named ? className0_ : tRXSString();
  return true;
}

RXS_HOT_CODE bool tRXSCustomObject::TakeFreshImage(tFreshImage &image) {
  if (invalidated_ || memberCount_ != 0 || pending_ || extras_ || classNameCount_ != 0 || !ownRecord_ ||
      BucketCount() != kOwnRoomRecords || (buckets_ && !inOwnRecord_) || (image.deferred && !image.listed))
    return false;
  // Heads alone are made without anything that can fail, so the holders this instance takes
  // from the batch are all handed out; an image with chained records counts as each goes in.
  const bool headsOnly = !image.chained;
  if (headsOnly && image.namesTakenAhead == 0) [[unlikely]] {
    for (int32_t i = 0; i < image.count; ++i)
      image.records[i].Name.Record()->ExtraHolders.fetch_add(tFreshImage::kNamesTakenAhead, std::memory_order_relaxed);
    if (image.named && image.className.Record())
      image.className.Record()->ExtraHolders.fetch_add(tFreshImage::kNamesTakenAhead, std::memory_order_relaxed);
    image.namesTakenAhead = tFreshImage::kNamesTakenAhead;
  }
  if (headsOnly) --image.namesTakenAhead;
  if (image.count > 0 && !buckets_) {
    // ReserveMembers' own room, made here where its size is known.
    Member *room = OwnRecordRoom();
    for (int32_t i = 0; i < kOwnRoomRecords; ++i) ::new (static_cast<void *>(&room[i])) Member;
    buckets_ = room;
    inOwnRecord_ = true;
    compact_ = false;
    NoteTableShape();
  }
  // Counted as each goes in, so that a record that cannot be made (the heap's limit) leaves a
  // table its teardown empties.
  Member *tail = nullptr;
  for (int32_t i = 0; i < image.count; ++i) {
    const tFreshImage::Record &r = image.records[i];
    Member *m = &buckets_[r.Slot];
    if (r.Depth > 0) [[unlikely]] {
      // A chained record, linked behind the ones before it as the original's chain runs.
      m = new Member;
      tail->Next = m;
    }
    tail = m;
    if (!headsOnly) r.Name.Record()->AddHolderAtomically();
    m->Name = r.Name.Record();
    m->Hash = r.Hash;
    m->Flags = r.Flags;
    m->Order = r.Order;
    m->Value.AssignInline(r.Value);
    ++memberCount_;
  }
  if (image.deferred) {
    image.listed->AddRef();
    pending_ = image.listed;
    deferred_ = true;
    unbound_ = image.unbound;
  }
  if (image.named) {
    className0_ = headsOnly && image.className.Record() ? tRXSString::Adopt(image.className.Record()) : image.className;
    classNameCount_ = 1;
  }
  noFinalizeSeen_ = !image.mayFinalize;
  return true;
}

}  // namespace RXS

// A class's member-function table. Most classes inherit far more entries than they define
// (every sprite class holds the sprite's and the resource's): an inherited entry differs from
// its parent's only in its access bits and placement, so the table reads the record through
// the parent and copies it in only when someone asks for the entry itself or a change comes.
//
// A class that reads records through a parent is on the parent's reader list. Whatever ends
// or changes a record, or hands one out, first lets the readers copy theirs in; a reader that
// copies in lets its own readers copy in too, since they hold the same ancestors' records.
#include <algorithm>

#include "lindrel/runtime/types/bvs_class_info.h"

using Table = BVSClassInfo::MemberFunctionTable;

BVSClassInfo::MemberFunction* BVSClassInfo::PlacedFunction::NewCopy() const {
  auto* copy = new MemberFunction(*Entry);
  copy->Flags = Flags;
  copy->ObjectIndex = ObjectIndex;
  copy->MemberBase = MemberBase;
  copy->MemberCount = MemberCount;
  copy->FunctionBase = FunctionBase;
  return copy;
}

Table::~MemberFunctionTable() {
  LetReadersCopyIn();
  DropRuns();
}

void Table::RemoveAll() {
  LetReadersCopyIn();
  DropRuns();
  overrides_.RemoveAll();
  entries_.RemoveAll();
  handedOut_.store(false, std::memory_order_relaxed);
}

void Table::Replace(std::uint32_t i, MemberFunction* entry) {
  // Readers hold the entry they saw, which may be the one replaced here.
  LetReadersCopyIn();
  if (i >= Inherited()) {
    const std::uint32_t at = i - Inherited();
    delete entries_.GetAt(at);
    entries_.SetAt(at, entry);
    return;
  }
  // An override of an entry read through a parent joins the class's own records in its place.
  Seen& s = seen_[i];
  if (s.Run == kOverride) {
    const int held = overrides_.IndexOf(s.Record);
    if (held >= 0) delete overrides_.Detach(static_cast<std::uint32_t>(held));
  }
  overrides_.Add(entry);
  s = Seen{entry, entry->Flags, kOverride};
}

std::int32_t Table::IndexOf(const BVSPrototypeInfo* entry) const {
  const EObjArray<MemberFunction>& all = Whole();
  for (std::uint32_t i = 0; i < all.GetLength(); ++i) {
    if (static_cast<const BVSPrototypeInfo*>(all.GetAt(i)) == entry) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool Table::ShareParent(BVSClassInfo& from, std::uint32_t access, std::int32_t memberBase, std::int32_t memberCount,
                        std::int32_t functionBase) {
  const Table& source = from.MemberFunctions;
  // Shared entries come first; a parent that hands out its entries may see them changed.
  if (&from == owner_ || source.handedOut_.load(std::memory_order_relaxed) || entries_.GetLength() != 0) return false;
  const std::uint32_t n = source.GetLength();
  if (n == 0) return true;
  // Copying looks each entry's cast up at once; an entry whose cast is missing now (a later
  // parent could add it) is copied.
  const EWideString* defining = nullptr;
  for (std::uint32_t i = 0; i < n; ++i) {
    const MemberFunction* e = source.Peek(i);
    if (e == nullptr) return false;
    if (defining != nullptr && *defining == e->DefiningClass) continue;
    if (owner_->FindCastInfo(e->DefiningClass.GetText()) == nullptr) return false;
    defining = &e->DefiningClass;
  }
  const auto run = static_cast<std::uint32_t>(runs_.size());
  runs_.push_back(Run{&from, memberBase, memberCount, functionBase});
  seen_.reserve(seen_.size() + n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const PlacedFunction p = source.PlacedAt(i);
    seen_.push_back(Seen{p.Entry, InheritAccess(p.Flags, access), run});
  }
  inherited_ = static_cast<std::uint32_t>(seen_.size());
  source.readers_.push_back(owner_);
  return true;
}

void Table::HandOut() const {
  CopyIn();
  if (!handedOut_.load(std::memory_order_relaxed)) {
    handedOut_.store(true, std::memory_order_relaxed);
    if (!readers_.empty()) LetReadersCopyIn();
  }
}

void Table::CopyIn() const {
  if (seen_.empty()) return;
  std::vector<MemberFunction*> own;
  own.reserve(entries_.GetLength());
  for (std::uint32_t j = 0; j < entries_.GetLength(); ++j) {
    own.push_back(entries_.GetAt(j));
    entries_.SetAt(j, nullptr);
  }
  entries_.RemoveAll();
  const std::uint32_t inherited = Inherited();
  if (entries_.GetCapacity() < inherited + own.size()) {
    entries_.ReallocBuffer(inherited + static_cast<std::uint32_t>(own.size()));
  }
  for (std::uint32_t i = 0; i < inherited; ++i) {
    if (seen_[i].Run == kOverride) {  // the class's own: moved, not copied
      auto* own = const_cast<MemberFunction*>(seen_[i].Record);
      const int held = overrides_.IndexOf(own);
      if (held >= 0) overrides_.Detach(static_cast<std::uint32_t>(held));
      entries_.Add(own);
      continue;
    }
    MemberFunction* copy = PlacedAt(i).NewCopy();
    copy->Cast = owner_->FindCastInfo(copy->DefiningClass.GetText());
    entries_.Add(copy);
  }
  for (MemberFunction* e : own) entries_.Add(e);
  DropRuns();
  // Readers hold the same ancestors' records, which no longer tell this class of changes.
  LetReadersCopyIn();
}

void Table::LetReadersCopyIn() const {
  std::vector<BVSClassInfo*> readers;
  readers.swap(readers_);
  for (BVSClassInfo* reader : readers) reader->MemberFunctions.CopyIn();
}

void Table::DropRuns() const {
  for (const Run& r : runs_) {
    std::vector<BVSClassInfo*>& readers = r.From->MemberFunctions.readers_;
    readers.erase(std::remove(readers.begin(), readers.end(), owner_), readers.end());
  }
  runs_.clear();
  seen_.clear();
  inherited_ = 0;
  overrides_.RemoveAll();  // empty unless the entries went with the class
}

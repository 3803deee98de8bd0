#include "rxs2/core/rxs_member_template.h"

#include <utility>

namespace RXS {

void tRXSMemberTemplate::Add(Entry entry) {
  hashBits_ |= uint64_t{1} << (entry.Hash & 63);
  entries_.push_back(std::move(entry));
}

int32_t tRXSMemberTemplate::IndexOf(const char16_t *name, uint32_t hash) const {
  if (!(hashBits_ & (uint64_t{1} << (hash & 63)))) return -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry &e = entries_[i];
    if (e.Hash != hash) continue;
    // Names are mostly the process's one record of their text.
    if (e.Name.c_str() == name) return int32_t(i);
    const char16_t *a = e.Name.c_str(), *b = name;
    while (*a && *a == *b) ++a, ++b;
    if (*a == *b) return int32_t(i);
  }
  return -1;
}

tRXSMemberTemplate::~tRXSMemberTemplate() {
  for (auto &slot : marked_)
    if (const uintptr_t word = slot.load(std::memory_order_relaxed))
      reinterpret_cast<tRXSVariantString *>(word & ~uintptr_t{kMarkKinds - 1})->Release();
}

void tRXSMemberTemplate::Mark(tRXSVariantString *name, uint32_t kind) const {
  static_assert(alignof(tRXSVariantString) >= kMarkKinds, "a mark keeps its kind in the record's low bits");
  // One name has one meaning in one list: a record marked already keeps its first kind.
  if (!name || kind >= kMarkKinds || MarkedKind(name) >= 0) return;
  const uintptr_t word = reinterpret_cast<uintptr_t>(name) | kind;
  for (auto &slot : marked_) {
    uintptr_t empty = 0;
    // Held before it is published, so that a reader never finds a record that may go.
    name->AddHolder();
    if (slot.compare_exchange_strong(empty, word, std::memory_order_acq_rel)) return;
    name->Release();
    if ((empty & ~uintptr_t{kMarkKinds - 1}) == reinterpret_cast<uintptr_t>(name)) return;
  }
}

void tRXSMemberTemplate::CopyInto(iRXSDispatch2 *target) const {
  for (const Entry &e : entries_) {
    tRXSVariant copy(e.Value);
    if (copy.Type() == tRXSVariant::kObject && !copy.Context()) copy.SetObject(copy.Object(), target);
    const uint32_t setFlags = e.Flags | MemberFlag::MemberEnsure | MemberFlag::IgnoreProperty;
    tRXSVariantString *name = e.Name.Record();
    if (target->PropSetByString(setFlags, name, &copy, target) == NotImplemented)
      target->PropSet(setFlags, name ? name->Text() : u"", nullptr, &copy, target);
  }
}

}  // namespace RXS

#include "rxs2/core/rxs_member_template.h"

#include <atomic>
#include <utility>

namespace RXS {

void tRXSMemberTemplate::Add(Entry entry) {
  if (uniqueNames_ && IndexOf(entry.Name.c_str(), entry.Hash) >= 0) uniqueNames_ = false;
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

uint64_t tRXSMemberTemplate::NextSerial() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

tRXSMemberTemplate::~tRXSMemberTemplate() {
  for (auto &slot : marked_)
    if (tRXSVariantString *name = slot.load(std::memory_order_relaxed)) name->Release();
}

void tRXSMemberTemplate::Mark(tRXSVariantString *name) const {
  if (!name || Marked(name)) return;
  for (auto &slot : marked_) {
    tRXSVariantString *empty = nullptr;
    // Held before it is published, so that a reader never finds a record that may go; the
    // list may be let go of on another thread.
    name->MakeProcessWide();
    name->AddHolder();
    if (slot.compare_exchange_strong(empty, name, std::memory_order_acq_rel)) return;
    name->Release();
    if (empty == name) return;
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

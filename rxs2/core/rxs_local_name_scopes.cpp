#include "rxs2/core/rxs_local_name_scopes.h"

namespace RXS {

void LocalNameScope::Declare(const char16_t *name) {
  if (!name) return;
  for (auto &slot : slots_)
    if (slot && *slot == name) return;
  for (auto &slot : slots_)
    if (!slot) {
      slot = std::make_unique<std::u16string>(name);
      return;
    }
  slots_.push_back(std::make_unique<std::u16string>(name));
}

LocalNameScopes::~LocalNameScopes() {
  if (MaxSlotsOut) *MaxSlotsOut = maxSlots_;
}

// Only the innermost scope takes names, so the outer ones are what they were when it opened:
// its base counts them. Constant time, however deep the blocks nest.
int32_t LocalNameScopes::TotalSlots() const {
  return scopes_.empty() ? 0 : scopes_.back()->base_ + scopes_.back()->SlotCount();
}

void LocalNameScopes::Open() {
  auto scope = std::make_unique<LocalNameScope>();
  scope->base_ = TotalSlots();
  currentBase_ = scope->base_;
  scopes_.push_back(std::move(scope));
}

void LocalNameScopes::Close() {
  if (scopes_.empty()) return;
  int32_t total = TotalSlots();
  if (total > maxSlots_) maxSlots_ = total;
  LocalNameScope &inner = *scopes_.back();
  currentBase_ = inner.base_;
  if (inner.BaseOut) *inner.BaseOut = inner.base_;
  if (inner.SizeOut) *inner.SizeOut = inner.SlotCount();
  scopes_.pop_back();
}

void LocalNameScopes::Declare(const char16_t *name) {
  if (LocalNameScope *s = Innermost()) s->Declare(name);
}

int32_t LocalNameScopes::Find(const char16_t *name) const {
  if (!name) return -1;
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    const auto &slots = (*it)->slots_;
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i] && *slots[i] == name) return (*it)->base_ + int32_t(i);
  }
  return -1;
}

void LocalNameScopes::Forget(const char16_t *name) {
  if (!name) return;
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    for (auto &slot : (*it)->slots_)
      if (slot && *slot == name) {
        slot.reset();
        return;
      }
}

}  // namespace RXS

#include "lindrel/runtime/image/constant_string_index.h"

ConstantStringIndex::Key ConstantStringIndex::KeyOf(const wchar_t* text, std::uint32_t length) {
  std::uint32_t hash = 2166136261u;
  std::uint32_t units = 0;
  std::uint32_t n = 0;
  for (; n < length && text[n] != 0; ++n) {
    const auto unit = static_cast<std::uint32_t>(text[n]);
    units |= unit;
    hash = (hash ^ unit) * 16777619u;
  }
  return {text, n, hash, (units & 0x80000000u) == 0};
}

namespace {

// The order's equality: the same units up to the first zero. `key` has no zero in its length.
bool SameText(const wchar_t* tag, const ConstantStringIndex::Key& key) {
  for (std::uint32_t i = 0; i < key.length; ++i) {
    if (tag[i] != key.text[i]) return false;
  }
  return tag[key.length] == 0;
}

}  // namespace

std::uint32_t ConstantStringIndex::Find(const ImageNamedLists& table, const Key& key) const {
  if (count_ == 0) return kAbsent;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    if (slot.placePlusOne == 0) return kAbsent;
    if (slot.hash != key.hash) continue;
    const Element* element = table.GetAt(slot.placePlusOne - 1);
    if (element != nullptr && SameText(element->GetTag().GetText(), key)) return slot.placePlusOne - 1;
  }
}

void ConstantStringIndex::Add(const Key& key, std::uint32_t place) {
  if ((std::size_t{count_} + 1) * 2 > slots_.size()) Grow();
  Put({key.hash, place + 1});
  ++count_;
}

bool ConstantStringIndex::Rebuild(const ImageNamedLists& table) {
  Clear();
  for (std::uint32_t i = 0; i < table.GetLength(); ++i) {
    const Element* element = table.GetAt(i);
    if (element == nullptr) break;
    const Key key = KeyOf(element->GetTag().GetText(), element->GetTag().GetLength());
    if (!key.sortable) break;
    Add(key, i);
  }
  if (count_ == table.GetLength()) return true;
  Clear();
  return false;
}

void ConstantStringIndex::Clear() {
  if (count_ == 0) return;
  // A large index is let go rather than wiped: a scratch image is emptied again and again.
  constexpr std::size_t kKeptSlots = 1024;
  if (slots_.size() > kKeptSlots) {
    std::vector<Slot>().swap(slots_);
  } else {
    slots_.assign(slots_.size(), Slot{});
  }
  count_ = 0;
}

void ConstantStringIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  for (const Slot& slot : old) {
    if (slot.placePlusOne != 0) Put(slot);
  }
}

void ConstantStringIndex::Put(Slot slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot.hash & mask;
  while (slots_[i].placePlusOne != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

#include "base/e_gen_string.h"

#include <algorithm>
#include <cstring>

#include "base/heap_block.h"

namespace {

constexpr std::uint32_t kShortCopy = 16;

}  // namespace

template <class Char, class Derived>
EGenString<Char, Derived>::~EGenString() {
  if (capacity_ != 0) BSLHeap::Free(text_);
  text_ = nullptr;
  length_ = capacity_ = 0;
}

template <class Char, class Derived>
std::uint32_t EGenString<Char, Derived>::GrowthFor(std::uint64_t length) {
  const std::uint64_t want = length + length / 2 + 1;
  // The area must also fit the terminator within 32-bit counts.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(want, UINT32_MAX - 1));
}

template <class Char, class Derived>
bool EGenString<Char, Derived>::Reserve(std::uint32_t n) {
  const std::uint32_t b = std::max<std::uint32_t>(std::min<std::uint32_t>(n, UINT32_MAX - 1), 1);
  const std::size_t bytes = (std::size_t{b} + 1) * sizeof(Char);
  if (text_ == nullptr) {
    auto* area = static_cast<Char*>(BSLHeap::Allocate(bytes));
    if (area == nullptr) return false;
    area[0] = Char(0);
    text_ = area;
    length_ = 0;
  } else if (capacity_ != 0) {
    auto* area = static_cast<Char*>(BSLHeap::Reallocate(text_, bytes));
    if (area == nullptr) return false;
    text_ = area;
    if (length_ > b) {
      length_ = b;
      text_[b] = Char(0);
    }
  } else {
    auto* area = static_cast<Char*>(BSLHeap::Allocate(bytes));
    if (area == nullptr) return false;
    const std::uint32_t keep = std::min(length_, b);
    std::memcpy(area, text_, keep * sizeof(Char));
    area[keep] = Char(0);
    text_ = area;
    length_ = keep;
  }
  capacity_ = b;
  return true;
}

template <class Char, class Derived>
void EGenString<Char, Derived>::ReleaseBuffer() {
  if (capacity_ != 0) BSLHeap::Free(text_);
  text_ = nullptr;
  length_ = capacity_ = 0;
}

template <class Char, class Derived>
void EGenString<Char, Derived>::SetLength(std::uint32_t n) {
  if (capacity_ == 0) {
    // A borrowed or missing text is made owned before it is written.
    if (n == 0 && text_ == nullptr) return;
    if (!Reserve(std::max(n, length_))) return;
  }
  length_ = std::min(n, capacity_);
  text_[length_] = Char(0);
}

template <class Char, class Derived>
bool EGenString<Char, Derived>::EnsureRoom(std::uint32_t needed, std::uint32_t reserve) {
  if (capacity_ != 0 && needed <= capacity_) return true;
  return Reserve(std::max(needed, reserve));
}

template <class Char, class Derived>
void EGenString<Char, Derived>::AssignCharsGrowing(const Char* s, std::uint32_t n,
                                                   std::uint32_t reserve) {
  if (s == nullptr) n = 0;
  // The source may lie in this string's own buffer, which Reserve can move.
  const bool inside = s != nullptr && text_ != nullptr && s >= text_ && s <= text_ + length_;
  const std::size_t offset = inside ? static_cast<std::size_t>(s - text_) : 0;
  if (!EnsureRoom(n, reserve)) {
    if (capacity_ == 0) return;  // nothing owned to write into
    n = std::min(n, capacity_);
  }
  if (inside) s = text_ + offset;
  if (n <= kShortCopy) {
    // Most texts assigned are names of a few characters, copied quicker here than by the
    // library call. A source inside the buffer lies at or after its start, so a forward
    // copy is right for it too.
    for (std::uint32_t i = 0; i < n; ++i) text_[i] = s[i];
  } else {
    std::memmove(text_, s, n * sizeof(Char));
  }
  length_ = n;
  text_[n] = Char(0);
}

template <class Char, class Derived>
void EGenString<Char, Derived>::AppendChars(const Char* s, std::uint32_t n) {
  if (s == nullptr || n == 0) {
    if (text_ == nullptr) Reserve(1);
    return;
  }
  const std::uint64_t total = std::uint64_t{length_} + n;
  if (total >= UINT32_MAX - 1) return;  // beyond what a 32-bit length can hold
  const bool inside = text_ != nullptr && s >= text_ && s <= text_ + length_;
  const std::size_t offset = inside ? static_cast<std::size_t>(s - text_) : 0;
  const auto length = static_cast<std::uint32_t>(total);
  if (capacity_ == 0 || length >= capacity_) {
    if (!Reserve(GrowthFor(length)) && !Reserve(length)) return;
  }
  if (inside) s = text_ + offset;
  std::memmove(text_ + length_, s, n * sizeof(Char));
  length_ = length;
  text_[length_] = Char(0);
}

template <class Char, class Derived>
void EGenString<Char, Derived>::AttachText(const Char* text, std::uint32_t length) {
  ReleaseBuffer();
  text_ = const_cast<Char*>(text);
  length_ = text ? length : 0;
}

template class EGenString<char, EString>;
template class EGenString<wchar_t, EWideString>;

// Tag-sorted owning tables: elements {tag, value} kept in ascending tag order, found by
// binary search. The tag is an EWideString in every use; the element owns its value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/e_obj_array.h"
#include "base/e_wide_string.h"
#include "base/small_block_allocated.h"

template <class Tag, class T>
class ETaggedElement : public BSLSmallBlockAllocated {
 public:
  ETaggedElement(const wchar_t* tag, std::uint32_t length, T* value)
      : tag_(EWideString::FromChars(tag, length)), value_(value) {}
  ~ETaggedElement() { delete value_; }  // the value first, then the tag
  ETaggedElement(const ETaggedElement&) = delete;
  ETaggedElement& operator=(const ETaggedElement&) = delete;

  const Tag& GetTag() const { return tag_; }
  T* GetValue() const { return value_; }
  // Stores a new value, destroying the old one.
  void SetValue(T* value) {
    if (value == value_) return;
    T* old = value_;
    value_ = value;
    delete old;
  }
  // Gives up the value without destroying it.
  T* DetachValue() {
    T* v = value_;
    value_ = nullptr;
    return v;
  }

 private:
  Tag tag_;
  T* value_;
};

template <class Tag, class T>
class ETagSortArray : public EObjArray<ETaggedElement<Tag, T>> {
 public:
  using Element = ETaggedElement<Tag, T>;

  // The element whose tag equals `tag` (null counts as empty), or null. On success the
  // index is stored through `index` when given.
  Element* FindElement(const wchar_t* tag, int* index = nullptr) const {
    std::uint32_t at;
    if (!Search(tag, &at)) return nullptr;
    if (index != nullptr) *index = static_cast<int>(at);
    return this->GetAt(at);
  }
  // The value under `tag`, or null.
  T* FindValue(const wchar_t* tag) const {
    Element* e = FindElement(tag);
    return e ? e->GetValue() : nullptr;
  }
  // Stores value under the tag text (length characters), replacing and destroying an
  // existing value; returns the element, or null when the table could not grow (value is
  // then destroyed, as the table had taken it).
  Element* InsertElement(const wchar_t* tag, std::uint32_t length, T* value) {
    EWideString key = EWideString::FromChars(tag, length);
    std::uint32_t at;
    if (Search(key.GetText(), &at)) {
      Element* e = this->GetAt(at);
      e->SetValue(value);
      return e;
    }
    auto* e = new Element(key.GetText(), key.GetLength(), value);
    if (this->InsertAt(at, e) == nullptr) {
      delete e;
      return nullptr;
    }
    return e;
  }
  Element* InsertElement(const wchar_t* tag, T* value) {
    std::uint32_t n = 0;
    if (tag != nullptr) {
      while (tag[n] != 0) ++n;
    }
    return InsertElement(tag, n, value);
  }
  // The element under `tag` (null counts as empty), made with no value when there is none,
  // found and placed by one search; its index goes to *index. Null when the table could not
  // grow.
  Element* FindOrInsertElement(const wchar_t* tag, int* index) {
    std::uint32_t at;
    if (!Search(tag, &at)) {
      std::uint32_t n = 0;
      if (tag != nullptr) {
        while (tag[n] != 0) ++n;
      }
      auto* e = new Element(tag != nullptr ? tag : L"", n, nullptr);
      if (this->InsertAt(at, e) == nullptr) {
        delete e;
        return nullptr;
      }
    }
    *index = static_cast<int>(at);
    return this->GetAt(at);
  }
  // The tag's index when present, else the index at which it would be inserted.
  std::uint32_t FindInsertPosition(const wchar_t* tag) const {
    std::uint32_t at = 0;
    Search(tag, &at);
    return at;
  }
  // Removes (and destroys) the element under `tag`; false when there is none.
  bool RemoveElement(const wchar_t* tag) {
    std::uint32_t at;
    if (!Search(tag, &at)) return false;
    this->RemoveAt(at);
    return true;
  }

  // The table's order: EWideString::Compare's (the sign of the 32-bit difference at the
  // first unequal unit), inline: the compiler searches the image's tables for every name it
  // writes, and most probes end at the first character. Neither text may be null.
  static int CompareTags(const wchar_t* a, const wchar_t* b) {
    for (std::size_t i = 0;; ++i) {
      const auto ca = static_cast<std::uint32_t>(a[i]);
      const auto cb = static_cast<std::uint32_t>(b[i]);
      if (ca == 0) return static_cast<std::int32_t>(0u - cb);
      if (ca != cb) return static_cast<std::int32_t>(ca - cb);
    }
  }

 private:
  // Binary search; `at` receives the match or the insertion place.
  bool Search(const wchar_t* tag, std::uint32_t* at) const {
    const wchar_t* key = tag ? tag : L"";
    Element* const* elements = this->GetData();
    std::uint32_t lo = 0, hi = this->GetLength();
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      const int c = CompareTags(elements[mid]->GetTag().GetText(), key);
      if (c == 0) {
        *at = mid;
        return true;
      }
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    *at = lo;
    return false;
  }
};

// The usual name-keyed table.
template <class T>
class EWStrTagArray : public ETagSortArray<EWideString, T> {};

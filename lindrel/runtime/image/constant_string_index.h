// A hashed index of an image's constant-string table while the compiler adds texts at its
// end: a program meets thousands of texts, and keeping the table sorted as they came moved
// every later entry for each new one.
#pragma once

#include <cstdint>
#include <vector>

#include "lindrel/runtime/image/image_format.h"

class ConstantStringIndex {
 public:
  using Element = ImageNamedLists::Element;

  // A text as the table's order reads it: its units up to the first zero within `length`.
  struct Key {
    const wchar_t* text;
    std::uint32_t length;
    std::uint32_t hash;
    // Every unit lies below 2^31, where the order is the units' plain order and a sort
    // places the text exactly where an insertion in order would.
    bool sortable;
  };
  static Key KeyOf(const wchar_t* text, std::uint32_t length);

  // The place in `table` of the element whose text equals the key, or kAbsent. The index
  // holds places: it is good until the table is reordered.
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;
  std::uint32_t Find(const ImageNamedLists& table, const Key& key) const;
  void Add(const Key& key, std::uint32_t place);
  // Indexes the table's elements at their places; false (with the index empty) when a text is
  // not sortable or an entry is missing.
  bool Rebuild(const ImageNamedLists& table);
  void Clear();
  std::uint32_t GetCount() const { return count_; }

 private:
  // Eight bytes a slot keep the probes of a large program within a few cache pages.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t placePlusOne;  // 0: empty
  };
  void Grow();
  void Put(Slot slot);

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::uint32_t count_ = 0;
};

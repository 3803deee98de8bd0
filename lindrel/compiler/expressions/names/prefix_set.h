// The name prefixes a walk over the visible prefixes has taken, so that it skips repeats: the
// nests inside a deep namespace each carry every enclosing qualifier, and a prefix that missed
// once misses again. A few names are compared in a list; past that they go to a hash set,
// which hashes a name by its length and a spread of at most 16 characters (long qualifiers
// share their beginnings) and compares equal hashes whole.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_set>

#include "base/e_wide_string.h"

class PrefixSet {
 public:
  // Takes the text in (it must outlive the set); false when the set held it already.
  bool TakeNew(std::wstring_view text) {
    if (count_ < kListed) {
      for (std::size_t i = 0; i < count_; ++i) {
        if (std::wstring_view(listed_[i], listedLengths_[i]) == text) return false;
      }
      listed_[count_] = text.data();
      listedLengths_[count_++] = text.size();
      return true;
    }
    if (hashed_.empty()) {
      for (std::size_t i = 0; i < kListed; ++i) hashed_.insert(std::wstring_view(listed_[i], listedLengths_[i]));
    }
    return hashed_.insert(text).second;
  }
  bool TakeNew(const EWideString& name) { return TakeNew(Text(name)); }

  static std::wstring_view Text(const EWideString& name) {
    return name.GetLength() != 0 ? std::wstring_view(name.GetText(), name.GetLength()) : std::wstring_view();
  }

 private:
  struct Hash {
    std::size_t operator()(std::wstring_view text) const {
      std::size_t hash = text.size() * 0x9E3779B97F4A7C15ull;
      const std::size_t step = text.size() / 16 + 1;
      for (std::size_t i = 0; i < text.size(); i += step) {
        hash = (hash ^ static_cast<std::size_t>(text[i])) * 0x100000001B3ull;
      }
      if (!text.empty()) hash = (hash ^ static_cast<std::size_t>(text.back())) * 0x100000001B3ull;
      return hash;
    }
  };
  static constexpr std::size_t kListed = 8;
  // Left unset until taken: most walks take a few names, often none.
  const wchar_t* listed_[kListed];
  std::size_t listedLengths_[kListed];
  std::size_t count_ = 0;
  std::unordered_set<std::wstring_view, Hash> hashed_;
};

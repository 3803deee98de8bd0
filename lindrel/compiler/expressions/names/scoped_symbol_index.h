// The image's symbols by their last part (after the last ':'), so that a class lookup tries a
// visible prefix only when "prefix::name" is one of the image's symbols: a lookup from deep
// nests or under many Using Namespace lines then costs a comparison per prefix, not a
// symbol search with a composed, converted name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "vm/natives/import_table.h"

// The qualifiers Q of the symbols "Q::name" for one name, in the symbols' UTF-16 form.
class ScopedQualifiers {
 public:
  void Clear();
  // `paired`: the units may hold surrogates.
  void Add(const char16_t* units, std::uint32_t length, bool paired);
  // Call after the last Add, before Holds.
  void Seal();
  bool IsEmpty() const { return plain_.empty() && paired_.empty(); }
  // Whether the UTF-16 form of the prefix (pairs above U+FFFF, as symbols are stored) is one
  // of the qualifiers.
  bool Holds(const wchar_t* prefix, std::size_t length) const;

 private:
  struct Qualifier {
    const char16_t* units;
    std::uint32_t length;
  };
  // Qualifiers without surrogate units match only prefixes of their own length, one unit a
  // character: kept sorted by length, then units. The others are compared one by one.
  std::vector<Qualifier> plain_;
  std::vector<Qualifier> paired_;
  mutable std::u16string units_;
};

class ScopedSymbolIndex {
 public:
  // Takes in the symbols added since the last call; starts again for another table or after
  // the table was emptied.
  void Update(const BVSMovena2::ImportTable& symbols);
  void Clear();
  // The qualifiers of the symbols "Q::name" (Q not empty), null when none. They point into
  // the table's names: valid while the table is unchanged. The last answer is kept for the
  // same name while no name was added.
  const ScopedQualifiers* Find(const BVSMovena2::ImportTable& symbols, const wchar_t* name, std::size_t length);

 private:
  struct Entry {
    std::uint32_t number;
    bool paired;  // the symbol holds surrogate units
  };
  std::unordered_map<std::u16string, std::vector<Entry>> byLastPart_;
  const BVSMovena2::ImportTable* table_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t changes_ = 0;
  std::u16string key_;
  std::u16string foundKey_;
  std::uint32_t foundCount_ = 0;
  bool foundValid_ = false;
  ScopedQualifiers found_;
};

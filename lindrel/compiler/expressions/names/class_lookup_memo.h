// FindClassInfo's answers and the visible prefixes, kept while nothing they depend on has changed: the target image's
// symbols and classes, the scoped last parts, the open nests (each by its serial, kind and
// visible names) and the compiler's Using lines. Deep nests ask for the class of each of their
// long prefixes many times a statement, and each answer walks every nest again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class BVSClassInfo;
class EWideString;

class ClassLookupMemo {
 public:
  // Starts a lookup under `state`: the words that say what the answers depend on. Answers
  // kept under another state are dropped.
  void Begin(const std::vector<std::uint64_t>& state);
  // The kept answer for the name (null is an answer too); false when there is none.
  bool Find(const wchar_t* name, std::size_t length, BVSClassInfo** info) const;
  void Keep(const wchar_t* name, std::size_t length, BVSClassInfo* info);
  // The visible prefixes kept under the state (they point into the open nests and Using
  // lists, which live while the state holds), or null.
  const std::vector<const EWideString*>* FindPrefixes() const { return prefixesKept_ ? &prefixes_ : nullptr; }
  void KeepPrefixes(const std::vector<const EWideString*>& prefixes);
  // Scratch for the caller's state words, so that a lookup allocates nothing.
  std::vector<std::uint64_t>& Scratch() { return scratch_; }

 private:
  // Bounds what one state keeps (a module that asks for ever new names).
  static constexpr std::size_t kMaxKept = 4096;
  std::vector<std::uint64_t> state_;
  std::vector<std::uint64_t> scratch_;
  std::unordered_map<std::wstring, BVSClassInfo*> answers_;
  std::vector<const EWideString*> prefixes_;
  bool prefixesKept_ = false;
};

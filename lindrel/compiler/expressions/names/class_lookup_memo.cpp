/*
 * Holds one state's answers at a time: Begin must run before a lookup, because Find and Keep take
 * no state and would use the previous one's answers.
 */
#include "lindrel/compiler/expressions/names/class_lookup_memo.h"

void ClassLookupMemo::Begin(const std::vector<std::uint64_t>& state) {
  if (state == state_) return;
  state_ = state;
  answers_.clear();
  prefixes_.clear();
  prefixesKept_ = false;
}

void ClassLookupMemo::KeepPrefixes(const std::vector<const EWideString*>& prefixes) {
  prefixes_ = prefixes;
  prefixesKept_ = true;
}

bool ClassLookupMemo::Find(const wchar_t* name, std::size_t length, BVSClassInfo** info) const {
  const auto found = answers_.find(std::wstring(name, length));
  if (found == answers_.end()) return false;
  *info = found->second;
  return true;
}

void ClassLookupMemo::Keep(const wchar_t* name, std::size_t length, BVSClassInfo* info) {
  // A full table is emptied whole rather than trimmed; emplace leaves an answer already kept for
  // the name.
  if (answers_.size() >= kMaxKept) answers_.clear();
  answers_.emplace(std::wstring(name, length), info);
}

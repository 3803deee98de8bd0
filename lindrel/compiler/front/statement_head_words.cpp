/*
 * Keeps words in insertion order, their characters in one shared array, and finds them through a
 * hash table of entry numbers.
 */
#include "lindrel/compiler/front/statement_head_words.h"

// Duplicates are not checked, so call this after Find has missed. The returned pointer holds until
// the next Add or Clear.
BVSStatementHeadWords::Facts* BVSStatementHeadWords::Add(const wchar_t* text, std::uint32_t length,
                                                         std::uint32_t hash, const Facts& facts) {
  if (length > kLongestWord || entries_.size() >= kMostWords) return nullptr;
  // Counting the new entry leaves free slots to end every probe: with 64 slots, the 33rd word
  // gives 66 > 64 and doubles the table.
  if (2 * (entries_.size() + 1) > slots_.size()) Grow();
  Entry& entry = entries_.emplace_back();
  entry.hash = hash;
  entry.length = length;
  entry.chars = static_cast<std::uint32_t>(chars_.size());
  entry.facts = facts;
  chars_.insert(chars_.end(), text, text + length);
  const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
  std::uint32_t s = SlotOf(hash, mask);
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = static_cast<std::uint32_t>(entries_.size());
  return &entry.facts;
}

void BVSStatementHeadWords::Clear() {
  entries_.clear();
  chars_.clear();
  slots_.clear();
}

void BVSStatementHeadWords::Grow() {
  std::vector<std::uint32_t> grown(slots_.empty() ? 64 : 2 * slots_.size(), 0);
  slots_.swap(grown);
  const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    std::uint32_t s = SlotOf(entries_[i].hash, mask);
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = i + 1;
  }
}

// What the first word of a statement is, kept per word: the pseudo-instruction and statement
// word it reads as (fixed while the reserved-word options stay), and whether it was last found
// to name no type. A statement's first word is mostly one of a body's few words, read again
// on every line; one probe answers all three.
#pragma once

#include <cstdint>
#include <vector>

class BVSStatementHeadWords {
 public:
  struct Facts {
    std::int16_t pseudo = -1;     // FindPseudoInstruction's answer
    std::int16_t statement = -1;  // FindStatementWord's answer
    // The generation of the non-type words in which the word was found to name no type; 0
    // for none.
    std::uint32_t nonTypeGeneration = 0;
  };
  // Longer words are no statement's usual first word: they are not kept.
  static constexpr std::uint32_t kLongestWord = 31;
  // Past this many words nothing more is kept.
  static constexpr std::uint32_t kMostWords = 65536;

  static std::uint32_t HashOf(const wchar_t* text, std::uint32_t length) {
    std::uint32_t hash = 2166136261u;
    for (std::uint32_t i = 0; i < length; ++i) hash = (hash ^ static_cast<std::uint32_t>(text[i])) * 16777619u;
    return hash;
  }
  // The word's facts, or null when it is not kept. Inline: asked for every statement, and
  // nearly always answered by the first slot.
  Facts* Find(const wchar_t* text, std::uint32_t length, std::uint32_t hash) {
    if (slots_.empty()) return nullptr;
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
    for (std::uint32_t s = SlotOf(hash, mask);; s = (s + 1) & mask) {
      const std::uint32_t held = slots_[s];
      if (held == 0) return nullptr;
      Entry& entry = entries_[held - 1];
      if (entry.hash == hash && entry.length == length && SameChars(chars_.data() + entry.chars, text, length)) {
        return &entry.facts;
      }
    }
  }
  // Keeps the word with `facts`; null when it cannot be kept (too long, too many words).
  Facts* Add(const wchar_t* text, std::uint32_t length, std::uint32_t hash, const Facts& facts);
  void Clear();

 private:
  struct Entry {
    std::uint32_t hash = 0;
    std::uint32_t length = 0;
    std::uint32_t chars = 0;  // where its characters start in chars_
    Facts facts;
  };
  void Grow();
  static std::uint32_t SlotOf(std::uint32_t hash, std::uint32_t mask) { return (hash ^ hash >> 15) & mask; }
  static bool SameChars(const wchar_t* a, const wchar_t* b, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  std::vector<Entry> entries_;
  std::vector<wchar_t> chars_;
  // Open addressing by hash: index + 1 of an entry, 0 free; a power of two long, at most half
  // full.
  std::vector<std::uint32_t> slots_;
};

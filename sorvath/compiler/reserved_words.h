// The reserved words: the row number is the word's id; the value is a modifier word's bit or a
// type word's primitive kind.
#pragma once

#include <cstdint>

namespace Sorvath {

struct ReservedWordDesc {
  uint64_t id;
  const char32_t *word;
  uint64_t value;
};

inline constexpr int kReservedWordCount = 71;
extern const ReservedWordDesc s_ReservedWords[kReservedWordCount];

}  // namespace Sorvath

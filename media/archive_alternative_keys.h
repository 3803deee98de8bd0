// The process-wide list of alternative archive keys: a game's setup may register, for a key,
// other keys under which some of its bit-shuffled entries were made. At most 64 pairs are
// kept, oldest dropped first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace OLBIN {

inline constexpr uint32_t kMaxAlternativeKeys = 64;

// Registers the pair; a pair already present (exactly, letter case included) is not added
// twice. Null for either does nothing.
void AddAlternativeKey(const wchar_t *key, const wchar_t *alternative);

// The keys to try for an entry under `key` (null: the empty key): the key itself, then the
// alternatives registered for it (ASCII letters compared without case), oldest first.
std::vector<std::wstring> CollectKeyCandidates(const wchar_t *key);

uint32_t GetAlternativeKeyCount();

}  // namespace OLBIN

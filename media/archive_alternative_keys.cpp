#include "media/archive_alternative_keys.h"

#include <mutex>
#include <utility>

namespace OLBIN {

namespace {

struct KeyList {
  std::mutex mutex;
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
};

// Lives for the whole process: readers may still look keys up during exit.
KeyList &Keys() {
  static auto *list = new KeyList();
  return *list;
}

wchar_t FoldToUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool SameKeyFolded(const std::wstring &a, const std::wstring &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldToUpper(a[i]) != FoldToUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

void AddAlternativeKey(const wchar_t *key, const wchar_t *alternative) {
  if (key == nullptr || alternative == nullptr) return;
  KeyList &list = Keys();
  std::lock_guard<std::mutex> lock(list.mutex);
  for (const auto &pair : list.pairs) {
    if (pair.first == key && pair.second == alternative) return;
  }
  if (list.pairs.size() >= kMaxAlternativeKeys) list.pairs.erase(list.pairs.begin());
  list.pairs.emplace_back(key, alternative);
}

std::vector<std::wstring> CollectKeyCandidates(const wchar_t *key) {
  std::vector<std::wstring> candidates;
  candidates.emplace_back(key != nullptr ? key : L"");
  KeyList &list = Keys();
  std::lock_guard<std::mutex> lock(list.mutex);
  for (const auto &pair : list.pairs) {
    if (SameKeyFolded(pair.first, candidates.front())) candidates.push_back(pair.second);
  }
  return candidates;
}

uint32_t GetAlternativeKeyCount() {
  KeyList &list = Keys();
  std::lock_guard<std::mutex> lock(list.mutex);
  return static_cast<uint32_t>(list.pairs.size());
}

}  // namespace OLBIN

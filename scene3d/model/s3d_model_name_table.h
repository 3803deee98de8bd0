// The name tables of a model: entries sorted by UTF-16 name (a prefix first, null as the empty
// name), found by binary search; an insertion never replaces an equal name but goes in front of
// the equal entry the search met.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/movenagl/render/sorted_names.h"
#include "system/string/s_string.h"

namespace MovenaGL {

template <class T>
class S3DModelNameTable {
 public:
  struct Entry {
    SSystem::SString name;
    T object{};
  };

  S3DModelNameTable() = default;
  S3DModelNameTable(const S3DModelNameTable &) = delete;
  S3DModelNameTable &operator=(const S3DModelNameTable &) = delete;
  ~S3DModelNameTable() { RemoveRange(0, GetCount()); }

  uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
  Entry *GetAt(uint32_t index) const { return index < entries_.size() ? entries_[index] : nullptr; }
  int64_t Find(const wchar_t *name, uint32_t *insertAt = nullptr) const {
    return FindSortedName(entries_.data(), GetCount(), name, NameOf, insertAt);
  }
  Entry *FindEntry(const wchar_t *name) const {
    const int64_t found = Find(name);
    return found >= 0 ? entries_[static_cast<size_t>(found)] : nullptr;
  }
  template <class U>
  uint32_t Insert(const wchar_t *name, U &&object) {
    uint32_t at = 0;
    const int64_t found = Find(name, &at);
    if (found >= 0) at = static_cast<uint32_t>(found);
    auto *entry = new Entry;
    entry->name.AssignWide(name != nullptr ? name : L"");
    entry->object = std::forward<U>(object);
    try {
      entries_.insert(entries_.begin() + at, entry);
    } catch (...) {
      delete entry;
      throw;
    }
    return at;
  }
  // Clipped to the table; owned objects go with their entries.
  void RemoveRange(uint32_t index, uint32_t count) {
    if (index >= entries_.size()) return;
    const uint32_t n = std::min<uint32_t>(count, GetCount() - index);
    std::vector<Entry *> removed(entries_.begin() + index, entries_.begin() + index + n);
    entries_.erase(entries_.begin() + index, entries_.begin() + index + n);
    for (Entry *entry : removed) delete entry;
  }
  void Clear() { RemoveRange(0, GetCount()); }

 private:
  static const SSystem::SString &NameOf(const Entry *entry) { return entry->name; }

  std::vector<Entry *> entries_;  // owned
};

}  // namespace MovenaGL

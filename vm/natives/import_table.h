// One of a machine's two import tables (class imports, system-call imports): names numbered
// in the order they were added, an index of the numbers sorted by name, and a cache of the
// function each number resolved to.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/string/s_sorted_string_array.h"

namespace BVSMovena2 {

class ImportTable {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFF;

  ImportTable() = default;
  ImportTable(const ImportTable &) = delete;
  ImportTable &operator=(const ImportTable &) = delete;

  // The number of a name (exact UTF-16 match), kNotFound when absent.
  uint32_t Find(const char16_t *name, uint32_t length) const;
  uint32_t Find(const wchar_t *name) const;
  // Appends a name (no duplicate check) and returns its number; null stands for a missing
  // name and is not indexed. kNotFound when the table cannot grow.
  uint32_t Add(const char16_t *name, uint32_t length);
  uint32_t Add(const SSystem::SString *name);
  // Find, else Add.
  uint32_t FindOrAdd(const char16_t *name, uint32_t length);

  uint32_t GetCount() const { return names_.GetCount(); }
  // Counts the changes of the names (every Add and Clear), so that a caller can tell that
  // what Find answered before still holds.
  uint32_t GetChangeCount() const { return changes_; }
  const SSystem::SString *GetName(uint32_t number) const { return names_.GetAt(number); }
  // The function cache (entries never resolved are null).
  void *GetCached(uint32_t number) const {
    return number < cache_.count ? cache_.items[number] : nullptr;
  }
  void SetCached(uint32_t number, void *function);
  // Empties the cache only: every number is resolved again on its next use.
  void ForgetFunctions() { cache_.Free(); }
  // Empties names, index and cache.
  void Clear();

 private:
  SSystem::SSortedStringArray names_;
  SSystem::SArray<void *> cache_;
  uint32_t changes_ = 0;
};

// Compares UTF-16 units with a UTF-16 key unit by unit; a shorter text is smaller.
int32_t CompareUnits(const char16_t *stored, uint32_t storedLength, const char16_t *key,
                     uint32_t keyLength);

}  // namespace BVSMovena2

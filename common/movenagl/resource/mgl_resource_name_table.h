// The sorted, owning name table of the resource and skin managers: entries {UTF-16 name,
// owned object}, ordered by name unit by unit as unsigned 16-bit values (a prefix first),
// names unique, found by bisection. Names come in as zero-terminated 4-byte-character text
// (characters above U+FFFF count as their surrogate pairs); null is the empty name.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace MovenaGL {

// Compares a stored UTF-16 name with a 4-byte-character name: negative when the stored name
// sorts first, 0 when equal, positive when it sorts after. Allocates nothing.
int32_t mglCompareResourceName(const char16_t *units, uint32_t length, const wchar_t *name);

template <class T>
class MGLResourceNameTable {
 public:
  struct Entry {
    SSystem::SString name;
    T *object = nullptr;  // owned
    Entry() = default;
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;
    ~Entry() { delete object; }
  };

  MGLResourceNameTable() = default;
  MGLResourceNameTable(const MGLResourceNameTable &) = delete;
  MGLResourceNameTable &operator=(const MGLResourceNameTable &) = delete;

  // The index of the name, or -1 with the place it would take through `insertAt`.
  int64_t Find(const wchar_t *name, uint32_t *insertAt = nullptr) const {
    uint32_t low = 0, high = entries_.GetLength();
    while (low < high) {
      const uint32_t middle = low + (high - low) / 2;
      const Entry *entry = entries_[middle];
      const int32_t order = mglCompareResourceName(entry->name.GetText(), entry->name.GetLength(), name);
      if (order == 0) {
        if (insertAt != nullptr) *insertAt = middle;
        return middle;
      }
      if (order < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (insertAt != nullptr) *insertAt = low;
    return -1;
  }

  // The entry's object (null when there is no entry or it holds none).
  T *Get(const wchar_t *name) const {
    const int64_t index = Find(name);
    return index < 0 ? nullptr : entries_[static_cast<uint32_t>(index)]->object;
  }

  // Stores the object (taken over) under the name. An entry that held another object
  // deletes it; storing the object an entry already holds changes nothing. False only when
  // the table cannot grow (the object is then deleted).
  bool Set(const wchar_t *name, T *object) {
    uint32_t at = 0;
    const int64_t index = Find(name, &at);
    if (index >= 0) {
      Entry *entry = entries_[static_cast<uint32_t>(index)];
      if (entry->object != object) {
        T *previous = entry->object;
        entry->object = object;
        delete previous;
      }
      return true;
    }
    auto *entry = new Entry();
    entry->name = SSystem::SString(name != nullptr ? name : L"");
    entry->object = object;
    if (!entries_.InsertAt(at, entry)) {
      delete entry;
      return false;
    }
    return true;
  }

  void RemoveAt(uint32_t index) { entries_.RemoveBetween(index, 1); }

  // Removes the name's entry and deletes its object; nothing for a name that is not there.
  void Remove(const wchar_t *name) {
    const int64_t index = Find(name);
    if (index >= 0) RemoveAt(static_cast<uint32_t>(index));
  }

  void RemoveAll() { entries_.DeleteAll(); }

  uint32_t GetCount() const { return entries_.GetLength(); }
  Entry *GetEntryAt(uint32_t index) const { return index < entries_.GetLength() ? entries_[index] : nullptr; }

 private:
  SSystem::SObjectArray<Entry> entries_;
};

}  // namespace MovenaGL

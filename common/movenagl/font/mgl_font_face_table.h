// The process-wide font-face registry: face objects under unique names, kept sorted by name
// (UTF-16 units compared as integers, case-sensitive), and the alias map beside it. Both are
// guarded by the registry lock (SSystem::ReferenceLock), which every caller of the table's own
// operations holds.
#pragma once

#include <cstdint>
#include <vector>

#include "system/string/s_string.h"

namespace MovenaGL {

class MGLFontObject;

class MGLFontFaceTable {
 public:
  struct Entry {
    SSystem::SString name;
    MGLFontObject *face = nullptr;  // owned
  };

  MGLFontFaceTable() = default;
  ~MGLFontFaceTable();
  MGLFontFaceTable(const MGLFontFaceTable &) = delete;
  MGLFontFaceTable &operator=(const MGLFontFaceTable &) = delete;

  // Stores face under name (null is the empty name); a face already there is deleted. The
  // caller holds the registry lock. Returns the entry's index.
  uint32_t SetAt(const wchar_t *name, MGLFontObject *face);
  // Deletes the faces and names of [index, index + count), clamped to the end.
  void RemoveBetween(uint32_t index, uint32_t count);
  // The index of the exact name, or -1.
  int64_t Find(const wchar_t *name) const;
  // The face registered under the name, or null.
  MGLFontObject *FindFace(const wchar_t *name) const;

  uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
  const Entry &GetAt(uint32_t index) const { return *entries_[index]; }

  // Stored name against a wide key, unit by unit with the key's characters above U+FFFF taken
  // as the surrogate pairs they are stored as: the sign of the first difference; a stored name
  // that ends first compares 0 with a key that ends there too, negative otherwise.
  static int32_t CompareName(const SSystem::SString &stored, const wchar_t *key);

  // The registry (null before the first registration and after ReleaseAllFonts), and the same
  // made when missing. Both under the registry lock.
  static MGLFontFaceTable *Get();
  static MGLFontFaceTable *GetOrCreate();
  static void Destroy();

 private:
  // First index whose name does not compare below the key.
  uint32_t LowerBound(const wchar_t *name) const;

  std::vector<Entry *> entries_;
};

}  // namespace MovenaGL

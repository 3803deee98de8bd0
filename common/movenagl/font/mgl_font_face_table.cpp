/*
 * Keeps the registered faces in a vector sorted by name, so that lookup and insertion share one
 * binary search. The table owns its entries and their faces, and one global instance is made on
 * demand and destroyed at release.
 */
#include "common/movenagl/font/mgl_font_face_table.h"

#include <algorithm>

#include "common/movenagl/resource/mgl_resource_name_table.h"
#include "system/font/mgl_font_object.h"

namespace MovenaGL {

namespace {

MGLFontFaceTable *g_faceTable = nullptr;

}  // namespace

MGLFontFaceTable::~MGLFontFaceTable() { RemoveBetween(0, GetCount()); }

int32_t MGLFontFaceTable::CompareName(const SSystem::SString &stored, const wchar_t *key) {
  // Names are stored in UTF-16 and asked for in UTF-32: the key is compared as the units it is
  // stored as, so that a face named with a character above U+FFFF is found by that name.
  return mglCompareResourceName(stored.GetText(), stored.IsNull() ? 0 : stored.GetLength(), key);
}

uint32_t MGLFontFaceTable::LowerBound(const wchar_t *name) const {
  uint32_t low = 0, high = GetCount();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    // Finds the first name not below the key: among A, C, E the key D moves low past C and stops
    // at 2, the place of E, where D would be inserted.
    if (CompareName(entries_[middle]->name, name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int64_t MGLFontFaceTable::Find(const wchar_t *name) const {
  const uint32_t at = LowerBound(name);
  if (at < GetCount() && CompareName(entries_[at]->name, name) == 0) return at;
  return -1;
}

MGLFontObject *MGLFontFaceTable::FindFace(const wchar_t *name) const {
  const int64_t at = Find(name);
  return at >= 0 ? entries_[static_cast<size_t>(at)]->face : nullptr;
}

uint32_t MGLFontFaceTable::SetAt(const wchar_t *name, MGLFontObject *face) {
  const uint32_t at = LowerBound(name);
  if (at < GetCount() && CompareName(entries_[at]->name, name) == 0) {
    Entry *entry = entries_[at];
    // Registering the same object again must not delete it, as the entry would then point at freed
    // memory.
    if (entry->face != face) {
      delete entry->face;
      entry->face = face;
    }
    return at;
  }
  auto *entry = new Entry;
  entry->name = SSystem::SString(name != nullptr ? name : L"");
  entry->face = face;
  // Inserting at the lower bound keeps the order that the search relies on; indexes from here on
  // move up by one.
  entries_.insert(entries_.begin() + at, entry);
  return at;
}

void MGLFontFaceTable::RemoveBetween(uint32_t index, uint32_t count) {
  if (index >= GetCount()) return;
  // The sum is made in 64 bits: index 2 with count 0xFFFFFFFF would wrap to 1 in 32 bits and end
  // before it starts.
  const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{index} + count, GetCount()));
  for (uint32_t i = index; i < end; ++i) {
    delete entries_[i]->face;
    delete entries_[i];
  }
  entries_.erase(entries_.begin() + index, entries_.begin() + end);
}

MGLFontFaceTable *MGLFontFaceTable::Get() { return g_faceTable; }

MGLFontFaceTable *MGLFontFaceTable::GetOrCreate() {
  if (g_faceTable == nullptr) g_faceTable = new MGLFontFaceTable;
  return g_faceTable;
}

void MGLFontFaceTable::Destroy() {
  MGLFontFaceTable *table = g_faceTable;
  // Cleared before the deletion, so code run by a face's destructor finds no registry instead of
  // one being torn down.
  g_faceTable = nullptr;
  delete table;
}

}  // namespace MovenaGL

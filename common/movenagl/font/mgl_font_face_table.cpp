#include "common/movenagl/font/mgl_font_face_table.h"

#include <algorithm>

#include "system/font/mgl_font_object.h"

namespace MovenaGL {

namespace {

MGLFontFaceTable *g_faceTable = nullptr;

}  // namespace

MGLFontFaceTable::~MGLFontFaceTable() { RemoveBetween(0, GetCount()); }

int32_t MGLFontFaceTable::CompareName(const SSystem::SString &stored, const wchar_t *key) {
  const char16_t *units = stored.GetText();
  const uint32_t length = stored.IsNull() ? 0 : stored.GetLength();
  if (key == nullptr) key = L"";
  uint32_t k = 0;
  for (uint32_t i = 0; i < length; ++k) {
    // Names are stored in UTF-16 and asked for in UTF-32: a face named with a character above
    // U+FFFF must be found by that character, not by its two halves.
    uint32_t unit = units[i++];
    if (unit >= 0xD800 && unit < 0xDC00 && i < length && units[i] >= 0xDC00 && units[i] < 0xE000) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (units[i++] - 0xDC00u);
    }
    const int64_t keyUnit = static_cast<int64_t>(static_cast<uint32_t>(key[k]));
    if (keyUnit == 0) return 1;  // the key ended first: the stored name comes after
    const int64_t difference = static_cast<int64_t>(unit) - keyUnit;
    if (difference != 0) return difference < 0 ? -1 : 1;
  }
  return key[k] == 0 ? 0 : -1;
}

uint32_t MGLFontFaceTable::LowerBound(const wchar_t *name) const {
  uint32_t low = 0, high = GetCount();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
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
    if (entry->face != face) {
      delete entry->face;
      entry->face = face;
    }
    return at;
  }
  auto *entry = new Entry;
  entry->name = SSystem::SString(name != nullptr ? name : L"");
  entry->face = face;
  entries_.insert(entries_.begin() + at, entry);
  return at;
}

void MGLFontFaceTable::RemoveBetween(uint32_t index, uint32_t count) {
  if (index >= GetCount()) return;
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
  g_faceTable = nullptr;
  delete table;
}

}  // namespace MovenaGL

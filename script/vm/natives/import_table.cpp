#include "script/vm/natives/import_table.h"

#include <string>

namespace BVSMovena2 {

int32_t CompareUnits(const char16_t *stored, uint32_t storedLength, const char16_t *key,
                     uint32_t keyLength) {
  const uint32_t n = storedLength < keyLength ? storedLength : keyLength;
  for (uint32_t i = 0; i < n; ++i) {
    if (stored[i] != key[i]) return static_cast<int32_t>(stored[i]) - key[i];
  }
  if (storedLength == keyLength) return 0;
  return storedLength < keyLength ? -1 : 1;
}

namespace {

int32_t CompareName(const SSystem::SString *stored, const char16_t *key, uint32_t keyLength) {
  if (stored == nullptr) return keyLength == 0 ? 0 : -1;
  return CompareUnits(stored->GetText(), stored->GetLength(), key, keyLength);
}

std::u16string ToUnits(const wchar_t *name) {
  std::u16string units;
  for (; name != nullptr && *name != 0; ++name) {
    const uint32_t c = static_cast<uint32_t>(*name);
    if (c > 0xFFFF && c <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

}  // namespace

uint32_t ImportTable::Find(const char16_t *name, uint32_t length) const {
  int64_t low = 0;
  int64_t high = static_cast<int64_t>(order_.count) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    const int32_t number = order_.items[middle];
    const int32_t c = CompareName(GetName(static_cast<uint32_t>(number)), name, length);
    if (c > 0) {
      high = middle - 1;
    } else if (c < 0) {
      low = middle + 1;
    } else {
      return static_cast<uint32_t>(number);
    }
  }
  return kNotFound;
}

uint32_t ImportTable::Find(const wchar_t *name) const {
  const std::u16string units = ToUnits(name);
  return Find(units.data(), static_cast<uint32_t>(units.size()));
}

uint32_t ImportTable::InsertPosition(const char16_t *name, uint32_t length) const {
  uint32_t low = 0;
  uint32_t high = order_.count;
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    if (CompareName(GetName(static_cast<uint32_t>(order_.items[middle])), name, length) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

uint32_t ImportTable::Add(const char16_t *name, uint32_t length) {
  SSystem::SString text;
  text.AssignUTF16(name, length);
  return Add(&text);
}

uint32_t ImportTable::Add(const SSystem::SString *name) {
  const uint32_t number = names_.count;
  if (number >= 0x7FFFFFFF) return kNotFound;
  SSystem::SString *copy = name != nullptr ? new SSystem::SString(*name) : nullptr;
  if (names_.Add(copy) < 0) {
    delete copy;
    return kNotFound;
  }
  if (copy != nullptr) {
    const uint32_t at = InsertPosition(copy->GetText(), copy->GetLength());
    if (!order_.InsertAt(at, static_cast<int32_t>(number))) return kNotFound;
  }
  return number;
}

uint32_t ImportTable::FindOrAdd(const char16_t *name, uint32_t length) {
  const uint32_t found = Find(name, length);
  return found != kNotFound ? found : Add(name, length);
}

void ImportTable::SetCached(uint32_t number, void *function) {
  if (number >= cache_.count && !cache_.SetLength(number + 1)) return;
  cache_.items[number] = function;
}

void ImportTable::Clear() {
  names_.DeleteAll();
  order_.Free();
  cache_.Free();
}

}  // namespace BVSMovena2

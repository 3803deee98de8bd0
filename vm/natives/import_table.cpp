#include "vm/natives/import_table.h"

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

uint32_t ImportTable::Find(const char16_t *name, uint32_t length) const {
  const int32_t number = names_.Find(name, length);
  return number < 0 ? kNotFound : static_cast<uint32_t>(number);
}

uint32_t ImportTable::Find(const wchar_t *name) const {
  const int32_t number = names_.Find(name);
  return number < 0 ? kNotFound : static_cast<uint32_t>(number);
}

uint32_t ImportTable::Add(const char16_t *name, uint32_t length) {
  SSystem::SString text;
  text.AssignUTF16(name, length);
  return Add(&text);
}

uint32_t ImportTable::Add(const SSystem::SString *name) {
  ++changes_;
  const int32_t number = names_.Add(name != nullptr ? new SSystem::SString(*name) : nullptr);
  return number < 0 ? kNotFound : static_cast<uint32_t>(number);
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
  ++changes_;
  names_.RemoveAll();
  cache_.Free();
}

}  // namespace BVSMovena2

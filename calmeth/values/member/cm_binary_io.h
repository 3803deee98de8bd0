// Little-endian fields and UTF-16 names of the saved value forms, read against the bytes
// actually left in the file.
#pragma once

#include <cstdint>
#include <vector>

#include "system/file/s_file_interface.h"
#include "system/string/s_string.h"

namespace Calmeth {

inline bool WriteU32(SSystem::SFileInterface *file, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return file->Write(bytes, 4) == 4;
}

inline bool ReadU32(SSystem::SFileInterface *file, uint32_t &value) {
  uint8_t bytes[4];
  if (file->Read(bytes, 4) != 4) return false;
  value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

inline uint64_t BytesLeft(SSystem::SFileInterface *file) {
  const uint64_t length = file->GetLength();
  const uint64_t position = file->GetPosition();
  return position < length ? length - position : 0;
}

inline bool WriteUnits(SSystem::SFileInterface *file, const SSystem::SString &text) {
  const uint32_t n = text.GetLength();
  if (!WriteU32(file, n)) return false;
  std::vector<uint8_t> bytes(size_t{n} * 2);
  for (uint32_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text.GetText()[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(text.GetText()[i]) >> 8);
  }
  return n == 0 || file->Write(bytes.data(), bytes.size()) == bytes.size();
}

// A name of n units; false when the bytes are not there (nothing is allocated for them).
inline bool ReadUnits(SSystem::SFileInterface *file, uint32_t n, SSystem::SString &text) {
  if (uint64_t{n} * 2 > BytesLeft(file)) return false;
  std::vector<char16_t> units(n);
  if (n != 0 && file->Read(units.data(), uint64_t{n} * 2) != uint64_t{n} * 2) return false;
  for (char16_t &unit : units) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&unit);
    unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
  }
  text.AssignUTF16(units.data(), n);
  return true;
}

}  // namespace Calmeth

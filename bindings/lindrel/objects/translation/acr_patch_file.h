// Reader of ACR translation patches (the Accelerator translation tool's format): a 16-byte
// header (entry count, compressed flag, stored and raw body sizes, all u32 little-endian) and a
// body, stored as is or as one zlib stream, holding a table of 20-byte entries (hash, offset and
// byte length of the untranslated text, offset and byte length of the translated text) and the
// UTF-16LE string data the entries point into.
//
// Patch files come from the game folder and are untrusted: every size, offset and length is
// checked against the bytes present (in 64-bit arithmetic) before anything is allocated or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BVSTranslation {

inline constexpr std::uint64_t kAcrMaxFileSize = 0x4000000;  // 64 MiB, file and raw body
inline constexpr std::uint32_t kAcrMaxEntryCount = 2000000;
inline constexpr std::size_t kAcrHeaderSize = 16;
inline constexpr std::size_t kAcrEntrySize = 20;
// Only the first entries with an untranslated text have their hash checked.
inline constexpr std::uint32_t kAcrHashTestLimit = 1024;

// One entry of a validated file; offsets are into AcrPatchFile::strings and already checked.
struct AcrPatchEntry {
  std::uint32_t hash = 0;
  std::uint32_t oldOffset = 0;
  std::uint32_t oldLength = 0;  // 0: no untranslated text
  std::uint32_t newOffset = 0;
  std::uint32_t newLength = 0;  // 0: no translation
};

struct AcrPatchFile {
  std::vector<std::uint8_t> strings;  // the bytes the entries' offsets count into
  std::vector<AcrPatchEntry> entries;  // in file order

  std::wstring OldText(const AcrPatchEntry &entry) const;
  std::wstring NewText(const AcrPatchEntry &entry) const;
  const std::uint8_t *OldBytes(const AcrPatchEntry &entry) const {
    return strings.data() + entry.oldOffset;
  }
};

// Validates and decodes a whole patch file. Null on success (`patch` then holds the file);
// otherwise the reason the file is rejected, and `patch` is left empty.
const char *ReadAcrPatchFile(std::vector<std::uint8_t> file, AcrPatchFile &patch);

}  // namespace BVSTranslation

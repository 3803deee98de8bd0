// Writes ACR translation patches for the tests: entries of untranslated and translated texts
// (either may be absent), stored as is or compressed, with offsets counted from the body or,
// as some tools write them, from a file in which the header precedes the compressed body.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bindings/lindrel/objects/translation/translation_text.h"

namespace AcrTestWriter {

struct AcrTestEntry {
  std::optional<std::wstring> original;     // nullopt: no untranslated text
  std::optional<std::wstring> translation;  // nullopt: no translation
  std::optional<std::uint32_t> hash;        // default: BKDRHash of the original's bytes
};

enum class AcrTestLayout { kStored, kCompressedBodyOffsets, kCompressedFileOffsets };

inline void AcrTestPutU32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::vector<std::uint8_t> AcrTestBuild(const std::vector<AcrTestEntry> &entries,
                                              AcrTestLayout layout = AcrTestLayout::kStored) {
  const std::size_t tableSize = entries.size() * 20;
  std::vector<std::uint8_t> body(tableSize, 0);
  // Where body offset 0 lies in the numbering the offsets use.
  const std::uint32_t bias = layout == AcrTestLayout::kCompressedBodyOffsets ? 0 : 16;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const AcrTestEntry &e = entries[i];
    std::uint32_t fields[5] = {0, 0, 0, 0, 0};
    if (e.original) {
      const auto bytes = BVSTranslation::EncodeUtf16LE(*e.original);
      fields[0] = BVSTranslation::BKDRHash(bytes.data(), bytes.size());
      fields[1] = static_cast<std::uint32_t>(body.size()) + bias;
      fields[2] = static_cast<std::uint32_t>(bytes.size());
      body.insert(body.end(), bytes.begin(), bytes.end());
    }
    if (e.hash) fields[0] = *e.hash;
    if (e.translation) {
      const auto bytes = BVSTranslation::EncodeUtf16LE(*e.translation);
      fields[3] = static_cast<std::uint32_t>(body.size()) + bias;
      fields[4] = static_cast<std::uint32_t>(bytes.size());
      body.insert(body.end(), bytes.begin(), bytes.end());
    }
    for (int f = 0; f < 5; ++f) AcrTestPutU32(body, i * 20 + f * 4, fields[f]);
  }
  std::vector<std::uint8_t> file(16, 0);
  AcrTestPutU32(file, 0, static_cast<std::uint32_t>(entries.size()));
  if (layout == AcrTestLayout::kStored) {
    AcrTestPutU32(file, 8, static_cast<std::uint32_t>(body.size()));
    AcrTestPutU32(file, 12, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }
  uLongf packedSize = compressBound(body.size());
  std::vector<std::uint8_t> packed(packedSize);
  compress(packed.data(), &packedSize, body.data(), body.size());
  packed.resize(packedSize);
  AcrTestPutU32(file, 4, 1);
  AcrTestPutU32(file, 8, static_cast<std::uint32_t>(packed.size()));
  AcrTestPutU32(file, 12, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

}  // namespace AcrTestWriter

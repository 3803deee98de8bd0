/*
 * Reads a translation patch from memory: a header of four words, a table of entries and the
 * UTF-16LE strings they point to, with table and strings optionally zlib-compressed.
 * ReadAcrPatchFile checks the header, unpacks the body if needed, then checks each entry and turns
 * its offsets into positions within one buffer. That buffer and the entries go to the patch
 * together at the end. OldText and NewText decode straight from the buffer without bounds checks,
 * so they rely on entries that passed this reading.
 */
#include "bindings/lindrel/objects/translation/acr_patch_file.h"

#include <zlib.h>

#include <utility>

#include "bindings/lindrel/objects/translation/translation_text.h"

namespace BVSTranslation {

namespace {

std::uint32_t AcrLoadU32(const std::uint8_t *p) {
  return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

struct AcrRawEntry {
  std::uint32_t hash, oldOffset, oldLength, newOffset, newLength;
};

// No bounds are checked here; the caller must already know that the whole table lies in the
// buffer.
AcrRawEntry AcrLoadEntry(const std::uint8_t *table, std::size_t index) {
  const std::uint8_t *p = table + index * kAcrEntrySize;
  return {AcrLoadU32(p), AcrLoadU32(p + 4), AcrLoadU32(p + 8), AcrLoadU32(p + 12),
          AcrLoadU32(p + 16)};
}

// True when `length` bytes from `offset - base` lie below `limit`; `start` gets offset - base.
bool AcrStringFits(std::uint64_t offset, std::uint64_t length, std::uint64_t base,
                   std::uint64_t limit, std::uint64_t &start) {
  // The caller first checks that offset is not below base, as this subtraction would wrap.
  // Comparing the room left avoids a sum that could overflow: with limit 100 and start 90, length
  // 10 fits and 11 does not.
  start = offset - base;
  return start <= limit && limit - start >= length;
}

}  // namespace

std::wstring AcrPatchFile::OldText(const AcrPatchEntry &entry) const {
  return DecodeUtf16LE(strings.data() + entry.oldOffset, entry.oldLength);
}

std::wstring AcrPatchFile::NewText(const AcrPatchEntry &entry) const {
  return DecodeUtf16LE(strings.data() + entry.newOffset, entry.newLength);
}

const char *ReadAcrPatchFile(std::vector<std::uint8_t> file, AcrPatchFile &patch) {
  // Cleared first and filled only after the last check, so every error leaves an empty patch.
  patch = AcrPatchFile{};
  const std::uint64_t fileSize = file.size();
  if (fileSize < kAcrHeaderSize || fileSize > kAcrMaxFileSize) return "invalid ACR file size";
  const std::uint32_t entryCount = AcrLoadU32(file.data());
  const std::uint32_t compressed = AcrLoadU32(file.data() + 4);
  const std::uint64_t storedSize = AcrLoadU32(file.data() + 8);
  const std::uint64_t rawSize = AcrLoadU32(file.data() + 12);
  if (entryCount < 1 || entryCount > kAcrMaxEntryCount) return "invalid ACR entry count";
  const std::uint64_t tableSize = static_cast<std::uint64_t>(entryCount) * kAcrEntrySize;

  std::vector<std::uint8_t> strings;
  std::size_t tableOffset = 0;
  std::uint64_t base = 0;
  std::uint64_t limit = 0;
  if (compressed != 0) {
    // rawSize is bounded before it is used to allocate, and must at least hold the entry table.
    if (storedSize == 0 || storedSize > fileSize - kAcrHeaderSize || rawSize < tableSize ||
        rawSize > kAcrMaxFileSize) {
      return "inconsistent compressed ACR header";
    }
    std::vector<std::uint8_t> body(static_cast<std::size_t>(rawSize), 0);
    uLongf produced = static_cast<uLongf>(rawSize);
    const int status = uncompress(body.data(), &produced, file.data() + kAcrHeaderSize,
                                  static_cast<uLong>(storedSize));
    // Fewer bytes than the header announced are accepted as long as the table is complete; the
    // body is then cut to what was produced.
    if (status != Z_OK || produced < tableSize) return "zlib decompression failed";
    file = {};
    body.resize(produced);
    strings = std::move(body);
    limit = produced;
    // Offsets either count from the decompressed body or from a file in which the header
    // precedes it; the second shows as every offset in use lying past the entry table.
    const std::uint64_t tableEnd = kAcrHeaderSize + tableSize;
    bool anyInUse = false;
    bool allPastTable = true;
    for (std::size_t i = 0; i < entryCount; ++i) {
      const AcrRawEntry raw = AcrLoadEntry(strings.data(), i);
      if (raw.oldLength != 0) {
        anyInUse = true;
        allPastTable = allPastTable && raw.oldOffset >= tableEnd;
      }
      if (raw.newLength != 0) {
        anyInUse = true;
        allPastTable = allPastTable && raw.newOffset >= tableEnd;
      }
    }
    // One offset in use below tableEnd is enough to choose base 0. With the header as base, an
    // offset equal to tableEnd maps to tableSize, the first byte after the table.
    base = anyInUse && allPastTable ? kAcrHeaderSize : 0;
  } else {
    if (storedSize != rawSize || storedSize > fileSize - kAcrHeaderSize || storedSize < tableSize) {
      return "inconsistent uncompressed ACR header";
    }
    // The buffer keeps the header, so offsets count from the start of the file and base stays 0.
    // Bytes after the stored size lie beyond limit and cannot be referenced.
    strings = std::move(file);
    tableOffset = kAcrHeaderSize;
    limit = kAcrHeaderSize + storedSize;
  }

  std::vector<AcrPatchEntry> entries;
  entries.reserve(entryCount);
  std::uint32_t tested = 0;
  std::uint32_t matched = 0;
  bool anyTranslated = false;
  const std::uint8_t *table = strings.data() + tableOffset;
  for (std::size_t i = 0; i < entryCount; ++i) {
    const AcrRawEntry raw = AcrLoadEntry(table, i);
    // Lengths are in bytes and a UTF-16 unit takes two, so an odd length cannot be decoded.
    if ((raw.oldLength & 1u) != 0 || (raw.newLength & 1u) != 0) {
      return "ACR strings are not UTF-16LE aligned";
    }
    AcrPatchEntry entry;
    entry.hash = raw.hash;
    // An empty string's offset is neither checked nor kept, as it may hold anything.
    if (raw.oldLength != 0) {
      if (raw.oldOffset < base) return "ACR old string offset underflow";
      std::uint64_t start = 0;
      if (!AcrStringFits(raw.oldOffset, raw.oldLength, base, limit, start)) {
        return "ACR old string out of bounds";
      }
      entry.oldOffset = static_cast<std::uint32_t>(start);
      entry.oldLength = raw.oldLength;
      // Only the first kAcrHashTestLimit non-empty old strings are hashed, which bounds the cost
      // for large tables.
      if (tested < kAcrHashTestLimit) {
        ++tested;
        if (BKDRHash(strings.data() + start, raw.oldLength) == raw.hash) ++matched;
      }
    }
    if (raw.newLength != 0) {
      if (raw.newOffset < base) return "ACR new string offset underflow";
      std::uint64_t start = 0;
      if (!AcrStringFits(raw.newOffset, raw.newLength, base, limit, start)) {
        return "ACR new string out of bounds";
      }
      entry.newOffset = static_cast<std::uint32_t>(start);
      entry.newLength = raw.newLength;
      anyTranslated = true;
    }
    entries.push_back(entry);
  }
  if (!anyTranslated) return "ACR contains no translated strings";
  // At least half of the tested hashes must match: of 5 tested, 2 matches are refused and 3 pass.
  // With no old strings to test, the check is skipped.
  if (tested > 0 && 2ull * matched < tested) {
    return "ACR hashes do not match Accelerator BKDRHash format";
  }
  patch.strings = std::move(strings);
  patch.entries = std::move(entries);
  return nullptr;
}

}  // namespace BVSTranslation

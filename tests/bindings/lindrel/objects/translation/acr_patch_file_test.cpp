/*
 * Checks how ACR patch files are read and how their texts are hashed and converted.
 * ReadAcrPatchFile takes a file's bytes, fills a patch and returns null, or returns the reason it
 * refused them; OldText and NewText then give an entry's strings. The bytes come from fixture
 * files, from the test writer, or from a body packed by hand where exact offsets matter. Malformed
 * input is mostly a good file with one header or table word overwritten, so each row reaches the
 * check it names.
 */
#include "bindings/lindrel/objects/translation/acr_patch_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acr_test_writer.h"
#include "bindings/lindrel/objects/translation/translation_text.h"

namespace {

using AcrTestWriter::AcrTestBuild;
using AcrTestWriter::AcrTestEntry;
using AcrTestWriter::AcrTestLayout;
using AcrTestWriter::AcrTestPutU32;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector, so a
// missing fixture shows only in what the reader makes of it.
std::vector<std::uint8_t> AcrFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An empty string means the file was accepted. The null check is needed because a std::string must
// not be built from a null pointer.
std::string AcrReadError(std::vector<std::uint8_t> bytes) {
  BVSTranslation::AcrPatchFile patch;
  const char *why = BVSTranslation::ReadAcrPatchFile(std::move(bytes), patch);
  return why ? why : "";
}

TEST(AcrTextFunctions, HashAndUtf16Conversions) {
  const std::uint8_t abc[] = {0x61, 0, 0x62, 0, 0x63, 0};
  // With the multiplier 131: 97, then 97 * 131 + 98 = 12805, then 12805 * 131 + 99 = 1677554. The
  // zero high bytes are skipped; multiplying for them too would change the result.
  EXPECT_EQ(BVSTranslation::BKDRHash(abc, sizeof abc), 1677554u);
  EXPECT_EQ(BVSTranslation::BKDRHash(nullptr, 0), 0u);
  // Zero bytes drop out, so ASCII hashes as its 8-bit form and the result keeps 31 bits.
  const std::uint8_t narrow[] = {0x61, 0x62, 0x63};
  EXPECT_EQ(BVSTranslation::BKDRHash(narrow, 3), 1677554u);
  // Long enough to overflow 32 bits many times, so the top bit would be likely to show if it were
  // not cleared.
  const std::vector<std::uint8_t> big(64, 0xFF);
  EXPECT_LT(BVSTranslation::BKDRHash(big.data(), big.size()), 0x80000000u);

  struct DecodeRow {
    const char *name;
    std::vector<std::uint8_t> bytes;
    std::wstring text;
  };
  // The pair D842 DFB7 gives 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7. A surrogate without its
  // partner is kept as its own unit. The expected strings need a wchar_t wide enough to hold
  // 0x20BB7 in one element.
  const DecodeRow rows[] = {
      {"zero unit dropped", {0x41, 0, 0, 0, 0x42, 0}, L"AB"},
      {"odd trailing byte ignored", {0x41, 0, 0x42}, L"A"},
      {"surrogate pair", {0x42, 0xD8, 0xB7, 0xDF}, std::wstring(1, wchar_t(0x20BB7))},
      {"lone high surrogate", {0x42, 0xD8, 0x41, 0}, std::wstring{wchar_t(0xD842), L'A'}},
      {"lone low surrogate", {0xB7, 0xDF}, std::wstring(1, wchar_t(0xDFB7))},
      {"high at the end", {0x41, 0, 0x42, 0xD8}, std::wstring{L'A', wchar_t(0xD842)}},
  };
  for (const DecodeRow &row : rows) {
    EXPECT_EQ(BVSTranslation::DecodeUtf16LE(row.bytes.data(), row.bytes.size()), row.text)
        << row.name;
  }

  // The encoder keeps the zero that the decoder drops, so the two are not exact inverses. A lone
  // surrogate is written as it stands, 0x20BB7 becomes a pair, and 0x110000, past the last code
  // point, leaves no bytes.
  const std::wstring mixed{L'a', wchar_t(0), wchar_t(0xD800), wchar_t(0x20BB7), wchar_t(0x110000),
                           L'\x3042'};
  const std::vector<std::uint8_t> expected = {0x61, 0,    0,    0,    0x00, 0xD8,
                                              0x42, 0xD8, 0xB7, 0xDF, 0x42, 0x30};
  EXPECT_EQ(BVSTranslation::EncodeUtf16LE(mixed), expected);
}

// The Python writer's three files hold the same entries; each offset convention reads back
// the same texts.
TEST(AcrPatchFile, ReadsPythonWrittenFilesOfEveryLayout) {
  for (const char *name : {"patch_stored.acr", "patch_body.acr", "patch_file.acr"}) {
    SCOPED_TRACE(name);
    BVSTranslation::AcrPatchFile patch;
    ASSERT_EQ(BVSTranslation::ReadAcrPatchFile(
                  AcrFileBytes(std::string(RUXAL_FIXTURE_DIR) + "/translation/" + name), patch),
              nullptr);
    ASSERT_EQ(patch.entries.size(), 6u);
    EXPECT_EQ(patch.OldText(patch.entries[0]), L"おはよう");
    EXPECT_EQ(patch.NewText(patch.entries[0]), L"Good morning");
    // Markup comes back untouched: the backslash and the r are two characters here, while entry 2
    // holds real line feeds.
    EXPECT_EQ(patch.OldText(patch.entries[1]), L"\\r;漢字;かんじ:を読む");
    EXPECT_EQ(patch.OldText(patch.entries[2]), L"一行目\n二行目");
    EXPECT_EQ(patch.entries[3].oldLength, 0u);
    EXPECT_EQ(patch.NewText(patch.entries[3]), L"from the hash only");
    const std::uint8_t hashOnly[] = "hash only";
    // Length 9 leaves out the literal's terminator. This entry has no old text, so its hash is all
    // that identifies the string it replaces.
    EXPECT_EQ(patch.entries[3].hash, BVSTranslation::BKDRHash(hashOnly, 9));
    EXPECT_EQ(patch.OldText(patch.entries[4]), std::wstring(1, wchar_t(0x20BB7)) + L"野家");
    EXPECT_EQ(patch.entries[5].newLength, 0u);
  }
}

TEST(AcrPatchFile, OurWriterRoundTripsInEveryLayout) {
  // The entries cover both texts, a translation known only by its hash, and an old text without
  // translation. The made-up hash 1234 passes because an entry without old text is not
  // hash-tested.
  const std::vector<AcrTestEntry> entries = {
      {L"one", L"eins", {}}, {{}, L"hashed", 1234u}, {L"three", {}, {}}};
  for (AcrTestLayout layout : {AcrTestLayout::kStored, AcrTestLayout::kCompressedBodyOffsets,
                               AcrTestLayout::kCompressedFileOffsets}) {
    BVSTranslation::AcrPatchFile patch;
    ASSERT_EQ(BVSTranslation::ReadAcrPatchFile(AcrTestBuild(entries, layout), patch), nullptr);
    ASSERT_EQ(patch.entries.size(), 3u);
    EXPECT_EQ(patch.OldText(patch.entries[0]), L"one");
    EXPECT_EQ(patch.NewText(patch.entries[0]), L"eins");
    EXPECT_EQ(patch.entries[1].hash, 1234u);
    EXPECT_EQ(patch.NewText(patch.entries[1]), L"hashed");
    EXPECT_EQ(patch.OldText(patch.entries[2]), L"three");
  }
}

// A compressed file whose used offsets all lie past the table is read 16 bytes earlier than
// its offsets say; one with any smaller offset is read at its offsets.
TEST(AcrPatchFile, CompressedOffsetBaseFollowsTheSmallestUsedOffset) {
  // Body: table of one entry (20 bytes), then "xyAB" as UTF-16LE at body offsets 20 and 24.
  std::vector<std::uint8_t> body(20, 0);
  for (wchar_t c : std::wstring(L"xyAB")) {
    body.push_back(static_cast<std::uint8_t>(c));
    body.push_back(0);
  }
  // Makes a one-entry file: 16 header bytes (count, compressed flag, stored size, raw size), then
  // the zlib stream. The old length stays 0, so the new offset is the only used one and alone
  // decides the base. Length 4 is two UTF-16 units.
  auto pack = [](std::vector<std::uint8_t> raw, std::uint32_t newOffset) {
    AcrTestPutU32(raw, 12, newOffset);
    AcrTestPutU32(raw, 16, 4);
    uLongf size = compressBound(raw.size());
    std::vector<std::uint8_t> out(16 + size);
    compress(out.data() + 16, &size, raw.data(), raw.size());
    // compress has set `size` to the bytes really written; the buffer was sized for the worst
    // case.
    out.resize(16 + size);
    AcrTestPutU32(out, 0, 1);
    AcrTestPutU32(out, 4, 1);
    AcrTestPutU32(out, 8, static_cast<std::uint32_t>(size));
    AcrTestPutU32(out, 12, static_cast<std::uint32_t>(raw.size()));
    return out;
  };
  BVSTranslation::AcrPatchFile patch;
  // The limit is 36, the 16-byte header plus the 20-byte table. The same patch object serves all
  // three reads, so each must replace the previous entries.
  ASSERT_EQ(BVSTranslation::ReadAcrPatchFile(pack(body, 40), patch), nullptr);
  EXPECT_EQ(patch.NewText(patch.entries[0]), L"AB");  // 40 - 16: body offset 24
  ASSERT_EQ(BVSTranslation::ReadAcrPatchFile(pack(body, 24), patch), nullptr);
  EXPECT_EQ(patch.NewText(patch.entries[0]), L"AB");  // below 36: read where it says
  ASSERT_EQ(BVSTranslation::ReadAcrPatchFile(pack(body, 20), patch), nullptr);
  EXPECT_EQ(patch.NewText(patch.entries[0]), L"xy");
}

// The matching entries come first and the wrong ones last, an order the limit on tested entries
// depends on. All are translated, so only the hash rule can refuse them.
std::vector<AcrTestEntry> AcrHashedEntries(int good, int bad) {
  std::vector<AcrTestEntry> entries;
  for (int i = 0; i < good + bad; ++i) {
    AcrTestEntry e{L"text" + std::to_wstring(i), L"t", {}};
    if (i >= good) e.hash = 7u;  // no text here hashes to 7
    entries.push_back(e);
  }
  return entries;
}

TEST(AcrPatchFile, RejectsMalformedFilesWithTheirReason) {
  const std::vector<std::uint8_t> good = AcrTestBuild({{L"a", L"b", {}}});
  // Takes the bytes by value, so the shared sample stays intact and calls can be nested to change
  // two words.
  auto withU32 = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    AcrTestPutU32(bytes, at, value);
    return bytes;
  };
  std::vector<std::uint8_t> oneEntryHeader(16, 0);
  // Claims one entry but has no room for its 20-byte table: long enough for the size check, then
  // refused as inconsistent.
  oneEntryHeader[0] = 1;
  const std::vector<std::uint8_t> compressed =
      AcrTestBuild({{L"a", L"b", {}}}, AcrTestLayout::kCompressedBodyOffsets);
  std::vector<std::uint8_t> corrupt = compressed;
  // The low four bits of this byte name the method, 8 for deflate; flipped they read 7. The sizes
  // in the header stay right, so the failure comes from zlib.
  corrupt[16] ^= 0xFF;  // the zlib header
  // Oversized files: the sizes are checked before anything is allocated.
  std::vector<std::uint8_t> huge(BVSTranslation::kAcrMaxFileSize + 1, 0);

  struct RejectRow {
    const char *name;
    std::vector<std::uint8_t> bytes;
    const char *reason;
  };
  // Entry fields start at 16: old offset at +4, old length at +8, new offset at +12, new length at
  // +16. Some values aim past an earlier check: 4000 is set twice so the sizes agree, raw size 20
  // still holds the table, and 0xFFFFFFFE is even. Offset 0xFFFFFFFF plus length 2 would wrap to 1
  // in 32 bits and seem in bounds.
  const RejectRow rows[] = {
      {"15 bytes", std::vector<std::uint8_t>(15, 0), "invalid ACR file size"},
      {"over 64 MiB", huge, "invalid ACR file size"},
      {"16 bytes, one entry", oneEntryHeader, "inconsistent uncompressed ACR header"},
      {"16 bytes, one entry, compressed", withU32(oneEntryHeader, 4, 1),
       "inconsistent compressed ACR header"},
      {"no entries", withU32(good, 0, 0), "invalid ACR entry count"},
      {"2,000,001 entries", withU32(good, 0, 2000001), "invalid ACR entry count"},
      {"2,000,000 entries pass the count", withU32(good, 0, 2000000),
       "inconsistent uncompressed ACR header"},
      {"raw size differs", withU32(good, 12, 4000), "inconsistent uncompressed ACR header"},
      {"stored size past the file", withU32(withU32(good, 8, 4000), 12, 4000),
       "inconsistent uncompressed ACR header"},
      {"stored size past the file, compressed", withU32(compressed, 8, 4000),
       "inconsistent compressed ACR header"},
      {"raw size over 64 MiB", withU32(compressed, 12, 0x4000001),
       "inconsistent compressed ACR header"},
      {"zlib stream past the raw size", withU32(compressed, 12, 20), "zlib decompression failed"},
      {"corrupt zlib stream", corrupt, "zlib decompression failed"},
      {"odd old length", withU32(good, 16 + 8, 1), "ACR strings are not UTF-16LE aligned"},
      {"odd new length", withU32(good, 16 + 16, 3), "ACR strings are not UTF-16LE aligned"},
      {"old string past the end", withU32(good, 16 + 4, 41), "ACR old string out of bounds"},
      {"old offset wraps", withU32(good, 16 + 4, 0xFFFFFFFF), "ACR old string out of bounds"},
      {"new string past the end", withU32(good, 16 + 12, 41), "ACR new string out of bounds"},
      {"new length past the end", withU32(good, 16 + 16, 0xFFFFFFFE),
       "ACR new string out of bounds"},
      {"nothing translated", AcrTestBuild({{L"a", {}, {}}, {L"b", {}, {}}}),
       "ACR contains no translated strings"},
      {"one match of three", AcrTestBuild(AcrHashedEntries(1, 2)),
       "ACR hashes do not match Accelerator BKDRHash format"},
  };
  for (const RejectRow &row : rows) {
    EXPECT_EQ(AcrReadError(row.bytes), row.reason) << row.name;
  }
}

TEST(AcrPatchFile, HashRuleCountsOnlyTheFirstTestedEntries) {
  struct HashRow {
    const char *name;
    std::vector<AcrTestEntry> entries;
    bool accepted;
  };
  // Were all 2,124 entries counted, 1,024 matches would fall short of the 1,062 needed for half;
  // the file passes only because testing stops earlier.
  std::vector<AcrTestEntry> lateBad = AcrHashedEntries(1024, 1100);
  // With no old text to hash, 5 and 6 cannot be checked, and zero matches out of zero must not
  // count as a failure.
  std::vector<AcrTestEntry> textless = {{{}, L"x", 5u}, {{}, L"y", 6u}};
  const HashRow rows[] = {
      {"exactly half match", AcrHashedEntries(2, 2), true},
      {"one fewer than half", AcrHashedEntries(1, 2), false},
      {"bad hashes after the 1,024th tested entry", lateBad, true},
      {"no untranslated texts, nothing tested", textless, true},
  };
  for (const HashRow &row : rows) {
    // Only acceptance is compared here; the wording of the hash refusal is checked in the table of
    // malformed files.
    EXPECT_EQ(AcrReadError(AcrTestBuild(row.entries)).empty(), row.accepted) << row.name;
  }
}

}  // namespace

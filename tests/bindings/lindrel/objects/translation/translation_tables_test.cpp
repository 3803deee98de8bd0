/*
 * Checks how a text is matched to its translation: the normalised key, the parsing of message
 * escapes, and the lookup that combines both with hashes. Entries are built as ACR bytes in memory
 * and go through the real reader into the tables, so no files are needed. Most cases use local
 * tables; the last installs them for the whole process and must clear them again.
 */
#include "bindings/lindrel/objects/translation/translation_tables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "acr_test_writer.h"
#include "bindings/lindrel/objects/translation/acr_patch_file.h"
#include "bindings/lindrel/objects/translation/translation_text.h"

namespace {

using AcrTestWriter::AcrTestBuild;
using AcrTestWriter::AcrTestEntry;

// Hashes the UTF-16LE bytes, as the patch writer does, and not the wchar_t values, whose size
// depends on the platform.
std::uint32_t TablesTestHash(const std::wstring &text) {
  const auto bytes = BVSTranslation::EncodeUtf16LE(text);
  return BVSTranslation::BKDRHash(bytes.data(), bytes.size());
}

// Adds to what the tables already hold, so successive calls act like patches loaded one after
// another. A failed assertion leaves only this helper, and the calling test goes on.
void TablesTestInsert(BVSTranslation::TranslationTables &tables,
                      const std::vector<AcrTestEntry> &entries) {
  BVSTranslation::AcrPatchFile patch;
  // The reader returns null on success and otherwise the reason for the refusal.
  ASSERT_EQ(BVSTranslation::ReadAcrPatchFile(AcrTestBuild(entries), patch), nullptr);
  tables.InsertPatchFile(patch);
}

TEST(TranslationKeys, NormalizeDropsMarkupAndKeepsTheRest) {
  struct NormalizeRow {
    std::wstring text, key;
  };
  // Ruby in the \r or // form keeps its base and drops the reading, but only when complete:
  // without the second semicolon or the colon the text stays as it is. \n;a;b:c keeps both parts
  // and gives abc.
  const NormalizeRow rows[] = {
      {L"a\nb\rc", L"abc"},
      {L"\\r;漢字;かんじ:を読む", L"漢字を読む"},
      {L"x//;base;reading:y", L"xbasey"},
      {L"//;no colon;here", L"//;no colon;here"},
      {L"\\r;no reading", L"\\r;no reading"},
      {L"Hello\\n:", L"Hello"},
      {L"\\n;a;b:c", L"abc"},
      {L"\\n;open", L"\\n;open"},
      {L"\\b\\", L"\\b\\"},
      {L"end\\n", L"end\\n"},
  };
  for (const NormalizeRow &row : rows) {
    EXPECT_EQ(BVSTranslation::NormalizeTranslationKey(row.text), row.key);
  }
}

TEST(TranslationKeys, MessageEscapeEndRecognisesEachEscapeForm) {
  struct EscapeRow {
    std::wstring text;
    std::size_t index, end;
  };
  // An end of 0 means that no escape starts at the index, as with x\b at 0, where the search does
  // not move ahead. The end is a position in the whole text, not a length: \v: at index 2 ends at
  // 5.
  const EscapeRow rows[] = {
      {L"\\b", 0, 2},          {L"\\i", 0, 2},           {L"\\nb", 0, 3},
      {L"\\n", 0, 0},          {L"\\n:", 0, 0},          {L"\\right:x", 0, 7},
      {L"\\center:x", 0, 8},   {L"\\style;name:x", 0, 12}, {L"\\style;name", 0, 0},
      {L"\\c:", 0, 3},         {L"\\c;FF0000:x", 0, 10}, {L"\\c;open", 0, 0},
      {L"\\fx", 0, 3},         {L"\\cx", 0, 0},          {L"\\s", 0, 0},
      {L"ab\\v:", 2, 5},       {L"\\", 0, 0},            {L"x\\b", 0, 0},
  };
  for (const EscapeRow &row : rows) {
    EXPECT_EQ(BVSTranslation::MessageEscapeEnd(row.text, row.index), row.end)
        << std::string(row.text.begin(), row.text.end());
  }
}

TEST(TranslationTables, TranslateMatchesThroughMarkupEscapesAndHashes) {
  BVSTranslation::TranslationTables tables;
  // The fourth entry has no original, so its hash is all that can identify it.
  TablesTestInsert(tables, {
                               {L"Hello", L"こんにちは", {}},
                               {L"漢字を読む", L"read kanji", {}},
                               {L"一行目二行目", L"two lines", {}},
                               {{}, L"hidden", TablesTestHash(L"secret")},
                               {L"\\style;big:", L"styled", {}},
                           });
  struct TranslateRow {
    const char *name;
    std::wstring text;
    std::optional<std::wstring> result;
  };
  // Escapes around a text are taken off for the lookup and put back around the translation. A
  // match through the normalised key restores nothing, so Hello\n: loses its mark. A hash match is
  // enough only for an entry without a text of its own.
  const TranslateRow rows[] = {
      {"whole text", L"Hello", L"こんにちは"},
      {"escape before", L"\\right:Hello", L"\\right:こんにちは"},
      {"escape after", L"Hello\\b", L"こんにちは\\b"},
      {"escapes at both ends", L"\\c;FF0000:\\right:Hello\\i\\b",
       L"\\c;FF0000:\\right:こんにちは\\i\\b"},
      {"line mark through the normalised key", L"Hello\\n:", L"こんにちは"},
      {"ruby", L"\\r;漢字;かんじ:を読む", L"read kanji"},
      {"line breaks", L"一行目\r\n二行目", L"two lines"},
      {"text-less entry by hash", L"secret", L"hidden"},
      {"own entry of an escape-only text", L"\\style;big:", L"styled"},
      {"escape-only text without entry", L"\\style;small:", std::nullopt},
      {"empty", L"", std::nullopt},
      {"unknown", L"Goodbye", std::nullopt},
      {"unknown between escapes", L"\\right:Goodbye\\b", std::nullopt},
      // Same BKDR hash as "Hello" (the zero bytes drop out), but not its text.
      {"hash of an entry's own text", std::wstring{wchar_t(0x4800), wchar_t(0x6500),
                                                   wchar_t(0x6C00), wchar_t(0x6C00),
                                                   wchar_t(0x6F00)},
       std::nullopt},
  };
  for (const TranslateRow &row : rows) {
    EXPECT_EQ(tables.Translate(row.text), row.result) << row.name;
  }
  EXPECT_EQ(tables.entryCount, 5u);
}

TEST(TranslationTables, LaterEntriesWinAndEmptyTranslationsAreSkipped) {
  BVSTranslation::TranslationTables tables;
  // Within one patch the later duplicate wins, and a later patch then replaces it in turn.
  TablesTestInsert(tables, {{L"a", L"first", {}}, {L"a", L"second", {}}, {L"b", L"kept", {}}});
  TablesTestInsert(tables, {{L"a", L"third", {}},
                            {L"b", std::wstring(1, wchar_t(0)), {}},  // decodes empty
                            {{}, L"x", 77u}});
  EXPECT_EQ(tables.Translate(L"a"), L"third");
  EXPECT_EQ(tables.Translate(L"b"), L"kept");
  // Replaced entries still count, but the one that decodes empty does not: 3 from the first patch
  // and 2 from the second.
  EXPECT_EQ(tables.entryCount, 5u);
  tables.Clear();
  EXPECT_TRUE(tables.Empty());
  EXPECT_EQ(tables.entryCount, 0u);
  EXPECT_EQ(tables.Translate(L"a"), std::nullopt);
}

TEST(TranslationTables, LookupUsesTheInstalledTablesUntilCleared) {
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"Hello"), std::nullopt);
  BVSTranslation::TranslationTables tables;
  TablesTestInsert(tables, {{L"Hello", L"Bonjour", {}}});
  BVSTranslation::InstallTranslationTables(std::move(tables));
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"\\right:Hello"), L"\\right:Bonjour");
  // Installed tables outlive the test, and the first check above relies on finding none.
  BVSTranslation::ClearTranslationTable();
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"Hello"), std::nullopt);
}

}  // namespace

// Gathered record fields reach the file exactly as the same fields written one by one would,
// across block edges and past a block's size; a write that falls short is reported, and a
// text the file cannot hold adds nothing.
#include "lindrel/runtime/image/record_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/e_memory_file.h"
#include "base/e_wide_string.h"
#include "support/memory_files.h"

namespace {

using runtime_test::BudgetFile;
using runtime_test::Bytes;
using runtime_test::Contents;

// One field, written both ways.
struct Field {
  enum Kind { kWord, kLong, kText, kRaw } kind;
  std::uint64_t value = 0;
  std::wstring text;
};

void Gather(RecordBytes& out, const Field& f) {
  switch (f.kind) {
    case Field::kWord: ASSERT_TRUE(out.U32(static_cast<std::uint32_t>(f.value))); break;
    case Field::kLong: ASSERT_TRUE(out.U64(f.value)); break;
    case Field::kText: ASSERT_TRUE(out.WideString(EWideString(f.text.c_str()))); break;
    case Field::kRaw: ASSERT_TRUE(out.Bytes(f.text.data(), f.text.size() * sizeof(wchar_t))); break;
  }
}

void WriteOneByOne(EMemoryFile& file, const Field& f) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(f.value >> (8 * i));
  switch (f.kind) {
    case Field::kWord: file.Write(b, 4); break;
    case Field::kLong: file.Write(b, 8); break;
    case Field::kText: ASSERT_TRUE(file.WriteWideString(EWideString(f.text.c_str()))); break;
    case Field::kRaw: file.Write(f.text.data(), f.text.size() * sizeof(wchar_t)); break;
  }
}

TEST(RecordBytes, SameBytesAsTheFieldsWrittenOneByOne) {
  const std::wstring pairs(700, static_cast<wchar_t>(0x1F600));  // 2,804 bytes: fits a block
  const std::wstring longText(3000, L'\u3042');                   // past a block's size
  const std::vector<Field> fields = {{Field::kWord, 0x01020304, {}},
                                     {Field::kText, 0, L"Integer::operator +="},
                                     {Field::kLong, 0x1122334455667788ull, {}},
                                     {Field::kRaw, 0, std::wstring(500, L'r')},
                                     {Field::kText, 0, pairs},
                                     {Field::kText, 0, L""},
                                     {Field::kText, 0, longText},
                                     {Field::kWord, 0xFFFFFFFFu, {}},
                                     {Field::kRaw, 0, std::wstring(1500, L'R')}};
  EMemoryFile gathered, direct;
  gathered.SetBufferLength(0);
  direct.SetBufferLength(0);
  RecordBytes out(&gathered);
  // Rounds that start a little further on each time, so that every field meets the block's
  // edge at many offsets.
  for (int round = 0; round < 40; ++round) {
    const Field shift{Field::kRaw, 0, std::wstring(static_cast<std::size_t>(round) * 13, L'p')};
    Gather(out, shift);
    WriteOneByOne(direct, shift);
    for (const Field& f : fields) {
      Gather(out, f);
      WriteOneByOne(direct, f);
    }
    ASSERT_TRUE(out.U32(static_cast<std::uint32_t>(round)));
    std::uint8_t b[4] = {static_cast<std::uint8_t>(round), 0, 0, 0};
    direct.Write(b, 4);
  }
  ASSERT_TRUE(out.Flush());
  EXPECT_EQ(Contents(gathered), Contents(direct));
}

TEST(RecordBytes, ShortWritesAndUnwritableTextAreReported) {
  // A write that falls short, met by a full block's spill, by a text longer than the room
  // left going straight to the file, or by Flush alone.
  struct Row {
    const char* name;
    std::uint64_t budget;
    int words;        // u32 fields first
    std::size_t text;  // then a text of this many characters (0: none)
  };
  const Row rows[] = {{"spill", 100, 2000, 0},       {"spill at the edge", 4095, 2000, 0},
                      {"direct", 4097, 1100, 2000},  {"flush", 10, 5, 0},
                      {"nothing taken", 0, 3000, 0}};
  for (const Row& row : rows) {
    BudgetFile file(row.budget);
    RecordBytes out(&file);
    for (int i = 0; i < row.words; ++i) out.U32(static_cast<std::uint32_t>(i));
    if (row.text != 0) out.WideString(EWideString(std::wstring(row.text, L'x').c_str()));
    EXPECT_FALSE(out.Flush()) << row.name;
    EXPECT_FALSE(out.U32(1)) << row.name;  // failed once, failed for good
    EXPECT_LE(file.GetLength(), row.budget) << row.name;
  }

  // A code point beyond U+10FFFF: false, nothing added, and what follows still goes on.
  EMemoryFile file;
  file.SetBufferLength(0);
  RecordBytes out(&file);
  const wchar_t beyond[] = {L'a', static_cast<wchar_t>(0x110000), 0};
  ASSERT_TRUE(out.U32(7));
  EXPECT_FALSE(out.WideString(EWideString(beyond)));
  const std::wstring longBeyond = std::wstring(2000, L'b') + static_cast<wchar_t>(0x110000);
  EXPECT_FALSE(out.WideChars(longBeyond.data(), static_cast<std::uint32_t>(longBeyond.size())));
  ASSERT_TRUE(out.U32(8));
  ASSERT_TRUE(out.Flush());
  EXPECT_EQ(Contents(file), (Bytes{7, 0, 0, 0, 8, 0, 0, 0}));
}

}  // namespace

/*
 * Reads type expressions from short texts and checks the resulting type, the position left behind
 * and the errors reported. Errors travel through a global hook, which the fixture points at a
 * recorder before each test and clears afterwards. The recorder appends to a list shared by the
 * tests, so the list has to be emptied before each reading whose reports are counted.
 */
#include <gtest/gtest.h>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_type.h"

namespace {

using Sorvath::LStringParser;
using Sorvath::LType;

std::vector<std::pair<int, std::u32string>> g_reports;

// The hook is a plain function pointer and cannot carry a capture, hence the global list. A null
// text is stored as an empty string, so a row with an empty word accepts either.
void RecordError(int code, const char32_t *text0, const char32_t *) {
  g_reports.emplace_back(code, text0 != nullptr ? text0 : U"");
}

class SorvathTypeReader : public testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    Sorvath::g_pfnReportError = &RecordError;
  }
  void TearDown() override { Sorvath::g_pfnReportError = nullptr; }

  bool Read(LStringParser &parser, LType &type, bool report) {
    return parser.ParseTypeExpr(type, report, nullptr, nullptr, 0, true, false);
  }
};

TEST_F(SorvathTypeReader, PrimitivesWithConstAndVoid) {
  struct Row {
    const char32_t *text;
    int32_t kind;
    uint32_t accMod;
    // Reading stops right after the type's last word: "const int x" ends at 5 + 1 + 3 = 9, with
    // the space before x unread. Leading white space counts, so "  double" ends at 8.
    uint64_t end;
  } rows[] = {
      {U"const int x", 5, 0x400, 9},
      {U"  double", 10, 0, 8},
      {U"ubyte;", 2, 0, 5},
      {U"void", 11, 0, 4},
      {U"const void", 11, 0x400, 10},
  };
  for (const Row &row : rows) {
    LStringParser parser(row.text);
    LType type;
    ASSERT_TRUE(Read(parser, type, true));
    EXPECT_EQ(type.m_type, row.kind);
    EXPECT_EQ(type.m_accMod, row.accMod);
    EXPECT_EQ(type.m_pClass, nullptr);
    EXPECT_EQ(parser.m_index, row.end);
  }
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(SorvathTypeReader, FailuresKeepThePositionAndReportOnlyWhenAsked) {
  struct Row {
    const char32_t *text;
    int code;
    // An unknown name is reported with the word itself, while text that holds no name where one is
    // expected gives another code and no word. In " const 1" the failure comes after const was
    // read, yet the position must still return to 0, before the leading space.
    std::u32string word;
  } rows[] = {{U" const 1", 72, U""}, {U" Foo x", 55, U"Foo"}, {U" ;", 72, U""}, {U"", 72, U""}};
  for (const Row &row : rows) {
    for (bool report : {false, true}) {
      g_reports.clear();
      // Each pass needs its own parser, so that the silent and the reporting reading both start at
      // 0.
      LStringParser parser(row.text);
      LType type(5, 0x400);
      EXPECT_FALSE(Read(parser, type, report));
      EXPECT_EQ(parser.m_index, 0u);
      if (report) {
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].first, row.code);
        EXPECT_EQ(g_reports[0].second, row.word);
      } else {
        EXPECT_TRUE(g_reports.empty());
      }
    }
  }
}

}  // namespace

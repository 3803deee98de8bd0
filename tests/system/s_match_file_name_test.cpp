#include "system/file/s_match_file_name.h"

#include <gtest/gtest.h>

namespace {

struct MatchRow {
  const wchar_t *pattern;
  const wchar_t *name;
  bool expected;
};

TEST(MatchFileName, ForwardScanTable) {
  const MatchRow rows[] = {
      {L"*.*", L"anything.txt", true},
      {L"*.*", L"", true},
      {L"*.*", L"nodot", true},
      {L"*", L"abc", true},
      {L"*", L"", true},
      {L"readme.*", L"readme", true},
      {L"readme.*", L"readme.txt", true},
      {L"readme.*", L"readm", false},
      {L"*.txt", L"a.txt", true},
      {L"*.txt", L"A.TXT", true},
      {L"*.txt", L"a.b.txt", false},  // the '*' stops at the first dot
      {L"*X", L"ax", false},          // the character after '*' is searched exactly
      {L"A*", L"ax", true},
      {L"save??.dat", L"save01.dat", true},
      {L"save??.dat", L"save1.dat", true},  // the second '?' takes nothing before the dot
      {L"save??.dat", L"save.dat", false},
      {L"a?", L"a", true},
      {L"a?", L"ab", true},
      {L"a?", L"abc", false},
      {L"a?b", L"a", false},
      {L"", L"", true},
      {L"", L"a", false},
      {L"a", L"ab", false},
      {L"ABC", L"abc", true},
      {L"\u00e9", L"\u00c9", false},  // only ASCII letters fold
      {L"*.png", L"img.PNG", true},
      {L"*me.*", L"readme", true},      // the run after '*' ends at the name's end before ".*"
      {L"*me.*", L"readme.txt", true},
      {L"*me.x", L"readme", false},     // only a final ".*" may meet the name's end
      {L"a*b", L"a", false},            // a '*' at the name's end matches only when last
      {L"a*", L"a", true},
  };
  for (const MatchRow &row : rows) {
    EXPECT_EQ(SSystem::MatchFileName(row.pattern, row.name), row.expected)
        << "pattern '" << testing::PrintToString(std::wstring(row.pattern)) << "' name '"
        << testing::PrintToString(std::wstring(row.name)) << "'";
  }
}

}  // namespace

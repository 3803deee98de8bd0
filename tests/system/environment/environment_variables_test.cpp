// Reading the process environment into system strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "system/environment/s_environment_variables.h"

namespace {

std::u16string EnvironmentText(const SSystem::SString &text) {
  return text.IsNull() ? std::u16string() : std::u16string(text.GetText(), text.GetLength());
}

TEST(EnvironmentVariables, ReadsSetEmptyAndMissingVariables) {
  ASSERT_EQ(setenv("RUXAL_ENV_EMPTY", "", 1), 0);
  ASSERT_EQ(setenv("RUXAL_ENV_EQUALS", "a=b=c", 1), 0);
  ASSERT_EQ(setenv("RUXAL_ENV_TEXT", "\xE6\x97\xA5\xE6\x9C\xAC=\xC3\xA9", 1), 0);
  unsetenv("RUXAL_ENV_MISSING");

  SSystem::SString value(L"old text");
  const wchar_t *empty = SSystem::GetEnvironmentVariable(L"RUXAL_ENV_EMPTY", value);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  EXPECT_FALSE(value.IsNull());
  EXPECT_TRUE(value.IsEmpty());

  EXPECT_EQ(std::wstring(SSystem::GetEnvironmentVariable(L"RUXAL_ENV_EQUALS", value)), L"a=b=c");
  SSystem::GetEnvironmentVariable(L"RUXAL_ENV_TEXT", value);
  EXPECT_EQ(EnvironmentText(value), std::u16string(u"日本=é"));

  EXPECT_EQ(SSystem::GetEnvironmentVariable(L"RUXAL_ENV_MISSING", value), nullptr);
  EXPECT_TRUE(value.IsNull());
  value.AssignWide(L"again");
  EXPECT_EQ(SSystem::GetEnvironmentVariable(nullptr, value), nullptr);
  EXPECT_TRUE(value.IsNull());

  // The live environment is read on every call.
  ASSERT_EQ(setenv("RUXAL_ENV_MISSING", "now", 1), 0);
  EXPECT_EQ(std::wstring(SSystem::GetEnvironmentVariable(L"RUXAL_ENV_MISSING", value)), L"now");
  unsetenv("RUXAL_ENV_MISSING");
}

TEST(EnvironmentVariables, ListsEachNameOnce) {
  ASSERT_EQ(setenv("RUXAL_ENV_LISTED", "x=y", 1), 0);
  SSystem::SStringArray names;
  names.Add(new SSystem::SString(L"stale entry"));
  SSystem::GetEnvironmentVariableNames(names);
  std::set<std::u16string> seen;
  for (uint32_t i = 0; i < names.count; ++i) {
    const std::u16string name = EnvironmentText(*names.items[i]);
    EXPECT_EQ(name.find(u'='), std::u16string::npos);
    EXPECT_TRUE(seen.insert(name).second) << "listed twice";
  }
  EXPECT_EQ(seen.count(u"stale entry"), 0u);
  EXPECT_EQ(seen.count(u"RUXAL_ENV_LISTED"), 1u);
}

}  // namespace

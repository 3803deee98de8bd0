/*
 * Checks the process-wide path settings: which roots are accepted, when they are locked, and how
 * folder names and symbol names are answered from them. A configuration goes in whole through
 * ConfigureSystemPaths and is read back through the getters, with SDL's error text giving the
 * reason for a refusal. Because the settings outlive a test, cases that need an unconfigured start
 * call ResetSystemPathsForTesting first.
 */
#include "system/platform/system_paths.h"

#include <SDL3/SDL_error.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "log_capture.h"
#include "system/string/s_string.h"

namespace {

using namespace SSystem;

// The smallest configuration that is accepted: both required roots, absolute. Tests change single
// fields of it.
SystemPaths Basic() {
  SystemPaths paths;
  paths.storage_root = "/s";
  paths.local_root = "/l";
  return paths;
}

// A null pointer from GetUTF8 must be caught here, since building a std::string from null is
// undefined. The result is copied while bytes is still alive.
std::string Utf8(const SString &text) {
  SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 ? utf8 : "";
}

TEST(SystemPathsTest, AbsolutePaths) {
  // A drive letter makes a path absolute only with a separator behind the colon, so C: and C:x are
  // both relative.
  struct Row {
    const char *path;
    bool absolute;
  } rows[] = {{"C:/games/save", true}, {"\\data\\local", true}, {"/x", true}, {"c:\\", true},
              {"C:", false},           {"save", false},         {"", false},   {"C:x", false}};
  for (const Row &row : rows) EXPECT_EQ(IsAbsoluteSystemPath(row.path), row.absolute) << row.path;
}

TEST(SystemPathsTest, RefusesMissingOrRelativeRoots) {
  ResetSystemPathsForTesting();
  const char *kMessage =
      "Explicit absolute storage/local roots and absolute optional roots are required";
  SystemPaths missing_local = Basic();
  missing_local.local_root.clear();
  SystemPaths relative_disc = Basic();
  relative_disc.disc_root = "disc";
  SystemPaths empty_storage = Basic();
  empty_storage.storage_root.clear();
  for (const SystemPaths &paths : {missing_local, relative_disc, empty_storage}) {
    // The three refusals share one message, so without clearing it a leftover from the previous
    // round could satisfy the check.
    SDL_ClearError();
    EXPECT_FALSE(ConfigureSystemPaths(paths));
    EXPECT_STREQ(SDL_GetError(), kMessage);
  }
  EXPECT_FALSE(AreSystemPathsConfigured());
  SystemPaths drive = Basic();
  drive.storage_root = "C:/games/save";
  drive.local_root = "\\data\\local";
  EXPECT_TRUE(ConfigureSystemPaths(drive));  // an empty disc root is fine
  EXPECT_EQ(GetSystemPaths().storage_root, "C:/games/save");
  EXPECT_EQ(GetDiscRoot(), "");
}

TEST(SystemPathsTest, LockingNeedsConfigurationAndBlocksChanges) {
  ResetSystemPathsForTesting();
  try {
    LockSystemPaths();
    FAIL() << "expected a runtime error";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "ConfigureSystemPaths must precede RuxalTez initialization");
  }
  ASSERT_TRUE(ConfigureSystemPaths(Basic()));
  SystemPaths second = Basic();
  second.disc_root = "/disc";
  ASSERT_TRUE(ConfigureSystemPaths(second));  // replaces the first completely
  EXPECT_EQ(GetDiscRoot(), "/disc");
  LockSystemPaths();
  // The same values were accepted earlier in this test; only the lock refuses them now, and the
  // disc root in force stays.
  EXPECT_FALSE(ConfigureSystemPaths(Basic()));
  EXPECT_STREQ(SDL_GetError(), "System paths cannot change while RuxalTez is initialized");
  EXPECT_EQ(GetDiscRoot(), "/disc");
  UnlockSystemPaths();
  EXPECT_TRUE(ConfigureSystemPaths(Basic()));
  EXPECT_EQ(GetDiscRoot(), "");
}

TEST(SystemPathsTest, SpecialFoldersBeforeConfiguration) {
  ResetSystemPathsForTesting();
  SString out(L"stale");
  EXPECT_EQ(GetSpecialFolderPath(out, L"Current", nullptr), 1);
  EXPECT_TRUE(out.IsEmpty());
  // The paths are still unconfigured here, yet the status is 3 and not 1: a null name is reported
  // ahead of that.
  EXPECT_EQ(GetSpecialFolderPath(out, nullptr, nullptr), 3);
}

TEST(SystemPathsTest, SpecialFolders) {
  struct Row {
    const char *storage;
    const char *game;
    const char *assets;
    const char *sd;
    const wchar_t *name;
    const wchar_t *option;
    int32_t status;
    const char *folder;
  } rows[] = {
      {"/s", "", "", "", L"Current", nullptr, 0, "/s/game"},
      {"/s/", "", "", "", L"Current", nullptr, 0, "/s/game"},
      {"/s", "/g", "", "", L"Current", L"", 0, "/g"},
      {"/s", "", "", "", L"current", nullptr, -1, ""},
      {"/s", "", "", "", L"AppData", nullptr, 0, "/l"},
      {"/s", "", "", "", L"AndroidLocalFiles", nullptr, 0, "/l"},
      {"/s", "", "", "", L"AndroidExternalStoragePrivate", nullptr, 0, "/s"},
      {"/s", "", "", "", L"AndroidExternalStorage", nullptr, -1, ""},
      {"/s", "", "", "/sd", L"AndroidExternalStorage", nullptr, 0, "/sd"},
      {"/s", "", "", "", L"AppInstalled", nullptr, 0, "assets://"},
      {"/s", "", "/a", "", L"AppInstalled", nullptr, 0, "/a"},
      {"/s", "", "", "", L"Desktop", nullptr, -1, ""},
      {"/s", "", "", "", L"Current", L"x", -1, ""},
  };
  for (const Row &row : rows) {
    SystemPaths paths = Basic();
    paths.storage_root = row.storage;
    paths.game_root = row.game;
    paths.assets_root = row.assets;
    paths.sd_root = row.sd;
    ASSERT_TRUE(ConfigureSystemPaths(paths));
    // The old text shows whether a failing lookup really empties its output.
    SString out(L"stale");
    EXPECT_EQ(GetSpecialFolderPath(out, row.name, row.option), row.status) << row.storage;
    EXPECT_EQ(Utf8(out), row.folder) << row.storage;
  }
}

void *g_seen_user = nullptr;
std::string g_seen_name;
// Records its arguments in globals, as a plain function has nowhere else to keep them. The
// returned address is only compared, never read.
void *Resolve(const char *name, void *user) {
  g_seen_name = name;
  g_seen_user = user;
  return reinterpret_cast<void *>(0x1234);
}

TEST(SystemPathsTest, SymbolLookupGoesThroughTheResolver) {
  {
    // This block has to come before SetSymbolResolver, because it checks the answer given while no
    // resolver is installed.
    ruxal_test::LogCapture log;
    EXPECT_EQ(LookupSymbol(L"NativeFn", nullptr), nullptr);
    EXPECT_STREQ(SDL_GetError(), "RuxalTez symbol lookup of 'NativeFn' has no resolver");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].priority, SDL_LOG_PRIORITY_WARN);
    EXPECT_EQ(log.Lines()[0].text, "RuxalTez symbol lookup of 'NativeFn' has no resolver");
  }
  int user = 0;
  SetSymbolResolver(Resolve, &user);
  EXPECT_EQ(LookupSymbol(L"f\u00e9", L""), reinterpret_cast<void *>(0x1234));
  EXPECT_EQ(g_seen_name, "f\xC3\xA9");
  EXPECT_EQ(g_seen_user, &user);
  // A module name is never served, resolver or not.
  g_seen_name.clear();
  EXPECT_EQ(LookupSymbol(L"g", L"lib.so"), nullptr);
  EXPECT_STREQ(SDL_GetError(), "RuxalTez symbol lookup of 'g' has no resolver");
  // The name was cleared before the call, so an empty one proves that the resolver was not
  // reached.
  EXPECT_TRUE(g_seen_name.empty());
  EXPECT_EQ(LookupSymbol(nullptr, nullptr), nullptr);
  EXPECT_STREQ(SDL_GetError(), "RuxalTez symbol lookup of '' has no resolver");
}

TEST(SystemPathsTest, JoinPath) {
  using kestrin::platform::sdl::JoinPath;
  // An empty base adds no separator; otherwise the result would be the absolute path /a.
  EXPECT_EQ(JoinPath("", "a"), "a");
  EXPECT_EQ(JoinPath("/s", "a"), "/s/a");
  EXPECT_EQ(JoinPath("/s/", "a"), "/s/a");
  EXPECT_EQ(JoinPath("C:\\s\\", "a"), "C:\\s\\a");
}

}  // namespace

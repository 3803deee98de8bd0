/*
 * Checks the rules that turn text from a launch configuration into game-relative paths,
 * identifiers and game ids. Path tests pass a value through NormalizeConfigPath against a
 * temporary game folder, including links that lead out of it. The other tests cover valid names,
 * the hash behind a game id, the resource data appended to an identity string, and the size limit
 * for reading a configuration. Refusals arrive as ConfigError, and Error turns them into text so
 * that the wording is checked as well.
 */
#include "launcher/config_paths.h"

#include <gtest/gtest.h>

#include "launcher/config_error.h"
#include "launcher/game_identity.h"
#include "launcher/configuration_source.h"
#include "launcher_test_support.h"

using namespace ruxal::launcher;
using launcher_test::GameFolderTest;

namespace {

// Runs the call and returns the message of its ConfigError. The fixed text for "no exception"
// makes an expected refusal that did not happen show up as a mismatch.
std::string Error(const std::function<void()> &f) {
  try {
    f();
  } catch (const ConfigError &e) {
    return e.what();
  }
  return "(no error)";
}

class ConfigPathsTest : public GameFolderTest {
 protected:
  // Takes the value by copy because NormalizeConfigPath rewrites its argument, which could not be
  // a string literal.
  std::string Normalize(std::string value, bool force_prefix = false, bool allow_empty = false) {
    return NormalizeConfigPath(root_, value, force_prefix, allow_empty);
  }
  std::string NormalizeError(std::string value, bool allow_empty = false) {
    return Error([&] { NormalizeConfigPath(root_, value, false, allow_empty); });
  }
};

TEST_F(ConfigPathsTest, NormalizesGameRelativePaths) {
  EXPECT_EQ(Normalize("data\\bg\\title.png"), "data/bg/title.png");
  EXPECT_EQ(Normalize("data\\bg\\title.png", true), "storage://game/data/bg/title.png");
  // $(CURRENT) stands for the game folder and becomes the storage prefix even when no prefix is
  // forced. A plain relative path stays without one.
  EXPECT_EQ(Normalize("$(CURRENT)/script.vkx"), "storage://game/script.vkx");
  EXPECT_EQ(Normalize("storage://game/script.vkx"), "storage://game/script.vkx");
  EXPECT_EQ(Normalize("script.vkx"), "script.vkx");
  // The folder itself leaves nothing after the prefix, so it passes only with allow_empty. The
  // next test shows the refusal without it.
  EXPECT_EQ(Normalize("$(CURRENT)", false, true), "storage://game");
  EXPECT_EQ(Normalize("storage://game", false, true), "storage://game");
  EXPECT_EQ(Normalize("storage://game/", true, true), "storage://game");
  EXPECT_EQ(Normalize("a/./b//c/"), "a/b/c");
  std::string value = "a\\b";
  NormalizeConfigPath(root_, value, false, false);
  EXPECT_EQ(value, "a/b");  // rewritten in place
}

TEST_F(ConfigPathsTest, RefusesPathsThatCouldLeaveTheFolder) {
  EXPECT_EQ(NormalizeError("$(CURRENT)", false), "Empty resource path in configuration");
  // In the first value the part after $(CURRENT)/ is "/x", an absolute path again. The last one
  // holds a variable other than CURRENT.
  for (const char *value : {"$(CURRENT)//x", "/x", "C:/x", "a:b", "a/$(OTHER)/b"}) {
    EXPECT_EQ(NormalizeError(value).rfind("Only game-relative paths are supported: ", 0), 0u) << value;
  }
  // Backslashes are converted before the check, so the message shows the path with forward
  // slashes.
  EXPECT_EQ(NormalizeError("C:\\x"), "Only game-relative paths are supported: C:/x");
  EXPECT_EQ(NormalizeError("a/../b"), "Parent traversal is not allowed in configuration path: a/../b");
  EXPECT_EQ(NormalizeError("a\x01:b"), "Only game-relative paths are supported: a\x01:b");  // colon first
  EXPECT_EQ(NormalizeError("a\x7f"), "Control character in configuration path");
}

TEST_F(ConfigPathsTest, SymbolicLinksAreFollowedBeforeTheInsideCheck) {
  const std::string outside = launcher_test::MakeTempFolder("outside");
  launcher_test::WriteFile(std::filesystem::path(outside) / "x.vkx", "x");
  std::filesystem::create_directory_symlink(outside, Path("link"));
  // The capital letter matters: the configuration below asks for "other", which a plain lookup on
  // a case-sensitive file system would report as missing and so let pass.
  std::filesystem::create_directory_symlink(outside, Path("Other"));
  EXPECT_EQ(NormalizeError("link/x.vkx"), "Configuration path escapes the selected game directory: " + Path("link/x.vkx"));
  // A link reached through the folder's case-insensitive matching is followed too.
  EXPECT_EQ(NormalizeError("other/x.vkx"), "Configuration path escapes the selected game directory: " + Path("other/x.vkx"));
  // Missing paths inside the folder pass.
  EXPECT_EQ(Normalize("not/yet/there.vkx"), "not/yet/there.vkx");
  EXPECT_NO_THROW(CheckInsideGameDirectory(root_, root_));
  // For a root of /tmp/g this is /tmp/gx/a, which a plain comparison of string prefixes would take
  // for a path inside the folder.
  EXPECT_THROW(CheckInsideGameDirectory(root_, root_ + "x/a"), ConfigError);  // a sibling sharing the prefix
  std::filesystem::remove_all(outside);
}

TEST_F(ConfigPathsTest, GameDirectoryMustExist) {
  EXPECT_EQ(CheckGameDirectory(root_ + "/./"), root_);
  EXPECT_EQ(Error([&] { CheckGameDirectory(root_ + "/missing"); }),
            "Game directory does not exist: " + root_ + "/missing: No such file or directory");
  Write("file", "x");
  // The path exists but is no directory, so no system error text follows it, unlike the missing
  // folder above.
  EXPECT_EQ(Error([&] { CheckGameDirectory(Path("file")); }), "Game directory does not exist: " + Path("file"));
}

TEST(ConfigPaths, CompareKeyAndIdentifiers) {
  std::string value = "Save\\Data\\";
  // The key is lower-cased, while the argument itself is rewritten with forward slashes and no
  // trailing slash but keeps its case.
  EXPECT_EQ(PathCompareKey(value), "save/data");
  EXPECT_EQ(value, "Save/Data");
  // These come close to Windows device names without being any: the reserved numbers run from 1 to
  // 9, and CONSOLE is not CON.
  for (const char *ok : {"my-game_2.alpha", "com0", "lpt10", "CONSOLE"}) {
    EXPECT_EQ(ValidateIdentifier(ok, "game id"), ok);
  }
  // A device name is refused in any case and also with extensions, so Aux.x.y fails by the part
  // before its first dot.
  for (const char *bad : {"CON.txt", "lpt9", "trailing.", ".", "..", "", "nul", "Aux.x.y"}) {
    EXPECT_EQ(Error([&] { ValidateIdentifier(bad, "game id"); }), "Invalid game id") << bad;
  }
  EXPECT_EQ(Error([] { ValidateIdentifier("a b", "game id"); }), "Invalid game id: a b");
  // The limit is 80 characters. At 81 the message leaves the value out, whereas the one with a
  // space is quoted.
  EXPECT_EQ(Error([] { ValidateIdentifier(std::string(81, 'a'), "game id"); }), "Invalid game id");
  EXPECT_NO_THROW(ValidateIdentifier(std::string(80, 'a'), "game id"));
}

TEST(GameIdentity, FnvPublicVectors) {
  // Hashing no bytes gives the starting value of 64-bit FNV-1a, printed as 16 hexadecimal digits.
  EXPECT_EQ(MakeGameId(""), "game-cbf29ce484222325");
  EXPECT_EQ(MakeGameId("a"), "game-af63dc4c8601ec8c");
  EXPECT_EQ(MakeGameId("foobar"), "game-85944171f73967e8");
  EXPECT_EQ(MakeGameId("aa"), "game-089c4307b54596b7") << "a small hash keeps its leading zero";
}

TEST_F(GameFolderTest, ResourceIdentityRecordsSizeAndFirst64KiB) {
  Write("small", "0123456789");
  std::string big(100000, 'x');
  Write("big", big);
  // Index 70000 lies past the 65536 bytes that are hashed, so this file gets the same identity as
  // the first one.
  big[70000] = 'y';
  Write("big2", big);
  big.resize(99999);
  Write("big3", big);
  std::string identity = "start";
  AppendResourceIdentity(identity, Path("small"));
  EXPECT_EQ(identity, "start\nresource-size:10\nprefix:" + MakeGameId("0123456789"));
  std::string a, b, c;
  AppendResourceIdentity(a, Path("big"));
  AppendResourceIdentity(b, Path("big2"));
  AppendResourceIdentity(c, Path("big3"));
  EXPECT_EQ(a, "\nresource-size:100000\nprefix:" + MakeGameId(std::string(65536, 'x')));
  EXPECT_EQ(a, b);  // the change lies beyond the first 64 KiB
  EXPECT_NE(a, c);  // the size differs
  std::string none;
  // A missing file and a directory add nothing and raise no error.
  AppendResourceIdentity(none, Path("missing"));
  AppendResourceIdentity(none, root_);
  EXPECT_EQ(none, "");
  // A file that cannot be inspected (a link that leads to itself) fails and adds nothing.
  std::filesystem::create_symlink("loop", Path("loop"));
  std::string kept = "start";
  EXPECT_EQ(Error([&] { AppendResourceIdentity(kept, Path("loop")); }).rfind("Cannot read resource identity: " + Path("loop") + ": ", 0),
            0u);
  EXPECT_EQ(kept, "start");
}

TEST_F(GameFolderTest, ConfigurationSourceReadsWithinTheLimit) {
  Write("empty.xml", "");
  Write("five", "12345");
  // A file exactly as long as the limit is accepted; with a limit of 4 the same 5 bytes are
  // refused. An empty file is refused although it is within the limit.
  EXPECT_EQ(ReadConfigurationSource(Path("five"), 5).size(), 5u);
  EXPECT_EQ(Error([&] { ReadConfigurationSource(Path("empty.xml"), 5); }),
            "Configuration source is empty or too large: " + Path("empty.xml"));
  EXPECT_EQ(Error([&] { ReadConfigurationSource(Path("five"), 4); }),
            "Cannot read configuration source: " + Path("five") +
                ": Game file is unavailable or exceeds the read limit: " + Path("five"));
  EXPECT_EQ(Error([&] { ReadConfigurationSource(Path("missing"), 4); }).rfind("Cannot read configuration source: ", 0), 0u);
}

}  // namespace

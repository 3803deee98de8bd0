/*
 * Checks the text clean-up applied before strings leave the host: paths are redacted, UTF-8 is cut
 * on character boundaries and JSON strings are escaped. The path tests go through tables of input
 * and expected output, with a limit of 512 that no row reaches. The UTF-8 test picks lengths that
 * land exactly on or inside a character.
 */
#include "host/json_escape.h"
#include "host/path_redaction.h"
#include "host/utf8_text.h"
#include "host_test_support.h"

using PDRuxalTez::RedactionRoots;
using PDRuxalTez::RedactPaths;

namespace {

TEST(PathRedaction, FoldersAndStoragePaths) {
  RedactionRoots roots;
  roots.game_root = "/storage/emulated/0/Games/A";
  roots.save_root = "/data/user/0/app/save";
  roots.cache_root = "/sd/cache";
  // A root of "/" would otherwise match every absolute path; the "a/b" row shows that it is
  // ignored.
  roots.disc_root = "/";
  const struct {
    const char *name, *in, *out;
  } rows[] = {
      {"game file", "open /storage/emulated/0/Games/A/data.kva failed", "open <game>/data.kva failed"},
      {"twice", "/sd/cache/a and /sd/cache/b", "<cache>/a and <cache>/b"},
      {"other storage path", "see /data/user/0/other/x.log now", "see <path>/x.log now"},
      {"bare prefix", "at /storage/emulated/ here", "at <path> here"},
      {"quoted", "('/data/data/pkg/file.txt')", "('<path>/file.txt')"},
      {"single slash root never matches", "a/b", "a/b"},
      {"save folder", "/data/user/0/app/save/s1.dat", "<save>/s1.dat"},
  };
  for (const auto &row : rows) EXPECT_EQ(RedactPaths(roots, row.in, 512), row.out) << row.name;
}

// A full stop ends the folder name only if the text ends there or a blank or bracket follows, so
// ".bak" and ".." stay as they are.
TEST(PathRedaction, AFolderOnlyMatchesWholeAndAFullStopMayEndTheSentence) {
  RedactionRoots roots;
  roots.game_root = "/sd/game";
  const struct {
    const char *in, *out;
  } rows[] = {
      {"/sd/game2/x", "/sd/game2/x"},
      {"/sd/game/x", "<game>/x"},
      {"in /sd/game", "in <game>"},
      {"'/sd/game'", "'<game>'"},
      {"in /sd/game.", "in <game>."},
      {"in /sd/game. Then", "in <game>. Then"},
      {"(in /sd/game.)", "(in <game>.)"},
      {"/sd/game.bak", "/sd/game.bak"},
      {"/sd/game..", "/sd/game.."},
  };
  for (const auto &row : rows) EXPECT_EQ(RedactPaths(roots, row.in, 512), row.out) << row.in;
}

TEST(PathRedaction, NestedStoragePrefixesRedactTheWholePathOnBothRoutes) {
  for (const char *in : {"at /private/var/mobile/Apps/x.txt", "at /private/var/x.txt"}) {
    EXPECT_EQ(RedactPaths(RedactionRoots{}, in, 512), "at <path>/x.txt") << in;
    EXPECT_EQ(PDRuxalTez::RedactUserPaths(in), "at <path>/x.txt") << in;
  }
}

TEST(Utf8Text, TruncateNeverSplitsACharacter) {
  std::string text(511, 'a');
  text += "あいう";  // byte 512 is a continuation byte
  EXPECT_EQ(PDRuxalTez::TruncateUtf8(text, 512), std::string(511, 'a'));
  EXPECT_EQ(PDRuxalTez::TruncateUtf8("short", 512), "short");
  std::string threes;
  for (int i = 0; i < 100; ++i) threes += "あ";  // 300 bytes
  char field[256];
  PDRuxalTez::CopyUtf8Field(field, sizeof field, threes);
  EXPECT_EQ(std::string(field).size(), 255u);
  // 255 bytes hold 85 whole characters of three bytes; after "ab" only 84 fit, giving 2 + 252 =
  // 254.
  threes = "ab" + threes;  // the 255th byte now splits a character
  PDRuxalTez::CopyUtf8Field(field, sizeof field, threes);
  EXPECT_EQ(std::string(field).size(), 254u);
}

// Quotes and backslashes are escaped as well, while 0x7F and multi-byte characters pass through
// unchanged.
TEST(JsonEscape, EscapesControlBytesOnly) {
  EXPECT_EQ(PDRuxalTez::EscapeJsonString("a\tb\nc\rd\"e\\f\x01g\x7f" "あ"),
            "a\\tb\\nc\\rd\\\"e\\\\f\\u0001g\x7f" "あ");
}

}  // namespace

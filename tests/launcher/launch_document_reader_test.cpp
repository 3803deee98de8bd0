/*
 * Feeds launch documents to ReadLaunchDocument and checks the resulting GameLaunchConfig: the
 * normalised environment text, the values lifted out of it, the warnings and the game identity.
 * Files are written into the game folder first wherever the result depends on what exists there,
 * such as archives, save folders and entry scripts. Refused documents are compared by message.
 * OrderFontAliases is tested separately, without a folder.
 */
#include "launcher/launch_document_reader.h"

#include <gtest/gtest.h>

#include "launcher/config_error.h"
#include "launcher/game_identity.h"
#include "launcher/launch_environment.h"
#include "launcher_test_support.h"

using namespace ruxal::launcher;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Supplies a game folder on disk and passes "game.xml" as the source name, which therefore shows
// up in config_source and in several messages.
class LaunchDocumentTest : public launcher_test::GameFolderTest {
 protected:
  GameLaunchConfig Read(const std::string &text) { return ReadLaunchDocument(root_, text, "game.xml"); }
  // Returns the refusal's text, or a marker when the document is accepted. Exceptions other than
  // ConfigError pass through and fail the test.
  std::string Error(const std::string &text) {
    try {
      Read(text);
    } catch (const ConfigError &e) {
      return e.what();
    }
    return "(no error)";
  }
};

TEST_F(LaunchDocumentTest, WritesTheNormalisedEnvironmentText) {
  Write("script.vkx", std::string(100, 's'));
  Write("data.kva", "archive");
  // One document exercises most of the rewriting together. It mixes both slash directions, the
  // $(CURRENT) variable, an ignored <icon> with a child, two spellings of the save folder, and
  // fonts of both kinds.
  const GameLaunchConfig c = Read(
      "<lindrel src=\"$(CURRENT)\\script.vkx\" profile=\"p1\" psb_key=\"0xFFFFFFFF\">\n"
      "  <icon any=\"x\"><x/></icon><save_dir path=\"Save\\\"/>\n"
      "  <display caption=\"A &amp; B\" width=\"800\"/>\n"
      "  <archive path=\"data.kva\" key=\"k\"/>\n"
      "  <file path=\"$(CURRENT)\"/>\n"
      "  <file path=\"save/\" id=\"s\"/>\n"
      "  <vm heap_size=\"1\" jit_compiler=\"true\"/><vm/>\n"
      "  <fonts><file name=\"A&amp;B\" path=\"f.bmf\" cache_kb=\"10\"/><file name=\"T\" path=\"t.TTF\"/>"
      "<filter in=\"x\" out=\"y\"/></fonts>\n"
      "</lindrel>");
  // The <lindrel> root is written as <script>, attributes come in name order, and <icon> vanishes
  // with its child. jit_compiler is written as "false" whether the document says "true" or says
  // nothing. The bitmap font stays in the text, while the .TTF file and the filter move to fields
  // of the result.
  EXPECT_EQ(c.environment_xml,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<script profile=\"p1\" src=\"storage://game/script.vkx\">\n"
            "<save_dir path=\"storage://game/savedata\"/>\n"
            "<display caption=\"A &amp; B\" width=\"800\"/>\n"
            "<archive key=\"k\" path=\"storage://game/data.kva\"/>\n"
            "<file path=\"storage://game\"/>\n"
            "<file id=\"s\" path=\"local://savedata\"/>\n"
            "<vm heap_size=\"1\" jit_compiler=\"false\"/>\n"
            "<vm jit_compiler=\"false\"/>\n"
            "<fonts>\n"
            "<file cache_kb=\"10\" name=\"A&amp;B\" path=\"f.bmf\"/>\n"
            "</fonts>\n"
            "</script>\n");
  // The entry script gets the same storage form as in the text: $(CURRENT) stands for the game
  // folder and the backslash becomes a slash.
  EXPECT_EQ(c.entry_script, "storage://game/script.vkx");
  // The title is the caption after entity decoding, while the environment text above keeps the
  // escaped form.
  EXPECT_EQ(c.title, "A & B");
  EXPECT_EQ(c.compatibility_profile, "p1");
  EXPECT_EQ(c.config_source, "game.xml");
  EXPECT_TRUE(c.has_psb_key);
  // This is the highest value 32 bits can hold, written here in hexadecimal.
  EXPECT_EQ(c.psb_key, 0xFFFFFFFFu);
  // The path comes first in the pair and the name second, the reverse of their order in the
  // document.
  EXPECT_EQ(c.fonts, (Pairs{{"t.TTF", "T"}}));
  EXPECT_EQ(c.font_aliases, (Pairs{{"x", "y"}}));
  EXPECT_EQ(c.warnings, (std::vector<std::string>{"Configured file folder is the save folder: save/"}));
  EXPECT_FALSE(c.has_explicit_game_id);
  // Only the length of the generated identifier is fixed here; the next test works out its
  // content.
  EXPECT_EQ(c.game_id.size(), 21u);
  EXPECT_FALSE(c.keyed_game_id.empty());
  // The key must not leak into the text, since the plain identifier is computed from that text and
  // has to stay independent of the key.
  EXPECT_EQ(c.environment_xml.find("psb_key"), std::string::npos);
}

TEST_F(LaunchDocumentTest, GameIdentityFollowsTheGameFiles) {
  Write("script.vkx", "one");
  const std::string doc = "<script src=\"script.vkx\"><archive path=\"a.kva\"/><file path=\".\"/></script>";
  const GameLaunchConfig first = Read(doc);
  // The text the identity is built from. A document without <save_dir> gets the default one, and a
  // plain src is left as written. The script "one" adds its size, 3, and the identifier of its
  // content, so the whole input can be rebuilt by hand and hashed with MakeGameId.
  const std::string env_before_save =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<script src=\"script.vkx\">\n<save_dir path=\"local://savedata\"/>\n"
      "<archive path=\"storage://game/a.kva\"/>\n<file path=\"storage://game\"/>\n</script>\n";
  // The archive is missing (nothing recorded); the entry script is recorded once although the
  // file folder is the game folder itself.
  EXPECT_EQ(first.game_id, MakeGameId(env_before_save + "\nresource-size:3\nprefix:" + MakeGameId("one")));
  EXPECT_EQ(first.warnings, (std::vector<std::string>{"Configured archive does not exist: a.kva"}));
  Write("script.vkx", "two");
  // "one" and "two" are both three bytes long, so the recorded size is equal and the content alone
  // has to change the identifier.
  EXPECT_NE(Read(doc).game_id, first.game_id);

  // psb_key changes only the keyed identifier; an explicit id is kept and nothing keyed.
  const GameLaunchConfig k1 = Read("<script src=\"script.vkx\" psb_key=\"1\"/>");
  const GameLaunchConfig k2 = Read("<script src=\"script.vkx\" psb_key=\"2\"/>");
  EXPECT_EQ(k1.game_id, k2.game_id);
  EXPECT_NE(k1.keyed_game_id, k2.keyed_game_id);
  const GameLaunchConfig named = Read("<script src=\"script.vkx\" id=\"my-game\" psb_key=\"1\"/>");
  EXPECT_EQ(named.game_id, "my-game");
  EXPECT_TRUE(named.has_explicit_game_id);
  // With an explicit id the key has nothing to distinguish, so the keyed identifier stays empty
  // even though psb_key is given.
  EXPECT_EQ(named.keyed_game_id, "");
  // No caption: the folder's name.
  EXPECT_EQ(named.title, std::filesystem::path(root_).filename().string());
}

// A file folder other than the game folder adds the entry script found there to the identity.
TEST_F(LaunchDocumentTest, AnEntryScriptInAFileFolderCountsTowardsTheIdentity) {
  Write("script.vkx", "one");
  Write("sub/script.vkx", "a");
  const std::string doc = "<script src=\"script.vkx\"><file path=\"sub\"/></script>";
  // The first identifier is taken with both scripts in place. The root script then stays
  // untouched, so a difference can come only from sub/script.vkx.
  const std::string first = Read(doc).game_id;
  Write("sub/script.vkx", "b");
  EXPECT_NE(Read(doc).game_id, first);
  // An entry there that leads out of the game folder refuses the document.
  const std::filesystem::path outside = std::filesystem::path(root_).parent_path() /
                                        (std::filesystem::path(root_).filename().string() + "_outside.vkx");
  // This file lies beside the game folder, not in it, so the test has to delete it itself at the
  // end.
  launcher_test::WriteFile(outside, "x");
  // create_symlink fails if the name is taken, so the regular file must go first.
  std::filesystem::remove(Path("sub/script.vkx"));
  std::filesystem::create_symlink(outside, Path("sub/script.vkx"));
  // The link's own path is inside the folder. The refusal shows that its target is what gets
  // judged.
  EXPECT_EQ(Error(doc).rfind("Configuration path escapes the selected game directory: ", 0), 0u) << Error(doc);
  std::filesystem::remove(outside);
}

TEST_F(LaunchDocumentTest, ModulesVariablesAndNotices) {
  // The order of the elements matters: $(DISC) is used in the three entries after its <envvar> and
  // would be refused before it. The child inside <cursor> draws no complaint because the element
  // is ignored whole.
  const GameLaunchConfig c = Read(
      "<script src=\"s.vkx\">"
      "<module file=\"C:\\WINDOWS\\SYSTEM32\\USER32.DLL\"/>"
      "<cursor a=\"1\"><x/></cursor>"
      "<envvar name=\"DISC\"/>"
      "<module file=\"$(DISC)\\LSPI_MOV.DLL\"/>"
      "<module file=\"$(DISC)gdi32.dll\"/>"
      "<archive path=\"$(DISC)\\data.kva\"/>"
      "</script>");
  // Warnings must appear in document order and quote paths as written. LSPI_MOV.DLL is reported as
  // answered, not skipped, although it sits under the same variable as gdi32.dll.
  EXPECT_EQ(c.warnings, (std::vector<std::string>{
                            "Windows system module not loaded: C:\\WINDOWS\\SYSTEM32\\USER32.DLL",
                            "Launch configuration <cursor> ignored; Pondrel shows its own pointer",
                            "Registry variable not available: DISC",
                            "Module answered by Pondrel: $(DISC)\\LSPI_MOV.DLL",
                            "Install-source module skipped: $(DISC)gdi32.dll",
                            "Install-source archive skipped: $(DISC)\\data.kva",
                        }));
  EXPECT_EQ(c.envvar_names, (std::vector<std::string>{"DISC"}));
  // A declaration counts only for what follows it.
  EXPECT_EQ(Error("<script src=\"s.vkx\"><module file=\"$(D)x.dll\"/><envvar name=\"D\"/></script>"),
            "Windows DLL modules are unsupported; this game needs a native compatibility module");
  // A module that is neither a system one, an answered one nor under a declared variable makes the
  // whole document fail.
  EXPECT_EQ(Error("<script src=\"s.vkx\"><module file=\"game.dll\"/></script>"),
            "Windows DLL modules are unsupported; this game needs a native compatibility module");
  // D was not declared, so the path is refused as not game-relative, where a declared variable
  // would have led to a skipped archive and a warning.
  EXPECT_EQ(Error("<script src=\"s.vkx\"><archive path=\"$(D)/x.kva\"/></script>"),
            "Only game-relative paths are supported: $(D)/x.kva");
}

TEST_F(LaunchDocumentTest, ArchivesFoundInTheGameFolder) {
  Write("data.kva", "x");
  // Neither file exists under old/. data.kva is found by its last name in the game folder, while
  // none.kva is found nowhere and stays as a warning.
  const GameLaunchConfig c =
      Read("<script src=\"s.vkx\"><archive path=\"old/data.kva\" default_dir=\"$(CURRENT)\\sub\"/>"
           "<archive path=\"old/none.kva\"/></script>");
  EXPECT_EQ(c.warnings, (std::vector<std::string>{"Configured archive old/data.kva found in the game folder",
                                                  "Configured archive does not exist: old/none.kva"}));
  // The substitution changes the path written to the text, not just the warning; default_dir is
  // translated by the same storage rules.
  EXPECT_NE(c.environment_xml.find("<archive default_dir=\"storage://game/sub\" path=\"storage://game/data.kva\"/>"),
            std::string::npos);
  EXPECT_EQ(Error("<script src=\"s.vkx\"><archive path=\".\"/></script>"), "Empty resource path in configuration");
  // Only a regular file of that name is taken from the game folder; only a file folder can be
  // the save folder.
  std::filesystem::create_directories(Path("pack.kva"));
  // Creates the save folder with a file in it, so that the archive entry naming it points to
  // something that exists.
  Write("save/x", "x");
  const GameLaunchConfig kept =
      Read("<script src=\"s.vkx\"><save_dir path=\"save\"/><archive path=\"old/pack.kva\"/><archive path=\"save\"/>"
           "</script>");
  EXPECT_EQ(kept.warnings, (std::vector<std::string>{"Configured archive does not exist: old/pack.kva"}));
  // Both entries keep the paths the document gave them, in the order it gave them.
  EXPECT_NE(kept.environment_xml.find("<archive path=\"storage://game/old/pack.kva\"/>\n<archive path=\"storage://game/save\"/>"),
            std::string::npos)
      << kept.environment_xml;
}

// Found by fuzzing: a name longer than the file system takes made the folder probe throw a
// filesystem_error past the reader, whose callers expect a ConfigError.
TEST_F(LaunchDocumentTest, PathsTheFileSystemCannotLookUpAreRefused) {
  // An archive path with a folder is also looked for in the game folder by its last name.
  const std::string message =
      Error("<script src=\"s.vkx\"><archive path=\"old/" + std::string(300, 'a') + ".kva\"/></script>");
  // A name of 304 characters is beyond the 255-byte limit common to file systems, so the lookup
  // itself fails. The output is cut to 80 characters to keep a failure readable.
  EXPECT_EQ(message.rfind("Cannot inspect configured path: ", 0), 0u) << message.substr(0, 80);
}

// Pairs of a document and the exact message it must be refused with. The key rows mark out the
// number format: 4294967296 and 0x100000000 are both one above the 32-bit range, "ff" lacks the 0x
// prefix, and a sign or a leading space is not tolerated. "dir/.vkx" has the right extension but
// no name before it. In the last row the spaces alone fill 1 MiB, so the tags push the document
// over the limit.
TEST_F(LaunchDocumentTest, SchemaRefusals) {
  struct Row {
    std::string text, message;
  } rows[] = {
      {"<game src=\"s.vkx\"/>", "Unsupported launch document; expected <script> or <lindrel>"},
      {"<script/>",
       "No Lindrel .vkx entry script is declared in game.xml (missing or empty <script src>). This launcher "
       "requires a VKX script entry; native Windows applications and other script runtimes are not supported by "
       "this entry point."},
      {"<script src=\"game.exe\"/>",
       "Unsupported entry format 'game.exe': this runtime currently supports traditional Lindrel .vkx only"},
      {"<script src=\"dir/.vkx\"/>",
       "Unsupported entry format 'dir/.vkx': this runtime currently supports traditional Lindrel .vkx only"},
      {"<script src=\"s.vkx\" profile=\"a b\"/>", "Invalid compatibility profile: a b"},
      {"<script src=\"s.vkx\" id=\"CON\"/>", "Invalid game id"},
      {"<script src=\"s.vkx\" psb_key=\"4294967296\"/>", "psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer"},
      {"<script src=\"s.vkx\" psb_key=\"+1\"/>", "psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer"},
      {"<script src=\"s.vkx\" psb_key=\"0x\"/>", "psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer"},
      {"<script src=\"s.vkx\" psb_key=\"ff\"/>", "psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer"},
      {"<script src=\"s.vkx\" psb_key=\" 1\"/>", "psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer"},
      {"<script src=\"s.vkx\" psb_key=\"0x100000000\"/>", "psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer"},
      {"<script src=\"s.vkx\" zoom=\"1\"/>", "Unsupported attribute <script zoom> in game.xml"},
      {"<script src=\"s.vkx\"><sound><x/></sound></script>", "Unsupported nested configuration element: sound"},
      {"<script src=\"s.vkx\"><opengl shader=\"1\"/></script>", "Unsupported attribute <opengl shader> in game.xml"},
      {"<script src=\"s.vkx\"><display/><display/></script>", "Multiple display configurations are unsupported"},
      {"<script src=\"s.vkx\"><fonts size=\"1\"/></script>", "Unsupported attribute <fonts size> in game.xml"},
      {"<script src=\"s.vkx\"><fonts><font/></fonts></script>", "Unsupported <fonts> element: font"},
      {"<script src=\"s.vkx\"><fonts><filter in=\"a\"/></fonts></script>", "Font filter requires in/out attributes"},
      {"<script src=\"s.vkx\"><fonts><file path=\"a.bmf\"/></fonts></script>", "Bitmap fonts require a name attribute"},
      {"<script src=\"s.vkx\"><fonts><file path=\"a.fon\"/></fonts></script>", "Unsupported configured font format: a.fon"},
      {"<script src=\"s.vkx\"><fonts><filter in=\"A\" out=\"B\"/><filter in=\"A\" out=\"C\"/></fonts></script>",
       "Duplicate font filter: A"},
      {"<script src=\"s.vkx\"><fonts><filter in=\"A\" out=\"A\"/></fonts></script>", "Cyclic font filters: A"},
      {"<script src=\"s.vkx\"><fonts><filter in=\"A\" out=\"B\"/><filter in=\"B\" out=\"A\"/></fonts></script>",
       "Cyclic font filters: A"},
      {"<script src=\"s.vkx\"><registry/></script>", "Unsupported launch configuration element: <registry>"},
      {"<script src=\"s.vkx\">" + std::string(1048576, ' ') + "</script>", "XML configuration exceeds 1 MiB"},
  };
  // The text is attached to the failure so that the row can be identified, shortened because one
  // row is over a mebibyte long.
  for (const Row &row : rows) EXPECT_EQ(Error(row.text), row.message) << row.text.substr(0, 80);
  // The root's own attribute list is checked after its values.
  EXPECT_EQ(Error("<script src=\"s.vkx\" psb_key=\"x\" zoom=\"1\"/>"),
            "psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer");
  // The largest accepted decimal key, one below the first refused value in the table.
  const GameLaunchConfig keys = Read("<script src=\"s.vkx\" psb_key=\"4294967295\"/>");
  EXPECT_EQ(keys.psb_key, 4294967295u);
  // An empty key counts as no key, not as a malformed number.
  EXPECT_FALSE(Read("<script src=\"s.vkx\" psb_key=\"\"/>").has_psb_key);
}

TEST_F(LaunchDocumentTest, ReplacedUtf8IsTheFirstWarning) {
  // The byte C3 opens a two-byte sequence, but a space follows, so the sequence is broken.
  // <cursor> is there to produce a second warning that could compete for first place.
  const GameLaunchConfig c = Read("<script src=\"s.vkx\"><cursor/><display caption=\"\xC3 \"/></script>");
  // The replacement is noticed on the raw text, and its warning has to precede those raised by
  // elements.
  EXPECT_EQ(c.warnings.front(), "Invalid UTF-8 in launch configuration was replaced with U+FFFD");
  // Just the broken byte becomes U+FFFD; the space after it survives.
  EXPECT_EQ(c.title, "\xEF\xBF\xBD ");
}

TEST(FontAliasOrder, TargetsComeFirst) {
  // A leads to B and B leads to C, so B's entry must precede A's. D points at A and therefore
  // follows it.
  EXPECT_EQ(OrderFontAliases({{"A", "B"}, {"B", "C"}, {"D", "A"}}), (Pairs{{"B", "C"}, {"A", "B"}, {"D", "A"}}));
  // The chain runs C to A to B to D. B's entry is last in the input but is moved to the front,
  // since the other two depend on it.
  EXPECT_EQ(OrderFontAliases({{"A", "B"}, {"C", "A"}, {"B", "D"}}), (Pairs{{"B", "D"}, {"A", "B"}, {"C", "A"}}));
}

}  // namespace

/*
 * Checks how a launch configuration is inferred from the KVA archives in a game folder. The tests
 * build archive bytes in memory, damage single fields at known offsets, write the result to a
 * temporary folder and compare the full error text. ScanArchiveDirectory reads a directory and
 * finds the standard entries, ProbeEntryScript takes the script entry from that scan and checks
 * its data, and BuildArchiveFallback applies both to a whole folder and writes the XML document.
 * The ordering rules behind that document are also tested alone, without files.
 */
#include "launcher/archive_fallback.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/archive_scan.h"
#include "launcher/config_error.h"
#include "launcher_test_support.h"

using namespace ruxal::launcher;
using namespace launcher_test;

namespace {

// An entry that passes the probe: the image header followed by the 4 bytes "code". The tests
// expect 68 bytes in total, so the header takes 64.
KvaEntry Script(const std::string &name = "script.vkx") { return KvaEntry{name, ImageHeader() + "code"}; }

// The helpers turn a ConfigError into its text so that whole messages can be compared. A call that
// does not throw yields "(no error)", which fails the comparison, and other exception types escape
// and fail the test.
class ArchiveTest : public GameFolderTest {
 protected:
  // The running total starts at 0 on each call, so directory sizes do not add up from one table
  // row to the next.
  std::string ScanError(const std::string &bytes) {
    Write("x.kva", bytes);
    uint64_t total = 0;
    try {
      ScanArchiveDirectory(Path("x.kva"), total);
    } catch (const ConfigError &e) {
      return e.what();
    }
    return "(no error)";
  }
  // The entry is passed apart from the bytes, so a test can hand over index values that disagree
  // with the archive.
  std::string ProbeError(const std::string &bytes, const ArchiveEntryInfo &entry) {
    Write("x.kva", bytes);
    try {
      ProbeEntryScript(Path("x.kva"), entry);
    } catch (const ConfigError &e) {
      return e.what();
    }
    return "(no error)";
  }
  std::string FallbackError() {
    try {
      BuildArchiveFallback(root_);
    } catch (const ConfigError &e) {
      return e.what();
    }
    return "(no error)";
  }
};

TEST_F(ArchiveTest, ScanPicksTheStandardEntries) {
  // The names mix upper and lower case: matching ignores case, but the scan returns the spelling
  // stored in the archive. The picture is no standard entry and is passed over.
  Write("a.kva", BuildKva({{"data/bg.png", "x"}, Script("SCRIPT.VKX"), {"MsgFont.bmf", "f"}, {"msgfont_v.bmf", "v"}}));
  uint64_t total = 0;
  const ArchiveScan scan = ScanArchiveDirectory(Path("a.kva"), total);
  ASSERT_TRUE(scan.script && scan.message_font && scan.vertical_message_font);
  EXPECT_EQ(scan.script->name, "SCRIPT.VKX");
  EXPECT_EQ(scan.script->size, 68u);
  EXPECT_EQ(scan.message_font->name, "MsgFont.bmf");
  EXPECT_GT(total, 0u);
  EXPECT_NO_THROW(ProbeEntryScript(Path("a.kva"), *scan.script));
  // An empty directory is valid.
  Write("e.kva", BuildKva({}));
  const ArchiveScan empty = ScanArchiveDirectory(Path("e.kva"), total);
  EXPECT_FALSE(empty.script || empty.message_font || empty.vertical_message_font);
}

TEST_F(ArchiveTest, ScanRefusals) {
  std::string big_total = BuildKva({});
  // The directory size is the 64-bit field at offset 72, and 16777217 is one byte more than 16
  // MiB.
  Put64(big_total, 72, 16777217);
  std::string count = BuildKva({{"a", "x"}});
  // The directory starts at offset 80 with its 32-bit entry count. The first entry follows at 84,
  // with its file offset 16 bytes in and its extra-information length 32 bytes in.
  Put32(count, 80, 1000);
  std::string extra = BuildKva({{"a", "x"}});
  Put32(extra, 80 + 4 + 32, 1000);
  std::string name = BuildKva({{"a", "x"}});
  // The length 10 is given because the search text contains a NUL: "a", the NUL and the 8 letters
  // of "filedata". Overwriting the "a" puts a NUL inside the stored name.
  name[name.find(std::string("a\0filedata", 10))] = '\0';
  std::string offset = BuildKva({{"a", "x"}});
  Put64(offset, 80 + 4 + 16, 5);
  std::string beyond = BuildKva({{"a", "x"}});
  Put64(beyond, 80 + 4 + 16, 1u << 30);
  struct Row {
    const char *name;
    std::string bytes, reason;
  } rows[] = {
      {"file id", BuildKva({}, 0x02000401u), "invalid KVA header or root DirEntry"},
      {"short", BuildKva({}).substr(0, 79), "truncated KVA data or invalid offset"},
      {"directory size", big_total, "KVA directory exceeds discovery limits (16 MiB each, 64 MiB total)"},
      {"truncated directory", BuildKva({}).substr(0, 83), "truncated KVA directory"},
      {"entry count", count, "invalid KVA directory entry count"},
      {"extra", extra, "invalid KVA extra-information length"},
      {"name", name, "invalid KVA filename"},
      {"offset inside directory", offset, "invalid KVA file offset"},
      {"offset beyond file", beyond, "invalid KVA file offset"},
      {"duplicate", BuildKva({Script(), Script("Script.vkx")}), "duplicate standard resource name: script.vkx"},
      {"trailer", BuildKva({{"a", "x"}}, 0x02000400u, "!"), "unexpected KVA directory trailer"},
  };
  // The two cut-off rows stop one byte short: 79 of the 80 bytes before the directory, and 83,
  // which leaves 3 of the 4 bytes of the entry count. The duplicate row has names that differ only
  // by case.
  for (const Row &row : rows) EXPECT_EQ(ScanError(row.bytes), "Archive fallback: x.kva: " + row.reason) << row.name;
  // Entries whose data lies elsewhere are not checked.
  std::string placed_elsewhere = BuildKva({{"a", "x", 0, 0x10}});
  // The same offset of 1 GiB was refused in the table above. Here the last value given to the
  // entry makes the scan skip the check.
  Put64(placed_elsewhere, 80 + 4 + 16, 1u << 30);
  EXPECT_EQ(ScanError(placed_elsewhere), "(no error)");
}

TEST_F(ArchiveTest, RunningTotalIsShared) {
  Write("a.kva", BuildKva({{std::string(1000, 'n'), "x"}}));
  // 67108864 is 64 MiB, so 500 bytes remain. The 1000-byte name makes the directory larger than
  // that although it is far below the limit of 16 MiB for one archive.
  uint64_t total = 67108864 - 500;
  EXPECT_THROW(ScanArchiveDirectory(Path("a.kva"), total), ConfigError);
}

TEST_F(ArchiveTest, ProbeChecksTheEntryScript) {
  const std::string kva = BuildKva({Script()});
  Write("x.kva", kva);
  uint64_t total = 0;
  const ArchiveEntryInfo good = *ScanArchiveDirectory(Path("x.kva"), total).script;
  // Each copy changes one field of an index entry that is known to pass, so each message can be
  // tied to that field.
  ArchiveEntryInfo small = good, large = good, coded = good, wrong = good, moved = good;
  small.size = 63;
  // Exactly 256 MiB, which still belongs to the supported range, so the refusal comes from the
  // length check after it. The 63 above is one byte below the minimum.
  large.size = 268435456;
  coded.code = 0x20000000;
  wrong.size = 70;
  // Offset 0 points at the start of the archive, where no filedata chunk begins.
  moved.offset = 0;
  const std::string prefix = "Archive fallback: x.kva: ";
  EXPECT_EQ(ProbeError(kva, small), prefix + "script.vkx size is outside the supported 64-byte to 256-MiB range");
  EXPECT_EQ(ProbeError(kva, large), prefix + "raw script.vkx length does not match the KVA index");  // size passes
  EXPECT_EQ(ProbeError(kva, coded), prefix +
                                        "unsupported script.vkx archive encoding; supply an explicit launch "
                                        "configuration with any required archive key");
  EXPECT_EQ(ProbeError(kva, wrong), prefix + "raw script.vkx length does not match the KVA index");
  EXPECT_EQ(ProbeError(kva, moved), prefix + "truncated or invalid script.vkx filedata chunk");
  ArchiveEntryInfo far = good;
  // Adding more than 10 to this offset wraps around 64 bits to a small number, which a plain
  // comparison of offset plus length with the file size would accept.
  far.offset = ~0ull - 10;
  EXPECT_EQ(ProbeError(kva, far), prefix + "truncated KVA data or invalid offset");
  // 64 bytes is the smallest accepted size, so the probe gets past the size check and fails on the
  // missing image header.
  std::string not_image = BuildKva({{"script.vkx", std::string(64, 'x')}});
  Write("y.kva", not_image);
  const ArchiveEntryInfo plain = *ScanArchiveDirectory(Path("y.kva"), total).script;
  EXPECT_EQ(ProbeError(not_image, plain), prefix + "script.vkx is not a Lindrel Image file");
}

TEST_F(ArchiveTest, FallbackOrdersArchivesAndWritesTheDocument) {
  Write("script.kva", BuildKva({Script()}));
  // The document lists patches from the highest number down (10, 2, then the one without a
  // number), then script.kva, then the others by name. The ampersand in a&b.kva has to come out
  // escaped.
  for (const char *name : {"patch.kva", "patch2.kva", "Patch10.kva", "data.kva", "a&b.kva"}) Write(name, BuildKva({}));
  Write("MSGFONT.BMF", "font");
  // Creates a directory whose name ends in .kva. It must not appear among the archives.
  Write("folder.kva/x", "not an archive");
  const std::optional<GameLaunchConfig> c = BuildArchiveFallback(root_);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->config_source, "script.kva:script.vkx (fallback)");
  EXPECT_EQ(c->entry_script, "script.vkx");
  EXPECT_EQ(c->environment_xml,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<script src=\"script.vkx\">\n"
            "<save_dir path=\"storage://game/savedata\"/>\n"
            "<archive path=\"storage://game/Patch10.kva\"/>\n<archive path=\"storage://game/patch2.kva\"/>\n"
            "<archive path=\"storage://game/patch.kva\"/>\n<archive path=\"storage://game/script.kva\"/>\n"
            "<archive path=\"storage://game/a&amp;b.kva\"/>\n<archive path=\"storage://game/data.kva\"/>\n"
            "<file path=\"storage://game\"/>\n"
            "<fonts>\n<file name=\"MsgFont\" path=\"MSGFONT.BMF\"/>\n</fonts>\n</script>\n");
  EXPECT_EQ(c->warnings.back(),
            "No launch manifest was available; using script.kva/script.vkx with inferred archive order, standard "
            "bitmap fonts and engine defaults. Supply ruxal-launcher.xml if this game needs different settings.");
  // The apostrophe stays as it is, which is valid because the document puts its attribute values
  // in double quotes.
  EXPECT_EQ(EscapeXmlAttribute("a&b<\"'>"), "a&amp;b&lt;&quot;'&gt;");
}

TEST_F(ArchiveTest, PatchArchiveScriptWins) {
  Write("script.kva", BuildKva({Script()}));
  // Both archives hold a script, and the different spelling shows which one was chosen.
  Write("patch2.kva", BuildKva({Script("Script.VKX"), {"msgfont_v.bmf", "v"}}));
  const std::optional<GameLaunchConfig> c = BuildArchiveFallback(root_);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->entry_script, "Script.VKX");
  EXPECT_NE(c->environment_xml.find("<fonts>\n<file name=\"@MsgFont\" path=\"msgfont_v.bmf\"/>\n</fonts>"),
            std::string::npos);
  // A loose vertical font serves when no archive holds one; the archive's font comes first.
  Write("MsgFont_V.BMF", "loose");
  EXPECT_NE(BuildArchiveFallback(root_)->environment_xml.find("path=\"msgfont_v.bmf\""), std::string::npos);
  // Writes the patch again without its font, which leaves the loose file as the one vertical font
  // in the folder.
  Write("patch2.kva", BuildKva({Script("Script.VKX")}));
  EXPECT_NE(BuildArchiveFallback(root_)->environment_xml.find(
                "<fonts>\n<file name=\"@MsgFont\" path=\"MsgFont_V.BMF\"/>\n</fonts>"),
            std::string::npos);
  // So for the horizontal font: the archive's msgfont.bmf before a loose MSGFONT.BMF.
  Write("patch2.kva", BuildKva({Script("Script.VKX"), {"msgfont.bmf", "h"}}));
  Write("MSGFONT.BMF", "loose");
  EXPECT_NE(BuildArchiveFallback(root_)->environment_xml.find("<file name=\"MsgFont\" path=\"msgfont.bmf\"/>"),
            std::string::npos);
  // The patch's script is probed too.
  Write("patch2.kva", BuildKva({{"script.vkx", std::string(64, 'x')}}));
  EXPECT_EQ(FallbackError(), "Archive fallback: patch2.kva: script.vkx is not a Lindrel Image file");
}

TEST_F(ArchiveTest, FallbackNeedsExactlyOneScriptArchive) {
  EXPECT_FALSE(BuildArchiveFallback(root_).has_value());
  Write("SCRIPT.KVA", BuildKva({{"data", "x"}}));
  // A script.kva without a script gives an empty result and not an error.
  EXPECT_FALSE(BuildArchiveFallback(root_).has_value());  // no script.vkx inside
  Write("SCRIPT.KVA", BuildKva({Script()}));
  EXPECT_EQ(BuildArchiveFallback(root_)->config_source, "SCRIPT.KVA:script.vkx (fallback)");
  // This needs a case-sensitive file system. Elsewhere the write would replace SCRIPT.KVA and
  // there would be no second name to refuse.
  Write("script.kva", BuildKva({Script()}));
  EXPECT_EQ(FallbackError(), "Archive fallback: " + std::filesystem::path(root_).filename().string() +
                                 ": multiple script.kva filenames differ only by case");
}

TEST_F(ArchiveTest, AtMost256Archives) {
  Write("script.kva", BuildKva({Script()}));
  // Together with script.kva this makes 256 archives, the largest accepted number. The one added
  // below is the 257th.
  for (int i = 0; i < 255; ++i) Write("a" + std::to_string(i) + ".kva", BuildKva({}));
  EXPECT_TRUE(BuildArchiveFallback(root_).has_value());
  Write("one-more.kva", BuildKva({}));
  EXPECT_EQ(FallbackError(), "Archive fallback: " + std::filesystem::path(root_).filename().string() +
                                 ": too many KVA archives; supply ruxal-launcher.xml");
}

TEST(ArchiveOrder, PatchNumbers) {
  // The number is returned as a string of digits without leading zeros. A missing number counts as
  // "0", so patch.kva and patch000.kva get the same value, while a non-digit such as the
  // underscore below gives no number.
  EXPECT_EQ(PatchNumber("patch.kva"), "0");
  EXPECT_EQ(PatchNumber("Patch02.kva"), "2");
  EXPECT_EQ(PatchNumber("patch10.kva"), "10");
  EXPECT_EQ(PatchNumber("patch000.kva"), "0");
  EXPECT_FALSE(PatchNumber("patch_a.kva").has_value());
  EXPECT_FALSE(PatchNumber("data.kva").has_value());
  auto entry = [](const std::string &name) { return GameStorage::DirectoryEntry{name, {}}; };
  // Long digit strings compare by length, not by overflowing numbers.
  EXPECT_TRUE(ArchiveOrderLess(entry("patch100000000000000000000.kva"), entry("patch99.kva")));
  // Equal once lower-cased, so the original bytes decide, and 'B' is smaller than 'b'. The
  // tie-break keeps the order the same whatever order the folder is listed in.
  EXPECT_TRUE(ArchiveOrderLess(entry("B.kva"), entry("b.kva")));
  // Names are ordered lower-cased first: "a" before "B" although 'B' is the smaller byte.
  EXPECT_TRUE(ArchiveOrderLess(entry("a.kva"), entry("B.kva")));
  EXPECT_FALSE(ArchiveOrderLess(entry("B.kva"), entry("a.kva")));
  // The first difference is '.' against 'c', and the dot is the smaller byte, so the shorter name
  // comes first.
  EXPECT_TRUE(ArchiveOrderLess(entry("ab.kva"), entry("abc.kva")));
}

}  // namespace

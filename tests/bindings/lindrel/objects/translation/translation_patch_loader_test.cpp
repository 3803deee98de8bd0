#include "bindings/lindrel/objects/translation/translation_patch_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acr_test_writer.h"
#include "bindings/lindrel/objects/translation/acr_patch_file.h"
#include "bindings/lindrel/objects/translation/translation_tables.h"

namespace {

namespace fs = std::filesystem;
using AcrTestWriter::AcrTestBuild;

// A fresh game folder for one test, removed afterwards.
class PatchLoaderFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "patch_loader_XXXXXX";
    // mkdtemp replaces the six X in place, so the string must be writable, and root_ can be taken
    // from it only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    BVSTranslation::ClearTranslationTable();
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
    BVSTranslation::ClearTranslationTable();
  }
  void WriteFile(const std::string &name, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(root_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Writes a stored patch with a single entry, whose hash the writer derives from the original
  // text.
  void WritePatch(const std::string &name, const std::wstring &original, const std::wstring &text) {
    WriteFile(name, AcrTestBuild({{original, text, {}}}));
  }
  // A file of `size` zero bytes (sparse) with `text` at `offset`.
  void WriteExecutable(const std::string &name, std::uint64_t size, std::uint64_t offset,
                       const std::string &text) {
    {
      // The inner scope closes the stream before the resize, which needs an existing file. Opening
      // it this way also empties a file left by an earlier row, so tables of cases can reuse one
      // name.
      std::ofstream out(root_ / name, std::ios::binary);
    }
    fs::resize_file(root_ / name, size);
    if (!text.empty()) {
      // Opening with in and out together keeps the contents; out alone would truncate the file and
      // lose the size just set.
      std::fstream out(root_ / name, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(offset));
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
  }
  fs::path root_;
};

TEST(PatchFileOrder, EntryScriptPatchesLoadLast) {
  struct StemRow {
    const char *stem, *prefix;
    bool matches;
  };
  // The prefix matches alone, with digits after it, or with _en or _cht. Other tails such as _fr,
  // _e or .en do not match, and neither does an empty prefix.
  const StemRow rows[] = {
      {"game", "game", true},     {"game2", "game", true},     {"game_en", "game", true},
      {"game_cht", "game", true}, {"game_fr", "game", false},  {"game.en", "game", false},
      {"extra", "game", false},   {"game", "", false},         {"game_e", "game", false},
      {"game12", "game", true},   {"gam", "game", false},
  };
  for (const StemRow &row : rows) {
    EXPECT_EQ(BVSTranslation::MatchesEntryStem(row.stem, row.prefix), row.matches) << row.stem;
  }
  // Names that do not match the entry stem sort first, so the script's own patches load last and
  // override them. Case is ignored at first, which puts Game2.acr between game.acr and
  // game_en.acr, but it still separates EXTRA.acr from extra.acr, so the order does not depend on
  // how the folder is listed.
  std::vector<std::string> names = {"game_en.acr", "game.acr", "game_fr.acr", "Game2.acr",
                                    "extra.acr", "EXTRA.acr"};
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    return BVSTranslation::ComparePatchFiles(a, b, "game");
  });
  const std::vector<std::string> expected = {"EXTRA.acr", "extra.acr", "game_fr.acr",
                                             "game.acr",  "Game2.acr", "game_en.acr"};
  EXPECT_EQ(names, expected);
}

TEST_F(PatchLoaderFolder, LoadsInOrderAndLaterFilesWin) {
  // Three files translate the same text, so the surviving translation shows which one was loaded
  // last.
  WritePatch("game.acr", L"line", L"from game");
  WritePatch("game_en.acr", L"line", L"from game_en");
  WritePatch("game2.acr", L"line", L"from game2");
  WritePatch("extra.acr", L"other", L"from extra");
  // The extension is accepted in capitals, while a file named just .acr is passed over.
  WritePatch("upper.ACR", L"upper", L"found");
  WritePatch(".acr", L"dot", L"never");
  WritePatch("notes.txt", L"notes", L"never");
  WriteFile("target.bin", AcrTestBuild({{L"linked", L"never", {}}}));
  // The link points to a valid patch, so its absence from the report comes from being a link and
  // not from bad contents. It is left out without a skip message.
  fs::create_symlink(root_ / "target.bin", root_ / "linked.acr");

  const auto report = BVSTranslation::LoadTranslationPatch(root_, "ruxal-launcher.xml", "game.vkx");
  const std::vector<std::string> order = {"extra.acr", "upper.ACR", "game.acr", "game2.acr",
                                          "game_en.acr"};
  EXPECT_EQ(report.loadedFiles, order);
  EXPECT_EQ(report.filesLoaded, 5u);
  // Counts inserted entries, not distinct texts: five files give one entry each, although three of
  // them share the key "line".
  EXPECT_EQ(report.entries, 5u);
  EXPECT_TRUE(report.skipMessages.empty());
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"line"), L"from game_en");
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"upper"), L"found");
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"dot"), std::nullopt);
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"linked"), std::nullopt);
  // The tables are shared by the process, so they are inspected under their mutex.
  std::lock_guard<std::mutex> lock(BVSTranslation::TranslationPatchMutex);
  EXPECT_EQ(BVSTranslation::ProcessTranslationTables().entryCount, 5u);
}

TEST_F(PatchLoaderFolder, RejectedFilesBecomeSkipMessages) {
  WritePatch("good.acr", L"a", L"b");
  // Eight bytes are fewer than the 16 of the header alone.
  WriteFile("bad.acr", std::vector<std::uint8_t>(8, 0));
  // The file is well formed, but its one entry has no translation.
  WriteFile("empty.acr", AcrTestBuild({{L"a", {}, {}}}));
  const auto report = BVSTranslation::LoadTranslationPatch(root_, "", "game.vkx");
  EXPECT_EQ(report.loadedFiles, std::vector<std::string>{"good.acr"});
  const std::vector<std::string> skipped = {
      "Skipped Accelerator patch file bad.acr: invalid ACR file size",
      "Skipped Accelerator patch file empty.acr: ACR contains no translated strings"};
  EXPECT_EQ(report.skipMessages, skipped);
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"a"), L"b");
}

TEST_F(PatchLoaderFolder, AllFilesRejectedOrNoneFoundLeavesEmptyTables) {
  WritePatch("old.acr", L"a", L"b");
  BVSTranslation::LoadTranslationPatch(root_, "", "game.vkx");
  ASSERT_EQ(BVSTranslation::LookupTranslation(L"a"), L"b");

  // Every file rejected: empty tables are installed over the earlier ones.
  WriteFile("old.acr", std::vector<std::uint8_t>(8, 0));
  // Larger than the read limit: the file service's message is the reason.
  WriteExecutable("huge.acr", BVSTranslation::kAcrMaxFileSize + 1, 0, "");
  auto report = BVSTranslation::LoadTranslationPatch(root_, "", "game.vkx");
  EXPECT_EQ(report.filesLoaded, 0u);
  ASSERT_EQ(report.skipMessages.size(), 2u);
  // rfind with position 0 tests for a prefix, leaving whatever follows the colon unchecked.
  // huge.acr sorts before old.acr, so its message is the first.
  EXPECT_EQ(report.skipMessages[0].rfind("Skipped Accelerator patch file huge.acr: Game file is "
                                         "unavailable or exceeds the read limit:", 0),
            0u)
      << report.skipMessages[0];
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"a"), std::nullopt);

  // Fills the tables again, so that the empty lookup after the next load is caused by a folder
  // without patches and not left over from the rejected files.
  WritePatch("again.acr", L"a", L"b");
  BVSTranslation::LoadTranslationPatch(root_, "", "game.vkx");
  ASSERT_EQ(BVSTranslation::LookupTranslation(L"a"), L"b");
  for (const char *name : {"again.acr", "old.acr", "huge.acr"}) fs::remove(root_ / name);
  report = BVSTranslation::LoadTranslationPatch(root_, "", "game.vkx");
  EXPECT_EQ(report.filesLoaded, 0u);
  EXPECT_TRUE(report.skipMessages.empty());
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"a"), std::nullopt);
}

// A patch applies to the executable that names the Accelerator library, or to any when none
// of the folder's executables does.
TEST_F(PatchLoaderFolder, ExecutableCheckDecidesWhomThePatchBelongsTo) {
  WritePatch("game.acr", L"a", L"b");
  struct ExecutableRow {
    const char *name;
    const char *source;
    bool gameNamesIt, otherNamesIt, loaded;
  };
  const ExecutableRow rows[] = {
      {"named executable has it", "Game.exe:IDR_PERIAN", true, true, true},
      {"another executable has it", "Game.exe:IDR_PERIAN", false, true, false},
      {"another one, the named .bin", "Game.BIN:IDR_PERIAN", false, true, false},
      {"none has it", "Game.exe:IDR_PERIAN", false, false, true},
      {"named executable missing", "Absent.exe:IDR_PERIAN", false, false, true},
      {"launch document, executables not looked at", "lindrel.xml", false, true, true},
      {"no source", "", false, true, true},
  };
  for (const ExecutableRow &row : rows) {
    // The name is found in any case and in the middle of other bytes. Both Game files change
    // together, so a row can name either one, while Other.exe varies on its own.
    WriteExecutable("Game.exe", 4096, 100, row.gameNamesIt ? "xx ACCELERATOR.Dll yy" : "");
    WriteExecutable("Game.BIN", 4096, 100, row.gameNamesIt ? "accelerator.dll" : "");
    WriteExecutable("Other.exe", 100, 10, row.otherNamesIt ? "accelerator.dll" : "");
    // Without this, a translation loaded by the previous row could satisfy the lookup of a row
    // whose patch is refused.
    BVSTranslation::ClearTranslationTable();
    const auto report = BVSTranslation::LoadTranslationPatch(root_, row.source, "game.vkx");
    EXPECT_EQ(report.filesLoaded, row.loaded ? 1u : 0u) << row.name;
    // A patch judged to belong to another executable is dropped silently: no file is loaded, yet
    // nothing is reported as skipped.
    EXPECT_TRUE(report.skipMessages.empty()) << row.name;
    EXPECT_EQ(BVSTranslation::LookupTranslation(L"a").has_value(), row.loaded) << row.name;
  }
}

// The executable's name comes from the launch configuration: one leading out of the game
// folder is not read, so the patch there counts as made for the folder's other executable.
TEST_F(PatchLoaderFolder, NamedExecutableOutsideTheFolderIsNotRead) {
  // This executable does name the library, so following the ../ path would let the patch load;
  // zero loaded files shows it was not consulted.
  WriteExecutable("Game.exe", 100, 10, "accelerator.dll");
  fs::create_directory(root_ / "game");
  WriteFile("game/game.acr", AcrTestBuild({{L"a", L"b", {}}}));
  WriteExecutable("game/Other.exe", 100, 10, "accelerator.dll");
  const auto report =
      BVSTranslation::LoadTranslationPatch(root_ / "game", "../Game.exe:IDR_PERIAN", "game.vkx");
  EXPECT_EQ(report.filesLoaded, 0u);
}

TEST_F(PatchLoaderFolder, ExecutableScanFindsTheNameAcrossReadsWithinTheLimit) {
  struct ScanRow {
    const char *name;
    std::uint64_t size, offset;
    bool found;
  };
  // The name is 15 bytes long. At 65536 - 7 the first 7 bytes end one read and the other 8 begin
  // the next, so a scan of each block by itself would miss it. At 0x4000000 - 15 it ends exactly
  // on the 64 MiB limit and counts; at 0x4000000 - 7 its last 8 bytes lie beyond and it does not,
  // though the file goes on.
  const ScanRow rows[] = {
      {"split across two 64 KiB reads", 200000, 65536 - 7, true},
      {"ends the first read", 70000, 65536 - 15, true},
      {"starts the second read", 70000, 65536, true},
      {"last bytes within 64 MiB", 0x4000000 + 100, 0x4000000 - 15, true},
      {"straddles the 64 MiB limit", 0x4000000 + 100, 0x4000000 - 7, false},
      {"after 64 MiB", 0x4000000 + 100, 0x4000000 + 1, false},
  };
  for (const ScanRow &row : rows) {
    WriteExecutable("scan.exe", row.size, row.offset, "Accelerator.DLL");
    EXPECT_EQ(BVSTranslation::ExecutableReferencesAccelerator(root_ / "scan.exe"), row.found)
        << row.name;
  }
  // A file that cannot be opened counts as not naming the library.
  EXPECT_FALSE(BVSTranslation::ExecutableReferencesAccelerator(root_ / "missing.exe"));
}

}  // namespace

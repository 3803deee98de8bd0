/*
 * Checks the summary InspectGame gives of a folder (archives, executables, title, entry script)
 * and the search for the class-name marker of the newer engine edition. UsesNewerEngineEdition is
 * called directly with files that place the marker at chosen offsets, and InspectGame must turn a
 * hit into a ConfigError.
 */
#include "launcher/game_inspection.h"

#include <gtest/gtest.h>

#include "launcher/config_error.h"
#include "launcher_test_support.h"

using namespace ruxal::launcher;
using namespace launcher_test;

namespace {

class InspectionTest : public GameFolderTest {};

TEST_F(InspectionTest, ListsArchivesAndExecutablesOfTheFolder) {
  // The names ending in .bak and those made of an extension alone must not be listed.
  for (const char *name : {"b.KVA", "A.kva", "data.kva.bak", ".kva", "Z.exe", "a.EXE", ".exe"}) Write(name, "x");
  // Creates x.kva as a folder, which must not be listed as an archive.
  Write("x.kva/inner", "x");
  Write("ruxal-launcher.xml", "<script src=\"s.vkx\"><display caption=\"Title\"/></script>");
  const GameInspection g = InspectGame(root_, "");
  EXPECT_EQ(g.archives, (std::vector<std::string>{"A.kva", "b.KVA"}));
  // "Z.exe" precedes "a.EXE" because the order goes by byte value, where capitals come first.
  EXPECT_EQ(g.executables, (std::vector<std::string>{"Z.exe", "a.EXE"}));
  EXPECT_EQ(g.title, "Title");
  EXPECT_EQ(g.entry_script, "s.vkx");
  EXPECT_EQ(g.config_source, "ruxal-launcher.xml");
}

TEST_F(InspectionTest, TitleOnlyFromANonEmptyCaption) {
  Write("ruxal-launcher.xml", "<script src=\"s.vkx\"><display caption=\"\"/></script>");
  EXPECT_EQ(InspectGame(root_, "").title, "");
  Write("ruxal-launcher.xml", "<script src=\"s.vkx\"/>");
  EXPECT_EQ(InspectGame(root_, "").title, "");  // the configuration's title is the folder's name
}

TEST_F(InspectionTest, NewerEditionMarker) {
  const std::string marker = ".?AVCMScript@Calmeth@@";
  // Across the first 64 KiB boundary: found.
  std::string across(65536 - 10, 'x');
  // The prefix is 65526 bytes long, so 10 bytes of the marker lie before the boundary and 12 after
  // it. A search that handled blocks separately would miss it.
  Write("across.exe", across + marker);
  EXPECT_TRUE(UsesNewerEngineEdition(root_, "across.exe:IDR_PERIAN"));
  // Wholly beyond the first 64 MiB: not found; ending at 64 MiB: found. (Sparse files: the
  // zeros cost no disk.)
  auto at = [this, &marker](const std::string &name, uint64_t offset) {
    // The empty file has to exist before it can be resized. Appending then puts the marker exactly
    // at the offset.
    Write(name, "");
    std::filesystem::resize_file(Path(name), offset);
    std::ofstream(Path(name), std::ios::binary | std::ios::app) << marker;
  };
  at("beyond.exe", 67108864);
  EXPECT_FALSE(UsesNewerEngineEdition(root_, "beyond.exe:IDR_PERIAN"));
  // The marker has 22 bytes, so its last byte sits at 67108863, the final position searched.
  at("edge.exe", 67108864 - 22);
  EXPECT_TRUE(UsesNewerEngineEdition(root_, "edge.exe"));
  // An empty source name and a missing file both answer false and do not throw.
  EXPECT_FALSE(UsesNewerEngineEdition(root_, ""));
  EXPECT_FALSE(UsesNewerEngineEdition(root_, "missing.exe:IDR_PERIAN"));

  // The marker stands in an XML comment, so the launch document's raw bytes are searched as well
  // as executables.
  Write("hemlor.xml", "<script src=\"s.vkx\"/><!-- " + marker + " -->");
  try {
    InspectGame(root_, "hemlor.xml");
    FAIL();
  } catch (const ConfigError &e) {
    EXPECT_STREQ(e.what(),
                 "This game uses the newer RuxalTez Hemlor engine (Calmeth scripts). Pondrel runs only Lindrel "
                 "(RuxalTez 3 and 4) games.");
  }
}

TEST(Inspection, UnlistableFolderStillReachesDiscovery) {
  try {
    // The folder cannot be listed, but the caller must still get discovery's own message.
    InspectGame("/nonexistent/game", "");
    FAIL();
  } catch (const ConfigError &e) {
    EXPECT_EQ(std::string(e.what()).rfind("Game directory does not exist: /nonexistent/game", 0), 0u);
  }
}

}  // namespace

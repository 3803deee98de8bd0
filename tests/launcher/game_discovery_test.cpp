/*
 * Runs DiscoverGame against folders filled on disk and checks which launch configuration it picks,
 * which warnings it collects and the wording of the ConfigError it throws. Executables are
 * synthetic images whose launch resource holds a short XML text, so the chosen source can be told
 * from config_source or entry_script. The cases cover fixed XML names, explicitly named
 * configurations, the executable scan with its narrowing rules, and the fallback to a script
 * archive. Several tests call DiscoverGame again after adding or removing a file, so the order of
 * those statements is part of the case.
 */
#include "launcher/game_discovery.h"

#include <gtest/gtest.h>

#include "launcher/config_error.h"
#include "launcher_test_support.h"

using namespace ruxal::launcher;
using namespace launcher_test;

namespace {

// The single text becomes the one launch resource of the image. Cases that need two resources in
// one executable call LaunchResourceTree directly.
std::string Exe(const std::string &doc) { return BuildPe(LaunchResourceTree({doc})); }
// An image without resources reads without an error but offers no configuration, unlike the bare
// "MZ" files below, which produce a read error.
std::string PlainExe() {
  PeOptions none;
  none.has_resources = false;
  return BuildPe(ResNode{}, none);
}

const std::string kDoc = "<script src=\"game.vkx\"/>";

class DiscoveryTest : public GameFolderTest {
 protected:
  // Turns a refusal into its message so that a test can compare text. Just ConfigError is caught:
  // another exception type escapes and fails the test.
  std::string Error(const std::string &config_name = "") {
    try {
      DiscoverGame(root_, config_name);
    } catch (const ConfigError &e) {
      return e.what();
    }
    return "(no error)";
  }
};

TEST_F(DiscoveryTest, FixedNamesAreFoundByCase) {
  Write("RUXAL-LAUNCHER.XML", "<script src=\"a.vkx\"/>");
  Write("lindrel.xml", "<script src=\"b.vkx\"/>");
  Write("Game.exe", Exe(kDoc));
  // Three sources compete here. The upper-case spelling still matches, and config_source reports
  // the name as it stands on disk.
  const GameLaunchConfig c = DiscoverGame(root_, "");
  EXPECT_EQ(c.entry_script, "a.vkx");
  EXPECT_EQ(c.config_source, "RUXAL-LAUNCHER.XML");
  std::filesystem::remove(Path("RUXAL-LAUNCHER.XML"));
  // Game.exe would give game.vkx, so "b.vkx" shows that the second fixed name also ranks above an
  // embedded resource.
  EXPECT_EQ(DiscoverGame(root_, "").entry_script, "b.vkx");
}

TEST_F(DiscoveryTest, NamedConfiguration) {
  Write("sub/other.xml", "<script src=\"o.vkx\"/>");
  Write("Game.exe", Exe(kDoc));
  // config_source keeps the last path component and drops "sub/".
  EXPECT_EQ(DiscoverGame(root_, "sub/other.xml").config_source, "other.xml");
  // An absolute path is accepted as long as it lies inside the game folder.
  EXPECT_EQ(DiscoverGame(root_, Path("sub/other.xml")).entry_script, "o.vkx");
  // The name is matched without regard to letter case, but reported as written on disk.
  EXPECT_EQ(DiscoverGame(root_, "game.EXE").config_source, "Game.exe:IDR_PERIAN");
  // The test creates no such file, yet the message is about the escape and not about a failed
  // read: the location is judged first.
  EXPECT_EQ(Error("../x.xml"), "Configuration path escapes the selected game directory: " + Path("../x.xml"));
  // rfind with position 0 is a prefix test, which leaves the rest of the message unpinned.
  EXPECT_EQ(Error("missing.xml").rfind("Cannot read configuration source: ", 0), 0u);
  Write("Plain.exe", PlainExe());
  // An executable without a launch resource is an error when named explicitly; the scan merely
  // passes over it.
  EXPECT_EQ(Error("Plain.exe"), "Executable has no RCDATA/IDR_PERIAN launch configuration: " + Path("Plain.exe"));
  try {
    DiscoverGame(root_ + "/missing", "");
    FAIL();
  } catch (const ConfigError &e) {
    EXPECT_EQ(std::string(e.what()).rfind("Game directory does not exist: " + root_ + "/missing: ", 0), 0u);
  }
}

TEST_F(DiscoveryTest, ExecutableScan) {
  Write("Game.exe", Exe(kDoc));
  Write("readme.txt", "x");
  Write("broken.exe", "MZ not really");
  Write("data.bin", "not an executable");
  const GameLaunchConfig c = DiscoverGame(root_, "");
  EXPECT_EQ(c.config_source, "Game.exe:IDR_PERIAN");
  EXPECT_EQ(c.entry_script, "game.vkx");
  // The one warning belongs to broken.exe. The text file and data.bin leave no trace in the list.
  EXPECT_EQ(c.warnings, std::vector<std::string>{"Truncated PE resource data"});
}

TEST_F(DiscoveryTest, BinExecutablesAndXmlBesideAnExecutable) {
  Write("Game.exe", PlainExe());
  Write("Game.xml", "<lindrel src=\"x.vkx\"/>");
  const GameLaunchConfig c = DiscoverGame(root_, "");
  // Game.xml is not one of the fixed names; it counts because it shares its stem with Game.exe.
  EXPECT_EQ(c.config_source, "Game.xml");
  EXPECT_EQ(c.entry_script, "x.vkx");
  std::filesystem::remove(Path("Game.xml"));
  Write("game.BIN", Exe(kDoc));
  // With the XML gone, an image under a .BIN name is found, while the resource-less Game.exe
  // contributes nothing.
  EXPECT_EQ(DiscoverGame(root_, "").config_source, "game.BIN:IDR_PERIAN");
}

TEST_F(DiscoveryTest, WrapperAndMultipleResources) {
  const std::string wrapper = PlainExe();
  Write("Wrapper.exe", wrapper + Exe(kDoc));
  // The second image starts right where the wrapper ends, so the offset in the source name equals
  // the wrapper's size.
  EXPECT_EQ(DiscoverGame(root_, "").config_source,
            "Wrapper.exe:embedded@" + std::to_string(wrapper.size()) + ":IDR_PERIAN");
  Write("Multi.exe", BuildPe(LaunchResourceTree({"<a/>", "<b/>"})));
  // Wrapper.exe is still in the folder but plays no part, since Multi.exe is named explicitly.
  EXPECT_EQ(Error("Multi.exe"),
            "Executable contains multiple different IDR_PERIAN configurations; provide ruxal-launcher.xml");
}

TEST_F(DiscoveryTest, InstallerOnly) {
  Write("Setup.exe", Exe(kDoc));
  // The resource in Setup.exe is readable, yet an installer standing alone is refused, with its
  // name in the message.
  EXPECT_EQ(Error(), "Only the installer Setup.exe has a launch configuration here. It installs the game; it is not the game.");
}

TEST_F(DiscoveryTest, NothingFound) {
  Write("Game.exe", "MZ");
  EXPECT_EQ(Error(),
            "No launch configuration found. Supply ruxal-launcher.xml, lindrel.xml, or the original Windows EXE "
            "containing IDR_PERIAN alongside game resources. First EXE read error: Truncated PE resource data");
  // Without a broken executable the same message must end before the "First EXE read error"
  // sentence.
  std::filesystem::remove(Path("Game.exe"));
  EXPECT_EQ(Error(),
            "No launch configuration found. Supply ruxal-launcher.xml, lindrel.xml, or the original Windows EXE "
            "containing IDR_PERIAN alongside game resources.");
}

TEST_F(DiscoveryTest, SeveralCandidatesAreListedSorted) {
  Write("B.exe", Exe(kDoc));
  Write("A.exe", Exe(kDoc));
  // B.exe was written first, so the list follows the names and not the order of creation.
  EXPECT_EQ(Error(),
            "Multiple game executables contain launch configurations; select one explicitly or supply "
            "ruxal-launcher.xml: A.exe B.exe");
  // When only auxiliary programs are left, none of them is dropped.
  std::filesystem::remove(Path("A.exe"));
  std::filesystem::remove(Path("B.exe"));
  Write("Patch.exe", Exe(kDoc));
  Write("Update.exe", Exe(kDoc));
  EXPECT_EQ(Error(),
            "Multiple game executables contain launch configurations; select one explicitly or supply "
            "ruxal-launcher.xml: Patch.exe Update.exe");
}

TEST_F(DiscoveryTest, NarrowingFilters) {
  // Auxiliary programs give way.
  Write("Game.exe", Exe(kDoc));
  Write("Config.exe", Exe("<script src=\"config.vkx\"/>"));
  // Config.exe has a usable script of its own; "game.vkx" shows that its name alone put it aside.
  EXPECT_EQ(DiscoverGame(root_, "").entry_script, "game.vkx");
  // A resource without a script source gives way.
  Write("Tool.exe", Exe("<script src=''/>"));
  EXPECT_EQ(DiscoverGame(root_, "").config_source, "Game.exe:IDR_PERIAN");
  // A launch XML beside an executable is preferred.
  Write("Other.exe", PlainExe());
  Write("Other.xml", "<script src=\"other.vkx\"/>");
  // The earlier executables are still present, so Other.xml wins over the resource in Game.exe
  // although Other.exe itself holds none.
  EXPECT_EQ(DiscoverGame(root_, "").config_source, "Other.xml");
}

TEST_F(DiscoveryTest, AcceleratorNarrowing) {
  // The library name is appended as plain bytes behind the image. It has no effect until an
  // accelerator file lies in the folder.
  Write("One.exe", Exe(kDoc) + "uses ACCELERATOR.DLL");
  Write("Two.exe", Exe(kDoc));
  EXPECT_EQ(Error(),
            "Multiple game executables contain launch configurations; select one explicitly or supply "
            "ruxal-launcher.xml: One.exe Two.exe");
  // A linked accelerator file does not count.
  Write("target.bin", "x");
  std::filesystem::create_symlink(Path("target.bin"), Path("linked.acr"));
  EXPECT_EQ(Error().rfind("Multiple game executables", 0), 0u);
  Write("game.acr", "x");
  // A regular .acr file now makes the mention in One.exe decisive, and Two.exe drops out.
  EXPECT_EQ(DiscoverGame(root_, "").config_source, "One.exe:IDR_PERIAN");
}

TEST_F(DiscoveryTest, ResourceFailuresBecomeWarnings) {
  Write("Game.exe", Exe(kDoc));
  Write("Multi.exe", BuildPe(LaunchResourceTree({"<a/>", "<b/>"})));
  Write("Empty.exe", Exe(std::string(1, ' ')));  // decodes to nothing
  const GameLaunchConfig c = DiscoverGame(root_, "");
  EXPECT_EQ(c.config_source, "Game.exe:IDR_PERIAN");
  // Multi.exe is a candidate (two resources), then narrowed away as declaring no script.
  EXPECT_EQ(c.warnings, std::vector<std::string>{"The IDR_PERIAN launch resource cannot be decoded"});
}

TEST_F(DiscoveryTest, UndecodableResourceIsReportedWhenNothingElseIsFound) {
  Write("Game.exe", Exe(std::string(1, ' ')));
  // The text that is a warning beside a usable game becomes the error itself here, in place of the
  // general "No launch configuration found".
  EXPECT_EQ(Error(), "The IDR_PERIAN launch resource cannot be decoded");
}

TEST_F(DiscoveryTest, ArchiveFallbackCarriesTheScanErrors) {
  Write("script.kva", BuildKva({KvaEntry{"script.vkx", ImageHeader()}}));
  Write("Broken.exe", "MZ");
  const GameLaunchConfig c = DiscoverGame(root_, "");
  EXPECT_EQ(c.config_source, "script.kva:script.vkx (fallback)");
  // ASSERT stops the test here if the count is wrong, which keeps the index below in range.
  ASSERT_EQ(c.warnings.size(), 2u);
  EXPECT_EQ(c.warnings[1], "Truncated PE resource data");
}

TEST_F(DiscoveryTest, At128Executables) {
  // x0 to x127 make 128 files, the largest number still scanned; x128.exe is the 129th and brings
  // the refusal.
  for (int i = 0; i < 128; ++i) Write("x" + std::to_string(i) + ".exe", "MZ");
  EXPECT_EQ(Error().rfind("No launch configuration found.", 0), 0u);
  Write("x128.exe", "MZ");
  EXPECT_EQ(Error(), "Too many executables to discover automatically; provide ruxal-launcher.xml");
}

TEST_F(DiscoveryTest, InstallerNames) {
  EXPECT_TRUE(IsInstallerExecutable("/g/Setup.exe"));
  EXPECT_TRUE(IsInstallerExecutable("UNINS000.EXE"));
  // The stem matches an installer name, but the .bin extension rules it out.
  EXPECT_FALSE(IsInstallerExecutable("setup.bin"));
  EXPECT_FALSE(IsInstallerExecutable("Game.exe"));
}

}  // namespace

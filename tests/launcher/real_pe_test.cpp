// Executables made by a real Windows tool chain (Debian's mingw-w64), checked in under
// tests/fixtures/launcher/ with python3-pefile's reading of each: the launcher's outside oracle.
// tools/make_launcher_fixtures.sh makes them from the sources in src/ beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/config_error.h"
#include "launcher/game_discovery.h"
#include "launcher/pe_resource_reader.h"
#include "launcher_test_support.h"

using namespace ruxal::launcher;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(RUXAL_FIXTURE_DIR) / "launcher";

std::string ReadText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Hex(const std::vector<uint8_t> &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// pefile's lines: the optional-header magic, then the hex of each distinct launch resource.
std::vector<std::string> PefileLines(const std::string &name) {
  std::istringstream text(ReadText(kFixtures / (name + ".pefile.txt")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The optional-header magic read from the image itself.
std::string Magic(const std::string &bytes) {
  const uint32_t e = launcher_test::Get32(bytes, 0x3C);
  const unsigned magic = static_cast<unsigned char>(bytes[e + 24]) | static_cast<unsigned char>(bytes[e + 25]) << 8;
  std::ostringstream out;
  out << "0x" << std::hex << magic;
  return out.str();
}

// Our reader finds exactly the resources pefile finds, in pefile's order, in every executable
// whose own image carries them.
TEST(RealPe, ResourcesMatchPefile) {
  const struct {
    const char *file;
    size_t count;
  } rows[] = {
      {"pe32_one.exe", 1},
      {"pe64_one.exe", 1},
      {"pe64_two_languages.exe", 2},
      {"pe64_coded.exe", 1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.file);
    const std::string bytes = ReadText(kFixtures / row.file);
    ASSERT_FALSE(bytes.empty());
    const std::vector<std::string> pefile = PefileLines(row.file);
    ASSERT_EQ(pefile.size(), row.count + 1);
    EXPECT_EQ(Magic(bytes), pefile[0]);
    std::vector<std::string> found;
    for (const LaunchResource &r : FindLaunchResources(launcher_test::Bytes(bytes))) {
      EXPECT_EQ(r.embedded_offset, 0u);
      found.push_back(Hex(r.bytes));
    }
    EXPECT_EQ(found, std::vector<std::string>(pefile.begin() + 1, pefile.end()));
  }
}

// A wrapper carries the game's executable as data: its resource is found at the payload's
// offset, the same bytes pefile reads from the payload on its own.
TEST(RealPe, WrapperPayloadIsFoundWhereItLies) {
  const std::string wrapper = ReadText(kFixtures / "pe64_wrapper.exe");
  const std::string payload = ReadText(kFixtures / "pe64_one.exe");
  EXPECT_EQ(PefileLines("pe64_wrapper.exe"), std::vector<std::string>{"0x20b"});  // none of its own
  const size_t offset = wrapper.find(payload);
  ASSERT_NE(offset, std::string::npos);
  const std::vector<LaunchResource> found = FindLaunchResources(launcher_test::Bytes(wrapper));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].embedded_offset, offset);
  EXPECT_EQ(Hex(found[0].bytes), PefileLines("pe64_one.exe")[1]);
}

class RealPeGameTest : public launcher_test::GameFolderTest {
 protected:
  // The game folder holds one fixture as Game.exe; discovery's answer or its error text.
  std::string Discover(const std::string &fixture, GameLaunchConfig *config = nullptr) {
    fs::copy_file(kFixtures / fixture, Path("Game.exe"), fs::copy_options::overwrite_existing);
    try {
      const GameLaunchConfig c = DiscoverGame(root_, "");
      if (config != nullptr) *config = c;
      return c.config_source;
    } catch (const ConfigError &e) {
      return e.what();
    }
  }
};

TEST_F(RealPeGameTest, DiscoveryReadsEachExecutable) {
  const size_t wrapperOffset = ReadText(kFixtures / "pe64_wrapper.exe").find(ReadText(kFixtures / "pe64_one.exe"));
  const struct {
    const char *file;
    std::string source;  // config_source, or the error text
    const char *title;
    const char *entry;
  } rows[] = {
      {"pe32_one.exe", "Game.exe:IDR_PERIAN", "Real", "game.vkx"},
      {"pe64_one.exe", "Game.exe:IDR_PERIAN", "Real", "game.vkx"},
      {"pe64_coded.exe", "Game.exe:IDR_PERIAN", "Coded", "coded.vkx"},
      {"pe64_wrapper.exe", "Game.exe:embedded@" + std::to_string(wrapperOffset) + ":IDR_PERIAN", "Real", "game.vkx"},
      {"pe64_two_languages.exe",
       "Executable contains multiple different IDR_PERIAN configurations; provide ruxal-launcher.xml", "", ""},
      {"pe64_damaged.exe",
       "No launch configuration found. Supply ruxal-launcher.xml, lindrel.xml, or the original Windows EXE "
       "containing IDR_PERIAN alongside game resources. First EXE read error: Truncated PE resource data",
       "", ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.file);
    GameLaunchConfig config;
    EXPECT_EQ(Discover(row.file, &config), row.source);
    if (row.title[0] == 0) continue;
    EXPECT_EQ(config.title, row.title);
    EXPECT_EQ(config.entry_script, row.entry);
  }
}

}  // namespace

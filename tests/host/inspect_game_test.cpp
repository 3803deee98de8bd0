// pdruxal_inspect_game: the JSON document, the buffer rules and the per-thread failure text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/include/pdruxal.h"

namespace fs = std::filesystem;

namespace {

class InspectGameTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ruxal_inspect_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = fs::canonical(tmpl).string();
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string &name, const std::string &bytes) {
    std::ofstream(fs::path(root_) / name, std::ios::binary) << bytes;
  }
  std::string root_;
};

TEST_F(InspectGameTest, WritesTheDocument) {
  Write("ruxal-launcher.xml",
        "<script src=\"game.vkx\" id=\"my-game\" profile=\"p\"><display caption=\"T \\ &quot;x&quot;\"/>"
        "<cursor/></script>");
  Write("b.kva", "x");
  Write("Game.exe", "x");
  const std::string expected =
      "{\"title\":\"T \\\\ \\\"x\\\"\",\"game_id\":\"my-game\",\"entry_script\":\"game.vkx\","
      "\"config_source\":\"ruxal-launcher.xml\",\"compatibility_profile\":\"p\",\"archives\":[\"b.kva\"],"
      "\"executables\":[\"Game.exe\"],\"warnings\":[\"Launch configuration <cursor> ignored; Pondrel shows its "
      "own pointer\"]}";
  std::string buffer(expected.size() + 1, '#');
  EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), nullptr, buffer.data(), buffer.size()), 1);
  EXPECT_EQ(std::string(buffer.c_str()), expected);
  EXPECT_STREQ(pdruxal_error(nullptr), "");
  // One byte short, or no buffer: -2 and nothing copied.
  std::string small(expected.size(), '#');
  EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), "", small.data(), small.size()), -2);
  EXPECT_EQ(small, std::string(expected.size(), '#'));
  EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), "", nullptr, 0), -2);
  EXPECT_STREQ(pdruxal_error(nullptr), "");
}

TEST_F(InspectGameTest, FailureTextBelongsToTheCallingThread) {
  char buffer[512];
  EXPECT_EQ(pdruxal_inspect_game(nullptr, nullptr, buffer, sizeof buffer), -1);
  EXPECT_STREQ(pdruxal_error(nullptr), "game_root is required");
  std::string other;
  std::thread([&] {
    other = pdruxal_error(nullptr);
    EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), nullptr, buffer, sizeof buffer), -1);
    EXPECT_STREQ(pdruxal_error(nullptr),
                 "No launch configuration found. Supply ruxal-launcher.xml, lindrel.xml, or the original Windows "
                 "EXE containing IDR_PERIAN alongside game resources.");
  }).join();
  EXPECT_EQ(other, "");
  EXPECT_STREQ(pdruxal_error(nullptr), "game_root is required");
  // A new inspection empties the text first.
  Write("lindrel.xml", "<script src=\"a.vkx\"/>");
  EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), nullptr, buffer, sizeof buffer), 1);
  EXPECT_STREQ(pdruxal_error(nullptr), "");
}

}  // namespace

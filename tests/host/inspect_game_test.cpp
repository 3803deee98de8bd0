// pdruxal_inspect_game: the JSON document, the buffer rules and the per-thread failure text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/include/pd_android_engine_plugin.h"
#include "host/include/pdruxal.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty game folder of its own, so a launch file is found only when the test
// has written one.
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
  // The caption passes through two encodings: the XML entity &quot; becomes a plain quote, then
  // the JSON writer escapes both that quote and the backslash, which XML leaves alone.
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
  // The extra byte is for the terminator. The filler is not zero, so the comparison through
  // c_str() holds only if the call wrote the terminator itself.
  std::string buffer(expected.size() + 1, '#');
  EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), nullptr, buffer.data(), buffer.size()), 1);
  EXPECT_EQ(std::string(buffer.c_str()), expected);
  EXPECT_STREQ(pdruxal_error(nullptr), "");
  // One byte short, or no buffer: -2 and nothing copied.
  std::string small(expected.size(), '#');
  // The buffer has room for the text but not for its terminator, which already counts as too
  // small. An empty config name is accepted here like the null one above.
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
    // Read before this thread makes a call of its own: it must find an empty text, not the failure
    // of the thread that started it.
    other = pdruxal_error(nullptr);
    EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), nullptr, buffer, sizeof buffer), -1);
    EXPECT_STREQ(pdruxal_error(nullptr),
                 "No launch configuration found. Supply ruxal-launcher.xml, lindrel.xml, or the original Windows "
                 "EXE containing IDR_PERIAN alongside game resources.");
  }).join();
  EXPECT_EQ(other, "");
  // The other thread has failed with a different text in between, and this thread's own is
  // unchanged.
  EXPECT_STREQ(pdruxal_error(nullptr), "game_root is required");
  // A new inspection empties the text first.
  Write("lindrel.xml", "<script src=\"a.vkx\"/>");
  EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), nullptr, buffer, sizeof buffer), 1);
  EXPECT_STREQ(pdruxal_error(nullptr), "");
}

// The plug-in's inspect slot answers exactly as the C call, with the name taken from "config_name".
TEST_F(InspectGameTest, PluginSlotMatchesTheCCall) {
  Write("lindrel.xml", "<script src=\"auto.vkx\"/>");
  Write("other.xml", "<script src=\"named.vkx\"/>");
  const auto inspect = pd_android_engine_plugin_v1()->inspect_game;
  const auto direct = [&](const char *name) {
    char buffer[2048];
    EXPECT_EQ(pdruxal_inspect_game(root_.c_str(), name, buffer, sizeof buffer), 1);
    return std::string(buffer);
  };
  // Null, empty options, an empty name and options without the key all mean the default choice;
  // the last row also has spaces around the key and the colon.
  struct Row {
    const char *options;
    const char *name;  // what the C call must be given for the same answer
  } rows[] = {
      {nullptr, nullptr},
      {"", nullptr},
      {"{\"config_name\":\"\"}", nullptr},
      {"{\"fps\":1}", nullptr},
      {"{ \"config_name\" : \"other.xml\" }", "other.xml"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.options ? row.options : "(null)");
    char buffer[2048];
    ASSERT_EQ(inspect(root_.c_str(), row.options, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), direct(row.name));
  }
  // The two launch files must give different documents, otherwise the rows above would match even
  // if the slot ignored the name.
  EXPECT_NE(direct(nullptr), direct("other.xml"));
  // Buffer and failure results pass through unchanged.
  char small[4];
  EXPECT_EQ(inspect(root_.c_str(), nullptr, small, sizeof small), -2);
  // The four-byte buffer is too small here as well, yet the result is -1: a failed inspection is
  // reported ahead of the buffer size.
  EXPECT_EQ(inspect(root_.c_str(), "{\"config_name\":\"missing.xml\"}", small, sizeof small), -1);
  EXPECT_EQ(inspect(nullptr, nullptr, small, sizeof small), -1);
  EXPECT_STREQ(pdruxal_error(nullptr), "game_root is required");
}

}  // namespace

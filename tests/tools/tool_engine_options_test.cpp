// The options the script tools share: taken out of the command line wherever the tool allows
// them, each with its value, the tool's own options and the program's words left in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/engine_setup/tool_engine_options.h"

namespace {

using Words = std::vector<std::string>;

struct Row {
  const char *name;
  Words words;
  bool untilOperand;
  Words left;
  RuxalTools::ToolEngineOptions expected;
  bool help;
};

RuxalTools::ToolEngineOptions With(const char *save, const char *fonts, const char *out, int64_t frames,
                                   int64_t timeMs, bool trace) {
  RuxalTools::ToolEngineOptions options;
  options.saveFolder = save;
  options.fontFolder = fonts;
  options.outFolder = out;
  options.frames = frames;
  options.timeMs = timeMs;
  options.trace = trace;
  return options;
}

TEST(ToolEngineOptions, TakenWhereTheToolAllowsThem) {
  const Row rows[] = {
      {"every option before the file",
       {"--save", "s", "--font-dir", "f", "--out", "o", "--frames", "5", "--time-ms", "300", "--trace", "p.cm", "x"},
       true, {"p.cm", "x"}, With("s", "f", "o", 5, 300, true), false},
      // The program's own words after its file are its own, options or not.
      {"after the file", {"p.cm", "--frames", "2"}, true, {"p.cm", "--frames", "2"}, With("", "", "", -1, -1, false), false},
      {"help", {"--help", "p.cm"}, true, {"p.cm"}, With("", "", "", -1, -1, false), true},
      // Anywhere for a tool that takes its file first; its own option keeps its value.
      {"anywhere", {"m.xmlngl", "--click", "--trace", "--sorvath", "--time-ms", "9"}, false,
       {"m.xmlngl", "--click", "--trace", "--sorvath"}, With("", "", "", -1, 9, false), false},
  };
  for (const Row &row : rows) {
    Words words = row.words;
    RuxalTools::ToolEngineOptions options;
    bool help = false;
    std::string error;
    ASSERT_TRUE(RuxalTools::TakeToolEngineOptions(words, row.untilOperand, {"--click"}, options, help, error))
        << row.name << ": " << error;
    EXPECT_EQ(words, row.left) << row.name;
    EXPECT_EQ(options.saveFolder, row.expected.saveFolder) << row.name;
    EXPECT_EQ(options.fontFolder, row.expected.fontFolder) << row.name;
    EXPECT_EQ(options.outFolder, row.expected.outFolder) << row.name;
    EXPECT_EQ(options.frames, row.expected.frames) << row.name;
    EXPECT_EQ(options.timeMs, row.expected.timeMs) << row.name;
    EXPECT_EQ(options.trace, row.expected.trace) << row.name;
    EXPECT_EQ(help, row.help) << row.name;
  }
}

TEST(ToolEngineOptions, AValueMissingOrMalformedIsRefused) {
  const struct {
    Words words;
    const char *error;
  } rows[] = {
      {{"--frames"}, "--frames takes a whole number of at least 0"},
      {{"--time-ms", "-5", "p.cm"}, "--time-ms takes a whole number of at least 0"},
      {{"--frames", "1234567890123", "p.cm"}, "--frames takes a whole number of at least 0"},
      {{"--save", "", "p.cm"}, "--save takes a folder"},
      {{"--out"}, "--out takes a folder"},
  };
  for (const auto &row : rows) {
    Words words = row.words;
    RuxalTools::ToolEngineOptions options;
    bool help = false;
    std::string error;
    EXPECT_FALSE(RuxalTools::TakeToolEngineOptions(words, true, {}, options, help, error)) << row.error;
    EXPECT_EQ(error, row.error);
  }
}

}  // namespace

// Source files whose bytes are not text: the runner refuses them with the line of the first bad
// byte and exit code 1, never aborting and never running a program cut short.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "vm/program_run.h"

namespace {

using rxs2program::Joined;

TEST(RxsSourceBytes, TheRunnerRefusesBytesThatAreNotText) {
  struct Row {
    const char *name;
    std::string bytes;
    int code;
    const char *err;  // after the file name
  } rows[] = {
      {"a lone 0xFF", "\xff", 1, "(1): Cannot convert given narrow string to wide string"},
      {"a sequence cut short on line 3", "var a = 1;\nvar b = 2;\nvar s = \"\xe3\x81\";\n", 1,
       "(3): Cannot convert given narrow string to wide string"},
      {"an overlong slash", "var a = \xc0\xaf;", 1, "(1): Cannot convert given narrow string to wide string"},
      {"half a surrogate pair", "var s = \"\xed\xa0\x80\";", 1,
       "(1): Cannot convert given narrow string to wide string"},
      {"a continuation byte alone", "\n\x80", 1, "(2): Cannot convert given narrow string to wide string"},
      // The program after the NUL would fail: run short, it would end with 0.
      {"a NUL between statements", std::string("var a = 1;\n\0 throw a;", 22), 1, "(2): Invalid character '\\0'"},
      {"a NUL in a string", std::string("var s = \"a\0b\";", 14), 1, "(1): Invalid character '\\0'"},
      {"UTF-8 text", "var s = '\xc3\xa9\xe3\x81\x82'; if (s.length != 2) throw s;", 0, ""},
  };
  for (const Row &row : rows) {
    const std::string path = ::testing::TempDir() + "rxs2_source_bytes.rxs";
    std::ofstream(path, std::ios::binary) << row.bytes;
    std::vector<std::string> err;
    RXS::tRxs2RunOptions options;
    options.Err = [&](const std::string &s) { err.push_back(s); };
    options.Out = [](const std::string &) {};
    EXPECT_EQ(RXS::RunRxs2Program({path}, options), row.code) << row.name << ": " << Joined(err);
    EXPECT_EQ(Joined(err), *row.err ? path + row.err : "") << row.name;
  }
}

// A host that hands the runner UTF-16 text gets the same answer for a NUL in it.
TEST(RxsSourceBytes, ANulInGivenTextIsRefused) {
  std::vector<std::string> err;
  RXS::tRxs2RunOptions options;
  options.Err = [&](const std::string &s) { err.push_back(s); };
  EXPECT_EQ(RXS::RunRxs2Source("given", std::u16string(u"var a = 1;\n\n\0 throw a;", 23), -1, options), 1);
  EXPECT_EQ(Joined(err), "given(3): Invalid character '\\0'");
}

}  // namespace

// A machine's heap total in whole programs: arrays, texts and objects charge it, a refusal is
// the language's OutOfMemoryException where the script stands, and what goes gives its bytes
// back.
#include <gtest/gtest.h>

#include <string>

#include "sorvath/objects/sorvath_limits.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

class SorvathHeapTotal : public ::testing::Test {
 protected:
  void SetUp() override {
    Sorvath::SorvathLimits limits;
    limits.maxHeapBytes = uint64_t{8} << 20;
    Sorvath::SetSorvathLimits(limits);
  }
  void TearDown() override { Sorvath::SetSorvathLimits({}); }
};

TEST_F(SorvathHeapTotal, GrowingPastTheTotalRaisesAndWhatWentIsGivenBack) {
  struct Row {
    const char *name;
    const char *fill;  // grows `keep` without end
  } rows[] = {
      {"arrays of texts", "Array a = []; for (long i = 0; i < 1000; i++) a.add(\"x\" + i); keep.add(a);"},
      {"long texts", "String s = \"abcdefgh\"; for (int i = 0; i < 14; i++) s = s + s; keep.add(s);"},
      {"objects", "keep.add(new Cell());"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = std::string("class Cell { public long v; public String name = \"n\"; }\n") +
                             "Array keep = [];\nboolean caught = false;\n"
                             "try { for (;;) { " + row.fill + " } } catch (Exception e) { caught = true; }\n"
                             "if (!caught) throw \"not caught\";\n"
                             "keep = [];\n"
                             "for (int round = 0; round < 3; round++) { Array again = [];"
                             " for (long i = 0; i < 20000; i++) again.add(\"y\" + i); }\n";
    const auto ran = RunScript(text);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  }
}

TEST_F(SorvathHeapTotal, AnUncaughtRefusalNamesTheScriptsLine) {
  const auto ran = RunScript("Array keep = [];\nfor (;;) {\n  keep.add(\"text \" + keep.length());\n}\n");
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_NE(ran.AllErrors().find("script.sv:3: OutOfMemoryException: メモリが不足しています\n"), std::string::npos)
      << ran.AllErrors();
}

}  // namespace

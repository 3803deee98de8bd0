// A machine's heap total in whole programs: arrays, texts and objects charge it, a refusal is
// the language's OutOfMemoryException where the script stands, and what goes gives its bytes
// back.
#include <gtest/gtest.h>

#include <string>

#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/sorvath_limits.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

class SorvathHeapTotal : public ::testing::Test {
 protected:
  // Each run on a machine of a small total (the runner puts the limits back after each run).
  static SorvathTest::ScriptRun Run(const std::string &text) {
    Sorvath::SorvathLimits limits;
    limits.maxHeapBytes = uint64_t{4} << 20;
    Sorvath::SetSorvathLimits(limits);
    return RunScript(text);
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
      {"split texts", "keep.add((\"red \" + keep.length() + \" blue green\") / \" \");"},
      {"objects", "keep.add(new Cell());"},
      {"plain objects", "keep.add(new Plain());"},
      // A refusal while a member is copied is raised once: the handler still catches it.
      {"objects holding containers", "keep.add(new Deep());"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = std::string("class Cell { public long v; public String name = \"n\"; }\nclass Plain { public long v; }\n"
                                                 "class Deep { public Array a = [1, [2]]; public Map m = {\"k\": [3]}; }\n") +
                             "Array keep = [];\nboolean caught = false;\n"
                             "try { for (;;) { " + row.fill + " } } catch (Exception e) { caught = true; }\n"
                             "if (!caught) throw \"not caught\";\n"
                             "keep = [];\n"
                             "for (int round = 0; round < 3; round++) { Array again = [];"
                             " for (long i = 0; i < 5000; i++) again.add(\"y\" + i); }\n";
    const auto ran = Run(text);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  }
}

// An object made by new is charged its own size besides its members': no more of them fit in
// the total than of their bare size.
TEST_F(SorvathHeapTotal, AnObjectIsChargedItsOwnSizeBesidesItsMembers) {
  const std::string size = std::to_string(sizeof(Sorvath::LGenericObj));
  const auto ran = Run("class Plain { public long v; }\nArray keep = [];\nlong made = 0;\n"
                       "try { for (;;) { keep.add(new Plain()); made++; } } catch (Exception e) { }\n"
                       "if (made < 1000 || made * " + size + " > 4194304) throw \"made \" + made;\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
}

TEST_F(SorvathHeapTotal, AnUncaughtRefusalNamesTheScriptsLine) {
  const auto ran = Run("Array keep = [];\nfor (;;) {\n  keep.add(\"text \" + keep.length());\n}\n");
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_NE(ran.AllErrors().find("script.sv:3: OutOfMemoryException: メモリが不足しています\n"), std::string::npos)
      << ran.AllErrors();
}

// Cycles made in a loop are freed as the heap grows: the total stays within a limit that the
// cycles alone would pass many times over.
TEST_F(SorvathHeapTotal, CyclesMadeInALoopAreFreedAsTheyGo) {
  struct Row {
    const char *name;
    const char *turn;
  } rows[] = {
      {"an array holding itself", "Array a = []; a.add(a);"},
      {"two arrays holding each other", "Array a = []; Array b = [a]; a.add(b);"},
      {"a map holding itself", "Map m = {}; m[\"self\"] = m;"},
      {"objects holding each other", "Node n = new Node(); n.next = new Node(); n.next.next = n;"},
      {"objects with data holding each other", "Pair p = new Pair(); p.next = new Pair(); p.next.next = p;"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = Run(std::string("class Node { public Node next; }\nclass Pair { public long v = 1; public Pair next; }\n") +
                               "for (long i = 0; i < 100000; i++) { " + row.turn + " }\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  }
  // What outside holders keep stays whole.
  const auto kept = Run(
      "Array keep = [];\n"
      "for (long i = 0; i < 100000; i++) { Array a = []; a.add(a); if (i % 1000 == 0) keep.add(a); }\n"
      "if (keep.length() != 100) throw \"count\";\n"
      "for (long k = 0; k < 100; k++) { Array a = (Array) keep[k]; if (a.length() != 1 || a[0] !== a) throw \"kept \" + k; }\n");
  EXPECT_EQ(kept.exitCode, 0) << kept.AllErrors();
}

}  // namespace

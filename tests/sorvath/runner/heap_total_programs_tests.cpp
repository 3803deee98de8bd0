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

// An object made by new is charged its own size besides its members' (a member object's slot
// among them): no more of them fit in the total than of their bare size, with or without data.
TEST_F(SorvathHeapTotal, AnObjectIsChargedItsOwnSizeBesidesItsMembers) {
  struct Row {
    const char *name;
    const char *make;
    uint64_t bytes;  // the least an object takes
  } rows[] = {
      {"data only", "new Plain()", sizeof(Sorvath::LGenericObj)},
      {"object members only", "new Links()", sizeof(Sorvath::LGenericObj) + 2 * sizeof(void *)},
      {"both", "new Mixed()", sizeof(Sorvath::LGenericObj) + sizeof(void *)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = Run(std::string("class Plain { public long v; }\nclass Links { public Links next; public Object item; }\n"
                                     "class Mixed { public long v; public Mixed next; }\n"
                                     "Array keep = [];\nlong made = 0;\nboolean caught = false;\n"
                                     "try { for (long i = 0; i < 1000000; i++) { keep.add(") + row.make +
                         "); made++; } } catch (Exception e) { caught = true; }\n"
                         "if (!caught || made < 1000 || made * " + std::to_string(row.bytes) +
                         " > 4194304) throw \"made \" + made;\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  }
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

// However the total fills, the handler receives the refusal itself: a copy of a constant (a
// literal, a split of literal texts), a number's text or a native's result never takes the
// caught exception's place. Each fill at the top level and in a function.
TEST_F(SorvathHeapTotal, TheHandlerReceivesTheRefusalHoweverTheTotalFills) {
  struct Row {
    const char *name;
    const char *fill;  // one step of a loop without end, growing `keep`
  } rows[] = {
      {"split of literal texts", "keep.add(\"a b c\" / \" \");"},
      {"split of literal texts by two units", "keep.add(\"a--b--c\" / \"--\");"},
      {"split of arguments", "keep.add(cut(\"a b c\", \" \"));"},
      {"array literal", "keep.add([1, 2, 3]);"},
      {"array literal of values", "keep.add([n, n + 1]);"},
      {"nested literal", "keep.add([[1], {\"k\": [2]}]);"},
      {"map literal", "keep.add({\"k\": 1});"},
      {"map store", "Map m = {}; m[\"k\"] = \"v\"; keep.add(m);"},
      {"array growth", "keep.add(null);"},
      {"join", "keep.add(\"text \" + n); n++;"},
      {"part of a text", "keep.add(long8.middle(1, 200));"},
      {"number's text", "keep.add((String) n); n++;"},
      {"object", "keep.add(new Cell());"},
      {"object holding containers", "keep.add(new Deep());"},
      {"copy by :=", "Array c = []; c := src; keep.add(c);"},
      {"map copy by :=", "Map c = {}; c := srcMap; keep.add(c);"},
      // Changes to an array that only the frame the refusal leaves holds: the change still
      // has to finish after that frame went.
      // The array is a value of the expression only: the refused copy of the element (a number
      // made a String) must not go into it once the raise let go of it.
      {"fresh typed array by += of a copied element", "Link l = new Link(); l.next = chain; chain = l; freshTexts() += boxed;"},
      {"typed array grown by +=", "appendText();"},
      {"array grown by index", "storePastTheEnd();"},
      {"array grown by insert", "insertBeforeTheLast();"},
  };
  const std::string declarations =
      "class Cell { public long v; }\n"
      "class Deep { public Array a = [1, [2]]; public Map m = {\"k\": [3]}; }\n"
      "Array cut(String t, String d) { return t / d; }\n"
      "class Link { public Link next; }\nLink chain = null;\n"
      "Array freshTexts() { return new String[](); }\nObject boxed = new Integer(1234567890123456);\n"
      "void appendText() { String[] t = new String[](); for (;;) t += \"a\"; }\n"
      "void storePastTheEnd() { Array a = []; for (;;) a[a.length()] = null; }\n"
      "void insertBeforeTheLast() { Array a = []; for (long i = 0;; i++) a.insert(i - 1, null); }\n"
      "Array keep = [];\nArray src = [1, \"two\", [3]];\nMap srcMap = {\"a\": [1], \"b\": \"two\"};\nlong n = 0;\n"
      "String long8 = \"abcdefgh\";\nfor (int i = 0; i < 6; i++) long8 = long8 + long8;\n";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The handler lets go of what was kept before it makes anything.
    const std::string body = std::string("try { for (;;) { ") + row.fill + " } } catch (Exception e) { keep = null; chain = null;"
                             " Console.print(e.getClass().getName() + \": \" + e.toString() + \"\\n\"); }";
    for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(declarations, body)) {
      const auto ran = Run(program);
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, "OutOfMemoryException: メモリが不足しています\n") << program;
    }
  }
}

// A change the total refuses is undone: the container holds what it held before it.
TEST_F(SorvathHeapTotal, ARefusedChangeLeavesTheContainerAsItWas) {
  struct Row {
    const char *name;
    const char *change;  // one step of a loop without end
    const char *count;   // the container's count, done steps having succeeded
    int perStep;
  } rows[] = {
      {"add", "keep.add(null);", "keep.length()", 1},
      {"append by +=", "keep += null;", "keep.length()", 1},
      {"insert before the last", "keep.insert(done - 1, null);", "keep.length()", 1},
      {"merge", "keep.merge(keep.length(), pair);", "keep.length()", 2},
      {"store past the end", "keep[keep.length()] = null;", "keep.length()", 1},
      {"typed append of a number made a String", "untyped += boxed;", "typed.length()", 1},
      {"map store by a new name", "names[\"k\" + done] = null;", "names.size()", 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = Run(std::string("Array keep = [];\nMap names = {};\nArray pair = [\"a\", null];\n"
                                     "String[] typed = new String[]();\nArray untyped = typed;\nObject boxed = new Integer(1234567890123456);\n"
                                     "long done = 0;\nboolean full = false;\n"
                                     "try { for (;;) { ") + row.change + " done++; } } catch (Exception e) { full = true; }\n"
                         "long count = " + row.count + ";\n"
                         "keep = null; names = null; typed = null; untyped = null;\n"
                         "if (!full || count != done * " + std::to_string(row.perStep) + ") Console.print(\"count \" + count + \" after \" + done + \"\\n\");\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "");
  }
}

// A copy by := that the total refuses is made aside and never put in place: the handler sees
// the refusal, and the left keeps what it held.
TEST_F(SorvathHeapTotal, ARefusedCopyByAssignmentKeepsTheLeftsValue) {
  struct Row {
    const char *name;
    const char *assign;
    const char *left;  // the left's count and first entry, as text
  } rows[] = {
      {"array of arrays", "list := bigList;", "list.length() + \" \" + list[0]"},
      {"map of arrays", "names := bigNames;", "names.size() + \" \" + names.keyAt(0) + \"=\" + names[\"old\"]"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = Run(std::string("class Cell { public long v; }\n"
                                     "Array bigList = []; Map bigNames = {};\n"
                                     "for (long i = 0; i < 3000; i++) { bigList.add([i]); bigNames[\"name \" + i] = [i]; }\n"
                                     "Array list = [\"old\"]; Map names = {\"old\": \"kept\"};\n"
                                     "Array keep = []; String caught = \"none\";\n"
                                     "try { for (;;) keep.add(new Cell()); } catch (Exception full) {\n"
                                     "  try { ") + row.assign + " } catch (Exception e) { keep = null; caught = e.getClass().getName(); }\n"
                         "}\n"
                         "keep = null;\n"
                         "Console.print(caught + \" \" + " + row.left + " + \"\\n\");\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, std::string("OutOfMemoryException 1 ") + (row.name[0] == 'a' ? "old" : "old=kept") + "\n");
  }
}

// With the total still full, an exception the machine throws (its object made past the total,
// its class made on first use there) reaches the handler around it, every time.
TEST_F(SorvathHeapTotal, AnExceptionRaisedInAFullTotalReachesItsHandler) {
  struct Row {
    const char *name;
    const char *raise;
    const char *caught;
  } rows[] = {
      {"null pointer", "none.length();", "NullPointerException: null ポインタを参照しています"},
      {"division by zero", "long q = 5 / zero;", "ArithmeticException: ゼロで除算しています"},
      {"pointer past its buffer", "p[5] = 1;", "PointerOutOfBoundsException: ポインタが有効なバッファの範囲外です"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = Run(std::string("class Cell { public long v; }\n"
                                     "Array keep = [];\nString none = null;\nlong zero = 0;\nint* p = new int[2];\n"
                                     "Object caught = null;\nlong times = 0;\n"
                                     "try { for (;;) keep.add(new Cell()); } catch (Exception full) {\n"
                                     "  for (int i = 0; i < 3; i++) { try { ") +
                         row.raise + " } catch (Exception e) { caught = e; times++; } }\n"
                                     "}\n"
                                     "keep = null;\n"
                                     "Console.print(\"\" + times + \" \" + caught.getClass().getName() + \": \" + caught.toString() + \"\\n\");\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, std::string("3 ") + row.caught + "\n");
  }
}

}  // namespace

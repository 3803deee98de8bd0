// Element reads of plain Arrays and Maps done in place (the pop and push of the read's word
// without the general read) against what the general read gives: whole programs, each run in a
// function and at the top level, printing the values read and the finalisers' totals, so that a
// container read in place that should have been let go of (a returned Array), a read of an
// object that is no plain container (a String's character) or a key that is no String (an
// Integer, read by its text) shows in what the program prints.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::InAFunctionAndAtTheTopLevel;
using SorvathTest::RunScript;

constexpr const char *kFinalised =
    "long gone = 0;\n"
    "class F { public long v; public F(long k) { v = k; } public void finalize() { gone += v; }"
    " public long twice() { return v * 2; } }\n"
    "Array make(long k) { return [new F(k), new F(k + 10)]; }\n"
    "long readB(Map m) { long s = 0; for (long i = 0; i < 2; i++) s += ((F) m[\"b\"]).v; return s; }\n"
    "Array ga = [new F(1), null, new F(3)];\n"
    "long gi = 2;\n"
    "class Box { public Array items; public Box(Array a) { items = a; }"
    " public long sum() { long s = 0; for (long i = 0; i < items.length(); i++) { F e = (F) items[i];"
    " if (e != null) s += e.v; } return s; } }\n";

TEST(PlainElementReads, GiveWhatTheGeneralReadGives) {
  const struct {
    const char *name;
    const char *body;
    const char *printed;
  } cases[] = {
      // Elements by index: counted objects, a null element, one past the end, a String; a
      // returned Array read at once and let go of by the read's pop (its finalisers' total).
      {"array elements",
       "Array a = [new F(1), new F(2), null, \"x\"]; long s = 0;"
       " for (long i = 0; i < 6; i++) { F e = (F) a[i % 2]; s += e.v; }"
       " Object n = a[2]; if (n == null) s += 100;"
       " Object past = a[10]; if (past == null) s += 1000;"
       " String x = (String) a[3];"
       " for (long i = 0; i < 4; i++) s += ((F) make(i)[1]).v * 10000;"
       " long before = gone; a = null;"
       " Console.print(\"\" + s + \":\" + x + \":\" + before + \":\" + gone + \"\\n\");",
       "461109:x:36:39\n"},
      // Reads that leave their container and index where they are (a global or a local Array by
      // a global, a local or a sum, a member Array in a method, a String, a Map by its index):
      // nulls, past the end, below zero, and an element whose last holder is the local it was
      // read into (the finalisers' totals before and after it goes).
      {"reads that keep their operands",
       "Array a = [new F(5), new F(6)]; long s = 0; long j = 1;"
       " for (long i = 0; i < 4; i++) { F e = (F) ga[gi]; s += e.v; F d = (F) a[j]; s += d.v * 10;"
       " Object n = ga[1]; if (n == null) s += 100; Object past = a[i + 1]; if (past == null) s += 1000;"
       " Object neg = a[j - 2]; if (neg == null) s += 10000; }"
       " Box b = new Box(a); s += b.sum() * 100000; String t = \"xyz\"; Object c = t[j];"
       " Map m = {}; m[\"p\"] = new F(7); F byIndex = (F) m[j - 1]; F keep = (F) a[0];"
       " long before = gone; a = null; b = null; long mid = gone; keep = null;"
       " Console.print(\"\" + s + \":\" + c + \":\" + byIndex.v + \":\" + before + \":\" + mid + \":\" + gone + \"\\n\");",
       "1143652:121:7:0:6:11\n"},
      // Objects of an Array whose members are stored through the element read (the read keeps
      // the Array and the index beneath it) and whose methods are called on the element.
      {"members through elements",
       "Array all = [new F(1), new F(2), new F(3)]; long s = 0;"
       " for (long r = 0; r < 3; r++) for (long i = 0; i < 3; i++) {"
       " ((F) all[i]).v += i; s += ((F) all[i]).twice(); }"
       " long before = gone; all = null;"
       " Console.print(\"\" + s + \":\" + before + \":\" + gone + \"\\n\");",
       "72:0:15\n"},
      // A Map by a String key (one above U+FFFF among them), by an Integer key read by its
      // text, by an index, by a key it lacks, by a literal key that the read's pop lets go of
      // (a pop left undone releases the element in its place later); a String's character by
      // its index.
      {"map keys and string characters",
       "Map m = {}; m[\"a\"] = new F(10); m[\"b\"] = new F(20); m[\"\\U0001D11E\"] = new F(40);"
       " m[\"0\"] = new F(80); long s = 0; String k = \"a\";"
       " for (long i = 0; i < 3; i++) { F got = (F) m[k]; s += got.v; }"
       " String clef = \"\\U0001D11E\"; s += ((F) m[clef]).v;"
       " Object ik = new Integer(0); F byText = (F) m[ik]; if (byText != null) s += byText.v * 10;"
       " s += ((F) m[1]).v * 100;"
       " String none = \"zz\"; if (m[none] == null) s += 7;"
       " s += readB(m) * 1000;"
       " String str = \"abc\"; Object c = str[1];"
       " long before = gone; m = null;"
       " Console.print(\"\" + s + \":\" + c + \":\" + before + \":\" + gone + \"\\n\");",
       "42877:98:0:70\n"},
      // A Map read and stored by a key that is no String (a buffer, named by its text as it is
      // at each access) and read back by the same text as a String.
      {"buffer keys",
       "Map m = {}; StringBuf kb = new StringBuf(); kb += \"k\"; m[kb] = new F(3);"
       " kb += \"\U0001D11E\"; m[kb] = new F(4); m[kb] = new F(5);"
       " F a = (F) m[\"k\"]; F b = (F) m[kb]; F c = (F) m[\"k\U0001D11E\"];"
       " Console.print(\"\" + a.v + \":\" + b.v + \":\" + c.v + \":\" + m.size() + \"\\n\");",
       "3:5:5:2\n"},
      // Counting words in a Map read and stored by String keys, an Array's elements compared
      // with the one before: the word count's loop.
      {"counted words",
       "Array words = \"b a b c b a\" / \" \"; Map counts = {}; long run = 0;"
       " for (long i = 0; i < words.length(); i++) {"
       " String w = (String) words[i]; Integer seen = (Integer) counts[w]; long c = 1;"
       " if (seen != null) c = (long) seen + 1; counts[w] = new Integer(c);"
       " if (i > 0 && w == (String) words[i - 1]) run++; }"
       " Console.print(\"\" + (long) (Integer) counts[\"b\"] + \":\" + (long) (Integer) counts[\"a\"] + \":\" +"
       " counts.size() + \":\" + run + \"\\n\");",
       "3:2:3:0\n"},
  };
  for (const auto &c : cases) {
    for (const std::string &program : InAFunctionAndAtTheTopLevel(kFinalised, c.body)) {
      SCOPED_TRACE(testing::Message() << c.name << "\n" << program);
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, c.printed);
    }
  }
}

// A String key is all of its units, a zero unit too: keys that differ only after one are keys
// of their own in every access by a String (a local Map, a global one read in a function, the
// natives by name), and a typed Map still tests what replaces an element it has.
TEST(PlainElementReads, KeysWithAZeroUnitAreKeysOfTheirOwn) {
  const std::string program =
      "Map g = {};\n"
      "long readG(String k) { return (long) (Integer) g[k]; }\n"
      "String a = \"x\\0y\"; String b = \"x\\0z\";\n"
      "Map m = {}; m[a] = new Integer(1); m[b] = new Integer(2); m[\"x\"] = new Integer(3);\n"
      "m[a] = new Integer(4);\n"
      "g[a] = new Integer(5); g[b] = new Integer(6);\n"
      "Console.print(\"\" + m.size() + \":\" + (long) (Integer) m[a] + \":\" + (long) (Integer) m[b] + \":\" +\n"
      "  (long) (Integer) m[\"x\"] + \":\" + readG(a) + \":\" + readG(b) + \":\" + m.has(\"x\\0q\") + \":\" +\n"
      "  m.find(b) + \"\\n\");\n"
      "Integer gone = (Integer) m.removeAs(a);\n"
      "Console.print(\"\" + (long) gone + \":\" + m.size() + \":\" + m.has(a) + \":\" + m.has(b) + \"\\n\");\n"
      "Map<String> typed = Map<String>{}; typed[\"k\"] = \"v\";\n"
      "Map u = typed; Object other = new Integer(7);\n"
      "try { u[\"k\"] = other; } catch (Exception e) { Console.print(e.getClass().getName() + \"\\n\"); }\n"
      "Console.print(\"\" + typed.size() + \":\" + u[\"k\"] + \"\\n\");\n";
  const auto ran = RunScript(program);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "3:4:2:3:5:6:0:1\n4:2:0:1\nClassCastException\n1:7\n");
}

// A read whose container is null raises where the general read raises, with its position.
TEST(PlainElementReads, ANullContainerRaisesAsTheGeneralReadDoes) {
  for (const std::string &program :
       InAFunctionAndAtTheTopLevel("", "Array a = null; long i = 1;\nObject e = a[i]; Console.print(\"not here\");")) {
    SCOPED_TRACE(program);
    const auto ran = RunScript(program);
    EXPECT_NE(ran.exitCode, 0);
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.AllErrors().find("NullPointerException"), std::string::npos) << ran.AllErrors();
  }
}

}  // namespace

// The natives that read only their receiver (an Array's length, a Map's size, a String's length
// and units) called in place on a top-level variable, whose counted pair the form gives back as
// a native's call does, and a String's in-place reads of a string buffer (a String variable
// holding the buffer its text was built in). Whole programs against the texts the natives' own
// calls gave: the receivers replaced, grown and let go of inside the loops that read them while
// other variables hold them too (finalisers of their elements counting when each goes), read
// from a function too, units past both ends, and a null receiver raising where it did.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(InPlaceNatives, GiveWhatTheNativesGave) {
  const struct {
    const char *name;
    const char *program;
    const char *printed;
  } cases[] = {
      {"receivers of each kind, replaced and grown in the loops",
       "Array names = [\"Ada\", \"Ben\", \"Cleo\", \"Dev\"];\n"
       "Map stock = {};\n"
       "String line = \"tram-line-7\";\n"
       "StringBuf buf = new StringBuf();\n"
       "long total = 0;\n"
       "String seen = \"\";\n"
       "void swap() { names = [\"p\", \"q\"]; line = \"xyz\"; stock = {}; }\n"
       "long inFunction() {\n"
       "  long n = 0;\n"
       "  for (long i = 0; i < names.length(); i++) n += line.length() * 10 + stock.size() + line.charAt(i) + line.backAt(i);\n"
       "  return n;\n"
       "}\n"
       "for (long i = 0; i < names.length(); i++) {\n"
       "  stock[(String) names[i]] = new Integer(i);\n"
       "  for (long k = 0; k < line.length(); k++) total += line.charAt(k) * (k + 1) + line.backAt(k);\n"
       "  total += stock.size() * 1000 + inFunction();\n"
       "  if (i == 1) names.add(\"Eun\");\n"
       "  if (i == 2) { names = [\"x\", \"y\", \"z\", \"w\", \"v\", \"u\"]; line = \"ab\"; }\n"
       "  if (i == 4) swap();\n"
       "  seen = seen + names.length() + \"/\" + line.length() + \"/\" + stock.size() + \",\";\n"
       "}\n"
       "buf += \"abc\";\n"
       "for (long i = 0; i < buf.length(); i++) total += buf.charAt(i);\n"
       "Console.print(\"\" + total + \":\" + seen + \":\" + line.charAt(5) + \":\" + line.backAt(-1) + \":\" + inFunction() + \"\\n\");\n",
       "40776:4/11/1,5/11/2,6/2/3,6/2/4,2/3/0,:0:0:544\n"},
      {"receivers let go of between the reads, others holding them too",
       "long gone = 0;\n"
       "class Tag { public long v; public Tag(long k) { v = k; } public void finalize() { gone += v; } }\n"
       "Array tags = [new Tag(1), new Tag(2), new Tag(4)];\n"
       "Array kept = tags;\n"
       "Map held = {};\n"
       "held[\"a\"] = new Tag(8);\n"
       "Map heldToo = held;\n"
       "long steps = 0;\n"
       "String seen = \"\";\n"
       "for (long round = 0; round < 3; round++) {\n"
       "  for (long i = 0; i < tags.length(); i++) steps += tags.length() + held.size();\n"
       "  seen = seen + gone + \",\";\n"
       "  if (round == 0) { tags = [new Tag(16), new Tag(32)]; kept.add(new Tag(128)); }\n"
       "  if (round == 1) { held = {}; tags = null; tags = [new Tag(64)]; }\n"
       "  seen = seen + gone + \"/\" + kept.length() + \"/\" + heldToo.size() + \";\";\n"
       "}\n"
       "tags = null;\n"
       "held = null;\n"
       "seen = seen + gone + \",\";\n"
       "kept = null;\n"
       "heldToo = null;\n"
       "Console.print(\"\" + steps + \":\" + seen + gone + \"\\n\");\n",
       "19:0,0/4/1;0,48/4/1;48,48/4/1;112,255\n"},
      {"a String holding the buffer its text was built in, past its ends too",
       "StringBuf made = new StringBuf();\n"
       "Array letters = [\"q\", \"w\", \"e\", \"r\", \"t\", \"y\", \"u\"];\n"
       "for (long i = 0; i < 40; i++) made += (String) letters[i % 7];\n"
       "made += \"\\U0001D11E!\";\n"
       "String text = made;\n"
       "long sum = 0;\n"
       "for (long i = -2; i < text.length() + 3; i++) sum = sum * 7 % 1000003 + text.charAt(i) + 3 * text.backAt(i);\n"
       "String seen = \"\" + text.length() + \":\" + sum;\n"
       "made += \"xyz\";\n"
       "seen = seen + \":\" + text.length() + \":\" + text.charAt(text.length() - 1) + \":\" + text.backAt(0) + \":\" + made.length();\n"
       "long inFunction(String t, StringBuf b) {\n"
       "  long n = 0;\n"
       "  for (long i = 0; i < t.length(); i++) n += t.charAt(i) - t.backAt(i) + b.charAt(i % b.length());\n"
       "  return n;\n"
       "}\n"
       "seen = seen + \":\" + inFunction(text, made) + \":\" + inFunction(\"plain\", made);\n"
       "text = \"fixed\";\n"
       "seen = seen + \":\" + text.length() + \":\" + text.charAt(1) + \":\" + text.backAt(9);\n"
       "Console.print(seen + \"\\n\");\n",
       "51:689571:54:122:122:54:30064776641:563:5:105:0\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto ran = RunScript(c.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, c.printed);
  }
}

TEST(InPlaceNatives, NullReceiversRaiseWhereTheyDid) {
  const struct {
    const char *name;
    const char *program;
    const char *raised;
  } cases[] = {
      {"an Array let go of in the loop",
       "Array names = [\"Ada\", \"Ben\"];\n"
       "long n = 0;\n"
       "for (long i = 0; i < 3; i++) {\n"
       "  n += names.length();\n"
       "  if (i == 1) names = null;\n"
       "}\n"
       "Console.print(\"\" + n + \"\\n\");\n",
       "script.sv:4: NullPointerException"},
      {"a null String",
       "Map m = {};\n"
       "String s = null;\n"
       "long n = 0;\n"
       "for (long i = 0; i < 3; i++) {\n"
       "  m[\"k\" + i] = \"v\";\n"
       "  n += m.size();\n"
       "  if (i == 2) n += s.length();\n"
       "}\n"
       "Console.print(\"\" + n + \"\\n\");\n",
       "script.sv:7: NullPointerException"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto ran = RunScript(c.program);
    EXPECT_NE(ran.exitCode, 0);
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.AllErrors().find(c.raised), std::string::npos) << ran.AllErrors();
  }
}

}  // namespace

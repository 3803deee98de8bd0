// Top-level loops hand texts to methods and functions, null among them, and run their rounds
// compiled: the same results, errors and stores as the walker's, a round the compiled form
// cannot finish given back whole before the walker makes it.
#include <gtest/gtest.h>

#include <string>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledRoundTextArguments : public CompiledCases {};

constexpr const char *kLog =
    "class Log { long total; int lines; String last;\n"
    "  Log() { total = 0; lines = 0; last = \"\"; }\n"
    "  void add(String line, int weight) { total += line.length() * weight; lines++; }\n"
    "  long count(String s) { if (s == null) return -1; return s.length(); }\n"
    "  void keep(String s) { last = s; lines++; }\n"
    "  void must(String s) { if (s.length() > 4) throw \"long \" + s; lines++; }\n"
    "}\n"
    "class Tag { String name; long size; Tag(String n, long k) { if (n != null) name = n; size = k; } }\n"
    "String[] words = new String[4]; words[0] = \"north\"; words[1] = \"east\"; words[2] = \"sw\"; words[3] = \"west\";\n"
    "String[] some = new String[8]; some[0] = \"a\"; some[2] = \"bcd\";\n";

TEST_F(CompiledRoundTextArguments, MethodsTakeTexts) {
  CALMETH_RUN_UNSHARED();
  const std::string all = std::string(kLog) +
      // Elements, a literal, a join, a local, null; a member pointed at a handed text.
      "Log log = new Log(); long c = 0;\n"
      "for (int i = 0; i < 40; i++) { String w = words[(i + 1) % 4]; log.add(words[i % 4], i % 3);\n"
      "  log.add(\"ab\" + i, 1); log.add(w, 2); c += log.count(w + \"!\") + log.count(null); log.keep(words[i % 4]); }\n"
      "return \"\" + log.total + \":\" + log.lines + \":\" + c + \":\" + log.last;";
  const std::string nullReceiver = std::string(kLog) +
      "Log[] logs = new Log[3]; logs[0] = new Log(); logs[1] = new Log(); long c = 0;\n"
      "try { for (int i = 0; i < 3; i++) { logs[i].add(\"x\", 1); c++; } } catch (e) { return \"\" + c + \" \" + e; }\n"
      "return \"\" + c;";
  const std::string pastEnd = std::string(kLog) +
      "Log log = new Log();\n"
      "try { for (int i = 0; i < 9; i++) log.add(words[i], 1); } catch (e) { return \"\" + log.lines + \" \" + e; }\n"
      "return \"\" + log.lines;";
  // An element never made (no text) makes the round the walker's after add() stored: the
  // round is given back, so its line is counted once.
  const std::string unmade = std::string(kLog) +
      "Log log = new Log(); long c = 0;\n"
      "for (int i = 0; i < 16; i++) { log.add(words[i % 4], 1); c += log.count(some[i % 8]); }\n"
      "return \"\" + log.lines + \":\" + log.total + \":\" + c;";
  const std::string thrown = std::string(kLog) +
      "Log log = new Log();\n"
      "try { for (int i = 0; i < 9; i++) { log.must(words[(i + 1) % 4]); } } catch (e) { return \"\" + log.lines + \" \" + e; }\n"
      "return \"\" + log.lines;";
  // A null where the method reads the text: the walker's error.
  const std::string readsNull = std::string(kLog) +
      "Log log = new Log(); for (int i = 0; i < 3; i++) { log.add(\"ab\", 1); if (i == 1) log.add(null, 1); }\n"
      "return log.lines;";
  const std::string constructors = std::string(kLog) +
      "Tag[] tags = new Tag[6]; long n = 0;\n"
      "for (int i = 0; i < 6; i++) { if (i % 2 == 0) tags[i] = new Tag(null, i); else tags[i] = new Tag(words[i % 4], i); }\n"
      "String s = \"\"; for (int i = 0; i < 6; i++) { if (tags[i].name == null) n++; else s += tags[i].name; }\n"
      "return s + \":\" + n;";
  const RoundCase cases[] = {
      {all.c_str(), "593:160:150:west", true},
      {nullReceiver.c_str(), "2 未定義シンボル 'total'", true},
      {pastEnd.c_str(), "4 配列の指標が範囲を超えています", true},
      {unmade.c_str(), "16:60:-4", true},
      {thrown.c_str(), "3 long north", true},
      {readsNull.c_str(), "!String.length 関数の this が String ではありません", true},
      {constructors.c_str(), "eastwesteast:3", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // Every round kept compiled: none given back for its texts or its null.
  ExpectCompiledRounds(all, "593:160:150:west", 40);
  ExpectCompiledRounds(constructors, "eastwesteast:3", 6);
  // Walked calls hand a null text to the compiled method too (and the constructor runs
  // compiled): count() three times, each right.
  ExpectCompiledCalls(std::string(kLog) +
                          "Log log = new Log(); String none = null;\n"
                          "return \"\" + log.count(null) + log.count(none) + log.count(words[2]);",
                      "-1-12", 4);
}

// A method's stores into its object's String members join the round's: a round given back
// after the method grew or re-pointed one finds it as it was (the walker's run of the round
// stores once), and a kept round lets go of the String the member led to before.
TEST_F(CompiledRoundTextArguments, MethodTextStoresAreTheRoundsToGiveBack) {
  CALMETH_RUN_UNSHARED();
  const std::string head = std::string(kLog) +
      "class Note { String text; String last; long n; Note() { text = \"\"; last = \"-\"; n = 0; }\n"
      "  void grow() { text += \"!\"; n++; } void add(String s) { text += s; last = s; n++; } }\n"
      "Note note = new Note(); Log log = new Log(); long c = 0;\n";
  const std::string grown = head +
      "try { for (int i = 0; i < 5; i++) { note.grow(); c += 10 / (3 - i); } }\n"
      "catch (e) { return note.text + \":\" + note.n + \" \" + e; }";
  const std::string handed = head +
      "try { for (int i = 0; i < 5; i++) { note.add(words[i % 4]); c += 10 / (3 - i); } }\n"
      "catch (e) { return note.text + \":\" + note.last + \":\" + note.n + \" \" + e; }";
  const std::string kept = head +
      "for (int i = 0; i < 30; i++) { note.add(words[i % 4]); log.keep(words[(i + 1) % 4]); }\n"
      "return note.text.length() + \":\" + note.last + \":\" + log.last;";
  const RoundCase cases[] = {
      {grown.c_str(), "!!!!:4 零除算エラー", true},
      {handed.c_str(), "northeastswwest:west:4 零除算エラー", true},
      {kept.c_str(), "114:east:sw", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  ExpectCompiledRounds(kept, "114:east:sw", 30);
}

TEST_F(CompiledRoundTextArguments, FunctionsTakeNullTexts) {
  CALMETH_RUN_UNSHARED();
  const std::string functions = std::string(kLog) +
      "long score(String name, long base) { if (name == null) return base; return base + name.length(); }\n"
      "long len(String s) { return s.length(); }\n"
      "long firstBlank(String s) { if (s == null) return -1; long i = 0;\n"
      "  while (i < s.length()) { if (s.charCodeAt(i) == 32) return i; i++; } return -2; }\n";
  const std::string literal = functions +
      "long s = 0; for (int i = 0; i < 40; i++) { s += score(null, i) * 3 + score(\"ab\" + i, 1);"
      " if (i % 4 == 1) s += score(some[i % 8], 100); }\n"
      "return \"\" + s;";
  const std::string elements = functions +
      "long s = 0; for (int i = 0; i < 40; i++) { s += score(some[i % 8], i); } return \"\" + s;";
  const std::string reads = functions +
      "long s = 0; try { for (int i = 0; i < 4; i++) { s += score(\"x\", 1); if (i == 2) s += len(null); } }\n"
      "catch (e) { return \"\" + s + \" \" + e; } return \"\" + s;";
  const RoundCase cases[] = {
      {literal.c_str(), "3530", true},
      {elements.c_str(), "800", true},
      {reads.c_str(), "6 String.length 関数の this が String ではありません", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // Elements never made (some[1], some[5]) give their rounds back; a null literal never does.
  ExpectCompiledRounds(functions + "long s = 0; for (int i = 0; i < 40; i++) s += score(null, i) * 3 + score(\"ab\" + i, 1);\n"
                                   "return \"\" + s;",
                       "2530", 40);
  // A function compiled whole from a walked call, handed null by a literal and by a variable.
  ExpectCompiledCalls(functions +
                          "String t = null; String u = \"xy z\";\n"
                          "return \"\" + firstBlank(null) + \":\" + firstBlank(t) + \":\" + firstBlank(u) + \":\" + firstBlank(some[0]);",
                      "-1:-1:2:-2", 4);
}

}  // namespace
}  // namespace CalmethTest

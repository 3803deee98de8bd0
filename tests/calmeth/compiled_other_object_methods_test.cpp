// Compiled methods handed another object of their class read its String members and call its
// methods (a comparison for a sort: "other.difference()", "name.compareTo(other.name)"). Each
// program gives the same result compiled and walked, and the loop's rounds stay compiled; a
// null object, a null String member, a call back into the running method and an exception in
// the other object's method end as the walker ends them.
#include <gtest/gtest.h>

#include <string>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledOtherObjectMethods : public CompiledCases {};

constexpr const char *kTeams =
    "class Team { String name; long won; long lost;\n"
    "  Team(String name) { this.name = name; won = 0; lost = 0; }\n"
    "  long margin() { return won - lost; }\n"
    "  boolean before(Team other) {\n"
    "    long mine = margin(); long theirs = other.margin();\n"
    "    if (mine != theirs) return mine > theirs;\n"
    "    return name.compareTo(other.name) < 0; }\n"
    "  long nameGap(Team other) { return name.length() - other.name.length(); }\n"
    "  void bump() { won++; }\n"
    "  long poke(Team other, long d) { other.bump(); return 12 / d; } }\n"
    "class Keen extends Team { Keen(String name) { super(name); } long margin() { return 2 * won - lost; } }\n"
    "class Sulky extends Team { Sulky(String name) { super(name); }\n"
    "  long margin() { if (lost > 30) throw \"sulks\"; return won - 2 * lost; } }\n";

std::string WithTeams(const std::string &program) { return std::string(kTeams) + program; }

TEST_F(CompiledOtherObjectMethods, ReadTheirTextsAndCallTheirMethods) {
  CALMETH_RUN_UNSHARED();
  const std::string ranks = WithTeams(
      "Team a = new Team(\"ash\"); Team b = new Team(\"birch\"); Team c = new Keen(\"cedar\"); long n = 0;\n"
      "for (long m = 0; m < 200; m++) {\n"
      "  if (m % 3 == 0) a.won++; else b.lost++;\n"
      "  if (m % 5 == 0) c.won++;\n"
      "  if (a.before(b)) n += 1; if (b.before(a)) n += 10; if (c.before(a)) n += 100; if (a.before(c)) n += 1000;\n"
      "  n += a.nameGap(b) + b.nameGap(c);\n"
      "}\n"
      "return \"\" + n;");
  // The other object null: its member or method is the walker's error.
  const std::string nullOther = WithTeams(
      "Team a = new Team(\"ash\"); Team b = new Team(\"birch\"); long n = 0;\n"
      "try { for (long m = 0; m < 10; m++) { a.won++; if (m == 6) b = null; if (a.before(b)) n++; } }\n"
      "catch (e) { return \"\" + n + \":\" + a.won + \" \" + e; }");
  const std::string nullText = WithTeams(
      "Team a = new Team(\"ash\"); Team b = new Team(\"birch\"); Team d = new Team(null); long n = 0;\n"
      "try { for (long m = 0; m < 10; m++) { a.won++; if (m == 4) b = d; n += a.nameGap(b); } }\n"
      "catch (e) { return \"\" + n + \":\" + a.won + \" \" + e; }");
  // The other object's method throws: the round's stores are given back first.
  const std::string thrown = WithTeams(
      "Team a = new Team(\"ash\"); Team c = new Sulky(\"cedar\"); long n = 0;\n"
      "try { for (long m = 0; m < 50; m++) { c.lost++; a.won++; if (a.before(c)) n++; } }\n"
      "catch (e) { return \"\" + n + \":\" + a.won + \":\" + c.lost + \" \" + e; }");
  // The other object's store given back with the round when the caller then fails.
  const std::string undone = WithTeams(
      "Team a = new Team(\"ash\"); Team b = new Team(\"birch\"); long n = 0;\n"
      "try { for (long d = 4; d >= 0; d--) { n += a.poke(b, d); } }\n"
      "catch (e) { return \"\" + n + \":\" + b.won + \" \" + e; }");
  // A call back into the method running: the walker makes it.
  const std::string back =
      "class Node { long v; Node next; Node(long v) { this.v = v; }\n"
      "  long sum(Node other) { if (other == null) return v; return v + other.sum(other.next); } }\n"
      "Node a = new Node(1); Node b = new Node(2); Node c = new Node(3); b.next = c; long n = 0;\n"
      "for (long m = 0; m < 20; m++) { a.v = m; n += a.sum(b); }\n"
      "return \"\" + n;";
  const RoundCase cases[] = {
      {ranks.c_str(), "22500", true},
      {nullOther.c_str(), "6:7 未定義シンボル 'won'", true},
      {nullText.c_str(), "-8:5 String.length 関数の this が String ではありません", true},
      {thrown.c_str(), "30:31:31 sulks", true},
      {back.c_str(), "290", true},
      {undone.c_str(), "25:5 零除算エラー", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // Kept compiled, not given back at each call.
  ExpectCompiledRounds(ranks, "22500", 200);
}

}  // namespace
}  // namespace CalmethTest

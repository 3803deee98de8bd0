// Top-level loops over texts run their rounds compiled: String locals, joins, members, String[]
// elements, stores into String globals, calls of functions over texts and HashMap puts by
// text keys give what the walker gives, and a round the compiled form cannot finish gives its
// texts and its puts back (the map as it was, its entries in their order) before the walker
// makes it.
#include <gtest/gtest.h>

#include <string>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledRoundTexts : public CompiledCases {};

TEST_F(CompiledRoundTexts, TopLevelLoopsOverTexts) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      // Names cut and joined, in capitals, the first and last of them kept in globals.
      {"String[] parts = new String[3]; parts[0] = \"b\"; parts[1] = \"Ab\"; parts[2] = \"c\";\n"
       "String first = \"\"; String last = \"\"; long letters = 0; String log = \"\";\n"
       "for (long i = 0; i < 200; i++) {\n"
       "  String name = parts[i % 3] + \",\" + (i % 7) + \"-\" + parts[(i * 2) % 3];\n"
       "  String upper = name.toUpperCase();\n"
       "  letters += upper.length() + upper.indexOf(\"-\");\n"
       "  if (i == 0 || upper.compareTo(first) < 0) first = upper;\n"
       "  if (i == 0 || upper > last) last = upper;\n"
       "  if (i % 50 == 0) log += name.substring(0, 3) + \";\";\n"
       "}\n"
       "return first + \"|\" + last + \"|\" + letters + \"|\" + log;",
       "AB,0-C|C,6-AB|1800|b,0;c,1;Ab,;b,3;", true},
      // Functions over texts called from a while loop: a text handed over, a text returned.
      {"String initials(String s) { String out = \"\"; long from = 0; long blank = s.indexOf(\" \");\n"
       "  while (blank >= 0) { if (blank > from) out += s.charAt(from); from = blank + 1; blank = s.indexOf(\" \", from); }\n"
       "  if (from < s.length()) out += s.charAt(from); return out.toUpperCase(); }\n"
       "long isPal(String s) { long i = 0; long j = s.length() - 1;"
       " while (i < j) { if (s.charCodeAt(i) != s.charCodeAt(j)) return 0; i++; j--; } return 1; }\n"
       "long n = 0; long pals = 0; String all = \"\";\n"
       "while (n < 300) { String s = \"\" + n * 11; pals += isPal(s); String t = s + \" x  y\" + n; t += \" z\";"
       " all += initials(t); n++; }\n"
       "return \"\" + pals + \":\" + all.length() + \":\" + all.substring(0, 12);",
       "41:1200:0XYZ1XYZ2XYZ", true},
      // A local's String shared with globals: each store changes its own holder's text only.
      {"String keep = \"\"; String grow = \"\";\n"
       "for (long i = 0; i < 5; i++) { String s = \"a\" + i; keep = s; grow = s; grow += \"!\"; keep += i; s += \"?\"; }\n"
       "return keep + grow;",
       "a44a4!", true},
      // Words counted in a map by text keys, the text cut at its blanks.
      {"String text = \"\"; long seed = 1;\n"
       "for (long i = 0; i < 300; i++) { seed = (seed * 1103515245 + 12345) % 2147483648; text += \"w\" + seed % 40 + \" \"; }\n"
       "var counts = new HashMap(); long distinct = 0; long start = 0; long blank = text.indexOf(\" \");\n"
       "while (blank >= 0) { String word = text.substring(start, blank);\n"
       "  if (counts.isEmpty(word)) { counts.put(word, 1); distinct++; } else { long seen = counts.get(word);"
       " counts.put(word, seen + 1); }\n"
       "  start = blank + 1; blank = text.indexOf(\" \", start); }\n"
       "return \"\" + distinct + \":\" + counts.get(\"w7\") + \":\" + counts.keyAt(0) + \":\" + counts.size();",
       "40:4:w0:40", true},
      // Functions the rounds call read the texts, String[]s and maps of their closure where
      // they stand: a global the loop points elsewhere is read anew.
      {"String sep = \"-\"; String letters = \"abcdef\"; var seen = new HashMap(); seen.put(\"b\", 5);\n"
       "String[] names = new String[2]; names[0] = \"x\"; names[1] = \"y\";\n"
       "String part(long i) { String p = sep + letters.charAt(i % 6) + names[i % 2];"
       " if (!seen.isEmpty(letters.charAt(i % 6))) p += seen.get(\"b\"); return p; }\n"
       "String out = \"\";\n"
       "for (long i = 0; i < 8; i++) { if (i == 3) sep = \"+\"; if (i == 5) letters = \"uvwxyz\"; out += part(i); }\n"
       "return out;",
       "-ax-by5-cx+dy+ex+zy+ux+vy", true},
      // String[]s of a round's and of a function's own: made, filled, read, counted; a store
      // outside one's positions is the walker's to raise.
      {"String joinBack(String row) { String[] fields = new String[4]; long n = 0; long from = 0;"
       " long comma = row.indexOf(\",\");\n"
       "  while (comma >= 0 && n < 4) { fields[n] = row.substring(from, comma).trim(); n++; from = comma + 1;"
       " comma = row.indexOf(\",\", from); }\n"
       "  String out = \"\"; for (long i = n - 1; i >= 0; i--) out += fields[i] + \"|\"; return out + fields.length(); }\n"
       "String all = \"\";\n"
       "for (long i = 0; i < 3; i++) { String[] parts = new String[3]; parts[i] = \"p\" + i; parts[(i + 1) % 3] = \"q\";\n"
       "  all += joinBack(\" a\" + i + \", b ,c,d,e\") + \";\" + parts[(i + 1) % 3] + parts[i] + parts.length() + \";\"; }\n"
       "try { for (long i = 0; i < 3; i++) { String[] small = new String[2]; small[i] = \"x\" + i; all += i; } }"
       " catch (e) { all += \" \" + e; }\n"
       "return all;",
       "d|c|b|a0|4;qp02;d|c|b|a1|4;qp13;d|c|b|a2|4;qp23;01 配列の指標が範囲を超えています", true},
      // A whole-number global read by a called function where it stands, stored by the rounds
      // and by the walker between calls.
      {"long width = 3; String pad(String s) { String out = s; while (out.length() < width) out += \".\"; return out; }\n"
       "String line(long n) { String r = \"\"; for (long i = 0; i < n; i++) r += pad(\"\" + i); return r; }\n"
       "String all = \"\"; for (long i = 0; i < 4; i++) { if (i == 2) width = 5; all += pad(\"\" + i) + \"|\"; }\n"
       "width = 2; all += line(2); width = 4; return all + line(2);",
       "0..|1..|2....|3....|0.1.0...1...", true},
      // A String[] filled by the rounds (its elements made as the walker's stores make them)
      // and sorted by a function it is handed to.
      {"void sort(String[] a, long n) { for (long i = 1; i < n; i++) { String key = a[i]; long j = i - 1;\n"
       "  while (j >= 0 && a[j].compareTo(key) > 0) { a[j + 1] = a[j]; j--; } a[j + 1] = key; } }\n"
       "long n = 300; String[] names = new String[n]; long seed = 3;\n"
       "for (long i = 0; i < n; i++) { seed = (seed * 1103515245 + 12345) % 2147483648; names[i] = \"n\" + seed % 1009; }\n"
       "sort(names, n); return names[0] + \",\" + names[n / 2] + \",\" + names[n - 1] + \",\" + names.length();",
       "n101,n536,n994,300", true},
      // A boolean local of the round.
      {"String all = \"\"; boolean odd = false;\n"
       "for (long i = 0; i < 6; i++) { boolean keep = i % 3 != 0; if (keep && !(all.length() > 4)) all += i; }\n"
       "return all + odd;",
       "1245false", true},
      // Maps of a round's and of a function's own, made anew by each round and call.
      {"long distinct(String line) { HashMap seen = new HashMap(); long from = 0; long blank = line.indexOf(\" \");\n"
       "  while (blank >= 0) { String w = line.substring(from, blank); if (seen.isEmpty(w)) seen.put(w, 1);"
       " else seen.put(w, seen.get(w) + 1); from = blank + 1; blank = line.indexOf(\" \", from); }\n"
       "  return seen.size() * 100 + seen.get(\"a\"); }\n"
       "String r = \"\";\n"
       "for (long i = 0; i < 4; i++) { var tally = new HashMap(); for (long k = 0; k < i + 2; k++) tally.put(\"k\" + i + k, k);\n"
       "  r += distinct(\"a b a c \" + i + \" a \") + \":\" + tally.size() + \":\" + tally.get(\"k\" + i + 1) + \";\"; }\n"
       "return r;",
       "403:2:1;403:3:1;403:4:1;403:5:1;", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Joins of three texts read where they stand (a String variable, a literal, a long, an
// element at an index worked out from numbers) make one String each, as the walker's two
// joins leave it; the variable it reads may be pointed at the join afterwards.
TEST_F(CompiledRoundTexts, JoinsOfThreeTextsReadWhereTheyStand) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"String[] w = new String[3]; w[0] = \"ab\"; w[1] = \"\"; w[2] = \"c\";\n"
       "String last = \"x\"; String log = \"\"; long total = 0;\n"
       "for (long i = 0; i < 30; i++) {\n"
       "  String key = last + \":\" + w[(int)(i % 3)];\n"
       "  String num = w[i % 3] + i + w[(i + 1) % 3];\n"
       "  String lead = \"\" + i + last;\n"
       "  total += key.length() + num.length() + lead.length();\n"
       "  if (i % 10 == 0) log += key + \"/\" + num + \"/\" + lead + \";\";\n"
       "  last = last + \"\" + w[(int)((i * 2) % 3)];\n"
       "  if (last.length() > 6) last = w[0] + i + \"-\";\n"
       "}\n"
       "return log + total + \":\" + last;",
       "x:ab/ab0/0x;ab7-ab:/10c/10ab7-ab;ab18-c:c/c20ab/20ab18-c;524:ab27-c", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A round that fails after changing texts and a map is undone and walked from its start: every
// append, store and put before the failure is seen once.
TEST_F(CompiledRoundTexts, RoundsItCannotFinishGiveTextsAndPutsBack) {
  CALMETH_RUN_UNSHARED();
  // Thirty keys make the map's table one that finds names through its index.
  constexpr const char *kMap =
      "var m = new HashMap(); for (long i = 0; i < 30; i++) m.put(\"k\" + i, i);\n"
      "String dump() { String r = \"\"; String[] keys = m.keys();"
      " for (long j = 0; j < keys.length(); j++) r += keys[j] + \"=\" + m.get(keys[j]) + \",\"; return r + m.size(); }\n";
  const std::string puts = std::string(kMap) +
                           "String[] w = new String[4]; w[0] = \"a\"; w[1] = \"b\"; w[3] = \"c\"; long added = 0;"
                           " String seen = \"\";\n"
                           "for (long i = 0; i < 12; i++) { String k = \"k1\" + i % 5 + \"x\";\n"
                           "  if (m.isEmpty(k)) { m.put(k, 1); added++; } else { m.put(k, m.get(k) + 1); }\n"
                           "  m.put(\"k3\", i); seen += w[i % 4]; }\n"
                           "return dump() + \" \" + added + \" \" + seen;";
  const std::string raised = std::string(kMap) +
                             "String log = \"s\"; String last = \"\";\n"
                             "try { for (long i = 0; i < 10; i++) { m.put(\"k2\" + i + \"y\", i); log += \"x\" + i;"
                             " last = log.substring(1, 3) + i; log += 10 / (5 - i); } }\n"
                             "catch (e) { return log + \" \" + last + \" \" + dump() + \" \" + e; }";
  const RoundCase cases[] = {
      // The length limit, and a member's error, raised by the walker's run of the round.
      {"String s = \"ab\"; long n = 0; try { while (true) { s += s; n++; } } catch (e) { return \"\" + n + \" \" + e + s.length(); }",
       "21 メモリが不足しています。4194304", true},
      {"String s = \"abcd\"; String t = \"\";\n"
       "try { for (long i = 0; i < 4; i++) { t += s.charAt(i); if (i == 2) t = t.substring(2, 1); } }"
       " catch (e) { return t + \" \" + e; }",
       "abc 指標が範囲外です", true},
      // Elements of a String[] stored, made and re-pointed by a round that cannot finish: the
      // array as it was (its count too) before the walker's run of the round.
      {"String[] a = new String[6]; a[0] = \"x\"; a[1] = \"y\"; long n = 0;\n"
       "try { for (long i = 0; i < 6; i++) { a[i % 2] = a[i % 2] + i; a[i + 1] = \"m\" + i; n += 10 / (3 - i); } }"
       " catch (e) { String r = \"\"; for (long k = 0; k < a.length(); k++) r += a[k] + \";\"; return r + n + \" \" + e; }",
       "x02;m013;m1;m2;m3;18 零除算エラー", true},
      // A function the rounds call appends to a global: the round that cannot finish gives
      // the callee's append back with its own before the walker's run of it.
      {"String log = \"\"; void note(String s, long k) { log += s + k + \";\"; } long n = 0;\n"
       "try { for (long i = 0; i < 6; i++) { note(\"a\", i); if (i % 2 == 0) log = log + \"|\"; n += 10 / (4 - i); } }"
       " catch (e) { return log + \" \" + n + \" \" + e; }",
       "a0;|a1;a2;|a3;a4;| 20 零除算エラー", true},
      {puts.c_str(),
       "k0=0,k1=1,k10=10,k10x=3,k11=11,k11x=3,k12=12,k12x=2,k13=13,k13x=2,k14=14,k14x=2,k15=15,k16=16,k17=17,"
       "k18=18,k19=19,k2=2,k20=20,k21=21,k22=22,k23=23,k24=24,k25=25,k26=26,k27=27,k28=28,k29=29,k3=11,k4=4,k5=5,"
       "k6=6,k7=7,k8=8,k9=9,35 5 abnullcabnullcabnullc",
       true},
      {raised.c_str(),
       "sx02x12x23x35x410x5 x05 k0=0,k1=1,k10=10,k11=11,k12=12,k13=13,k14=14,k15=15,k16=16,k17=17,k18=18,k19=19,"
       "k2=2,k20=20,k20y=0,k21=21,k21y=1,k22=22,k22y=2,k23=23,k23y=3,k24=24,k24y=4,k25=25,k25y=5,k26=26,k27=27,"
       "k28=28,k29=29,k3=3,k4=4,k5=5,k6=6,k7=7,k8=8,k9=9,36 零除算エラー",
       true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Methods whose result is a String, called from the rounds (and from walked code): literals,
// joins, a String local, another object's String member, a null, a throw and a null receiver
// give what the walker gives; a literal handed back is never grown in place by its caller.
constexpr const char *kMarks =
    "class S { String name; double[] m; long best;\n"
    "  S(String name) { this.name = name; m = new double[3]; best = 0; }\n"
    "  double mean() { double s = 0.0; for (int i = 0; i < 3; i++) s += m[i]; return s / 3; }\n"
    "  String band() { double x = mean(); if (x >= 60.0) return \"A\"; if (x >= 40.0) return \"B\"; return \"C\"; }\n"
    "  String tag(long k) { String t = \"n\" + best; t += \"-\" + k; return t + band(); }\n"
    "  String nameOf(S o) { return o.name; }\n"
    "  String own() { return name; }\n"
    "  String letter() { if (best > 5) return \"A\"; return \"C\"; }\n"
    "  String twice() { return letter() + \"/\" + letter(); }\n"
    "  String even(long k) { if (k == 0) return \"e\"; return odd(k - 1) + k + name; }\n"
    "  String odd(long k) { if (k == 0) return \"o\"; return even(k - 1); }\n"
    "  String maybe(long k) { if (k % 3 == 0) return null; return \"m\" + k; }\n"
    "  String strict(long k) { if (k == 7) throw \"bad \" + k; return \"ok\"; }\n"
    "}\n";

TEST_F(CompiledRoundTexts, MethodsGivingTexts) {
  CALMETH_RUN_UNSHARED();
  const std::string marks = std::string(kMarks) +
      "S[] all = new S[4]; for (int i = 0; i < 4; i++) all[i] = new S(\"s\" + i);\n"
      "HashMap bands = new HashMap(); bands.put(\"A\", 0); bands.put(\"B\", 0); bands.put(\"C\", 0);\n"
      "long seed = 5; String leader = \"\"; long top = 0;\n"
      "for (int r = 0; r < 60; r++) { for (int i = 0; i < 4; i++) { S s = all[i];\n"
      "  for (int k = 0; k < 3; k++) { seed = (seed * 1103515245 + 12345) % 2147483648; s.m[k] = (seed % 8000) / 100.0; }\n"
      "  String b = s.band(); bands.put(b, bands.get(b) + 1);\n"
      "  if (b.equals(\"A\")) { s.best++; if (s.best > top) { top = s.best; leader = s.name; } } } }\n"
      "return \"A\" + bands.get(\"A\") + \":B\" + bands.get(\"B\") + \":C\" + bands.get(\"C\") + \":\" + leader + \":\" + top;";
  // The caller grows what a method gave: in the rounds and in walked code.
  const std::string grown = std::string(kMarks) +
      "S a = new S(\"x\"); String log = \"\";\n"
      "for (long i = 0; i < 4; i++) { String b = a.letter(); b += i; log += b; a.letter(); }\n"
      "String c = a.letter(); c += \"!\"; String d = a.letter(); d += \"?\";\n"
      "return log + \"|\" + c + d + a.letter();";
  const std::string joined = std::string(kMarks) +
      "S a = new S(\"x\"); S b = new S(\"yy\"); String log = \"\";\n"
      "for (long i = 0; i < 5; i++) { a.best = i * 2; log += a.tag(i) + a.nameOf(b) + \";\"; }\n"
      "return log;";
  const std::string member = std::string(kMarks) +
      "S a = new S(\"me\"); String log = \"\";\n"
      "for (long i = 0; i < 3; i++) { log += a.own(); }\n"
      "return log;";
  const std::string nulls = std::string(kMarks) +
      "S a = new S(\"x\"); String log = \"\"; long none = 0;\n"
      "for (long i = 0; i < 6; i++) { String t = a.maybe(i); if (t == null) none++; else log += t; }\n"
      "return log + \":\" + none;";
  const std::string thrown = std::string(kMarks) +
      "S a = new S(\"x\"); String log = \"\";\n"
      "try { for (long i = 0; i < 10; i++) { log += a.strict(i); } }\n"
      "catch (e) { return log + \" \" + e; }\n"
      "return log;";
  const std::string nullReceiver = std::string(kMarks) +
      "S[] all = new S[3]; all[0] = new S(\"a\"); all[1] = new S(\"b\"); String log = \"\";\n"
      "try { for (long i = 0; i < 3; i++) { log += all[i].band(); } }\n"
      "catch (e) { return log + \" \" + e; }\n"
      "return log;";
  // A method's calls of its class's methods on its own object: the one the object's class
  // finds (an override), and methods calling back into each other.
  const std::string own = std::string(kMarks) +
      "class T extends S { T() { super(\"t\"); } String letter() { return \"T\" + best; } }\n"
      "S[] all = new S[2]; all[0] = new S(\"s\"); all[1] = new T(); String log = \"\";\n"
      "for (long i = 0; i < 6; i++) { S s = all[i % 2]; s.best = i; log += s.twice() + s.even(i) + \";\"; }\n"
      "return log;";
  // A String result where a whole number, a truth or a member of the text is read.
  const std::string mixed = std::string(kMarks) +
      "S a = new S(\"x\"); long n = 0; String log = \"\";\n"
      "try { for (long i = 0; i < 3; i++) { if (a.letter() == \"C\") n++; n += a.letter().length();"
      " log += a.letter() + a.letter(); long bad = a.letter(); } }\n"
      "catch (e) { return \"\" + n + log + \" \" + e; }\n"
      "return n;";
  const std::string wholes = std::string(kMarks) +
      "S a = new S(\"x\"); long n = 0;\n"
      "for (long i = 0; i < 3; i++) { String t = a.letter(); if (t == \"C\") n++; long bad = a.letter(); n += bad; }\n"
      "return n;";
  const RoundCase cases[] = {
      {mixed.c_str(), "6", false},
      {wholes.c_str(), "-9223372036854775805", false},
      {own.c_str(), "C/Ce;T1/T1o1t;C/Ce2s;T3/T3o1t3t;C/Ce2s4s;T5/T5o1t3t5t;", true},
      {marks.c_str(), "A21:B90:C129:s1:9", true},
      {grown.c_str(), "C0C1C2C3|C!C?C", true},
      {joined.c_str(), "n0-0Cyy;n2-1Cyy;n4-2Cyy;n6-3Cyy;n8-4Cyy;", true},
      {member.c_str(), "mememe", true},
      {nulls.c_str(), "m1m2m4m5:2", false},
      {thrown.c_str(), "okokokokokokok bad 7", true},
      {nullReceiver.c_str(), "CC 未定義シンボル 'mean'", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // Each letter() ran compiled: eight from the rounds, three from walked code; and the
  // constructor over its text.
  ExpectCompiledCalls(grown, "C0C1C2C3|C!C?C", 12);
  // The member read of the method's own object and the joins over it, compiled; and the
  // constructor.
  ExpectCompiledCalls(member, "mememe", 4);
  // band() and the mean() it calls, both compiled: from the rounds and from walked code; and
  // the constructor.
  ExpectCompiledCalls(std::string(kMarks) +
                          "S a = new S(\"x\"); String log = \"\"; for (long i = 0; i < 4; i++) log += a.band();\n"
                          "return log + a.band();",
                      "CCCCC", 11);
}

// A round's local String that nothing else holds at the round's end makes the next rounds'
// joins: one kept by an array, a global or a map's key is never written over, texts past
// the kept size go as before, an empty join stays an empty text, a round the walker makes
// finds what the compiled ones left.
TEST_F(CompiledRoundTexts, JoinsIntoTheRoundsOwnStrings) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"String[] kept = new String[6]; String last = \"\";\n"
       "for (long i = 0; i < 6; i++) { String key = \"k\" + i + \"-\" + (i * 3); kept[i] = key; last = key; }\n"
       "return kept[0] + kept[1] + kept[5] + last;",
       "k0-0k1-3k5-15k5-15", true},
      {"var m = new HashMap(); String out = \"\";\n"
       "for (long i = 0; i < 8; i++) { String key = \"w\" + (i % 3) + \"+\" + i; m.put(key, i);"
       " String again = key + \"!\"; out += again.length(); }\n"
       "return \"\" + m.size() + \":\" + m.keyAt(0) + \":\" + m.get(\"w2+5\") + \":\" + out;",
       "8:w0+0:5:55555555", true},
      {"String big = \"0123456789\"; big = big + big + big + big + big + big + big;\n"
       "long total = 0; String tail = \"\";\n"
       "for (long i = 0; i < 5; i++) { String s = big + i; String t = \"x\" + i; total += s.length() + t.length();"
       " if (i == 4) tail = s.substring(68) + t; }\n"
       "return \"\" + total + tail;",
       "365894x4", true},
      {"String e = \"\"; String out = \"\";\n"
       "for (long i = 0; i < 4; i++) { String k = e + e; String j = k + i; out += k.length() + \":\" + j + \";\"; }\n"
       "return out;",
       "0:0;0:1;0:2;0:3;", true},
      {"String out = \"\"; String[] small = new String[3];\n"
       "try { for (long i = 0; i < 6; i++) { String k = \"r\" + i + \";\"; out += k; small[i] = k; } }"
       " catch (e) { out += \"|\" + e; }\n"
       "return out + small[2];",
       "r0;r1;r2;r3;|配列の指標が範囲を超えていますr2;", true},
  };
  RunRoundCases(cases, std::size(cases));
}

}  // namespace
}  // namespace CalmethTest

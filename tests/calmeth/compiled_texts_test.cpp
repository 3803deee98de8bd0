// Functions over texts run compiled: String parameters and locals, literals, joins with
// numbers, the members that read and cut, comparisons and String results give what the walker
// gives, and a text the walker refuses (an index outside it, the length limit) ends the call
// as the walker ends it.
#include <gtest/gtest.h>

#include <string>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledTexts : public CompiledCases {};

TEST_F(CompiledTexts, JoinsAndMembersGiveTheWalkersTexts) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      // Fields cut at the commas, trimmed and joined again.
      {"String join(String row) { String out = \"\"; long from = 0; long comma = row.indexOf(\",\");\n"
       "  while (comma >= 0) { out += row.substring(from, comma).trim() + \"|\"; from = comma + 1;"
       " comma = row.indexOf(\",\", from); }\n"
       "  return out + row.substring(from).trim(); }\n"
       "return join(\" a , bb,c ,  \") + \";\" + join(\"x\") + \";\" + join(\"\");",
       "a|bb|c|;x;", true},
      // Numbers joined on either side, left to right; the most negative one.
      {"String f(long n) { String s = \"\"; long i = 0; while (i < n) { s += i; s = s + \",\" + i * 2;"
       " s = i + \":\" + s; i++; }\n"
       "  return s + \"/\" + (1 + 2 + \"x\" + 1 + 2) + (-9223372036854775807 - 1); }\nreturn f(3);",
       "2:1:0:0,01,22,4/3x12-9223372036854775808", true},
      // Cuts at and past both ends, letters, searches from odd starts, orders, numbers read.
      {"String f(String s) { String out = \"\"; long i = 0; while (i < 1) {\n"
       "  out = s.substring(-2, 2) + \"|\" + s.substring(9) + \"|\" + s.substring(1, -1) + \"|\" + s.substring(2, 99)"
       " + \"|\" + s.substring(4294967297, 3) + \"|\" + s.charAt(1) + \"|\" + s.toUpperCase() + s.toLowerCase();\n"
       "  out += \"|\" + s.indexOf(\"\") + s.indexOf(\"c\", 3) + s.indexOf(\"zz\") + s.indexOf(\"\", 99)"
       " + s.indexOf(\"D\", -1) + s.indexOf(\"cD\", 1);\n"
       "  out += \"|\" + s.compareTo(\"aBc\") + \",\" + s.compareTo(\"aBcDe\") + \",\" + \"ab\".compareTo(\"b\");\n"
       "  out += \"|\" + \"  -42x\".asInteger() + \",\" + \"abc\".asInteger() + \",\" + s.length();\n"
       "  i++; } return out; }\nreturn f(\"aBcD\");",
       "aB||BcD|cD|Bc|B|ABCDabcd|0-1-1-1-12|1,-1,-1|-42,-9223372036854775808,4", true},
      // A loop of one level over texts is compiled too (the loop kernel does no texts).
      {"String reversed(String s) { String out = \"\"; for (long i = s.length() - 1; i >= 0; i--) { out += s.charAt(i); }"
       " return out; }\nreturn reversed(\"stressed\");",
       "desserts", true},
      // Trims of one side, chops, replaces (nothing to replace, an empty old text), folded orders.
      {"String f(String s) { String out = \"\"; long i = 0; while (i < 1) {\n"
       "  out = \"[\" + s.trimLeft() + \"|\" + s.trimRight() + \"|\" + s.chopRight() + \"|\" + s.chopRight(3) + \"|\""
       " + s.chopRight(99) + \"|\" + s.replace(\"b\", \"xy\") + \"|\" + s.replace(\"\", \"q\") + \"|\""
       " + \"bbb\".replace(\"bb\", \"\") + \"|\" + s.compareToIgnoreCase(\" AB\") + \",\" + \"abc\".compareToIgnoreCase(\"ABD\")"
       " + \"]\"; i++; } return out; }\nreturn f(\" ab b \");",
       "[ab b | ab b| ab b| ab|| axy xy | ab b |b|3,-1]", true},
      // Numbers read in a radix: blanks and a sign, the first unit no digit of it ends them,
      // the radix's low 32 bits, no digit at all, a value wrapping in 64 bits.
      {"String f(String s) { String out = \"\"; long i = 0; while (i < 1) {\n"
       "  out = \"\" + s.parseInt() + \",\" + s.parseInt(16) + \",\" + \" -1 2z\".parseInt(36) + \",\""
       " + s.parseInt(4294967304) + \",\" + \"x\".parseInt() + \",\" + s.parseInt(0) + \",\""
       " + \"99999999999999999999\".parseInt(); i++; } return out; }\n"
       "return f(\" 17fG\");",
       "17,383,-38,15,-9223372036854775808,-9223372036854775808,7766279631452241919", true},
      // Equality and order of texts as conditions.
      {"long f(String s) { long r = 0; long i = 0; while (i < 1) {\n"
       "  if (s.equals(\"aBcD\")) r += 1; if (s == \"aBcD\") r += 2; if (s != \"x\") r += 4; if (s < \"b\") r += 8;\n"
       "  if (s >= \"aC\") r += 16; if (\"\" == s.substring(9)) r += 32; if (s.equals(s.toLowerCase())) r += 64;\n"
       "  i++; } return r; }\nreturn \"\" + f(\"aBcD\") + \",\" + f(\"b\");",
       "47,116", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Texts read where they stand (a local's, a global's, an element's) are joined into new
// Strings and looked up as keys without being changed: a String appended to itself, a join
// whose left side the statement after grows, keys from locals, globals and elements.
TEST_F(CompiledTexts, TextsReadWhereTheyStandStayAsTheyWere) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"String f(long n) { String s = \"ab\"; for (long i = 0; i < n; i++) s += s; String t = s + \"-\"; s += \"z\";"
       " String u = s; u += u; return t + s + \"/\" + u; }\nreturn f(2);",
       "abababab-ababababz/ababababzababababz", true},
      {"String here = \"b\"; String[] keys = new String[2]; keys[0] = \"a:x\"; keys[1] = \"b:x\";\n"
       "long f(HashMap m, long n) { long r = 0; for (long i = 0; i < n; i++) { String key = here + \":x\";"
       " if (!m.isEmpty(key)) r += m.get(key); r += m.get(keys[i % 2]) * 10; if (m.isEmpty(here)) r += 100; } return r; }\n"
       "HashMap m = new HashMap(); m.put(\"a:x\", 1); m.put(\"b:x\", 2); long r = f(m, 3); here = \"a\"; r = r * 1000 + f(m, 2);"
       " return \"\" + r + here + keys[1];",
       "346232ab:x", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// boolean locals hold truths: flags set, negated and tested, stored from comparisons of texts.
TEST_F(CompiledTexts, BooleanLocalsHoldTruths) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long words(String s) { long n = 0; boolean inWord = false; long i = 0;\n"
       "  while (i < s.length()) { boolean blank = s.charAt(i) == \" \"; if (blank) inWord = false;"
       " else if (!inWord) { inWord = true; n++; } i++; } return n; }\n"
       "return \"\" + words(\" ab  c d \") + words(\"\") + words(\"x\");",
       "301", true},
      {"String f(long n) { String out = \"\"; boolean up = true; for (long i = 0; i < n; i++) {"
       " boolean seen = up && i > 2 || i == 0; if (seen) out += i; up = !up; } return out; }\nreturn f(9);",
       "0468", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Locals of the narrower Integer kinds narrow each store to their kind (a declaration's,
// steps, compound assignments) and are read sign-extended or not as their kind is; a function
// whose result is no long returns one of them only through the walker, which keeps its kind.
TEST_F(CompiledTexts, NarrowerIntegerLocalsNarrowTheirStores) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"String f(long n) { String out = \"\"; int x = 2147483600; char c = 65535; byte b = 120; short h = -3;\n"
       "  for (int i = 0; i < n; i++) { x += 30; c++; b = b + 5; h *= 30000; out += x + \",\" + c + \",\" + b + \",\" + h + \";\"; }\n"
       "  int big = 5000000000; return out + big; }\nreturn f(2);",
       "2147483630,0,125,-24464;-2147483636,1,-126,17664;705032704", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
  // Over whole numbers alone: compiled whether or not values are shared.
  const Case numbers[] = {
      {"long widen(long v) { return v * 2; } long f(long n) { int x = 1; long i = 0; while (i < n) { x = x * 1000; i++; }"
       " return widen(x) + x; }\nreturn f(4);",
       "-2182139904", true},
      {"function g(long n) { int x = 0; long i = 0; while (i < n) { x += 1000000000; i++; } return x; }\n"
       "var r = g(3); r += 2147483647; r += 2147483647; return r;",
       "2999999998", false},
  };
  RunCases(numbers, sizeof(numbers) / sizeof(numbers[0]));
}

// Texts handed to and returned by compiled calls of other functions, recursion included; a
// text a call returns and the statement drops is let go of.
TEST_F(CompiledTexts, CallsTakeAndReturnTexts) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"String letter(String c, long k) { String alphabet = \"abcdefghijklmnopqrstuvwxyz\"; long at = alphabet.indexOf(c);"
       " if (at < 0) return c; return alphabet.charAt((at + k) % 26); }\n"
       "String shift(String text, long k) { String out = \"\"; for (long i = 0; i < text.length(); i++) {"
       " out += letter(text.charAt(i), k); } return out; }\n"
       "return shift(\"hello, world\", 3) + \"/\" + shift(shift(\"xyz\", 1), 25);",
       "khoor, zruog/xyz", true},
      {"String rev(String s) { if (s.length() <= 1) return s; return rev(s.substring(1)) + s.charAt(0); }\n"
       "String twice(String s) { long i = 0; while (i < 1) { rev(s); i++; } return rev(s) + rev(s).length(); }\n"
       "return twice(\"stressed\") + rev(\"\");",
       "desserts8", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// String[] parameters and the Strings and String[]s of globals are read where they stand, as
// each call starts; an element not made yet, or outside the positions, is the walker's.
TEST_F(CompiledTexts, ArraysAndGlobalsOfTextsRead) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"String sep = \"-\"; String[] names = new String[3]; names[0] = \"ab\"; names[1] = \"c\"; names[2] = \"\";\n"
       "String join(String[] parts, long n) { String out = \"\"; for (long i = 0; i < parts.length(); i++) {"
       " if (i > 0) out += sep; out += parts[i] + parts[i].length(); }\n"
       "  for (long i = 0; i < n; i++) out += names[i % 3].charCodeAt(0); return out; }\n"
       "String a = join(names, 2); sep = \"+\"; names[1] = \"x\"; return a + \"/\" + join(names, 0);",
       "ab2-c1-09799/ab2+x1+0", true},
      {"long count(String[] words, String word, long last) { long n = 0; long i = 0;"
       " while (i < words.length()) { if (words[i] == word) n++; i++; } return n * 10 + words[last].length(); }\n"
       "String[] w = new String[4]; w[0] = \"a\"; w[1] = \"b\"; w[2] = \"a\";\n"
       "String r = \"\" + count(w, \"a\", 1); try { count(w, \"a\", 3); } catch (e) { r += \" \" + e; }\n"
       "try { count(w, \"b\", 7); } catch (e) { r += \" \" + e; } return r;",
       "21 String.length 関数の this が String ではありません 指標が範囲を超えています", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A HashMap handed over or held by a global is read by text keys: isEmpty, and get of a whole
// number; any other value (none, a text) is the walker's to read.
TEST_F(CompiledTexts, MapsReadByTextKeys) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kPoints =
      "var points = new HashMap(); points.put(\"a\", 1); points.put(\"b\", 3); points.put(\"c\", 3);"
      " points.put(\"s\", \"x\");\n"
      "long score(String word) { long s = 0; for (long i = 0; i < word.length(); i++) { String c = word.charAt(i);"
      " if (!points.isEmpty(c)) s += points.get(c); } return s; }\n";
  const std::string points = kPoints;
  const std::string programs[] = {
      points + "long count(HashMap m, String[] keys) { long n = 0; long i = 0;"
               " while (i < keys.length()) { if (m.isEmpty(keys[i])) n++; i++; } return n; }\n"
               "String[] k = new String[3]; k[0] = \"a\"; k[1] = \"zz\"; k[2] = \"\";\n"
               "String r = \"\" + score(\"abcab\") + \",\" + score(\"xyz\") + \",\" + count(points, k);"
               " points.put(\"a\", 10); return r + \",\" + score(\"aa\");",
      points + "return \"\" + score(\"as\") + \",\" + score(\"s\");",
  };
  const Case cases[] = {
      {programs[0].c_str(), "11,0,2,20", true},
      {programs[1].c_str(), "1,0", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Puts by text keys into a map handed over or held by a global: a call that cannot finish
// takes its puts back (entries added removed, values replaced given back) before the walker
// makes it, so each is seen once.
TEST_F(CompiledTexts, MapsPutByTextKeysAndGivenBack) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"var tally = new HashMap(); tally.put(\"b\", 7);\n"
       "void add(HashMap m, String[] words, long d) { long i = 0; while (i < words.length()) {\n"
       "  if (m.isEmpty(words[i])) m.put(words[i], 1); else m.put(words[i], m.get(words[i]) + 1); i++; }"
       " tally.put(\"last\", d); long q = 10 / d; }\n"
       "String[] w = new String[4]; w[0] = \"b\"; w[1] = \"a\"; w[2] = \"b\"; w[3] = \"c\";\n"
       "add(tally, w, 2); String r = \"\"; try { add(tally, w, 0); } catch (e) { r = \" \" + e; }\n"
       "String[] keys = tally.keys(); for (long j = 0; j < keys.length(); j++) r += \" \" + keys[j] + \"=\""
       " + tally.get(keys[j]); return tally.size() + r;",
       "4 零除算エラー a=2 b=11 c=2 last=0", true},
      // A map of the call's own, its puts given back after the call's frame let it go.
      {"long f(String k, long d) { HashMap m = new HashMap(); long i = 0; while (i < 3) { m.put(k + i, i); i++; }"
       " return m.size() * 10 / d + m.get(k + 1); }\n"
       "String r = \"\" + f(\"a\", 1); try { f(\"b\", 0); } catch (e) { r += \" \" + e; } return r;",
       "31 零除算エラー", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Stores into a String global grow it in place as the walker's do; a call that cannot finish
// gives the text back before the walker makes the call again, so its stores are seen once.
TEST_F(CompiledTexts, GlobalTextsStoredAndGivenBack) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"String log = \"\";\n"
       "void note(String s, long k) { long i = 0; while (i < k) { log += s + i + \";\"; i++; } }\n"
       "note(\"a\", 2); String copy = log; note(\"b\", 1); log += \"|\"; note(\"c\", 2);"
       " return log + \" \" + copy;",
       "a0;a1;b0;|c0;c1; a0;a1;", true},
      {"String log = \"start\"; String other = \"o\";\n"
       "long f(long d) { long i = 0; while (i < 3) { log += \"x\" + i; other += i; i++; }"
       " log = log + \"!\"; other = \"<\" + other; log += 7; return 10 / d; }\n"
       "long a = f(1); try { f(0); } catch (e) { return log + \" \" + other + \" \" + e; }",
       "startx0x1x2!7x0x1x2!7 <<o012012 零除算エラー", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A String is a value: what a local, a parameter or a literal holds changes only by its own
// stores, however many names share it and however it is appended to.
TEST_F(CompiledTexts, StoresNeverChangeAnotherHoldersText) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"String f(String s) { String t = s; long i = 0; while (i < 2) { s += \"!\"; t = t + i; i++; }"
       " return s + \"/\" + t; }\n"
       "String a = \"hi\"; String r = f(a); return r + \"/\" + a;",
       "hi!!/hi01/hi", true},
      // The literal's text stays for the next call; the returned parameter is the caller's copy.
      {"String f(long n) { String s = \"ab\"; long i = 0; while (i < n) { s += \"c\"; i++; } return s; }\n"
       "String id(String s) { while (false) {} return s; }\n"
       "String a = \"q\"; String b = id(a); b += \"z\"; return f(2) + f(1) + a + b;",
       "abccabcqqz", true},
      {"String f(String s) { long i = 0; while (i < 3) { s += s; i++; } return s; } return f(\"ab\");",
       "abababababababab", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A function that stores into a String global is not compiled into its callers (the walker's
// expression reads the variable again after the call): the caller is walked, and the function
// runs compiled on its own.
TEST_F(CompiledTexts, ACalleeStoringIntoAGlobalIsTheWalkers) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"String log = \"ab\"; long grow() { log += \"x\"; long i = 0; while (i < 1) i++; return 0; }\n"
       "String f() { long i = 0; long r = 0; while (i < 3) { r += log.indexOf(\"x\", grow()); i++; } return \"\" + r + log; }\n"
       "return f();",
       "6abxxx", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// What the members raise, and the length limit, are the walker's: it makes the call again.
TEST_F(CompiledTexts, RefusedTextsEndAsTheWalkerEnds) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"String f(String s) { long i = 0; while (i < 1) { s = s.substring(3, 1); i++; } return s; } return f(\"abcd\");",
       "!指標が範囲外です", true},
      {"String f(String s) { long i = 0; while (i < 2) { s = s + s.charAt(i * 5); i++; } return s; } return f(\"abcd\");",
       "!指標が範囲を超えています", true},
      {"String f(String s) { while (true) { s += s; } return s; }\n"
       "try { f(\"ab\"); } catch (e) { return \"caught \" + e; }",
       "caught メモリが不足しています。", true},
      // A null for a String is handed over; its read is the walker's to raise about.
      {"long f(String s) { long i = 0; while (i < 1) i++; return s.length(); }\n"
       "try { f(null); } catch (e) { return \"caught\"; } return \"none\";",
       "caught", true},
      // A String declared without a value holds none until a store: a read or an append of it
      // before one is the walker's; a declaration's value reads the new name, not an outer one.
      {"long f(long n) { String s; long i = 0; while (i < n) i++; return i; } return f(2);", "2", true},
      {"String f(long n) { String s; if (n > 1) s = \"many\"; else s = \"few\"; long i = 0;"
       " while (i < n) { s += i; i++; } return s; }\nreturn f(3) + f(1);",
       "many012few0", true},
      {"String f(long n) { String s; long i = 0; while (i < n) { s += i; i++; } return s; } return f(2);",
       "!+= 演算子は評価されませんでした", true},
      {"String t = \"outer\"; String f(long n) { long i = 0; String t = t + n; while (i < n) i++; return t; }"
       " return f(2);",
       "!+ 演算子は評価されませんでした", false},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace
}  // namespace CalmethTest

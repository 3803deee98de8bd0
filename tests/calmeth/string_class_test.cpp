// The "String" members as programs call them: searching, cutting, comparing, numbers,
// formatting, mapping, and how other values become Strings.
#include <gtest/gtest.h>

#include "calmeth/interpreter/cm_function_object.h"
#include "program_fixture.h"

namespace CalmethTest {
namespace {

// Adds nothing to ProgramTest: it gives these tests their suite name and reaches Run, RunRows,
// machine_ and exceptionClass_ through the base. GoogleTest builds a new fixture object for each
// test.
class StringClass : public ProgramTest {};

// Pins the edges of offsets. An empty needle is found at the start offset while that lies inside
// the text (3 of 6) but not at its end (6 of 6), and a negative start finds nothing. charAt raises
// outside the text, while charCodeAt and charLastCodeAt give 0 there. In substring a negative or
// too large end means the end of the text, yet an end before a start that is not negative raises.
TEST_F(StringClass, SearchingAndCutting) {
  // A row pairs a program with the text of its result. An expected text that begins with "!" is
  // the message of the exception that ends the program. Several results are joined behind "" so
  // that numbers are appended as text and not added: 1, 4 and -1 read "14-1".
  const Row rows[] = {
      {R"(var s = "abcabc"; return "" + s.indexOf("bc") + s.indexOf("bc", 2) + s.indexOf("bc", -1);)", "14-1"},
      {R"(var s = "abcabc"; return "" + s.indexOf("", 3) + s.indexOf("", 6) + s.indexOf("x");)", "3-1-1"},
      {R"(String n = "b"; var s = "abcb"; long a = s.indexOf(n, 2); n += "c"; return "" + a + s.indexOf(n))"
       R"( + s.indexOf(new String(), 1) + s.indexOf(s);)",
       "3110"},
      {R"(return "abc".charAt(2);)", "c"},
      {R"(return "abc".charAt(3);)", "!指標が範囲を超えています"},
      {R"(return "abc".charAt(-1);)", "!指標が範囲を超えています"},
      {R"(var s = "abc"; return "" + s.charCodeAt(0) + s.charLastCodeAt(0) + s.charCodeAt(3) + s.charLastCodeAt(-1);)",
       "979900"},
      {R"(var s = "aXbXc"; return s.replace("X", "YY");)", "aYYbYYc"},
      {R"(return "aaa".replace("aa", "b");)", "ba"},
      {R"(var s = "abc"; return s.replace("z", "y") === s;)", "true"},
      {R"(var s = ""; return s.replace("a", "b") === s;)", "true"},
      {R"(return "abc".replace("", "y");)", "abc"},
      {R"(var s = "hello"; return s.substring(-5) + "|" + s.substring(5) + "|" + s.substring(1, 1))"
       R"( + "|" + s.substring(1, -1) + "|" + s.substring(1, 99);)",
       "hello|||ello|ello"},
      {R"(return "hello".substring(2, 1);)", "!指標が範囲外です"},
      {R"(var s = "abc"; return s.chopRight() + "|" + s.chopRight(3) + "|" + s.chopRight(-1);)", "ab||"},
      {"return \"[\" + \" \\tabc\\n\".trim() + \"][\" + \"   \".trim() + \"][\" + \" a \".trimLeft()"
       " + \"][\" + \" a \".trimRight() + \"]\";",
       "[abc][][a ][ a]"},
      {R"(return "äbc".toUpperCase() + "ABC".toLowerCase();)", "äBCabc"},
      // The letters' edges, and a text longer than the pieces it is mapped in.
      {R"(return "`az{".toUpperCase() + "@AZ[".toLowerCase();)", "`AZ{@az["},
      {R"(String s = ""; for (long i = 0; i < 70; i++) s += "ab"; String u = s.toUpperCase();)"
       R"( return "" + u.length() + u.substring(0, 3) + u.substring(137) + s.substring(0, 2);)",
       "140ABABABab"},
      {R"(char[] c = "ab".toCharArray(); return "" + c.length() + c[0] + c[1];)", "29798"},
      // A part that the methods make ends at a 0 unit; a join keeps it.
      {R"(char[] c = new char[3]; c[0] = 97; c[1] = 0; c[2] = 98; String s = new String(c);)"
       R"( return "" + s.length() + s.substring(0, 3).length() + s.substring(1).length() + s.trim().length())"
       R"( + (s + "").length() + s.toUpperCase().length() + s.chopRight().length();)",
       "3101311"},
  };
  RunRows(rows, std::size(rows));
  // The table compares messages only, so one failing program runs again by itself to check the
  // class of its exception. It has to be the latest run, because the last row of the table ends
  // normally.
  Run(R"(return "abc".charAt(3);)");
  EXPECT_EQ(exceptionClass_, "IndexOutOfBoundsException");
}

// The order is a difference, not just a sign: "abc" against null gives 3, its length. Ignoring
// case compares upper case letters, which shows for codes between the two alphabets: "_" is 95 and
// "a" counts as "A", 65, so the result is 30; lower case would give -2.
TEST_F(StringClass, ComparingAndNumbers) {
  // parseInt stops at the first character it does not take as a digit, so "1z" gives 1 even in
  // base 36. With no digit at all, as in "zz" in base 10, the result is the smallest 64-bit
  // integer and no exception is raised.
  const Row rows[] = {
      {R"(var s = "abc"; return "" + s.compareTo("abd") + "," + s.compareTo("ab") + "," + s.compareTo(null);)",
       "-1,1,3"},
      {R"(var s = "abc"; String t = "ab" + "c"; return "" + s.compareTo(s) + s.compareTo(t) + "b".compareTo("a");)",
       "001"},
      {R"(return "" + "abc".compareToIgnoreCase("ABD") + "," + "a".compareToIgnoreCase("B"))"
       R"( + "," + "_".compareToIgnoreCase("a");)",
       "-1,-1,30"},
      {R"(return "" + "ff".parseInt(16) + "," + "1z".parseInt(36) + "," + "777".parseInt(8) + "," + "12".parseInt(3);)",
       "255,1,511,5"},
      {R"(return "" + "42".parseInt() + "," + " -7".parseInt() + "," + "zz".parseInt(10);)",
       "42,-7,-9223372036854775808"},
      // Blanks are every code up to 0x20, as for asInteger: line breaks inside the digits too.
      {R"(return "" + "1\n2".parseInt() + "," + "1\r\nf".parseInt(16) + "," + "1\n2".asInteger();)", "12,31,12"},
      {R"(return "" + "12".asInteger() + "," + "2.5".asNumber();)", "12,2.5"},
  };
  RunRows(rows, std::size(rows));
}

// ==, != and the orders of a String read the other String where it stands, a variable's
// designated String too; any other value by its text.
TEST_F(StringClass, ComparisonsReadTheOtherText) {
  // t is joined at run time, so it equals s by text without being the same object. Equality and
  // order treat null differently: "5" == null is false, while "b" < null compares with the text
  // "null". Numbers are compared as text too, so "b" > 10 holds because "b" comes after "1".
  const Row rows[] = {
      {R"(String s = "ab"; String t = "a" + "b"; String u = "abc";)"
       R"( return "" + (s == t) + (s != t) + (s == s) + (s == u) + (s < u) + (u <= s) + (s >= s) + (u > s);)",
       "truefalsetruefalsetruefalsetruetrue"},
      {R"(String s = "5"; var p = "5"; var q = s; return "" + (s == p) + (s == 5) + (s != 6) + (s == null) + (s == q);)",
       "truetruetruefalsetrue"},
      {R"(String s = "b"; return "" + (s < "c") + (s > 10) + (s < null);)", "truetruetrue"},  // null reads as "null"
  };
  RunRows(rows, std::size(rows));
}

TEST_F(StringClass, Formatting) {
  // With a leading 0 the width is also a maximum: 12345 under "%03d" keeps its last three digits,
  // 345, and 0x1234 under "%02X" keeps 34. The sign counts towards the width, so -42 under "%05d"
  // becomes "-0042". Lower case "%x" still prints upper case digits, and a missing argument for
  // "%s" prints "(null)".
  const Row rows[] = {
      {R"(return "[" + String.format("%5d", 42) + "]";)", "[   42]"},
      {R"(return String.format("%05d", -42);)", "-0042"},
      {R"(return String.format("%03d", 12345);)", "345"},
      {R"(return String.format("%x", 255);)", "FF"},
      {R"(return String.format("%02X", 0x1234);)", "34"},
      {R"(return String.format("%s");)", "(null)"},
      {R"(return String.format("%.2f", 3.14159);)", "3.14"},
      {R"(return String.format("%d%% of %s", 5, "x");)", "5% of x"},
  };
  RunRows(rows, std::size(rows));
}

// Where two keys match at the same place the longer one does not win: with "a" and "ab", "abc"
// becomes "1bc". An entry whose value is not a String is passed over, so "c" mapped to 3 stays
// "c", and an empty key matches nothing.
TEST_F(StringClass, MappingFilterReplacesKeysInOnePass) {
  // The long texts double from 8 to 1048576 units. A value of five units for each "a" would need
  // 5242880, which is refused, whereas a long value whose key never occurs costs nothing.
  const Row rows[] = {
      {R"(HashMap m = new HashMap(); m.put("a", "1"); m.put("ab", "2"); return "abc".mappingFilter(m);)", "1bc"},
      {R"(HashMap m = new HashMap(); m.put("b", "B"); m.put("c", 3); return "abcb".mappingFilter(m);)", "aBcB"},
      {R"(HashMap m = new HashMap(); m.put("", "x"); m.put("a", "y"); return "aa".mappingFilter(m);)", "yy"},
      {R"(return "abc".mappingFilter(null);)", "abc"},
      // Growth is measured exactly: a long text with long values passes while the result fits.
      {R"(var s = "aaaaaaaa"; while (s.length() < 1048576) s = s + s; HashMap m = new HashMap();)"
       R"( m.put("b", "12345678"); return s.mappingFilter(m).length();)",
       "1048576"},
      {R"(var s = "aaaaaaaa"; while (s.length() < 1048576) s = s + s; HashMap m = new HashMap();)"
       R"( m.put("a", "12345"); return s.mappingFilter(m).length();)",
       "!メモリが不足しています。"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(StringClass, ConstructorsAndCasts) {
  // Casting null gives the text "null", but a declared String without a value is null itself.
  // Copying through the constructor makes a new object: equal under ==, different under ===. For
  // char arrays the offset and count must fit together: 4 + 2 exceeds the 5 units of "hello" and
  // raises.
  const Row rows[] = {
      {R"(return (String) null;)", "null"},
      {R"(return (String) 12;)", "12"},
      {R"(String s; return s == null;)", "true"},
      {R"(var a = "x"; var b = new String(a); return "" + (a == b) + (a === b);)", "truefalse"},
      {R"(return "[" + new String() + "]";)", "[]"},
      {R"(char[] c = "hello".toCharArray(); return new String(c, 1, 3);)", "ell"},
      {R"(char[] c = "hello".toCharArray(); return new String(c, 4, 2);)", "!指標が範囲を超えています"},
      {R"(char[] c = "hello".toCharArray(); return new String(c, -1, 1);)", "!指標が範囲を超えています"},
      // Offsets and counts are used by their low 32 bits: this count is -1, the rest of the array.
      {R"(char[] c = "hello".toCharArray(); return new String(c, 1, 9223372036854775807);)", "ello"},
      {R"(char[] c = "hello".toCharArray(); return new String(c, 4294967297, 4294967298);)", "el"},
      {R"(char[] c = "hello".toCharArray(); return new String(c, 1, 4294967299);)", "ell"},
      {R"(char[] c = "hello".toCharArray(); return new String(c, 1, 4294967296 + 9);)",
       "!指標が範囲を超えています"},
      {R"(return new String("a", "b", "c");)", "!構築関数の呼び出しで引数がプロトタイプに一致しません"},
      {R"(var s = "a"; s.setString("bc"); return s;)", "bc"},
      {R"(return String.encodingUTF16 + String.encodingUnknown;)", "3"},
  };
  RunRows(rows, std::size(rows));
}

// Texts from pointers read only the units the buffer holds; growth stays within the string
// length limit.
TEST_F(StringClass, UnitsFromPointersAndGrowthStayInBounds) {
  // Without a count, or with -1, reading ends at the first zero unit; a given count keeps zero
  // units, so one letter and two zeros have length 3. Unlike a char array, a count past the buffer
  // is cut to what it holds: 4 of 3 gives "abc". The last two rows bracket the length limit:
  // 4194304 units pass and 5242880 do not.
  const Row rows[] = {
      {R"(Uint16Pointer p = new Uint16Pointer(3); p[0] = 97; p[1] = 98; return new String(p);)", "ab"},
      {R"(Uint16Pointer p = new Uint16Pointer(3); p[0] = 97; return new String(p, 3).length();)", "3"},
      {R"(Uint16Pointer p = new Uint16Pointer(3); p[0] = 97; p[1] = 98; p[2] = 99; return new String(p, 4);)",
       "abc"},
      {R"(Uint16Pointer p = new Uint16Pointer(2); p[0] = 97; return new String(p, -1);)", "a"},
      // A count of 2^32 + 2 is 2 by its low 32 bits: exactly two units, the zero one included.
      {R"(Uint16Pointer p = new Uint16Pointer(3); p[0] = 97; return new String(p, 4294967298).length();)", "2"},
      {R"(Uint16Pointer p; return "[" + new String(p) + "]";)", "[]"},
      {R"(var s = "aaaaaaaa"; while (s.length() < 1048576) s = s + s; var t = s.replace("a", "aaaaa"); return 0;)",
       "!メモリが不足しています。"},
      {R"(var s = "aaaaaaaa"; while (s.length() < 1048576) s = s + s; return s.replace("a", "bbbb").length();)",
       "4194304"},
  };
  RunRows(rows, std::size(rows));
}

// Members called on a value that is not a String.
TEST_F(StringClass, AMemberOnAnotherValueNamesItself) {
  // The calls go through the context because this lets the test choose the receiver: an integer
  // stands where the method expects its String.
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMObject *number = ctx->NewInteger(5, 7);
  Calmeth::CMObject *text = ctx->NewString(L"x");
  // An empty message means that the call must leave no exception pending.
  const struct {
    const wchar_t *method;
    const char *message;
  } rows[] = {
      {L"replace", "String.replace 関数の this が String ではありません"},
      {L"length", "String.length 関数の this が String ではありません"},
      {L"asInteger", ""},  // reads any value with an integer
      {L"trim", ""},       // reads any value with a text
      {L"setString", "String.setString 関数の this が String ではありません"},
  };
  for (const auto &row : rows) {
    Calmeth::CMFunctionObject *function = machine_->FindClass(L"String")->FindMethodFunction(row.method);
    ASSERT_NE(function, nullptr);
    // Two slots cover the longest parameter list in the table, that of replace. The count comes
    // from the first prototype, so length gets none and setString one. A row for a method with
    // more parameters needs a larger array.
    Calmeth::CMObject *arguments[2] = {text, text};
    const uint32_t count = function->GetPrototype(0)->GetParameterCount();
    // Only the pending exception matters here, so the result is released at once.
    ctx->ReleaseObject(ctx->CallFunctionObject(function, number, arguments, count));
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
    EXPECT_EQ(exception != nullptr ? Utf8(exception->GetMessage()) : "", row.message);
    // Without this the next row could read an old exception: asInteger, which expects none,
    // follows two rows that raise.
    ctx->ClearPendingException();
    ctx->ReleaseObject(function);
  }
  // Scripts cannot call format without its format; natives can.
  Calmeth::CMFunctionObject *format = machine_->FindClass(L"String")->FindMethodFunction(L"format");
  Calmeth::CMObject *found = machine_->FindClass(L"String")->GetMember(ctx, L"format");
  ASSERT_NE(found, nullptr);
  // The member found is dereferenced to reach the function object, and found stays held until the
  // last use of function.
  auto *function = static_cast<Calmeth::CMFunctionObject *>(found->Dereference());
  // Calling the callback directly skips the matching of arguments to the prototype. With a null
  // argument array and a count of 0, the callback has to test the count before it reads the
  // format; it then returns null and leaves the exception pending.
  EXPECT_EQ(function->GetPrototype(0)->callback(ctx, nullptr, nullptr, nullptr, 0), nullptr);
  auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
  ASSERT_NE(exception, nullptr);
  EXPECT_EQ(Utf8(exception->GetMessage()), "String.format 関数の引数が少なすぎます");
  // Cleared only after the message has been compared, since exception points to the pending
  // object.
  ctx->ClearPendingException();
  ctx->ReleaseObject(found);
  ctx->ReleaseObject(format);
  ctx->ReleaseObject(text);
  ctx->ReleaseObject(number);
}

}  // namespace
}  // namespace CalmethTest

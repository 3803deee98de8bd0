// Numbers turned into text and texts turned into numbers at their edges, as a program sees
// them: printing, joining to a text, `string`, sprintf, `int`, `real` and unary `+`.
#include <gtest/gtest.h>

#include <string>

#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

// One case: `expression` is script source for a single value, and `text` is the exact log output
// it must give.
struct Row {
  const char16_t *expression;
  const char *text;
};

// Runs each row as a program of its own, so no row sees state from another. The checks are
// EXPECTs, so a failing row is reported with its expression and the rest still run.
void Check(const Row *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Row &row = rows[i];
    Outcome o = RunProgram(std::u16string(u"log(") + row.expression + u");");
    EXPECT_EQ(o.code, 0) << rxs2test::U8(row.expression) << ": " << Joined(o.err) << Joined(o.out);
    // `Joined` puts '|' between log entries, but each row logs once, so the bars in an expected
    // text come from the expression itself.
    EXPECT_EQ(Joined(o.log), row.text) << rxs2test::U8(row.expression);
  }
}

// Reals print with up to 15 significant digits: 0.1 + 0.2 gives 0.3, and 1e14 prints in full while
// 1e15 turns to exponent form. A whole real drops its point, but a real zero keeps both point and
// sign. Adding 0.0 to 9007199254740993 makes it a real, hence 9.00719925474099e+15. The lowest
// integer is spelled as a subtraction because 9223372036854775808 doesn't fit a signed 64-bit
// integer.
TEST(RxsNumberTextEdges, NumbersPrintJoinAndFormat) {
  const Row rows[] = {
      {u"0", "0"},
      {u"0.0", "+0.0"},
      {u"-0.0", "-0.0"},
      {u"'' + 0.0 + '|' + (string)-0.0", "+0.0|-0.0"},
      {u"1", "1"},
      {u"-1", "-1"},
      {u"1.0", "1"},
      {u"0.1 + '|' + (0.1 + 0.2)", "0.1|0.3"},
      {u"1/3.0", "0.333333333333333"},
      {u"1e15 + '|' + 1e16 + '|' + 1e21", "1e+15|1e+16|1e+21"},
      {u"1e14 + '|' + 123456789012345.0", "100000000000000|123456789012345"},
      {u"1e-7 + '|' + 0.0001 + '|' + 0.00001", "1e-07|0.0001|1e-05"},
      {u"5e-324", "4.94065645841247e-324"},
      {u"1.7976931348623157e308", "1.79769313486232e+308"},
      {u"NaN + '|' + Infinity + '|' + -Infinity", "NaN|+Infinity|-Infinity"},
      {u"(string)NaN + (string)(-Infinity)", "NaN-Infinity"},
      {u"9007199254740993 + '|' + (9007199254740993 + 0.0)", "9007199254740993|9.00719925474099e+15"},
      {u"9223372036854775807 + '|' + (-9223372036854775807 - 1)", "9223372036854775807|-9223372036854775808"},
      {u"(string)(-9223372036854775807 - 1)", "-9223372036854775808"},
      {u"'%d|%x|%u'.sprintf(-9223372036854775807 - 1, -1, -1)",
       "-9223372036854775808|ffffffffffffffff|18446744073709551615"},
      {u"'%g|%e|%.3f'.sprintf(1e21, 5e-324, 1/3.0)", "1e+21|4.940656e-324|0.333"},
      {u"'%f|%f|%f'.sprintf(NaN, Infinity, -Infinity)", "nan|inf|-inf"},
      {u"'%s|%s|%s'.sprintf(-0.0, 1e21, -9223372036854775807 - 1)", "-0.0|1e+21|-9223372036854775808"},
  };
  Check(rows, std::size(rows));
}

// Reading stops at the first character that doesn't fit, so '12abc' gives 12, and a text with no
// leading number gives 0. Unary `+` takes its type from the text: '1e3' becomes a Real, '-0' the
// integer 0. 18446744073709551617 is 2^64 + 1 and so wraps to 1. In the last row '0x10' < 17
// compares 16 with 17, while '0x10' == 16 compares "0x10" with "16".
TEST(RxsNumberTextEdges, TextsReadAsNumbers) {
  const Row rows[] = {
      // Leading white space is no number: 0.
      {u"int ' 42' + '|' + +' 42' + '|' + real ' 42'", "0|0|+0.0"},
      {u"int '+7' + '|' + +'-0' + '|' + real '-0'", "7|0|+0.0"},
      {u"int '0x1F' + '|' + +'0x1F' + '|' + +'017' + '|' + +'0b101'", "31|31|15|5"},
      {u"int '1e3' + '|' + +'1e3' + '|' + typeof +'1e3'", "1000|1000|Real"},
      {u"int '12abc' + '|' + +'12abc' + '|' + real '12.5x'", "12|12|12.5"},
      {u"int '' + '|' + +'' + '|' + real ''", "0|0|+0.0"},
      {u"int 'abc' + '|' + +'x'", "0|0"},
      // Integers wrap in 64 bits.
      {u"int '9223372036854775808' + '|' + +'18446744073709551617'", "-9223372036854775808|1"},
      {u"+'1.5e400' + '|' + +'-1.5e400'", "+Infinity|-Infinity"},
      {u"+'NaN' + '|' + +'-Infinity' + '|' + +'true' + '|' + +'- 12'", "NaN|-Infinity|1|-12"},
      // Full-width digits are no digits.
      {u"int '\uFF11\uFF12' + '|' + +'\uFF11'", "0|0"},
      // A printed real reads back as the same real where 15 digits hold it.
      {u"real (string)0.1 == 0.1", "1"},
      {u"real (string)-0.0", "-0.0"},
      {u"real (string)Infinity + '|' + real (string)-Infinity", "+Infinity|-Infinity"},
      {u"real (string)NaN", "NaN"},
      {u"int (string)(-9223372036854775807 - 1)", "-9223372036854775808"},
      // Ordering reads the text as a number; equality compares texts.
      {u"('10' < 9) + '|' + ('0x10' < 17) + '|' + ('0x10' == 16) + '|' + ('16' == 16)", "0|1|0|1"},
  };
  Check(rows, std::size(rows));
}

}  // namespace

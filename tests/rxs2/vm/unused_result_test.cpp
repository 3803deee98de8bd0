// A native called as a statement, its result unused, fails and acts as it does when its result
// is kept.
#include <gtest/gtest.h>

#include <string>

#include "rxs2/classes/rxs_class_clock.h"
#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

TEST(RxsUnusedResult, ANativeGivesTheSameErrorAsStatementAndAsExpression) {
  struct Row {
    const char16_t *call;
    const char *message;
  } rows[] = {
      {u"['12'].pack('b*')", "Unknown bit string charcter"},
      {u"['xy'].pack('H2')", "Unknown Hex string charcter"},
      {u"[1].pack('C C')", "Unknown pack/unpack TEMPLATE charcter"},
      {u"[1].pack('u')", "Not supported uuencode"},
      {u"[1].pack('w')", "Not supported BER"},
      {u"[1].pack(1)", "Invalid argument"},
      {u"[1].pack('C').unpack('C C')", "Unknown pack/unpack TEMPLATE charcter"},
      {u"[1].pack('C').unpack('p')", "Not supported unpack 'lp'"},
      {u"'x'.repeat(2000000000)", "Cannot allocate the string memory block"},
      {u"'a'.replace(1, 2)", "Cannot convert the variable type ((int)1 to Object)"},
      {u"[].assign(1)", "Cannot convert the variable type ((int)1 to Object)"},
      {u"[].join()", "Invalid argument count"},
      {u"[1, 2].sort(function (a, b) { throw 'from the comparer'; })", "from the comparer"},
      {u"Dictionary.clear(1)", "Invalid object context"},
      {u"Math.abs()", "Invalid argument count"},
      {u"(new Date()).setTime()", "Invalid argument count"},
      {u"/a/.compile('(')", "end pattern with unmatched parenthesis"},
      {u"/a/.replace('a', null)", "Accessing to nullptr object"},
  };
  const std::u16string messageOf =
      u"function messageOf(f) {"
      u" try { f(); } catch (e) { return typeof e == 'Object' ? e.message : e; } return '(no error)'; }";
  for (const Row &row : rows) {
    const std::u16string call(row.call);
    const Outcome o = RunProgram(messageOf + u" log(messageOf(function () { var x = " + call + u"; }));" +
                                 u" log(messageOf(function () { " + call + u"; }));");
    const std::string name = rxs2test::U8(call);
    EXPECT_EQ(o.code, 0) << name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), std::string(row.message) + "|" + row.message) << name;
  }
}

// What a native does besides giving a result happens all the same.
TEST(RxsUnusedResult, ANativeActsTheSameWithItsResultUnused) {
  const Outcome o = RunProgram(
      u"var r1 = new Math.RandomGenerator(7), r2 = new Math.RandomGenerator(7);"
      u" r1.random(); var kept = r2.random(); log(r1.random() == r2.random());"
      u" Math.random(); log(typeof Math.random());");
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "1|Real");
}

// Math.random's only work is its value: called as a statement it leaves the sequence where it
// was, so two engines made in the same second draw the same words.
TEST(RxsUnusedResult, MathRandomAsAStatementDrawsNothing) {
  RXS::SetClassClock([] { return int64_t{1700000000}; });
  const Outcome plain = RunProgram(u"log(Math.random()); log(Math.random());");
  const Outcome skipped = RunProgram(u"Math.random(); log(Math.random()); Math.random(); Math.random(); log(Math.random());");
  RXS::SetClassClock(nullptr);
  EXPECT_EQ(skipped.code, 0) << Joined(skipped.err);
  ASSERT_EQ(plain.log.size(), 2u);
  EXPECT_NE(plain.log[0], plain.log[1]);
  EXPECT_EQ(Joined(skipped.log), Joined(plain.log));
}

}  // namespace

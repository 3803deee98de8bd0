// Texts joined by `+` and `+=` and texts copied between registers: the join made at once for a
// text held elsewhere, grown in place for one held once, and the copies of texts over texts and
// numbers all give what the copy-then-append route gives, leave the texts they read as they
// were, give back every record, and mark a join free of zero units only where it is.
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_string.h"
#include "rxs2/core/rxs_variant.h"
#include "vm/program_run.h"

namespace {

using namespace RXS;
using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

tRXSVariant TextOf(std::u16string_view units, bool marked) {
  tRXSVariant v;
  if (units.empty()) {
    v.SetString(nullptr);
    return v;
  }
  tRXSVariantString *r = AllocVariantStringLength(units.size());
  std::copy(units.begin(), units.end(), r->MutableText());
  if (marked) r->ZeroFree.store(1);
  v.SetStringRecord(r);
  return v;
}

std::u16string UnitsOf(const tRXSVariant &v) {
  const tRXSVariantString *r = v.StringRecord();
  return r ? std::u16string(r->Text(), r->Length) : std::u16string();
}

TEST(RxsTextJoin, JoinsMatchTheCopyThenAppendRoute) {
  const std::u16string zeroInside(u"ab\0d", 4), zeroFirst(u"\0ab", 3), rightZero(u"c\0d", 3);
  const std::u16string longLeft(30, u'l'), longRight(30, u'r');
  struct Case {
    const char *name;
    std::u16string left;
    bool leftMarked;
    bool leftShared;  // another holder keeps the left text
    std::u16string right;
    bool self;        // the text joined with itself
    bool marked;      // the join is known free of zero units
  } cases[] = {
      {"a shared text and a short one", u"north", true, true, u"/", false, true},
      {"a shared text not scanned yet", u"north", false, true, u"/", false, true},
      {"a text held once, marked", u"north/", true, false, u"item100", false, true},
      {"a text held once, not scanned yet", u"north/", false, false, u"item100", false, false},
      {"a shared text holding a zero unit", zeroInside, false, true, u"x", false, false},
      // Joined as the empty text: the right one copied, and marked as every copied text is.
      {"a shared text starting with one", zeroFirst, false, true, u"x", false, true},
      {"a zero unit on the right of a shared text", u"ab", true, true, rightZero, false, false},
      {"a zero unit on the right of one held once", u"ab", true, false, rightZero, false, false},
      {"two long shared texts", longLeft, true, true, longRight, false, false},
      {"two long, held once", longLeft, true, false, longRight, false, false},
      {"a short shared text growing past the inline room", u"abc", true, true, longRight, false, false},
      {"a shared text with itself", u"ab", true, true, u"", true, true},
      {"a text held once with itself", u"ab", true, false, u"", true, false},
  };
  const int32_t before = PoolRecordsInUse();
  for (const Case &c : cases) {
    // The route joins took before: the text copied first where it is shared, then appended to.
    std::u16string expected;
    {
      tRXSVariant a = TextOf(c.left, c.leftMarked);
      tRXSVariant keep = c.leftShared ? a : tRXSVariant();
      tRXSString self = tRXSString::Adopt(a.StringRecord());
      self.Record()->AddHolder();
      if (!c.leftShared) a.Clear();
      tRXSVariant b = c.self ? tRXSVariant() : TextOf(c.right, false);
      tRXSString other = c.self ? self : tRXSString::Adopt(b.StringRecord());
      if (!c.self && other.Record()) other.Record()->AddHolder();
      self.Append(other);
      expected = self.Record() ? std::u16string(self.c_str(), self.Length()) : std::u16string();
    }
    tRXSVariant a = TextOf(c.left, c.leftMarked);
    tRXSVariant keep = c.leftShared ? a : tRXSVariant();
    tRXSVariant b = TextOf(c.right, false);
    if (c.self) a.AddAssign(a);
    else a.AddAssign(b);
    EXPECT_EQ(UnitsOf(a), expected) << c.name;
    if (c.leftShared) {
      EXPECT_EQ(UnitsOf(keep), c.left) << c.name << ": the shared text changed";
    }
    if (!c.self) {
      EXPECT_EQ(UnitsOf(b), c.right) << c.name << ": the right text changed";
    }
    const tRXSVariantString *r = a.StringRecord();
    ASSERT_NE(r, nullptr) << c.name;
    const bool marked = r->ZeroFree.load() != 0;
    EXPECT_EQ(marked, c.marked) << c.name;
    if (marked) {
      EXPECT_EQ(UnitsOf(a).find(u'\0'), std::u16string::npos) << c.name << ": marked with a zero unit";
    }
  }
  EXPECT_EQ(PoolRecordsInUse(), before);
}

// Whole programs: each logs its joins and copies as the rows say, and gives back every text
// record it made when the engine ends.
TEST(RxsTextJoin, ProgramsJoiningAndCopyingTexts) {
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"keys made by joins read and changed, against the long form",
       u"var d = %[], e = %[], regions = ['north', 'south'], items = ['a', 'b', 'c'];\n"
       u"for (var s = 0; s < 30; s++) { var r = regions[s % 2], p = items[s % 3], key = r + '/' + p;\n"
       u" if (d[key] === void) d[key] = s; else d[key] += s;\n"
       u" var k2 = r + '/' + p; if (e[k2] === void) e[k2] = s; else e[k2] = e[k2] + s; }\n"
       u"var out = '', same = true;\n"
       u"for (var i = 0; i < 2; i++) for (var j = 0; j < 3; j++) { var k = regions[i] + '/' + items[j];\n"
       u" out += ' ' + k + '=' + d[k]; same = same && d[k] === e[k]; }\n"
       u"log(out); log(same); log(regions[0] + regions[1] + items[2]);",
       " north/a=60 north/b=80 north/c=70 south/a=75 south/b=65 south/c=85|1|northsouthc"},
      {"a variable's text joined in a register is left as it was",
       u"var base = 'ab', t = base; t += 'c'; var u = base + 'd'; u += 'e';\n"
       u"log(base); log(t); log(u); var list = [base]; var w = list[0] + 'f'; log(list[0]); log(w);",
       "ab|abc|abde|ab|abf"},
      {"a text joined with itself, held once and held twice",
       u"var a = 'xy'; a += a; log(a); var b = 'pq', c = b; b += b; log(b + ' ' + c); log(c + c);",
       "xyxy|pqpq pq|pqpq"},
      {"texts copied over texts, numbers and objects, and back",
       u"var t = 1; t = 'one'; var u = t; t = 'two'; log(u + t); t = u; u = 2; log(t + u);\n"
       u"var list = ['p', 'q', 3]; for (var i = 0; i < 3; i++) { var x = list[i]; t = x; log(t); }\n"
       u"var o = %[]; t = o; t = 'after'; log(t); t = void; log(t === void);",
       "onetwo|one2|p|q|3|after|1"},
      {"a text built by appends in a loop, from a variable's text",
       u"var start = 'line:', line = start; for (var i = 0; i < 30; i++) line += ' ' + i;\n"
       u"log(line.length); log(start); log(line.substring(0, 12));",
       "85|line:|line: 0 1 2 "},
  };
  for (const Row &row : rows) {
    // Run twice: the process's caches of names keep what the first run put there, so a record
    // a run fails to give back shows as the second run's growth.
    const Outcome first = RunProgram(row.source);
    const int32_t afterFirst = PoolRecordsInUse();
    const Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
    EXPECT_EQ(Joined(first.log), row.log) << row.name;
    EXPECT_EQ(PoolRecordsInUse(), afterFirst) << row.name;
  }
}

}  // namespace

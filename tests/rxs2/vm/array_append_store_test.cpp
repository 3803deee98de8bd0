// Stores one past an Array's last element, which grow it by one: the values of each kind, the
// counts of the objects stored (seen in the finalizers' order), stores past that place, on an
// invalidated Array and through an Array bound to another, as the general element store makes
// them.
#include <gtest/gtest.h>

#include <string>

#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

TEST(RxsArrayStores, StoresOnePastTheEndMatchTheGeneralStore) {
  const std::u16string prelude =
      u"class E { var n; function E(k) { n = k; } function finalize() { log('fin' + n); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"values of each kind stored in order",
       u"var a = [], s = ''; for (var i = 0; i < 6; i++) a[i] = [i, i + 0.5, 't' + i, null, void, [i]][i];"
       u" for (var i = 0; i < a.count; i++) s += typeof a[i] + ','; log(a.count + ':' + s + a[2] + a[5][0]);",
       "6:Integer,Real,String,Object,void,Object,t25"},
      {"instances stored in order keep their counts",
       u"function fill() { var a = []; for (var i = 0; i < 3; i++) a[a.count] = new E(i); log(a[2].n); a[1] = 7;"
       u" log('kept'); } fill(); log('end');",
       "2|fin1|kept|fin0|fin2|end"},
      {"an element stored again one past the end, and after a pop",
       u"var a = [1, 2]; a[a.count] = a[0]; a.pop(); a[a.count] = 'x'; a[2] = 'y'; log(a.count + ':' + a[2] + a[0]);",
       "3:y1"},
      {"stores past the next place and by a negative index",
       u"var a = []; a[2] = 5; log(a.count + ':' + typeof a[0]); var b = []; try { b[-1] = 1; } catch (e) { log('neg'); }"
       u" log(b.count); a[a.count + 1] = 6; log(a.count);",
       "3:void|neg|0|5"},
      {"an Array bound to another and an invalidated Array",
       u"var k = [], b = [], c = (b incontextof k); for (var i = 0; i < 3; i++) c[c.count] = i; log(k.count + ':' + b.count);"
       u" var d = [1]; invalidate d; try { d[1] = 2; log('stored'); } catch (e) { log('refused'); }",
       "1:0|refused"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// Stores by an integer key inside an Array: what the element held is let go of at the store
// (a last count runs its finalizer there), what is stored is counted as it is kept, a negative
// key stores from the end, and a key past the first place before the end grows the Array.
TEST(RxsArrayStores, StoresInsideTheArrayLetGoOfWhatTheElementHeld) {
  const std::u16string prelude =
      u"class E { var n; function E(k) { n = k; } function finalize() { log('fin' + n); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"instances over instances, the old ones held elsewhere or not",
       u"function run() { var a = [new E(1), new E(2)], keep = a[0]; for (var i = 0; i < 3; i++) a[i % 2] = new E(10 + i);"
       u" log(a[0].n + ':' + a[1].n + ':' + keep.n); } run(); log('end');",
       "fin2|fin10|12:11:1|fin1|fin12|fin11|end"},
      {"a number, a text and null over an instance's last count, then an instance over each",
       u"function run() { var a = [new E(1), new E(2), new E(3)]; a[0] = 5; a[1] = 'six'; a[2] = null; log('over');"
       u" a[0] = new E(4); a[1] = new E(5); a[-1] = new E(6); log(a[0].n + a[1].n + a[2].n); } run(); log('end');",
       "fin1|fin2|over|fin3|15|fin4|fin5|fin6|end"},
      {"an Array stored over itself and over the element that holds it",
       u"function run() { var a = [0, 1], b = [a]; a[1] = a; b[0] = b[0]; a[0] = b; log(a[0][0] === a); a[1] = 2;"
       u" b[0] = 3; log(a.count + ':' + b[0]); } run(); log('end');",
       "1|2:3|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

}  // namespace

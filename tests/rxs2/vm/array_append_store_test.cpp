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

}  // namespace

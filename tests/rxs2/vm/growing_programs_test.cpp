// Programs that grow one value a long way: a text built on a global and a Dictionary of many
// keys finish in time (each took tens of seconds once), and a Dictionary lists its keys in the
// order they were added, however far its table has grown.
#include <gtest/gtest.h>

#include <string>

#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

// The runner's own time limit: a program slow as before ends with 124, well within the ctest
// time-out.
constexpr int64_t kTimeMs = 10000;

TEST(RxsGrowingPrograms, LongBuildsFinishInTime) {
  struct Row {
    const char *name;
    std::u16string program;
    const char *log;
  } rows[] = {
      {"a text appended to on a global",
       u"var s = ''; for (var i = 0; i < 100000; i++) s += ',' + i; log(s.length); log(s.substring(0, 8));",
       "588890|,0,1,2,3"},
      {"a text on a member of an object", u"var o = %[]; o.s = ''; for (var i = 0; i < 100000; i++) o.s += 'ab';"
                                          u" log(o.s.length);",
       "200000"},
      {"a text that another value also holds, copied once",
       u"var s = 'x'; var t = s; for (var i = 0; i < 3; i++) s += 'y'; log(s); log(t);", "xyyy|x"},
      {"a Dictionary of 80,000 keys", u"var d = %[]; for (var i = 0; i < 80000; i++) d['k' + i] = i;"
                                      u" log(d.k0 + d.k79999); var a = []; a.assign(d); log(a.count);",
       "79999|160000"},
  };
  for (const Row &row : rows) {
    const Outcome o = RunProgram(row.program, kTimeMs);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

TEST(RxsGrowingPrograms, ADictionaryListsItsKeysInTheOrderTheyWereAdded) {
  struct Row {
    const char *name;
    std::u16string build;
    const char *keys;
  } rows[] = {
      {"a few", u"d.c = 1; d.a = 2; d.b = 3;", "c,a,b"},
      {"set again keeps the place", u"d.c = 1; d.a = 2; d.c = 3;", "c,a"},
      {"deleted and added again goes last", u"d.c = 1; d.a = 2; d.b = 3; delete d.c; d.c = 4;", "a,b,c"},
      {"through the table's growth",
       u"for (var i = 0; i < 40; i++) d['k' + ((i * 7) % 40)] = i; for (var i = 0; i < 40; i++) delete d['k' + i];"
       u" d.z = 1; d.y = 2; d.x = 3;",
       "z,y,x"},
      {"a literal", u"d = %[ 'q' => 1, 'b' => 2, 'm' => 3, 'a' => 4 ];", "q,b,m,a"},
  };
  for (const Row &row : rows) {
    const Outcome o = RunProgram(u"var d = %[]; " + row.build +
                                 u" var a = [], keys = []; a.assign(d);"
                                 u" for (var i = 0; i < a.count; i += 2) keys.add(a[i]); log(keys.join(','));");
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.keys) << row.name;
  }
  // Past growth, the order of 1,000 keys added in a scrambled order.
  const Outcome o = RunProgram(
      u"var d = %[], want = []; for (var i = 0; i < 1000; i++) { var k = 'k' + ((i * 337) % 1000); d[k] = i; want.add(k); }"
      u" var a = []; a.assign(d); var same = a.count == 2000;"
      u" for (var i = 0; i < 1000; i++) if (a[2 * i] != want[i]) same = false; log(same);");
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "1");
}

}  // namespace

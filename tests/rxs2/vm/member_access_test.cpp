// Reads and writes of members by a constant name: of this in a method, of an object in a
// register and of the global object. The machine reads and replaces a member that a read gives
// as itself in place; properties, members not there, invalidated objects and every other class
// take the object's own operation. Each program warms its accesses in a loop first.
#include <gtest/gtest.h>

#include <string>

#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

TEST(RxsMemberAccess, InPlaceAccessesMatchTheObjectsOwn) {
  const std::u16string prelude =
      u"class P { var n = 0, s = 'a', o = null, list = [];"
      u" property twice { getter { return n * 2; } setter(v) { n = v \\ 2; } }"
      u" function step() { n = n + 1; s = s + n; return n; } function get(k) { return this[k]; }"
      u" function fromGlobal() { return top + 1; } function toGlobal(v) { top = v; } }"
      u" var top = 10; var p = new P(); var q = new P();";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"members of this written and read in a method",
       u"for (var i = 0; i < 50; i++) p.step(); log(p.n + ':' + p.s.length);", "50:92"},
      {"members of an object in a register", u"var t = 0; for (var i = 0; i < 50; i++) { p.n = i; t += p.n; } log(t);",
       "1225"},
      {"another object's members stay apart", u"for (var i = 0; i < 50; i++) { p.n = i; q.n = -i; } log(p.n + q.n);",
       "0"},
      {"a property of this runs its getter and setter",
       u"var t = 0; for (var i = 0; i < 50; i++) { p.twice = i * 2; t += p.twice; } log(t + ':' + p.n);", "2450:49"},
      {"a name this lacks is the global object's", u"var t = 0; for (var i = 0; i < 50; i++) { p.toGlobal(i); t += p.fromGlobal(); }"
       u" log(t + ':' + top);", "1275:49"},
      {"object members read as themselves",
       u"for (var i = 0; i < 50; i++) { p.o = q; p.list.add(i); p.o.n = i; } log(p.o === q); log(q.n + ':' + p.list.count);",
       "1|49:50"},
      {"a method read as a member keeps its object",
       u"var m; for (var i = 0; i < 50; i++) m = p.step; p.n = 0; m(); log(p.n);", "1"},
      {"a member added and removed under warm reads",
       u"var t = 0; for (var i = 0; i < 50; i++) t += p.n; delete p.n; try { log(p.n); } catch (e) { log('gone'); }"
       u" p.n = 3; log(p.n + t);", "gone|3"},
      {"a member turned into an object and back",
       u"for (var i = 0; i < 50; i++) p.n = i; p.n = [p.n]; log(p.n[0]); p.n = 'x'; p.n += 1; log(p.n);", "49|x1"},
      {"a top-level Array read by its name",
       u"var a = [1, 2, 3]; var t = 0; for (var i = 0; i < 50; i++) t += a[i % 3]; log(t); a = 'no'; log(a);",
       "99|no"},
      {"a Dictionary's members", u"var d = %[]; for (var i = 0; i < 50; i++) { d.k = i; d.k += 1; } log(d.k);", "50"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
  // An invalidated object refuses a read and a write after many that passed.
  for (const char16_t *access : {u"log(p.n);", u"p.n = 1;"}) {
    Outcome o = RunProgram(prelude + u"for (var i = 0; i < 50; i++) { p.n = i; p.n; } invalidate p; " + access);
    EXPECT_EQ(o.code, 1) << rxs2test::U8(std::u16string(access));
  }
}

}  // namespace

// Text constants a program loads into registers: the loaded record is the code's own, counted
// plainly, while names stay the process's records; whatever a program does with the loaded
// texts (keys, member names, joins, appends in place) gives what the constants say.
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_string.h"
#include "rxs2/core/rxs_variant.h"
#include "vm/program_run.h"

namespace {

using namespace RXS;
using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

// `processWide(text)`: 1 where the text's record is one other threads may reach.
int32_t ProcessWide(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *) {
  const tRXSVariantString *r =
      numparams > 0 && params[0]->Type() == tRXSVariant::kString ? params[0]->StringRecord() : nullptr;
  if (result) result->SetInteger(r && r->IsProcessWide() ? 1 : 0);
  return Ok;
}

Outcome RunWithMark(const std::u16string &source) {
  return RunProgram(source, -1, false, [](tRXS *engine) {
    auto *f = new tRXSNativeClassMethod(ProcessWide);
    tRXSVariant v;
    v.SetObject(f, nullptr);
    f->Release();
    engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"processWide", nullptr, &v, engine->GetGlobal());
  });
}

TEST(RxsTextConstantLoads, ProgramsSeeTheConstantsTexts) {
  struct Row {
    const char *name;
    const char16_t *source;
    const char *log;
  } rows[] = {
      {"a key stored by a loaded text, read by name and by the constant",
       u"var d = %[]; var k = 'north'; d[k] = 1; d.north += 2; log(d['north'] + ',' + d.north + ',' + d[k]);",
       "3,3,3"},
      {"a member of an instance named through a register",
       u"class C { var x = 1; } var c = new C(); var n = 'x'; c[n] = 5; log(c.x + ',' + c['x']);", "5,5"},
      {"texts of an Array literal as keys",
       u"var names = ['a', 'b', 'a']; var d = %[]; for (var i = 0; i < names.count; i++) d[names[i]] += 1;"
       u"log(d.a + ',' + d['b']);",
       "2,1"},
      {"a loaded text grown in place leaves the constant as it was",
       u"var out = ''; for (var i = 0; i < 3; i++) { var p = 'x'; p += i; out += p + '|'; } log(out);", "x0|x1|x2|"},
      {"the same constant in a function called again",
       u"function f(n) { var s = 'ab'; s += n; return s; } log(f(1) + f(2) + 'ab');", "ab1ab2ab"},
      {"loaded texts compare by their units", u"var a = 'ab'; var b = 'a'; b += 'b'; log((a === b) + ',' + (a == 'ab'));",
       "1,1"},
  };
  for (const Row &row : rows) {
    const Outcome o = RunWithMark(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err) << Joined(o.out);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

TEST(RxsTextConstantLoads, LoadedTextsAreTheCodesOwn) {
  // A text loaded into a register, stored into an Array and into a variable: each counted
  // plainly; a name read through the code is the process's record.
  const Outcome o = RunWithMark(
      u"var t = 'abc'; var a = ['x', t]; function f() { return 'in a function'; }\n"
      u"log(processWide(t) + ',' + processWide(a[0]) + ',' + processWide(f()) + ',' + processWide('abc' + 'd'));");
  EXPECT_EQ(o.code, 0) << Joined(o.err) << Joined(o.out);
  EXPECT_EQ(Joined(o.log), "0,0,0,0");
}

}  // namespace

// Reads by a computed text key, globals read by name in methods and class methods called by name
// (Math.sqrt): the machine reads and calls these itself where the object's own operation would
// find the member; every other case (a member not there, a property, an invalidated object, a
// missing-member handler, a key of another kind) takes the object's own operation. Each program
// repeats its accesses in a loop, and where it can it does the same through the general path
// (a key read instead of a name, a call by key) so both answers stand side by side.
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_custom_object.h"
#include "vm/program_run.h"

namespace {

using namespace RXS;
using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

struct Row {
  const char *name;
  std::u16string source;
  const char *log;
};

// The instance handler behind `askMissing(o)`: every read of a name it is asked gives the name
// with " handled".
int32_t AnswerMissing(tRXSVariant *result, int32_t numparams, tRXSVariant **p, iRXSDispatch2 *) {
  if (numparams < 3 || p[0]->AsInteger() != 0) {
    if (result) result->SetInteger(0);
    return Ok;
  }
  tRXSString text = p[1]->AsStringValue();
  tRXSVariant v;
  v.SetString((std::u16string(text.c_str()) + u" handled").c_str());
  p[2]->Object()->PropSet(0, nullptr, nullptr, &v, nullptr);
  if (result) result->SetInteger(1);
  return Ok;
}

// `askMissing(o)`: gives the instance o a missing-member handler.
int32_t AskMissing(tRXSVariant *, int32_t numparams, tRXSVariant **p, iRXSDispatch2 *) {
  if (numparams < 1 || p[0]->Type() != tRXSVariant::kObject) return InvalidParam;
  auto *o = static_cast<tRXSCustomObject *>(p[0]->Object());
  auto *handler = new tRXSNativeClassMethod(AnswerMissing);
  tRXSVariant v;
  v.SetObject(handler, nullptr);
  handler->Release();
  o->PropSet(MemberFlag::MemberEnsure, u"missing", nullptr, &v, o);
  tRXSVariant name;
  name.SetString(u"missing");
  o->ClassInstanceInfo(3, 0, &name);
  return Ok;
}

Outcome RunWithHandlers(const std::u16string &source) {
  return RunProgram(source, -1, false, [](tRXS *engine) {
    auto *ask = new tRXSNativeClassMethod(AskMissing);
    tRXSVariant v;
    v.SetObject(ask, nullptr);
    ask->Release();
    engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"askMissing", nullptr, &v, engine->GetGlobal());
  });
}

void RunRows(const std::u16string &prelude, const Row *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Outcome o = RunWithHandlers(prelude + rows[i].source);
    EXPECT_EQ(o.code, 0) << rows[i].name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), rows[i].log) << rows[i].name;
  }
}

TEST(RxsKeyedReads, ReadsByATextKeyMatchTheObjectsOwn) {
  const std::u16string prelude =
      u"class E { var time; function E(t) { time = t; } function finalize() { log('fin' + time); } }"
      u" class P { var n = 1, s = 'a'; property twice { getter { return n * 2; } } function step() { return ++n; } }"
      u" var p = new P();";
  const Row rows[] = {
      {"a Dictionary's values of each kind",
       u"var d = %[]; d.i = 3; d.r = 0.5; d.s = 'x'; d.a = [7]; d.p = p; d.z = null; d.v = void;"
       u" var names = ['i', 'r', 's', 'a', 'p', 'z', 'v'], t; for (var k = 0; k < 3; k++) { t = '';"
       u" for (var j = 0; j < names.count; j++) { var x = d[names[j]]; t += (typeof x == 'Object' ? 'o' : x) + ','; } }"
       u" log(t + d['a'][0] + ':' + (d['p'] === p) + ':' + (d['z'] === null) + ':' + typeof d['v']);",
       "3,0.5,x,o,o,o,,7:1:1:void"},
      {"keys made afresh each round, and a key's text changed after its read",
       u"var d = %[]; for (var i = 0; i < 5; i++) d['k' + i] = i * 10; d['k12'] = 120; var t = 0;"
       u" for (var r = 0; r < 3; r++) for (var i = 0; i < 5; i++) t += d['k' + i]; var k = 'k'; k += 1; var u = d[k];"
       u" k += 2; log(t + ':' + u + ':' + d[k]);",
       "300:10:120"},
      {"members not there, an empty key and number keys",
       u"var d = %[]; d[1] = 5; d['1x'] = 6; var t = ''; for (var i = 0; i < 3; i++) t += typeof d['none'] + typeof d['']"
       u" + d[1] + d['1x'] + ','; log(t); try { log(p['none']); } catch (e) { log(e.message); }",
       "undefinedundefined56,undefinedundefined56,undefinedundefined56,|Member \"none\" does not exist"},
      {"members added and deleted between reads",
       u"var d = %[], t = ''; for (var i = 0; i < 3; i++) { d['x'] = i; t += d['x']; delete d['x']; t += typeof d['x']; }"
       u" var key = 'extra'; try { p[key]; } catch (e) { t += 'none'; } p.extra = 4; t += p[key]; delete p.extra;"
       u" try { p[key]; } catch (e) { t += 'gone'; } log(t);",
       "0undefined1undefined2undefinednone4gone"},
      {"a property runs its getter and a method is read bound to its instance",
       u"var t = 0; for (var i = 0; i < 3; i++) t += p['twice']; var f = p['step']; f(); f(); log(t + ':' + p.n);",
       "6:3"},
      {"a read over the register that holds its holder, the holder's last count let go of after",
       u"var c = %[]; c.next = %[]; c.next.next = %[]; c.next.next.e = new E(7); var x = c; c = void;"
       u" x = x['next']; x = x['next']; x = x['e']; log(x.time); x = void; log('end');",
       "7|end|fin7"},
      {"instances read out of a Dictionary keep their counts",
       u"var d = %[]; d.e = new E(1); d.f = new E(2); var y, z; for (var i = 0; i < 5; i++) { y = d['e']; z = d['f'];"
       u" y = d['f']; } d = void; log('dictionary gone'); z = void; log('z'); y = void; log('end');",
       "fin1|dictionary gone|z|end|fin2"},
      {"a missing-member handler answers for a member not there",
       u"var q = new P(); askMissing(q); var t = ''; for (var i = 0; i < 2; i++) t += q['n'] + q['other'] + ',';"
       u" log(t);",
       "1other handled,1other handled,"},
  };
  RunRows(prelude, rows, std::size(rows));
  // An invalidated object refuses a read by key after many that passed.
  for (const char16_t *holder : {u"%[]", u"new P()"}) {
    Outcome o = RunWithHandlers(prelude + u"var d = " + holder + u"; d.n = 1; for (var i = 0; i < 9; i++) d['n']; invalidate d;"
                    u" try { d['n']; log('read'); } catch (e) { log('refused'); }");
    EXPECT_EQ(o.code, 0) << Joined(o.err);
    EXPECT_EQ(Joined(o.log), "refused") << rxs2test::U8(std::u16string(holder));
  }
}

TEST(RxsKeyedReads, GlobalsReadInMethodsMatchTheProxysOwnRead) {
  const std::u16string prelude =
      u"var top = 'g'; function twice(x) { return x * 2; } class Q { var v = 5; }"
      u" class M { var n = 1; function g() { return top; } function h() { return top + twice(3) + (new Q()).v"
      u" + Math.floor(2.5) + Math.PI \\ 1; } function none() { return nowhere; } function finish() { invalidate this;"
      u" return top; } }"
      u" var m = new M();";
  const Row rows[] = {
      {"a global, a top-level function, a class and Math", u"var t = ''; for (var i = 0; i < 3; i++) t += m.h() + ',';"
       u" log(t);", "g6523,g6523,g6523,"},
      {"a member of the global's name given to the instance, then deleted",
       u"var t = ''; for (var i = 0; i < 3; i++) t += m.g(); m.top = 'own'; t += m.g() + (new M()).g(); delete m.top;"
       u" t += m.g(); top = 'h'; t += m.g(); log(t);",
       "gggownggh"},
      {"an instance's own property of a global's name",
       u"class N { property top { getter { return 'prop'; } } function g() { return top; } } var t = '';"
       u" for (var i = 0; i < 3; i++) t += (new N()).g() + m.g(); log(t);",
       "propgpropgpropg"},
      {"a global property read in a method runs its getter",
       u"var calls = 0; property gp { getter { return ++calls; } } class R { function f() { return gp; } }"
       u" var r = new R(), t = 0; for (var i = 0; i < 3; i++) t += r.f(); log(t + ':' + calls);",
       "6:3"},
      {"a global not there", u"try { m.none(); } catch (e) { log(e.message); }", "Member \"nowhere\" does not exist"},
      {"an instance with a missing-member handler answers first",
       u"var k = new M(); var t = m.g(); askMissing(k); t += ':' + k.g() + ':' + k.n; log(t);", "g:top handled:1"},
  };
  RunRows(prelude, rows, std::size(rows));
  // The invalidated instance answers neither its own member nor the global's.
  Outcome o = RunWithHandlers(prelude + u"for (var i = 0; i < 9; i++) m.g(); try { log(m.finish()); } catch (e) { log('refused'); }");
  EXPECT_EQ(Joined(o.log), "refused") << Joined(o.err);
}

TEST(RxsClassMethodCalls, MethodsCalledByNameMatchTheCallByKey) {
  const Row rows[] = {
      {"results kept, unused and over the class's own register",
       u"var t = ''; for (var i = 0; i < 3; i++) { t += Math.floor(i * 1.5) + ':' + Math['floor'](i * 1.5) + ',';"
       u" Math.random(); Math.max(i, 2); } var m = Math; m = m.max(m.abs(-4), 2); var k = Math; k = k['max'](k['abs'](-4), 2);"
       u" log(t + m + ':' + k + ':' + (Math.sqrt(2) == Math['sqrt'](2)));",
       "+0.0:+0.0,1:1,3:3,4:4:1"},
      {"errors of a class method, and of a member not there",
       u"var t = ''; try { Math.sqrt(); } catch (e) { t += e.message; } t += '|'; try { Math['sqrt'](); }"
       u" catch (e) { t += e.message; } log(t); try { Math.nothing(1); } catch (e) { log(e.message); }"
       u" try { Math['nothing'](1); } catch (e) { log(e.message); }",
       nullptr},
      {"a method of the class replaced, added and deleted mid-run",
       u"var t = ''; for (var i = 0; i < 2; i++) t += Math.abs(-2); Math.abs = function(x) { return this === Math ? 'class' : 'o'; };"
       u" t += Math.abs(-2) + Math['abs'](-2); Math.extra = function(a, b) { return a + b; }; t += Math.extra(3, 4);"
       u" delete Math.extra; try { Math.extra(1, 2); } catch (e) { t += 'gone'; } log(t);",
       "22oo7gone"},
      {"the class read as itself in registers, Arrays and methods",
       u"var a = [Math, Math], t = 0; for (var i = 0; i < 3; i++) { var m = a[i % 2]; t += m.floor(1.5); }"
       u" class C { function f() { var m = Math; return m.sqrt(9) + Math.sqrt(16); } } log(t + ':' + (a[1] === Math)"
       u" + ':' + typeof Math + ':' + (new C()).f());",
       "3:1:Object:7"},
  };
  for (const Row &row : rows) {
    Outcome o = RunWithHandlers(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    if (row.log) {
      EXPECT_EQ(Joined(o.log), row.log) << row.name;
      continue;
    }
    // The call by name fails as the call by key does, with the same message.
    ASSERT_EQ(o.log.size(), 3u) << row.name;
    const std::string &both = o.log[0];
    const size_t bar = both.find('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_FALSE(both.substr(0, bar).empty()) << row.name;
    EXPECT_EQ(both.substr(0, bar), both.substr(bar + 1)) << row.name;
    EXPECT_EQ(o.log[1], o.log[2]) << row.name;
    EXPECT_EQ(o.log[1], "Member \"nothing\" does not exist") << row.name;
  }
}

}  // namespace

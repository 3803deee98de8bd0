// Reads and stores by a computed text key, compound steps on members by name, globals read by
// name in methods and class methods called by name (Math.sqrt): the machine reads, changes and
// calls these itself where the object's own operation would find the member; every other case
// (a member not there, a property, an invalidated object, a missing-member handler, a key of
// another kind) takes the object's own operation. Each program repeats its accesses in a loop,
// and where it can it does the same through the general path (a key read instead of a name, a
// call by key, a store by the holder's own store, a step in its long form) so both answers
// stand side by side.
#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <utility>

#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_hash_table.h"
#include "rxs_test_objects.h"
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

// `storeByKey(h, k, v)`: h[k] = v for a text key k as the holder's own store makes it, the call
// the store's handler makes (never the loop's own store).
int32_t StoreByKey(tRXSVariant *, int32_t numparams, tRXSVariant **p, iRXSDispatch2 *) {
  if (numparams < 3 || p[0]->Type() != tRXSVariant::kObject || !p[0]->Object() ||
      p[1]->Type() != tRXSVariant::kString || !p[1]->StringRecord())
    return InvalidParam;
  iRXSDispatch2 *o = p[0]->Object();
  iRXSDispatch2 *objthis = p[0]->Context() ? p[0]->Context() : o;
  int32_t hr = o->PropSetByString(MemberFlag::MemberEnsure, p[1]->StringRecord(), p[2], objthis);
  if (hr == NotImplemented) hr = o->PropSet(MemberFlag::MemberEnsure, p[1]->StringRecord()->Text(), nullptr, p[2], objthis);
  return hr;
}

Outcome RunWithHandlers(const std::u16string &source) {
  return RunProgram(source, -1, false, [](tRXS *engine) {
    for (auto [name, method] : {std::pair{u"askMissing", &AskMissing}, std::pair{u"storeByKey", &StoreByKey}}) {
      auto *native = new tRXSNativeClassMethod(method);
      tRXSVariant v;
      v.SetObject(native, nullptr);
      native->Release();
      engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, name, nullptr, &v, engine->GetGlobal());
    }
  });
}

void RunRows(const std::u16string &prelude, const Row *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Outcome o = RunWithHandlers(prelude + rows[i].source);
    EXPECT_EQ(o.code, 0) << rows[i].name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), rows[i].log) << rows[i].name;
  }
}

// Each row's program as it is and in its other form (written(source, true)), both ending quietly
// with the row's log; `other` names the other form in a failure.
template <class Rows, class Written>
void RunRowsInBothForms(const std::u16string &prelude, const Rows &rows, Written written, const char *other) {
  for (const Row &row : rows) {
    for (bool otherForm : {false, true}) {
      Outcome o = RunWithHandlers(written(prelude + row.source, otherForm));
      EXPECT_EQ(o.code, 0) << row.name << (otherForm ? other : "") << ": " << Joined(o.err);
      EXPECT_EQ(Joined(o.log), row.log) << row.name << (otherForm ? other : "");
    }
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
      {"made keys totalled by += beside an Array by number, members deleted and made again",
       u"var d = %[], a = [], names = ['n', 'south', 'a region name longer than inline'];"
       u" for (var s = 0; s < 300; s++) { var i = s * 7 % 11, k = names[s % 3] + '/' + i, j = (s % 3) * 11 + i;"
       u" if (d[k] === void) d[k] = s; else d[k] += s; a[j] = (a[j] === void ? 0 : a[j]) + s;"
       u" if (s % 50 == 49) { delete d[k]; a[j] = void; } } var same = 0, there = 0;"
       u" for (var j = 0; j < 33; j++) { var v = d[names[j \\ 11] + '/' + (j % 11)]; if (v === a[j]) same++;"
       u" if (v !== void) there++; } log(same + ':' + there + ':' + d['south/3']);",
       "33:32:1305"},
      {"a missing-member handler answers for a member not there",
       u"var q = new P(); askMissing(q); var t = ''; for (var i = 0; i < 2; i++) t += q['n'] + q['other'] + ',';"
       u" log(t);",
       "1other handled,1other handled,"},
      {"a Dictionary's members not there read as void over texts, numbers and the key's own register",
       u"var d = %[], t = ''; d['a'] = 1; for (var r = 0; r < 3; r++) { var x = 'text'; x = d['none' + r]; var y = 5;"
       u" y = d['a']; t += y; y = d['b']; var k = 'zz'; k = d[k]; var f = d['c' + (r - 1)]; t += (x === void) + '' + (y === void)"
       u" + (k === void) + (f === void) + ','; if (d['c' + r] === void) d['c' + r] = r; } log(t + d.c2);",
       "11111,11110,11110,2"},
      {"a missing-member handler on a Dictionary answers for a member not there",
       u"var d = %[]; askMissing(d); d['n'] = 1; var t = ''; for (var i = 0; i < 2; i++) { var x = d['other']; t += d['n'] + x + ','; }"
       u" log(t);",
       "1other handled,1other handled,"},
  };
  RunRows(prelude, rows, std::size(rows));
  // An invalidated object refuses a read by key after many that passed, of a member there and
  // (in a Dictionary, which reads it as void while valid) of one not there.
  for (const char16_t *holder : {u"%[]", u"new P()"}) {
    for (const char16_t *name : {u"n", u"none"}) {
      if (std::u16string(holder) != u"%[]" && std::u16string(name) == u"none") continue;
      Outcome o = RunWithHandlers(prelude + u"var d = " + holder + u", k = '" + name + u"', x; d.n = 1;"
                      u" for (var i = 0; i < 9; i++) x = d[k]; invalidate d; try { x = d[k]; log('read'); } catch (e) { log('refused'); }");
      EXPECT_EQ(o.code, 0) << Joined(o.err);
      EXPECT_EQ(Joined(o.log), "refused") << rxs2test::U8(std::u16string(holder) + u" " + name);
    }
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

// A method's reads of its own instance's members by name in the machine's fused steps (an element
// of a member's Array, a member under a constant operation, a member in a test): `@name` in a
// row is written once as the name and once as a read by the key `this['name']`, the object's own
// read, and both must log the row's answer. Rows whose name falls through to the global object,
// which a key read on this does not, run by name alone.
TEST(RxsKeyedReads, FusedReadsOfThisByNameMatchTheKeyRead) {
  const std::u16string prelude =
      u"var size = 1000, extra = 1;"
      u" class H { var items = [], size = 0;"
      u" function fill(n) { for (var i = 0; i < n; i++) { items[size] = i * 3; size++; } }"
      u" function sum() { var t = 0; for (var i = 0; i < @size; i++) t += @items[i] + @size % 4 + (@size - 1); return t; }"
      u" function put() { for (var i = 0; i < @size; i++) @items[i] = i; return @items[@size - 1]; } }"
      u" var h = new H(); h.fill(8);";
  struct FusedRow {
    const char *name;
    std::u16string source;
    const char *log;
    bool byKeyToo;
  } rows[] = {
      {"an Array and numbers of this", u"log(h.sum() + ':' + h.put() + ':' + h.sum());", "140:7:84", true},
      {"another instance, then an Array and a Dictionary as this",
       u"h.sum(); var k = new H(); k.fill(3); log(k.sum() + ':' + h.sum() + ':' + (h.sum incontextof %[items: [5, 6], size: 2])()"
       u" + ':' + (h.sum incontextof k)());",
       "24:140:17:24", true},
      {"an Array as this reads its own count",
       u"class C extends H { function c() { var t = 0; for (var i = 0; i < @count; i++) t += @count % 4 + (@count - 1);"
       u" return t; } } var c = new C(); c.count = 2; log(c.c() + ':' + (c.c incontextof [7, 8, 9])() + ':' + c.c());",
       "6:15:6", true},
      {"a property in the member's place runs its getter",
       u"class P extends H { property size { getter { return items.count; } setter(v) {} } }"
       u" var p = new P(); p.items = [1, 2, 3]; log(h.sum() + ':' + p.sum() + ':' + p.sum());", "140:21:21", true},
      {"members that share buckets",
       u"class W extends H { var a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, a8 = 8, a9 = 9;"
       u" function w() { var t = 0; for (var i = 0; i < @size; i++) t += @a0 + @a9 % 4 + (@a5 - 1) + @items[i]; return t; } }"
       u" var w = new W(); w.fill(4); log(w.w() + ':' + w.w());", "38:38", true},
      {"a member deleted between calls and given again",
       u"var k = new H(); k.fill(2); log(k.sum()); delete k.items; try { k.sum(); } catch (e) { log(e.message); }"
       u" k.items = [4, 4]; log(k.sum());",
       "9|Member \"items\" does not exist|14", true},
      {"an instance invalidated by its own loop",
       u"class V extends H { function v() { var t = 0; for (var i = 0; i < @size; i++) { t += @items[i]; if (i == 2) invalidate this; }"
       u" return t; } } var v = new V(); v.fill(5); try { log(v.v()); } catch (e) { log('refused'); }",
       "refused", true},
      {"a member deleted mid-loop is the global's at once",
       u"class D extends H { function d() { var t = 0; for (var i = 0; i < 6; i++) { t += @size % 7 + (@size - 1);"
       u" if (i == 2) delete this.size; } return t; } } var d = new D(); d.fill(3); log(d.d() + ':' + d.d());",
       "3030:6030", false},
      {"a member added mid-loop is seen at once",
       u"class A extends H { function a() { var t = 0; for (var i = 0; i < 4; i++) { t += @extra % 100 + (@extra - 1);"
       u" if (i == 1) this.extra = 10; } return t; } } var a = new A(); log(a.a() + ':' + a.a());", "40:76", false},
      {"a missing-member handler answers a name this lacks",
       u"class M extends H { function m() { var t = ''; for (var i = 0; i < 3; i++) t += @absent + ','; return t; } }"
       u" var m = new M(); askMissing(m); log(m.m());",
       "absent handled,absent handled,absent handled,", true},
  };
  auto written = [](const std::u16string &text, bool byKey) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'@') {
        out += text[i];
        continue;
      }
      size_t end = i + 1;
      while (end < text.size() && (std::isalnum(int(text[end])) || text[end] == u'_')) ++end;
      const std::u16string name = text.substr(i + 1, end - i - 1);
      out += byKey ? u"this['" + name + u"']" : name;
      i = end - 1;
    }
    return out;
  };
  for (const FusedRow &row : rows) {
    for (bool byKey : {false, true}) {
      if (byKey && !row.byKeyToo) continue;
      Outcome o = RunWithHandlers(written(prelude + row.source, byKey));
      EXPECT_EQ(o.code, 0) << row.name << (byKey ? " (by key)" : "") << ": " << Joined(o.err);
      EXPECT_EQ(Joined(o.log), row.log) << row.name << (byKey ? " (by key)" : "");
    }
  }
  // A this that is no custom object (a host's function): its reads are its own, then the global
  // object's.
  Outcome plain = RunProgram(
      written(prelude + u"class G extends H { function g() { var t = 0; for (var i = 0; i < 3; i++) t += @extra % 7 + (@extra - 1);"
                        u" return t; } } var g = new G(); g.extra = 2; log(g.g() + ':' + (g.g incontextof plain)());",
              false),
      -1, false, [](tRXS *engine) {
        tRXSVariant f = rxs2test::MakeFunction([](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) {
          return int32_t(RXS::Ok);
        });
        engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"plain", nullptr, &f, engine->GetGlobal());
      });
  EXPECT_EQ(plain.code, 0) << Joined(plain.err);
  EXPECT_EQ(Joined(plain.log), "9:3");
  // A read of a member this has lost, with no global of that name: its error stands at its line.
  Outcome o = RunProgram(written(prelude + u"\nclass E extends H { function e() { var t = 0; for (var i = 0; i < 3; i++) {\n"
                                           u" if (i == 1) delete this.items;\n t += @items[0]; } return t; } }\n"
                                           u"var e = new E(); e.fill(1); e.e();", false));
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(Joined(o.err).find("(4)"), std::string::npos) << Joined(o.err);
  EXPECT_NE(Joined(o.err).find("Member \"items\" does not exist"), std::string::npos) << Joined(o.err);
}

// Methods of script class instances called by name, which a call site finds again by where it
// found them in the class's list the call before: `x@m(...)` in a row is written once as the
// call by name `x.m(...)` and once as the call by key `x['m'](...)`, the object's own call, and
// `#m(...)` as `m(...)` and `this['m'](...)` inside a method; both must log the row's answer.
TEST(RxsClassMethodCalls, InstanceMethodsCalledByNameMatchTheCallByKey) {
  const std::u16string prelude =
      u"class A { var n = 0; function A(k) { n = k; } function add(k) { n += k; return n; }"
      u" function get() { return n; } function twice(k) { return #add(k) + #add(k); } }"
      u" class B extends A { function B(k) { n = k * 10; } function add(k) { n -= k; return n; }"
      u" function who() { return 'B' + #get(); } }"
      u" class E { var id; function E(i) { id = i; } function next(i) { return made(i); }"
      u" function finalize() { log('fin' + id); } } function made(i) { return new E(i); }";
  const Row rows[] = {
      {"methods of one class on two instances, and on this",
       u"var a = new A(1), c = new A(2), t = ''; for (var i = 0; i < 3; i++) t += a@add(i) + ',' + c@twice(i) + ','"
       u" + a@get() + ';'; log(t);",
       "1,4,1;2,7,2;4,14,4;"},
      {"two classes at one call site, an inherited method and an override",
       u"var os = [new A(1), new B(1)], t = ''; for (var i = 0; i < 6; i++) t += os[i % 2]@add(1) + ',';"
       u" log(t + os[1]@who() + ':' + os[1]@twice(1));",
       "2,9,3,8,4,7,B7:11"},
      {"a method given to the instance, then deleted, mid-loop",
       u"var a = new A(0), t = ''; for (var i = 0; i < 6; i++) { if (i == 2) a.add = function(k) { return 'own' + k; };"
       u" if (i == 4) delete a.add; try { t += a@add(i) + ','; } catch (e) { t += 'gone,'; } } log(t);",
       "0,1,own2,own3,gone,gone,"},
      {"a method read first (bound to its instance), then called by name",
       u"var a = new A(5), f = a.get, t = a@get() + ':' + f(); a.n = 7; for (var i = 0; i < 3; i++) t += ':' + a@get() + f();"
       u" log(t);",
       "5:5:77:77:77"},
      {"the class's method replaced and given again between instances",
       u"var t = ''; for (var r = 0; r < 3; r++) { var a = new A(r); t += a@get() + ','; a = void;"
       u" if (r == 0) A.get = function() { return 'new' + n; };"
       u" if (r == 1) { delete A.get; A.other = function() {}; A.get = function() { return 'again' + n; }; } } log(t);",
       "0,new1,again2,"},
      {"an instance invalidated, a member not there and a member of the name holding a number",
       u"var a = new A(1), t = ''; for (var i = 0; i < 3; i++) t += a@get(); invalidate a;"
       u" try { a@get(); t += ':called'; } catch (e) { t += ':refused'; } var m = new A(2);"
       u" for (var i = 0; i < 2; i++) try { m@absent(); } catch (e) { t += ':' + e.message; }"
       u" m.get = 3; try { m@get(); } catch (e) { t += ':number'; } log(t);",
       "111:refused:Member \"absent\" does not exist:Member \"absent\" does not exist:number"},
      {"a missing-member handler answers a method the instance lacks",
       u"var m = new A(2); askMissing(m); var t = ''; for (var i = 0; i < 2; i++) t += m@get() + ',';"
       u" try { m@absent(); } catch (e) { t += 'not callable'; } log(t);",
       "2,2,not callable"},
      {"one site over instances of more classes than it keeps, overrides and inherited methods among them",
       u"class K1 extends A { function get() { return 'k1:' + n; } } class K2 extends A { function get() { return 'k2:' + n; } }"
       u" class K3 extends B { function get() { return 'k3:' + n; } } class K4 { function get() { return 'k4'; }"
       u" function twice(k) { return 'own' + k; } } var os = [new A(1), new B(1), new K1(2), new K2(3), new K3(1), new K4()];"
       u" var t = ''; for (var i = 0; i < 12; i++) { var o = os[i % 6]; t += o@get() + '/' + o@twice(1) + ','; } log(t);",
       "1/5,10/17,k1:0/3,k2:0/3,k3:0/-3,k4/own1,3/9,8/13,k1:2/7,k2:2/7,k3:-2/-7,k4/own1,"},
      {"instances of the class's list before and after its method is replaced, in turn at one site",
       u"var a = new A(1), t = a@get() + ';'; A.get = function() { return 'new' + n; }; var b = new A(2), c = new A(3);"
       u" for (var i = 0; i < 3; i++) t += a@get() + b@get() + c@twice(1) + ','; a.get = function() { return 'own'; };"
       u" for (var i = 0; i < 2; i++) t += a@get() + b@get(); log(t);",
       "1;1new29,1new213,1new217,ownnew2ownnew2"},
      {"a method invalidated after its calls, and one of another class called in its place",
       u"class F { function get() { return 'f'; } } var a = new A(4), f = new F(), t = '';"
       u" for (var i = 0; i < 2; i++) t += a@get() + f@get(); invalidate A.get;"
       u" for (var i = 0; i < 2; i++) { try { t += a@get(); } catch (e) { t += 'x'; } t += f@get(); } log(t);",
       "4f4fxfxf"},
      {"instances let go of by the methods that make the next, in order",
       u"var e = new E(0); for (var i = 1; i < 4; i++) e = e@next(i); log('end'); e = void; log('last');",
       "fin0|fin1|fin2|end|last|fin3"},
  };
  auto written = [](const std::u16string &text, bool byKey) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'@' && text[i] != u'#') {
        out += text[i];
        continue;
      }
      size_t end = i + 1;
      while (end < text.size() && (std::isalnum(int(text[end])) || text[end] == u'_')) ++end;
      const std::u16string name = text.substr(i + 1, end - i - 1);
      if (text[i] == u'@') out += byKey ? u"['" + name + u"']" : u"." + name;
      else out += byKey ? u"this['" + name + u"']" : name;
      i = end - 1;
    }
    return out;
  };
  RunRowsInBothForms(prelude, rows, written, " (by key)");
  // Two methods whose names share the list's hint for them (their hashes' low bits), called in
  // turn on an instance made after their first calls (so its entries are not bound yet): each
  // call finds the other's place there and must call its own method.
  std::u16string first, second;
  const auto numbered = [](const char16_t *stem, int n) {
    const std::string digits = std::to_string(n);
    return stem + std::u16string(digits.begin(), digits.end());
  };
  for (int i = 0; i < 64 && second.empty(); ++i)
    for (int j = 0; j < 64 && second.empty(); ++j) {
      const std::u16string a = numbered(u"p", i), b = numbered(u"q", j);
      if ((HashText(a.c_str(), a.size()) & 15) == (HashText(b.c_str(), b.size()) & 15)) first = a, second = b;
    }
  ASSERT_FALSE(second.empty());
  for (bool byKey : {false, true}) {
    Outcome shared = RunWithHandlers(written(
        u"class S { function " + first + u"() { return 'p'; } function " + second + u"() { return 'q'; } }"
        u" var w = new S(); w." + first + u"(); w." + second + u"();"
        u" var s = new S(), t = ''; for (var i = 0; i < 3; i++) t += s@" + first + u"() + s@" + second + u"(); log(t);",
        byKey));
    EXPECT_EQ(Joined(shared.log), "pqpqpq") << Joined(shared.err);
  }
  // A method not there, called by name after the same site called it: its error stands at its line.
  Outcome o = RunProgram(written(prelude + u"\nvar a = new A(1), t = 0;\nfor (var i = 0; i < 4; i++) {\n"
                                           u" if (i == 2) delete a.get;\n t += a@get(); }", false));
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(Joined(o.err).find("(5)"), std::string::npos) << Joined(o.err);
  EXPECT_NE(Joined(o.err).find("Member \"get\" does not exist"), std::string::npos) << Joined(o.err);
  // A method whose first run of all fails: its error stands at the method's own line, caught
  // and uncaught, and the instance's next calls run it as before.
  for (bool byKey : {false, true}) {
    Outcome first = RunProgram(written(u"class F { var n = 0;\n function f(k) { n++; return k.count + n; } }\n"
                                       u"var a = new F(), t = '';\ntry { a@f(3); } catch (e) { t += 'caught:'; }\n"
                                       u"t += a@f([1, 2]) + ':' + a.n; log(t);\nvar b = new F();\nb@f(4);",
                                       byKey));
    EXPECT_EQ(Joined(first.log), "caught:4:2") << byKey;
    EXPECT_EQ(first.code, 1) << byKey;
    EXPECT_NE(Joined(first.err).find("(2)"), std::string::npos) << byKey << Joined(first.err);
  }
}

// Operations on members reached by a text key (counts[word] += 1), which the machine does in
// place where the member and the operand hold no object: each row runs once with `x@[k] op= v`
// written as the operation and once as its long form `x[k] = x[k] op v`, which reads and stores
// by key, and both must log the row's answer.
TEST(RxsKeyedReads, OperationsByATextKeyMatchTheirLongForm) {
  const std::u16string prelude =
      u"class C { var hits = 0; function hit(k) { this@[k] += 2; return hits; } }"
      u" class P { var n = 1; property twice { getter { return n * 2; } setter(v) { n = v; } } }";
  const Row rows[] = {
      {"counts by text keys made afresh, a real and a text",
       u"var d = %[], words = ['a', 'b', 'a', 'c', 'a', 'b']; for (var r = 0; r < 2; r++)"
       u" for (var i = 0; i < words.count; i++) { var w = '' + words[i]; if (d[w] === void) d[w] = 0; d@[w] += 1; }"
       u" d['r'] = 0.5; for (var i = 0; i < 3; i++) d@['r'] *= 2; d['s'] = 'x'; d@['s'] += 'y';"
       u" log(d.a + ':' + d.b + ':' + d.c + ':' + d.r + ':' + d.s);",
       "6:4:2:4:xy"},
      {"the other operators",
       u"var d = %[], k = 'n', t = ''; d[k] = 10; d@[k] -= 3; t += d[k] + ','; d@[k] <<= 2; t += d[k] + ',';"
       u" d@[k] %= 5; t += d[k] + ','; d@[k] |= 12; t += d[k] + ','; d@[k] \\= 4; t += d[k] + ','; d@[k] /= 2; log(t + d[k]);",
       "7,28,3,15,3,1.5"},
      {"an instance's member by a key, in a method on this and from outside",
       u"var c = new C(), t = ''; for (var i = 0; i < 3; i++) t += c.hit('hits'); c@['hits'] -= 1; log(t + ':' + c.hits);",
       "246:5"},
      {"a property reached by a key runs its getter and setter",
       u"var p = new P(); for (var i = 0; i < 2; i++) p@['twice'] += 3; log(p.n);", "13"},
      {"a member not there, an object operand and a key changed in place after its use",
       u"var d = %[], t = ''; d@['fresh'] += 5; t += d.fresh + ','; d['n'] = 1; try { d@['n'] += [2, 3]; } catch (e) { t += 'object,'; }"
       u" t += d.n + ',';"
       u" d['k1'] = 1; d['k12'] = 100; var k = 'k'; k += 1; d@[k] += 1; k += 2; d@[k] += 1; log(t + d.k1 + ':' + d.k12);",
       "5,object,1,2:101"},
      {"whole numbers wrap, and the result is the member's value",
       u"var d = %[], k = 'big', t = ''; d[k] = 9223372036854775807; d@[k] += 1; t += d[k] + ',';"
       u" d['s'] = -9223372036854775807; d@['s'] -= 3; t += d.s + ','; d['m'] = 5; d@['m'] -= 7; t += d.m + ',';"
       u" d['v'] = 2; d@['v'] += 0.5; t += d.v + ','; d['i'] = 1; d@['i'] += '2'; t += d.i + ',';"
       u" var r = (d@['m'] += 4); log(t + r + ',' + d.m);",
       "-9223372036854775808,9223372036854775806,-2,2.5,12,2,2"},
      {"an invalidated Dictionary refuses",
       u"var d = %[]; d['n'] = 1; for (var i = 0; i < 3; i++) d@['n'] += 1; invalidate d;"
       u" try { d@['n'] += 1; log('changed'); } catch (e) { log('refused'); }",
       "refused"},
  };
  auto written = [](const std::u16string &text, bool longForm) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'@') {
        out += text[i];
        continue;
      }
      // The holder's name before the mark, the key's brackets after it, then `op=`.
      size_t start = out.size();
      while (start > 0 && (std::isalnum(int(out[start - 1])) || out[start - 1] == u'_')) --start;
      const std::u16string holder = out.substr(start);
      const size_t close = text.find(u']', i);
      const std::u16string key = text.substr(i + 1, close - i);
      size_t eq = text.find(u'=', close);
      const std::u16string op = text.substr(close + 2, eq - close - 2);
      if (longForm) out += key + u" = " + holder + key + u" " + op;
      else out += key + u" " + op + u"=";
      i = eq;
    }
    return out;
  };
  RunRowsInBothForms(prelude, rows, written, " (long form)");
  // Integer division by zero fails at its line, as the long form does.
  for (bool longForm : {false, true}) {
    Outcome o = RunProgram(written(u"var d = %[];\nd['z'] = 7;\nd@['z'] %= 0;", longForm));
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(Joined(o.err).find("(3)"), std::string::npos) << Joined(o.err);
  }
}

// ++ and -- on an element (counts[k]++: a Dictionary's member by a text key, an Array's element
// by an integer key) and keyed reads of a Dictionary's numbers, wherever the holder and the key
// stand: each program written with `@h[k]++` runs as it is and again with every such step in
// its long form (h[k] = h[k] + 1, which the steps' in-place path never takes), both logs the
// same and pinned. Values other than numbers, members not there, keys of the other kind and an
// invalidated holder take the holder's own operation.
TEST(RxsKeyedReads, StepsOnElementsMatchTheirLongForm) {
  const std::u16string prelude =
      u"class B { var counts = %[], slots = [0, 0, 0]; function add(w) { @counts[w]++; @slots[w.length % 3]++; }"
      u" function take(w) { @counts[w]--; return counts[w]; } }"
      u" function tally(d, a, w) { @d[w]++; @a[w.length - 1]--; }";
  const Row rows[] = {
      {"a top-level Dictionary and Array, keys made afresh and kept",
       u"var d = %[], a = [0, 0, 0, 0], words = ['ab', 'c', 'ab', 'dddd', 'c', 'ab'];"
       u" for (var r = 0; r < 3; r++) for (var i = 0; i < words.count; i++) { var w = words[i], k = '' + w;"
       u" if (d[k] === void) d[k] = 0; @d[k]++; @a[w.length - 1]++; @d[w]--; @d[w]++; }"
       u" log(d.ab + ',' + d.c + ',' + d.dddd + ',' + a[0] + a[1] + a[2] + a[3]);",
       "9,6,3,6903"},
      {"a local Dictionary and Array, reals and whole numbers that wrap",
       u"function run() { var d = %[], a = [0.5, 9223372036854775807, -9223372036854775808], t = '';"
       u" d['r'] = 1.5; d['top'] = 9223372036854775807; d['low'] = -9223372036854775808;"
       u" for (var i = 0; i < 2; i++) { @d['r']++; @a[0]--; } @d['top']++; @d['low']--; @a[1]++; @a[2]--;"
       u" log(d.r + ',' + d.top + ',' + d.low + ',' + a[0] + ',' + a[1] + ',' + a[2]); } run();",
       "3.5,-9223372036854775808,9223372036854775807,-1.5,-9223372036854775808,9223372036854775807"},
      {"members of an instance, from a method and through its member by name",
       u"var b = new B(), words = ['x', 'yy', 'x', 'zzz', 'x']; for (var i = 0; i < words.count; i++) { var w = words[i];"
       u" if (b.counts[w] === void) b.counts[w] = 0; b.add(w); } var t = b.take('x') + ',';"
       u" for (var i = 0; i < 4; i++) @b.counts['yy']++; log(t + b.counts.yy + ',' + b.slots[0] + b.slots[1] + b.slots[2]);",
       "2,5,131"},
      {"a function's arguments, and a Dictionary and Array read out of an Array",
       u"var d = %[n: 0, mm: 0], a = [5, 5], hs = [d, a], t = ''; for (var i = 0; i < 3; i++) { tally(d, a, 'n');"
       u" tally(hs[0], hs[1], 'mm'); } for (var i = 0; i < 2; i++) { var h = hs[0]; @h['n']--; var g = hs[1]; @g[-1]++; }"
       u" log(d.n + ',' + d.mm + ',' + a[0] + ',' + a[1]);",
       "1,3,2,4"},
      {"the step's value used, before and after",
       u"var d = %[], a = [1], k = 'v'; d[k] = 10; var t = ''; for (var i = 0; i < 3; i++) { var x = ++d[k];"
       u" var y = d[k]++; var z = --a[0]; var u = a[0]--; t += x + ':' + y + ':' + z + ':' + u + ','; }"
       u" log(t + d[k] + ':' + a[0]);",
       "11:11:0:0,13:13:-2:-2,15:15:-4:-4,16:-5"},
      {"keyed reads of numbers over registers holding texts, the key's own included",
       u"var d = %[], t = ''; d['k'] = 'j'; d['j'] = 4; d['i'] = 2.5; for (var r = 0; r < 3; r++) { var k = 'k';"
       u" k = d[k]; var n = 'text'; n = d[k]; t += k + n + d['i'] + ','; } var key = 'i'; key = d[key]; log(t + key);",
       "j42.5,j42.5,j42.5,2.5"},
      {"a property a Dictionary holds runs its getter, and its setter at a step",
       u"class P { var n = 3; property twice { getter { return n * 2; } setter(v) { n = v; } } }"
       u" var p = new P(), d = %[], t = ''; d.q = &p.twice; for (var i = 0; i < 2; i++) { var x = d['q']; t += x + ','; }"
       u" @d['q']++; log(t + typeof d['q'] + ',' + p.n);",
       "6,6,Integer,7"},
  };
  auto written = [](const std::u16string &text, bool longForm) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'@') {
        out += text[i];
        continue;
      }
      // `@target[key]++` or `--`: the target runs to the bracket that closes its key.
      size_t close = i + 1, depth = 0;
      while (close < text.size() && !(text[close] == u']' && depth == 1)) {
        if (text[close] == u'[') ++depth;
        if (text[close] == u']') --depth;
        ++close;
      }
      const std::u16string target = text.substr(i + 1, close - i);
      const std::u16string sign = text.substr(close + 1, 1);
      if (longForm) out += target + u" = " + target + u" " + sign + u" 1";
      else out += target + sign + sign;
      i = close + 2;
    }
    return out;
  };
  RunRowsInBothForms(prelude, rows, written, " (long form)");
  // Values other than numbers, members not there and keys of the other kind take the holders'
  // own steps (a text steps as a number, where its long form joins texts): pinned alone.
  {
    const std::u16string source =
        u"var d = %[], a = ['5', void, 2.5, 'x'], o = %[], t = ''; d['s'] = '5'; d['v'] = void; d['o'] = o; d[2] = 7;"
        u" d['n'] = 1; for (var i = 0; i < 2; i++) { @d['s']++; @d['v']++; @d['fresh']++; @d[2]++; @a[0]++; @a[1]++;"
        u" @a[2]--; @d['n']--; } try { @d['o']++; t += 'object stepped,'; } catch (e) { t += 'object,'; }"
        u" try { @a[3]++; } catch (e) { t += 'text,'; } @a[9]++;"
        u" log(t + d.s + ',' + d.v + ',' + d.fresh + ',' + d[2] + ',' + d.n + ',' + a[0] + ',' + a[1] + ',' + a[2] + ','"
        u" + typeof a[3] + ',' + a.count + ',' + a[9] + ',' + (d.o === o));";
    Outcome o = RunWithHandlers(written(prelude + source, false));
    EXPECT_EQ(o.code, 0) << Joined(o.err);
    EXPECT_EQ(Joined(o.log), "object,7,2,2,9,-1,7,2,0.5,Integer,10,1,1");
  }
  // An invalidated holder refuses the step after many that passed, at the step's line.
  for (const char16_t *holder : {u"%[]", u"[]"}) {
    for (bool longForm : {false, true}) {
      Outcome o = RunProgram(written(std::u16string(u"var h = ") + holder +
                                         u", k = h instanceof 'Array' ? 0 : 'n';\nh[k] = 1;\n"
                                         u"for (var i = 0; i < 9; i++) @h[k]++;\ninvalidate h;\n@h[k]++;",
                                     longForm));
      EXPECT_EQ(o.code, 1) << rxs2test::U8(std::u16string(holder));
      EXPECT_NE(Joined(o.err).find("(5)"), std::string::npos) << Joined(o.err);
    }
  }
}

// Stores by a text key (d[k] = v): each program written with `@d[k] = v` runs as it is and
// again with every such store made by the holder's own store (storeByKey, the call the store's
// handler makes), both logs the same and pinned: values of each kind over members of each kind,
// keys made afresh and kept, a key's text grown after the store, wherever the Dictionary
// stands; members holding objects and properties, a value bound to the Dictionary itself, a
// missing-member handler and an instance take the holder's own store.
TEST(RxsKeyedReads, StoresByATextKeyMatchTheHoldersOwnStore) {
  const std::u16string prelude =
      u"class E { var time; function E(t) { time = t; } function finalize() { log('fin' + time); } }"
      u" class P { var n = 1; property twice { getter { return n * 2; } setter(v) { n = v; } } }"
      u" class Index { var names = %[]; function note(w, v) { @names[w] = v; return names[w]; } }"
      u" function fill(d, k, v) { @d[k] = v; }"
      u" function pairs(d) { var a = []; a.assign(d); return a.join(','); }";
  const Row rows[] = {
      {"values of each kind over members of each kind, in the order the members came",
       u"var d = %[], vals = [3, 0.5, 'x', void, null, 7, 'y', 2.5]; for (var r = 0; r < 2; r++)"
       u" for (var i = 0; i < vals.count; i++) @d['k' + (i % 5)] = vals[(i + r) % vals.count];"
       u" @d['k0'] = 9; log(pairs(d) + ':' + typeof d['k3'] + ':' + (d['k4'] === null));",
       "k0,9,k1,2.5,k2,3,k3,(object (nil):(nil)),k4,7:Object:0"},
      {"keys made afresh each round and read back, a key's text grown after its store",
       u"var d = %[], t = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < 40; i++) @d['n' + i] = i * r;"
       u" for (var i = 0; i < 40; i++) t += d['n' + i]; var k = 'k'; k += 1; @d[k] = 1; k += 2; @d[k] = 12;"
       u" var e = ''; try { @d[''] = 'empty'; e = 'stored'; } catch (x) { e = 'refused'; }"
       u" log(t + ':' + d.k1 + ':' + d.k12 + ':' + k + ':' + e);",
       "1560:1:12:k12:refused"},
      {"objects stored, stored over and let go of at their stores",
       u"var d = %[], a = [1, 2]; @d['a'] = a; @d['e'] = new E(1); @d['e'] = 5; log('over'); @d['f'] = 4;"
       u" @d['f'] = new E(2); @d['g'] = d; log(d['a'][1] + ':' + (d['g'] === d) + ':' + d.f.time); d.g = void; d = void;"
       u" log('end');",
       "fin1|over|2:1:2|end|fin2"},
      {"a local Dictionary, an argument's, an instance's member from its method",
       u"function run() { var d = %[]; for (var i = 0; i < 4; i++) @d['w' + i % 2] = i; return pairs(d); }"
       u" var x = %[], ix = new Index(), t = ''; for (var i = 0; i < 3; i++) { fill(x, 'a' + i, i); t += ix.note('z' + i % 2, i); }"
       u" log(run() + ';' + pairs(x) + ';' + pairs(ix.names) + ';' + t);",
       "w0,2,w1,3;a0,0,a1,1,a2,2;z0,2,z1,1;012"},
      {"a property a Dictionary holds runs its setter, a method bound to the Dictionary stored back",
       u"var p = new P(), d = %[]; d.q = &p.twice; for (var i = 0; i < 2; i++) @d['q'] = 5 + i; d.m = function() { return 4; };"
       u" var f = d.m; @d['h'] = f; log(p.n + ':' + d['h']() + ':' + typeof d.q);",
       "6:4:Integer"},
      {"a missing-member handler on an instance and an instance by a text key",
       u"var p = new P(), q = new P(); askMissing(q); for (var i = 0; i < 2; i++) { @p['n'] = i + 3; @q['n'] = i + 5;"
       u" @p['extra'] = 1; } log(p.n + ':' + q.n + ':' + p.extra);",
       "4:6:1"},
  };
  auto written = [](const std::u16string &text, bool general) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'@') {
        out += text[i];
        continue;
      }
      // `@holder[key] = value;`: the holder runs to its key's bracket, the value to the `;`.
      const size_t open = text.find(u'[', i), eq = text.find(u"] = ", open), end = text.find(u';', eq);
      const std::u16string holder = text.substr(i + 1, open - i - 1), key = text.substr(open + 1, eq - open - 1),
                           value = text.substr(eq + 4, end - eq - 4);
      if (general) out += u"storeByKey(" + holder + u", " + key + u", " + value + u")";
      else out += holder + u"[" + key + u"] = " + value;
      i = end - 1;
    }
    return out;
  };
  RunRowsInBothForms(prelude, rows, written, " (holder's store)");
  // An invalidated Dictionary refuses the store after many that passed, at the store's line.
  Outcome o = RunProgram(u"var d = %[];\nd['n'] = 1;\nfor (var i = 0; i < 9; i++) d['k' + i] = i;\ninvalidate d;\nd['n'] = 2;");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(Joined(o.err).find("(5)"), std::string::npos) << Joined(o.err);
}

}  // namespace

namespace {

// Compound assignments on members by name (balance += amount in a method, p.x += v on an
// instance in a register): each program written with `@h.m op= v` (or `@m op= v` on this) runs
// as it is and again with each such step in its long form (h.m = h.m op v, a read, the operator
// and a store, which the step's in-place path never takes), both logs the same and pinned.
TEST(RxsMemberSteps, CompoundAssignmentsOnMembersMatchTheirLongForm) {
  // Forty members more (maa to mnb, each a digit), so that the members stepped stand among many.
  std::u16string many;
  for (int i = 0; i < 40; ++i) {
    const char16_t name[] = {u'm', char16_t(u'a' + i % 26), char16_t(u'a' + i / 26), 0};
    many += u" var " + std::u16string(name) + u" = " + std::u16string(1, char16_t(u'0' + i % 10)) + u";";
  }
  const std::u16string prelude =
      u"var total = 0;"
      u" class A { var balance = 0, count = 10, mask = 12, scale = 1.5, name = 'a';" + many +
      u" property twice { getter { return count * 2; } setter(v) { count = v; } }"
      u" function pay(x) { @balance += x; @count -= 1; @mask &= x + 8; @mask |= 3; @mask ^= 5; @scale *= 2; @name += x;"
      u" @total += x; return balance; } function wide(x) { @mnb += x; @maa -= x; return mnb + maa; } }";
  const Row rows[] = {
      {"a method's own members of each operator, a text and a top-level variable through this",
       u"var a = new A(), t = ''; for (var i = 1; i <= 4; i++) t += a.pay(i) + ','; log(t + a.count + ':' + a.mask + ':'"
       u" + a.scale + ':' + a.name + ':' + total);",
       "1,3,6,10,6:10:24:a1234:10"},
      {"instances in an Array from outside, members among many",
       u"var xs = [new A(), new A(), new A()], t = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < xs.count; i++) {"
       u" var p = xs[i]; @p.balance += i + r; @p.scale -= 0.25; @p.mnb += 2; @p.maa *= 3; t += p.wide(1); }"
       u" log(t + ':' + xs[2].balance + ':' + xs[1].scale + ':' + xs[0].mnb + ':' + xs[0].maa);",
       "81:9:0.75:18:-13"},
      {"numbers of two kinds, texts, void and whole numbers that wrap",
       u"var a = new A(), t = ''; @a.balance += 0.5; t += a.balance + ','; @a.count += '2'; t += a.count + ',';"
       u" a.balance = void; @a.balance += 3; t += a.balance + ','; a.count = 9223372036854775807; @a.count += 1;"
       u" t += a.count + ','; @a.name += 7; @a.name += void; log(t + a.name);",
       "0.5,102,3,-9223372036854775808,a7"},
      {"a property runs its getter and setter",
       u"var a = new A(); for (var i = 0; i < 2; i++) @a.twice += 3; log(a.count);", "49"},
  };
  auto written = [](const std::u16string &text, bool longForm) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'@') {
        out += text[i];
        continue;
      }
      // `@target op= value;`: the target runs to the space before the operator, the value to
      // the `;`.
      const size_t space = text.find(u' ', i), eq = text.find(u'=', space), end = text.find(u';', eq);
      const std::u16string target = text.substr(i + 1, space - i - 1), op = text.substr(space + 1, eq - space - 1),
                           value = text.substr(eq + 2, end - eq - 2);
      if (longForm) out += target + u" = " + target + u" " + op + u" (" + value + u")";
      else out += target + u" " + op + u"= " + value;
      i = end - 1;
    }
    return out;
  };
  RunRowsInBothForms(prelude, rows, written, " (long form)");
  // An invalidated instance refuses the step after many that passed, at the step's line.
  for (bool longForm : {false, true}) {
    Outcome o = RunProgram(written(u"class B { var n = 1; }\nvar b = new B();\nfor (var i = 0; i < 9; i++) @b.n += 2;\n"
                                   u"invalidate b;\n@b.n += 2;",
                                   longForm));
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(Joined(o.err).find("(5)"), std::string::npos) << Joined(o.err);
  }
}

}  // namespace

// Whole RXS2 programs through the runner's code: what a script sees and what the runner says.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "rxs2/classes/rxs_class_hooks.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs_test_objects.h"
#include "rxs_test_support.h"
#include "vm/program_run.h"
#include "tools/rxs2_runner/rxs2_runner.h"

namespace {

using namespace RXS;

using rxs2program::Joined;
using rxs2program::Logged;
using rxs2program::Outcome;
using rxs2program::RunningEngine;
using rxs2program::RunProgram;

TEST(RxsWholeProgram, RunnerExitCodes) {
  struct Row {
    const char *name;
    std::u16string source;
    int64_t timeMs;
    int code;
    const char *firstErr;
  } rows[] = {
      {"ends", u"var a = 1; log(a);", -1, 0, ""},
      {"runs out of time", u"while (1) {}", 100, 124, ""},
      {"stopped through the timer seam", u"for (;;) {}", 0, 124, ""},
      // No call or backward jump after the catch: only the try itself can pass the stop on.
      {"stop passes try", u"var x = 0; try { for (;;) {} } catch (e) { x = 1; }", 50, 124, ""},
      {"uncaught throw", u"throw new Exception('boom');", -1, 1, "test(1): script exception : boom"},
      {"compile error", u"a = (;", -1, 1, "test(1): "},
      {"unknown name", u"\nnothing();", -1, 1, "test(2): Member \"nothing\" does not exist"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source, row.timeMs, row.timeMs == 0);
    EXPECT_EQ(o.code, row.code) << row.name << ": " << Joined(o.err);
    if (*row.firstErr) {
      ASSERT_FALSE(o.err.empty()) << row.name;
      EXPECT_EQ(o.err[0].rfind(row.firstErr, 0), 0u) << row.name << ": " << o.err[0];
    } else {
      EXPECT_TRUE(o.err.empty()) << row.name << ": " << Joined(o.err);
    }
    EXPECT_TRUE(o.log.empty() || row.code == 0) << row.name << ": " << Joined(o.log);
  }
}

TEST(RxsWholeProgram, CommandLineAndFiles) {
  std::vector<std::string> err;
  tRxs2RunOptions options;
  options.Err = [&](const std::string &s) { err.push_back(s); };
  EXPECT_EQ(RunRxs2Program({}, options), 1);
  EXPECT_EQ(RunRxs2Program({"--time-ms"}, options), 1);
  EXPECT_EQ(RunRxs2Program({"--time-ms", "x", "a.rxs"}, options), 1);
  EXPECT_EQ(RunRxs2Program({"/nonexistent/a.rxs"}, options), 1);
  EXPECT_EQ(err.size(), 4u);
  const std::string path = ::testing::TempDir() + "rxs2_runner_ok.rxs";
  std::ofstream(path) << "var x = 'é';";
  EXPECT_EQ(RunRxs2Program({"--time-ms", "5000", path, "arg"}, options), 0);
  EXPECT_EQ(err.size(), 4u) << Joined(err);
}

// An uncaught Exception ends the command line tool with 1 and one error line naming the file.
TEST(RxsWholeProgram, AnUncaughtExceptionIsOneErrorLine) {
  std::vector<std::string> err;
  tRxs2RunOptions options;
  options.Err = [&](const std::string &s) { err.push_back(s); };
  options.Out = [](const std::string &) {};
  const std::string path = ::testing::TempDir() + "rxs2_runner_throw.rxs";
  std::ofstream(path) << "throw new Exception('boom');\n";
  EXPECT_EQ(RunRxs2Program({path}, options), 1);
  EXPECT_EQ(err, std::vector<std::string>{path + "(1): script exception : boom"});
  // Through a call the trace has a line of its own.
  err.clear();
  std::ofstream(path) << "function f() {\n  throw new Exception('deep');\n}\nf();\n";
  EXPECT_EQ(RunRxs2Program({path}, options), 1);
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0], path + "(2): script exception : deep");
  EXPECT_NE(err[1].find(" <-- "), std::string::npos) << err[1];
}

// Engines share the regular-expression library: one engine's shutdown, here the runner's,
// leaves another engine's RegExp working; the last one's ends the library, and the next use
// starts it again.
TEST(RxsWholeProgram, AnotherEnginesShutdownLeavesRegExpWorking) {
  InstallCompilerHooks();
  InstallClassHooks();
  auto *kept = new tRXS;
  tRXSVariant cls;
  ASSERT_EQ(kept->GetGlobal()->PropGet(0, u"RegExp", nullptr, &cls, kept->GetGlobal()), Ok);
  tRXSVariant pattern = tRXSVariant::FromText(u"a(b+)");
  tRXSVariant *args[] = {&pattern};
  iRXSDispatch2 *re = nullptr;
  ASSERT_EQ(cls.Object()->CreateNew(0, nullptr, nullptr, &re, 1, args, cls.Object()), Ok);
  Outcome other = RunProgram(u"var r = /x(y)/; log(r.test('axy')); log(RegExp.last === r);");
  EXPECT_EQ(other.code, 0) << Joined(other.err);
  EXPECT_EQ(Joined(other.log), "1|1");
  tRXSVariant target = tRXSVariant::FromText(u"xabbb"), found;
  tRXSVariant *targetArgs[] = {&target};
  ASSERT_EQ(re->FuncCall(0, u"exec", nullptr, &found, 1, targetArgs, re), Ok);
  tRXSVariant paren;
  ASSERT_EQ(re->PropGet(0, u"lastParen", nullptr, &paren, re), Ok);
  EXPECT_EQ(rxs2test::U8(paren.AsStringValue()), "bbb");
  found.Clear();
  re->Release();
  cls.Clear();
  if (tRXSCustomObject *g = kept->TakeGlobal()) {
    g->ClearMembers();
    g->Release();
  }
  kept->Shutdown();
  kept->Release();
  Outcome after = RunProgram(u"var m = /c+/.exec('acc'); log(m[0]);");
  EXPECT_EQ(after.code, 0) << Joined(after.err);
  EXPECT_EQ(Joined(after.log), "cc");
}

TEST(RxsWholeProgram, CallsArgumentsAndClasses) {
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"call before declaration", u"log(f(2)); function f(x) { return x * 3; }", "6"},
      {"default for void, not 0", u"function f(x = 5) { return x; } log(f()); log(f(0));", "5|0"},
      {"fewer and more arguments", u"function f(a, b) { return typeof b; } log(f(1)); log(f(1, 2, 3));",
       "void|Integer"},
      {"arguments passed on", u"function g(a, b, c) { return c; } function f(a) { return g(...); } log(f(1, 2, 3));",
       "3"},
      {"collected arguments", u"function f(x, a*) { return a.count + ':' + a[2]; } log(f(4, 5, 6, 7));", "3:7"},
      {"array expansion", u"function f(a, b, c) { return a + b + c; } var v = [2, 3]; log(f(1, v*));", "6"},
      {"expansion of an Array made by a subclass",
       u"class B extends Array { } function f(*) { return arguments; } var b = new B(); b.add(4); b.add(5);"
       u" function g(x, y) { return x + y; } log(g(b*));",
       "9"},
      // A subclass instance is a plain script object holding an Array part: the copied Array
      // members and the properties reach that part, a subscript names a member of the object.
      {"an Array subclass's members and subscripts",
       u"class B extends Array { } var b = new B(); b.push(4, 5); b[0] = 9; b.sort();"
       u" log(b.count + ':' + b.length + ':' + b.join(',') + ':' + b[0] + ':' + (b instanceof 'Array'));"
       u" try { log(b[1]); } catch (e) { log(e.message); }",
       "2:2:4,5:9:1|Member \"1\" does not exist"},
      {"octet unpack", u"var a = <% 41 42 %>.unpack('C*'); log(a.count + ':' + a[1]);", "2:66"},
      {"default-only switch", u"switch (3) { default: log('d'); }", "d"},
      {"integer wrap", u"var a = 0x7FFFFFFFFFFFFFFF; a = a + 1; log(a < 0); var m = 0x4000000000000000 * 4; log(m);",
       "1|0"},
      {"class members and constructor",
       u"class A { var v = 2; function A(x) { v = v + x; } function get() { return v; } } var a = new A(3); log(a.get());", "5"},
      {"both extends clauses",
       u"class A { function a() { return 'A'; } function m() { return 'mA'; } }"
       u" class B { function b() { return 'B'; } function m() { return 'mB'; } }"
       u" class C extends A, B { } var c = new C(); log(c.a() + c.b() + c.m());",
       "ABmB"},
      {"thrown object itself", u"var o = new Exception('m'); try { throw o; } catch (e) { log(e === o); log(e.message); }",
       "1|m"},
      {"nested try and return", u"function f() { try { try { return 7; } catch (e) {} } catch (e) {} return 8; } log(f());",
       "7"},
      {"property getter and setter",
       u"var store = 1; property p { getter { return store * 10; } setter(v) { store = v; } } p = 4; log(p); p += 1; "
       u"log(store);",
       "40|41"},
      {"member operators", u"class A { var n = 1; } var a = new A(); a.n += 4; a.n++; a['n'] *= 2; log(a.n);", "12"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

TEST(RxsWholeProgram, ErrorsScriptsSee) {
  struct Row {
    const char *name;
    std::u16string source;
    const char *message;
  } rows[] = {
      {"no getter", u"property p { setter(v) { } } log(p);", "Invalid operation for Read-only or Write-only property"},
      {"string index past the end", u"log('abc'[4]);", "The value is out of the range"},
      {"string member write", u"var s = 'abc'; s.length = 1;", "Invalid operation for Read-only or Write-only property"},
      {"null object", u"var o = null; o.x = 1;", "Accessing to nullptr object"},
      {"calling a non-function member", u"class A { var v; } var a = new A(); a.v();",
       "Not a function or invalid method/property type"},
      {"recursion", u"function f(n) { return f(n + 1); } f(0);", "Script calls nested too deeply"},
      {"repeat past the text limit", u"log('ab'.repeat(2147483647));", "Cannot allocate the string memory block"},
      {"string method count", u"log('ab'.trim(1));", "Invalid argument count"},
      {"constructor that fails", u"class A { property A { setter(v) { } } } var a = new A();",
       "Invalid operation for Read-only or Write-only property"},
      {"replace without a pattern method", u"class P { } log('abc'.replace(new P(), 'x'));",
       "Member \"replace\" does not exist"},
      {"unknown string method", u"log('ab'.tirm());", "Member \"tirm\" does not exist"},
      {"expanding a Dictionary", u"function f() { } f(%[]*);", "Specify an Array object"},
      {"the value of an if suffix", u"var x = (1 if true);", "Cannot get the value of this expression"},
      // Only the Array's own elements are expanded: a script class that only takes the name,
      // whatever count it claims, is no Array (nothing is made for its count).
      {"expanding a class named Array",
       u"class Array { property count { getter { return 3; } } } function f() { } f(new Array()*);",
       "Specify an Array object"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 1) << row.name;
    ASSERT_FALSE(o.err.empty()) << row.name;
    EXPECT_NE(o.err[0].find(row.message), std::string::npos) << row.name << ": " << o.err[0];
  }
}

// The host's call limit is the one scripts meet, not the built-in 1,000.
TEST(RxsWholeProgram, CallNestingFollowsTheHostsLimit) {
  const tRXSLimits saved = GetLimits();
  tRXSLimits lower = saved;
  lower.maxCallNesting = 50;
  SetLimits(lower);
  const Outcome within = RunProgram(u"function f(n) { return n ? f(n - 1) + 1 : 0; } log(f(40));");
  const Outcome past = RunProgram(u"function f(n) { return n ? f(n - 1) + 1 : 0; } log(f(60));");
  SetLimits(saved);
  EXPECT_EQ(within.code, 0);
  EXPECT_EQ(Joined(within.log), "40");
  EXPECT_EQ(past.code, 1);
  ASSERT_FALSE(past.err.empty());
  EXPECT_NE(past.err[0].find("Script calls nested too deeply"), std::string::npos) << past.err[0];
}

// Calls the loop runs itself, far more deeply nested than the records it keeps for them, with
// runs started inside them by natives (a property's getter) and errors passing out of those, give
// what each call would give alone.
TEST(RxsWholeProgram, DeepRecursionGivesWhatEachCallGives) {
  const std::u16string prelude =
      u"function depth(n) { return n ? depth(n - 1) + 1 : 0; }"
      u" function boom(n) { if (n == 0) throw new Exception('deep'); return boom(n - 1) + 1; }"
      u" property twice { getter { return depth(3) * 2; } } property bad { getter { return boom(60); } }"
      u" function down(n) { return n ? down(n - 1) + twice : 0; }"
      u" function tryDeep(n) { if (n) return tryDeep(n - 1); try { return bad; } catch (e) { return 'caught'; } }"
      u" class Node { var next; var v; function total() { return next ? v + next.total() : v; } }"
      u" function chain(n) { var head = void; for (var i = 0; i < n; i++) { var o = new Node(); o.v = i; o.next = head;"
      u" head = o; } return head; }";
  struct Row {
    const char *name;
    std::u16string body;
    const char *log;
  } rows[] = {
      {"recursion 900 deep", u"log(depth(900));", "900"},
      {"methods 700 deep", u"log(chain(700).total());", "244650"},
      {"a getter's run on every level", u"log(down(300));", "1800"},
      {"an error out of a getter's run deep down", u"log(tryDeep(200)); log(depth(500));", "caught|500"},
      {"an error out of a getter's run at the top", u"try { var v = bad; } catch (e) { log(e.message); } log(down(20));",
       "deep|120"},
  };
  for (const Row &row : rows) {
    const Outcome o = RunProgram(prelude + u" " + row.body);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

TEST(RxsWholeProgram, StringsAndValues) {
  struct Row {
    std::u16string expression;
    const char *value;
  } rows[] = {
      {u"'abcabc'.indexOf('c', 3)", "5"},
      {u"'abc'.indexOf('c', 3)", "-1"},
      {u"'a1b'.indexOf(1)", "1"},
      {u"'abc'.indexOf('')", "-1"},
      // Nothing to look for answers before the start is read.
      {u"'abc'.indexOf('', new Array()) + ',' + 'abc'.indexOf(void, new Array())", "-1,-1"},
      {u"'abc'.charAt(1) + '|' + 'abc'.charAt(3)", "b|"},
      {u"'Hello'.toUpperCase() + 'ÀB'.toLowerCase()", "HELLOÀb"},
      {u"'abcdef'.substr(2) + ',' + 'abcdef'.substr(2, 100) + ',' + 'abcdef'.substr(2, -1) + ','"
       u" + 'abcdef'.substring(1, 2)",
       "cdef,cdef,,bc"},
      {u"'[' + ' \\tx \\n'.trim() + ']'", "[x]"},
      {u"'ab'.repeat(3) + 'ab'.repeat(0) + ''.repeat(5)", "ababab"},
      // A count is its low 32 bits: 2^32 + 2 is 2, 2^32 - 1 is -1.
      {u"'ab'.repeat(4294967298) + '|' + 'ab'.repeat(4294967295) + '|' + 'abcdef'.substr(4294967298)", "abab||cdef"},
      {u"'abc'.reverse()", "cba"},
      {u"'%d-%s'.sprintf(3, 'x')", "3-x"},
      {u"'abc'.length + 'abc'['1x'] + 'abc'[3]", "3b"},
      {u"typeof 'abc'[0] + typeof 1.5 + typeof void", "StringRealvoid"},
      {u"#'A' + ',' + $66 + ',' + #12", "65,B,49"},
      {u"int -2.7", "-2"},
      {u"typeof <% 01 02 %> + <% 01 02 %>[1] + <% 01 02 %>.length", "Octet22"},
      // A missing member by a text key or a number is "undefined", not an error.
      {u"typeof %[]['x'] + typeof %[][5]", "undefinedundefined"},
      // An object that does not tell its validity counts as valid; a number is valid and
      // cannot be invalidated.
      {u"(isvalid Math.abs) + ',' + (isvalid 3) + ',' + (invalidate 3)", "1,1,0"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(u"log(" + row.expression + u");");
    EXPECT_EQ(o.code, 0) << rxs2test::U8(row.expression) << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.value) << rxs2test::U8(row.expression);
  }
}

// Methods of texts held in variables, as loops call them: the result into the text's own
// variable, into a frame of numbers, and the errors a wrong name or count raises where it stands.
TEST(RxsWholeProgram, TextMethodsOnVariablesGiveTheirResultsAndErrors) {
  struct Row {
    std::u16string source;
    const char *log;
    const char *error;  // a part of the runner's error text, or empty
  } rows[] = {
      {u"var s = 'abcdef', t = ''; while (s.length > 0) { t += s.charAt(s.length - 1); s = s.substring(1); }"
       u" log(t + ':' + s.length);",
       "ffffff:0", ""},
      {u"function f(n) { var c = 0, w = 'a b  c'; for (var i = 0; i < n; i++) if (w.charAt(i) == ' ') c++;"
       u" var x = w.charAt(n); return c + x; } log(f(5)); log(f(4) + f(0));",
       "3c|2 0a", ""},
      // One-unit results are shared texts: one changed leaves every other as it was.
      {u"var s = 'abcab', c = s.charAt(0), d = s.charAt(3), k = %[]; c += 'x'; d += '';"
       u" for (var i = 0; i < 5; i++) { var u = s.charAt(i); if (k[u] === void) k[u] = 0; k[u] += 1; }"
       u" class B { var z; } var q = new B(); q[s.charAt(2)] = 4; global[s.charAt(1) + 'g'] = 5;"
       u" var p = s.substring(1, 1); p += p; log(c + ':' + d + ':' + s.charAt(0) + ':' + k.a + k['b'] + k.c + q.c + bg + ':' + p"
       u" + ':' + (s.charAt(1) === 'b' ? 'same' : 'other') + ':' + 'é'.charAt(0) + s.charAt(4).length);",
       "ax:a:a:22145:bb:same:é1", ""},
      // Codes of the units a loop takes (past the end, at a real index, of an empty text made at
      // run time); a name of the same units as a method's, in another order, is no method.
      {u"var s = 'aZ \u00e9', e = '', t = ''; for (var i = 0; i < 5; i++) t += #s.charAt(i) + ',';"
       u" t += #e + ':' + #s.charAt(1.7) + ':' + #s + ':' + #s.charAt(-1); log(t);\nlog(s.chartA(0));",
       "97,90,32,233,0,0:90:97:0", "(2): Member \"chartA\" does not exist"},
      {u"var s = 'abc';\nlog(s.charAt(1));\nlog(s.noSuchMethod(1));", "b", "(3): Member \"noSuchMethod\" does not exist"},
      {u"var s = 'abc';\nlog(s.charAt());", "", "(2):"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(Joined(o.log), row.log) << rxs2test::U8(row.source);
    if (*row.error) {
      EXPECT_EQ(o.code, 1) << rxs2test::U8(row.source);
      EXPECT_NE(Joined(o.err).find(row.error), std::string::npos) << rxs2test::U8(row.source) << ": " << Joined(o.err);
    } else {
      EXPECT_EQ(o.code, 0) << rxs2test::U8(row.source) << ": " << Joined(o.err);
    }
  }
}

// Names a function's code reads without a qualifier: on its this first, then on the global
// object. A call whose this is the global object (or none) looks on the global object alone;
// one on another object goes through the proxy of both.
TEST(RxsWholeProgram, UnqualifiedNamesLookOnThisThenOnTheGlobalObject) {
  const std::u16string prelude =
      u"var who = 'global'; var g = 1; function globalOnly() { return 'G'; }"
      u" function plain() { return who + ':' + globalOnly() + ':' + g; }"
      u" class A { var who = 'A'; function m() { return who + ':' + globalOnly() + ':' + g; }"
      u"   function store(v) { who = v; g = v; return who; } }"
      u" var a = new A();";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"plain call", u"log(plain());", "global:G:1"},
      {"method, own member before the global one", u"log(a.m());", "A:G:1"},
      {"method put on the global object", u"log((a.m incontextof global)());", "global:G:1"},
      {"plain function put on an object", u"log((plain incontextof a)());", "A:G:1"},
      {"stores go where the name is found", u"log(a.store(5)); log(who + ':' + a.who + ':' + g);", "5|global:5:5"},
      {"stores from a global call", u"log((a.store incontextof global)(7)); log(who + ':' + a.who + ':' + g);",
       "7|7:A:7"},
      {"nested plain calls", u"function outer() { return plain() + '/' + a.m(); } log(outer());",
       "global:G:1/A:G:1"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// A call of a script function through a register enters the function's run from the loop;
// the same function called as a member goes through its FuncCall. Both must give the same
// values and the same errors, whatever the function is.
TEST(RxsWholeProgram, ACallThroughARegisterMatchesAMemberCall) {
  const std::u16string prelude =
      u"class O { var tag = 'o'; function m(x) { return tag + x; } } var obj = new O();"
      u" function twice(x) { return x * 2; } function count(a*) { return a.count; }"
      u" function nine(a, b, c, d, e, f, g, h, i) { return a + i; } function none() { }"
      u" class K { var v = 3; } function deep(n) { return deep(n + 1); }"
      u" var holder = new O();";
  struct Row {
    const char *name;
    std::u16string value;  // the function value
    std::u16string arguments;
  } rows[] = {
      {"function", u"twice", u"21"},
      {"expression function", u"function(x) { return x + 1; }", u"1"},
      {"method with its object", u"obj.m", u"'!'"},
      {"collected arguments", u"count", u"1, 2, 3"},
      {"more arguments than a direct entry takes", u"nine", u"1, 2, 3, 4, 5, 6, 7, 8, 9"},
      {"missing arguments", u"twice", u""},
      {"no result", u"none", u"1"},
      {"class called plainly", u"K", u""},
      {"recursion past the limit", u"deep", u"0"},
      {"an object that is no function", u"obj", u""},
  };
  for (const Row &row : rows) {
    // Inside a function, so that the function value is in a register.
    const std::u16string call = u"log(typeof r + ':' + r); } catch (e) { log('error:' + e.message); } } run();";
    const Outcome direct = RunProgram(prelude + u"function run() { var g = " + row.value + u"; try { var r = g(" +
                                      row.arguments + u"); " + call);
    const Outcome member = RunProgram(prelude + u"function run() { holder.g = " + row.value +
                                      u"; try { var r = holder.g(" + row.arguments + u"); " + call);
    EXPECT_EQ(direct.code, 0) << row.name << ": " << Joined(direct.err);
    EXPECT_EQ(Joined(direct.log), Joined(member.log)) << row.name;
    EXPECT_EQ(direct.log.size(), 1u) << row.name;
  }
  // An invalidated function refuses both ways.
  const Outcome gone = RunProgram(prelude + u"function run() { var g = function() { return 1; }; holder.g = g;"
                                             u" invalidate g; try { g(); } catch (e) { log(e.message); }"
                                             u" try { holder.g(); } catch (e) { log(e.message); } } run();");
  ASSERT_EQ(gone.log.size(), 2u) << Joined(gone.err);
  EXPECT_EQ(gone.log[0], gone.log[1]);
  // Calls see the stop, where no loop comes round. The calls would take seconds: the stop, set
  // by the watchdog's thread as soon as it runs, must end them however late that thread starts.
  const Outcome stopped = RunProgram(u"function f(d) { if (d < 24) { f(d + 1); f(d + 1); } } f(0); log('ran');", 0, true);
  EXPECT_EQ(stopped.code, 124);
  EXPECT_TRUE(stopped.log.empty());
}

// A call on the global object counts it as it enters and lets the counts go as it leaves,
// however the call ends; a call on any other this counts the global object through its proxy.
TEST(RxsWholeProgram, CallsOnTheGlobalObjectGiveBackItsCounts) {
  const std::u16string prelude =
      u"function f(x) { return x + 1; } function g() { throw new Exception('out'); }"
      u" function h() { return globalCount(); } class C { function m(x) { return f(x) * 2; } } var c = new C();"
      u" var before = globalCount();";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"plain calls in a loop", u"function run() { var s = 0; for (var i = 0; i < 100; i++) s = f(s); return s; }"
       u" log(run()); log(globalCount() - before);", "100|0"},
      {"calls that throw", u"for (var i = 0; i < 10; i++) try { g(); } catch (e) { log(e.message); }"
       u" log(globalCount() - before);", "out|out|out|out|out|out|out|out|out|out|0"},
      {"method calls around global calls", u"var s = 0; for (var i = 0; i < 10; i++) s += c.m(i); log(s);"
       u" log(globalCount() - before);", "110|0"},
      {"counts held while a call runs", u"function run() { return h(); } log(run() - before > 0); log(globalCount() - before);",
       "1|0"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// A function value in a register, called on the global object, takes the loop's own entry;
// called through the global object by name it takes the object call. Both must see the same
// arguments, this, frame and errors.
TEST(RxsWholeProgram, PlainCallsOfGlobalFunctionsMatchTheObjectCall) {
  const std::u16string prelude =
      u"function second(a, b) { return typeof b + ':' + b; } function same(a) { return a; }"
      u" function add(a, b) { return a + b; } function fib(n) { var f = fib; return n < 2 ? n : f(n - 1) + f(n - 2); }"
      u" var tag = 'g'; function who() { return this.tag + tag; }"
      u" function fails(o) { return o.missing.x; } function deep(n) { var f = deep; return f(n + 1); }"
      u" function named() { var f = second; return f(1, 2); }"
      u" function holds() { var g = global, h = [global]; return globalCount(); }"
      u" function run() { var Lsecond = second, Lsame = same, Ladd = add, Lfib = fib, Lwho = who, Lfails = fails,"
      u" Lnamed = named, Lholds = holds, Ldeep = deep; ";
  struct Row {
    const char *name;
    std::u16string body;  // of run(); CALL stands before each function called
    const char *log;
  } rows[] = {
      {"missing arguments after a call that passed them", u"CALLsecond(1, 2); log(CALLsecond(1));", "void:"},
      {"more arguments than parameters", u"log(CALLsame(4, 5, 6));", "4"},
      {"result into an argument's register", u"var s = 1; for (var i = 0; i < 5; i++) s = CALLadd(s, s); log(s);",
       "32"},
      {"recursion", u"log(CALLfib(15));", "610"},
      {"this and names are the global object's", u"log(CALLwho());", "gg"},
      {"a call inside the callee", u"log(CALLnamed());", "Integer:2"},
      {"the callee's values die as it returns",
       u"var before = globalCount(); log(CALLholds() > before); log(globalCount() - before);", "1|0"},
      {"an error in the callee, caught by the caller",
       u"try { CALLfails(1); } catch (e) { log(typeof e.message); } log(CALLsame('after'));", "String|after"},
  };
  // A function's first run checks its code through the object call, so each body runs twice.
  const auto program = [&](std::u16string body, const std::u16string &way) {
    for (size_t at; (at = body.find(u"CALL")) != std::u16string::npos;) body.replace(at, 4, way);
    return prelude + u"for (var pass = 0; pass < 2; pass++) { " + body + u" } } run();";
  };
  for (const Row &row : rows) {
    const std::string twice = std::string(row.log) + "|" + row.log;
    const Outcome plain = RunProgram(program(row.body, u"L"));
    const Outcome object = RunProgram(program(row.body, u"global."));
    EXPECT_EQ(plain.code, 0) << row.name << ": " << Joined(plain.err);
    EXPECT_EQ(Joined(plain.log), twice) << row.name;
    EXPECT_EQ(Joined(object.log), twice) << row.name << " (through the global object)";
  }
  // Plain calls count their nesting.
  const tRXSLimits saved = GetLimits();
  tRXSLimits lower = saved;
  lower.maxCallNesting = 50;
  SetLimits(lower);
  const Outcome deep = RunProgram(program(u"try { CALLdeep(0); } catch (e) { log(e.message); }", u"L"));
  SetLimits(saved);
  EXPECT_NE(Joined(deep.log).find("Script calls nested too deeply"), std::string::npos) << Joined(deep.err);
  // A native error inside a plain call prints the report an object call prints, naming the
  // callee's line and the caller's.
  const Outcome plain = RunProgram(program(u"if (pass) CALLfails(1); else try { CALLfails(1); } catch (e) { }", u"L"));
  const Outcome object = RunProgram(program(u"if (pass) CALLfails(1); else try { CALLfails(1); } catch (e) { }", u"global."));
  EXPECT_EQ(plain.code, 1);
  EXPECT_FALSE(plain.err.empty());
  EXPECT_EQ(Joined(plain.err), Joined(object.err));
}

// Top-level functions called by name from code whose this-proxy holds the global object (the
// top level, a function) are found through their names' sites; each program gives what it gives
// with the call-stack trace on, where every call takes its full entry and looks its name up.
TEST(RxsWholeProgram, CallsByNameThroughTheirSitesMatchTheFullEntry) {
  const std::u16string prelude =
      u"function one() { return 1; } function top() { return 'top'; } function g() { global.g = 5; return 'in g'; }"
      u" class A { function m() { return top(); } } class B { function top() { return 'method'; }"
      u" function m() { return top(); } } function inner() { return one() + top(); }";
  struct Row {
    const char *name;
    std::u16string body;
    const char *log;
  } rows[] = {
      {"replaced by a store", u"log(one()); one = function() { return 2; }; log(one()); log(inner());", "1|2|2top"},
      // Another member may take the place the deleted one leaves.
      {"deleted", u"log(one()); delete global.one; global.other = function() { return 'other'; };"
                  u" try { one(); } catch (e) { log(e.message); } log(top()); log(other());",
       "1|Member \"one\" does not exist|top|other"},
      {"replaced during its own call", u"log(g()); try { g(); } catch (e) { log(e.message); } log(g);",
       "in g|Not a function or invalid method/property type|5"},
      {"a number", u"var n = 3; try { n(); } catch (e) { log(e.message); }",
       "Not a function or invalid method/property type"},
      // The global object's members move as its table grows.
      {"members added between calls",
       u"log(inner()); for (var i = 0; i < 3000; i++) global['x' + i] = i; one = function() { return 2; };"
       u" log(one() + x2999); log(inner());",
       "1top|3001|2top"},
      {"a new function each round",
       u"var k; for (var i = 0; i < 3; i++) { k = i; global.h = function(x) { return x + k; }; log(h(10)); }",
       "10|11|12"},
      {"from a function and from methods", u"log(inner()); log((new A()).m()); log((new B()).m());",
       "1top|top|method"},
  };
  for (const Row &row : rows) {
    const Outcome plain = RunProgram(prelude + u" " + row.body);
    const Outcome traced = RunProgram(prelude + u" " + row.body, -1, false, [](tRXS *engine) { engine->EnableCallStackTrace(); });
    EXPECT_EQ(plain.code, 0) << row.name << ": " << Joined(plain.err);
    EXPECT_EQ(Joined(plain.log), row.log) << row.name;
    EXPECT_EQ(Joined(traced.log), row.log) << row.name << " (every call's full entry)";
  }
}

// Functions whose code never reaches the this registers run from a plain call with those left
// as the frame's place holds them. Next to them, functions that reach this or the global
// object's names in every way the code can. Each must give through the plain call what the
// object call gives; a native error's report shows the registers the full entry sets, even
// where an earlier call left numbers in their place.
TEST(RxsWholeProgram, PlainCallsThatLeaveThisAloneMatchTheObjectCall) {
  const std::u16string prelude =
      u"var tag = 'g'; function inc(v) { return v + 1; } function kinds(a, b) { return typeof a + typeof b; }"
      u" function locals(a) { var x, y, z; x = a; x *= 2; return typeof y + x; }"
      u" function text(a) { var s = 'n' + a; s += 1.5; return s; } function divide(a, b) { return a \\ b; }"
      u" function loop(n) { var s = 0; for (var i = 0; i < n; i++) s += i & 3; return s; }"
      u" function self() { return this.tag; } function name() { return tag; } function both(a) { return inc(a) + tag; }"
      u" function nested(a) { return (function(b) { return b * 3; })(a); } function evaluated() { return 'tag'!; }"
      u" function run() { var Linc = inc, Lkinds = kinds, Llocals = locals, Ltext = text, Ldivide = divide,"
      u" Lloop = loop, Lself = self, Lname = name, Lboth = both, Lnested = nested, Levaluated = evaluated; ";
  struct Row {
    const char *name;
    std::u16string body;  // of run(); CALL stands before each function called
    const char *log;
  } rows[] = {
      {"arithmetic on an argument", u"log(CALLinc(41)); log(CALLinc('4'));", "42|41"},
      {"missing arguments after a call that passed them", u"CALLkinds(1, 'x'); log(CALLkinds(1));", "Integervoid"},
      {"locals start void", u"CALLlocals(1); log(CALLlocals(5));", "void10"},
      {"texts built and let go of", u"log(CALLtext(2));", "n21.5"},
      {"a loop inside", u"log(CALLloop(10));", "13"},
      {"this read", u"log(CALLself());", "g"},
      {"a global name read", u"log(CALLname());", "g"},
      {"a call inside", u"log(CALLboth(1));", "2g"},
      {"a function value made and called inside", u"log(CALLnested(2));", "6"},
      // An expression text is run on the frame's this without naming it.
      {"an expression text run inside", u"log(CALLevaluated());", "g"},
      {"an error caught by the caller", u"try { CALLdivide(1, 0); } catch (e) { log(typeof e.message); }"
       u" log(CALLdivide(7, 2));", "String|3"},
  };
  const auto program = [&](std::u16string body, const std::u16string &way) {
    for (size_t at; (at = body.find(u"CALL")) != std::u16string::npos;) body.replace(at, 4, way);
    return prelude + u"for (var pass = 0; pass < 2; pass++) { " + body + u" } } run();";
  };
  for (const Row &row : rows) {
    const std::string twice = std::string(row.log) + "|" + row.log;
    const Outcome plain = RunProgram(program(row.body, u"L"));
    const Outcome object = RunProgram(program(row.body, u"global."));
    EXPECT_EQ(plain.code, 0) << row.name << ": " << Joined(plain.err);
    EXPECT_EQ(Joined(plain.log), twice) << row.name;
    EXPECT_EQ(Joined(object.log), twice) << row.name << " (through the global object)";
  }
  // The register dumps; the report names objects by address, and each run has its own engine.
  const auto report = [](const Outcome &o) {
    std::string text, all = Joined(o.out);
    for (size_t at = 0; (at = all.find("-- Register dump --", at)) != std::string::npos; ++at)
      text += all.substr(at, all.find("|---", at) - at);
    for (size_t at; (at = text.find("0x")) != std::string::npos;) {
      size_t end = at + 2;
      while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
      text.replace(at, end - at, "ADDRESS");
    }
    return text;
  };
  const std::u16string fault =
      u"CALLlocals(5); if (pass) CALLdivide(1, 0); else try { CALLdivide(1, 0); } catch (e) { }";
  const Outcome plain = RunProgram(program(fault, u"L"));
  const Outcome object = RunProgram(program(fault, u"global."));
  EXPECT_EQ(plain.code, 1);
  EXPECT_NE(report(plain).find("%-1=(object)(object ADDRESS:ADDRESS)"), std::string::npos) << report(plain);
  EXPECT_EQ(report(plain), report(object));
  EXPECT_EQ(Joined(plain.err), Joined(object.err));
  // Called on an object of its own, the same code's report shows that object, which the full
  // entry put there.
  const Outcome method = RunProgram(prelude + u"} var o = %[]; log(o); (divide incontextof o)(1, 0);");
  ASSERT_EQ(method.log.size(), 1u) << Joined(method.err);
  const std::string own = method.log[0].substr(method.log[0].find("0x"), method.log[0].find(':') - method.log[0].find("0x"));
  EXPECT_NE(Joined(method.out).find("%-1=(object)(object " + own + ":" + own + ")"), std::string::npos)
      << method.log[0] << "\n" << Joined(method.out);
}

// Plain calls the loop runs on frames it pushes itself, nested past the records it keeps (so
// mixed with calls that take an entry of their own), with errors, tries, finalizers, passed-on
// arguments and the nesting limit on the way. Each must give what the object call gives, which
// takes the full entry every time; so must an uncaught error's lines and report.
TEST(RxsWholeProgram, PlainCallsTheLoopRunsMatchTheObjectCall) {
  const std::u16string prelude =
      u"class A { var live = 1; function finalize() { throw 'late'; } }"
      u" class B { var id = 5; function finalize() { var x = id; } }"
      u" function fib(n) { return n < 2 ? n : CALLfib(n - 1) + CALLfib(n - 2); }"
      u" function deep(n) { if (n == 0) return n \\ n; return CALLdeep(n - 1) + 1; }"
      u" function thrower(n) { if (n == 0) throw 'bottom'; return CALLthrower(n - 1); }"
      u" function guarded(n) { try { return CALLdeep(n); } catch (e) { return 'caught ' + e.message; } }"
      u" function down(n) { return CALLdown(n + 1); }"
      u" function kinds(a, b) { return typeof a + typeof b; } function forward(a, b) { return CALLkinds(...); }"
      u" function none(a) { a = 1; } function make() { var x = new A(); return 1; }"
      u" function mixed(n) { var t = 'x' + n; if (n == 0) return t; return CALLmixed(n - 1) + t; }"
      // Code of numbers only: a frame given only numbers has nothing to let go of as it goes.
      u" function same(a) { var b = a; return 1; } function label(n) { var t = 'n'; t += n; return n; }"
      u" function kind(n) { var k = n; k = typeof k; return n; }"
      // Code of numbers and calls: a call's result may hold what the frame must let go of.
      u" class F { function finalize() { log('fin'); } } function makeF() { return new F(); }"
      u" function holds(n) { var k = CALLmakeF(); CALLmakeF(); return n; } function makes(n) { var k = new F(); return n + 1; }"
      u" function three(a, b, c) { return '' + a + '/' + b + '/' + c; }"
      u" function inc(a) { return a + 1; } function mask(a) { return a & 2.5; }"
      u" function eight(a, b, c, d, e, f, g, h) {"
      u" return '' + a + '/' + b + '/' + c + '/' + d + '/' + e + '/' + f + '/' + g + '/' + h; }"
      // A function whose member lets go of it while it runs; a member holding another object's
      // method; a member holding a property.
      u" function maker() { return function(n) { global.self = void; var s = 0; for (var i = 0; i < n; i++) s += i;"
      u" return s + ' ' + typeof global.self; }; } function install() { global.self = maker(); }"
      u" class Box { var v = 'boxed'; function get(n) { return v + n; } } var box = new Box();"
      u" function bind() { global.boxGet = box.get; }"
      u" var seen = 0; property prop { getter { return function(n) { return 'got ' + n; }; } }";
  struct Row {
    const char *name;
    std::u16string body;  // of run(); CALL stands before each function called
    const char *log;      // empty: the same as through the object call
  } rows[] = {
      {"recursion past the loop's records", u"log(CALLfib(15));", "610"},
      {"texts made on every level", u"log(CALLmixed(9));", "x0x1x2x3x4x5x6x7x8x9"},
      {"a thrown value through several levels", u"try { CALLthrower(9); } catch (e) { log(e); }", "bottom"},
      {"a native error deep down, caught at the top",
       u"try { CALLdeep(9); } catch (e) { log(e.message); log(e.trace); }", ""},
      {"a try inside a callee", u"log(CALLguarded(7));", ""},
      {"arguments passed on", u"log(CALLforward(1, 'x')); log(CALLforward());", "IntegerString|voidvoid"},
      {"no return value", u"log(typeof CALLnone(2));", "void"},
      {"a finalizer's error as the callee's frame goes", u"try { CALLmake(); } catch (e) { log(e); } log('after');",
       "late|after"},
      {"the nesting limit", u"try { CALLdown(0); } catch (e) { log(e.message); }", "Script calls nested too deeply"},
      // The global object's count shows a reference left in the frame; LeakSanitizer the texts.
      {"code of numbers given an object", u"CALLsame(global); var before = globalCount(); CALLsame(global); CALLsame(1);"
                                          u" log(globalCount() - before);", "0"},
      {"an object a call gives code of numbers and calls",
       u"log(CALLholds(1)); log('after');", "fin|fin|1|after"},
      {"an object made in code of numbers and calls", u"log(CALLmakes(1)); log('after');", "fin|2|after"},
      {"recursion on the global object lets go of its this registers",
       u"CALLfib(3); var before = globalCount(); CALLfib(12); log(globalCount() - before);", "0"},
      {"a text from a constant", u"log(CALLlabel(3));", "3"},
      {"a type name", u"log(CALLkind(4));", "4"},
      // Each count the loop copies itself, and nine, which it leaves to the object call.
      {"every count of arguments",
       u"log(CALLeight()); log(CALLeight(1)); log(CALLeight(1, 'b')); log(CALLeight(1, 'b', 3.5));"
       u" log(CALLeight(1, 'b', 3.5, 4)); log(CALLeight(1, 'b', 3.5, 4, 'e'));"
       u" log(CALLeight(1, 'b', 3.5, 4, 'e', 6)); log(CALLeight(1, 'b', 3.5, 4, 'e', 6, 'g'));"
       u" log(CALLeight(1, 'b', 3.5, 4, 'e', 6, 'g', 8)); log(CALLeight(1, 'b', 3.5, 4, 'e', 6, 'g', 8, 9));",
       ""},
      {"fewer and more arguments than declared", u"log(CALLthree(1)); log(CALLthree(1, 'b', 3, 'd', 5));",
       "1//|1/b/3"},
      // A function's last step `return x op k`, its result used and dropped, on each kind.
      {"a result of x op k used and dropped",
       u"var s = 0; for (var i = 0; i < 3; i++) { CALLinc(i); CALLinc(0.5); CALLinc('x'); CALLmask(7); s = CALLinc(s); }"
       u" log(s); log(CALLinc(0.5)); log(CALLinc('x')); log(CALLmask(7)); log(CALLmask(7.5));",
       "3|1.5|x1|2|2"},
      // The frame's place still holds the last call's numbers.
      {"missing arguments after a call that passed them", u"CALLkinds(1, 2); log(CALLkinds(1)); log(CALLkinds());",
       "Integervoid|voidvoid"},
      // The class goes as the program ends; only instances run its finalizer.
      {"a class whose finalizer reads a member, no instance made", u"log(typeof B);", "Object"},
      {"a function whose member is emptied during its call", u"CALLinstall(); log(self(5));", "10 void"},
      {"a member holding another object's method", u"CALLbind(); log(boxGet(1));", "boxed1"},
      {"a member holding a property", u"log(prop(3)); log(CALLprop(4));", "got 3|got 4"},
  };
  // The plain call takes the function as a value on the global object; the call by name
  // reaches it through the global object's member from code running on it; the object call is
  // a member call of an object value with a context of its own, which takes the object's
  // FuncCall. A function's first call checks its code through the full entry: the body runs
  // twice.
  enum class tCall { kPlain, kByName, kObject };
  const auto program = [&](const std::u16string &body, tCall call) {
    std::u16string text = prelude + u" function run() { for (var round = 0; round < 2; round++) { " + body +
                          u" } } run();";
    for (size_t at; (at = text.find(u"CALL")) != std::u16string::npos;) {
      size_t end = at + 4;
      while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
      const std::u16string name = text.substr(at + 4, end - at - 4);
      text.replace(at, end - at,
                   call == tCall::kPlain    ? u"(" + name + u" incontextof global)"
                   : call == tCall::kByName ? name
                                            : u"(global incontextof global)." + name);
    }
    return text;
  };
  for (const Row &row : rows) {
    const Outcome object = RunProgram(program(row.body, tCall::kObject));
    for (tCall call : {tCall::kPlain, tCall::kByName}) {
      const Outcome o = RunProgram(program(row.body, call));
      const std::string name = std::string(row.name) + (call == tCall::kPlain ? " (plain)" : " (by name)");
      EXPECT_EQ(o.code, 0) << name << ": " << Joined(o.err);
      EXPECT_EQ(Joined(o.log), Joined(object.log)) << name;
      if (*row.log) {
        EXPECT_EQ(Joined(o.log), std::string(row.log) + "|" + row.log) << name;
      }
    }
  }
  const auto report = [](const Outcome &o) {
    std::string text = Joined(o.out);
    for (size_t at; (at = text.find("0x")) != std::string::npos;) {
      size_t end = at + 2;
      while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
      text.replace(at, end - at, "ADDRESS");
    }
    return text;
  };
  const Outcome plain = RunProgram(program(u"CALLdeep(9);", tCall::kPlain));
  const Outcome byName = RunProgram(program(u"CALLdeep(9);", tCall::kByName));
  const Outcome object = RunProgram(program(u"CALLdeep(9);", tCall::kObject));
  EXPECT_EQ(plain.code, 1);
  EXPECT_EQ(byName.code, 1);
  // The report is the innermost frame's, at its own instruction, with its own registers (the
  // programs' texts, and so their listings, differ).
  for (const Outcome *o : {&plain, &byName, &object}) {
    EXPECT_EQ(report(*o).rfind("==== An exception occurred at test(1)[(function) deep], VM ip = 11 ====", 0), 0u)
        << report(*o);
    EXPECT_NE(report(*o).find("-- Register dump --|%-3=(int)0  %-2=(object)(object ADDRESS:(nil))|"
                              "%-1=(object)(object ADDRESS:ADDRESS)  %0=()  %1=(int)0|"),
              std::string::npos)
        << report(*o);
  }
  EXPECT_EQ(Joined(plain.err), Joined(object.err));
  EXPECT_EQ(Joined(byName.err), Joined(object.err));
}

// A host may call script with a this it does not hold; the call's this registers then hold the
// last reference once the script lets go of its own. A finalizer's error as they go reaches the
// caller, with every register let go of (LeakSanitizer sees the object kept otherwise), instead
// of ending the process.
TEST(RxsWholeProgram, AFinalizerErrorAsTheLastThisGoesReachesTheCaller) {
  InstallCompilerHooks();
  InstallClassHooks();
  auto *engine = new tRXS;
  auto *block = new tRXSScriptBlock(engine);
  tRXSString source(u"function drop() { global.held = void; return 1; }");
  block->CompileAndRun(nullptr, source.c_str(), nullptr, false);
  tRXSCustomObject *global = engine->GetGlobal();
  auto *held = new tRXSCustomObject(3);
  int finalized = 0;
  tRXSVariant finalize = rxs2test::MakeFunction(
      [&](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) -> int32_t {
        ++finalized;
        ThrowError(u"finalizer failed");
      },
      held);
  held->PropSet(MemberFlag::MemberEnsure, u"finalize", nullptr, &finalize, held);
  finalize.Clear();
  tRXSVariant v;
  v.SetObject(held, held);
  held->Release();
  global->PropSet(MemberFlag::MemberEnsure, u"held", nullptr, &v, global);
  v.Clear();
  tRXSVariant fn, out;
  global->PropGet(0, u"drop", nullptr, &fn, global);
  std::string error;
  try {
    fn.Object()->FuncCall(0, nullptr, nullptr, &out, 0, nullptr, held);
  } catch (const eRXSError &e) {
    error = e.what();
  }
  EXPECT_EQ(error, "finalizer failed");
  EXPECT_EQ(finalized, 1);
  fn.Clear();
  block->Release();
  tRXSCustomObject *g = engine->TakeGlobal();
  g->ClearMembers();
  g->Release();
  engine->DeleteScriptCache();
  engine->Shutdown();
  engine->Release();
}

// Strict tests of objects (against null, against each other, a method in another context) in
// branches and loops, its constant's register holding a number, null or an object before.
TEST(RxsWholeProgram, StrictTestsOfObjectsGiveTheObjectsOwnEquality) {
  const std::u16string source =
      u"class K { var n = null; function m() { return 1; } } var k = new K(), j = new K(); k.n = j;"
      u" function f(a, b) { var t = ''; t += a === null ? 'n' : 'o'; t += a !== null ? 'o' : 'n'; t += a === b ? '=' : '!';"
      u" if (a !== b) t += '!'; var r = a; if (r === null) t += 'N'; return t; }"
      u" log(f(k, k) + f(k, j) + f(null, null) + f(null, k) + f(k, 1) + f(void, null));"
      u" var m1 = k.m, m2 = k.m incontextof global; log(f(m1, k.m) + f(m1, m2) + f(m2, m2));"
      u" var s = 0; for (var p = k; p !== null; p = p.n) s++; log(s);";
  const Outcome o = RunProgram(source);
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "oo=oo!!nn=Nnn!!Noo!!oo!!|oo=oo!!oo=|2");
}

// The machine reads and writes an Array's elements by integer key itself; every other key,
// target or element takes the object's own operation. Both must give what the Array gives.
TEST(RxsWholeProgram, ElementAccessByIntegerKeyMatchesTheArraysOwn) {
  const std::u16string prelude =
      u"var a = [10, 'ab', 2.5, void]; var d = %[1 => 'one']; class O { var v = 'o'; } var o = new O();"
      u" var seen = 0; property p { getter { seen++; return 'got'; } setter(v) { seen += v; } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"each kind of element", u"log(a[0] + a[1] + a[2] + typeof a[3]);", "10ab2.5void"},
      {"integer and text keys agree", u"var t = ''; for (var k = -5; k < 6; k++) t += (a[k] === a['' + k]) ? 'y' : 'n';"
       u" log(t);", "yyyyyyyyyyy"},
      {"from the end", u"log(a[-1] === void); log(a[-4]);", "1|10"},
      {"past either end", u"log((a[4] === void) + (a[-5] === void) + (a[100000] === void));", "3"},
      {"real keys", u"log(a[1.9] + ':' + a[2.0]); a[2.0] = 'w'; log(a[2] + ':' + a[0]);", "ab:2.5|w:10"},
      {"key past 32 bits", u"log(a[0x100000001]);", "ab"},
      {"write in place, then past the end", u"a[1] = 7; a[6] = 'z'; log(a[1] + ':' + a.count + ':' + a[6]);",
       "7:7:z"},
      {"write from the end", u"a[-1] = 'last'; log(a[3]);", "last"},
      {"property element read runs its getter", u"var q = [&p]; log(q[0]); log(seen);", "got|1"},
      {"property element write runs its setter", u"var q = [&p]; q[0] = 3; log(seen); log(typeof q[0]);",
       "3|String"},
      {"object element", u"var q = [o]; log(q[0].v); q[0] = 5; log(q[0]);", "o|5"},
      {"own method kept in the Array", u"var q = []; q[0] = 1; q[0] = q.add; q[0](8); log(q.count + ':' + q[1]);",
       "2:8"},
      {"dictionary by integer key", u"log(d[1]); d[2] = 'two'; log(d[2] + ':' + d['2']);", "one|two:two"},
      {"custom object by integer key", u"o[3] = 'x'; log(o[3] + ':' + o['3']);", "x:x"},
      {"element into the key's own register", u"var k = 1; k = a[k]; log(k);", "ab"},
      {"Array stored in itself", u"var q = [1]; q[0] = q; log(q[0] === q); q[0] = 0; log(q[0]);", "1|0"},
      {"after the front moves and the store grows",
       u"var q = []; for (var i = 0; i < 40; i++) q.unshift(i); q.shift(); q.insert(0, 'f'); q.erase(1);"
       u" q.push('e'); log(q[0] + q[1] + ':' + q[38] + q[-1] + ':' + q.count);"
       u" var bad = 0; for (var k = -41; k < 41; k++) if (q[k] !== q['' + k]) bad++; log(bad);"
       u" q[1] = q[1] + 100; log(q[1] + ':' + q['1']);",
       "f37:0e:40|0|137:137"},
      // Stores one past the last element grow the Array in place; an object goes the Array's way.
      {"filled in order",
       u"var q = []; for (var i = 0; i < 50; i++) q[i] = i % 3 == 0 ? 'v' + i : i * 0.5; q[q.count] = o;"
       u" q[q.count] = void; log(q.count + ':' + q[3] + q[49] + ':' + q[50].v + typeof q[51]);",
       "52:v324.5:ovoid"},
      // The sort's reads of q into temporaries leave an element where q was: every count of q
      // goes by the time the function returns, and q's last goes with the variable.
      {"elements read over the Array's own temporaries",
       u"class F { function finalize() { log('fin'); } } var q = [5, 3, 4, 1, 2];"
       u" function sort() { for (var i = 1; i < q.count; i++) { var v = q[i], j = i - 1;"
       u" while (j >= 0 && q[j] > v) { q[j + 1] = q[j]; j--; } q[j + 1] = v; } }"
       u" function hold() { q[q.count] = new F(); return q[0] + '' + q[1] + q[2] + q[3] + q[4]; }"
       u" sort(); log(hold()); q = void; log('after');",
       "12345|fin|after"},
      // Reads from Arrays whose only counts are in temporaries (ASan).
      {"elements of Arrays held by temporaries alone",
       u"function m() { return [[1, 'two'], [3, 'four' + 1]]; } log(m()[1][1] + [5, 'six' + 2][1]);", "four1six2"},
      // A store over an element holding a class instance: the value is in place before the
      // instance goes, and a finalizer's error as it goes is dropped, the store standing.
      {"instances replaced in their elements",
       u"class F2 { var id; function F2(i) { id = i; } function finalize() { log(id + typeof q[1]); } }"
       u" var q = [new F2(0), new F2(1)]; for (var i = 2; i < 4; i++) q[1] = new F2(i); q[-2] = 'x'; q[1] = void;"
       u" log(q[0] + typeof q[1]);",
       "1Object|2Object|0Object|3void|xvoid"},
      {"an instance whose finalizer throws replaced in its element",
       u"class G { function finalize() { throw new Exception('fin'); } } var q = [new G(), o]; q[0] = 1; q[1] = 2;"
       u" log(q[0] + q[1]);",
       "3"},
      {"filled from its own elements", u"var q = ['s']; for (var i = 0; i < 40; i++) q[q.count] = q[i]; log(q.count + q[40]);",
       "41s"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
  // An invalidated Array refuses both, as its own operations do.
  for (const char16_t *access : {u"log(a[0]);", u"a[0] = 1;"}) {
    Outcome o = RunProgram(prelude + u"invalidate a; " + access);
    EXPECT_EQ(o.code, 1) << rxs2test::U8(std::u16string(access));
  }
}

// Rows of programs after a shared prelude: each either ends normally with its log lines or
// fails with an error that names the line given.
struct LoggedRow {
  const char *name;
  std::u16string source;
  const char *log;
};
struct FailingRow {
  std::u16string source;
  const char *error;
};
void ExpectRows(const std::u16string &prelude, const std::vector<LoggedRow> &rows,
                const std::vector<FailingRow> &failures) {
  for (const LoggedRow &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
  for (const FailingRow &f : failures) {
    Outcome o = RunProgram(prelude + f.source);
    EXPECT_EQ(o.code, 1) << rxs2test::U8(f.source);
    EXPECT_NE(Joined(o.err).find(f.error), std::string::npos) << Joined(o.err);
  }
}

// An element read of what a member read just gave (a top-level Array, an Array member of this)
// runs as one step where it can: every kind of member, key and register gives what the two
// reads give one after the other.
TEST(RxsWholeProgram, ElementReadsOfArraysMembersHoldMatchTheTwoReads) {
  const std::u16string prelude =
      u"var a = [10, 'ab', 2.5, void, [7, 8]]; var d = %[1 => 'one']; var s = 'xyz'; var n = 5; var z;"
      u" property p { getter { return [3, 4]; } } class O { var v = 'o'; } var objects = [new O()];";
  const std::vector<LoggedRow> rows = {
      {"each kind of element and key",
       u"var t = ''; for (var k = -6; k < 7; k++) t += typeof a[k] + (a[k] === a['' + k] ? '=' : '!'); log(t);",
       "undefined=Integer=String=Real=void=Object=Integer=String=Real=void=Object=undefined=undefined="},
      {"real and text keys", u"log(a[1.5] + a['2']);", "ab2.5"},
      {"an Array element and its own elements", u"log(a[4][1] + a[-1][0]);", "15"},
      {"an object element", u"log(objects[0].v);", "o"},
      {"instances read over each other",
       u"class P { var n; function P(k) { n = k; } function finalize() { log('fin' + n); } }"
       u" function make() { return [new P(1), new P(2)]; } var ps = make();"
       u" function run() { var t = 0; for (var r = 0; r < 2; r++)"
       u" for (var i = 0; i < 2; i++) { var p = ps[i]; t += p.n; } return t; } log(run()); ps = void; log('end');",
       "6|fin1|fin2|end"},
      {"over a register that held a text", u"log('s' + a[0]); log(a[1] + a[0]);", "s10|ab10"},
      {"a new Array on each round",
       u"var q = [1]; var t = 0; for (var i = 0; i < 5; i++) { t += q[0]; q = [q[0] * 2]; } log(t + ':' + q[0]);",
       "31:32"},
      {"elements changed between reads",
       u"var q = [0, 0]; for (var i = 0; i < 6; i++) q[i % 2] = q[(i + 1) % 2] + i; log(q[0] + ':' + q[1]);",
       "10:15"},
      {"the Array read stays in the variable",
       u"var q = [5]; var r = q[0]; q[0] = 6; log(r + ':' + q[0] + ':' + q.count);", "5:6:1"},
      // The loop's temporaries take turns holding the Array and its elements.
      {"an insertion sort at the top level",
       u"var q = [5, 3, 4.5, 1, 2, 2]; for (var i = 1; i < q.count; i++) { var v = q[i]; var j = i - 1;"
       u" while (j >= 0 && q[j] > v) { q[j + 1] = q[j]; j--; } q[j + 1] = v; } log(q.join(','));",
       "1,2,2,3,4.5,5"},
      {"a Dictionary and a text", u"log(d[1] + s[1]);", "oney"},
      {"a property's Array", u"log(p[1] + p[0]);", "7"},
      {"a member of this",
       u"class C { var items = [4, 5, 6]; function get(i) { return items[i]; }"
       u" function sum() { var t = 0; for (var i = 0; i < items.count; i++) t += items[i]; return t; } }"
       u" var c = new C(); log(c.get(1) + ':' + c.get(-1) + ':' + c.sum() + ':' + typeof c.get(9));",
       "5:6:15:void"},
  };
  // The errors and their lines are the element read's.
  const std::vector<FailingRow> failures = {
      {u"\nlog(z[0]);", "(2)"},
      {u"\n\nlog(missing[0]);", "(3)"},
      {u"\nvar t = 1;\nlog(n[0]);", "(3)"},
  };
  ExpectRows(prelude, rows, failures);
}

// A store into an element of what a member read just gave (a top-level Array, an Array member
// of this) runs as one step where it can: every kind of member, element, value and key gives
// what the read and the store give one after the other.
TEST(RxsWholeProgram, ElementStoresIntoArraysMembersHoldMatchTheReadAndStore) {
  const std::u16string prelude =
      u"var a = [10, 'ab', 2.5, void]; var d = %[1 => 'one']; var s = 'xyz'; var n = 5; var z;"
      u" var held = []; property p { getter { return held; } }"
      u" class F { var n; function F(k) { n = k; } function finalize() { log('fin' + n); } }";
  const std::vector<LoggedRow> rows = {
      {"numbers over numbers and the rest",
       u"for (var k = 0; k < 4; k++) { var v = k * 3; a[k] = v; } log(a[0] + ':' + a[1] + ':' + a[2] + ':' + a[3]);",
       "0:3:6:9"},
      {"each kind of value over each kind of element",
       u"var vs = ['t', 1.5, void, 7]; for (var k = 0; k < 4; k++) { var v = vs[k]; a[k] = v; }"
       u" log(a[0] + ':' + a[1] + ':' + typeof a[2] + ':' + a[3]);",
       "t:1.5:void:7"},
      {"from the end, past it and before the start",
       u"for (var k = -1; k > -3; k--) { var v = k; a[k] = v; } var e = 6; a[e] = 'e'; log(a[2] + ':' + a[3] + ':'"
       u" + a.count + ':' + a[6] + typeof a[5]);",
       "-2:-1:7:evoid"},
      {"an instance stored, then a number over it",
       u"var k = 0; var f = new F(1); a[k] = f; f = void; log(a[0].n); var v = 4; a[k] = v; log('after' + a[0]);",
       "1|fin1|after4"},
      {"a new Array on each round",
       u"var q = [0]; for (var i = 0; i < 4; i++) { var v = q[0] + i; var w = [0]; q = w; var k = 0; q[k] = v; }"
       u" log(q[0]);",
       "6"},
      {"the Array stays in its variable",
       u"var q = [1, 2]; var r = q; var k = 1; var v = 9; q[k] = v; log(r[1] + ':' + q.count);", "9:2"},
      {"a Dictionary and a property's Array",
       u"var k = 2; var v = 'two'; d[k] = v; log(d[2] + d[1]); p[k] = v; log(held.count + held[2]);",
       "twoone|3two"},
      {"a member of this",
       u"class C { var items = [4, 5, 6]; function put(i, v) { items[i] = v; }"
       u" function sum() { var t = 0; for (var i = 0; i < items.count; i++) t += items[i]; return t; } }"
       u" var c = new C(); c.put(0, 1); c.put(-1, 'x'); log(c.sum()); c.put(1, 10); c.put(2, 0); log(c.sum());",
       "6x|11"},
  };
  // The errors and their lines are the store's.
  const std::vector<FailingRow> failures = {
      {u"\nvar k = 0;\nz[k] = n;", "(3)"},
      {u"\nvar k = 0;\n\nmissing[k] = n;", "(4)"},
      {u"\nvar k = 0;\ns[k] = n;", "(3)"},
      {u"\nvar k = 0;\ninvalidate a;\na[k] = n;", "(4)"},
      {u"\nvar k = -9;\na[k] = n;", "(3)"},
  };
  ExpectRows(prelude, rows, failures);
}

// Objects stored by name into members (of an object in a register, of this, top-level
// variables) as the object's own store makes them: the new value is in place before the old
// one's finalizer runs, a property's setter takes the value, and a method bound to its holder
// stored into it lets its holder go.
TEST(RxsWholeProgram, ObjectStoresByNameMatchTheObjectsOwn) {
  const std::u16string source =
      u"class F { var n; function F(k) { n = k; }"
      u" function finalize() { log('fin' + n + ':' + (global.holder.m instanceof 'F' ? global.holder.m.n : 'other')); } }"
      u" class H { var m = 0; var f; function g() { return m; } function put(v) { m = v; } }"
      u" var holder = new H();"
      u" holder.m = new F(1); log('a'); holder.m = new F(2); log('b'); holder.m = null; log('c');"
      u" holder.put(new F(3)); holder.put(4); log('d');"
      u" var acc = new F(5); acc = new F(6); log('e' + acc.n); acc = void;"
      u" holder.f = holder.g; holder.m = new F(7); holder.m = 8; log(holder.f());"
      u" var h2 = new H(); h2.f = h2.g; h2.m = new F(9); h2 = void; log('h');"
      u" var q = new H(); property p { getter { return 0; } setter(v) { log('set' + v.n); } }"
      u" q.m = &p; q.m = new F(10); log('i');";
  Outcome o = RunProgram(source);
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "a|fin1:2|b|fin2:other|c|fin3:other|d|fin5:other|e6|fin6:other|fin7:other|8|h|fin9:other|"
                           "set10|fin10:other|i");
}

// A new Array or Dictionary holds its class's members as the class's list until one of them
// must be in its table: reads and calls of them by name run on the list's members as on their
// copies. Each row runs on a fresh object and on one whose members were copied in first (a
// member added and deleted), and both must give the same.
TEST(RxsWholeProgram, ClassMembersOfNewNativeObjectsReadAsTheirCopies) {
  struct Row {
    const char *name;
    std::u16string source;  // `o` is the object
    const char *log;
  } rows[] = {
      {"a property", u"log(o.count); o.count = 3; log(o.count + ':' + typeof o[2]);", "2|3:void"},
      {"a method called by name", u"log(o.join('+')); o.push(7); log(o.count + ':' + o[2]);", "1+2|3:7"},
      {"a method read as a value runs on the object",
       u"var f = o.join; log(f('-')); var q = [5]; log(f === q.join); q.add(f); log(q[1]('*'));", "1-2|0|1*2"},
      {"a method given another this", u"var q = ['x']; log((o.join incontextof q)(','));", "x"},
      {"own members after the class's", u"o.extra = 4; log(o.extra + o.count); o.count = 0; log(o.count);", "6|0"},
      {"no such member", u"log(typeof o.nothing);", "undefined"},
      {"split then its count", u"var w = 'a b c'.split(' '); log(w.count + w.join(''));", "3abc"},
  };
  const std::u16string fresh = u"var o = [1, 2]; ";
  const std::u16string copied = u"var o = [1, 2]; o.y = 1; delete o.y; ";
  for (const Row &row : rows) {
    for (const std::u16string &start : {fresh, copied}) {
      Outcome o = RunProgram(start + row.source);
      EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
      EXPECT_EQ(Joined(o.log), row.log) << row.name << (start == fresh ? " (fresh)" : " (copied)");
    }
  }
}

// An object lets go of every member as it goes, also members chained in a bucket whose first
// record was deleted, and members of buckets that hold nothing are passed by.
TEST(RxsWholeProgram, AnObjectLetsGoOfAllItsMembersAsItGoes) {
  Outcome o = RunProgram(
      u"class F { function finalize() { global.fins++; } } class H {} var fins = 0;"
      u" function run(kept) { var o = new H(); for (var i = 0; i < 40; i++) o['m' + i] = new F();"
      u" for (var i = 0; i < 40 - kept; i++) delete o['m' + i]; return fins; }"
      u" log(run(20) + ':' + fins); fins = 0; log(run(1) + ':' + fins); fins = 0; log(run(40) + ':' + fins);");
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "20:40|39:40|0:40");
}

// Top-level variables that hold objects, read by name on the global object: what reads as itself
// is copied with its counts, anything else (a property, a native object) takes its own read.
TEST(RxsWholeProgram, TopLevelVariablesHoldingObjects) {
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"an Array", u"var q = [1, 2]; var r = q; log(r === q); log(q.count + r[1]);", "1|4"},
      {"a property runs its getter each time",
       u"var n = 0; property p { getter { n++; return 5; } } var x = p + p; log(x + ':' + n);", "10:2"},
      {"a class and its instance", u"class A { var v = 3; } var k = A; var o = new k(); var m = o; log(m.v);", "3"},
      {"a function", u"function f() { return 7; } var g = f; log(g());", "7"},
      {"a null object", u"var z = null; var w = z; log(w === null);", "1"},
      {"a Dictionary", u"var d = %['a' => 1]; var e = d; log(e.a);", "1"},
      {"a native object", u"var re = new RegExp('b'); var r2 = re; log(r2.test('abc'));", "1"},
      {"read over itself in a loop", u"var q = [0]; for (var i = 0; i < 4; i++) q[0] = q[0] + i; log(q[0]);", "6"},
      // A register that holds the value already keeps it; one bound elsewhere takes the new one.
      {"read into a register that holds it",
       u"class A { var v; function A(n) { v = n; } function get() { return v; } }"
       u" var a = new A(1), b = new A(2); var g = a.get, h = b.get; var s = '';"
       u" for (var i = 0; i < 4; i++) { s += g() + h(); var f = g; s += f(); f = h; s += f(); } log(s);",
       "312312312312"},
      {"the same object read each round",
       u"class F { var v = 1; function finalize() { log('fin'); } } var f = new F();"
       u" function run() { var t = 0; for (var i = 0; i < 5; i++) t += f.v + f.v; return t; }"
       u" log(run()); f = void; log('end');",
       "10|fin|end"},
      {"the last count goes with the variable",
       u"class F { function finalize() { log('fin'); } } var f = new F();"
       u" function touch() { var t = 0; for (var i = 0; i < 3; i++) if (f === f) t++; return t; }"
       u" log(touch()); var g = f; g = void; log('mid'); f = void; log('end');",
       "3|mid|fin|end"},
      // Registers that hold instances replaced by numbers and by each other: a count that is not
      // the last goes at once, the last one with its finalizer where it goes.
      {"locals replaced by numbers and by each other",
       u"class F { var n; function F(k) { n = k; } function finalize() { log('fin' + n); } }"
       u" function m() { var x = new F(1), y = new F(2); var t = x; t = y; log(t.n); x = 5; log('a'); t = 0;"
       u" log('b'); y = [t]; log('c'); var u = y; u = 1; log(y[0] + u); } m(); log('end');",
       "2|fin1|a|b|fin2|c|1|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// Text appended to by name (s += x on a top-level variable or a member of this) is what the
// object's own operation makes of it, for every kind of operand, a text shared elsewhere and a
// property behind the name.
TEST(RxsWholeProgram, TextAppendedToMembersMatchesTheObjectsOperation) {
  ExpectRows(u"",
             {
                 {"numbers, void and text", u"var s = 'a'; for (var i = 0; i < 3; i++) s += i; s += 1.5; s += void;"
                                            u" s += 'z'; log(s);",
                  "a0121.5z"},
                 {"the result used", u"var s = '', r; for (var i = 0; i < 3; i++) r = (s += 'ab'); log(r + ':' + s);",
                  "ababab:ababab"},
                 {"a member of this", u"class B { var t = ''; function add(x) { t += x; return t; } } var b = new B();"
                                      u" for (var i = 0; i < 3; i++) b.add(i); log(b.add('e'));",
                  "012e"},
                 {"a text held elsewhere too", u"var s = 'q', keep = s, l = [s]; for (var i = 0; i < 2; i++) s += 'r';"
                                               u" log(keep + l[0] + s);",
                  "qqqrr"},
                 {"a number then text", u"var s = 1; s += 2; s += 'x'; s += 3; log(s);", "3x3"},
                 {"an object operand", u"var s = 'o'; s += %[]; log(typeof s);", "String"},
                 {"a property", u"var v = 'a'; property p { getter { return v; } setter(x) { v = x + '!'; } }"
                                u" for (var i = 0; i < 2; i++) p += 'b'; log(v);",
                  "ab!b!"},
             },
             {{u"var s = 'a';\nvar o = 5;\ns += o;\ndelete global.s;\ns += 'x';", "(5)"}});
}

// A call whose frame passes a segment's 1,024 values comes from the heap; calls around it keep
// taking pool frames, and every frame's values are gone when its call returns (ASan).
TEST(RxsWholeProgram, LargeFramesAndPoolFramesInterleave) {
  std::u16string big = u"function big(n) { ";
  for (int i = 0; i < 1100; ++i) big += u"var v" + tRXSString(std::to_string(i)).ToU16() + u" = n; ";
  big += u"return v0 + v1099 + small(n); }\n";
  Outcome o = RunProgram(big + u"function small(n) { var s = 'x' + n; return n; }\n"
                               u"var t = 0; for (var i = 0; i < 3; i++) t += big(i) + small(i); log(t);");
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "12");
}

// A native error inside a try block's own code: one debug line on "rxs2", no fault report; the
// same error outside any try prints the report.
TEST(RxsWholeProgram, NativeErrorsReportOnlyOutsideTry) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  auto logger = std::make_shared<spdlog::logger>("rxs2", sink);
  logger->set_level(spdlog::level::debug);
  spdlog::register_logger(logger);
  // The caught error becomes an Exception carrying the error's text.
  Outcome inside = RunProgram(u"var o = null; try { o.x = 1; } catch (e) { log(e instanceof 'Exception'); log(e.message); }");
  EXPECT_EQ(inside.code, 0) << Joined(inside.err);
  EXPECT_EQ(Joined(inside.log), "1|Accessing to nullptr object");
  EXPECT_TRUE(inside.out.empty()) << Joined(inside.out);
  auto lines = sink->last_formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Accessing to nullptr object"), std::string::npos) << lines[0];

  Outcome outside = RunProgram(u"var o = null;\no.x = 1;");
  EXPECT_EQ(outside.code, 1);
  ASSERT_GE(outside.out.size(), 4u) << Joined(outside.out);
  EXPECT_EQ(outside.out[0].rfind("==== An exception occurred at test(2)", 0), 0u) << outside.out[0];
  EXPECT_EQ(outside.out[1], "-- Disassembled VM code --");
  EXPECT_NE(Joined(outside.out).find("-- Register dump --"), std::string::npos);
  // The closing line is as wide as the header.
  EXPECT_EQ(outside.out.back(), std::string(tRXSString(outside.out[0]).Length(), '-'));
  spdlog::drop("rxs2");
}

}  // namespace

namespace {

// The same conversions and tests on values held in variables, so that the instructions run
// (the expressions above are folded while compiling).
TEST(RxsWholeProgram, ConversionsAndTestsOnVariablesRunAsTheirInstructions) {
  struct Row {
    std::u16string source;
    const char *log;
  } rows[] = {
      {u"var c = 65; log($c);", "A"},
      {u"var c = 0; log('[' + $c + ']');", "[]"},
      {u"var c = 65536; log('[' + $c + ']');", "[]"},
      {u"var c = 65601; log($c);", "A"},
      {u"var n = 12; log(#n);", "49"},
      {u"var e = ''; log(#e);", "0"},
      {u"var r = -2.7; log(int r);", "-2"},
      {u"var a = 0x7FFFFFFFFFFFFFFF, b = -1; log(a - b);", "-9223372036854775808"},
      {u"var a = 0x4000000000000000, b = 4; log(a * b);", "0"},
      {u"var n = 3; log((isvalid n) + ',' + (invalidate n));", "1,0"},
      {u"function f(a, b) { log(a + ':' + typeof b); } f(1, 2, 3); f(1);", "1:Integer|1:void"},
      {u"function g(a, b*) { log(b.count + ':' + b[0] + ':' + b[2]); } g(1, 2, 3, 4);", "3:2:4"},
      {u"try { throw 5; } catch (e) { log(typeof e + ':' + e); }", "Integer:5"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << rxs2test::U8(row.source) << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << rxs2test::U8(row.source);
  }
}

// A native error raised in a function that a try block calls (its frame is in no try block)
// prints the fault report before the error reaches the catch.
TEST(RxsWholeProgram, AFaultInAFunctionCalledFromATryBlockIsReported) {
  Outcome called = RunProgram(u"function h() { var n = 1; return n.foo; }\ntry { h(); } catch (e) { log(e.message); }");
  EXPECT_EQ(Joined(called.log), "Cannot convert the variable type ((int)1 to Object)");
  ASSERT_FALSE(called.out.empty());
  EXPECT_EQ(called.out[0], "==== An exception occurred at test(1)[(function) h], VM ip = 6 ====");
}

// The register dump wraps its items at the header's width: a first item too wide for it is
// preceded by an empty line, and an item that would not fit beside another starts a line.
TEST(RxsWholeProgram, AFaultReportWrapsTheRegisterDumpAtTheHeadersWidth) {
  const std::string wide(100, 'w');
  const Outcome o = RunProgram(u"function f() { var o = null; var s = '" + std::u16string(wide.begin(), wide.end()) +
                               u"'; return o.x; }\nf();");
  EXPECT_EQ(o.code, 1);
  std::vector<std::string>::const_iterator dump = std::find(o.out.begin(), o.out.end(), "-- Register dump --");
  ASSERT_NE(dump, o.out.end()) << Joined(o.out);
  ASSERT_GE(o.out.end() - dump, 4) << Joined(o.out);
  EXPECT_EQ(dump[1], "") << Joined(o.out);
  EXPECT_EQ(dump[2], "%-4=(string)\"" + wide + "\"") << Joined(o.out);
  // A line holds one item alone or items that fit beside each other.
  const size_t width = tRXSString(o.out[0]).Length();
  for (auto line = dump + 3; line + 1 < o.out.end(); ++line) {
    if (line->find("  %") != std::string::npos) {
      EXPECT_LE(tRXSString(*line).Length(), width) << *line;
    }
  }
  EXPECT_EQ(o.out.back(), std::string(width, '-'));
}

}  // namespace
namespace {

// A class, a function and a property are objects themselves: a class answers for its super
// classes' members (the last extends clause first), a new member goes where a super class has
// it already, and the kinds answer what they cannot do.
TEST(RxsWholeProgram, CodeContextsAsObjects) {
  struct Row {
    const char *name;
    const char16_t *source;
    const char *log;
  } const rows[] = {
      {"class member from the last extends clause",
       u"class A { function m() { return 'mA'; } } class B { function m() { return 'mB'; } }"
       u" class C extends A, B { } log(C.m());",
       "mB"},
      {"a member no super class has is made in the class",
       u"class A { function m() { } } class C extends A { } C.q = 5; log(typeof A.q); log(C.q);", "undefined|5"},
      {"a member a super class has is written there",
       u"class A { function m() { } } class C extends A { } C.m = 5; log(typeof A.m); log(C.m);", "Integer|5"},
      {"a delete reaches the super class",
       u"class A { function m() { } } class C extends A { } delete C.m; log(typeof A.m);", "undefined"},
      {"a class without a constructor", u"class A { var v = 3; } var a = new A(); log(a.v);", "3"},
      {"kinds by name", u"function f() { } class K { } log(f instanceof 'Function'); log(f instanceof 'Class');"
                        u" log(K instanceof 'Class');",
       "1|0|1"},
      {"a function is no class", u"function f() { } try { var o = new f(); } catch (e) { log(e.message); }",
       "Not a function or invalid method/property type"},
      {"a property without a setter", u"property p { getter { return 1; } } try { p = 4; } catch (e) { log(e.message); }",
       "Invalid operation for Read-only or Write-only property"},
      {"a property without a getter", u"property p { setter(v) { } } try { log(p); } catch (e) { log(e.message); }",
       "Invalid operation for Read-only or Write-only property"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

}  // namespace

// Several engines running scripts on their own threads at once share the process-wide Array and
// Dictionary classes that literals and native results are made from, and with them each
// class's member list, its remembered sizes and types and their method objects. Every
// thread's script must come out as it does alone; the sanitizer builds watch the sharing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "rxs2/classes/rxs_class_hooks.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"

using namespace RXS;

namespace {

// Each round makes Arrays and Dictionaries from literals and native results (the shared
// classes), from the engine's own classes, and instances of a script class, and touches each
// one first by name, so first accesses on fresh instances race across the threads; draws from
// the one random state of the process; takes and changes the process's one-unit texts; and
// joins the process's texts into keys of its own.
constexpr char16_t kProgram[] =
    u"class Point {"
    u"  var x, y;"
    u"  function Point(a, b) { x = a; y = b; }"
    u"  function sum() { return x + y; }"
    u"}"
    u"function work(n) {"
    u"  var total = 0;"
    u"  for (var i = 0; i < n; i++) {"
    u"    var a = []; a.add(i); a.push(1); total += a.count;"
    u"    var b = new Array(); b[0] = i; total += b.count;"
    u"    var d = %[]; d.k = i; total += d.k;"
    u"    var e = new Dictionary(); e.v = 1; total += e.v;"
    u"    var p = new Point(i, 1); total += p.sum();"
    u"    var s = 'x,y,z'.split(','); total += s.count;"
    u"    var keep = [a, d, p]; total += keep.count - 3;"
    u"    if (Math.random() >= 1) total = -1;"
    u"    total += 'q1r2'.split(/[0-9]/).count - 3;"
    u"    var c = 'abc'.charAt(i % 3); c += 'd'; total += c.length - 1;"
    u"    var k = 'key' + (i % 5); d[k] = k + 'v'; total += d[k].length - 5;"
    u"  }"
    u"  return total;"
    u"}";

// What `work(n)` answers: 2 + 1 + i + 1 + (i + 1) + 3 + 1 for each round i.
int64_t Expected(int64_t n) { return 9 * n + n * (n - 1); }

// One engine from start to end on the calling thread; the answer of `work(n)`, or -1 on an error.
int64_t RunOnce(int64_t n) {
  auto *engine = new tRXS;
  int64_t answer = -1;
  auto *block = new tRXSScriptBlock(engine);
  try {
    block->CompileAndRun(nullptr, kProgram, nullptr, false);
    tRXSVariant result;
    const std::string digits = std::to_string(n);
    const std::u16string call = u"work(" + std::u16string(digits.begin(), digits.end()) + u")";
    block->CompileAndRun(&result, call.c_str(), nullptr, true);
    answer = result.AsInteger();
  } catch (...) {
    answer = -1;
  }
  block->Release();
  if (tRXSCustomObject *g = engine->GetGlobal()) g->ClearMembers();
  engine->Shutdown();
  engine->Release();
  return answer;
}

TEST(RxsEnginesOnThreads, ScriptsSharingTheProcessClassesComeOutAsAlone) {
  InstallCompilerHooks();
  InstallClassHooks();
  // An engine held for the whole run keeps the shared classes alive between the threads' runs,
  // so every thread meets the same ones.
  auto *keeper = new tRXS;
  constexpr int64_t kRounds = 300;
  ASSERT_EQ(RunOnce(kRounds), Expected(kRounds));

  constexpr int kThreads = 4;
  constexpr int kRunsEach = 3;
  std::vector<int64_t> answers(kThreads * kRunsEach, -2);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int r = 0; r < kRunsEach; ++r) answers[t * kRunsEach + r] = RunOnce(kRounds);
    });
  }
  for (std::thread &th : threads) th.join();
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], Expected(kRounds)) << "run " << i;

  keeper->Shutdown();
  keeper->Release();
}

}  // namespace

// One native method call from each language: a Calmeth loop calling Vector3D.add 1,000,000
// times, next to Lua 5.4 calling a C function registered through its C API on the same data
// (two three-float userdata, the same float additions). Both results are checked equal first;
// rounds alternate ours and Lua's and the medians of thread CPU time give the ratio.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/round_timing.h"
#include "bindings/calmeth/cm_engine_hooks.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/object/cm_object.h"
#include "system/thread/system_locks.h"

namespace {

// Large enough to time, yet every float sum stays exact: the largest component reaches 3,000,000,
// below 2^24 (16,777,216), where floats stop holding every whole number.
constexpr int64_t kCalls = 1000000;

int Rounds() { return bench::Rounds(7); }

using bench::ThreadSeconds;

using bench::Median;

struct Run {
  // Callers test for below zero, so a run timed at exactly 0 still counts as a success.
  double seconds = -1;  // negative: it failed
  double sum = 0;       // x + y + z of the accumulated vector
};

// The loop with the call, and the same loop with an empty body: their difference is the cost
// of the calls alone.
const wchar_t kCalmethLoop[] =
    L"function vector_add(long n) { Vector3D a = new Vector3D(0, 0, 0); Vector3D d = new Vector3D(1, 2, 3);"
    L" for (long i = 1; i <= n; i++) { a.add(d); } return a.x + a.y + a.z; }";
// Keeps the name, the two vectors and the return of the full loop, so that subtracting its time
// also cancels the setup. Its sum is 0 and is not compared.
const wchar_t kCalmethEmptyLoop[] =
    L"function vector_add(long n) { Vector3D a = new Vector3D(0, 0, 0); Vector3D d = new Vector3D(1, 2, 3);"
    L" for (long i = 1; i <= n; i++) { } return a.x + a.y + a.z; }";

// Each run has a machine of its own. The first CompileScript defines the function untimed; the
// second compiles and runs a one-line call, so the measured time includes compiling that line.
Run RunCalmeth(int64_t n, const wchar_t *loop = kCalmethLoop) {
  Run run;
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  if (machine.CompileScript(ctx, loop, L"vector_add.cm") == nullptr || ctx->GetPendingException() != nullptr) {
    machine.TerminateThreads();
    return run;
  }
  ctx->SetCompletionCode(0);
  const std::wstring call = L"return vector_add(" + std::to_wstring(n) + L");";
  const double start = ThreadSeconds();
  Calmeth::CMScript *script = machine.CompileScript(ctx, call.c_str(), L"call.cm");
  const double seconds = ThreadSeconds() - start;
  Calmeth::CMObject *value = ctx->GetReturnValue();
  double sum = 0;
  if (script != nullptr && ctx->GetPendingException() == nullptr && value != nullptr && value->GetNumber(sum)) {
    run.seconds = seconds;
    run.sum = sum;
  }
  ctx->ClearPendingException();
  ctx->SetCompletionCode(0);
  machine.TerminateThreads();
  return run;
}

// The registry key of the metatable: creation, attachment and type checks must all use this same
// name.
constexpr char kVectorMeta[] = "Vector3D";

struct LuaVector {
  float x, y, z;
};

int LuaNewVector(lua_State *L) {
  // Lua owns this block and its collector frees it; plain floats need no finalizer.
  auto *v = static_cast<LuaVector *>(lua_newuserdatauv(L, sizeof(LuaVector), 0));
  v->x = static_cast<float>(luaL_optnumber(L, 1, 0));
  v->y = static_cast<float>(luaL_optnumber(L, 2, 0));
  v->z = static_cast<float>(luaL_optnumber(L, 3, 0));
  luaL_setmetatable(L, kVectorMeta);
  return 1;
}

// a.add(d): the same checks of both values and the same three float additions; returns a.
int LuaVectorAdd(lua_State *L) {
  // luaL_checkudata raises a Lua error on a wrong type instead of returning null, so neither
  // pointer needs a test.
  auto *a = static_cast<LuaVector *>(luaL_checkudata(L, 1, kVectorMeta));
  auto *d = static_cast<LuaVector *>(luaL_checkudata(L, 2, kVectorMeta));
  a->x += d->x;
  a->y += d->y;
  a->z += d->z;
  // Drops d so that a is on top and becomes the one result; no new value is made.
  lua_settop(L, 1);
  return 1;
}

int LuaVectorSum(lua_State *L) {
  auto *a = static_cast<LuaVector *>(luaL_checkudata(L, 1, kVectorMeta));
  // Widened before adding, so the sum itself is not rounded to float: after 1,000 calls 1000 +
  // 2000 + 3000 gives 6000.
  lua_pushnumber(L, static_cast<double>(a->x) + static_cast<double>(a->y) + static_cast<double>(a->z));
  return 1;
}

const char kLuaLoop[] =
    "local n = ...\n"
    "local a, d = vector(0, 0, 0), vector(1, 2, 3)\n"
    "for i = 1, n do a:add(d) end\n"
    "return a:sum()\n";
const char kLuaEmptyLoop[] =
    "local n = ...\n"
    "local a, d = vector(0, 0, 0), vector(1, 2, 3)\n"
    "for i = 1, n do end\n"
    "return a:sum()\n";

// Builds a new state per run; a load or call error leaves seconds at -1.
Run RunLua(int64_t n, const char *loop = kLuaLoop) {
  Run run;
  lua_State *L = luaL_newstate();
  luaL_openlibs(L);
  luaL_newmetatable(L, kVectorMeta);
  lua_newtable(L);
  lua_pushcfunction(L, &LuaVectorAdd);
  lua_setfield(L, -2, "add");
  lua_pushcfunction(L, &LuaVectorSum);
  lua_setfield(L, -2, "sum");
  // Stores the method table as the metatable's __index and pops it, which is how a:add and a:sum
  // are found; the metatable left on the stack is popped next.
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  lua_register(L, "vector", &LuaNewVector);
  // Loading only compiles the chunk, so that cost stays outside the timing; n reaches it as its
  // vararg.
  if (luaL_loadstring(L, loop) == LUA_OK) {
    lua_pushinteger(L, static_cast<lua_Integer>(n));
    const double start = ThreadSeconds();
    const int status = lua_pcall(L, 1, 1, 0);
    const double seconds = ThreadSeconds() - start;
    if (status == LUA_OK) {
      run.seconds = seconds;
      run.sum = lua_tonumber(L, -1);
    }
  }
  lua_close(L);
  return run;
}

void Vector3DAddCalls(benchmark::State &state) {
  // Guarded so that running the benchmark function again does not create the locks twice.
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  Calmeth::InstallEngineHooks();
  // Results first: both must have made the same vector.
  const Run check = RunCalmeth(1000), peer = RunLua(1000);
  // A failed run keeps sum 0, so two failures would compare equal without the tests of seconds.
  // Exact comparison suits these whole-number sums.
  if (check.seconds < 0 || peer.seconds < 0 || check.sum != peer.sum) {
    state.SkipWithError("the two loops do not agree");
    return;
  }
  std::vector<double> ours, lua, oursEmpty, luaEmpty;
  bool equal = true;
  for (auto _ : state) {
    for (int round = 0; round < Rounds(); ++round) {
      // All four variants run in every round, so a slow change in machine speed affects them
      // alike.
      const Run mine = RunCalmeth(kCalls);
      const Run theirs = RunLua(kCalls);
      const Run mineEmpty = RunCalmeth(kCalls, kCalmethEmptyLoop);
      const Run theirsEmpty = RunLua(kCalls, kLuaEmptyLoop);
      if (mine.seconds < 0 || theirs.seconds < 0 || mineEmpty.seconds < 0 || theirsEmpty.seconds < 0) {
        state.SkipWithError("a loop failed");
        return;
      }
      // A mismatch does not stop the rounds; it shows in the label and the printed line.
      equal = equal && mine.sum == theirs.sum;
      ours.push_back(mine.seconds);
      lua.push_back(theirs.seconds);
      oursEmpty.push_back(mineEmpty.seconds);
      luaEmpty.push_back(theirsEmpty.seconds);
    }
  }
  // Turns seconds per run into nanoseconds per iteration: the factor is 1000, so 0.05 s becomes 50
  // ns.
  const double perCall = 1e9 / kCalls;
  const double oursLoop = Median(ours) * perCall, luaLoop = Median(lua) * perCall;
  // A difference of medians, not a median of differences: a 50 ns loop over a 10 ns empty one
  // gives 40 ns per call.
  const double oursCall = oursLoop - Median(oursEmpty) * perCall, luaCall = luaLoop - Median(luaEmpty) * perCall;
  state.counters["ours_ns_per_iteration"] = oursLoop;
  state.counters["lua_ns_per_iteration"] = luaLoop;
  state.counters["ours_ns_per_call"] = oursCall;
  state.counters["lua_ns_per_call"] = luaCall;
  state.counters["ratio_per_call"] = oursCall / luaCall;
  state.SetLabel(equal ? "results equal" : "RESULTS DIFFER");
  std::printf("Vector3D.add x %lld  per iteration: ours %.1f ns, lua %.1f ns (ratio %.2f); per call without the loop:"
              " ours %.1f ns, lua %.1f ns (ratio %.2f)  %s\n",
              static_cast<long long>(kCalls), oursLoop, luaLoop, oursLoop / luaLoop, oursCall, luaCall,
              oursCall / luaCall, equal ? "results equal" : "RESULTS DIFFER");
}

// One iteration is enough, as the function repeats its own rounds.
BENCHMARK(Vector3DAddCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

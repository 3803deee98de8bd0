// Bound natives from each language: a Sorvath loop calling RuxalTez4.Image.getFrameCount (one
// result read) or RuxalTez4.Sprite.setPosition (two double arguments, the engine sprite written)
// 1,000,000 times on one object, next to Lua 5.4 calling a C function registered through its C
// API that does the same to the same kind of engine object (a userdata holding it). Both sums
// are checked equal first; rounds alternate ours and Lua's, each loop also run with an empty
// body, and the medians of thread CPU time give the cost per call and the ratio.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <utility>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/round_timing.h"
#include "bindings/sorvath/package/engine_package_directory.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/vm/register_code.h"
#include "system/thread/system_locks.h"

namespace {

// RUXAL_BENCH_CALLS and RUXAL_BENCH_ROUNDS shorten the run (for callgrind or perf).
int64_t Calls() {
  const char *text = std::getenv("RUXAL_BENCH_CALLS");
  const long long n = text != nullptr ? std::atoll(text) : 0;
  return n > 0 ? n : 1000000;
}
int Rounds() { return bench::Rounds(7); }

using bench::ThreadSeconds;

using bench::Median;

struct Run {
  double seconds = -1;  // negative: it failed
  int64_t sum = 0;
};

// What one benchmark calls: the Sorvath loop (its function is named frame_calls), the Lua
// chunk with and without the call, and the sum both must return for n calls.
struct Case {
  std::string (*sorvath)(int64_t n, bool withCall);
  const char *lua;
  const char *luaEmpty;
  int64_t (*expected)(int64_t n);
};

std::string FrameCountLoop(int64_t n, bool withCall) {
  return "long frame_calls() { long n = " + std::to_string(n) +
         "; RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
         " long s = 0; for (long i = 1; i <= n; i++) { " +
         (withCall ? "s += img.getFrameCount();" : "s += 1;") + " } return s; }\n";
}

// The sum is the count plus the x the sprite was left at (n after the calls, 0 without them).
// The language converts no long to a double argument by itself, so both loops count x too.
std::string PositionLoop(int64_t n, bool withCall) {
  return "long frame_calls() { long n = " + std::to_string(n) +
         "; RuxalTez4.Sprite sp = new RuxalTez4.Sprite();"
         " long s = 0; double x = 0.0; for (long i = 1; i <= n; i++) { x += 1.0; " +
         (withCall ? "sp.setPosition(x, 2.0); s += 1;" : "s += 1;") +
         " } double* at = (double*) sp.getPosition(); return s + (long) at[0]; }\n";
}

void ResetSorvathHooks() {
  Sorvath::g_pCurrentMachine = nullptr;
  Sorvath::SetTypeClassHooks({});
  Sorvath::SetClassMakerHooks({});
  Sorvath::SetSorvathLimits({});
  Sorvath::g_pfnOnReleaseObject = nullptr;
  Sorvath::g_pfnThrowExceptionInCurrent = nullptr;
  Sorvath::g_pfnContextMachine = nullptr;
}

// The package's declarations and the loop compiled into a fresh machine (which registers every
// native of the library as it starts), one call of the loop timed.
Run RunSorvath(const Case &bench, int64_t n, bool withCall) {
  Run run;
  Sorvath::LObjPtr holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  auto &vm = *static_cast<Sorvath::LVirtualMachine *>(holder.Get());
  vm.Initialize();
  Sorvath::g_pCurrentMachine = &vm;
  {
    std::string reports;
    Sorvath::LCompilerToReceiveOutput compiler(&vm, nullptr, [&](const Sorvath::LString &line) {
      std::string text;
      line.ToUtf8(text);
      reports += text;
    });
    Sorvath::LString text;
    text.FromUtf8(std::string(Sorvath::EnginePackageSource()) + "\n" + bench.sorvath(n, withCall));
    Sorvath::LSourceFile file(text);
    compiler.CompileSource(file);
    Sorvath::LFunctionVariation *functions = vm.GetGlobal()->GetFunctionListAs(U"frame_calls");
    // The package's declarations warn (WindowSprite's postUpdate answers boolean as a Window and
    // void as a Sprite); a loop that compiled runs, and its sum is checked.
    if (functions != nullptr && !functions->m_vecFunctions.empty()) {
      auto *function = static_cast<Sorvath::LFunctionObj *>(functions->m_vecFunctions[0].Get());
      Sorvath::LContext context(&vm, 256);
      // RUXAL_DUMP_WORDS=1 lists the loop's words and register form after its first run.
      const bool dump = std::getenv("RUXAL_DUMP_WORDS") != nullptr;
      if (dump) context.SyncCallFunction(function, nullptr, 0);
      if (dump && function->m_spCode) {
        int index = 0;
        for (const auto &w : function->m_spCode->m_code) {
          std::fprintf(stderr, "%3d: %3d %3d %3d %3d %8d %lld\n", index++, w.opcode, w.op1, w.op2, w.op3, w.imm32,
                       static_cast<long long>(w.imm64));
        }
        if (const Sorvath::LRegisterCode *form = function->m_spCode->RegisterForm()) {
          int at = 0;
          for (const auto &op : form->m_vecOps) {
            std::fprintf(stderr, "  r%-3d %3d w%-3u d%-4d ->%u/%u c %d\n", at++, op.code, op.word, op.depth, op.next0,
                         op.next1, op.c);
          }
        }
      }
      Sorvath::LContext *saved = Sorvath::LContext::t_pCurrent;
      Sorvath::LContext::t_pCurrent = &context;
      const double start = ThreadSeconds();
      Sorvath::LContext::CallResult result = context.SyncCallFunction(function, nullptr, 0);
      const double seconds = ThreadSeconds() - start;
      Sorvath::LContext::t_pCurrent = saved;
      if (!result.m_pException) {
        run.seconds = seconds;
        run.sum = result.m_valResult.GetInt();
      }
    } else {
      std::fprintf(stderr, "%s\n", reports.c_str());
    }
  }
  vm.ReleaseAll();
  holder = Sorvath::LObjPtr();
  ResetSorvathHooks();
  return run;
}

constexpr char kImageMeta[] = "Image";

// The userdata holds the engine image itself.
int LuaNewImage(lua_State *L) {
  void *memory = lua_newuserdatauv(L, sizeof(MovenaGL::MGLImage), 0);
  auto *image = new (memory) MovenaGL::MGLImage();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 2;
  info.height = 2;
  image->CreateBuffer(&info, 0, 1, 0);
  luaL_setmetatable(L, kImageMeta);
  return 1;
}

int LuaImageGone(lua_State *L) {
  static_cast<MovenaGL::MGLImage *>(luaL_checkudata(L, 1, kImageMeta))->~MGLImage();
  return 0;
}

// img:getFrameCount(): the class check of this and the engine's frame count as an integer.
int LuaGetFrameCount(lua_State *L) {
  auto *image = static_cast<MovenaGL::MGLImageObject *>(
      static_cast<MovenaGL::MGLImage *>(luaL_checkudata(L, 1, kImageMeta)));
  lua_pushinteger(L, static_cast<lua_Integer>(image->GetFrameCount()));
  return 1;
}

constexpr char kSpriteMeta[] = "Sprite";

int LuaNewSprite(lua_State *L) {
  new (lua_newuserdatauv(L, sizeof(MovenaGL::MGLSprite), 0)) MovenaGL::MGLSprite();
  luaL_setmetatable(L, kSpriteMeta);
  return 1;
}

int LuaSpriteGone(lua_State *L) {
  static_cast<MovenaGL::MGLSprite *>(luaL_checkudata(L, 1, kSpriteMeta))->~MGLSprite();
  return 0;
}

// sp:setPosition(x, y): the class check of this, both numbers checked, the engine's setter.
int LuaSetPosition(lua_State *L) {
  auto *sprite = static_cast<MovenaGL::MGLSprite *>(luaL_checkudata(L, 1, kSpriteMeta));
  const double x = luaL_checknumber(L, 2);
  const double y = luaL_checknumber(L, 3);
  sprite->SetPosition(x, y);
  return 0;
}

int LuaGetX(lua_State *L) {
  auto *sprite = static_cast<MovenaGL::MGLSprite *>(luaL_checkudata(L, 1, kSpriteMeta));
  lua_pushinteger(L, static_cast<lua_Integer>(sprite->GetParameter().vDst[0]));
  return 1;
}

const Case kFrameCount{
    &FrameCountLoop,
    "local n = ...\n"
    "local img, s = image(), 0\n"
    "for i = 1, n do s = s + img:getFrameCount() end\n"
    "return s\n",
    "local n = ...\n"
    "local img, s = image(), 0\n"
    "for i = 1, n do s = s + 1 end\n"
    "return s\n",
    [](int64_t n) { return n; }};

const Case kSetPosition{
    &PositionLoop,
    "local n = ...\n"
    "local sp, s = sprite(), 0\n"
    "for i = 1, n do sp:setPosition(i, 2.0); s = s + 1 end\n"
    "return s + sp:getX()\n",
    "local n = ...\n"
    "local sp, s = sprite(), 0\n"
    "for i = 1, n do s = s + 1 end\n"
    "return s + sp:getX()\n",
    [](int64_t n) { return 2 * n; }};

void Register(lua_State *L, const char *meta, std::initializer_list<std::pair<const char *, lua_CFunction>> methods,
              lua_CFunction gone) {
  luaL_newmetatable(L, meta);
  lua_newtable(L);
  for (const auto &[name, function] : methods) {
    lua_pushcfunction(L, function);
    lua_setfield(L, -2, name);
  }
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, gone);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);
}

Run RunLua(const Case &bench, int64_t n, bool withCall) {
  Run run;
  lua_State *L = luaL_newstate();
  luaL_openlibs(L);
  Register(L, kImageMeta, {{"getFrameCount", &LuaGetFrameCount}}, &LuaImageGone);
  Register(L, kSpriteMeta, {{"setPosition", &LuaSetPosition}, {"getX", &LuaGetX}}, &LuaSpriteGone);
  lua_register(L, "image", &LuaNewImage);
  lua_register(L, "sprite", &LuaNewSprite);
  if (luaL_loadstring(L, withCall ? bench.lua : bench.luaEmpty) == LUA_OK) {
    lua_pushinteger(L, static_cast<lua_Integer>(n));
    const double start = ThreadSeconds();
    const int status = lua_pcall(L, 1, 1, 0);
    const double seconds = ThreadSeconds() - start;
    if (status == LUA_OK) {
      run.seconds = seconds;
      run.sum = static_cast<int64_t>(lua_tointeger(L, -1));
    }
  }
  lua_close(L);
  return run;
}

void NativeCalls(benchmark::State &state, const Case &bench, const char *name) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const Run check = RunSorvath(bench, 1000, true), peer = RunLua(bench, 1000, true);
  if (check.seconds < 0 || peer.seconds < 0 || check.sum != peer.sum || check.sum != bench.expected(1000)) {
    std::fprintf(stderr, "%s: ours %lld, lua %lld, expected %lld\n", name, static_cast<long long>(check.sum),
                 static_cast<long long>(peer.sum), static_cast<long long>(bench.expected(1000)));
    state.SkipWithError("the two loops do not agree");
    return;
  }
  const int64_t calls = Calls();
  std::vector<double> ours, lua, oursEmpty, luaEmpty;
  bool equal = true;
  for (auto _ : state) {
    for (int round = 0; round < Rounds(); ++round) {
      const Run mine = RunSorvath(bench, calls, true);
      const Run theirs = RunLua(bench, calls, true);
      const Run mineEmpty = RunSorvath(bench, calls, false);
      const Run theirsEmpty = RunLua(bench, calls, false);
      if (mine.seconds < 0 || theirs.seconds < 0 || mineEmpty.seconds < 0 || theirsEmpty.seconds < 0) {
        state.SkipWithError("a loop failed");
        return;
      }
      equal = equal && mine.sum == theirs.sum && mine.sum == bench.expected(calls) && mineEmpty.sum == theirsEmpty.sum;
      ours.push_back(mine.seconds);
      lua.push_back(theirs.seconds);
      oursEmpty.push_back(mineEmpty.seconds);
      luaEmpty.push_back(theirsEmpty.seconds);
    }
  }
  const double perCall = 1e9 / static_cast<double>(calls);
  const double oursLoop = Median(ours) * perCall, luaLoop = Median(lua) * perCall;
  const double oursCall = oursLoop - Median(oursEmpty) * perCall, luaCall = luaLoop - Median(luaEmpty) * perCall;
  state.counters["ours_ns_per_iteration"] = oursLoop;
  state.counters["lua_ns_per_iteration"] = luaLoop;
  state.counters["ours_ns_per_call"] = oursCall;
  state.counters["lua_ns_per_call"] = luaCall;
  state.counters["ratio_per_call"] = oursCall / luaCall;
  state.SetLabel(equal ? "results equal" : "RESULTS DIFFER");
  std::printf("%s x %lld  per iteration: ours %.1f ns, lua %.1f ns (ratio %.2f); per call without"
              " the loop: ours %.1f ns, lua %.1f ns (ratio %.2f, goal at most 1.0)  %s\n",
              name, static_cast<long long>(calls), oursLoop, luaLoop, oursLoop / luaLoop, oursCall, luaCall,
              oursCall / luaCall, equal ? "results equal" : "RESULTS DIFFER");
}

void GetFrameCountCalls(benchmark::State &state) { NativeCalls(state, kFrameCount, "Image.getFrameCount"); }
void SetPositionCalls(benchmark::State &state) { NativeCalls(state, kSetPosition, "Sprite.setPosition"); }

BENCHMARK(GetFrameCountCalls)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SetPositionCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Whole RXS2 programs run through the runner's code, with `log(value)` and `globalCount()` on
// their global object: what the script logged, printed and what the runner said.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"
#include "tools/rxs2_runner/rxs2_runner.h"

namespace rxs2program {

using namespace RXS;

inline std::vector<std::string> &Logged() {
  static std::vector<std::string> lines;
  return lines;
}

// The programs' `log(value)`: the value's string form.
inline int32_t LogValue(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *) {
  Logged().push_back(numparams > 0 ? rxs2test::U8(params[0]->AsStringValue()) : "");
  return Ok;
}

inline tRXS *&RunningEngine() {
  static tRXS *engine = nullptr;
  return engine;
}

// The programs' `globalCount()`: the counts on the global object.
inline int32_t GlobalCount(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
  if (result) result->SetInteger(RunningEngine()->GetGlobal()->RefCount());
  return Ok;
}

struct Outcome {
  int code = -1;
  std::vector<std::string> log, out, err;
};

// `prepare`, when given, sees the engine after the two members are in place.
inline Outcome RunProgram(const std::u16string &source, int64_t timeMs = -1, bool stopAtOnce = false,
                          const std::function<void(tRXS *)> &prepare = {}) {
  Outcome o;
  Logged().clear();
  tRxs2RunOptions options;
  options.Out = [&](const std::string &s) { o.out.push_back(s); };
  options.Err = [&](const std::string &s) { o.err.push_back(s); };
  options.Prepare = [&prepare](tRXS *engine) {
    auto *log = new tRXSNativeClassMethod(LogValue);
    tRXSVariant v;
    v.SetObject(log, nullptr);
    log->Release();
    engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"log", nullptr, &v, engine->GetGlobal());
    RunningEngine() = engine;
    auto *count = new tRXSNativeClassMethod(GlobalCount);
    v.SetObject(count, nullptr);
    count->Release();
    engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"globalCount", nullptr, &v, engine->GetGlobal());
    if (prepare) prepare(engine);
  };
  if (stopAtOnce) options.WaitFor = [](std::mutex &, std::condition_variable &, const bool &, int64_t) { return true; };
  o.code = RunRxs2Source("test", source, timeMs, options);
  o.log = Logged();
  return o;
}

inline std::string Joined(const std::vector<std::string> &v) {
  std::string s;
  for (const std::string &line : v) s += (s.empty() ? "" : "|") + line;
  return s;
}

}  // namespace rxs2program

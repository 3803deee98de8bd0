// Runs a whole program through the runner's code with a global `log(value)` that collects the
// values' string forms.
#pragma once

#include <string>
#include <vector>

#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"
#include "tools/rxs2_runner/rxs2_runner.h"

namespace rxs2test {

struct ProgramRun {
  int code = -1;
  std::vector<std::string> log, err;
  // The log lines joined by "|".
  std::string Log() const {
    std::string s;
    for (const std::string &line : log) s += (s.empty() ? "" : "|") + line;
    return s;
  }
  std::string Err() const {
    std::string s;
    for (const std::string &line : err) s += (s.empty() ? "" : "|") + line;
    return s;
  }
};

inline std::vector<std::string> &ProgramLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline ProgramRun RunProgramLogged(const std::u16string &source, const std::string &name = "test") {
  ProgramLogLines().clear();
  ProgramRun run;
  RXS::tRxs2RunOptions options;
  options.Err = [&](const std::string &s) { run.err.push_back(s); };
  options.Out = [](const std::string &) {};
  options.Prepare = [](RXS::tRXS *engine) {
    auto *log = new RXS::tRXSNativeClassMethod(
        [](RXS::tRXSVariant *, int32_t numparams, RXS::tRXSVariant **params, RXS::iRXSDispatch2 *) -> int32_t {
          ProgramLogLines().push_back(numparams > 0 ? U8(params[0]->AsStringValue()) : "");
          return RXS::Ok;
        });
    RXS::tRXSVariant v;
    v.SetObject(log, nullptr);
    log->Release();
    engine->GetGlobal()->PropSet(RXS::MemberFlag::MemberEnsure, u"log", nullptr, &v, engine->GetGlobal());
  };
  run.code = RXS::RunRxs2Source(name, source, 5000, options);
  run.log = ProgramLogLines();
  return run;
}

}  // namespace rxs2test

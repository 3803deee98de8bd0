// The RXS2 workload suite (bench/support/workload_suite.h): the programs of
// bench/rxs2/workloads/ run through the runner of `ruxal_rxs2`, each beside the same program in
// Lua 5.4. The programs print through a global `print(value)`, which the benchmark adds, as
// Lua's print does, a line for each call.
#include <string>

#include "bench/round_timing.h"
#include "bench/support/workload_suite.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_string.h"
#include "rxs2/core/rxs_variant.h"
#include "tools/rxs2_runner/rxs2_runner.h"

namespace {

std::string *g_pPrinted = nullptr;

void AddPrint(RXS::tRXS *engine) {
  auto *print = new RXS::tRXSNativeClassMethod(
      [](RXS::tRXSVariant *, int32_t count, RXS::tRXSVariant **params, RXS::iRXSDispatch2 *) -> int32_t {
        if (g_pPrinted != nullptr) {
          *g_pPrinted += (count > 0 ? RXS::Utf16ToUtf8(params[0]->AsStringValue().c_str()) : "") + "\n";
        }
        return RXS::Ok;
      });
  RXS::tRXSVariant value;
  value.SetObject(print, nullptr);
  print->Release();
  engine->GetGlobal()->PropSet(RXS::MemberFlag::MemberEnsure, u"print", nullptr, &value, engine->GetGlobal());
}

bench::ProgramRun RunRxs2(const std::string &name, const std::string &source) {
  bench::ProgramRun run;
  RXS::tRxs2RunOptions options;
  options.Out = [](const std::string &) {};
  options.Err = [&](const std::string &line) { run.error += line; };
  options.Prepare = AddPrint;
  const RXS::tRXSString text(source);
  g_pPrinted = &run.output;
  const double start = bench::ThreadSeconds();
  const int code = RXS::RunRxs2Source(name, std::u16string(text.c_str()), -1, options);
  const double seconds = bench::ThreadSeconds() - start;
  g_pPrinted = nullptr;
  if (code == 0) run.seconds = seconds;
  if (code != 0 && run.error.empty()) run.error = name + " failed";
  return run;
}

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWorkloadSuite(argc, argv, "RXS2",
                                 {
                                     {"fib", "fib.rxs", "fib.lua"},
                                     {"integer_steps", "integer_steps.rxs", "integer_steps.lua"},
                                     {"real_steps", "real_steps.rxs", "real_steps.lua"},
                                     {"sieve", "sieve.rxs", "sieve.lua"},
                                     {"sort", "sort.rxs", "sort_builtin.lua"},
                                     {"text_keys", "text_keys.rxs", "text_keys.lua"},
                                     {"text_building", "text_building.rxs", "text_building.lua"},
                                     {"objects", "objects.rxs", "objects.lua"},
                                 },
                                 RUXAL_RXS2_WORKLOADS, RunRxs2);
}

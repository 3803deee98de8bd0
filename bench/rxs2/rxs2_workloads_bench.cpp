// The RXS2 workload suite (bench/support/workload_suite.h): the programs of
// bench/rxs2/workloads/ run through the runner of `ruxal_rxs2`, each beside the same program in
// Lua 5.4. The programs print through a global `print(value)`, which the benchmark adds, as
// Lua's print does, a line for each call.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// RUXAL_RXS2_MORE_WORKLOADS names a folder of other programs, each NAME.rxs beside its Lua twin
// NAME.lua, run instead of the suite's: programs an author wrote, to see that a fast path is
// not one of the suite's loops alone.
std::vector<bench::Workload> MoreWorkloads(const char *folder) {
  static std::vector<std::string> texts;  // the names and paths the workloads point at
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".rxs" && std::filesystem::exists(std::filesystem::path(entry.path()).replace_extension(".lua")))
      names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  texts.reserve(names.size() * 3);
  std::vector<bench::Workload> workloads;
  for (const std::string &name : names) {
    const std::filesystem::path lua = std::filesystem::absolute(std::filesystem::path(folder) / (name + ".lua"));
    texts.push_back(name);
    const char *n = texts.back().c_str();
    texts.push_back(name + ".rxs");
    const char *ours = texts.back().c_str();
    texts.push_back(std::filesystem::relative(lua, RUXAL_SUPPORT_WORKLOADS).string());
    workloads.push_back({n, ours, texts.back().c_str()});
  }
  return workloads;
}

}  // namespace

int main(int argc, char **argv) {
  if (const char *folder = std::getenv("RUXAL_RXS2_MORE_WORKLOADS"))
    return bench::RunWorkloadSuite(argc, argv, "RXS2", MoreWorkloads(folder), folder, RunRxs2);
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

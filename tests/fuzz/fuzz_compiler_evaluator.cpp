// fuzz-libs: ruxal_lindrel_compiler ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Constant expressions from arbitrary text, as a script evaluates a string at run time: a fresh
// compiler, minimum precedence 0, no terminators, assignments allowed.
#include <cstddef>
#include <cstdint>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "tests/fuzz/fuzz_compiler_text.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  BVSCompiler compiler;
  compiler.ExpansionBudget = fuzz::kFuzzExpansionBudget;
  BVSSourceStream stream(fuzz::CompilerText(data, size).GetText());
  BVSObject* value = nullptr;
  if (compiler.EvaluateConstExpression(&value, stream, 0, nullptr, false) == nullptr) delete value;
  return 0;
}

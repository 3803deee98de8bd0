// fuzz-libs: ruxal_lindrel_compiler ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Source text through the statement reader and the preprocessor (conditions, macros, loops,
// text macros, the line hook) with statement macros switched on.
#include <cstddef>
#include <cstdint>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "tests/fuzz/fuzz_compiler_text.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  BVSCompiler compiler;
  compiler.ExpansionBudget = fuzz::kFuzzExpansionBudget;
  compiler.MacroModeValue.Set(size != 0 ? data[0] & 3 : 1, BVSInteger::kFull);
  BVSSourceStream source(fuzz::CompilerText(data, size).GetText());
  compiler.CompileSource(source, "fuzz");
  return 0;
}

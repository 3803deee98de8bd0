// fuzz-libs: ruxal_lindrel_compiler ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// A whole program from arbitrary source (up to 64 KB) after a prelude, as games write them:
// Integer and String with the operators the seeds use and one native are declared, so the
// input reaches typed expressions, object-mode variables and class members. The prelude is
// the small one beside this file (tests/fuzz/compiler_prelude.lin): the engine's own takes as
// long to compile as a hundred inputs, and every declaration in it is compiled and read back
// again for each input. Compiled, ended (linked), then the image is written and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fuzz/fuzz_compiler_text.h"
#include "tests/fuzz/fuzz_image_round_trip.h"

namespace {

// Read once: the prelude is the same text for every input.
const std::wstring& Prelude() {
  static const std::wstring text = [] {
    std::ifstream in(std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/compiler_prelude.lin",
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const EWideString wide = NameFromUTF8(bytes.c_str());
    if (wide.GetText() == nullptr || *wide.GetText() == 0) std::abort();  // a fuzz run without it is worthless
    return std::wstring(wide.GetText());
  }();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::PreferPlainSchedule(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BVSExecutionImage image;
  BVSCompiler compiler;
  fuzz::BeginModule(compiler, image);
  BVSSourceStream prelude(Prelude().c_str());
  compiler.CompileSource(prelude, "compiler_prelude.lin");
  BVSSourceStream source(fuzz::CompilerText(data, size, fuzz::kModuleTextLimit).GetText());
  compiler.CompileSource(source, "fuzz");
  if (compiler.EndModule(0) != nullptr) return 0;
  fuzz::CheckImageRoundTrip(image);
  return 0;
}

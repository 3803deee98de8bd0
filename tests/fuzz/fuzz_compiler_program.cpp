// fuzz-libs: ruxal_script_compiler ruxal_script_runtime ruxal_script_vm ruxal_media ruxal_system ruxal_base
// A whole program from arbitrary source after the runtime prelude, as games write them: the
// prelude's classes, operators and natives are declared, so the input reaches typed
// expressions, object-mode variables and class members. Compiled, ended (linked), then the
// image is written and read back.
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
    std::ifstream in(std::string(RUXAL_SOURCE_DIR) + "/script/compiler/prelude/lindrel_prelude.lin",
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const EWideString wide = NameFromUTF8(bytes.c_str());
    if (wide.GetText() == nullptr || *wide.GetText() == 0) std::abort();  // a fuzz run without it is worthless
    return std::wstring(wide.GetText());
  }();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BVSExecutionImage image;
  BVSCompiler compiler;
  fuzz::BeginModule(compiler, image);
  BVSSourceStream prelude(Prelude().c_str());
  compiler.CompileSource(prelude, "lindrel_prelude.lin");
  BVSSourceStream source(fuzz::CompilerText(data, size).GetText());
  compiler.CompileSource(source, "fuzz");
  if (compiler.EndModule(0) != nullptr) return 0;
  fuzz::CheckImageRoundTrip(image);
  return 0;
}

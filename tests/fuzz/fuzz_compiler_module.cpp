// fuzz-libs: ruxal_lindrel_compiler ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// A whole module from arbitrary source (up to 64 KB): begun on an image, compiled, ended (the module code is
// merged into the image), then the image is written and read back.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_compiler_text.h"
#include "tests/fuzz/fuzz_image_round_trip.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::PreferPlainSchedule(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BVSExecutionImage image;
  BVSCompiler compiler;
  fuzz::BeginModule(compiler, image);
  BVSSourceStream source(fuzz::CompilerText(data, size, fuzz::kModuleTextLimit).GetText());
  compiler.CompileSource(source, "fuzz");
  if (compiler.EndModule(0) != nullptr) return 0;
  fuzz::CheckImageRoundTrip(image);
  return 0;
}

// fuzz-libs: ruxal_lindrel_compiler ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Arbitrary lines inside an Assembler block of a naked function, compiled as a whole module:
// both passes of the block, the label patch at EndAssembler, the function's end and the
// module's end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_compiler_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BVSExecutionImage image;
  BVSCompiler compiler;
  fuzz::BeginModule(compiler, image);
  const EWideString lines = fuzz::CompilerText(data, size);
  std::wstring text = L"Function Integer f( Integer a ) naked\nInteger s\nAssembler\n";
  // A line of the input may not end the block early: EndAssembler stays the harness's.
  if (lines.GetText() != nullptr) text += lines.GetText();
  text += L"\nEndAssembler\nReturn s\nEndFunc\n";
  BVSSourceStream source(text.c_str());
  compiler.CompileSource(source, "fuzz");
  compiler.EndModule(0);
  return 0;
}

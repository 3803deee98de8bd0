// fuzz-libs: ruxal_lindrel_compiler ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// An inline assembly block from arbitrary lines: every line collected, then every line
// emitted, then the labels patched, as the end of the block does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "system/string/s_string_parser.h"
#include "tests/fuzz/fuzz_compiler_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BVSExecutionImage image;
  BVSCompiler compiler;
  fuzz::BeginModule(compiler, image);
  const EWideString text = fuzz::CompilerText(data, size);
  std::vector<std::wstring> lines(1);
  for (const wchar_t* p = text.GetText(); p != nullptr && *p != 0; ++p) {
    if (*p == L'\n') {
      lines.emplace_back();
    } else {
      lines.back() += *p;
    }
  }
  BVSAssembler assembler(compiler, compiler.ModuleCode);
  for (std::int32_t mode : {BVSAssembler::kCollecting, BVSAssembler::kEmitting}) {
    for (const std::wstring& line : lines) {
      SSystem::SStringParser parser(line.c_str(), static_cast<std::int64_t>(line.size()));
      assembler.AssembleLine(parser, mode);
    }
  }
  assembler.PatchLabels();
  return 0;
}

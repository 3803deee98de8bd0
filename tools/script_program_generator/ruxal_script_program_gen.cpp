// Writes a generated Lindrel program and the Lua program of the same shape:
//
//   ruxal_script_program_gen LINES OUT.lin OUT.lua [SEED]
//
// The Lindrel file begins with Include "lindrel_prelude.lin"; compile it with
// `ruxal_lindrelc -I lindrel/compiler/prelude`.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/common/tool_output_file.h"
#include "tools/script_program_generator/script_program_generator.h"

namespace {

bool WriteProgramFile(const char* path, const std::string& text) {
  std::string failed;
  return tool_output::WriteWholeFile(path, text.data(), text.size(), failed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: ruxal_script_program_gen LINES OUT.lin OUT.lua [SEED]\n");
    return 2;
  }
  scriptgen::GeneratorOptions options;
  options.lines = std::atoi(argv[1]);
  if (options.lines < 20 || options.lines > 10000000) {
    std::fprintf(stderr, "ruxal_script_program_gen: LINES must be between 20 and 10000000\n");
    return 2;
  }
  if (argc == 5) options.seed = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
  const scriptgen::GeneratedProgram program = scriptgen::GenerateProgram(options);
  if (!WriteProgramFile(argv[2], program.lindrel) || !WriteProgramFile(argv[3], program.lua)) {
    std::fprintf(stderr, "ruxal_script_program_gen: cannot write the output files\n");
    return 1;
  }
  std::printf("%d functions, %d Lindrel lines, %d Lua lines\n", program.functions, program.lindrelLines,
              program.luaLines);
  return 0;
}

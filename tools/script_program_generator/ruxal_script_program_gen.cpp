// Writes a generated Lindrel program and the Lua program of the same shape:
//
//   ruxal_script_program_gen LINES OUT.lin OUT.lua [SEED]
//
// The Lindrel file begins with Include "lindrel_prelude.lin"; compile it with
// `ruxal_lindrelc -I lindrel/compiler/prelude`.
#include <cerrno>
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

// A whole decimal number in [low, high]; a word with anything else in it is refused, not read
// as the number its first digits make.
bool ParseNumber(const char* text, unsigned long long low, unsigned long long high, unsigned long long& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != nullptr && *end == 0 && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: ruxal_script_program_gen LINES OUT.lin OUT.lua [SEED]\n");
    return 2;
  }
  scriptgen::GeneratorOptions options;
  unsigned long long number = 0;
  if (!ParseNumber(argv[1], 20, 10000000, number)) {
    std::fprintf(stderr, "ruxal_script_program_gen: LINES must be between 20 and 10000000\n");
    return 2;
  }
  options.lines = static_cast<int>(number);
  if (argc == 5) {
    if (!ParseNumber(argv[4], 0, 0xFFFFFFFFull, number)) {
      std::fprintf(stderr, "ruxal_script_program_gen: SEED must be a number between 0 and 4294967295\n");
      return 2;
    }
    options.seed = static_cast<std::uint32_t>(number);
  }
  const scriptgen::GeneratedProgram program = scriptgen::GenerateProgram(options);
  if (!WriteProgramFile(argv[2], program.lindrel) || !WriteProgramFile(argv[3], program.lua)) {
    std::fprintf(stderr, "ruxal_script_program_gen: cannot write the output files\n");
    return 1;
  }
  std::printf("%d functions, %d Lindrel lines, %d Lua lines\n", program.functions, program.lindrelLines,
              program.luaLines);
  return 0;
}

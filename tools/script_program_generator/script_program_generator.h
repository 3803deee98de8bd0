// Writes one program four times, as Lindrel, as Lua, as RXS2 and as Sorvath of the same shape,
// for measuring the script compilers against luac on equal work: functions of 20-50 lines with
// integer arithmetic, For loops holding an If, While loops appending to a String, String
// members, calls of earlier functions and If/Else, then a "main" that calls the last functions. The text depends only on
// the requested line count and the seed, so a test can pin what the compiler makes of it.
#pragma once

#include <cstdint>
#include <string>

namespace scriptgen {

struct GeneratedProgram {
  std::string lindrel;  // UTF-8; starts with the prelude's Include when asked for
  std::string lua;
  std::string rxs2;  // UTF-8, line for line as the Lua
  std::string sorvath;  // UTF-8; functions only, so its top level runs nothing
  int lindrelLines = 0;
  int luaLines = 0;
  int rxs2Lines = 0;
  int sorvathLines = 0;
  int functions = 0;
};

struct GeneratorOptions {
  int lines = 10000;              // about this many lines (the last function may pass it)
  std::uint32_t seed = 20261218;
  bool includePrelude = true;     // begin with Include "lindrel_prelude.lin"
};

inline constexpr char kPreludeInclude[] = "lindrel_prelude.lin";

GeneratedProgram GenerateProgram(const GeneratorOptions& options);

}  // namespace scriptgen

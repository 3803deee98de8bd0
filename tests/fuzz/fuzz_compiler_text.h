// Fuzz input as compiler source: the bytes read as UTF-8, capped so one input stays quick, and
// the module every compiler target begins on an image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace fuzz {

// Whole modules and programs take up to 64 KB; the targets of one construct take 4 KB.
constexpr std::size_t kModuleTextLimit = 65536;
constexpr std::size_t kConstructTextLimit = 4096;

inline EWideString CompilerText(const std::uint8_t* data, std::size_t size,
                                std::size_t limit = kConstructTextLimit) {
  const std::size_t n = size < limit ? size : limit;
  const std::string bytes(reinterpret_cast<const char*>(data), n);
  return NameFromUTF8(bytes.c_str());
}

// Expansions and loop passes one input may run.
constexpr std::int64_t kFuzzExpansionBudget = 2000;

// A module begun on `image` with the log quiet and the expansion budget of one input.
inline void BeginModule(BVSCompiler& compiler, BVSExecutionImage& image) {
  QuietLog();
  compiler.ExpansionBudget = kFuzzExpansionBudget;
  compiler.BeginModule(&image, "fuzz");
}

// For the whole-module and whole-program targets, called from LLVMFuzzerInitialize (which
// libFuzzer lets change the arguments before it reads them): unless the command line chooses a
// schedule, run with -entropic=0. One compiled module touches some 70,000 coverage features, and
// the entropic schedule's bookkeeping of them took most of each input's time (these targets ran
// two to seven times faster without it).
inline void PreferPlainSchedule(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-entropic", 9) == 0) return;
  }
  static std::vector<char*> arguments;
  static char plain[] = "-entropic=0";
  arguments.assign(*argv, *argv + *argc);
  arguments.push_back(plain);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
}

}  // namespace fuzz

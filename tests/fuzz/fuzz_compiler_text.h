// Fuzz input as compiler source: the bytes read as UTF-8, capped so one input stays quick, and
// the module every compiler target begins on an image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/compiler/front/bvs_compiler.h"
#include "script/compiler/text/name_text.h"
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

}  // namespace fuzz

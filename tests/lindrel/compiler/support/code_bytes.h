// The code an image compiler has written, and bytes as text for readable failures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lindrel/runtime/image/bvs_execution_image.h"

namespace compilertest {

inline std::vector<std::uint8_t> Code(const BVSExecutionImage& image) {
  const std::uint8_t* code = image.GetCode().GetData();
  return code != nullptr ? std::vector<std::uint8_t>(code, code + image.GetCodeLength()) : std::vector<std::uint8_t>();
}

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char two[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X ", b);
    out += two;
  }
  return out;
}

}  // namespace compilertest

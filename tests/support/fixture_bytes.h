// The bytes of a checked-in fixture under tests/fixtures, read whole. A missing file fails the
// test that asked for it and gives no bytes, so the reader under test sees an empty file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fixture_bytes {

inline std::vector<uint8_t> Read(const std::string &relative_path) {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/" + relative_path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "fixture " << relative_path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fixture_bytes

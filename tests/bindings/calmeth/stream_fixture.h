// Programs over files in a save root, written and read back byte for byte by the test.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "save_root_fixture.h"

namespace CalmethBindingsTest {

class StreamProgramTest : public SaveRootProgramTest {
 protected:
  void WriteBytes(const std::string &name, const std::string &bytes) {
    std::ofstream(Saved(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string &name) {
    std::ifstream in(Saved(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Hexadecimal bytes separated by spaces, as the tables of the tests write them.
  static std::string Hex(const std::string &bytes) {
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
      if (!out.empty()) out += ' ';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  }
  // A script string literal of a save-root path.
  std::string Quoted(const std::string &name) { return "\"" + Saved(name) + "\""; }
};

}  // namespace CalmethBindingsTest

/*
 * Escapes text in one pass, byte by byte, without adding the surrounding quotes; JsonMembers::Str
 * writes those itself.
 */
#include "host/json_escape.h"

#include <cstdio>

namespace PDRuxalTez {

std::string EscapeJsonString(const std::string &text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    // Unsigned, so UTF-8 bytes from 0x80 up never compare as negative and fall below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (byte < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", byte);
          out += buf;
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

}  // namespace PDRuxalTez

// Escaping of texts written into the JSON documents for the host.
#pragma once

#include <string>

namespace PDRuxalTez {

// Tab, LF, CR, quote and backslash get backslash escapes, other bytes below 0x20 "\u%04x";
// every other byte (UTF-8 included) is copied unchanged.
std::string EscapeJsonString(const std::string &text);

}  // namespace PDRuxalTez

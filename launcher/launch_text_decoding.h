// Launch documents saved by Windows tools: UTF-16 with a byte-order mark, or 8-bit text in a
// legacy code page named by the XML declaration. Both become UTF-8 with a declaration that
// says so; everything else comes back unchanged.
#pragma once

#include <string>

namespace ruxal::launcher {

// Throws ConfigError when the converter is missing or the text does not convert.
std::string DecodeLaunchText(const std::string &bytes);

}  // namespace ruxal::launcher

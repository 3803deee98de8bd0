// UTF-8 copies of wide (UTF-32) text for the interfaces to the host, which take UTF-8.
#pragma once

#include <string>

namespace SSystem {

// Each character encoded on its own; characters above U+FFFF keep their four-byte form.
std::string WideToUTF8Text(const wchar_t *text);

}  // namespace SSystem

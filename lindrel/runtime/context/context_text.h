// The runtime keeps its 8-bit messages in UTF-8; these convert them to and from wide text.
#pragma once

#include <string>

#include "base/e_wide_string.h"

namespace BVSContextText {

std::string ToUtf8(const wchar_t *text);
// Appends the UTF-8 text, decoded.
void AppendUtf8(EWideString &out, const char *text);

}  // namespace BVSContextText

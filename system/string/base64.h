// Base64 (RFC 4648, standard alphabet, padded, no line breaks) for binary data embedded in
// text. Encoding is SString::EncodeBase64.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace SSystem {

// Decodes the text into `out` (a negative length reads up to the terminator). 0 when the
// whole text was valid; 1 when decoding stopped at an invalid character or an incomplete
// group. Either way `out` holds the bytes decoded so far. Whitespace may stand between
// groups only.
int32_t DecodeBase64(SByteArray &out, const wchar_t *text, int64_t length);

}  // namespace SSystem

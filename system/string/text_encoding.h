// The text encoding codes of the system library, their names, a detector for unlabelled
// bytes and encoding of wide text. Decoding is SString::DecodeText.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace SSystem {

enum TextEncoding : int32_t {
  kEncodingUnknown = -1,  // not recognised; as an argument: detect
  kEncodingShiftJIS = 0,
  kEncodingUTF8 = 1,
  kEncodingISO2022JP = 2,
  kEncodingEUCJP = 3,
  kEncodingUTF16 = 4,  // little-endian, with a byte-order mark on output
};

// "shift_jis", "utf-8", "iso-2022-jp", "euc-jp" or "utf-16", ASCII capitals folded; -1 else.
int32_t GetEncodingFromName(const wchar_t *name);

// Guesses the encoding of bytes (a negative length reads up to the first 0 byte); -1 when
// nothing fits or the bytes are null. Ambiguous Japanese text prefers EUC-JP.
int32_t DetectTextEncoding(const uint8_t *bytes, int64_t length);

// Empties `out` and fills it with the encoded text (length in characters; negative reads up
// to the terminator); returns the byte count. Unknown codes encode UTF-8.
uint32_t EncodeText(SByteArray &out, int32_t code, const wchar_t *text, int64_t length);

}  // namespace SSystem

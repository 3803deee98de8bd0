// Encoding codes of the base library, their names, and decoding of 8-bit text in any of
// them into wide text. Encoding the other way is EString::StoreEncodedText.
//
//   0 "shift_jis"   1 "utf-8"   2 "iso-2022-jp"   3 "euc-jp"
//   4 "utf-16" (little-endian, no byte-order mark)
#pragma once

#include <cstdint>

class EWideString;

enum EEncodingCode : int {
  kEncodingShiftJIS = 0,
  kEncodingUTF8 = 1,
  kEncodingISO2022JP = 2,
  kEncodingEUCJP = 3,
  kEncodingUTF16 = 4,
};

// "不正な文字エンコーディングが指定されました。" (UTF-8), returned for an unknown code.
extern const char kInvalidEncodingMessage[];

// The code for a name, ignoring ASCII case; unknown names and null give 0.
int EncodingCodeFromName(const char* name);
// The name of a code, or null for a code other than 0 to 4.
const char* EncodingNameFromCode(int code);

// Replaces out's text by `bytes` decoded from the encoding `code`. Returns null, or the
// invalid-encoding message for a code other than 0 to 4 (out unchanged). Never fails
// otherwise: bytes without a character become '?'.
const char* DecodeEncodedText(const char* bytes, std::uint32_t length, int code,
                              EWideString& out);

// Little-endian UTF-16 units to out: surrogate pairs combine, every other unit (unpaired
// surrogates included) is a code point of its own. False (out unchanged) for a count of
// 2^31 or more, or when out cannot hold the text.
bool DecodeUTF16ToWide(const char16_t* units, std::uint32_t count, EWideString& out);

// Decodes the bytes of a whole text file into out, as the text stream's loader does: with
// no name, a UTF-16 byte-order mark selects "utf-16" and a UTF-8 one "utf-8" (each is
// dropped); otherwise the named encoding is used, or the one the bytes fit
// (EString::DetectEncoding), Shift-JIS when none fits.
void DecodeTextData(const char* bytes, std::uint32_t length, const char* name,
                    EWideString& out);

// The naked-call natives that compiled naked code uses on Strings: lengths, the UTF-16
// buffer, setting and appending texts and numbers, and locking the image as a writable
// buffer. They are found by their index in the engine's naked-call table, never by name
// lookup in the loaded libraries.
#pragma once

#include <cstdint>

#include "base/e_wide_string.h"
#include "vm/core/runtime.h"

namespace BVSRuntime {

// Indexes of the String natives in the engine's table of 26 naked-call names.
constexpr int kFirstStringNakedCall = 17;
constexpr int kNakedCallCount = 26;
// Widths of the number appenders above this append nothing.
constexpr uint32_t kMaxAppendWidth = 1u << 20;

// The routine at an index of the naked-call table, or null when the runtime has none there.
void *NakedCallAddress(int index);

const wchar_t *StringGetLength(BVSMovena2Processor::Context *context, uint64_t *arguments);
const wchar_t *StringGetBuffer(BVSMovena2Processor::Context *context, uint64_t *arguments);
const wchar_t *StringSetString(BVSMovena2Processor::Context *context, uint64_t *arguments);
const wchar_t *StringAppendString(BVSMovena2Processor::Context *context, uint64_t *arguments);
const wchar_t *StringAppendInteger(BVSMovena2Processor::Context *context, uint64_t *arguments);
const wchar_t *StringAppendHexInteger(BVSMovena2Processor::Context *context, uint64_t *arguments);
const wchar_t *StringAppendReal(BVSMovena2Processor::Context *context, uint64_t *arguments);
const wchar_t *StringLockBuffer(BVSMovena2Processor::Context *context, uint64_t *arguments);
const wchar_t *StringUnlockBuffer(BVSMovena2Processor::Context *context, uint64_t *arguments);

// The appenders' texts: decimal with a sign, and unsigned upper-case hexadecimal; a width
// of 1 or more gives exactly that many characters (lowest digits, zero-padded). False when
// the text's storage cannot be had.
bool DecimalText(int64_t value, int32_t width, EWideString &out);
bool HexadecimalText(uint64_t value, int32_t width, EWideString &out);
}  // namespace BVSRuntime

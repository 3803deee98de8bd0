// Text forms of values: plain texts of numbers, octets and objects, string escapes, message
// placeholders and the String "sprintf" formatter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rxs2/core/rxs_octet_block.h"
#include "rxs2/core/rxs_string.h"

namespace RXS {

class tRXSVariant;

tRXSString RealToString(double x);
tRXSString RealToHexString(double x);
// Writes the terminated decimal text into a buffer of at least 21 units and returns it.
char16_t *Int64ToString(int64_t v, char16_t *buffer);
tRXSString Int64ToVariantString(int64_t v);
tRXSString OctetToHexString(const tRXSOctetBlock *block);
tRXSString EscapeString(const tRXSString &s);
// Replaces the first (or, with `every`, each) occurrence; inserted text is never searched.
void ReplaceMessagePlaceholder(tRXSString &message, const tRXSString &placeholder, const tRXSString &replacement,
                               bool every);
tRXSString SprintfString(const char16_t *format, size_t count, const tRXSVariant *args);

}  // namespace RXS

// The native callbacks of the "String" members, by concern: texts (cm_string_text_members),
// paths (cm_string_path_members) and bytes, encodings and escapes (cm_string_code_members).
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace Calmeth {

class CMContext;
class CMObject;
class CMString;
class CMNativeDeclarer;

// `this` as a String, or the member's wrong-this message and null.
CMString *StringThis(CMContext *ctx, CMObject *thisValue, const wchar_t *method);
// A new String of n units.
CMObject *NewStringOfUnits(CMContext *ctx, const char16_t *units, uint32_t n);

void DeclareStringTextMembers(CMNativeDeclarer &d);
void DeclareStringPathMembers(CMNativeDeclarer &d);
void DeclareStringCodeMembers(CMNativeDeclarer &d);

}  // namespace Calmeth

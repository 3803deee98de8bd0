// The members string and octet values answer for: "length" and one unit or byte by index.
// Writing any of them only raises.
#pragma once

#include "rxs2/core/rxs_variant.h"

namespace RXS {

void GetStringMember(tRXSVariant &result, const tRXSVariant &target, const tRXSVariant &key);
void GetOctetMember(tRXSVariant &result, const tRXSVariant &target, const tRXSVariant &key);
[[noreturn]] void SetStringMember(const tRXSVariant &key);
[[noreturn]] void SetOctetMember(const tRXSVariant &key);

}  // namespace RXS

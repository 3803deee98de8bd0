// RXS2 values the motion player's glue builds: Arrays to append to and real members.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_variant.h"

class rxbPropAccessor;

namespace motion {

// A new empty Array as a value (the value holds the only reference).
RXS::tRXSVariant MakeArray();
// A new empty Dictionary as a value.
RXS::tRXSVariant MakeDictionary();
// Appends to the Array of an Array value.
void AppendToArray(const RXS::tRXSVariant &array, const RXS::tRXSVariant &value);
void SetMember(const rxbPropAccessor &object, const char16_t *name, const RXS::tRXSVariant &value);
void SetRealMember(const rxbPropAccessor &object, const char16_t *name, double value, uint32_t flags,
                   uint32_t *hint);

}  // namespace motion

// The methods scripts call on string values ("charAt", "indexOf", "substr", "split", ...).
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_variant.h"

namespace RXS {

// Runs the method named on the string value `target`; every failure is raised.
void CallStringMethod(const char16_t *membername, const tRXSVariant &target, tRXSVariant **args, int32_t numargs,
                      tRXSVariant *result);

}  // namespace RXS

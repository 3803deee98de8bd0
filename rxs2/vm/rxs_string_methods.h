// The methods scripts call on string values ("charAt", "indexOf", "substr", "split", ...).
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_variant.h"

namespace RXS {

// Runs the method named on the string value `target`; every failure is raised.
void CallStringMethod(const char16_t *membername, const tRXSVariant &target, tRXSVariant **args, int32_t numargs,
                      tRXSVariant *result);
// The same for a method named by a constant, `target` a register of the running frame: only a
// result into that very register needs a copy of the text to hold it while the method runs.
void CallStringMethodOfRegister(const tRXSVariant &target, const tRXSVariantString &name, tRXSVariant **args,
                                int32_t numargs, tRXSVariant *result);

}  // namespace RXS

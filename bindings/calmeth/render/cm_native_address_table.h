// Native addresses that scripts hand back to the engine (an environment image, a context set's
// shader, a texture uniform) are only trusted when the bindings gave that address to a script
// of the same machine and the object still lives; any other number reads as null.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {
class SObject;
}

namespace Calmeth {

class CMContext;

// The address as scripts see it; the object is remembered for the context's machine (weakly:
// its death forgets it). Null gives 0.
uint64_t HandOutAddress(CMContext *ctx, SSystem::SObject *object);

// The live object a remembered address names for this machine, or null.
SSystem::SObject *ResolveHandedAddress(CMContext *ctx, uint64_t address);

template <class T>
T *ResolveHandedAddressAs(CMContext *ctx, uint64_t address) {
  SSystem::SObject *object = ResolveHandedAddress(ctx, address);
  return object != nullptr ? BSLCast<T>(object) : nullptr;
}

}  // namespace Calmeth

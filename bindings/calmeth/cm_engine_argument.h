// The engine object behind an argument value (a native object, dereferenced), cast to the type
// a method needs; null when absent, empty or of another type.
#pragma once

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_this.h"

namespace Calmeth {

template <class T>
T *EngineArgumentAs(const CMNativeArguments &arguments, uint32_t i) {
  SSystem::SObject *engine = ResolveEngineObject(arguments.GetObject(i));
  return engine != nullptr ? BSLCast<T>(engine) : nullptr;
}

// The low 32 bits of an integer argument, sign-extended.
inline int64_t Signed32Argument(const CMNativeArguments &arguments, uint32_t i, int64_t fallback = 0) {
  return static_cast<int32_t>(arguments.GetInteger(i, fallback));
}

}  // namespace Calmeth

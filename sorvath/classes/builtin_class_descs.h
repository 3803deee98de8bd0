// The member descriptions of the built-in value classes, by family; null for a family without.
#pragma once

#include "sorvath/classes/l_native_class_desc.h"

namespace Sorvath {

const LNativeClassDesc *BuiltinClassDesc(int family);
// The classes that only add functions (Integer, Double, pointers).
const LNativeFuncDesc *BuiltinClassFunctions(int family);

}  // namespace Sorvath

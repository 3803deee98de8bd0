// The kernel's map as the "this" of a module's Calmeth expressions: a HashMap that takes the
// members a module writes into it, but leaves a name it does not hold to the machine when the
// machine knows it (a class, a global), so a new entry does not hide those.
#pragma once

#include "scenario/script/ngl_script_value.h"

namespace SellundraGL {

// A Calmeth value of that map for a Calmeth context; for any other, as NGLScriptValue::NewMap.
NGLScriptValue NewThisMap(const NGLScriptContext &context);

}  // namespace SellundraGL

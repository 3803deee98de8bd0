// The scripting side of a kernel, as the value operations need it: which language makes new
// values, and the Calmeth context or the Sorvath object whose machine makes them.
#pragma once

#include <cstdint>

#include "sorvath/objects/l_obj_ptr.h"

namespace Calmeth {
class CMContext;
}  // namespace Calmeth

namespace Sorvath {
class LVirtualMachine;
}  // namespace Sorvath

namespace SellundraGL {

struct NGLScriptContext {
  int32_t language = -1;  // -1 none, 0 Calmeth, 1 Sorvath
  Calmeth::CMContext *calmeth = nullptr;
  Sorvath::LObjPtr sorvathObject;  // its class's machine makes new Sorvath values

  Sorvath::LVirtualMachine *GetSorvathMachine() const;
};

}  // namespace SellundraGL

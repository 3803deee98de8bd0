/*
 * Reaches the Sorvath machine through the held object's class, giving null when object or class is
 * missing.
 */
#include "scenario/script/ngl_script_context.h"

#include "sorvath/classes/l_class.h"

namespace SellundraGL {

Sorvath::LVirtualMachine *NGLScriptContext::GetSorvathMachine() const {
  if (!sorvathObject || sorvathObject->GetClass() == nullptr) return nullptr;
  return sorvathObject->GetClass()->m_pVM;
}

}  // namespace SellundraGL

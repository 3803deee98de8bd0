/*
 * Answers whether an object's class defines a named method and remembers each answer, found or
 * not.
 */
#include "bindings/sorvath/hosting/scene/script_handler_presence.h"

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_object.h"

namespace Sorvath {

bool ScriptHandlerPresence::Defines(LObject *object, const char32_t *name) {
  if (object == nullptr || name == nullptr) return false;
  // The lock covers search and append together, so two threads asking for a new name cannot both
  // add it.
  std::lock_guard<std::mutex> hold(m_lock);
  for (const auto &[known, defined] : m_known) {
    if (known == name) return defined;
  }
  LClass *cls = object->GetClass();
  const LVirtualFunctionTable::Positions *list = cls != nullptr ? cls->m_vtable.GetLocalFunctionsAs(name) : nullptr;
  const bool defined = list != nullptr && !list->empty();
  m_known.emplace_back(name, defined);
  return defined;
}

}  // namespace Sorvath

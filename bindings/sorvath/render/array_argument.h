// A script array among a native's arguments: an array object, never a map or a generic object
// (which keep their members as elements too).
#pragma once

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_map_obj.h"

namespace Sorvath {

inline LArrayObj *AsArrayArgument(LObject *object) {
  if (object == nullptr || dynamic_cast<LMapObj *>(object) != nullptr) return nullptr;
  return dynamic_cast<LArrayObj *>(object);
}

}  // namespace Sorvath

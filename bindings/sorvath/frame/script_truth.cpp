#include "bindings/sorvath/frame/script_truth.h"

#include <cstdint>

#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/types/l_value.h"

namespace Sorvath {

bool IsTrueResult(const LValue &result) {
  const int32_t kind = result.m_type.m_type;
  if (kind == LType::typeBoolean) return (result.m_value & 0xFF) != 0;
  if (kind >= LType::typeInt8 && kind <= LType::typeUint64) return result.m_value != 0;
  if (kind == LType::typeFloat || kind == LType::typeDouble) return result.GetDouble() != 0.0;  // NaN: true
  LObject *object = result.m_pObject.Get();
  if (object == nullptr) return false;
  if (auto *pointer = dynamic_cast<LPointerObj *>(object)) {
    int64_t value = 0;
    return pointer->AsInteger(value) && value != 0;
  }
  if (auto *boxed = dynamic_cast<LIntegerObj *>(object)) return boxed->m_value != 0;
  return true;
}

}  // namespace Sorvath

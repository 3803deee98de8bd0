/*
 * Wraps engine text in a new script string and sets it as the native's result.
 */
#include "bindings/sorvath/frame/engine_text.h"

#include "bindings/sorvath/frame/native_frame.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

void ReturnEngineText(LContext &context, const wchar_t *text) {
  // Adopt takes over the new object's first count, so made drops it on return.
  LObjPtr made = LObjPtr::Adopt(new LStringObj(
      context.m_pVM->m_pStringClass, LString(reinterpret_cast<const char32_t *>(text != nullptr ? text : L""))));
  ReturnObject(context, made.Get());
}

}  // namespace Sorvath

// The natives the class objects declare themselves: the name of a class and the constructor that
// binds a closure's captured values.
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

void LClassClass::method_getName(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self = args.NextObject();
  auto *scope = dynamic_cast<LNamespace *>(self.Get());
  LClass *cls = scope != nullptr ? scope->AsClass() : nullptr;
  if (cls == nullptr) {
    context.ThrowException(kNullPointerMessage, kNullPointerException);
    return;
  }
  LObject *name = new LStringObj(context.m_pVM != nullptr ? context.m_pVM->m_pStringClass : nullptr,
                                 cls->m_name);
  context.SetResultObject(name);
  LObject::ReleaseRef(&name);
}

void LFunctionClass::ImportNativeClass() {
  if (m_spPrototype == nullptr) return;
  auto constructor = std::make_shared<LPrototype>();
  constructor->m_pThisClass = this;
  constructor->m_typeReturn = LType(LType::typeObject);
  constructor->m_argList = m_spPrototype->m_captureList;
  LClass *functionClass = m_pVM != nullptr ? m_pVM->m_pFunctionClass : nullptr;
  LObjPtr function = LObjPtr::Adopt(new LFunctionObj(functionClass, constructor));
  auto *f = static_cast<LFunctionObj *>(function.Get());
  f->m_pfnNative = &LFunctionClass::BindCaptures;
  OverrideVirtualFunction(this, U"<init>", f, nullptr);
}

void LFunctionClass::BindCaptures(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self = args.NextObject();
  auto *function = dynamic_cast<LFunctionObj *>(self.Get());
  if (function == nullptr) {
    context.ThrowException(kNullPointerMessage, kNullPointerException);
    return;
  }
  if (function->m_spPrototype == nullptr) return;
  std::vector<LValue> captures;
  for (const LType &type : function->m_spPrototype->m_captureList.m_vecArgTypes) {
    LValue value;
    if (type.IsPrimitive()) {
      value.m_type = LType(type.m_type);
      value.m_value = static_cast<uint64_t>(args.NextInteger());
    } else {
      LObjPtr object = args.NextObject();
      value = LValue(type, object.Get());
    }
    captures.push_back(std::move(value));
  }
  function->m_vecCaptures = std::move(captures);
}

}  // namespace Sorvath

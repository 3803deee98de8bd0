/*
 * Implements import, type tests and instance creation for the built-in value and container
 * classes. Import reads the records of the class's family into the class object and finishes with
 * a short fixed comment. Containers first declare aliases for their element type and their own
 * type, so that the records can refer to them. Container type tests go by identity, bases and
 * interfaces before they compare element classes.
 */
#include "sorvath/classes/l_value_classes.h"

#include "sorvath/classes/builtin_class_descs.h"
#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// Each family instantiated at the end has a text here; a family added there needs a case, or its
// comment is set from null.
const char32_t *CommentOf(int family) {
  switch (family) {
    case LType::typeInteger: return U"符号あり64ビット整数を保持するクラスです";
    case LType::typeDoubleObj: return U"倍精度浮動小数点を保持するクラスです";
    case LType::typeString: return U"静的な文字列を保持するクラスです";
    case LType::typeStringBuf: return U"文字列を保持するクラスです";
    case LType::typeArray: return U"配列を保持するクラスです";
    case LType::typeMap: return U"辞書配列を保持するクラスです";
    default: return nullptr;
  }
}

LClass *StandardClass(int kind) {
  const auto &hooks = GetTypeClassHooks();
  return hooks.pfnStandardClass != nullptr ? hooks.pfnStandardClass(kind) : nullptr;
}

}  // namespace

LObject *LStringClass::CreateInstance() { return new LStringObj(this, U""); }

// Runs inside LContainerClass's constructor, when the element class is set but the prototype is
// not.
LObject *MakeEmptyContainer(int family, LClass *cls) {
  if (family == LType::typeMap) return new LMapObj(cls);
  return new LArrayObj(cls);
}

template <typename Self, int Family>
void LValueClass<Self, Family>::ImportNativeClass() {
  if (const LNativeClassDesc *desc = BuiltinClassDesc(Family)) ImportNativeClassDesc(this, desc);
  if (const LNativeFuncDesc *records = BuiltinClassFunctions(Family)) {
    ImportNativeFunctions(this, records);
  }
  // The class comment replaces the description's longer one.
  SetComment(CommentOf(Family));
}

template <typename Self, int Family>
int LContainerClass<Self, Family>::IsInstanceOf(const LClass *cls) const {
  if (cls == this) return 1;
  if (m_pSuperClass != nullptr) {
    if (int code = m_pSuperClass->IsInstanceOf(cls)) return code;
  }
  for (const LClass *face : m_vecImplements) {
    if (int code = face->IsInstanceOf(cls)) return code;
  }
  if (cls == nullptr || cls->GetFamily() != Family) return 0;
  // Tested before the other side, so a container without an element class is no instance of a
  // different one, even if that one has none either.
  if (m_pElementClass == nullptr) return 0;
  LClass *other = cls->GetElementClass();
  if (other == nullptr) return 1;
  return m_pElementClass->IsInstanceOf(other);
}

template <typename Self, int Family>
void LContainerClass<Self, Family>::ImportNativeClass() {
  const ClassMakerHooks &makers = GetClassMakerHooks();
  LClass *element = m_pElementClass != nullptr ? m_pElementClass : StandardClass(LType::typeObject);
  // While the machine starts its hooks are not in place yet; its own Object class is.
  if (element == nullptr && m_pVM != nullptr) element = m_pVM->m_pObjectClass;
  LClass *own = this;
  // The maker is asked for the class of this element; without a maker, the alias names this very
  // object.
  if (m_pElementClass != nullptr) {
    auto make = Family == LType::typeArray ? makers.pfnArrayClassAs : makers.pfnMapClassAs;
    own = make != nullptr ? make(m_pElementClass) : this;
  } else if (LClass *plain = StandardClass(Family)) {
    own = plain;
  }
  AddTypeDefAs(U"@Type", LType(LType::typeObject, 0, element), false, nullptr);
  AddTypeDefAs(Family == LType::typeArray ? U"@ArrayType" : U"@MapType",
               LType(LType::typeObject, 0, own), false, nullptr);
  ImportNativeClassDesc(this, BuiltinClassDesc(Family));
  SetComment(CommentOf(Family));
}

// The member templates are defined in this source only, so a new value or container class needs
// its own line here to link.
template class LValueClass<LIntegerClass, LType::typeInteger>;
template class LValueClass<LDoubleClass, LType::typeDoubleObj>;
template class LValueClass<LStringClass, LType::typeString>;
template class LValueClass<LStringBufClass, LType::typeStringBuf>;
template class LContainerClass<LArrayClass, LType::typeArray>;
template class LContainerClass<LMapClass, LType::typeMap>;

}  // namespace Sorvath

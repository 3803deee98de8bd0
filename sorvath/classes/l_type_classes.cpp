#include "sorvath/classes/l_type_classes.h"

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

LClass *StandardClass(int kind) {
  const auto &hooks = GetTypeClassHooks();
  return hooks.pfnStandardClass != nullptr ? hooks.pfnStandardClass(kind) : nullptr;
}

// The class of a type of a family: the machine's generic class for the bare kind, else the
// type's own class when it is of the family.
LClass *FamilyClass(const LType &type, int family) {
  if (type.m_type == family) return type.m_pClass != nullptr ? type.m_pClass : StandardClass(family);
  if (type.m_type == LType::typeObject && type.m_pClass != nullptr &&
      type.m_pClass->GetFamily() == family) {
    return type.m_pClass;
  }
  return nullptr;
}

// The element under every data array: an element that is a data array already gave its
// dimensions to the class built over it, so its own element is what the class holds. Type
// aliases nest as deep as the program wrote them; the walk stops at a repeated class.
LType InnermostElement(const LType &element, const LDataArrayClass *self) {
  LType inner = element;
  for (int depth = 0; depth < 256; ++depth) {
    auto *cls = dynamic_cast<LDataArrayClass *>(FamilyClass(inner, LType::typeDataArray));
    if (cls == nullptr || cls == self) break;
    inner = cls->m_typeElement;
  }
  return inner;
}

}  // namespace

LDataArrayClass::LDataArrayClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls,
                                 const char32_t *name, const LType &element,
                                 std::vector<uint64_t> dims)
    : LClass(vm, parent, cls, name), m_typeElement(element), m_vecDims(std::move(dims)) {
  if (auto *inner = dynamic_cast<LDataArrayClass *>(FamilyClass(element, LType::typeDataArray))) {
    if (inner != this) m_vecDims.insert(m_vecDims.end(), inner->m_vecDims.begin(), inner->m_vecDims.end());
  }
}

LType LDataArrayClass::GetElementType() const {
  if (m_vecDims.size() < 2) return InnermostElement(m_typeElement, this);
  const auto &makers = GetClassMakerHooks();
  std::vector<uint64_t> inner(m_vecDims.begin() + 1, m_vecDims.end());
  // Built over the innermost element: a nested element would add its dimensions again.
  LClass *cls = makers.pfnDataArrayClassAs != nullptr
                    ? makers.pfnDataArrayClassAs(InnermostElement(m_typeElement, this), inner)
                    : nullptr;
  return LType(LType::typeObject, 0, cls);
}

LClass *LDataArrayClass::GetElementPointerClass() const {
  const auto &makers = GetClassMakerHooks();
  return makers.pfnPointerClassAs != nullptr ? makers.pfnPointerClassAs(GetElementType()) : nullptr;
}

uint64_t LDataArrayClass::GetDataSize() const {
  // The innermost element: nested data arrays already gave their dimensions to this one.
  uint64_t size = InnermostElement(m_typeElement, this).GetSizeOf();
  for (uint64_t dim : m_vecDims) {
    if (dim != 0 && size > UINT64_MAX / dim) return UINT64_MAX;
    size *= dim;
  }
  return size;
}

LType LDataArrayClass::GetBaseElementType(const LDataArrayClass &cls) {
  return InnermostElement(cls.m_typeElement, &cls);
}

LPointerClass::LPointerClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls,
                             const char32_t *name, const LType &pointed)
    : LClass(vm, parent, cls, name), m_typePointed(pointed) {
  m_pPrototype = LObjPtr::Adopt(new LPointerObj(this));
}

namespace {

// Two data-array classes of one shape whose elements differ only in const: 1 when the second's
// element is the const one, 2 when the first's is; else 0 (classes of one shape and the same
// element stay apart).
int SameShapeUpToConst(const LClass *from, const LClass *into) {
  const auto *a = dynamic_cast<const LDataArrayClass *>(from);
  const auto *b = dynamic_cast<const LDataArrayClass *>(into);
  if (a == nullptr || b == nullptr || a->m_vecDims != b->m_vecDims) return 0;
  const LType &x = a->m_typeElement;
  const LType &y = b->m_typeElement;
  if (x.m_type != y.m_type || x.m_pClass != y.m_pClass) return 0;
  const bool fromConst = (x.m_accMod & LType::modConst) != 0;
  const bool intoConst = (y.m_accMod & LType::modConst) != 0;
  if (fromConst == intoConst) return 0;
  return fromConst ? 2 : 1;
}

}  // namespace

int LPointerClass::IsInstanceOf(const LClass *target) const {
  const auto *to = dynamic_cast<const LPointerClass *>(target);
  if (to == nullptr) return LClass::IsInstanceOf(target);
  const LType &ts = m_typePointed;
  const LType &tt = to->m_typePointed;
  bool allowed = false;
  bool dropsConst = false;
  if (tt.m_type == LType::typeObject && tt.m_pClass == nullptr) {
    allowed = true;  // anything converts to an untyped pointer
  } else if (ts.IsPrimitive()) {
    allowed = tt.m_type == ts.m_type;
  } else if (LClass *from = FamilyClass(ts, LType::typeStructure)) {
    LClass *into = FamilyClass(tt, LType::typeStructure);
    allowed = into != nullptr && from->IsInstanceOf(into) == 1;
  } else if (ts.m_type == LType::typeDataArray ||
             (ts.m_type == LType::typeObject && ts.m_pClass != nullptr &&
              ts.m_pClass->GetFamily() == LType::typeDataArray)) {
    LClass *source = ts.m_pClass != nullptr ? ts.m_pClass : StandardClass(LType::typeObject);
    if ((tt.m_type == LType::typeObject || tt.m_type == LType::typeDataArray) &&
        tt.m_pClass != nullptr) {
      allowed = source != nullptr && tt.m_pClass == source;
      if (!allowed) {
        // A pointer at an array of const elements takes an array of plain ones of its shape
        // (a const data-array argument); the other way drops const.
        const int shaped = SameShapeUpToConst(source, tt.m_pClass);
        allowed = shaped != 0;
        dropsConst = shaped == 2;
      }
    } else if (tt.m_type == LType::typeDataArray) {
      allowed = source != nullptr && source == StandardClass(LType::typeObject);
    }
  }
  if (!allowed) return LClass::IsInstanceOf(target);
  const bool sourceConst = (ts.m_accMod & LType::modConst) != 0;
  const bool targetConst = (tt.m_accMod & LType::modConst) != 0;
  return (sourceConst && !targetConst) || dropsConst ? 2 : 1;
}

}  // namespace Sorvath

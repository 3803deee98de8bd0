#include "sorvath/objects/l_pointer_obj.h"

#include <algorithm>
#include <cstring>

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/container_visit.h"
#include "sorvath/objects/integer_expression.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/objects/typed_memory.h"
#include "sorvath/text/l_string.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_value.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

int FamilyOf(const LClass *cls) {
  const auto &hooks = GetTypeClassHooks();
  return cls != nullptr && hooks.pfnFamilyOf != nullptr ? hooks.pfnFamilyOf(cls) : -1;
}

bool IsPrimitiveKind(int kind) { return kind >= 0 && kind < kPrimitiveKinds; }

// The class of a structure or data-array type: its own, or the machine's standard one.
LClass *FamilyClass(const LType &type, int family) {
  if (type.m_type == family) return type.GetClass();
  if (type.m_type == LType::typeObject && type.m_pClass != nullptr &&
      FamilyOf(type.m_pClass) == family) {
    return type.m_pClass;
  }
  return nullptr;
}

}  // namespace

LPointerObj::LPointerObj(LClass *cls) : LObject(cls) {}

LPointerObj::~LPointerObj() {
  if (m_spBuffer != nullptr) m_spBuffer->DetachLink(this);
}

void LPointerObj::Relink(const std::shared_ptr<LArrayBuffer> &buffer) {
  if (buffer == m_spBuffer) return;
  if (m_spBuffer != nullptr) m_spBuffer->DetachLink(this);
  m_spBuffer = buffer;
  if (m_spBuffer != nullptr) m_spBuffer->AttachLink(this);
}

void LPointerObj::SetPointer(std::shared_ptr<LArrayBuffer> buffer, uint64_t offset,
                             uint64_t bytes) {
  Relink(buffer);
  const uint64_t size = m_spBuffer != nullptr ? m_spBuffer->GetBufferBytes() : 0;
  m_nBufSize = size;
  m_iPos = offset;
  m_iLower = offset;
  const uint64_t end = bytes > UINT64_MAX - offset ? UINT64_MAX : offset + bytes;
  m_iUpper = end < size ? end : size;
  m_pData = m_spBuffer != nullptr ? m_spBuffer->GetBufferPointer() : nullptr;
}

void LPointerObj::AssignPointer(const LPointerObj &other) {
  Relink(other.m_spBuffer);
  m_pData = other.m_pData;
  m_nBufSize = other.m_nBufSize;
  m_iPos = other.m_iPos;
  m_iLower = other.m_iLower;
  m_iUpper = other.m_iUpper;
}

void LPointerObj::OnBufferReallocated(LArrayBuffer &buffer) {
  // The bound first, the address last: a reader that sees the new address sees the new bound.
  const uint64_t bytes = buffer.GetBufferBytes();
  m_nBufSize = bytes;
  if (m_iUpper > bytes) m_iUpper = bytes;
  m_pData = buffer.GetBufferPointer();
}

bool LPointerObj::CanAccess(uint64_t q, uint64_t n) const {
  return m_pData != nullptr && q >= m_iLower && n <= m_iUpper && q <= m_iUpper - n;
}

int64_t LPointerObj::LoadIntegerAt(uint64_t offset, int kind) {
  const uint64_t q = m_iPos + offset;
  if (!IsPrimitiveKind(kind) || !CanAccess(q, LType::PrimitiveSizeOf(kind))) {
    ThrowExceptionInCurrent(kPointerOutOfBoundsMessage, kPointerOutOfBoundsException);
    return 0;
  }
  return s_pfnLoadInteger[kind](m_pData + q);
}

double LPointerObj::LoadDoubleAt(uint64_t offset, int kind) {
  const uint64_t q = m_iPos + offset;
  if (!IsPrimitiveKind(kind) || !CanAccess(q, LType::PrimitiveSizeOf(kind))) {
    ThrowExceptionInCurrent(kPointerOutOfBoundsMessage, kPointerOutOfBoundsException);
    return 0.0;
  }
  return s_pfnLoadDouble[kind](m_pData + q);
}

bool LPointerObj::StoreValueAs(uint64_t offset, const LType &type, const LValue &value) {
  const auto &hooks = GetTypeClassHooks();
  const int source = value.m_type.m_type;
  LObject *object = value.m_pObject.Get();
  if (source == LType::typeArray ||
      (source == LType::typeObject && FamilyOf(value.m_type.m_pClass) == LType::typeArray)) {
    if (object == nullptr) return false;
    LContainerVisit visit(object);
    if (visit.IsRepeat()) return false;
    LType element = type;
    if (LClass *dataArray = FamilyClass(type, LType::typeDataArray)) {
      if (hooks.pfnElementTypeOf == nullptr) return false;
      element = hooks.pfnElementTypeOf(dataArray);
    }
    const uint64_t step = element.GetSizeOf();
    bool stored = true;
    const uint64_t count = object->GetElementCount();
    for (uint64_t i = 0; i < count; ++i, offset += step) {
      LObjPtr item = LObjPtr::Adopt(object->GetElementAt(i));
      if (!item) continue;
      LValue itemValue(LType(LType::typeObject, 0, item->GetClass()), item.Get());
      if (!StoreValueAs(offset, element, itemValue)) stored = false;
    }
    return stored;
  }

  const int kind = type.m_type;
  if (IsPrimitiveKind(kind)) {
    const uint64_t q = m_iPos + offset;
    if (!CanAccess(q, LType::PrimitiveSizeOf(kind))) return false;
    if (kind >= LType::typeInt8 && kind <= LType::typeUint64) {
      int64_t v = 0;
      if (source >= LType::typeInt8 && source <= LType::typeUint64) {
        v = value.GetInt();
      } else if (source == LType::typeFloat || source == LType::typeDouble) {
        v = DoubleToInt64(value.GetDouble());
      } else if (source == LType::typeBoolean) {
        v = static_cast<int64_t>(value.m_value & 0xFF);
      } else if (object == nullptr || !object->AsInteger(v)) {
        v = 0;
      }
      s_pfnStoreInteger[kind](m_pData + q, v);
      return true;
    }
    if (kind == LType::typeFloat || kind == LType::typeDouble) {
      double d = 0.0;
      if (source >= LType::typeInt8 && source <= LType::typeUint64) {
        d = static_cast<double>(value.GetInt());
      } else if (source == LType::typeFloat || source == LType::typeDouble) {
        d = value.GetDouble();
      } else if (source == LType::typeBoolean) {
        d = (value.m_value & 0xFF) != 0 ? 1.0 : 0.0;
      } else if (object == nullptr || !object->AsDouble(d)) {
        d = 0.0;
      }
      s_pfnStoreDouble[kind](m_pData + q, d);
      return true;
    }
    return false;  // boolean destinations are not stored this way
  }

  if (LClass *structure = FamilyClass(type, LType::typeStructure)) {
    if (object == nullptr || hooks.pfnLayoutOf == nullptr) return false;
    const LArrangementBuffer *layout = hooks.pfnLayoutOf(structure);
    if (layout == nullptr) return false;
    LContainerVisit visit(object);
    if (visit.IsRepeat()) return false;
    bool stored = true;
    const uint64_t count = object->GetElementCount();
    for (uint64_t i = 0; i < count; ++i) {
      LString name;
      if (object->GetElementNameAt(name, i) == nullptr) {
        stored = false;
        continue;
      }
      LObjPtr item = LObjPtr::Adopt(object->GetElementAt(i));
      if (!item) continue;
      LArrangement::Desc desc;
      if (!layout->GetDescAs(name.c_str(), desc)) {
        stored = false;
        continue;
      }
      LValue itemValue(LType(LType::typeObject, 0, item->GetClass()), item.Get());
      if (!StoreValueAs(offset + desc.offset, desc.type, itemValue)) stored = false;
    }
    return stored;
  }
  return false;
}

bool LPointerObj::CopyBytes(LPointerObj &destination, const LPointerObj &source, int64_t bytes) {
  if (bytes < 0) return false;
  const auto n = static_cast<uint64_t>(bytes);
  if (!destination.CanAccess(destination.m_iPos, n) || !source.CanAccess(source.m_iPos, n)) {
    return false;
  }
  if (n != 0) std::memmove(destination.m_pData + destination.m_iPos, source.m_pData + source.m_iPos, n);
  return true;
}

LType LPointerObj::GetElementType() const {
  const auto &hooks = GetTypeClassHooks();
  if (FamilyOf(m_pClass) != LType::typePointer || hooks.pfnElementTypeOf == nullptr) {
    return LType(LType::typeUnused);
  }
  return hooks.pfnElementTypeOf(m_pClass);
}

uint64_t LPointerObj::GetElementCount() { return m_iUpper >= m_iPos ? m_iUpper - m_iPos : 0; }

LObject *LPointerObj::GetBufferPointer() {
  AddRef();
  return this;
}

bool LPointerObj::AsInteger(int64_t &value) {
  const int kind = GetElementType().m_type;
  if (!IsPrimitiveKind(kind) || !CanAccess(m_iPos, LType::PrimitiveSizeOf(kind))) return false;
  value = s_pfnLoadInteger[kind](m_pData + m_iPos);
  return true;
}

bool LPointerObj::AsDouble(double &value) {
  const int kind = GetElementType().m_type;
  if (!IsPrimitiveKind(kind) || !CanAccess(m_iPos, LType::PrimitiveSizeOf(kind))) return false;
  value = s_pfnLoadDouble[kind](m_pData + m_iPos);
  return true;
}

bool LPointerObj::ToString(LString &text) { return ToExpression(text, 0); }

bool LPointerObj::ToExpression(LString &text, uint64_t flags) {
  if (m_pData == nullptr || m_iPos < m_iLower || m_iPos > m_iUpper) {
    text = LString(U"null");
    return true;
  }
  if (FamilyOf(m_pClass) != LType::typePointer) return false;
  const LType element = GetElementType();
  const bool compact = (flags & 1) != 0;
  if (!CanAccess(m_iPos, element.GetSizeOf())) {
    text = LString(U"null");
    return true;
  }
  const int kind = element.m_type;
  if (kind == LType::typeBoolean) {
    text = LString(m_pData[m_iPos] != 0 ? U"true" : U"false");
    return true;
  }
  if (kind >= LType::typeInt8 && kind <= LType::typeUint64) {
    FormatIntegerExpression(text, s_pfnLoadInteger[kind](m_pData + m_iPos));
    return true;
  }
  if (kind == LType::typeFloat || kind == LType::typeDouble) {
    text.SetNumberOf(14, true, s_pfnLoadDouble[kind](m_pData + m_iPos));
    return true;
  }
  if (LClass *structure = FamilyClass(element, LType::typeStructure)) {
    return StructureExpression(text, compact, structure);
  }
  if (LClass *dataArray = FamilyClass(element, LType::typeDataArray)) {
    return DataArrayExpression(text, compact, dataArray);
  }
  return false;
}

bool LPointerObj::StructureExpression(LString &text, bool compact, LClass *structure) {
  const auto &hooks = GetTypeClassHooks();
  const LArrangementBuffer *layout =
      hooks.pfnLayoutOf != nullptr ? hooks.pfnLayoutOf(structure) : nullptr;
  if (layout == nullptr || hooks.pfnPointerClassFor == nullptr) return false;
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return false;
  LString out(compact ? U"{" : U"{ ");
  bool first = true;
  for (const std::u32string &name : layout->GetOrderedNames()) {
    if (!first) out.Append(LString(compact ? U"," : U", "));
    first = false;
    if (compact) {
      out.Append(LString(U"\""));
      if (!name.empty()) out.Append(LStringParser::EscapeString(name.c_str(), name.size()));
      out.Append(LString(U"\":"));
    } else {
      out.Append(LString(name));
      out.Append(LString(U": "));
    }
    LArrangement::Desc desc;
    if (!layout->GetDescAs(name.c_str(), desc)) continue;
    LObjPtr member = LObjPtr::Adopt(new LPointerObj(hooks.pfnPointerClassFor(m_pClass, desc.type)));
    auto *pointer = static_cast<LPointerObj *>(member.Get());
    pointer->SetPointer(m_spBuffer, 0, UINT64_MAX);  // the whole buffer
    pointer->m_iPos = m_iPos + desc.offset;
    LString part;
    if (pointer->ToString(part)) out.Append(part);
  }
  out.Append(LString(compact ? U"}" : U" }"));
  text = std::move(out);
  return true;
}

bool LPointerObj::DataArrayExpression(LString &text, bool compact, LClass *dataArray) {
  const auto &hooks = GetTypeClassHooks();
  if (hooks.pfnElementTypeOf == nullptr || hooks.pfnPointerClassFor == nullptr) return false;
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return false;
  const LType element = hooks.pfnElementTypeOf(dataArray);
  const uint64_t count = std::min<uint64_t>(
      hooks.pfnFirstDimensionOf != nullptr ? hooks.pfnFirstDimensionOf(dataArray) : 0,
      MaxSorvathElements());
  const uint64_t step = element.GetSizeOf();
  LObjPtr holder = LObjPtr::Adopt(new LPointerObj(hooks.pfnPointerClassFor(m_pClass, element)));
  auto *pointer = static_cast<LPointerObj *>(holder.Get());
  pointer->SetPointer(m_spBuffer, 0, UINT64_MAX);
  pointer->m_iPos = m_iPos;
  LString out(compact ? U"{" : U"[ ");
  // Elements past the buffer write "null"; the count still ends the walk.
  for (uint64_t i = 0; i < count; ++i, pointer->m_iPos += step) {
    if (i != 0) out.Append(LString(compact ? U"," : U", "));
    LString part;
    if (pointer->ToString(part)) out.Append(part);
    if (step == 0 || pointer->m_iPos + step > m_nBufSize) break;
  }
  out.Append(LString(compact ? U"}" : U" ]"));
  text = std::move(out);
  return true;
}

LObject *LPointerObj::CastClassTo(LClass *target) {
  if (FamilyOf(target) != LType::typePointer) return nullptr;
  auto *pointer = new LPointerObj(target);
  pointer->AssignPointer(*this);
  return pointer;
}

LObject *LPointerObj::Clone() {
  auto *pointer = new LPointerObj(m_pClass);
  pointer->AssignPointer(*this);
  return pointer;
}

LObject *LPointerObj::Duplicate() { return Clone(); }

}  // namespace Sorvath

// The static type of a Sorvath value: a primitive number, a data array or structure held by
// value, a pointer into memory, or an object of some class. A plain value, copied freely.
#pragma once

#include <cstdint>
#include <memory>

#include "sorvath/text/l_string.h"

namespace Sorvath {

class LClass;
class LXMLDocument;

class LType {
 public:
  enum Type : int32_t {
    typeBoolean = 0,
    typeInt8,
    typeUint8,
    typeInt16,
    typeUint16,
    typeInt32,
    typeUint32,
    typeInt64,
    typeUint64,
    typeFloat,
    typeDouble,
    typeObject,
    typeUnused,
    typeDataArray,
    typeStructure,
    typePointer,
    typeInteger,
    typeDoubleObj,
    typeString,
    typeStringBuf,
    typeArray,
    typeMap,
    typeFunction,
  };

  enum Modifier : uint32_t {
    modAccessMask = 7,
    modPublic = 1,
    modProtected = 2,
    modPrivate = 3,
    modStatic = 0x100,
    modAbstract = 0x200,
    modConst = 0x400,
    modNative = 0x800,
    modSynchronized = 0x1000,
    modFetchAddr = 0x2000,
    modOverride = 0x10000,
    modDeprecated = 0x20000,
    // What a declaration says of its variable or function, not of the values it holds.
    modDeclarationMask = modAccessMask | modStatic | modAbstract | modNative | modSynchronized | modOverride,
  };

  class LComment;

  // The type name by which an alias or enumeration type was written.
  struct Alias {
    LString m_name;
    LClass *m_pClass = nullptr;
    uint32_t m_accMod = 0;
    // The alias's documentation, kept alive by the namespace that declared it.
    LComment *m_pComment = nullptr;
  };

  // A declaration's documentation comment, owned by the class or namespace that declares it.
  class LComment : public LString {
   public:
    using LString::LString;
    // The comment's text read as XML, where a reader made it and keeps it for the class's
    // life; null here.
    std::shared_ptr<LXMLDocument> m_pXML;
  };

  LType() = default;
  LType(int32_t type, uint32_t accMod = 0, LClass *cls = nullptr)
      : m_type(type), m_accMod(accMod), m_pClass(cls) {}

  static int32_t ParsePrimitiveName(const char32_t *name);
  static uint32_t PrimitiveSizeOf(int32_t type);

  bool IsPrimitive() const { return m_type >= typeBoolean && m_type <= typeDouble; }
  bool IsIntegerKind() const { return m_type >= typeInt8 && m_type <= typeUint64; }
  bool IsFloatKind() const { return m_type == typeFloat || m_type == typeDouble; }
  // The family of the type: its kind for kinds 13-22, the family of its class for kind 11 with
  // a class, else its kind.
  int32_t Family() const;

  bool IsDataArray() const { return Family() == typeDataArray; }
  bool IsStructure() const { return Family() == typeStructure; }
  bool IsPointer() const { return Family() == typePointer; }
  bool IsInteger() const { return Family() == typeInteger; }
  bool IsDoubleObj() const { return Family() == typeDoubleObj; }
  bool IsString() const { return Family() == typeString; }
  bool IsStringBuf() const { return Family() == typeStringBuf; }
  bool IsArray() const { return Family() == typeArray; }
  bool IsMap() const { return Family() == typeMap; }
  bool IsDataType() const;
  bool IsObjectRef() const;

  LClass *GetClass() const;
  // The element of a container or the target of a pointer; what a reference through the type
  // reaches. The rules that need a class's element type come with the class model.
  LType GetElementType() const;
  LType GetRefElementType() const;
  uint32_t GetSizeOf() const;
  uint32_t GetAlignment() const;
  LString GetTypeName() const;
  void SetAlias(std::shared_ptr<Alias> alias) { m_pAlias = std::move(alias); }
  int CanImplicitCastTo(const LType &dest) const;

  bool operator==(const LType &other) const {
    return m_type == other.m_type && m_accMod == other.m_accMod && m_pClass == other.m_pClass;
  }

  int32_t m_type = typeObject;
  uint32_t m_accMod = 0;
  LClass *m_pClass = nullptr;
  std::shared_ptr<Alias> m_pAlias;
  LComment *m_pComment = nullptr;
};

}  // namespace Sorvath

/*
 * Answers what the rest of the program asks of a static type: its family, class, element, size,
 * name and how it converts to another. Primitive kinds are settled from the tables here, while
 * types with a class go through the function pointers of TypeClassHooks. Each of those may be null
 * and is tested before use, with a neutral answer in its place. Family is the hinge: the
 * IsPointer, IsString and similar tests rest on it, and the element, size and conversion rules
 * rest on those.
 */
#include "sorvath/types/l_type.h"

#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

// Indexed by LType::Type, as is the name table below for its first eleven kinds, so a change to
// the enumeration's order must be made here too.
constexpr uint32_t kSizes[23] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

constexpr const char32_t *kPrimitiveNames[11] = {U"boolean", U"byte",  U"uint8", U"short",
                                                  U"uint16",  U"int",   U"uint",  U"long",
                                                  U"ulong",   U"float", U"double"};

struct NameKind {
  const char32_t *name;
  int32_t kind;
};
// Several spellings share a kind, while GetTypeName writes just one of them: a type parsed from
// "int32" is printed as "int".
constexpr NameKind kAcceptedNames[] = {
    {U"boolean", 0}, {U"byte", 1},   {U"int8", 1},    {U"uint8", 2},  {U"ubyte", 2},
    {U"short", 3},   {U"int16", 3},  {U"uint16", 4},  {U"ushort", 4}, {U"int", 5},
    {U"int32", 5},   {U"uint", 6},   {U"uint32", 6},  {U"long", 7},   {U"int64", 7},
    {U"ulong", 8},   {U"uint64", 8}, {U"float", 9},   {U"double", 10},
};

bool SameText(const char32_t *a, const char32_t *b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Without the hook no class is related to another. CanImplicitCastTo treats answers 1 and 2
// differently, so the result must not be reduced to a yes or no.
int IsSubclassOf(const LClass *cls, const LClass *base) {
  const TypeClassHooks &hooks = GetTypeClassHooks();
  return hooks.pfnIsSubclassOf != nullptr ? hooks.pfnIsSubclassOf(cls, base) : 0;
}

}  // namespace

int32_t LType::ParsePrimitiveName(const char32_t *name) {
  if (name == nullptr) return typeObject;
  // Every name asked about that is no type (most of them: locals, functions, classes) is told
  // by its first character or its length, before any row is compared.
  const char32_t first = name[0];
  // These letters and the length limits below must cover each row of kAcceptedNames: a new name
  // with another first letter, or longer than 7, would be turned away before its row is reached.
  if (first != U'b' && first != U'i' && first != U'u' && first != U's' && first != U'l' &&
      first != U'f' && first != U'd') {
    return typeObject;
  }
  // The first character is known not to be the terminator here, and the scan stops at 8, so a long
  // name is not read to its end. "index" passes both filters and fails only at the rows.
  size_t length = 1;
  while (length < 8 && name[length] != 0) ++length;
  if (length < 3 || length > 7) return typeObject;
  for (const NameKind &entry : kAcceptedNames) {
    if (SameText(entry.name, name)) return entry.kind;
  }
  return typeObject;
}

uint32_t LType::PrimitiveSizeOf(int32_t type) {
  // A kind outside the table counts as 8 bytes.
  return type >= 0 && type < 23 ? kSizes[type] : 8;
}

// While the hook is not installed, a type known only by its class has the family typeObject, so
// IsPointer, IsStructure and the like are all false for it.
int32_t LType::Family() const {
  if (m_type == typeObject && m_pClass != nullptr) {
    const TypeClassHooks &hooks = GetTypeClassHooks();
    return hooks.pfnFamilyOf != nullptr ? hooks.pfnFamilyOf(m_pClass) : typeObject;
  }
  return m_type;
}

bool LType::IsDataType() const {
  if (IsPrimitive()) return true;
  const int32_t family = Family();
  return family == typeDataArray || family == typeStructure;
}

// Pointers and structures pass this test; primitives, data arrays and fetch_addr values do not.
bool LType::IsObjectRef() const {
  if (IsPrimitive() || IsDataArray()) return false;
  return (m_accMod & modFetchAddr) == 0;
}

// The type's own class wins, then the standard class of its kind, then that of typeObject. The
// result can still be null, when there is no hook or the hook has no class to give.
LClass *LType::GetClass() const {
  if (IsPrimitive()) return nullptr;
  if (m_pClass != nullptr) return m_pClass;
  const TypeClassHooks &hooks = GetTypeClassHooks();
  if (hooks.pfnStandardClass == nullptr) return nullptr;
  if (m_type >= typeDataArray && m_type <= typeFunction) {
    if (LClass *cls = hooks.pfnStandardClass(m_type)) return cls;
  }
  return hooks.pfnStandardClass(typeObject);
}

LType LType::GetElementType() const {
  const TypeClassHooks &hooks = GetTypeClassHooks();
  // A class counts here only with kind typeObject. A bare typePointer has none, passes all the
  // branches below and ends as an object of no class, which CanImplicitCastTo reads as an untyped
  // element.
  LClass *cls = m_type == typeObject ? m_pClass : nullptr;
  if ((IsPointer() || IsDataArray()) && cls != nullptr && hooks.pfnElementTypeOf != nullptr) {
    return hooks.pfnElementTypeOf(cls);
  }
  // A structure is its own element, modifiers and alias included.
  if (IsStructure()) return *this;
  auto standard = [&hooks](int kind) {
    return hooks.pfnStandardClass != nullptr ? hooks.pfnStandardClass(kind) : nullptr;
  };
  if (IsMap() || IsArray()) {
    // A container's own element class, "Object" when it names none.
    LClass *element = cls != nullptr && hooks.pfnElementClassOf != nullptr ? hooks.pfnElementClassOf(cls) : nullptr;
    return LType(typeObject, 0, element != nullptr ? element : standard(typeObject));
  }
  if (IsString() || IsStringBuf()) {
    // A character code; without a machine the Integer family stands for its class.
    LClass *integer = standard(typeInteger);
    return integer != nullptr ? LType(typeObject, 0, integer) : LType(typeInteger);
  }
  return LType();
}

LType LType::GetRefElementType() const {
  if (!IsPointer() && !IsDataArray()) return *this;
  // A reference reaches the array's elements themselves: every dimension goes, also for a
  // pointer to a data array.
  LType element = GetElementType();
  // For a pointer to an array of int arrays, GetElementType gives the outer array, and two rounds
  // take off the outer and inner dimension to leave int.
  while (element.m_type == typeObject && element.m_pClass != nullptr && element.IsDataArray()) {
    element = element.GetElementType();
  }
  return element;
}

uint32_t LType::GetSizeOf() const {
  if (!IsPrimitive() && (IsStructure() || IsDataArray())) {
    const TypeClassHooks &hooks = GetTypeClassHooks();
    LClass *cls = GetClass();
    if (cls != nullptr && hooks.pfnDataSizeOf != nullptr) {
      // A size past 32 bits cannot be laid out: it reads as the largest.
      const uint64_t size = hooks.pfnDataSizeOf(cls);
      // A size of zero is not accepted and falls through to the table, which gives 8 for these
      // kinds, so the result is never zero.
      if (size != 0) return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    }
  }
  return PrimitiveSizeOf(m_type);
}

uint32_t LType::GetAlignment() const {
  if (!IsPrimitive() && (IsStructure() || IsDataArray())) {
    const TypeClassHooks &hooks = GetTypeClassHooks();
    LClass *cls = GetClass();
    if (cls != nullptr && hooks.pfnDataAlignmentOf != nullptr) {
      if (const uint32_t align = hooks.pfnDataAlignmentOf(cls)) return align;
    }
  }
  // A primitive is aligned to its own size, 4 for an int; a structure or data array without an
  // alignment of its own gets 8.
  return PrimitiveSizeOf(m_type);
}

LString LType::GetTypeName() const {
  uint32_t flags = m_accMod;
  std::u32string base;
  if (m_pAlias != nullptr && !m_pAlias->m_name.IsEmpty()) {
    base = m_pAlias->m_name.Text();
    // Modifiers the alias already carries are not written again: an alias declared const prints as
    // its name alone.
    flags &= ~m_pAlias->m_accMod;
  } else if (IsPrimitive()) {
    std::u32string name = (flags & modConst) != 0 ? U"const " : U"";
    // A primitive shows no modifier but const and returns before the fetch_addr prefix is
    // considered.
    return LString(name + kPrimitiveNames[m_type]);
  } else if (m_pClass != nullptr) {
    const TypeClassHooks &hooks = GetTypeClassHooks();
    if (hooks.pfnFullNameOf != nullptr) base = hooks.pfnFullNameOf(m_pClass).Text();
  }
  if (base.empty()) return LString((flags & modConst) != 0 ? U"const void" : U"void");
  std::u32string name = (flags & modFetchAddr) != 0 ? U"fetch_addr " : U"";
  if (IsPointer()) {
    name += base;
    // A pointer's own const follows the name, which keeps it apart from a const of the memory
    // pointed at; for other types const comes before the name.
    if ((flags & modConst) != 0) name += U"const";
  } else {
    if ((flags & modConst) != 0) name += U"const ";
    name += base;
  }
  return LString(std::move(name));
}

// The first rule that matches decides, so the order of the tests is part of the result. Primitive
// sources come first, then the object of no class, then primitive targets, and only then are
// classes compared. Callers get a distinct number per sort of conversion, with 0 where no rule
// matched.
int LType::CanImplicitCastTo(const LType &dest) const {
  const LType &s = *this;
  const LType &d = dest;
  // Alias and comment are not compared, so an alias and the type it names count as identical.
  if (s.m_type == d.m_type && s.m_pClass == d.m_pClass && s.m_accMod == d.m_accMod) return 1;
  const uint32_t sizeS = PrimitiveSizeOf(s.m_type);
  const uint32_t sizeD = PrimitiveSizeOf(d.m_type);
  if (s.IsPrimitive() && d.IsPrimitive()) {
    // Only widths are compared, not signs: uint to int gives 9, as does int to long, while long to
    // int gives 10.
    if (s.IsIntegerKind() && d.IsIntegerKind()) return sizeS <= sizeD ? 9 : 10;
    // Equal width is not enough here, since a float cannot hold each integer of its own size
    // exactly: int to float is 4 against 4 and gives 10, int to double is 4 against 8 and gives 9.
    if (s.IsIntegerKind() && d.IsFloatKind()) return sizeS < sizeD ? 9 : 10;
    if (s.IsFloatKind() && d.IsIntegerKind()) return 10;
    if (s.IsFloatKind() && d.IsFloatKind()) return sizeD >= sizeS ? 9 : 10;
    if (s.m_type == typeBoolean && (d.m_type == typeBoolean || d.IsIntegerKind())) return 9;
    return 0;
  }
  if (s.IsPrimitive()) {
    if (d.IsPointer()) {
      // A value in memory to a pointer at it: the same kind, or an untyped element.
      const LType element = d.GetElementType();
      const bool untyped = element.m_type == typeObject && element.m_pClass == nullptr;
      if (element.m_type != s.m_type && !untyped) return 0;
      // Guards the const of the value's memory: a const int gives 14 for a pointer to plain int,
      // but 5 for a pointer to const int.
      return (s.m_accMod & modConst) != 0 && (element.m_accMod & modConst) == 0 ? 14 : 5;
    }
    if (s.IsFloatKind()) {
      if (d.IsDoubleObj()) return 7;
      if (d.IsString()) return 11;
      return 0;
    }
    if (d.m_type == typeString) return 11;
    if (d.IsInteger()) return 7;
    if (d.IsString()) return 11;
    return 0;
  }
  // This is the type MakeVoid and a null MakeObject carry; it fits any target that is not
  // primitive.
  if (s.m_type == typeObject && s.m_pClass == nullptr) return d.IsPrimitive() ? 0 : 1;
  if (d.IsPrimitive()) {
    if (d.IsIntegerKind()) {
      if (s.IsInteger()) return 8;
      if (s.IsString() || s.IsStringBuf()) return 13;
      return 0;
    }
    if (d.IsFloatKind()) {
      if (s.IsDoubleObj()) return 8;
      if (s.IsString() || s.IsStringBuf()) return 13;
      return 0;
    }
    // Boolean is the one primitive left at this point.
    return s.IsDataArray() || s.IsStructure() ? 0 : 10;
  }
  const LClass *classS = s.GetClass();
  const LClass *classD = d.GetClass();
  if (classS == nullptr || classD == nullptr) return 0;
  // Taken before any class relation is looked at, so the target's class makes no difference.
  if (s.IsDataArray()) return 4;
  if (s.IsStructure() && d.IsPointer()) {
    // The address of a structure value, when the pointer is to its structure; a void pointer
    // or another pointer takes the general rule below.
    const LType element = d.GetElementType();
    const LClass *pointed = element.IsStructure() ? element.GetClass() : nullptr;
    if (pointed != nullptr && IsSubclassOf(classS, pointed) == 1) {
      return (s.m_accMod & modConst) != 0 && (element.m_accMod & modConst) == 0 ? 14 : 5;
    }
  }
  const bool pointerS = s.IsPointer();
  const bool constS = (s.m_accMod & modConst) != 0;
  const bool constD = (d.m_accMod & modConst) != 0;
  // The source is first tried as a subclass of the target, and the reverse is asked only if that
  // fails. A String going to its base class is settled here; the base class going to String
  // reaches the second question.
  const int r = IsSubclassOf(classS, classD);
  if (r == 2) return pointerS ? 16 : 15;
  if (r == 1) {
    if (s.IsString() && d.IsString()) return 2;
    // A pointer's own const is its variable's: the copy drops nothing. The memory's const is
    // in the pointer class's element, which the relation of 2 above tells apart.
    if (constS && !constD && !pointerS) return 15;
    return pointerS ? 3 : 2;
  }
  const int back = IsSubclassOf(classD, classS);
  if (back == 2) return pointerS ? 16 : 15;
  if (back == 1) {
    // Towards a subclass, a const source with a target that is not const gets the separate codes
    // 15 and 16, for pointers as well.
    if (!constS || constD) return pointerS ? 18 : 17;
    return pointerS ? 16 : 15;
  }
  // Comes after both relation tests, so it covers just the classes unrelated to String, such as an
  // Integer.
  if (d.IsString()) return 12;
  if (!s.IsDataType() && !d.IsDataType() && !pointerS && !d.IsPointer()) return 19;
  if (s.IsObjectRef() && d.IsPointer()) {
    // An object's own data seen through an untyped pointer.
    const LType element = d.GetElementType();
    if (element.m_type == typeObject && element.m_pClass == nullptr) return 6;
  }
  return 0;
}

}  // namespace Sorvath

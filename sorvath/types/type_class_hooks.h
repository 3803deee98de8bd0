// What the type rules and the runtime objects need of classes, which live in the class model
// above this layer: the family a class belongs to, the subclass test, a class's full name, a
// container class's element class and the standard classes of a machine. The class model installs the table when it starts; without it every
// class has no family and every class rule gives its "none" result.
#pragma once

#include <cstdint>
#include <vector>

#include "sorvath/text/l_string.h"

namespace Sorvath {

class LArrangementBuffer;
class LClass;
class LType;

struct TypeClassHooks {
  // The family kind (13-22) of a class, 11 for an ordinary class; further families the rules
  // test (tasks, threads) as the class model numbers them.
  int (*pfnFamilyOf)(const LClass *cls) = nullptr;
  // 1 same class or derived from it, 2 pointer classes differing only by a const element on
  // the source side, 0 unrelated.
  int (*pfnIsSubclassOf)(const LClass *cls, const LClass *base) = nullptr;
  LString (*pfnFullNameOf)(const LClass *cls) = nullptr;
  // The current machine's standard class of a kind (11 gives "Object"), or null.
  LClass *(*pfnStandardClass)(int kind) = nullptr;
  // The element class of an array or map class; null for any object or another class.
  LClass *(*pfnElementClassOf)(const LClass *cls) = nullptr;
  // The standard class of a kind of the machine a class belongs to, or null.
  LClass *(*pfnMachineClassOf)(const LClass *cls, int kind) = nullptr;
  // The type a pointer class points to, or the element type of a data-array class.
  LType (*pfnElementTypeOf)(const LClass *cls) = nullptr;
  // The first dimension of a data-array class (0 without dimensions).
  uint64_t (*pfnFirstDimensionOf)(const LClass *cls) = nullptr;
  // The instance layout of a class (a structure's members), or null.
  LArrangementBuffer *(*pfnLayoutOf)(const LClass *cls) = nullptr;
  // The pointer class to a type, of the machine a class belongs to, or null.
  LClass *(*pfnPointerClassFor)(const LClass *cls, const LType &type) = nullptr;
  // The bytes and the alignment of a value of a structure or data-array class held by value; 0
  // for other classes.
  uint64_t (*pfnDataSizeOf)(const LClass *cls) = nullptr;
  uint32_t (*pfnDataAlignmentOf)(const LClass *cls) = nullptr;
  // A class's base class (null at the root) and its implemented interfaces in order.
  LClass *(*pfnBaseClassOf)(const LClass *cls) = nullptr;
  std::vector<LClass *> (*pfnInterfacesOf)(const LClass *cls) = nullptr;
};

const TypeClassHooks &GetTypeClassHooks();
void SetTypeClassHooks(const TypeClassHooks &hooks);

}  // namespace Sorvath

// The class objects of the built-in value classes: Integer, Double, String, StringBuf, and the
// Array and Map classes, which may name the class of their elements.
#pragma once

#include "sorvath/classes/l_class.h"

namespace Sorvath {

// A value class of a fixed family whose comment the import sets.
template <typename Self, int Family>
class LValueClass : public LClass {
 public:
  using LClass::LClass;

  int GetFamily() const override { return Family; }
  LObject *Clone() override { return new Self(static_cast<const Self &>(*this)); }
  LObject *Duplicate() override { return Clone(); }
  void ImportNativeClass() override;
};

class LIntegerClass : public LValueClass<LIntegerClass, LType::typeInteger> {
 public:
  using LValueClass::LValueClass;
};
class LDoubleClass : public LValueClass<LDoubleClass, LType::typeDoubleObj> {
 public:
  using LValueClass::LValueClass;
};
class LStringClass : public LValueClass<LStringClass, LType::typeString> {
 public:
  using LValueClass::LValueClass;
  // A fresh empty String: the prototype's Clone shares the prototype itself, and a constructor
  // must never write into an object someone else already holds.
  LObject *CreateInstance() override;
};
class LStringBufClass : public LValueClass<LStringBufClass, LType::typeStringBuf> {
 public:
  using LValueClass::LValueClass;
};

// A new empty array or map object of the class (a new reference).
LObject *MakeEmptyContainer(int family, LClass *cls);

// An array or map class; a null element class takes elements of any class.
template <typename Self, int Family>
class LContainerClass : public LClass {
 public:
  // Its prototype is an empty container of the class.
  LContainerClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name,
                  LClass *element = nullptr)
      : LClass(vm, parent, cls, name), m_pElementClass(element) {
    m_pPrototype = LObjPtr::Adopt(MakeEmptyContainer(Family, this));
  }

  int GetFamily() const override { return Family; }
  LClass *GetElementClass() const override { return m_pElementClass; }
  // An array of a derived class is an array of its base and of anything; not the reverse.
  int IsInstanceOf(const LClass *cls) const override;
  LObject *Clone() override { return new Self(static_cast<const Self &>(*this)); }
  LObject *Duplicate() override { return Clone(); }
  // The aliases "@Type" and the container's own type, then the comment.
  void ImportNativeClass() override;

  LClass *m_pElementClass;
};

class LArrayClass : public LContainerClass<LArrayClass, LType::typeArray> {
 public:
  using LContainerClass::LContainerClass;
};
class LMapClass : public LContainerClass<LMapClass, LType::typeMap> {
 public:
  using LContainerClass::LContainerClass;
};

}  // namespace Sorvath

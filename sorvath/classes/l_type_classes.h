// The class objects of types that are no ordinary classes: "Class" itself, fixed-size data
// arrays (an element type and dimensions) and pointers (a pointed type, which decides the
// pointer conversions).
#pragma once

#include <cstdint>
#include <vector>

#include "sorvath/classes/l_class.h"

namespace Sorvath {

class LContext;

// The meta class: every class object is an instance of it, itself included.
class LClassClass : public LClass {
 public:
  using LClass::LClass;
  LObject *Clone() override { return new LClassClass(*this); }
  LObject *Duplicate() override { return Clone(); }
  void ImportNativeClass() override;

  // "getName": a String of the class's own name (not its dotted full name).
  static void method_getName(LContext &context);
};

class LDataArrayClass : public LClass {
 public:
  // An element type that is a data array adds its own dimensions after these.
  LDataArrayClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name,
                  const LType &element, std::vector<uint64_t> dims);

  int GetFamily() const override { return LType::typeDataArray; }
  // Only the class itself: equal shapes are still different classes.
  int IsInstanceOf(const LClass *cls) const override { return cls == this ? 1 : 0; }
  // With two or more dimensions, the data array of the inner ones.
  LType GetElementType() const override;
  uint64_t GetFirstDimension() const override { return m_vecDims.empty() ? 0 : m_vecDims[0]; }
  LClass *GetElementPointerClass() const;
  // The bytes of one value; UINT64_MAX when the product overflows.
  uint64_t GetDataSize() const override;
  uint32_t GetDataAlignment() const override { return GetBaseElementType(*this).GetAlignment(); }
  static LType GetBaseElementType(const LDataArrayClass &cls);
  LObject *Clone() override { return new LDataArrayClass(*this); }
  LObject *Duplicate() override { return Clone(); }

  LType m_typeElement;
  std::vector<uint64_t> m_vecDims;
  LClass *m_pPointerClass = nullptr;
};

class LPointerClass : public LClass {
 public:
  // Its prototype is a null pointer of the class.
  LPointerClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name,
                const LType &pointed);

  int GetFamily() const override { return LType::typePointer; }
  LType GetElementType() const override { return m_typePointed; }
  // 1 convertible, 2 only by dropping the const of the data, 0 not.
  int IsInstanceOf(const LClass *cls) const override;
  LObject *Clone() override { return new LPointerClass(*this); }
  LObject *Duplicate() override { return Clone(); }
  // "copy" and "copyTo".
  void ImportNativeClass() override;

  LType m_typePointed;
};

}  // namespace Sorvath

// A stand-in for the class model under the runtime objects: classes are plain records whose
// addresses pass as class pointers, and raised exceptions are recorded instead of thrown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/types/l_type.h"
#include "sorvath/types/type_class_hooks.h"

namespace sorvath_test {

// A class is known by the address of its record, so a copy counts as a different class. The record
// is not laid out like an LClass, so code under test may look into it only through the hooks that
// SetUp installs.
struct FakeClass {
  FakeClass(int family_ = Sorvath::LType::typeObject, const FakeClass *base_ = nullptr,  // NOLINT
            const FakeClass *element_ = nullptr)
      : family(family_), base(base_), element(element_) {}

  int family;
  const FakeClass *base;
  // For a container, null means that no element class is set. As a cast target such a container
  // accepts any element.
  const FakeClass *element;
  // Pointer and data-array classes: what they point to or hold; structures: their layout.
  Sorvath::LType elementType{Sorvath::LType::typeUnused};
  uint64_t firstDimension = 0;
  // Borrowed: the record never frees it, so the test that sets it must keep the layout alive.
  Sorvath::LArrangementBuffer *layout = nullptr;
  std::vector<FakeClass *> interfaces;
  std::u32string name;
  // The pointer is good only while this record stays where it is, so records must not live in a
  // container that moves its elements.
  Sorvath::LClass *Get() { return reinterpret_cast<Sorvath::LClass *>(this); }
};

// Valid only for pointers that came from Get. Null stays null, which IsSubclassOf relies on when
// it tests its target.
inline const FakeClass *Fake(const Sorvath::LClass *cls) {
  return reinterpret_cast<const FakeClass *>(cls);
}

// Holds copies of the texts, since the hook is handed bare character pointers.
struct Raised {
  std::u32string className;
  std::u32string message;
};

// The standard classes and lists are static, so the hooks reach them without capturing the
// fixture. They therefore outlive a single test, and SetUp has to clear or rebuild what tests
// change.
class FakeClassModel : public ::testing::Test {
 protected:
  // The standard classes of the one machine.
  static inline FakeClass s_object;
  static inline FakeClass s_integer{Sorvath::LType::typeInteger, &s_object};
  static inline FakeClass s_double{Sorvath::LType::typeDoubleObj, &s_object};
  static inline FakeClass s_string{Sorvath::LType::typeString, &s_object};
  static inline FakeClass s_array{Sorvath::LType::typeArray, &s_object};
  static inline FakeClass s_map{Sorvath::LType::typeMap, &s_object};
  static inline FakeClass s_pointer{Sorvath::LType::typePointer, &s_object};
  static inline std::vector<Raised> s_raised;
  // The machine's pointer classes, found by the type they point to.
  static inline std::vector<FakeClass *> s_pointerClasses;
  static inline FakeClass s_primitivePointers[11];

  // The index is the type number itself, so kind must lie between 0 and 10.
  static FakeClass *PointerTo(int kind) { return &s_primitivePointers[kind]; }

  void SetUp() override {
    s_raised.clear();
    Sorvath::TypeClassHooks hooks;
    hooks.pfnFamilyOf = [](const Sorvath::LClass *cls) { return Fake(cls)->family; };
    hooks.pfnIsSubclassOf = &IsSubclassOf;
    hooks.pfnElementClassOf = [](const Sorvath::LClass *cls) {
      return const_cast<Sorvath::LClass *>(
          reinterpret_cast<const Sorvath::LClass *>(Fake(cls)->element));
    };
    // Arrays and maps fall to the default and give null, although records for them exist above.
    hooks.pfnMachineClassOf = [](const Sorvath::LClass *, int kind) -> Sorvath::LClass * {
      switch (kind) {
        case Sorvath::LType::typeObject: return s_object.Get();
        case Sorvath::LType::typeInteger: return s_integer.Get();
        case Sorvath::LType::typeDoubleObj: return s_double.Get();
        case Sorvath::LType::typeString: return s_string.Get();
        case Sorvath::LType::typePointer: return s_pointer.Get();
        default: return nullptr;
      }
    };
    hooks.pfnElementTypeOf = [](const Sorvath::LClass *cls) { return Fake(cls)->elementType; };
    hooks.pfnFirstDimensionOf = [](const Sorvath::LClass *cls) { return Fake(cls)->firstDimension; };
    hooks.pfnLayoutOf = [](const Sorvath::LClass *cls) { return Fake(cls)->layout; };
    // Matches on kind and class and ignores modifiers, so a const int finds the same pointer class
    // as an int. Null means that no such class is registered.
    hooks.pfnPointerClassFor = [](const Sorvath::LClass *,
                                  const Sorvath::LType &type) -> Sorvath::LClass * {
      for (FakeClass *cls : s_pointerClasses) {
        if (cls->elementType.m_type == type.m_type && cls->elementType.m_pClass == type.m_pClass) {
          return cls->Get();
        }
      }
      return nullptr;
    };
    hooks.pfnBaseClassOf = [](const Sorvath::LClass *cls) {
      return const_cast<Sorvath::LClass *>(
          reinterpret_cast<const Sorvath::LClass *>(Fake(cls)->base));
    };
    hooks.pfnInterfacesOf = [](const Sorvath::LClass *cls) {
      std::vector<Sorvath::LClass *> faces;
      for (FakeClass *face : Fake(cls)->interfaces) faces.push_back(face->Get());
      return faces;
    };
    hooks.pfnFullNameOf = [](const Sorvath::LClass *cls) { return Sorvath::LString(Fake(cls)->name); };
    s_pointerClasses.clear();
    for (int kind = 0; kind < 11; ++kind) {
      // Assigning a new record wipes whatever an earlier test put there, while its address, and so
      // its identity as a class, stays the same.
      s_primitivePointers[kind] = FakeClass(Sorvath::LType::typePointer, &s_object);
      s_primitivePointers[kind].elementType = Sorvath::LType(kind);
      s_pointerClasses.push_back(&s_primitivePointers[kind]);
    }
    Sorvath::SetTypeClassHooks(hooks);
    // The hook records and returns, so code under test runs on after raising. The arguments arrive
    // as message then class, the reverse of the order in Raised.
    Sorvath::g_pfnThrowExceptionInCurrent = [](const char32_t *message, const char32_t *cls) {
      s_raised.push_back({cls, message});
    };
  }

  // Hooks, exception handler and limits are global, so a test that lowered a limit would otherwise
  // change the ones after it.
  void TearDown() override {
    Sorvath::SetTypeClassHooks({});
    Sorvath::g_pfnThrowExceptionInCurrent = nullptr;
    Sorvath::SetSorvathLimits({});
  }

  // The class itself or a base; containers pass for one of any element or a passing one.
  static int IsSubclassOf(const Sorvath::LClass *cls, const Sorvath::LClass *target) {
    const FakeClass *to = Fake(target);
    if (to == nullptr) return 0;
    // Walks the bases first: an array of String whose base is the plain array class passes for
    // that class here, without a look at the elements.
    for (const FakeClass *c = Fake(cls); c != nullptr; c = c->base) {
      if (c == to) return 1;
    }
    const FakeClass *from = Fake(cls);
    // Reached when no base matched. An array of String passes for an array of Object because
    // String derives from Object. A plain array does not pass for an array of String, as it has no
    // element class to compare. Here cls must not be null.
    if ((from->family == Sorvath::LType::typeArray || from->family == Sorvath::LType::typeMap) &&
        from->family == to->family && from->element != nullptr) {
      if (to->element == nullptr) return 1;
      return IsSubclassOf(reinterpret_cast<const Sorvath::LClass *>(from->element),
                          reinterpret_cast<const Sorvath::LClass *>(to->element));
    }
    return 0;
  }

  static std::vector<std::u32string> RaisedClasses() {
    std::vector<std::u32string> names;
    for (const Raised &r : s_raised) names.push_back(r.className);
    return names;
  }
};

}  // namespace sorvath_test

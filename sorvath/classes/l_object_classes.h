// The class objects of the root class, native-object holders, function types, structures,
// exceptions, tasks and threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "sorvath/classes/l_class.h"

namespace Sorvath {

class LContext;
class LPrototype;

class LGenericObjClass : public LClass {
 public:
  using LClass::LClass;
  LObject *Clone() override { return new LGenericObjClass(*this); }
  LObject *Duplicate() override { return Clone(); }
  void ImportNativeClass() override;
};

// Its instances are native objects holding no engine object until a constructor stores one.
class LNativeObjClass : public LClass {
 public:
  LNativeObjClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name);
  LObject *Clone() override { return new LNativeObjClass(*this); }
  LObject *Duplicate() override { return Clone(); }
  void ImportNativeClass() override;
};

// Its instances are exception objects with an empty message.
class LExceptionClass : public LClass {
 public:
  LExceptionClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name);
  LObject *Clone() override { return new LExceptionClass(*this); }
  LObject *Duplicate() override { return Clone(); }
  void ImportNativeClass() override;
};

// A function type; the plain "Function" class has no prototype.
class LFunctionClass : public LClass {
 public:
  LFunctionClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name,
                 std::shared_ptr<LPrototype> prototype);

  int GetFamily() const override { return LType::typeFunction; }
  // Every function class is a "Function"; otherwise only one of the same result, const-ness
  // and argument types.
  int IsInstanceOf(const LClass *cls) const override;
  void DisposeMembers() override;
  // Declares "<init>", which binds a closure's captured values, when the type has a prototype.
  void ImportNativeClass() override;
  LObject *Clone() override { return new LFunctionClass(*this); }

  // The captures constructor: arguments 1.. become the function object's captured values.
  static void BindCaptures(LContext &context);
  LObject *Duplicate() override { return Clone(); }

  std::shared_ptr<LPrototype> m_spPrototype;
};

// A structure: its instances are pointer objects over fresh copies of its initial values.
class LStructureClass : public LClass {
 public:
  using LClass::LClass;

  int GetFamily() const override { return LType::typeStructure; }
  uint64_t GetDataSize() const override { return m_arrange.GetAlignedSize(); }
  uint32_t GetDataAlignment() const override { return static_cast<uint32_t>(m_arrange.m_nMaxAlign); }
  LObject *CreateInstance() override;
  bool AddSuperClass(LClass *base) override;
  // Embeds the implemented structure's members.
  bool AddImplementClass(LClass *face) override;
  LObject *Clone() override { return new LStructureClass(*this); }
  LObject *Duplicate() override { return Clone(); }

  // The structure assignments: copy n bytes between pointer objects or raw addresses; ranges
  // too short or null operands copy nothing.
  static uint64_t CopyPointerStructure(uint64_t left, uint64_t right, uint64_t n);
  static uint64_t CopyAddressStructure(uint64_t left, uint64_t right, uint64_t n);

  // Where the members of a base or implemented structure start.
  std::map<const LClass *, uint64_t> m_mapBaseOffsets;
  uint64_t m_nReserved[2] = {0, 0};
  // The machine's pointer classes to this structure, made on first use.
  LClass *m_pPointerClass = nullptr;
  LClass *m_pConstPointerClass = nullptr;
};

// Tasks and threads: the result type of the task function is the class's "@Type".
template <typename Self>
class LTaskClassOf : public LClass {
 public:
  LTaskClassOf(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name,
               const LType &result)
      : LClass(vm, parent, cls, name), m_typeResult(result) {}
  LObject *Clone() override { return new Self(static_cast<const Self &>(*this)); }
  LObject *Duplicate() override { return Clone(); }
  void ImportNativeClass() override {
    AddTypeDefAs(U"@Type", m_typeResult, false, nullptr);
    ImportNativeClassDesc(this, Self::Description());
  }

  LType m_typeResult;
};

class LTaskClass : public LTaskClassOf<LTaskClass> {
 public:
  using LTaskClassOf::LTaskClassOf;
  static const LNativeClassDesc *Description();
};
class LThreadClass : public LTaskClassOf<LThreadClass> {
 public:
  using LTaskClassOf::LTaskClassOf;
  static const LNativeClassDesc *Description();
};

}  // namespace Sorvath

// Class objects: a class is a namespace (its static members, nested classes and functions) and
// holds what its instances share: base class and interfaces, virtual functions for its own
// layout and for each class it can be seen as, the instance layout with its initial values, the
// prototype instances are cloned from, the finaliser and the operator records.
#pragma once

#include <map>
#include <vector>

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/classes/l_operator_desc.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"

namespace Sorvath {

class LPrototype;
struct LNativeClassDesc;
struct LNativeFuncDesc;

class LClass : public LNamespace {
 public:
  // cls is the class of the class object ("Class"), null while that one is made.
  LClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name);
  // Shares the layout buffer and the prototype; not complete.
  LClass(const LClass &source);
  ~LClass() override;

  LClass *AsClass() override { return this; }
  LObject *Clone() override;
  LObject *Duplicate() override;
  void DisposeMembers() override;

  // The family the class belongs to (array, map, string, ...), by its kind of class object.
  virtual int GetFamily() const { return LType::typeObject; }
  // The element class of an array or map class; the type a pointer or data array holds.
  virtual LClass *GetElementClass() const { return nullptr; }
  virtual LType GetElementType() const { return LType(LType::typeUnused); }
  virtual uint64_t GetFirstDimension() const { return 0; }
  // The bytes and alignment of a value held by value (structures, data arrays); 0 otherwise.
  virtual uint64_t GetDataSize() const { return 0; }
  virtual uint32_t GetDataAlignment() const { return 0; }
  // 1 when this class is cls or derives from or implements it; other non-zero codes are the
  // conversions of particular families.
  virtual int IsInstanceOf(const LClass *cls) const;
  // The virtual functions of this class as cls's layout expects them, or null.
  virtual LVirtualFunctionTable *GetVirtualVectorAs(const LClass *cls);
  virtual LObject *CreateInstance();
  // Runs the finaliser on this thread's context with the object as this.
  virtual void CallFinalizer(LObject *object) noexcept;
  virtual bool AddSuperClass(LClass *base);
  virtual bool AddImplementClass(LClass *face);
  virtual void CompleteClass();
  virtual LObject *SetPrototypeObject(LObject *prototype);
  // Declares the built-in members of a built-in class; nothing for a script's class.
  virtual void ImportNativeClass() {}
  virtual const LUnaryOperatorDesc *FindUnaryOperator(int32_t op, uint32_t access) const;
  virtual const LBinaryOperatorDesc *FindBinaryOperator(int32_t op, const LType &right,
                                                        uint32_t access) const;
  virtual void AddUnaryOperator(int32_t op, const LType &result, LUnaryOperatorFunction func,
                                uint64_t data, bool constant, bool keeps,
                                const char32_t *comment);
  // The key is the right type an inherited record must have to be replaced (by default the
  // record's own right type).
  virtual void AddBinaryOperator(int32_t op, const LType &result, const LType &right,
                                 LBinaryOperatorFunction func, uint64_t data, bool constant,
                                 bool keeps, const char32_t *comment, const LType *key = nullptr);

  void MergeImplementVectors(LClass *face);
  // Declares the members a description lists; type names are looked up in the class, then in
  // the extra namespaces, then from the global namespace. Parse problems go to the compile
  // report hooks and the import goes on with what was read.
  static void ImportNativeClassDesc(LClass *cls, const LNativeClassDesc *desc,
                                    const std::vector<LNamespace *> *extra = nullptr);
  // Each record becomes a virtual function through OverrideVirtualFunction.
  static void ImportNativeFunctions(LClass *cls, const LNativeFuncDesc *records);
  // Gives the class its base and lists it for completing together with the others.
  static void AddSuperClassToList(LClass *cls, LClass *base, std::vector<LClass *> &list);
  static std::pair<int64_t, LObjPtr> OverrideVirtualFunction(LClass *cls, const char32_t *name,
                                                             LFunctionObj *function,
                                                             const LPrototype *match);
  static const LBinaryOperatorDesc *FindBinaryOperatorIn(int32_t op, const LClass *owner,
                                                         const LType &right,
                                                         const LBinaryOperatorDesc *records,
                                                         size_t count, uint32_t access);

  // The object operators: "instanceof", identity (in)equality and "sizeof".
  static bool InstanceOf(LObject *left, LObject *right);
  static bool IdentityEquals(LObject *left, LObject *right) { return left == right; }
  static bool IdentityDiffers(LObject *left, LObject *right) { return left != right; }
  static uint64_t SizeOf(LObject *object);

  bool m_bComplete = false;
  LClass *m_pSuperClass = nullptr;
  std::vector<LClass *> m_vecImplements;
  LVirtualFunctionTable m_vtable;
  std::map<const LClass *, LVirtualFunctionTable> m_mapVirtualVectors;
  LFunctionObj *m_pFinalize = nullptr;
  LObjPtr m_pPrototype;
  LArrangementBuffer m_arrange;
  uint64_t m_nAlignedSize = 0;
  LClass *m_pArrayClass = nullptr;
  LClass *m_pMapClass = nullptr;
  std::vector<LUnaryOperatorDesc> m_vecUnaryOperators;
  std::vector<LBinaryOperatorDesc> m_vecBinaryOperators;
};

// Calls a finaliser on this thread's context; the execution context installs it. False when
// there is no context on the thread.
using CallFinalizerFn = bool (*)(LFunctionObj *finalize, LObject *object);
extern std::atomic<CallFinalizerFn> g_pfnCallFinalizer;

// Makes the type rules and the runtime objects ask class objects about classes, and the release
// of an object run its class's finaliser.
void InstallClassModelHooks();

}  // namespace Sorvath

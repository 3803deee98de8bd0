// Namespaces: the named scopes of scripts (the global one, declared namespaces, and every class,
// which derives from this). The static object variables are the generic object's members;
// beside them a namespace keeps its static data layout and the tables of functions, nested
// scopes, type aliases and generic types, with the comments of its declarations.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_generic_type_def.h"

namespace Sorvath {

class LPackage;
class LVirtualMachine;

class LNamespace : public LGenericObj {
 public:
  LNamespace(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name);
  // Members, tables, layout and buffer shared or copied; no package; a mutex of its own.
  LNamespace(const LNamespace &source);
  ~LNamespace() override;

  bool ToString(LString &text) override;
  LObject *Clone() override;
  LObject *Duplicate() override;
  void Dispose() override;

  // The class this scope is, when it is one.
  virtual LClass *AsClass() { return nullptr; }

  virtual LString GetFullName();
  virtual void AssignNamespace(LNamespace &source);
  // Empties the scope and, depth first, every scope nested in it, breaking the references
  // between scopes; the nested scopes stay listed.
  virtual void DisposeMembers();
  virtual void DisposeAllMembers();
  virtual bool DeclareObjectAs(const char32_t *name, const LType &type, const LObjPtr &object);
  virtual const LType *GetObjectTypeAs(const char32_t *name);
  virtual LObjPtr GetObjectAs(const char32_t *name);
  virtual bool DeclareClassAs(const char32_t *name, const LObjPtr &cls);
  virtual LClass *GetLocalClassAs(const char32_t *name);
  virtual LClass *FindClassAs(const char32_t *name);
  // The function replaced by one of the same argument types, or null.
  virtual LObjPtr AddFunctionAs(const char32_t *name, LFunctionObj *function);
  virtual LFunctionVariation *GetFunctionListAs(const char32_t *name);
  // The first listed function a call with these argument types may use.
  virtual LObjPtr FindFunctionAs(const char32_t *name, const std::vector<LType> &args);
  virtual bool AddClassAs(const char32_t *name, const LObjPtr &cls);
  virtual bool AddTypeDefAs(const char32_t *name, const LType &type, bool declared,
                            LType::LComment *comment);
  virtual bool AddGenericTypeAs(const char32_t *name, const LGenericTypeDef &def);

  LObjPtr GetClassAs(const char32_t *name);
  LObjPtr GetClassInScopeAs(const char32_t *name);
  const LType *GetTypeDefAs(const char32_t *name);
  // What a type name finds here, under one lock: the type alias of the name, else the class or
  // namespace of it (kept alive by this namespace's table), else neither (false).
  bool FindTypeNameAs(const char32_t *name, const LType *&alias, LNamespace *&scope);
  const LGenericTypeDef *GetGenericTypeAs(const char32_t *name);
  // Kept alive by the namespace; null for an empty text.
  LType::LComment *MakeComment(const char32_t *text);
  void SetComment(const char32_t *text);

  LNamespace *GetParent() const { return static_cast<LNamespace *>(m_pParent.Get()); }

  LVirtualMachine *m_pVM;
  LObjPtr m_pParent;
  LString m_name;
  LPackage *m_pPackage = nullptr;
  LArrangementBuffer m_arrangeStatic;
  // Looked up by a view of the name: a search makes no string.
  std::map<std::u32string, LFunctionVariation, std::less<>> m_mapFunctions;
  // How many of those names spell an operator ("operator +"): a binary operator on objects
  // looks for one in every enclosing scope, and most scopes have none.
  std::atomic<size_t> m_nOperatorNames{0};
  std::map<std::u32string, LObjPtr, std::less<>> m_mapClasses;
  std::map<std::u32string, LType, std::less<>> m_mapTypeDefs;
  std::map<std::u32string, LGenericTypeDef, std::less<>> m_mapGenericTypes;
  std::vector<std::shared_ptr<LType::LComment>> m_vecComments;
  std::shared_ptr<LType::LComment> m_pComment;
  std::recursive_mutex m_mutex;
};

}  // namespace Sorvath

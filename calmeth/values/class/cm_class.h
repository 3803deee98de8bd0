// A script class object: its name, base class and interfaces, and the finalizer the release
// path calls.
#pragma once

#include <vector>

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMClass : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMClass)

 public:
  CMClass(CMClass *metaClass, const wchar_t *name);
  ~CMClass() override;

  const wchar_t *GetWideName() { return name_.GetWideCharArray(); }
  CMClass *GetBaseClass() const { return base_; }
  // The base is not counted; classes live in the machine's registry.
  void SetBaseClassPointer(CMClass *base) { base_ = base; }
  void AddInterfacePointer(CMClass *cls) { interfaces_.push_back(cls); }

  // True for this class, its bases and the interfaces of any of them.
  bool IsDerivedFrom(const CMClass *cls) const;
  bool IsDerivedFromName(const wchar_t *name) const;

  // The finalizer the class resolved, or null when it has none worth calling; the class
  // keeps one reference.
  CMFunctionObject *GetFinalizer() const { return finalizer_; }
  void SetFinalizer(CMFunctionObject *function);
  // A method found by name, with one reference for the caller; null when there is none.
  CMFunctionObject *FindMethodFunction(const wchar_t *name);

  CMObject *CloneDeep(CMContext *ctx) override;
  void ResetForReuse(CMContext *ctx) override;

 private:
  bool Reaches(const CMClass *cls, int32_t depth) const;
  bool ReachesName(const wchar_t *name, int32_t depth) const;

  SSystem::SString name_;
  CMClass *base_ = nullptr;
  std::vector<CMClass *> interfaces_;
  CMFunctionObject *finalizer_ = nullptr;
};

}  // namespace Calmeth

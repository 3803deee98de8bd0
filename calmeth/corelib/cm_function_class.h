// "Function", the class of function values, a kind of "HashMap"; and the function class of
// one signature ("Function<int,Object,String>"), the class of function literals.
#pragma once

#include <memory>

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMFunctionPrototype;

class CMFunctionClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMFunctionClass)

 public:
  using CMClass::CMClass;

  // The signature this class stands for; null for "Function" itself.
  CMFunctionPrototype *GetFunctionPrototype() const { return prototype_; }
  void Initialize(CMContext *ctx) override;

 protected:
  CMFunctionPrototype *prototype_ = nullptr;
};

class CMGenericFunctionClass : public CMFunctionClass {
  BSL_DECLARE_RUNTIME_CLASS(CMGenericFunctionClass)

 public:
  // Keeps a copy of the prototype.
  CMGenericFunctionClass(CMClass *metaClass, const wchar_t *name, const CMFunctionPrototype &prototype);
  ~CMGenericFunctionClass() override;

  void Initialize(CMContext *ctx) override;
  void ReleaseMembers() override;

  // "Function<result,owner,parameter...>" with full class names, "void" and "Object" for the
  // missing ones.
  static SSystem::SString MakeName(const CMFunctionPrototype &prototype);

 private:
  std::unique_ptr<CMFunctionPrototype> owned_;
};

}  // namespace Calmeth

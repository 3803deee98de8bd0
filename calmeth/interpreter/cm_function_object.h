// A function value: the overloads of one name, chosen per call by the argument values.
#pragma once

#include <vector>

#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/values/objects/cm_dynamic_object.h"

namespace Calmeth {

class CMFunctionObject : public CMDynamicObject {
  BSL_DECLARE_RUNTIME_CLASS(CMFunctionObject)

 public:
  CMFunctionObject(CMClass *cls, const wchar_t *name);
  // One native overload taking any arguments.
  CMFunctionObject(CMClass *cls, CMNativeCallback callback, void *callbackValue);
  // A full copy: every prototype duplicated.
  explicit CMFunctionObject(const CMFunctionObject &other);
  ~CMFunctionObject() override;

  SSystem::SString &GetName() { return name_; }
  CMClass *GetOwnerClass() const { return owner_; }
  void SetOwnerClass(CMClass *owner) { owner_ = owner; }

  // Takes over the prototype; the index it stands at, or would have stood at when an equal
  // one is kept.
  uint32_t AddPrototype(CMFunctionPrototype *prototype, bool replace);
  void SetPrototypeAt(uint32_t index, CMFunctionPrototype *prototype);
  uint32_t GetPrototypeCount() const { return static_cast<uint32_t>(prototypes_.size()); }
  CMFunctionPrototype *GetPrototype(uint32_t index) const {
    return index < prototypes_.size() ? prototypes_[index] : nullptr;
  }
  CMFunctionPrototype *GetDefaultPrototype() const { return current_; }
  // The first overload that accepts the arguments, or null.
  CMFunctionPrototype *FindPrototype(CMObject **arguments, uint32_t count) const;
  void ReleaseClosures();

  const wchar_t *GetScriptClassName() override;
  void ResetForReuse(CMContext *ctx) override;
  void VisitHeld(CMHeldVisitor &visitor) override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  void DeletePrototypes();

  SSystem::SString name_;
  CMClass *owner_ = nullptr;
  CMFunctionPrototype *current_ = nullptr;
  std::vector<CMFunctionPrototype *> prototypes_;
};

}  // namespace Calmeth

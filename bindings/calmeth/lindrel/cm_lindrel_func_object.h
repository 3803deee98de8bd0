// `Calmeth::CMLindrelFuncObject`: a Lindrel member function seen as a Calmeth function value.
// It keeps a reference temporary of its context on the object whose member it is: the
// reference lets go by itself when that object ends, so the value never points at a freed
// object. Calls run through the native callback `CallLindrelMethod` on the this value.
#pragma once

#include <cstdint>
#include <thread>

#include "calmeth/interpreter/cm_function_object.h"

class BVSContextServices;
class BVSObject;
class BVSReference;

namespace Calmeth {

class CMLindrelObject;

class CMLindrelFuncObject : public CMFunctionObject {
  BSL_DECLARE_RUNTIME_CLASS(CMLindrelFuncObject)

 public:
  // The member `name` of the end of owner's reference chain, of ctx's Function class (none
  // without ctx); its prototype comes from the target's class information (an untyped
  // variadic one without it). Null without memory.
  static CMLindrelFuncObject *Make(CMContext *ctx, CMLindrelObject *owner, const wchar_t *name);
  ~CMLindrelFuncObject() override;

  BVSContextServices *GetContext() const { return context_; }
  // The object whose member this is; null once it has ended.
  BVSObject *GetTarget() const;
  uint32_t GetFunctionIndex() const { return functionIndex_; }

 private:
  CMLindrelFuncObject(CMClass *functionClass, const wchar_t *name, BVSContextServices *context,
                      BVSReference *target);

  BVSContextServices *context_;
  BVSReference *target_;  // a reference temporary of context_, owned
  std::thread::id thread_;  // the context's
  uint32_t functionIndex_ = 0xFFFFFFFFu;
};

// The native callback of Lindrel member functions: callbackValue is the member's name, kept by
// the wrapper's context for its whole life. The this value must be a wrapper; the arguments
// become Lindrel temporaries. A new wrapper of the call's value (empty without one), or null
// with the exception raised.
CMObject *CallLindrelMethod(CMContext *ctx, void *callbackValue, CMObject *thisValue, CMObject **arguments,
                            uint32_t count);

}  // namespace Calmeth

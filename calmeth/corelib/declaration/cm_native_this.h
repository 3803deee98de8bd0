// `this` of the methods of classes that wrap an engine object: the engine object behind a
// native object, cast to the type the method needs, and the message forms that name a wrong
// `this`.
#pragma once

#include "base/bsl_object.h"

namespace SSystem {
class SObject;
}

namespace Calmeth {

class CMContext;
class CMObject;

// How a class words its wrong-`this` message.
enum class CMThisForm {
  kPlain,     // "this が <Class> ではありません"
  kMethod,    // "<Class>.<method> の this が <Class> ではありません"
  kFunction,  // "<Class>.<method> 関数の this が <Class> ではありません"
  kNamed,     // "<method> の this が <Class> ではありません"
};

// Raised once (nothing pending before), default exception class; answers null.
CMObject *RaiseThisMessage(CMContext *ctx, CMThisForm form, const wchar_t *className, const wchar_t *method);

// The engine object of a native-object `this`: the reference's target, or what its owning box
// holds. Null for another kind of value and for a disposed or closed object.
SSystem::SObject *ResolveEngineObject(CMObject *thisValue);

// The engine object cast to the method's type, or the message and null.
template <class T>
T *ResolveEngineThis(CMContext *ctx, CMObject *thisValue, CMThisForm form, const wchar_t *className,
                     const wchar_t *method) {
  SSystem::SObject *engine = ResolveEngineObject(thisValue);
  T *typed = engine != nullptr ? BSLCast<T>(engine) : nullptr;
  if (typed == nullptr) RaiseThisMessage(ctx, form, className, method);
  return typed;
}

}  // namespace Calmeth

// Engine-to-script calls of the scripted scene objects: argument values, wrappers of engine
// objects, and one synchronous call of a method by name whose exception is reported, never
// passed on. A call made while the same host is already in one (another thread's pass, or a
// script that drives its own item) is refused as a missing method.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_context.h"

namespace MovenaGL {
class S3DScene;
}  // namespace MovenaGL

namespace SSystem {
class SObject;
}  // namespace SSystem

namespace Sorvath {

class LClass;
class LReference;
class LObject;
class LTaskObj;
class LVirtualMachine;
class S3DSceneCustomProperty;

LValue IntValue(int32_t kind, int64_t value);
LValue RealValue(double value);
LValue StringValue(LVirtualMachine *vm, const wchar_t *text);
// A fresh wrapper (class may be null) of the engine object; a null object gives a null value.
LValue WrapperValue(LClass *cls, SSystem::SObject *object);
// A fresh wrapper of the scene, of the script class the scene names ("RuxalTez4.Scene" when the
// machine has no class of that name), so that a scene sprite's scene is a SceneSprite.
LValue SceneWrapperValue(LVirtualMachine *vm, MovenaGL::S3DScene *scene);
// A fresh wrapper of an engine object the engine lends for one call (a draw's render context):
// once this ends, the wrapper and every copy the script kept of it stand for nothing.
class CallScopedWrapper {
 public:
  CallScopedWrapper(LClass *cls, SSystem::SObject *object);
  ~CallScopedWrapper();
  CallScopedWrapper(const CallScopedWrapper &) = delete;
  CallScopedWrapper &operator=(const CallScopedWrapper &) = delete;

  const LValue &Value() const { return m_value; }

 private:
  std::shared_ptr<LReference> m_reference;
  LObjPtr m_wrapper;
  LValue m_value;
};
// A pointer object over a copy of the bytes, made on the host's task context; null for null.
LValue BlockValue(S3DSceneCustomProperty &host, const void *data, uint64_t bytes);

class LScriptCallGuard {
 public:
  std::atomic<bool> busy{false};
};

// Every engine-to-script call of the Sorvath bindings: name(args) on the object, synchronously
// on the task, as one engine call of the task's machine, so that the machine's stop reaches it
// and what its script still holds at its end goes back on this thread. False (nothing called)
// when the machine is stopped or ending. The caller's hold of the object (letGo, optional) goes
// at the call's end while the call still counts, on the task's context: an object the script
// let go of ends there, its finalizer run, before the machine's end may go on.
bool CallEngineMethod(LTaskObj *task, LObject *object, const char32_t *name, const LValue *args, uint64_t argc,
                      LContext::CallResult &result, LObjPtr *letGo = nullptr);

// Calls name(args) on the host's script object on the host's task and reports an exception
// through the host. True when the call ended without one.
bool CallScriptMethod(S3DSceneCustomProperty &host, LScriptCallGuard &guard, const char32_t *name,
                      const std::vector<LValue> &args);

}  // namespace Sorvath

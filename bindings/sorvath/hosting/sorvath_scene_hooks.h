// The scene layer's hooks into Sorvath, as the engine hosting fills them.
#pragma once

#include "scene3d/composer/s3d_sorvath_hooks.h"

namespace Sorvath {

class LSorvathSceneHooks : public MovenaGL::S3DSorvathHooks {
 public:
  // A composition manager's machine: built on the calling script's machine (sharing its
  // classes) or with fresh standard classes and the engine package compiled in; files open
  // through the engine from then on, and the include path comes from the environment.
  LVirtualMachine *CreateMachine(LVirtualMachine *parent) override;
  void ReleaseMachine(LVirtualMachine *machine) override;

  MovenaGL::S3DSorvathExpression *CompileExpression(LVirtualMachine *machine, const wchar_t *text,
                                                    SSystem::SString &error) override;
  void EvaluateExpression(MovenaGL::S3DSorvathExpression &expression, LValue &result) override;
  void ParseLiteral(LVirtualMachine *machine, const wchar_t *text, LValue &result) override;

  BSLObject *FindSource(LVirtualMachine *machine, const wchar_t *keyPath, const wchar_t *fileName) override;
  BSLObject *LoadSource(LVirtualMachine *machine, const wchar_t *keyPath, SSystem::SFileInterface *file,
                        MovenaGL::S3DSceneComposer *composer) override;

  void ReleaseValue(LValue *value) override;
  void ReleaseObject(LObject *object) override;
};

}  // namespace Sorvath

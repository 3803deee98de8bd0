// What the Sorvath language installs at start-up so that the scene layer reaches a manager's
// Sorvath machine without depending on the language, which lies above it. Until installed, a
// manager has no Sorvath machine: expressions do not compile and scripts load nothing.
#pragma once

#include <cstdint>

class BSLObject;

namespace Sorvath {
class LObject;
class LValue;
class LVirtualMachine;
}  // namespace Sorvath

namespace SSystem {
class SFileInterface;
class SString;
}  // namespace SSystem

namespace MovenaGL {

class S3DSceneComposer;

// A condition compiled by the language: its task and evaluator live behind this.
class S3DSorvathExpression {
 public:
  virtual ~S3DSorvathExpression() = default;
};

class S3DSorvathHooks {
 public:
  virtual ~S3DSorvathHooks() = default;

  // A machine with one count: sharing the parent's standard classes and starting from a copy
  // of its namespace, or set up anew with the engine's start-up script.
  virtual Sorvath::LVirtualMachine *CreateMachine(Sorvath::LVirtualMachine *parent) = 0;
  // Drops one count; the last finishes and deletes the machine.
  virtual void ReleaseMachine(Sorvath::LVirtualMachine *machine) = 0;

  // The compiled expression, or null with the compiler's error text.
  virtual S3DSorvathExpression *CompileExpression(Sorvath::LVirtualMachine *machine,
                                                  const wchar_t *text, SSystem::SString &error) = 0;
  virtual void EvaluateExpression(S3DSorvathExpression &expression, Sorvath::LValue &result) = 0;
  virtual void ParseLiteral(Sorvath::LVirtualMachine *machine, const wchar_t *text,
                            Sorvath::LValue &result) = 0;

  // A new hold on a source already known under the key path or, failing that, the file name;
  // null when neither is known.
  virtual BSLObject *FindSource(Sorvath::LVirtualMachine *machine, const wchar_t *keyPath,
                                const wchar_t *fileName) = 0;
  // Loads the source from the open file (not taken) and compiles it for the composer, each
  // compiler message going to the composer's error sink; a hold on the source, or null when
  // nothing loaded.
  virtual BSLObject *LoadSource(Sorvath::LVirtualMachine *machine, const wchar_t *keyPath,
                                SSystem::SFileInterface *file, S3DSceneComposer *composer) = 0;

  // Empties a value a script-instance holder keeps.
  virtual void ReleaseValue(Sorvath::LValue *value) = 0;
  // Drops one count of an object a scene object was handed with its count (a bullet's user
  // data); the last count runs its release and deletes it.
  virtual void ReleaseObject(Sorvath::LObject *object) = 0;
};

// Null uninstalls. Managers keep the hooks they were made with.
void InstallSorvathHooks(S3DSorvathHooks *hooks);
S3DSorvathHooks *GetSorvathHooks();

}  // namespace MovenaGL

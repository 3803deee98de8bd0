// What the Calmeth language installs at start-up so that the scene layer reaches a manager's
// Calmeth machine without depending on the language, which lies above it. Until installed, a
// manager has no Calmeth machine and scene scripts of that language load nothing.
#pragma once

#include <cstdint>

namespace Calmeth {
class CMContext;
class CMObject;
class CMVirtualMachine;
}  // namespace Calmeth

namespace SSystem {
class SParserErrorInterface;
class SString;
class SStringParser;
}  // namespace SSystem

namespace MovenaGL {

class S3DCalmethHooks {
 public:
  virtual ~S3DCalmethHooks() = default;

  // An empty machine for a new manager; its classes exist only once it is initialised.
  virtual Calmeth::CMVirtualMachine *CreateMachine() = 0;
  // Stops the machine's script threads and waits for them.
  virtual void TerminateThreads(Calmeth::CMVirtualMachine *machine) = 0;
  virtual void DestroyMachine(Calmeth::CMVirtualMachine *machine) = 0;
  // A copy of the parent's classes (or every class library without one); the owner, when
  // given, takes the machine from its previous owner; the flag is stored in the machine.
  virtual void InitializeMachine(Calmeth::CMVirtualMachine *machine,
                                 Calmeth::CMVirtualMachine *parent, void *owner, uint8_t flag) = 0;

  virtual Calmeth::CMContext *CreateContext(Calmeth::CMVirtualMachine *machine) = 0;
  virtual void DestroyContext(Calmeth::CMContext *context) = 0;

  // Whether a script of that file name is in the machine.
  virtual bool FindScript(Calmeth::CMVirtualMachine *machine, const wchar_t *fileName) = 0;
  // Parses and registers the text under its path; errors become the context's pending
  // exception.
  virtual void LoadScript(Calmeth::CMContext *context, SSystem::SStringParser &text,
                          const wchar_t *path) = 0;
  // Takes the pending exception's message and position, releases the exception and clears
  // it with its position; false when none is pending.
  virtual bool TakePendingException(Calmeth::CMContext *context, SSystem::SString &message,
                                    SSystem::SString &source, int64_t &line,
                                    SSystem::SString &detail) = 0;

  // Compiles the text and runs it once for its function object on a new context, which the
  // caller then owns with the object; the pending exception goes to the tracer when there is
  // one and is cleared.
  virtual Calmeth::CMObject *CompileCode(Calmeth::CMVirtualMachine *machine, const wchar_t *text,
                                         SSystem::SParserErrorInterface *tracer,
                                         Calmeth::CMContext *&context) = 0;

  // Drops one count of an object: through its context when it has one, else under the
  // language's count lock, deleting it below one.
  virtual void ReleaseObject(Calmeth::CMObject *object, Calmeth::CMContext *context) = 0;
  // Takes one count of an object under the language's count lock (scene objects that hold a
  // script object, such as a bullet's owner).
  virtual void RetainObject(Calmeth::CMObject *object) = 0;
};

// Null uninstalls. Managers keep the hooks they were made with.
void InstallCalmethHooks(S3DCalmethHooks *hooks);
S3DCalmethHooks *GetCalmethHooks();

}  // namespace MovenaGL

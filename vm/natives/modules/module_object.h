// "SSystem::Module": one module that machine code loads while it runs, linked into the
// machine that runs the caller until it is replaced or the object is released. A saved heap
// records the path and the module number; loading the heap links the module again under the
// same number, so code addresses into it stay valid.
#pragma once

#include <cstdint>
#include <string>

#include "vm/module/executable_module.h"
#include "vm/objects/volatile_object.h"

namespace SSystem {
class SFileInterface;
}

namespace BVSMovena2 {

class StandardVM;

class ModuleObject : public BVSVolatileObject, public ExecutableModule {
  BSL_DECLARE_RUNTIME_CLASS(ModuleObject)

 public:
  ModuleObject() = default;
  // Drops a module still linked from the machine's table (without its finalisers), so the
  // machine never keeps a module that is gone.
  ~ModuleObject() override;

  const wchar_t *GetTypeName() const override;
  void ReleaseResources(VirtualMachine *machine, ProcessorContext *context) override;
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                            ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                            ProcessorContext *context) override;

  // Unlinks (finalisers run) and unloads a linked module; the path is emptied.
  void UnlinkFrom(StandardVM *machine);
  // Opens the path for reading and loads and links the module under the number (-1: a new
  // one). 0, the loader's code, or 1.
  int32_t LoadByPath(StandardVM *machine, const std::u16string &path, int32_t number);
  // Loads from a file that stays its owner's and links under a new number: 0 or 1.
  int32_t LoadFromFile(StandardVM *machine, SSystem::SFileInterface *file);

  bool IsLinked() const { return linkedMachine_ != nullptr; }
  const std::u16string &GetModulePath() const { return modulePath_; }

 private:
  bool LinkInto(StandardVM *machine, int32_t number);

  StandardVM *linkedMachine_ = nullptr;  // the linked flag: the machine that holds the module
  std::u16string modulePath_;
};

}  // namespace BVSMovena2

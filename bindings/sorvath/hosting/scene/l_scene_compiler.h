// The compiler of a scene's script sources: its messages go to the composer's error report.
#pragma once

#include <memory>

#include "sorvath/compiler/l_compiler.h"
#include "system/object/s_object.h"

namespace MovenaGL {
class S3DSceneComposer;
}  // namespace MovenaGL

namespace Sorvath {

class LSourceFile;

class LSceneCompiler : public LCompiler {
 public:
  LSceneCompiler(LVirtualMachine *vm, MovenaGL::S3DSceneComposer *owner) : LCompiler(vm), composer(owner) {}
  void OnOutput(const LString &line) override;

  MovenaGL::S3DSceneComposer *composer;
};

// What the composer keeps of a compiled scene source.
class LSourceFilePtrObj : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(LSourceFilePtrObj)

 public:
  explicit LSourceFilePtrObj(std::shared_ptr<LSourceFile> file) : source(std::move(file)) {}
  ~LSourceFilePtrObj() override;

  std::shared_ptr<LSourceFile> source;
};

}  // namespace Sorvath

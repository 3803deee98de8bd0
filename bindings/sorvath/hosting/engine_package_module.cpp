/*
 * Compiles the engine package's source into a machine, reusing the compile already running on this
 * thread for that machine or else a temporary compiler that traces its output.
 */
#include "bindings/sorvath/hosting/engine_package_module.h"

#include <memory>
#include <string>

#include "bindings/sorvath/package/engine_package_directory.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/platform/trace.h"

namespace Sorvath {

void LEnginePackageModule::ImportTo(LVirtualMachine *vm) {
  if (vm == nullptr) return;
  // The importing compile goes on with the package's declarations, its diagnostics with them.
  LCompiler *compiler = LCompiler::t_pCurrent;
  std::unique_ptr<LCompilerToReceiveOutput> own;
  // A current compiler that belongs to another machine is no use here: the package has to be
  // compiled into vm.
  if (compiler == nullptr || compiler->m_pVM != vm) {
    own = std::make_unique<LCompilerToReceiveOutput>(vm, nullptr, [](const LString &line) {
      std::string text;
      line.ToUtf8(text);
      SSystem::Trace("%s", text.c_str());
    });
    compiler = own.get();
  }
  LCurrentCompiler current(compiler);
  LEnginePackageDirectory builtIn;
  // Both opens only probe whether the name can be found; the results are compared with null and
  // dropped.
  const bool listed = OpenFileGlobal(kEnginePackageFileName, LPureFile::modeRead) != nullptr ||
                      vm->m_sources.m_dirs.OpenFile(kEnginePackageFileName, LPureFile::modeRead) != nullptr;
  compiler->IncludeScript(kEnginePackageFileName, listed ? nullptr : &builtIn);
}

}  // namespace Sorvath

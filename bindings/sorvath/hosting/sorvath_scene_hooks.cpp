/*
 * Gives the scene layer its Sorvath services: making and releasing machines, compiling and running
 * expressions, and finding or loading script sources. CreateMachine sets up file access, search
 * folders and native functions before it compiles the engine package. Expressions go out behind an
 * engine interface and are cast back when evaluated. Machines and source objects go back through
 * the release methods here.
 */
#include "bindings/sorvath/hosting/sorvath_scene_hooks.h"

#include <atomic>
#include <memory>

#include "bindings/sorvath/hosting/compiled_expression.h"
#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/hosting/l_tez4_file.h"
#include "bindings/sorvath/hosting/scene/l_scene_compiler.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/text/l_source_file.h"
#include "system/file/s_file_interface.h"
#include "bindings/sorvath/package/engine_package_directory.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/platform/trace.h"
#include "system/string/s_string.h"

namespace Sorvath {

namespace {
// Head of the native function lists, read once by each CreateMachine, so setting it does not
// change machines that already exist.
std::atomic<const LNativeFuncLink *> hostNativeLists{nullptr};

// Carries a compiled expression through the engine, which sees only the base type.
class SceneExpression : public MovenaGL::S3DSorvathExpression {
 public:
  LCompiledExpression compiled;
};

std::string Utf8(const LString &text) {
  std::string out;
  text.ToUtf8(out);
  return out;
}
}  // namespace

void SetEngineNativeFuncLists(const LNativeFuncLink *first) { hostNativeLists.store(first); }

LVirtualMachine *LSorvathSceneHooks::CreateMachine(LVirtualMachine *parent) {
  auto *vm = new LVirtualMachine();
  const bool fresh = parent == nullptr;
  if (fresh) {
    vm->Initialize();
  } else {
    vm->InitializeRef(*parent);
  }
  // These hooks are globals and not part of the machine, so they apply to the whole process. They
  // are in place before the package is included below.
  g_pfnOpenFile.store(&OpenEngineFile);
  g_pfnReplaceFile.store(&ReplaceEngineFile);
  AddIncludeDirectories(*vm, L"SORVATH_INCLUDE_PATH");
  // The library's own package source, after every folder that may hold a game's copy.
  vm->m_sources.m_dirs.m_dirs.push_back(std::make_shared<LEnginePackageDirectory>());
  if (const LNativeFuncLink *lists = hostNativeLists.load()) vm->AddNativeFuncList(lists);
  // Only a machine without a parent compiles the package; one made from a parent is set up by
  // InitializeRef instead.
  if (fresh) {
    LCompilerToReceiveOutput compiler(vm, nullptr, [](const LString &line) {
      SSystem::Trace("%s", Utf8(line).c_str());
    });
    LCurrentCompiler current(&compiler);
    compiler.IncludeScript(kEnginePackageFileName, nullptr);
  }
  return vm;
}

void LSorvathSceneHooks::ReleaseMachine(LVirtualMachine *machine) {
  if (machine == nullptr) return;
  // A count of 1 means the caller's hold is the last, so ReleaseAll runs while the machine still
  // exists. At 2 or more, others still use it and only this one count is dropped.
  if (machine->GetRefCount() == 1) machine->ReleaseAll();
  // ReleaseRef takes the address of an LObject pointer, so the machine needs a local variable of
  // that type.
  LObject *object = machine;
  LObject::ReleaseRef(&object);
}

MovenaGL::S3DSorvathExpression *LSorvathSceneHooks::CompileExpression(LVirtualMachine *machine, const wchar_t *text,
                                                                      SSystem::SString &error) {
  auto expression = std::make_unique<SceneExpression>();
  // On failure the message goes to error and the unique pointer deletes the expression; on success
  // error is left as it was.
  if (!expression->compiled.Compile(machine, text)) {
    error = expression->compiled.GetMessage();
    return nullptr;
  }
  return expression.release();
}

void LSorvathSceneHooks::EvaluateExpression(MovenaGL::S3DSorvathExpression &expression, LValue &result) {
  // An expression of another type leaves result untouched, whereas ParseLiteral overwrites its
  // result even on failure, with an empty value.
  if (auto *own = dynamic_cast<SceneExpression *>(&expression)) result = own->compiled.Run(nullptr);
}

void LSorvathSceneHooks::ParseLiteral(LVirtualMachine *machine, const wchar_t *text, LValue &result) {
  LCompiledExpression literal;
  result = literal.Compile(machine, text) ? literal.Run(nullptr) : LValue();
}

BSLObject *LSorvathSceneHooks::FindSource(LVirtualMachine *machine, const wchar_t *keyPath, const wchar_t *fileName) {
  if (machine == nullptr) return nullptr;
  // The key path is tried before the file name, and a null one is skipped. This only searches
  // sources the machine knows; LoadSource is what loads one.
  for (const wchar_t *path : {keyPath, fileName}) {
    if (path == nullptr) continue;
    if (std::shared_ptr<LSourceFile> known = machine->m_sources.FindSourceFile(SorvathPath(path), nullptr)) {
      return new LSourceFilePtrObj(std::move(known));
    }
  }
  return nullptr;
}

BSLObject *LSorvathSceneHooks::LoadSource(LVirtualMachine *machine, const wchar_t *keyPath,
                                          SSystem::SFileInterface *file, MovenaGL::S3DSceneComposer *composer) {
  if (machine == nullptr || file == nullptr || keyPath == nullptr) return nullptr;
  // The scene's own file stays the composer's: the directory works on a copy of it.
  LTez4File directory(file->Duplicate());
  // Duplicating the file can fail, and then there is nothing to load from.
  if (directory.GetEngineFile() == nullptr) return nullptr;
  const LString name = LURLSchemer::GetFileNameOf(SorvathPath(keyPath));
  std::shared_ptr<LSourceFile> source = machine->m_sources.LoadSourceFile(name.c_str(), &directory);
  if (!source) return nullptr;
  LSceneCompiler compiler(machine, composer);
  LCurrentCompiler current(&compiler);
  // Null from this method means the source could not be loaded; once it is, the object is returned
  // whatever compiling it reports.
  compiler.CompileSource(*source);
  return new LSourceFilePtrObj(std::move(source));
}

void LSorvathSceneHooks::ReleaseValue(LValue *value) { delete value; }

void LSorvathSceneHooks::ReleaseObject(LObject *object) {
  if (object != nullptr) LObject::ReleaseRef(&object);
}

}  // namespace Sorvath

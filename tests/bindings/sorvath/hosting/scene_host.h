// A composition manager with the engine hosting installed, its Sorvath machine with the
// engine package (the script item and controller bases' constructors are the bindings' own),
// and a composer that keeps what it reports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/sorvath/hosting/engine_hosting.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace sorvath_hosting_test {

// Sets up what scene tests run on: a manager with its Sorvath machine, and a composer whose
// reports stay in a vector for the test to read. A test compiles its script into the machine, then
// gives Build the XML of a space's children and gets a composition made by that composer. The
// fixture owns the manager, composer, info and composition and hands out plain pointers. The hooks
// and file opener are process-wide, so TearDown resets them once the objects are gone.
struct Report {
  std::string message;
  std::string source;
  int64_t line;
};

class ReportingComposer : public MovenaGL::S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  // Fails nothing by itself: a test that expects no errors has to check that the reports are
  // empty.
  void ReportError(const wchar_t *message, const wchar_t *source, int64_t line, const wchar_t *) override {
    reports.push_back({Narrow(message), Narrow(source), line});
  }
  static std::string Narrow(const wchar_t *text) {
    std::string out;
    SSystem::SString copy;
    // A null text becomes an empty one, so a report without a source can still be stored.
    copy.AssignWide(text != nullptr ? text : L"");
    SSystem::SByteArray bytes;
    if (const char *utf8 = copy.GetUTF8(bytes)) out = utf8;
    return out;
  }
  int CountOf(const std::string &message) const {
    int n = 0;
    for (const Report &r : reports) n += r.message == message ? 1 : 0;
    return n;
  }
  std::vector<Report> reports;
};

class SceneHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made by the first test of the process that needs them and left in place for the later ones.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    Sorvath::InstallEngineHosting();
    manager = std::make_unique<MovenaGL::S3DCompositionManager>();
    manager->InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
    vm = manager->GetSorvathMachine();
    // A failure here ends SetUp before the composer exists; the test body is then skipped, but
    // TearDown still runs and copes with the empty pointers.
    ASSERT_NE(vm, nullptr);
    composer = std::make_unique<ReportingComposer>(manager.get());
  }
  void TearDown() override {
    // Reverse order of creation: the composition came from the composer, which was built on the
    // manager.
    composition.reset();
    composer.reset();
    manager.reset();
    MovenaGL::InstallSorvathHooks(nullptr);
    MovenaGL::InstallScriptConditionHooks(MovenaGL::S3DScriptConditionHooks::languageSorvath, nullptr);
    Sorvath::g_pfnOpenFile.store(&Sorvath::LURLSchemer::OpenURLFile);
    Sorvath::g_pHostFileSystem.store(nullptr);
  }
  // Compile errors fail the test.
  void Compile(const char32_t *text, const char *name = "scene_script.sv") {
    // The failure is not fatal, so the test goes on after a bad script and shows further messages.
    Sorvath::LCompilerToReceiveOutput compiler(vm, nullptr, [](const Sorvath::LString &line) {
      std::string utf8;
      line.ToUtf8(utf8);
      ADD_FAILURE() << utf8;
    });
    Sorvath::LCurrentCompiler current(&compiler);
    Sorvath::LSourceFile source(text);
    source.m_strFileName = Sorvath::LString(name);
    compiler.CompileSource(source);
  }
  void AddNative(const char32_t *name, void (*native)(Sorvath::LContext &)) {
    std::lock_guard<std::recursive_mutex> lock(vm->GetGlobal()->m_mutex);
    vm->AddNativeFunc(name, native);
  }
  // A composition of the children, as a scene file's space holds them; a length in frames lets
  // it play.
  MovenaGL::S3DSceneComposer::Composition *Build(const std::string &children, int64_t totalFrames = 0) {
    // A second call replaces the info and deletes the earlier composition, so pointers from a
    // previous Build must not be used after it.
    info = std::make_unique<MovenaGL::S3DSceneComposer::CompositionInfo>();
    info->totalFrames = totalFrames;
    std::string text = "<space id=\"\"><children>" + children + "</children></space>";
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    SSystem::SXMLDocument document;
    document.ReadDocument(&file, &document, 1);
    for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
      // Nodes that are not tags are passed over. The text has one root tag, the space, which is
      // what the info receives.
      if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) info->space.CopyFrom(*document.GetChildAt(i));
    }
    composition.reset(composer->CreateComposition(info.get(), nullptr, 0));
    return composition.get();
  }

  std::unique_ptr<MovenaGL::S3DCompositionManager> manager;
  Sorvath::LVirtualMachine *vm = nullptr;
  std::unique_ptr<ReportingComposer> composer;
  std::unique_ptr<MovenaGL::S3DSceneComposer::CompositionInfo> info;
  std::unique_ptr<MovenaGL::S3DSceneComposer::Composition> composition;
};

}  // namespace sorvath_hosting_test

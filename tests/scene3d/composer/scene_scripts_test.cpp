/*
 * Checks how a composition manager and its composers drive two script languages through
 * replaceable hooks, using recorders instead of real language machines. The tests that need a
 * language install both recorders before making a manager, since the hooks must outlive it. Scenes
 * are then loaded from XML text with their script files in a memory folder, and the asset table,
 * the composer's messages and the recorded events are compared. Both recorders append to one
 * shared list, so the order of calls across the two languages can be checked as well as their
 * number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scene3d/composer/composition/s3d_script_instance_ref.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_item_creator.h"
#include "scene3d/composer/s3d_scene_debug_tracer.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_parser.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;
using composer_test::Utf8;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;

// Null and empty text both come out as "", so a recorded empty field does not tell which of the
// two was passed.
std::string ScriptText(const wchar_t *text) { return text != nullptr ? Utf8(SSystem::SString(text)) : ""; }

// The language sides stand in as recorders: machines and contexts are tokens of this file.
struct MachineToken {
  int id = 0;
};

// Machine and context pointers are addresses of this object's own tokens, cast to the language's
// types. They may be compared but not dereferenced, and they hold only while the double lives, so
// a manager using them has to be destroyed first.
class CalmethDouble : public MovenaGL::S3DCalmethHooks {
 public:
  // Borrowed from InstalledLanguages and shared with the other double, which gives one ordering
  // over both languages.
  std::vector<std::string> *events;
  std::set<std::string> scripts;  // file names in the machine
  std::string pendingError;       // raised by the next load
  std::vector<std::string> listedWhileLoading;
  // Optional. When set, each load notes how many files the manager lists at that moment; when
  // null, nothing is noted.
  S3DCompositionManager *manager = nullptr;
  MachineToken machine, context;
  // Raised by CreateContext and lowered by DestroyContext. Since the same token is handed out for
  // every context, this count is the sole sign of one that was not given back.
  int liveContexts = 0;

  explicit CalmethDouble(std::vector<std::string> *log) : events(log) {}

  Calmeth::CMVirtualMachine *CreateMachine() override {
    events->push_back("calmeth machine");
    return reinterpret_cast<Calmeth::CMVirtualMachine *>(&machine);
  }
  void TerminateThreads(Calmeth::CMVirtualMachine *) override { events->push_back("calmeth threads stopped"); }
  void DestroyMachine(Calmeth::CMVirtualMachine *) override { events->push_back("calmeth machine gone"); }
  void InitializeMachine(Calmeth::CMVirtualMachine *, Calmeth::CMVirtualMachine *, void *, uint8_t) override {}
  Calmeth::CMContext *CreateContext(Calmeth::CMVirtualMachine *) override {
    ++liveContexts;
    return reinterpret_cast<Calmeth::CMContext *>(&context);
  }
  void DestroyContext(Calmeth::CMContext *) override { --liveContexts; }
  // Looks up the bare file name, so two files in different folders collide when their last path
  // part is equal.
  bool FindScript(Calmeth::CMVirtualMachine *, const wchar_t *fileName) override {
    return scripts.count(ScriptText(fileName)) != 0;
  }
  void LoadScript(Calmeth::CMContext *, SSystem::SStringParser &text, const wchar_t *path) override {
    std::string name = ScriptText(path);
    // Keeps what follows the last separator of either kind: "a\s.cm" has it at 1, so substr(2)
    // gives "s.cm". With no separator, find_last_of gives npos, npos + 1 wraps to 0, and the whole
    // name is kept.
    scripts.insert(name.substr(name.find_last_of("\\/") + 1));
    events->push_back("loaded " + name + ": " + std::to_string(text.GetLength()));
    if (manager != nullptr) listedWhileLoading.push_back(std::to_string(manager->GetCalmethFileSources().size()));
  }
  bool TakePendingException(Calmeth::CMContext *, SSystem::SString &message, SSystem::SString &source,
                            int64_t &line, SSystem::SString &detail) override {
    // Without a pending error the output arguments stay untouched. With one, the text is handed
    // over together with a fixed position and then cleared, so a single error is raised once and
    // the following load succeeds.
    if (pendingError.empty()) return false;
    message = SSystem::SString(pendingError.c_str());
    source = SSystem::SString(L"s.cm");
    line = 3;
    detail = SSystem::SString(L"x = ;");
    pendingError.clear();
    return true;
  }
  Calmeth::CMObject *CompileCode(Calmeth::CMVirtualMachine *, const wchar_t *, SSystem::SParserErrorInterface *,
                                 Calmeth::CMContext *&out) override {
    // Clears the caller's context as well as returning null, so a stale pointer cannot pass for a
    // result.
    out = nullptr;
    return nullptr;
  }
  void RetainObject(Calmeth::CMObject *) override {}
  void ReleaseObject(Calmeth::CMObject *object, Calmeth::CMContext *owner) override {
    // The suffix is added when the object is not null and the owner is this double's context
    // token; a release through another context would leave the shorter text and fail the
    // comparison.
    events->push_back(std::string("calmeth object released") +
                      (object != nullptr && owner == reinterpret_cast<Calmeth::CMContext *>(&context) ? " in its context" : ""));
  }
};

class SorvathDouble : public MovenaGL::S3DSorvathHooks {
 public:
  std::vector<std::string> *events;
  std::set<std::string> sources;  // key paths the machine knows
  // When false, LoadSource still records the attempt but returns null and leaves the known sources
  // as they were.
  bool loads = true;
  // Filled by FindSource, one entry per lookup, with whatever manager was current at the call;
  // LoadSource adds nothing here.
  std::vector<S3DCompositionManager *> currentWhileLoading;
  MachineToken machine;

  explicit SorvathDouble(std::vector<std::string> *log) : events(log) {}

  Sorvath::LVirtualMachine *CreateMachine(Sorvath::LVirtualMachine *) override {
    events->push_back("sorvath machine");
    return reinterpret_cast<Sorvath::LVirtualMachine *>(&machine);
  }
  void ReleaseMachine(Sorvath::LVirtualMachine *) override { events->push_back("sorvath machine released"); }
  MovenaGL::S3DSorvathExpression *CompileExpression(Sorvath::LVirtualMachine *, const wchar_t *text,
                                                    SSystem::SString &error) override {
    // "ok" is the one text that compiles. The error for the rest holds a "%d" on purpose of the
    // check below: it must arrive in the output unchanged, which it would not if the message were
    // used as a format string.
    if (ScriptText(text) == "ok") return new MovenaGL::S3DSorvathExpression();
    error = SSystem::SString(L"bad %d");
    return nullptr;
  }
  void EvaluateExpression(MovenaGL::S3DSorvathExpression &, Sorvath::LValue &) override {}
  void ParseLiteral(Sorvath::LVirtualMachine *, const wchar_t *, Sorvath::LValue &) override {}
  BSLObject *FindSource(Sorvath::LVirtualMachine *, const wchar_t *keyPath, const wchar_t *fileName) override {
    currentWhileLoading.push_back(MovenaGL::GetCurrentCompositionManager());
    // A match on either the key path or the file name is enough. A miss returns null without an
    // event, so the log shows "found" for hits alone.
    if (sources.count(ScriptText(keyPath)) == 0 && sources.count(ScriptText(fileName)) == 0) return nullptr;
    events->push_back("found " + ScriptText(keyPath));
    return new SSystem::SStringParser(keyPath);
  }
  BSLObject *LoadSource(Sorvath::LVirtualMachine *, const wchar_t *keyPath, SSystem::SFileInterface *file,
                        S3DSceneComposer *composer) override {
    // Recorded before the failure check, so a refused source still counts as an attempt. The
    // suffix would reveal a call made without an open file.
    events->push_back("compiled " + ScriptText(keyPath) + (file != nullptr ? "" : " without file"));
    if (!loads) return nullptr;
    // From here on FindSource knows the key path, which is what lets a second composer on the same
    // machine skip compiling.
    sources.insert(ScriptText(keyPath));
    // The warning goes to the composer passed in, so the tests can tell which composer caused the
    // compile.
    composer->ReportError(L"warning: unused", nullptr, 0, nullptr);
    return new SSystem::SStringParser(keyPath);
  }
  void ReleaseObject(Sorvath::LObject *) override {}
  void ReleaseValue(Sorvath::LValue *value) override {
    // Null releases leave no event, so a repeated release of a cleared holder stays invisible in
    // the log.
    if (value != nullptr) events->push_back("sorvath value released");
  }
};

// Installs both doubles for one test; managers made meanwhile use them.
struct InstalledLanguages {
  // Declared before the doubles that point to it: members are destroyed in reverse order, so the
  // list outlives both.
  std::vector<std::string> events;
  CalmethDouble calmeth{&events};
  SorvathDouble sorvath{&events};
  // The hooks receive the addresses of this object's members, so it must stay where it was built
  // and must not be copied.
  InstalledLanguages() {
    MovenaGL::InstallCalmethHooks(&calmeth);
    MovenaGL::InstallSorvathHooks(&sorvath);
  }
  // Tests declare this object ahead of their manager, so the manager is destroyed first and its
  // last hook calls still reach living doubles.
  ~InstalledLanguages() {
    MovenaGL::InstallCalmethHooks(nullptr);
    MovenaGL::InstallSorvathHooks(nullptr);
  }
};

// The text is taken by value, so the bytes under the memory file live until LoadStream has
// returned. The result is LoadStream's code, which the tests expect to be 0 even when a script
// asset cannot be opened: such failures show up as messages.
uint32_t LoadScriptScene(S3DSceneComposer &composer, std::string text) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  return composer.LoadStream(&file, nullptr);
}

BSLObject *ScriptAssetObject(S3DSceneComposer &composer, const wchar_t *id) {
  S3DSceneComposer::ResourceContainer *container = composer.GetResourceAssets().FindResource(id);
  // Null covers both an unknown id and a container that holds no object, so a test for null does
  // not tell these apart.
  return container != nullptr ? container->GetObject() : nullptr;
}

struct ScriptTraceOutput : MovenaGL::S3DSceneDebugOutput {
  std::vector<std::string> texts;
  // Scene errors are dropped; the tests look at the plain text output alone.
  void ReportSceneError(const wchar_t *, const wchar_t *, int64_t, const wchar_t *) override {}
  void OutputText(const wchar_t *text) override { texts.push_back(ScriptText(text)); }
};

TEST(ScriptMachines, WithoutLanguagesNothingCompilesAndScriptAssetsStoreNothing) {
  S3DCompositionManager manager;
  // No hooks are installed here, so initializing has to leave both machines null.
  manager.InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(manager.GetSorvathMachine(), nullptr);
  EXPECT_EQ(manager.GetCalmethMachine(), nullptr);
  ScriptTraceOutput output;
  MovenaGL::S3DSceneDebugTracer tracer(&output);
  MovenaGL::S3DScriptExpression holder;
  // Even the text "ok" gives 0 without a machine, and the tracer stays silent: a missing language
  // is not reported as a compile error.
  EXPECT_EQ(manager.CompileSorvathExpression(holder, L"ok", &tracer), 0u);
  EXPECT_TRUE(output.texts.empty());
  // Starts as a non-null pointer that is never followed, so the null check below proves that the
  // call wrote to it.
  Calmeth::CMContext *context = reinterpret_cast<Calmeth::CMContext *>(&holder);
  EXPECT_EQ(manager.CompileCalmethCode(L"x", nullptr, context), nullptr);
  EXPECT_EQ(context, nullptr);

  RecordingComposer composer(&manager);
  MemoryFolder folder;
  // Both files can be opened, so the empty assets below come from the missing languages and not
  // from a failed open, which would have left a message.
  folder.files[L"s.cm"] = "class A {}";
  folder.files[L"s.svs"] = "class B {}";
  composer.SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadScriptScene(composer,
                     "<scene><assets><script_calmeth id=\"c\" src=\"s.cm\"/>"
                     "<script_sorvath id=\"s\" src=\"s.svs\"/></assets></scene>"),
            0u);
  EXPECT_EQ(ScriptAssetObject(composer, L"c"), nullptr);
  EXPECT_EQ(ScriptAssetObject(composer, L"s"), nullptr);
  EXPECT_TRUE(composer.messages.empty());
}

TEST(ScriptMachines, ASorvathExpressionThatFailsReportsOnceInTheShortForm) {
  InstalledLanguages languages;
  S3DCompositionManager manager;
  manager.InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
  ScriptTraceOutput output;
  MovenaGL::S3DSceneDebugTracer tracer(&output);
  MovenaGL::S3DScriptExpression holder;
  // The result is the language number also stored in the holder, 1 for Sorvath; 0 means nothing
  // was compiled.
  EXPECT_EQ(manager.CompileSorvathExpression(holder, L"ok", &tracer), 1u);
  EXPECT_EQ(holder.language, 1);
  EXPECT_NE(holder.sorvath, nullptr);
  EXPECT_EQ(manager.CompileSorvathExpression(holder, L"1 +", &tracer), 0u);
  EXPECT_EQ(holder.sorvath, nullptr);  // the old expression is not kept
  // One entry for one failure: the prefix "error:", the compiler's message with its "%d" intact,
  // and a newline.
  EXPECT_EQ(output.texts, std::vector<std::string>{"error:bad %d\n"});
  // A null tracer is allowed: the failure is then told by the return value alone.
  EXPECT_EQ(manager.CompileSorvathExpression(holder, L"1 +", nullptr), 0u);
}

// Script-made creators run on the machines, so they go first; the Calmeth machine goes last.
TEST(ScriptMachines, DestructionStopsThreadsAndDropsScriptCreatorsBeforeTheMachines) {
  InstalledLanguages languages;
  // Its destructor writes to the shared list, which places the creator's end among the hook calls.
  struct ScriptCreator : S3DSceneComposer::ItemCreator {
    std::vector<std::string> *events;
    explicit ScriptCreator(std::vector<std::string> *log) : events(log) {}
    ~ScriptCreator() override { events->push_back("script creator gone"); }
    S3DSceneComposer::Parameter *CreateItem() override { return nullptr; }
  };
  {
    S3DCompositionManager manager;
    manager.InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
    // The manager owns the creator from here on; the test never deletes it and expects the
    // manager's destructor to do so.
    manager.RegisterItemCreator(L"my_item", new ScriptCreator(&languages.events));
    // Drops the events of machine creation, leaving those of the destructor at the end of this
    // block.
    languages.events.clear();
  }
  EXPECT_EQ(languages.events,
            (std::vector<std::string>{"calmeth threads stopped", "script creator gone", "sorvath machine released",
                                      "calmeth machine gone"}));
  // Contexts made while the machines were set up must have been given back by now.
  EXPECT_EQ(languages.calmeth.liveContexts, 0);
}

TEST(ScriptMachines, AScriptInstanceReleasesEachLanguageOnceSorvathFirst) {
  InstalledLanguages languages;
  // One token serves as both the Sorvath value and the Calmeth object, as neither is ever
  // dereferenced.
  MachineToken value;
  {
    MovenaGL::ScriptInstanceRef holder;
    // The language number names Sorvath, yet both handles are expected to be released: Release
    // goes by the handles held and not by this number.
    holder.language = 1;
    holder.sorvathValue = reinterpret_cast<Sorvath::LValue *>(&value);
    holder.calmethObject = reinterpret_cast<Calmeth::CMObject *>(&value);
    holder.calmethContext = reinterpret_cast<Calmeth::CMContext *>(&languages.calmeth.context);
    holder.Release();
    // Cleared handles and language -1 mark the holder as empty, which keeps the destructor from
    // releasing twice.
    EXPECT_EQ(holder.calmethObject, nullptr);
    EXPECT_EQ(holder.sorvathValue, nullptr);
    EXPECT_EQ(holder.language, -1);
  }  // the destructor finds nothing left to release
  EXPECT_EQ(languages.events,
            (std::vector<std::string>{"sorvath value released", "calmeth object released in its context"}));
}

TEST(SceneScripts, ASecondCalmethFileOfOneNameStoresNothing) {
  InstalledLanguages languages;
  S3DCompositionManager manager;
  // Lets LoadScript count the manager's listed files while a load is in progress.
  languages.calmeth.manager = &manager;
  RecordingComposer composer(&manager);
  MemoryFolder folder;
  folder.files[L"a\\s.cm"] = "class A {}";
  folder.files[L"b\\s.cm"] = "class B {}";
  folder.files[L"bad.cm"] = "class {";
  composer.SetCurrentFileSource(&folder);
  languages.events.clear();
  languages.calmeth.pendingError.clear();
  // The two paths differ in folder and separator but share the name "s.cm". The first load puts
  // that name into the machine, so the lookup for the second succeeds and its asset stays empty
  // without a message.
  ASSERT_EQ(LoadScriptScene(composer,
                     "<scene><assets><script_calmeth id=\"first\" src=\"a\\s.cm\"/>"
                     "<script_calmeth id=\"second\" src=\"b/s.cm\"/></assets></scene>"),
            0u);
  auto *text = static_cast<SSystem::SStringParser *>(ScriptAssetObject(composer, L"first"));
  ASSERT_NE(text, nullptr);
  // "class A {}" has ten characters, so the stored object is the text of the first file.
  EXPECT_EQ(text->GetLength(), 10u);
  EXPECT_EQ(ScriptAssetObject(composer, L"second"), nullptr);
  EXPECT_EQ(languages.events.size(), 1u);  // the second was never read into the machine
  // The script's file is listed while its script loads, beside the scene's own stream, and
  // neither afterwards.
  EXPECT_EQ(languages.calmeth.listedWhileLoading, std::vector<std::string>{"2"});
  EXPECT_TRUE(manager.GetCalmethFileSources().empty());
  EXPECT_TRUE(composer.messages.empty());
  EXPECT_EQ(languages.calmeth.liveContexts, 0);
}

TEST(SceneScripts, ALoadErrorIsReportedWithItsPositionAndTheTextIsStillStored) {
  InstalledLanguages languages;
  S3DCompositionManager manager;
  // Keeps all four arguments of a report, joined by bars, where a null source or detail shows as
  // an empty field.
  struct PositionComposer : S3DSceneComposer {
    using S3DSceneComposer::S3DSceneComposer;
    std::vector<std::string> reports;
    void ReportError(const wchar_t *message, const wchar_t *source, int64_t line, const wchar_t *detail) override {
      reports.push_back(ScriptText(message) + "|" + ScriptText(source) + "|" + std::to_string(line) + "|" + ScriptText(detail));
    }
  } composer(&manager);
  MemoryFolder folder;
  folder.files[L"bad.cm"] = "x = ;";
  composer.SetCurrentFileSource(&folder);
  // Consumed by the load of bad.cm. The second asset fails earlier, at opening its file, and never
  // reaches the language.
  languages.calmeth.pendingError = "syntax error";
  ASSERT_EQ(LoadScriptScene(composer,
                     "<scene><assets><script_calmeth id=\"bad\" src=\"bad.cm\"/>"
                     "<script_calmeth id=\"gone\" src=\"gone.cm\"/></assets></scene>"),
            0u);
  EXPECT_NE(ScriptAssetObject(composer, L"bad"), nullptr);
  EXPECT_EQ(ScriptAssetObject(composer, L"gone"), nullptr);
  EXPECT_EQ(composer.reports,
            (std::vector<std::string>{"syntax error|s.cm|3|x = ;", "gone.cm : 開けませんでした||0|"}));
}

TEST(SceneScripts, ASorvathSourceIsCompiledOncePerMachineWithTheManagerCurrent) {
  InstalledLanguages languages;
  S3DCompositionManager manager;
  manager.InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
  MemoryFolder folder;
  folder.files[L"lib\\a.svs"] = "class A {}";
  folder.files[L"lib\\b.svs"] = "class B {";
  // Two composers over one manager share its Sorvath machine, and with it the sources already
  // compiled.
  RecordingComposer first(&manager), second(&manager);
  first.SetCurrentFileSource(&folder);
  second.SetCurrentFileSource(&folder);
  languages.events.clear();
  ASSERT_EQ(LoadScriptScene(first, "<scene><assets><script_sorvath id=\"a\" src=\"lib\\a.svs\"/></assets></scene>"), 0u);
  ASSERT_EQ(LoadScriptScene(second,
                     "<scene><assets><script_sorvath id=\"a\" src=\"lib\\a.svs\"/>"
                     "<script_sorvath id=\"gone\" src=\"gone.svs\"/></assets></scene>"),
            0u);
  EXPECT_NE(ScriptAssetObject(first, L"a"), nullptr);
  EXPECT_NE(ScriptAssetObject(second, L"a"), nullptr);  // a hold of the same source
  // The second composer finds the source and compiles nothing. The missing gone.svs leaves no
  // event at all, so LoadSource was not called for it.
  EXPECT_EQ(languages.events, (std::vector<std::string>{"compiled lib\\a.svs", "found lib\\a.svs"}));
  // The warning reached the composer whose load compiled the source; the second got just the
  // message about its own missing file.
  EXPECT_EQ(first.messages, std::vector<std::string>{"warning: unused"});
  EXPECT_EQ(second.messages, std::vector<std::string>{"gone.svs : 開けませんでした"});
  // The manager is current during each lookup, and the check after the loop shows that this is
  // undone once loading ends.
  for (S3DCompositionManager *current : languages.sorvath.currentWhileLoading) EXPECT_EQ(current, &manager);
  EXPECT_EQ(MovenaGL::GetCurrentCompositionManager(), nullptr);

  // A source that does not load: the key path is reported, nothing is stored.
  languages.sorvath.loads = false;
  // A new composer asks for lib\b.svs, which the machine does not know yet, so the lookup misses
  // and the refused load is reached.
  RecordingComposer third(&manager);
  third.SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadScriptScene(third, "<scene><assets><script_sorvath id=\"b\" src=\"lib\\b.svs\"/></assets></scene>"), 0u);
  EXPECT_EQ(ScriptAssetObject(third, L"b"), nullptr);
  EXPECT_EQ(third.messages, std::vector<std::string>{"lib\\b.svs : 開けませんでした"});
  EXPECT_EQ(MovenaGL::GetCurrentCompositionManager(), nullptr);
}

}  // namespace

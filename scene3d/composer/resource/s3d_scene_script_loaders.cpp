// Script assets: loading one defines its classes in the manager's machine of that language,
// shared by every composer of the manager; the asset keeps only the text or a hold on the
// source. The machines are reached through the hooks the languages install.
#include <memory>

#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_calmeth_source_listing.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "system/file/s_file_interface.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {

namespace {

// Points into path just after its last separator, or at its start when there is none. Path must
// not be null; the loaders pass an empty string instead.
const wchar_t *ScriptFileName(const wchar_t *path) {
  const wchar_t *name = path;
  for (const wchar_t *p = path; *p != 0; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  return name;
}

const wchar_t *ScriptWide(SSystem::SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

// Destroys a Calmeth context on every way out.
class CalmethContextHold {
 public:
  CalmethContextHold(S3DCalmethHooks *hooks, Calmeth::CMContext *context) : hooks_(hooks), context_(context) {}
  ~CalmethContextHold() {
    if (context_ != nullptr) hooks_->DestroyContext(context_);
  }
  CalmethContextHold(const CalmethContextHold &) = delete;
  CalmethContextHold &operator=(const CalmethContextHold &) = delete;

 private:
  S3DCalmethHooks *hooks_;
  Calmeth::CMContext *context_;
};

// Makes the given manager the current one for a scope and puts the previous one back at its end,
// on early returns too, so nested holds unwind in order.
class CurrentManagerHold {
 public:
  explicit CurrentManagerHold(S3DCompositionManager *manager)
      : saved_(ExchangeCurrentCompositionManager(manager)) {}
  ~CurrentManagerHold() { ExchangeCurrentCompositionManager(saved_); }
  CurrentManagerHold(const CurrentManagerHold &) = delete;
  CurrentManagerHold &operator=(const CurrentManagerHold &) = delete;

 private:
  S3DCompositionManager *saved_;
};

}  // namespace

// Runs the text through a short-lived context into the manager's machine and returns only the
// parser that holds the text. Null comes back without a report when there is no machine or the
// file name is already in it. A script with errors still returns its parser, and the error goes
// out through ReportScriptException.
BSLObject *S3DSceneComposer::LoadCalmethScript(ResourceAssets &, const wchar_t *,
                                               const wchar_t *file, const SSystem::SXMLDocument *) {
  S3DCalmethHooks *hooks = manager_ != nullptr ? manager_->GetCalmethHooks() : nullptr;
  Calmeth::CMVirtualMachine *machine = manager_ != nullptr ? manager_->GetCalmethMachine() : nullptr;
  if (hooks == nullptr || machine == nullptr) return nullptr;
  const wchar_t *path = file != nullptr ? file : L"";
  // One script per file name in a machine, whichever folder it came from.
  if (hooks->FindScript(machine, ScriptFileName(path))) return nullptr;
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(path));
  if (stream == nullptr) {
    SSystem::SString message(path);
    message += L" : 開けませんでした";
    ReportError(ScriptWide(message), nullptr, 0, nullptr);
    return nullptr;
  }
  auto parser = std::make_unique<SSystem::SStringParser>();
  parser->LoadTextStream(stream.get(), -1);
  Calmeth::CMContext *context = hooks->CreateContext(machine);
  if (context == nullptr) return nullptr;
  {
    // The listing is declared after the hold and so goes first; both are gone at the end of this
    // block, while the stream is still open.
    CalmethContextHold contextHold(hooks, context);
    S3DCalmethSourceListing listing(manager_, stream.get());
    hooks->LoadScript(context, *parser, path);
    // The exception belongs to the context, so it has to be taken out before the hold destroys
    // that.
    ReportScriptException(context);
  }
  return parser.release();
}

// Finds or compiles the source under its path joined to the base directory, the key by which the
// manager's scenes share it. The file is opened before the search, so one that cannot be opened
// gives null even when the machine knows the source.
BSLObject *S3DSceneComposer::LoadSorvathScript(ResourceAssets &, const wchar_t *,
                                               const wchar_t *file, const SSystem::SXMLDocument *) {
  S3DSorvathHooks *hooks = manager_ != nullptr ? manager_->GetSorvathHooks() : nullptr;
  Sorvath::LVirtualMachine *machine = manager_ != nullptr ? manager_->GetSorvathMachine() : nullptr;
  if (hooks == nullptr || machine == nullptr) return nullptr;
  const wchar_t *path = file != nullptr ? file : L"";
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(path));
  if (stream == nullptr) {
    SSystem::SString message(path);
    message += L" : 開けませんでした";
    ReportError(ScriptWide(message), nullptr, 0, nullptr);
    return nullptr;
  }
  SSystem::SString keyPath = baseDirectory_.CombinePath(path, L'\\');
  // FindSource and LoadSource both run with this manager as the current one; without the hold they
  // would run under whichever was current before.
  CurrentManagerHold current(manager_);
  // A source another scene of the manager loaded is not compiled again.
  if (BSLObject *known = hooks->FindSource(machine, ScriptWide(keyPath), ScriptFileName(ScriptWide(keyPath)))) {
    return known;
  }
  BSLObject *loaded = hooks->LoadSource(machine, ScriptWide(keyPath), stream.get(), this);
  if (loaded == nullptr) {
    SSystem::SString message(keyPath);
    message += L" : 開けませんでした";
    ReportError(ScriptWide(message), nullptr, 0, nullptr);
  }
  return loaded;
}

// Moves the context's pending exception into the composer's error report. With nothing pending no
// report is made, so it can be called after every load.
void S3DSceneComposer::ReportScriptException(Calmeth::CMContext *context) {
  S3DCalmethHooks *hooks = manager_ != nullptr ? manager_->GetCalmethHooks() : nullptr;
  if (hooks == nullptr || context == nullptr) return;
  SSystem::SString message;
  SSystem::SString source;
  SSystem::SString detail;
  int64_t line = 0;
  if (!hooks->TakePendingException(context, message, source, line, detail)) return;
  ReportError(ScriptWide(message), source.GetWideCharArray(), line, detail.GetWideCharArray());
}

}  // namespace MovenaGL

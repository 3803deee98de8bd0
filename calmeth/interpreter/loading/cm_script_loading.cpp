// Script files and texts turned into running code: the open chain, the loaded-script table
// keyed by base name, the top-level run and the machine's error log.
#include <algorithm>
#include <memory>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/s_file.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"
#include "system/string/s_parser_error_logger.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

namespace {

constexpr uint64_t kSourceOpenFlags = 18;

// The machine's tables share the process-wide lock of its registry.
struct TableLock {
  TableLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Lock();
  }
  ~TableLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Unlock();
  }
};

// Everything but the machine's own openers; a plain file only inside the host's folders.
SSystem::SFileInterface *OpenThroughSystem(const wchar_t *path) {
  if (SSystem::SEnvironmentInterface *environment = SSystem::CurrentEnvironment.load()) {
    if (SSystem::SFileInterface *file = environment->OpenFile(path, kSourceOpenFlags)) return file;
  }
  if (SSystem::SFileOpener *opener = SSystem::DefaultFileOpener.load()) {
    if (SSystem::SFileInterface *file = opener->OpenFile(path, kSourceOpenFlags)) return file;
  }
  return SSystem::OpenConfinedNativeFile(path, kSourceOpenFlags);
}

}  // namespace

void CMVirtualMachine::AddFileOpener(SSystem::SFileOpener *opener) {
  if (opener == nullptr) return;
  TableLock lock;
  openers_.push_back(opener);
}

void CMVirtualMachine::RemoveFileOpener(SSystem::SFileOpener *opener) {
  TableLock lock;
  auto found = std::find(openers_.begin(), openers_.end(), opener);
  if (found != openers_.end()) openers_.erase(found);
}

void CMVirtualMachine::AddIncludeDirectory(const wchar_t *directory) {
  if (directory == nullptr) return;
  TableLock lock;
  includeDirectories_.emplace_back(directory);
}

SSystem::SFileInterface *CMVirtualMachine::OpenSourceFile(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  std::vector<SSystem::SFileOpener *> openers;
  std::vector<SSystem::SString> directories;
  {
    TableLock lock;
    openers = openers_;
    directories = includeDirectories_;
  }
  for (SSystem::SFileOpener *opener : openers) {
    if (SSystem::SFileInterface *file = opener->OpenFile(name, kSourceOpenFlags)) return file;
  }
  if (SSystem::SFileInterface *file = OpenThroughSystem(name)) return file;
  for (const SSystem::SString &directory : directories) {
    SSystem::SString path = directory.CombinePath(name, L'\\');
    if (SSystem::SFileInterface *file = OpenThroughSystem(path.GetWideCharArray())) return file;
  }
  return nullptr;
}

SSystem::SString CMVirtualMachine::MakeScriptKey(const wchar_t *name) {
  SSystem::SString key;
  if (name == nullptr) return key;
  SSystem::SString whole(name);
  const char16_t *units = whole.GetText();
  uint32_t length = whole.GetLength();
  uint32_t start = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (units[i] == u'/' || units[i] == u'\\') start = i + 1;
  }
  std::u16string lower(units + start, units + length);
  for (char16_t &u : lower) {
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
  }
  if (!lower.empty()) key.AssignUTF16(lower.data(), static_cast<int64_t>(lower.size()));
  return key;
}

std::vector<CMVirtualMachine::LoadedScript>::iterator CMVirtualMachine::FindScriptPlace(const wchar_t *key) {
  return std::lower_bound(loadedScripts_.begin(), loadedScripts_.end(), key,
                          [](const LoadedScript &entry, const wchar_t *k) {
                            return CMScriptOwner::CompareName(entry.key, k) < 0;
                          });
}

CMScript *CMVirtualMachine::FindLoadedScript(const wchar_t *name) {
  SSystem::SString key = MakeScriptKey(name);
  TableLock lock;
  auto found = FindScriptPlace(key.GetWideCharArray());
  if (found == loadedScripts_.end() || CMScriptOwner::CompareName(found->key, key.GetWideCharArray()) != 0) {
    return nullptr;
  }
  return found->script.get();
}

CMScript *CMVirtualMachine::LoadScript(CMContext *ctx, const wchar_t *name) {
  std::unique_ptr<SSystem::SFileInterface> file(OpenSourceFile(name));
  if (file == nullptr) {
    SSystem::SString message(L"'");
    message += name != nullptr ? name : L"";
    message += L"' を開けませんでした";
    SSystem::SString source, line;
    uint64_t index = 0, lineNumber = 0;
    if (ctx != nullptr && !ctx->GetCurrentPosition(source, line, index, lineNumber)) {
      ReportError(message.GetWideCharArray(), source.GetWideCharArray(), line.GetWideCharArray(),
                  static_cast<int64_t>(lineNumber), 0);
    } else {
      ReportError(message.GetWideCharArray(), nullptr, nullptr, 0, 0);
    }
    return nullptr;
  }
  CMSourceParser parser;
  parser.LoadTextStream(file.get(), -1);
  file.reset();
  SSystem::SString text = parser.GetSubString(0, -1);
  return CompileScript(ctx, text.GetWideCharArray(), name);
}

void CMVirtualMachine::KeepScript(std::unique_ptr<CMScript> script) {
  if (script == nullptr) return;
  TableLock lock;
  replacedScripts_.push_back(std::move(script));
}

CMScript *CMVirtualMachine::CompileScript(CMContext *ctx, const wchar_t *text, const wchar_t *name) {
  SSystem::SParserErrorLogger logger;
  auto script = std::make_unique<CMScript>();
  script->SetSourceName(SSystem::SString(name != nullptr ? name : L""));
  script->SetLineMarkers(debug_);
  int32_t failed;
  {
    SSystem::SCriticalSection::ScopedLock lock(compileLock_.get());
    failed = script->ParseText(GetCompileContext(), text, &logger);
  }
  for (uint32_t i = 0; i < logger.errors.GetLength(); ++i) {
    SSystem::SParserErrorLogger::Message *record = logger.errors[i];
    // An imported file's errors name that file.
    const wchar_t *source = record->file.IsEmpty() ? name : record->file.GetWideCharArray();
    ReportError(record->message.GetWideCharArray(), source, record->lineText.GetWideCharArray(), record->line,
                record->column);
  }
  if (failed != 0) return nullptr;
  CMScript *kept = script.get();
  {
    SSystem::SString key = MakeScriptKey(name);
    TableLock lock;
    auto place = FindScriptPlace(key.GetWideCharArray());
    if (place != loadedScripts_.end() && CMScriptOwner::CompareName(place->key, key.GetWideCharArray()) == 0) {
      // Functions the old script defined may still be called: its tree stays until the end.
      replacedScripts_.push_back(std::move(place->script));
      place->script = std::move(script);
    } else {
      loadedScripts_.insert(place, LoadedScript{key, std::move(script)});
    }
  }
  if (ctx != nullptr) RunTopLevel(ctx, kept);
  return kept;
}

void CMVirtualMachine::RunTopLevel(CMContext *ctx, CMScript *script) {
  CMCodeStream stream(script);
  AddRef();  // for the scope record
  ctx->PushScope(nullptr, this, 0, 1, nullptr);
  ctx->ExecuteStream(stream, nullptr);
  ctx->PopScope();
}

void CMVirtualMachine::ReportError(const wchar_t *message, const wchar_t *sourceName, const wchar_t *lineText,
                                   int64_t line, int64_t column) {
  SErrorRecord record;
  record.message = SSystem::SString(message != nullptr ? message : L"");
  record.sourceName = SSystem::SString(sourceName != nullptr ? sourceName : L"");
  record.lineText = SSystem::SString(lineText != nullptr ? lineText : L"");
  record.line = line;
  record.column = column;
  TableLock lock;
  errorLog_.push_back(std::move(record));
}

std::vector<CMVirtualMachine::SErrorRecord> CMVirtualMachine::GetErrorLog() {
  TableLock lock;
  return errorLog_;
}

}  // namespace Calmeth

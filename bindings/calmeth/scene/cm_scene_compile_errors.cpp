/*
 * Turns a machine's error records into one pending exception and keeps, for each context, the
 * place the first record names until it is fetched. RaiseCompileErrors stores the place in one
 * process-wide table, TakeSceneCompilePlace moves it out and ForgetSceneCompilePlace drops it,
 * each under the table's lock. The keys are context addresses, so an entry has to go before its
 * context ends: a later context at the same address would find it.
 */
#include "bindings/calmeth/scene/cm_scene_compile_errors.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

namespace {

// Scenes load on their own threads: each its own context, all of them one table.
struct KeptPlaces {
  std::mutex lock;
  std::unordered_map<const CMContext *, SceneCompilePlace> places;
};

KeptPlaces &Kept() {
  static KeptPlaces kept;
  return kept;
}

// The line's text as a run-time error shows it: without the break and blanks at its end.
SSystem::SString WithoutLineEnd(const SSystem::SString &line) {
  const char16_t *text = line.GetText();
  uint32_t length = line.GetLength();
  while (length > 0 && text[length - 1] <= 0x20) --length;
  SSystem::SString kept;
  // A line of nothing but blanks ends with length 0 and leaves `kept` as it was constructed.
  if (length > 0) kept.AssignUTF16(text, length);
  return kept;
}

}  // namespace

SSystem::SString SceneScriptSourceName(const wchar_t *path) {
  SSystem::SString name(path != nullptr ? path : L"");
  std::u16string units(name.GetText() != nullptr ? name.GetText() : u"", name.GetLength());
  for (char16_t &u : units) {
    if (u == u'\\') u = u'/';
  }
  SSystem::SString result;
  result.AssignUTF16(units.c_str(), static_cast<int64_t>(units.size()));
  return result;
}

void RaiseCompileErrors(CMContext *ctx, CMVirtualMachine *machine, size_t firstRecord, bool remember) {
  const std::vector<CMVirtualMachine::SErrorRecord> log = machine->GetErrorLog();
  SSystem::SString message(L"");
  for (size_t i = firstRecord; i < log.size(); ++i) {
    if (!message.IsEmpty()) message += L"\n";
    message += log[i].message;
  }
  if (message.IsEmpty()) message = L"スクリプトを読み込めませんでした";
  // An exception already pending wins: the new message is dropped and no place is kept.
  if (ctx->GetPendingException() != nullptr) return;
  ctx->ThrowException(message.GetWideCharArray(), nullptr);
  // With firstRecord at or past the end there is no record to take a place from; only the default
  // message was raised.
  if (!remember || firstRecord >= log.size()) return;
  SceneCompilePlace place;
  place.source = log[firstRecord].sourceName;
  place.lineText = WithoutLineEnd(log[firstRecord].lineText);
  place.line = log[firstRecord].line;
  std::lock_guard<std::mutex> hold(Kept().lock);
  // A later failure on the same context replaces a place nobody took.
  Kept().places[ctx] = std::move(place);
}

bool TakeSceneCompilePlace(CMContext *ctx, SceneCompilePlace &place) {
  std::lock_guard<std::mutex> hold(Kept().lock);
  auto found = Kept().places.find(ctx);
  if (found == Kept().places.end()) return false;
  place = std::move(found->second);
  Kept().places.erase(found);
  return true;
}

void ForgetSceneCompilePlace(CMContext *ctx) {
  std::lock_guard<std::mutex> hold(Kept().lock);
  Kept().places.erase(ctx);
}

}  // namespace Calmeth

/*
 * Turns a requested face name into a working font. CreateFont follows the aliases, looks the name
 * up in the face table, lets the platform hooks substitute another face, and has the chosen face
 * make a sized font that the handle owns and forwards glyph requests to. The alias map, the face
 * table and the set of reported faces share the registry lock, while the platform hooks have a
 * lock of their own. ReleaseAllFonts drops all three, and registering a face or an alias arranges
 * for it to run at system end.
 */
#include "common/movenagl/font/mgl_font.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font_face_table.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "system/graphics/graphics_hooks.h"
#include "system/platform/port_log.h"
#include "system/platform/system_start.h"
#include "system/string/s_string_array.h"
#include "system/string/s_string_map.h"
#include "system/thread/system_locks.h"

const BSLClassRecord MovenaGL::MGLFont::kClassRecord{"MovenaGL::MGLFont",
                                                      &MovenaGL::MGLFontObject::kClassRecord, nullptr};

namespace MovenaGL {

namespace {

// Made by the first SetFontAlias and deleted by ReleaseAllFonts, both under the registry lock;
// null means that no alias exists.
SSystem::SStringMap *g_fontAliases = nullptr;
// The faces already reported as missing (under the registry lock), so that each is said once.
std::set<std::wstring> *g_missingFacesReported = nullptr;

// Held just long enough to copy the hooks in or out, so no hook runs under it.
std::mutex g_fontPlatformHooksLock;
MGLFontPlatformHooks g_fontPlatformHooks;

// Asks by class name, so this code needs no declaration of the bitmap loader's classes.
bool IsBitmapFontFace(const MGLFontObject *face) {
  return face->IsKindOfName("MovenaGL::MGLBitmapFontLoader") ||
         face->IsKindOfName("MovenaGL::MGLBitmapFontLoader::MGLReferenceFont");
}

// Follows the alias chain under the registry lock. False when the chain is longer than the
// step limit; a repeated name ends the walk with the argument itself.
bool FollowFontAliases(const wchar_t *name, const wchar_t *&result) {
  result = name;
  if (g_fontAliases == nullptr) return true;
  // Holds the targets visited so far, not the starting name, so a cycle shows one hop after the
  // walk returns to its start. With A to B and B to A, the walk goes B, A, B and stops at the
  // second B.
  std::vector<const wchar_t *> seen;
  const wchar_t *current = name;
  for (int step = 0;; ++step) {
    SSystem::SString *value = g_fontAliases->GetValue(current != nullptr ? current : L"");
    if (value == nullptr) break;
    // Tested after the lookup, so a chain of exactly 256 hops still resolves and one that has a
    // 257th fails.
    if (step == MGLFont::kMaxAliasSteps) return false;
    const wchar_t *next = value->GetWideCharArray();
    for (const wchar_t *earlier : seen) {
      if (std::wcscmp(earlier, next) == 0) return true;  // a cycle: the name stays as asked
    }
    seen.push_back(next);
    current = next;
  }
  // Points into the alias map unless no alias matched, so it holds as long as that entry does.
  result = current;
  return true;
}

// A face that neither the game's fonts nor a fallback folder provides draws no text: a warning
// naming it, once a face, tells the host why. Called under the registry lock.
int32_t ReportMissingFace(const wchar_t *name) {
  if (g_missingFacesReported == nullptr) g_missingFacesReported = new std::set<std::wstring>;
  // The insert reports whether the name is new, which keeps the warning to one for each name until
  // ReleaseAllFonts drops the set.
  if (g_missingFacesReported->insert(name).second) {
    SSystem::SByteArray utf8;
    const char *face = SSystem::SString(name).GetUTF8(utf8);
    kestrin::platform::sdl::LogMessage(3, "RuxalTez",
                                       "Font %s: no font folder provides this face; its text does not show",
                                       face != nullptr ? face : "");
  }
  return 1;
}

void ReleaseFontsAtEnd() { MGLFont::ReleaseAllFonts(); }

void RegisterFaceHook(const wchar_t *name, MGLFontObject *face) { MGLFont::RegisterFontFace(name, face); }

MGLFontObject *CreatePlainFontHook(const MGLFontStyle &style) {
  auto *font = new MGLFont;
  font->CreateFont(style);
  return font;
}

}  // namespace

void mglSetFontPlatformHooks(const MGLFontPlatformHooks &hooks) {
  std::lock_guard<std::mutex> hold(g_fontPlatformHooksLock);
  g_fontPlatformHooks = hooks;
}

MGLFontPlatformHooks mglGetFontPlatformHooks() {
  std::lock_guard<std::mutex> hold(g_fontPlatformHooksLock);
  return g_fontPlatformHooks;
}

// Reads the current graphics hooks, changes three and writes the set back, so hooks installed by
// others stay in place.
void mglInstallFontHooks() {
  BVSMovena2::GraphicsHooks hooks = BVSMovena2::GetGraphicsHooks();
  hooks.setFontFace = RegisterFaceHook;
  hooks.setFaceAlias = MGLFont::SetFontAlias;
  hooks.createPlainFont = CreatePlainFontHook;
  BVSMovena2::SetGraphicsHooks(hooks);
  SSystem::StartHooks.release_fonts = ReleaseFontsAtEnd;
}

const BSLClassRecord *MGLFont::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLFont::GetClassName() const { return kClassRecord.name; }

// The handle also answers for the font it wraps, so a caller can ask it about the class of the
// selected face. The comparison with this keeps a handle that selects itself from recursing
// without end.
bool MGLFont::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord || MGLFontObject::IsKindOf(cls)) return true;
  if (selected_ != nullptr && selected_ != this) return selected_->IsKindOf(cls);
  return false;
}

// The result may point at the selected font instead of this handle; such a pointer ends with the
// selection, at the next CreateFont or when the handle is destroyed.
void *MGLFont::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *own = MGLFontObject::DynamicCast(cls)) return own;
  if (selected_ != nullptr && selected_ != this) return selected_->DynamicCast(cls);
  return nullptr;
}

MGLFont::~MGLFont() { ReleaseSelection(); }

void MGLFont::ReleaseSelection() {
  if (ownsSelected_) delete selected_;
  selected_ = nullptr;
  ownsSelected_ = false;
}

MGLFontObject *MGLFont::CreateFontObject(const MGLFontStyle &style) {
  auto *font = new MGLFont;
  // The result is dropped on purpose of the contract: a style that cannot be served yields a
  // handle without a selection, whose GetMetrics returns 1.
  font->CreateFont(style);
  return font;
}

int32_t MGLFont::CreateFont(const MGLFontStyle &style) {
  // The old selection goes first, so every failing return below leaves the handle empty. The
  // style's face name must therefore not live inside the old selection.
  ReleaseSelection();
  // Copied before the registry lock is taken, so the two locks are never nested here.
  const MGLFontPlatformHooks platform = mglGetFontPlatformHooks();
  MGLFontObject *chosen = nullptr;
  std::wstring requestName;
  bool renamed = false;
  {
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    MGLFontFaceTable *table = MGLFontFaceTable::Get();
    const wchar_t *asked = style.strFace != nullptr ? style.strFace : L"";
    if (table == nullptr) return ReportMissingFace(asked);
    const wchar_t *resolved = asked;
    if (!FollowFontAliases(asked, resolved)) return 1;
    // A pointer comparison is enough, since the alias walk hands back the very pointer it was
    // given when nothing replaces it.
    if (resolved != asked) {
      // The resolved name belongs to the alias map, which may change once the lock is released, so
      // a copy is kept for the request below.
      requestName = resolved;
      renamed = true;
    }
    const wchar_t *name = renamed ? requestName.c_str() : asked;
    MGLFontObject *face = table->FindFace(name);
    if (face != nullptr) {
      std::wstring substitute;
      MGLFontObject *other = nullptr;
      // The override is asked about registered faces only. If the replacement it names is not
      // registered, the original face is used.
      if (platform.customFontOverride != nullptr &&
          platform.customFontOverride(name, IsBitmapFontFace(face), substitute)) {
        other = table->FindFace(substitute.c_str());
      }
      if (other != nullptr) {
        chosen = other;
        requestName = substitute;
        renamed = true;
      } else {
        chosen = face;
      }
    } else {
      std::wstring fallback;
      // For an unregistered name the mapped face must itself be registered; otherwise the name
      // after alias resolution is reported, not the fallback.
      if (platform.mapFaceName == nullptr || !platform.mapFaceName(name, fallback)) {
        return ReportMissingFace(name);
      }
      chosen = table->FindFace(fallback.c_str());
      if (chosen == nullptr) return ReportMissingFace(name);
      requestName = fallback;
      renamed = true;
    }
  }
  MGLFontStyle request = style;
  // The style copy borrows requestName's buffer, which lives until this method returns. An
  // untouched name keeps the caller's pointer.
  if (renamed) request.strFace = requestName.c_str();
  // Runs after the registry lock is released, so a face has to stay registered while a font is
  // being made from it.
  MGLFontObject *made = chosen->CreateFontObject(request);
  if (made == nullptr) return 1;
  selected_ = made;
  ownsSelected_ = true;
  return 0;
}

int32_t MGLFont::GetMetrics(uint8_t *pixels, uint64_t capacity, MGLGlyphMetrics &metrics,
                            uint32_t code) {
  if (selected_ == nullptr) return 1;
  return selected_->GetMetrics(pixels, capacity, metrics, code);
}

void MGLFont::RegisterFontFace(const wchar_t *name, MGLFontObject *face) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  // The table takes ownership of the face and deletes a different one already stored under that
  // name.
  MGLFontFaceTable::GetOrCreate()->SetAt(name, face);
  SSystem::StartHooks.release_fonts = ReleaseFontsAtEnd;
}

void MGLFont::SetFontAlias(const wchar_t *alias, const wchar_t *target) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  if (g_fontAliases == nullptr) g_fontAliases = new SSystem::SStringMap;
  // A null target is stored as the empty string, so resolution goes on with the empty name.
  g_fontAliases->SetValue(alias, new SSystem::SString(target != nullptr ? target : L""));
  SSystem::StartHooks.release_fonts = ReleaseFontsAtEnd;
}

const wchar_t *MGLFont::ResolveFontAlias(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  const wchar_t *result = name;
  // A chain over the step limit gives the name back here, whereas CreateFont refuses it with 1.
  if (!FollowFontAliases(name, result)) return name;
  return result;
}

void MGLFont::EnumerateFonts(SSystem::SStringArray *names) {
  if (names == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  // The list is emptied first, so earlier contents never mix with the names added below.
  names->SetLength(0);
  if (g_fontAliases != nullptr) {
    for (uint32_t i = 0; i < g_fontAliases->GetLength(); ++i) {
      if (const SSystem::SStringMapEntry *entry = (*g_fontAliases)[i]) names->AddCopy(entry->name);
    }
  }
  if (MGLFontFaceTable *table = MGLFontFaceTable::Get()) {
    for (uint32_t i = 0; i < table->GetCount(); ++i) names->AddCopy(table->GetAt(i).name);
  }
}

void MGLFont::ReleaseAllFonts() {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  delete g_fontAliases;
  g_fontAliases = nullptr;
  // Dropping this set too means that a face missing after a new start is reported again.
  delete g_missingFacesReported;
  g_missingFacesReported = nullptr;
  MGLFontFaceTable::Destroy();
}

}  // namespace MovenaGL

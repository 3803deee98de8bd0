#include "lindrel/runtime/paths/bvs_environment.h"

#include <string>

#include "lindrel/runtime/paths/mounted_archives.h"
#include "media/media_services.h"
#include "system/file/archive_services.h"
#include "vm/objects/vm_text.h"
#include "system/file/game_file_miss_log.h"
#include "system/file/legacy_file_adapter.h"
#include "system/platform/port_log.h"
#include "system/platform/system_paths.h"
#include "system/string/s_string.h"

namespace {

const char *const kWindowsLibraries[] = {"user32", "kernel32", "gdi32", "advapi32",
                                         "shell32", "winmm",    "imm32"};

std::string Utf8(const SSystem::SString &text) { return BVSMovena2::ToUtf8(text); }

std::string Utf8(const wchar_t *text) { return Utf8(SSystem::SString(text != nullptr ? text : L"")); }

bool EqualsNoCase(const wchar_t *text, const std::string &name) {
  size_t i = 0;
  for (; text[i] != 0 && i < name.size(); ++i) {
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != static_cast<wchar_t>(name[i])) return false;
  }
  return text[i] == 0 && i == name.size();
}

}  // namespace

BVSEnvironment::BVSEnvironment() = default;
BVSEnvironment::~BVSEnvironment() = default;

int32_t BVSEnvironment::AttachEnvironment() {
  EnvironmentVM::AttachEnvironment();
  SetEnvironmentString(L"CURRENT", L"storage://game");
  return 0;
}

EWideString BVSEnvironment::ResolveScriptPath(const wchar_t *path) {
  SSystem::SString text(path != nullptr ? path : L"");
  ExpandEnvironmentStrings(text);
  // Unit by unit: a character beyond U+FFFF comes back as its two surrogate units.
  std::wstring expanded;
  for (uint32_t i = 0; i < text.count; ++i) {
    if (text.items[i] == 0) break;
    expanded.push_back(static_cast<wchar_t>(text.items[i]));
  }
  const bool drive = expanded.size() >= 2 && (expanded[0] == L'Q' || expanded[0] == L'q') &&
                     expanded[1] == L':' &&
                     (expanded.size() == 2 || expanded[2] == L'/' || expanded[2] == L'\\');
  if (drive && !SSystem::GetDiscRoot().empty()) {
    std::wstring rest = expanded.substr(expanded.size() > 2 ? 3 : 2);
    std::wstring full = L"disc://" + rest;
    for (wchar_t &c : full) {
      if (c == L'\\') c = L'/';
    }
    return EWideString(full.c_str());
  }
  return EWideString(expanded.c_str());
}

LegacyFileAdapter *BVSEnvironment::OpenLegacyFile(const char *path, uint32_t flags) {
  if (path == nullptr) return nullptr;
  const EWideString wide(path, -1);
  const EWideString full = ResolveScriptPath(wide.GetText());
  // The script's setting is passed on; the file layer's confinement to the host's folders
  // holds whatever it says.
  AcceptAllFileForWriting(acceptOtherDirectories_);
  SSystem::SFileInterface *file = StandardVM::OpenFile(full.GetText() != nullptr ? full.GetText() : L"", flags);
  if (file != nullptr) return new LegacyFileAdapter(file, flags);
  if ((flags & 4) == 0) {
    std::string miss = Utf8(full.GetText());
    if (miss.empty()) miss = path;
    kestrin::platform::sdl::RecordFileMiss(miss);
  }
  return nullptr;
}

int32_t BVSEnvironment::MountLegacyArchive(const wchar_t *path, const char *key,
                                           const wchar_t *directory) {
  if (path == nullptr) return 3;
  const EWideString full = ResolveScriptPath(path);
  const EWideString keyText(key != nullptr ? key : "", -1);
  // The media library installs its archive reader from a start-up registration, which a
  // program linking it as a plain static library may leave out; a reader installed by then
  // (the library's own or a stand-in) stays.
  if (SSystem::GetArchiveServices().openArchive == nullptr) OLBIN::InstallArchiveServices();
  SSystem::SFileOpener *archive =
      OpenArchive(full.GetText(), keyText.GetText() != nullptr ? keyText.GetText() : L"", false, -1, false);
  if (archive == nullptr) return 1;
  AddOpener(archive, full.GetText(), directory != nullptr ? directory : L"");
  const std::string fullUtf8 = Utf8(full.GetText());
  BVSRuntime::ListMountedArchive(BVSRuntime::ArchiveFileName(fullUtf8));
  kestrin::platform::sdl::LogMessage(2, "KestrinVantle", "Legacy archive mounted: %s",
                                     fullUtf8.c_str());
  return 0;
}

int32_t BVSEnvironment::EnableLegacyArchive(const wchar_t *path, bool enable) {
  if (path == nullptr || *path == L'\0') return 1;
  const EWideString full = ResolveScriptPath(path);
  if (full.GetText() == nullptr || FindOpener(full.GetText()) < 0) return 1;
  EnableOpener(full.GetText(), enable);
  return 0;
}

int32_t BVSEnvironment::LoadPluginModule(const wchar_t *name) {
  const wchar_t *text = name != nullptr ? name : L"";
  bool system = false;
  for (const char *library : kWindowsLibraries) {
    if (EqualsNoCase(text, library) || EqualsNoCase(text, std::string(library) + ".dll")) {
      system = true;
      break;
    }
  }
  const std::string utf8 = Utf8(text);
  if (system) {
    kestrin::platform::sdl::LogMessage(3, "KestrinVantle", "Windows system library not loaded: %s",
                                       utf8.c_str());
  } else {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "Windows Lindrel plugin unsupported: %s",
                                       utf8.c_str());
  }
  return -1;
}

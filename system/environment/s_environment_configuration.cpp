// Reading the environment's configuration document, section by section, and the environment
// strings substituted into its paths and values.
#include <cwctype>
#include <string>

#include "system/environment/configuration_values.h"
#include "system/environment/s_environment.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"
#include "system/file/s_native_path.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/string/s_parser_error_interface.h"

namespace SSystem {

namespace {

constexpr uint64_t kReadFlags = 0x12;

// The string parser's white space: every unit up to U+0020, U+00A0 and U+FEFF.
bool IsSpace(uint32_t c) { return c <= 0x20 || c == 0xA0 || c == 0xFEFF; }

std::wstring WideOf(const SString &text) {
  std::wstring out;
  out.reserve(text.GetLength());
  for (uint32_t i = 0; i < text.GetLength(); ++i) out += static_cast<wchar_t>(text.GetText()[i]);
  return out;
}

bool SameAsciiNoCase(const std::wstring &word, const wchar_t *name) {
  size_t i = 0;
  for (; name[i] != 0; ++i) {
    if (i >= word.size()) return false;
    wchar_t c = word[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    if (c != name[i]) return false;
  }
  return i == word.size();
}

}  // namespace

int32_t SEnvironment::LoadConfiguration(SFileInterface *file, SParserErrorInterface *errors) {
  const int32_t result = configuration_.ReadDocument(file, errors, 1);
  ReadConfiguration(configuration_);
  return result;
}

void SEnvironment::ReadConfiguration(const SXMLDocument &document) {
  const SXMLDocument *root = document.FindElement(SXMLDocument::xmlTag, L"script");
  if (root == nullptr) root = document.FindElement(SXMLDocument::xmlTag, L"lindrel");
  if (root == nullptr) return;
  for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
    // Every child is handed on: text and comments between the sections go to ReadOtherSection.
    const SXMLDocument *section = root->GetChildAt(i);
    if (section == nullptr) continue;
    if (IsXmlTag(section, L"save_dir")) {
      ReadSaveDirectory(*section);
    } else if (IsXmlTag(section, L"file")) {
      ReadFragmentFiles(*section);
    } else if (IsXmlTag(section, L"archive")) {
      ReadArchives(*section);
    } else if (IsXmlTag(section, L"display")) {
      ReadDisplay(*section);
    } else if (IsXmlTag(section, L"vm")) {
      ReadVMSettings(*section);
    } else if (IsXmlTag(section, L"update")) {
      ReadUpdate(*section);
    } else if (IsXmlTag(section, L"requirement")) {
      ReadRequirement(*section);
    } else {
      ReadOtherSection(*section);
    }
  }
  if (GetDefaultOpener() == nullptr) {
    SString current(L"$(CURRENT)");
    ExpandEnvironmentStrings(current);
    SetDefaultOpener(CreateFileOpener(current.GetWideCharArray(), false, -1));
  }
  if (const SFileOpenerHandle own = GetDefaultOpener()) {
    auto *offset = static_cast<SOffsetFileOpener *>(own->DynamicCast(&SOffsetFileOpener::kClassRecord));
    if (offset != nullptr) {
      SString base;
      SOffsetFileOpener::GetBasePath(base, offset);
      CreateDirectoryPath(base.GetWideCharArray());
    }
  }
  dynamicEnvironmentPath_ = root->GetAttrString(L"dynamic_env", L"");
  if (dynamicEnvironmentPath_.GetLength() == 0) return;
  // An unreadable or missing document still gets its empty "lindrel" root, so that a first
  // start can queue dynamic archives and record them in the document it writes.
  SString path(dynamicEnvironmentPath_);
  dynamicConfiguration_.ReadFile(path.GetWideCharArray(), &dynamicConfiguration_, 1);
  dynamicRoot_ = dynamicConfiguration_.ProvideElement(SXMLDocument::xmlTag, L"lindrel");
  if (dynamicRoot_ == nullptr) return;
  for (uint32_t i = 0; i < dynamicRoot_->GetChildCount(); ++i) {
    const SXMLDocument *section = dynamicRoot_->GetChildAt(i);
    if (section == nullptr) continue;
    if (IsXmlTag(section, L"archive")) {
      ReadArchives(*section);
    } else {
      ReadOtherSection(*section);
    }
  }
}

void SEnvironment::ReadSaveDirectory(const SXMLDocument &section) {
  SString path = section.GetAttrString(L"path");
  ExpandEnvironmentStrings(path);
  acceptAllFileForWriting_ = GetAttrFlag(section, L"accept_other_dir");
  SetDefaultOpener(CreateFileOpener(path.GetWideCharArray(), false, -1));
  const SFileOpenerHandle own = GetDefaultOpener();
  if (own == nullptr) return;
  SFileInterface *file = own->OpenFile(L"downloaded.xml", kReadFlags);
  if (file == nullptr) return;
  SParserErrorInterface ignoreEveryError;
  downloadedFiles_.ReadDocument(file, &ignoreEveryError, 1);
  delete file;
}

void SEnvironment::ReadDisplay(const SXMLDocument &section) {
  applicationName_ = section.GetAttrString(L"caption");
}

void SEnvironment::ReadVMSettings(const SXMLDocument &section) {
  jitCompiler_ = GetAttrFlag(section, L"jit_compiler", true);
  jitBoundary_ = GetAttrFlag(section, L"jit_boundary");
  maxHeapBlock_ = static_cast<uint64_t>(
      section.GetAttrInteger(L"max_heap_block", static_cast<int64_t>(maxHeapBlock_)));
  heapSize_ = static_cast<uint64_t>(
                  section.GetAttrInteger(L"heap_size", static_cast<int64_t>(heapSize_ / 1024))) *
              1024;
  initStackSize_ = static_cast<uint64_t>(section.GetAttrInteger(
                       L"init_stack_size", static_cast<int64_t>(initStackSize_ / 1024))) *
                   1024;
  if (jitCompiler_) jitCompilerOption_ = -1;
}

void SEnvironment::ReadUpdate(const SXMLDocument &section) {
  updateVersion_ = section.GetAttrInteger(L"version", 0);
  SString url = section.GetAttrString(L"url");
  SString command = section.GetAttrString(L"cmd");
  updateURL_ = url;
  updateEnabled_ = url.GetLength() != 0;
  autoCheckUpdate_ = GetAttrFlag(section, L"auto_check");
  noConfirmUpdate_ = GetAttrFlag(section, L"no_confirm");
  mustUpdate_ = GetAttrFlag(section, L"must_update");
  SString version(updateVersion_, 0, 10);
  const std::wstring urlText = WideOf(url);
  const std::wstring versionText = WideOf(version);
  const SString::ReplaceEntry table[] = {{L"%(url)", urlText.c_str()},
                                         {L"%(version)", versionText.c_str()}};
  updateCommand_ = command.ReplaceStrings(table, 2);
  ExpandEnvironmentStrings(updateURL_);
  ExpandEnvironmentStrings(updateCommand_);
}

void SEnvironment::ReadRequirement(const SXMLDocument &section) {
  requiredMemory_ = section.GetAttrInteger(L"memory", 0);
  requiredCpuFeatures_ = 0;
  const SString *features = section.FindAttrText(L"cpu_features");
  if (features == nullptr) return;
  static const struct {
    const wchar_t *word;
    uint32_t bit;
  } kFeatures[] = {{L"saturation", 0x02}, {L"float", 0x10}, {L"simd64", 0x20}, {L"simd128", 0x40}};
  const std::wstring text = WideOf(*features);
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(static_cast<uint32_t>(text[i]))) ++i;
    size_t end = i;
    while (end < text.size() && !IsSpace(static_cast<uint32_t>(text[end]))) ++end;
    if (end > i) {
      const std::wstring word = text.substr(i, end - i);
      for (const auto &feature : kFeatures) {
        if (SameAsciiNoCase(word, feature.word)) requiredCpuFeatures_ |= feature.bit;
      }
    }
    i = end;
  }
}

void SEnvironment::ReadOtherSection(const SXMLDocument &) {}

void SEnvironment::ExpandEnvironmentStrings(SString &string) {
  if (string.IsNull()) return;
  std::u16string text(string.GetText(), string.GetLength());
  bool changed = false;
  size_t position = 0;
  for (;;) {
    const size_t start = text.find(u"$(", position);
    if (start == std::u16string::npos) break;
    const size_t close = text.find(u')', start + 2);
    if (close == std::u16string::npos) {
      position = start + 2;
      continue;
    }
    std::wstring name;
    for (size_t k = start + 2; k < close; ++k) name += static_cast<wchar_t>(text[k]);
    const SString *value = environmentStrings_.GetValue(name.c_str());
    if (value == nullptr || value->IsNull()) {
      position = close + 1;
      continue;
    }
    const std::u16string inserted(value->GetText(), value->GetLength());
    text.replace(start, close + 1 - start, inserted);
    position = start + inserted.size();
    changed = true;
  }
  if (changed) string.AssignUTF16(text.c_str(), static_cast<int64_t>(text.size()));
}

int64_t SEnvironment::SetEnvironmentString(const wchar_t *name, const wchar_t *value) {
  auto *copy = new SString();
  copy->AssignWide(value);
  return environmentStrings_.SetValue(name != nullptr ? name : L"", copy);
}

bool SEnvironment::GetEnvironmentString(SString &value, const wchar_t *valuePath) {
  const SString *found = configuration_.FindTagPath(valuePath);
  if (found == nullptr) return false;
  value = *found;
  ExpandEnvironmentStrings(value);
  return true;
}

SString SEnvironment::GetText(const wchar_t *textId, const wchar_t *defaultText) {
  const std::wstring id = textId != nullptr ? textId : L"";
  SString value;
  for (const wchar_t *root : {L"script\\text\\", L"lindrel\\text\\"}) {
    if (GetEnvironmentString(value, (std::wstring(root) + id).c_str())) return value;
  }
  return SString(defaultText);
}

void CreateDirectoryPath(const wchar_t *path) {
  if (path == nullptr) return;
  while (*path != 0 && IsSpace(static_cast<uint32_t>(*path))) ++path;
  std::wstring text(path);
  SOffsetFileOpener *opener = nullptr;
  size_t restStart = 0;
  const size_t colon = text.find(L':');
  if (colon != std::wstring::npos && text.compare(colon + 1, 2, L"//") == 0) {
    restStart = colon + 3;
    opener = GetVirtualURLOpener().CreateOffsetOpener(text.substr(0, restStart).c_str(), L'/');
  } else if (colon != std::wstring::npos) {
    restStart = colon + 1;  // a drive is never created on its own
  } else if (text.size() >= 2 && (text[0] == L'/' || text[0] == L'\\') &&
             (text[1] == L'/' || text[1] == L'\\')) {
    // A network root: its first segment is never created on its own.
    size_t i = 2;
    while (i < text.size() && text[i] != L'/' && text[i] != L'\\') ++i;
    restStart = i;
  }
  size_t i = restStart;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == L'/' || text[i] == L'\\')) ++i;
    if (i >= text.size()) break;
    while (i < text.size() && text[i] != L'/' && text[i] != L'\\') ++i;
    if (opener != nullptr) {
      opener->CreateDirectory(text.substr(restStart, i - restStart).c_str(), 0);
    } else {
      const std::wstring directory = text.substr(0, i);
      // Only inside the host's folders: a save directory under no root creates nothing.
      if (IsNativeAccessAllowed(directory.c_str(), NativeAccess::Write)) {
        CreateNativeDirectory(directory.c_str(), 0);
      }
    }
  }
  delete opener;
}

}  // namespace SSystem

/*
 * Loads, saves and searches an XML record of directories and files. Loading and saving go through
 * the default file opener when one is set and fall back to the document's own access by path.
 * GetFileElement walks down the nested directory elements, each match using up the front of the
 * path, then looks for the file name in the directory it reached. What it adds with create exists
 * in memory until SaveSetupFile writes the document out.
 */
#include "system/update/mgl_setup_file_manager.h"

#include "system/file/s_file_interface.h"
#include "system/file/s_replacing_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLSetupFileManager, "MovenaGL::MGLSetupFileManager", BSLObject)

namespace MovenaGL {

namespace {

using SSystem::SString;
using SSystem::SXMLDocument;

constexpr uint64_t kReadFlags = 0x12;

bool IsSeparator(char16_t u) { return u == u'/' || u == u'\\'; }
// Letter case and the kind of separator do not make two paths differ.
char16_t Fold(char16_t u) {
  if (u == u'\\') return u'/';
  return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u;
}

bool SameNoCase(const char16_t *a, const char16_t *b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// Where the file name of a path begins: after its last separator.
uint32_t FileNameStart(const SString &path) {
  // "save/data/a.dat" gives 10. A path without a separator gives 0, and one that ends in a
  // separator gives its length, which means an empty name.
  uint32_t start = 0;
  for (uint32_t i = 0; i < path.GetLength(); ++i) {
    if (IsSeparator(path.GetText()[i])) start = i + 1;
  }
  return start;
}

SXMLDocument *AppendElement(SXMLDocument &parent, const wchar_t *tag) {
  SXMLDocument *child = parent.CreateElement();
  child->SetTag(tag);
  // The parent's array takes the child over here; a child it refuses is still ours to free.
  if (parent.children.Add(child) < 0) {
    delete child;
    return nullptr;
  }
  return child;
}

}  // namespace

int32_t MGLSetupFileManager::LoadSetupFile(const wchar_t *path) {
  int32_t result;
  SSystem::SFileOpener *opener = SSystem::DefaultFileOpener.load();
  SSystem::SFileInterface *file = opener != nullptr ? opener->OpenFile(path, kReadFlags) : nullptr;
  if (file != nullptr) {
    result = document_.ReadDocument(file, &document_, 1);
    delete file;
  } else {
    result = document_.ReadFile(path, &document_, 1);
  }
  // A failed read leaves the path of the last good load in place.
  if (result == 0) path_.AssignWide(path);
  return result;
}

int32_t MGLSetupFileManager::SaveSetupFile(const wchar_t *path) {
  SSystem::SFileOpener *opener = SSystem::DefaultFileOpener.load();
  const auto write = [this](SSystem::SFileInterface *file) { return document_.WriteDocument(file, 0, 1); };
  if (opener != nullptr && path != nullptr && !SSystem::SReplacingFile::NamesNativeFile(opener, path)) {
    // An archive's or a memory folder's file; a plain path when the opener gives none.
    bool gaveNoFile = false;
    const int32_t saved = SSystem::SReplacingFile::SaveInOpenerFile(opener, path, write, &gaveNoFile);
    // gaveNoFile tells an opener that has no file for the path from a save that failed: the first
    // falls back to a plain write, the second returns its own result.
    return gaveNoFile ? document_.WriteFile(path, 0, 1) : saved;
  }
  // A native target is staged beside it and renamed over it; a path outside the folders that
  // may be written is refused either way.
  if (opener == nullptr || SSystem::SReplacingFile::ResolveTargetThrough(opener, path).empty()) {
    return document_.WriteFile(path, 0, 1);
  }
  return SSystem::SReplacingFile::SaveThrough(opener, path, write);
}

SXMLDocument *MGLSetupFileManager::GetFileElement(const wchar_t *path, bool create) {
  const SString text(path != nullptr ? path : L"");
  SString directory = text.GetFileDirectoryPart(L'\\');
  // Without this, "save\data\" could not equal an element whose path is "save\data". A directory
  // part that is a lone separator becomes empty, and the file is then looked for directly under
  // setup.
  if (directory.GetLength() != 0 && IsSeparator(directory.GetText()[directory.GetLength() - 1])) {
    directory = directory.Left(directory.GetLength() - 1);
  }
  const uint32_t nameStart = FileNameStart(text);
  const char16_t *name = text.GetText() + nameStart;
  const uint32_t nameLength = text.GetLength() - nameStart;

  // This adds an empty setup element when the document has none, even with create false.
  SXMLDocument *setup = document_.ProvideElement(SXMLDocument::xmlTag, L"setup");
  if (setup == nullptr) return nullptr;

  SXMLDocument *directoryElement = setup;
  if (directory.GetLength() != 0) {
    SXMLDocument *current = setup;
    SString remaining = directory;
    directoryElement = nullptr;
    // Each level consumes at least one character of the remaining text, so the walk ends.
    bool descended = true;
    // For "save/data/sub" with an element "save" that holds "data/sub", the first round matches 4
    // characters and leaves "data/sub", and the second matches it whole. The first matching child
    // is taken and its later siblings are not tried. When a level has no match, current is the
    // deepest element reached and remaining is the part still unmatched.
    while (directoryElement == nullptr && descended) {
      descended = false;
      const uint32_t h = remaining.GetLength();
      for (uint32_t i = 0; i < current->GetChildCount(); ++i) {
        SXMLDocument *child = current->GetChildAt(i);
        if (!IsXmlTag(child, L"directory")) continue;
        const SString childPath = child->GetAttrString(L"path", L"");
        const uint32_t n = childPath.GetLength();
        if (n == h && SameNoCase(childPath.GetText(), remaining.GetText(), n)) {
          directoryElement = child;
          break;
        }
        // The separator test keeps "sav" from matching the front of "save/data", where the
        // character at index 3 is "e".
        if (n < h && SameNoCase(childPath.GetText(), remaining.GetText(), n) &&
            IsSeparator(remaining.GetText()[n])) {
          remaining = remaining.Middle(n + 1, h - n - 1);
          // Nothing is left when remaining was "save/" and the child is "save", so that child is
          // itself the directory.
          if (remaining.GetLength() == 0) {
            directoryElement = child;
          } else {
            current = child;
            descended = true;
          }
          break;
        }
      }
    }
    if (directoryElement == nullptr) {
      if (!create) return nullptr;
      // The unmatched rest becomes one element rather than one for each level: with only "save"
      // present, "save/data/sub" adds a single "data/sub" beneath it.
      directoryElement = AppendElement(*current, L"directory");
      if (directoryElement == nullptr) return nullptr;
      directoryElement->SetAttrString(L"path", remaining.GetWideCharArray());
      directoryElement->SetAttrString(L"created", L"1");
    }
  }

  for (uint32_t i = 0; i < directoryElement->GetChildCount(); ++i) {
    SXMLDocument *child = directoryElement->GetChildAt(i);
    if (!IsXmlTag(child, L"file")) continue;
    const SString filePath = child->GetAttrString(L"path", L"");
    const uint32_t start = FileNameStart(filePath);
    if (filePath.GetLength() - start == nameLength &&
        SameNoCase(filePath.GetText() + start, name, nameLength)) {
      return child;
    }
  }
  if (!create) return nullptr;
  SXMLDocument *file = AppendElement(*directoryElement, L"file");
  if (file == nullptr) return nullptr;
  const SString fileName = text.Middle(nameStart, nameLength);
  SString copy = fileName.IsNull() ? SString(L"") : fileName;
  file->SetAttrString(L"path", copy.GetWideCharArray());
  return file;
}

}  // namespace MovenaGL

/*
 * Confines paths to a base by checking them segment by segment, joining them to the base and
 * passing the result to an inner opener. The file operations share one pattern: refuse without an
 * inner opener or on an escaping path, then call MakeOffsetPath and forward. The refusal has to
 * come first, because MakeOffsetPath reports an escaping path only as a null string, which would
 * otherwise reach the inner opener as if it were a path. Openers can be nested, and each level
 * then applies its own check and adds its own base.
 */
#include "system/file/s_offset_file_opener.h"

#include <cwctype>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SOffsetFileOpener, "SSystem::SOffsetFileOpener",
                            SSystem::SFileOpener)

namespace SSystem {

namespace {

// Both slashes count whatever the configured separator is, so a path cannot hide a ".." behind the
// other slash.
bool IsSeparatorOf(wchar_t c, wchar_t separator) {
  return c == L'/' || c == L'\\' || c == separator;
}

// Only the letters of `text` are folded, so `prefix` must be given in lower case. A text shorter
// than the prefix does not match.
bool StartsWithNoCase(const SString &text, const char *prefix) {
  uint32_t i = 0;
  for (; prefix[i] != 0; ++i) {
    if (i >= text.GetLength()) return false;
    uint16_t c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint16_t>(c + 32);
    if (c != static_cast<uint16_t>(prefix[i])) return false;
  }
  return true;
}

// A null path passes through as null, which IsEscapingPath relies on.
const wchar_t *SkipSeparators(const wchar_t *path, wchar_t separator) {
  while (path != nullptr && *path != 0 && IsSeparatorOf(*path, separator)) ++path;
  return path;
}

}  // namespace

SOffsetFileOpener::SOffsetFileOpener(const wchar_t *basePath, wchar_t separator,
                                     SFileOpener *inner, bool ownsInner)
    : basePath_(basePath), separator_(separator), inner_(inner), ownsInner_(ownsInner) {
  // Decided once, from this opener's own base alone; a URL base further in does not switch the
  // check off here.
  checkColons_ = !StartsWithNoCase(basePath_, "http://") && !StartsWithNoCase(basePath_, "https://");
}

SOffsetFileOpener::~SOffsetFileOpener() {
  // The inner opener is deleted only if ownership was handed over; otherwise it must outlive this
  // object.
  if (ownsInner_ && inner_ != nullptr) delete inner_;
  inner_ = nullptr;
  ownsInner_ = false;
}

// Looks at whole segments, so "a/../b" is refused while "..a" and "..." pass. With the colon
// check, "C:/x" is refused at its first segment. A null path has no segments and counts as not
// escaping.
bool SOffsetFileOpener::IsEscapingPath(const wchar_t *path, wchar_t separator, bool checkColons) {
  const wchar_t *p = SkipSeparators(path, separator);
  if (p == nullptr) return false;
  while (*p != 0) {
    const wchar_t *start = p;
    bool colon = false;
    while (*p != 0 && !IsSeparatorOf(*p, separator)) {
      colon = colon || *p == L':';
      ++p;
    }
    if (checkColons && colon) return true;
    if (p - start == 2 && start[0] == L'.' && start[1] == L'.') return true;
    // Runs of separators are skipped together, so "a//b" has two segments and no empty one between
    // them.
    p = SkipSeparators(p, separator);
  }
  return false;
}

SString SOffsetFileOpener::MakeOffsetPath(const SOffsetFileOpener *opener, const wchar_t *path) {
  if (IsEscapingPath(path, opener->separator_, opener->checkColons_)) return SString();
  // Leading separators are dropped before joining, so "/a/b" under the base "data" is combined as
  // "a/b" and stays below it.
  return opener->basePath_.CombinePath(SkipSeparators(path, opener->separator_), opener->separator_);
}

void SOffsetFileOpener::GetBasePath(SString &basePath, const SOffsetFileOpener *opener) {
  SFileOpener *inner = opener->inner_;
  // The class check also accepts types derived from this one. Any other inner opener ends the
  // recursion, and its own root is not part of the result.
  auto *nested =
      inner != nullptr ? static_cast<SOffsetFileOpener *>(inner->DynamicCast(&kClassRecord)) : nullptr;
  if (nested == nullptr) {
    basePath = opener->basePath_;
    return;
  }
  SString innerBase;
  GetBasePath(innerBase, nested);
  SString own(opener->basePath_);
  // The innermost base comes first: an opener for "sub" over one for "data" yields "data" combined
  // with "sub".
  basePath = innerBase.CombinePath(own.GetWideCharArray(), opener->separator_);
}

SFileInterface *SOffsetFileOpener::OpenFile(const wchar_t *path, uint64_t flags) {
  if (inner_ == nullptr || IsEscapingPath(path, separator_, checkColons_)) return nullptr;
  SString joined = MakeOffsetPath(this, path);
  return inner_->OpenFile(joined.GetWideCharArray(), flags);
}

bool SOffsetFileOpener::IsExisting(const wchar_t *path) {
  // Unlike the other operations, this one turns away an empty path itself, so asking about "" does
  // not report on the base directory.
  if (inner_ == nullptr || path == nullptr || path[0] == 0) return false;
  if (IsEscapingPath(path, separator_, checkColons_)) return false;
  SString joined = MakeOffsetPath(this, path);
  return inner_->IsExisting(joined.GetWideCharArray());
}

int32_t SOffsetFileOpener::GetFileStatus(const wchar_t *path, FileStatus &status) {
  if (inner_ == nullptr || IsEscapingPath(path, separator_, checkColons_)) return 1;
  SString joined = MakeOffsetPath(this, path);
  return inner_->GetFileStatus(joined.GetWideCharArray(), status);
}

void SOffsetFileOpener::EnumerateFiles(SStringArray &files, const wchar_t *path) {
  // On refusal the array keeps whatever it held, so callers cannot take old entries as a sign of
  // success.
  if (inner_ == nullptr || IsEscapingPath(path, separator_, checkColons_)) return;
  SString joined = MakeOffsetPath(this, path);
  inner_->EnumerateFiles(files, joined.GetWideCharArray());
}

void SOffsetFileOpener::EnumerateDirectories(SStringArray &directories, const wchar_t *path) {
  if (inner_ == nullptr || IsEscapingPath(path, separator_, checkColons_)) return;
  SString joined = MakeOffsetPath(this, path);
  inner_->EnumerateDirectories(directories, joined.GetWideCharArray());
}

int32_t SOffsetFileOpener::DeleteFile(const wchar_t *path) {
  if (inner_ == nullptr || IsEscapingPath(path, separator_, checkColons_)) return 1;
  SString joined = MakeOffsetPath(this, path);
  return inner_->DeleteFile(joined.GetWideCharArray());
}

int32_t SOffsetFileOpener::CreateDirectory(const wchar_t *path, uint64_t mode) {
  if (inner_ == nullptr || IsEscapingPath(path, separator_, checkColons_)) return 1;
  SString joined = MakeOffsetPath(this, path);
  return inner_->CreateDirectory(joined.GetWideCharArray(), mode);
}

int32_t SOffsetFileOpener::RemoveDirectory(const wchar_t *path) {
  if (inner_ == nullptr || IsEscapingPath(path, separator_, checkColons_)) return 1;
  SString joined = MakeOffsetPath(this, path);
  return inner_->RemoveDirectory(joined.GetWideCharArray());
}

int32_t SOffsetFileOpener::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  // Both names are checked before either is joined, so a rename can neither take a file from
  // outside the base nor move one out of it.
  if (inner_ == nullptr || IsEscapingPath(oldPath, separator_, checkColons_) ||
      IsEscapingPath(newPath, separator_, checkColons_)) {
    return 1;
  }
  SString from = MakeOffsetPath(this, oldPath);
  SString to = MakeOffsetPath(this, newPath);
  return inner_->RenameFile(from.GetWideCharArray(), to.GetWideCharArray());
}

int32_t SOffsetFileOpener::GetFullPath(SString &fullPath, const wchar_t *path) {
  if (inner_ == nullptr || IsEscapingPath(path, separator_, checkColons_)) return 1;
  SString joined = MakeOffsetPath(this, path);
  // The inner opener decides the final form; this level only adds its base. On refusal `fullPath`
  // is not written.
  return inner_->GetFullPath(fullPath, joined.GetWideCharArray());
}

}  // namespace SSystem

// An opener rooted at a base path: every relative path it receives is joined to the base and
// handed to an inner opener, and any path that could leave the base ('..' segments, and
// segments with ':' that would name a drive or URL root) is refused.
#pragma once

#include <cstdint>

#include "system/file/s_file_opener.h"
#include "system/string/s_string.h"

namespace SSystem {

class SOffsetFileOpener : public SFileOpener {
  BSL_DECLARE_RUNTIME_CLASS(SOffsetFileOpener)

 public:
  // The base path may be null (empty); `separator` joins paths in addition to '/' and '\'.
  SOffsetFileOpener(const wchar_t *basePath, wchar_t separator, SFileOpener *inner, bool ownsInner);
  ~SOffsetFileOpener() override;
  SOffsetFileOpener(const SOffsetFileOpener &) = delete;
  SOffsetFileOpener &operator=(const SOffsetFileOpener &) = delete;

  // A path that is null, empty, escaping or meets no inner opener gives the neutral failure
  // (null, false, 1, an untouched array) without calling the inner opener.
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, FileStatus &status) override;
  void EnumerateFiles(SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SStringArray &directories, const wchar_t *path) override;
  int32_t DeleteFile(const wchar_t *path) override;
  int32_t CreateDirectory(const wchar_t *path, uint64_t mode) override;
  int32_t RemoveDirectory(const wchar_t *path) override;
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override;
  int32_t GetFullPath(SString &fullPath, const wchar_t *path) override;

  // True when a segment of the path is exactly "..", or (with the colon check) contains ':'.
  static bool IsEscapingPath(const wchar_t *path, wchar_t separator, bool checkColons);
  // The path joined to the opener's base (leading separators never make it absolute), or the
  // null string for an escaping path.
  static SString MakeOffsetPath(const SOffsetFileOpener *opener, const wchar_t *path);
  // The effective base through nested offset openers: inner bases first.
  static void GetBasePath(SString &basePath, const SOffsetFileOpener *opener);

  const SString &GetOwnBasePath() const { return basePath_; }
  wchar_t GetSeparator() const { return separator_; }
  SFileOpener *GetInnerOpener() const { return inner_; }
  // A base with the http or https scheme names a URL: ':' is allowed in its paths.
  bool ChecksColons() const { return checkColons_; }

 protected:
  SString basePath_;
  wchar_t separator_;
  SFileOpener *inner_;
  bool ownsInner_;
  bool checkColons_;
};

}  // namespace SSystem

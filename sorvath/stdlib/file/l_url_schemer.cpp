/*
 * Routes script paths to directories by scheme and does text work on paths. The root schemer is
 * built once, and a static initialiser puts OpenURLFile and ReplaceURLFile into the process-wide
 * function pointers, so opens and saves made through those pointers arrive here. The path
 * functions look at text alone, touch no file and take null as an empty path.
 */
#include "sorvath/stdlib/file/l_url_schemer.h"

#include "sorvath/stdlib/file/l_std_file_directory.h"

namespace Sorvath {

namespace {

bool IsSeparator(char32_t c) { return c == U'/' || c == U'\\'; }

std::u32string TextOf(const char32_t *path) { return path == nullptr ? std::u32string() : path; }

// The index just past the last separator (0 without one).
size_t FileNameStart(const std::u32string &text) {
  // In "a/b.txt" the last separator is at 1, so the name starts at 2.
  const size_t at = text.find_last_of(U"/\\");
  return at == std::u32string::npos ? 0 : at + 1;
}

}  // namespace

LURLSchemer &GetRootSchemer() {
  static LURLSchemer *root = [] {
    auto *schemer = new LURLSchemer();  // kept to exit: files may close during static teardown
    auto files = std::make_shared<LStdFileDirectory>();
    schemer->m_schemes.emplace(U"", files);
    schemer->m_schemes.emplace(U"file", files);
    return schemer;
  }();
  return *root;
}

LDirectory &RootDirectory() { return GetRootSchemer(); }

namespace {
// The opener is in place before any script runs.
const bool kOpenerInstalled = [] {
  // The exchange succeeds only while the pointer is still null, so an opener or saver installed
  // earlier stays.
  OpenFileFn none = nullptr;
  g_pfnOpenFile.compare_exchange_strong(none, &LURLSchemer::OpenURLFile);
  ReplaceFileFn noSaver = nullptr;
  g_pfnReplaceFile.compare_exchange_strong(noSaver, &LURLSchemer::ReplaceURLFile);
  return true;
}();
}  // namespace

LString LURLSchemer::ParseURLScheme(const char32_t *path, size_t &index) {
  if (path == nullptr) return LString();
  for (size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == U':' && path[i + 1] == U'/' && path[i + 2] == U'/') {
      index = i + 3;
      return LString(std::u32string(path, i));
    }
  }
  return LString();
}

LString LURLSchemer::SplitScheme(const char32_t *path, size_t &index) const {
  return ParseURLScheme(path, index);
}

std::shared_ptr<LDirectory> LURLSchemer::Duplicate() const {
  // A copy of the root follows later registrations.
  if (this == &GetRootSchemer()) return std::make_shared<LSubDirectory>(nullptr, LString());
  // Any other schemer gets a table of its own, so schemes added to one later do not show in the
  // other.
  auto copy = std::make_shared<LURLSchemer>();
  copy->m_schemes = m_schemes;
  return copy;
}

void LURLSchemer::RegisterScheme(const char32_t *name, std::shared_ptr<LDirectory> directory) {
  GetRootSchemer().m_schemes.emplace(TextOf(name), std::move(directory));
}

std::shared_ptr<LPureFile> LURLSchemer::OpenURLFile(const char32_t *path, uint32_t mode) {
  return GetRootSchemer().OpenFile(path, mode);
}

bool LURLSchemer::ReplaceURLFile(const char32_t *path, const void *bytes, uint64_t size) {
  if (path == nullptr) return false;
  size_t index = 0;
  const LString scheme = ParseURLScheme(path, index);
  if (scheme.IsEmpty() || scheme.Text() == U"file") return LStdFileDirectory::ReplaceFile(path + index, bytes, size);
  // Here the path keeps its scheme, since the root schemer needs it to choose the directory.
  std::shared_ptr<LPureFile> file = GetRootSchemer().OpenFile(path, LPureFile::modeCreate);
  // The close is the save's last step (a staged file commits there): its failure is the save's.
  return file && file->Write(bytes, size) == size && file->Close(false);
}

LString LURLSchemer::GetDirectoryOf(const char32_t *path) {
  const std::u32string text = TextOf(path);
  const size_t start = FileNameStart(text);
  return start == 0 ? LString() : LString(text.substr(0, start - 1));
}

LString LURLSchemer::GetFileNameOf(const char32_t *path) {
  const std::u32string text = TextOf(path);
  return LString(text.substr(FileNameStart(text)));
}

// The folders are cut off first, so a dot in a folder name does not count. The last dot decides:
// "a.tar.gz" has the title "a.tar" and the extension "gz".
LString LURLSchemer::GetFileTitleOf(const char32_t *path) {
  std::u32string name = GetFileNameOf(path).Text();
  const size_t dot = name.rfind(U'.');
  if (dot != std::u32string::npos) name.resize(dot);
  return LString(std::move(name));
}

LString LURLSchemer::GetFileExtensionOf(const char32_t *path) {
  const std::u32string name = GetFileNameOf(path).Text();
  const size_t dot = name.rfind(U'.');
  return dot == std::u32string::npos ? LString() : LString(name.substr(dot + 1));
}

LString LURLSchemer::CatenatePath(const char32_t *base, const char32_t *offset, char32_t deli) {
  const std::u32string head = TextOf(base);
  const std::u32string tail = TextOf(offset);
  if (head.empty()) return LString(tail);
  if (tail.empty()) return LString(head);
  // An offset that stands on its own replaces the base: one starting with a separator, one with a
  // drive colon such as "C:x", or one with a URL scheme.
  if (tail[0] == deli || IsSeparator(tail[0])) return LString(tail);
  if (tail.size() > 1 && tail[1] == U':') return LString(tail);
  size_t index = 0;
  ParseURLScheme(tail.c_str(), index);
  if (index > 0) return LString(tail);
  // Trailing separators of the base go first, so one delimiter joins the parts: "a//" and "b" with
  // '/' give "a/b".
  std::u32string joined = head;
  while (!joined.empty() && (joined.back() == deli || IsSeparator(joined.back()))) joined.pop_back();
  joined += deli;
  joined += tail;
  return LString(std::move(joined));
}

}  // namespace Sorvath

// The String members that treat a text as a file path. '/', '\' and the given separator all
// separate; texts are never validated.
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/string/cm_string_members.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/string/cm_string.h"

namespace Calmeth {

namespace {

// A path's text with its extra separator. The scans below run over 16-bit units, and the positions
// they return are indexes into Units().
struct PathText {
  SSystem::SString text;
  wchar_t separator;

  const char16_t *Units() const { return text.GetText(); }
  uint32_t Length() const { return text.GetLength(); }
  // The given separator is added to the two fixed ones and does not replace them: with ':' as
  // separator, '/' and '\' still separate.
  bool IsSeparator(char16_t c) const { return c == u'/' || c == u'\\' || c == static_cast<char16_t>(separator); }
  // Where the name part starts: after the last separator.
  uint32_t NameStart() const {
    // For C:\dir\a.txt the separators at 2 and 6 give 7. Without a separator the start is 0, and
    // after a trailing one it equals Length(), an empty name. A colon alone does not separate by
    // default, so C:a.txt is all name.
    uint32_t start = 0;
    for (uint32_t i = 0; i < Length(); ++i) {
      if (IsSeparator(Units()[i])) start = i + 1;
    }
    return start;
  }
  // The last '.' of the name part (before any zero unit), or -1.
  int64_t LastDot() const {
    int64_t dot = -1;
    // Starting at the name keeps dots of directories out: a.b\c has no dot here and gives -1.
    for (uint32_t i = NameStart(); i < Length() && Units()[i] != 0; ++i) {
      if (Units()[i] == u'.') dot = i;
    }
    return dot;
  }
};

// this's text and the separator argument at index i (default the backslash).
bool ReadPath(CMContext *ctx, CMObject *thisValue, const wchar_t *method, CMObject **arguments, uint32_t count,
              uint32_t i, PathText &out) {
  CMString *self = StringThis(ctx, thisValue, method);
  if (self == nullptr) return false;
  out.text = self->GetText();
  // The index differs because some members take other arguments before the separator. The value is
  // cut to 16 bits, the size of a text unit.
  out.separator = static_cast<wchar_t>(static_cast<uint16_t>(CMNativeArguments(arguments, count).GetInteger(i, '\\')));
  return true;
}

// Takes the units from begin up to but not including end; an end at or before begin gives the
// empty String.
CMObject *Part(CMContext *ctx, const PathText &path, uint32_t begin, uint32_t end) {
  return NewStringOfUnits(ctx, path.Units() + begin, end > begin ? end - begin : 0);
}

CMObject *StringFileNamePart(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"getFileNamePart", arguments, count, 0, path)) return nullptr;
  return Part(ctx, path, path.NameStart(), path.Length());
}

CMObject *StringFileExtensionPart(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments,
                                  uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"getFileExtensionPart", arguments, count, 0, path)) return nullptr;
  const int64_t dot = path.LastDot();
  if (dot < 0) return ctx->NewString(L"");
  // The extension starts after the last dot and stops at a zero unit or the end of the text:
  // a.tar.gz gives gz, and a name ending in a dot gives the empty String.
  uint32_t end = static_cast<uint32_t>(dot) + 1;
  while (end < path.Length() && path.Units()[end] != 0) ++end;
  return Part(ctx, path, static_cast<uint32_t>(dot) + 1, end);
}

CMObject *StringFileTitlePart(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"getFileTitlePart", arguments, count, 0, path)) return nullptr;
  const int64_t dot = path.LastDot();
  // Without a dot the title is the whole name. a.tar.gz gives a.tar, and .txt gives the empty
  // String because its dot is the first unit.
  return Part(ctx, path, path.NameStart(), dot < 0 ? path.Length() : static_cast<uint32_t>(dot));
}

CMObject *StringFileDirectoryPart(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments,
                                  uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"getFileDirectoryPart", arguments, count, 0, path)) return nullptr;
  // All separators just before the name are dropped, so C:\dir\\a.txt gives C:\dir. This holds for
  // a root as well: C:\a gives C: and \a gives the empty String.
  uint32_t end = path.NameStart();
  while (end > 0 && path.IsSeparator(path.Units()[end - 1])) --end;
  return Part(ctx, path, 0, end);
}

// The text up to and including the first ':' when it comes before every separator; else none.
uint32_t DriveLength(const PathText &path) {
  for (uint32_t i = 0; i < path.Length(); ++i) {
    // A separator met first rules out a drive: C:\a returns 2, so the part is C:, while \a:b
    // returns 0.
    if (path.IsSeparator(path.Units()[i])) return 0;
    if (path.Units()[i] == u':') return i + 1;
  }
  return 0;
}

CMObject *StringFileDrivePart(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"getFileDrivePart", arguments, count, 0, path)) return nullptr;
  return Part(ctx, path, 0, DriveLength(path));
}

CMObject *StringOffsetFilePath(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"offsetFilePath", arguments, count, 1, path)) return nullptr;
  SSystem::SString offset = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  SSystem::SString out = path.text.CombinePath(offset.GetWideCharArray(), path.separator);
  // The combined length is known only after joining, so the limit is checked on the result.
  if (!CMString::FitsLimit(ctx, out.GetLength())) return nullptr;
  return NewStringResult(ctx, out);
}

CMObject *StringRelativeFilePath(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments,
                                 uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"relativeFilePath", arguments, count, 2, path)) return nullptr;
  CMNativeArguments args(arguments, count);
  SSystem::SString full = args.GetTextOrEmpty(0);
  // The ascend limit is 5 when the argument is missing, matching the declared default, and is cut
  // to 32 bits.
  const int64_t limit = static_cast<int32_t>(args.GetInteger(1, 5));
  return NewStringResult(ctx, path.text.MakeRelativePath(full.GetWideCharArray(), limit, path.separator));
}

CMObject *StringNormalizeFilePath(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments,
                                  uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"normalizeFilePath", arguments, count, 0, path)) return nullptr;
  // Normalizes path.text in place, not the String object behind this, in keeping with the const
  // declaration of the member.
  path.text.NormalizePath(path.separator);
  return NewStringResult(ctx, path.text);
}

}  // namespace

// The place of sep in each prototype must match the index its callback gives ReadPath: 1 for
// offsetFilePath, 2 for relativeFilePath and 0 for the rest. The four backslashes in these
// literals put two into the prototype, an escaped single backslash, the same default ReadPath
// uses.
void DeclareStringPathMembers(CMNativeDeclarer &d) {
  d.Method(L"getFileNamePart", L"String", L"char sep = '\\\\'", &StringFileNamePart, kNativeConst);
  d.Method(L"getFileExtensionPart", L"String", L"char sep = '\\\\'", &StringFileExtensionPart, kNativeConst);
  d.Method(L"getFileDirectoryPart", L"String", L"char sep = '\\\\'", &StringFileDirectoryPart, kNativeConst);
  d.Method(L"getFileTitlePart", L"String", L"char sep = '\\\\'", &StringFileTitlePart, kNativeConst);
  d.Method(L"getFileDrivePart", L"String", L"char sep = '\\\\'", &StringFileDrivePart, kNativeConst);
  d.Method(L"offsetFilePath", L"String", L"String sOffsetPath, char sep = '\\\\'", &StringOffsetFilePath,
           kNativeConst);
  d.Method(L"relativeFilePath", L"String", L"String sFullPath, int nAscendLimit = 5, char sep = '\\\\'",
           &StringRelativeFilePath, kNativeConst);
  d.Method(L"normalizeFilePath", L"String", L"char sep = '\\\\'", &StringNormalizeFilePath, kNativeConst);
}

}  // namespace Calmeth

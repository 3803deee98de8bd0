// The String members that treat a text as a file path. '/', '\' and the given separator all
// separate; texts are never validated.
#include <algorithm>
#include <vector>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/string/cm_string_members.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/string/cm_string.h"

namespace Calmeth {

namespace {

struct PathText {
  SSystem::SString text;
  wchar_t separator;

  const char16_t *Units() const { return text.GetText(); }
  uint32_t Length() const { return text.GetLength(); }
  bool IsSeparator(char16_t c) const { return c == u'/' || c == u'\\' || c == static_cast<char16_t>(separator); }
  // Where the name part starts: after the last separator.
  uint32_t NameStart() const {
    uint32_t start = 0;
    for (uint32_t i = 0; i < Length(); ++i) {
      if (IsSeparator(Units()[i])) start = i + 1;
    }
    return start;
  }
  // The last '.' of the name part (before any zero unit), or -1.
  int64_t LastDot() const {
    int64_t dot = -1;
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
  out.separator = static_cast<wchar_t>(static_cast<uint16_t>(CMNativeArguments(arguments, count).GetInteger(i, '\\')));
  return true;
}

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
  uint32_t end = static_cast<uint32_t>(dot) + 1;
  while (end < path.Length() && path.Units()[end] != 0) ++end;
  return Part(ctx, path, static_cast<uint32_t>(dot) + 1, end);
}

CMObject *StringFileTitlePart(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"getFileTitlePart", arguments, count, 0, path)) return nullptr;
  const int64_t dot = path.LastDot();
  return Part(ctx, path, path.NameStart(), dot < 0 ? path.Length() : static_cast<uint32_t>(dot));
}

CMObject *StringFileDirectoryPart(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments,
                                  uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"getFileDirectoryPart", arguments, count, 0, path)) return nullptr;
  uint32_t end = path.NameStart();
  while (end > 0 && path.IsSeparator(path.Units()[end - 1])) --end;
  return Part(ctx, path, 0, end);
}

// The text up to and including the first ':' when it comes before every separator; else none.
uint32_t DriveLength(const PathText &path) {
  for (uint32_t i = 0; i < path.Length(); ++i) {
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

SSystem::SString Combine(const PathText &base, const SSystem::SString &offset) {
  if (offset.IsEmpty()) return base.text.IsNull() ? SSystem::SString(L"") : base.text;
  PathText relative{offset, base.separator};
  const char16_t *units = offset.GetText();
  const uint32_t n = offset.GetLength();
  uint32_t first = 0;
  while (first < n && units[first] != u':' && !relative.IsSeparator(units[first])) ++first;
  if (first < n && units[first] == u':') return offset;
  if (n >= 2 && relative.IsSeparator(units[0]) && relative.IsSeparator(units[1])) return offset;
  SSystem::SString out(L"");
  if (first == 0) {
    // Rooted at the base's drive; "res://host/a" with "/b" keeps the two slashes.
    const uint32_t drive = DriveLength(base);
    out.AppendUTF16(base.Units(), drive);
    if (units[0] == u'/' && drive + 2 <= base.Length() && base.Units()[drive] == u'/' &&
        base.Units()[drive + 1] == u'/') {
      out += L"/";
    }
    out += offset;
    return out;
  }
  out += base.text;
  if (base.Length() > 0 && !base.IsSeparator(base.Units()[base.Length() - 1])) {
    const wchar_t separator[2] = {base.separator, 0};
    out += separator;
  }
  out += offset;
  return out;
}

CMObject *StringOffsetFilePath(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"offsetFilePath", arguments, count, 1, path)) return nullptr;
  SSystem::SString offset = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  SSystem::SString out = Combine(path, offset);
  if (!CMString::FitsLimit(ctx, out.GetLength())) return nullptr;
  return NewStringResult(ctx, out);
}

// The segments of a text: [begin, end) of each, and whether a separator follows it.
struct Segment {
  uint32_t begin, end;
  bool separated;
};

std::vector<Segment> Segments(const PathText &path) {
  std::vector<Segment> out;
  uint32_t begin = 0;
  for (uint32_t i = 0; i < path.Length(); ++i) {
    if (path.IsSeparator(path.Units()[i])) {
      out.push_back({begin, i, true});
      begin = i + 1;
    }
  }
  if (begin < path.Length()) out.push_back({begin, path.Length(), false});
  return out;
}

bool SameSegment(const PathText &a, const Segment &x, const PathText &b, const Segment &y) {
  return x.end - x.begin == y.end - y.begin &&
         std::equal(a.Units() + x.begin, a.Units() + x.end, b.Units() + y.begin);
}

SSystem::SString MakeRelative(const PathText &base, const SSystem::SString &full, int64_t limit) {
  if (full.IsEmpty()) return SSystem::SString(L"");
  PathText target{full, base.separator};
  const std::vector<Segment> baseParts = Segments(base);
  const std::vector<Segment> fullParts = Segments(target);
  size_t common = 0;
  uint32_t rest = 0;  // where the full path goes on after the common part
  while (common < baseParts.size() && common < fullParts.size() &&
         SameSegment(base, baseParts[common], target, fullParts[common])) {
    const Segment &f = fullParts[common];
    // A segment counts when it ends the full path or is followed by a separator there.
    if (!f.separated && f.end != target.Length()) break;
    rest = f.separated ? f.end + 1 : f.end;
    ++common;
    if (!f.separated) break;
  }
  const size_t steps = baseParts.size() - common;
  if (limit >= 0 && steps > static_cast<uint64_t>(limit)) return full;
  SSystem::SString out(L"");
  const wchar_t up[4] = {L'.', L'.', base.separator, 0};
  for (size_t i = 0; i < steps; ++i) out += up;
  out.AppendUTF16(target.Units() + rest, target.Length() - rest);
  return out;
}

CMObject *StringRelativeFilePath(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments,
                                 uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"relativeFilePath", arguments, count, 2, path)) return nullptr;
  CMNativeArguments args(arguments, count);
  SSystem::SString full = args.GetTextOrEmpty(0);
  const int64_t limit = static_cast<int32_t>(args.GetInteger(1, 5));
  return NewStringResult(ctx, MakeRelative(path, full, limit));
}

SSystem::SString Normalize(const PathText &path) {
  std::vector<char16_t> units(path.Units(), path.Units() + path.Length());
  size_t i = 0;
  size_t segment = 0;  // start of the segment being scanned
  while (i < units.size()) {
    if (!path.IsSeparator(units[i])) {
      ++i;
      continue;
    }
    const size_t length = i - segment;
    if (length == 1 && units[segment] == u'.') {
      units.erase(units.begin() + static_cast<std::ptrdiff_t>(segment),
                  units.begin() + static_cast<std::ptrdiff_t>(i + 1));
      i = segment;
      continue;
    }
    if (length == 2 && units[segment] == u'.' && units[segment + 1] == u'.') {
      // The segment before goes too, with its separator.
      size_t previous = segment;
      if (previous > 0) {
        previous -= 1;  // its separator
        while (previous > 0 && !path.IsSeparator(units[previous - 1])) --previous;
      }
      units.erase(units.begin() + static_cast<std::ptrdiff_t>(previous),
                  units.begin() + static_cast<std::ptrdiff_t>(i + 1));
      i = previous;
      segment = previous;
      continue;
    }
    segment = i + 1;
    i = segment;
  }
  SSystem::SString out(L"");
  out.AppendUTF16(units.data(), static_cast<uint32_t>(units.size()));
  return out;
}

CMObject *StringNormalizeFilePath(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments,
                                  uint32_t count) {
  PathText path;
  if (!ReadPath(ctx, thisValue, L"normalizeFilePath", arguments, count, 0, path)) return nullptr;
  return NewStringResult(ctx, Normalize(path));
}

}  // namespace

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

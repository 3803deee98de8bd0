/*
 * Turns a path into checked source text in two steps: the bytes are read under a size limit, then
 * decoded to wide characters by the byte-order mark they start with. Both decoders stop at the
 * first fault and hand back a message with the line reached so far. Include names take a separate
 * route, which resolves symbolic links and compares the real path with the real folder before it
 * gives out a file. Text from an included file can then be encoded again as UTF-8 for the
 * compiler's reader.
 */
#include "tools/lindrel_compiler/lindrel_source_files.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/utf8_code_point.h"

namespace fs = std::filesystem;

namespace lindrelc {

namespace {

// Lines end as the compiler's reader ends them: "\r\n" and "\n\r" are one break, a lone "\r"
// or "\n" another.
class SourceLineCounter {
 public:
  void Step(char32_t c) {
    const bool pairs = (open_ == U'\r' && c == U'\n') || (open_ == U'\n' && c == U'\r');
    open_ = 0;
    if (pairs) return;
    if (c == U'\r' || c == U'\n') {
      ++line_;
      open_ = c;
    }
  }
  int Line() const { return line_; }

 private:
  int line_ = 1;
  char32_t open_ = 0;
};

// A UTF-16 text without its byte-order mark shows a zero in every other byte.
bool LooksLikeBareUTF16(const std::string& bytes) {
  if (bytes.size() < 2) return false;
  // Exactly one zero among the first two bytes counts as a sign of UTF-16. This only picks the
  // wording of a refusal, so a wrong guess does not change what is accepted.
  return (bytes[0] == 0) != (bytes[1] == 0);
}

bool RefuseSource(std::string& error, int& line, const char* what, int at) {
  error = what;
  line = at;
  return false;
}

// The line a refusal names: the breaks among the characters decoded so far.
int LineAfter(const std::wstring& text) {
  // Recounts from the start, which costs nothing for a valid file because it happens only on a
  // refusal.
  SourceLineCounter lines;
  for (const wchar_t c : text) lines.Step(static_cast<char32_t>(c));
  return lines.Line();
}

bool DecodeUTF8(const std::string& bytes, std::size_t from, std::wstring& text, std::string& error, int& line) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // At most one character per byte.
  text.reserve(n > from ? n - from : 0);
  for (std::size_t i = from; i < n;) {
    const unsigned lead = s[i];
    char32_t c = 0;
    std::size_t extra = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the first continuation byte
    if (lead < 0x80 && lead != 0) {
      // A run of ASCII goes over in one piece: most sources are nearly all ASCII.
      std::size_t end = i + 1;
      while (end < n && s[end] < 0x80 && s[end] != 0) ++end;
      text.append(s + i, s + end);
      i = end;
      continue;
    }
    // Only a zero byte gets here, as the run above took the rest of ASCII; it falls through to the
    // NUL refusal below.
    if (lead < 0x80) {
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      c = lead & 0x1F;
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      c = lead & 0x0F;
      extra = 2;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      c = lead & 0x07;
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return RefuseSource(error, line, "invalid UTF-8 (the source must be UTF-8, or UTF-16 with a byte-order mark)",
                  LineAfter(text));
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      // A sequence cut off by the end of the file reads as 0 here, which is below every allowed
      // range and so is refused like a wrong byte.
      const unsigned next = i + k < n ? s[i + k] : 0;
      const unsigned lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
      if (next < lo || next > hi) {
        return RefuseSource(error, line, "invalid UTF-8 (the source must be UTF-8, or UTF-16 with a byte-order mark)",
                    LineAfter(text));
      }
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
      // 0x20AC.
      c = (c << 6) | (next & 0x3F);
    }
    if (c == 0) {
      return RefuseSource(error, line,
                  LooksLikeBareUTF16(bytes) ? "NUL character (a UTF-16 source needs its byte-order mark)"
                                            : "NUL character in the source",
                  LineAfter(text));
    }
    text.push_back(static_cast<wchar_t>(c));
    i += 1 + extra;
  }
  return true;
}

bool DecodeUTF16(const std::string& bytes, bool bigEndian, std::wstring& text, std::string& error, int& line) {
  SourceLineCounter lines;
  if (bytes.size() % 2 != 0) return RefuseSource(error, line, "UTF-16 source with an odd number of bytes", 1);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t k) -> char32_t {
    const unsigned a = s[2 * k], b = s[2 * k + 1];
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  for (std::size_t k = 1; k < units; ++k) {  // unit 0 is the byte-order mark
    char32_t c = unit(k);
    // A valid pair is consumed whole below, so a low surrogate met here has no high one before it.
    if (c >= 0xDC00 && c <= 0xDFFF) return RefuseSource(error, line, "invalid UTF-16 (a lone low surrogate)", lines.Line());
    if (c >= 0xD800 && c <= 0xDBFF) {
      const char32_t low = k + 1 < units ? unit(k + 1) : 0;
      if (low < 0xDC00 || low > 0xDFFF) {
        return RefuseSource(error, line, "invalid UTF-16 (a high surrogate without its low one)", lines.Line());
      }
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The result
      // is stored as one wchar_t, which therefore needs 32 bits.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++k;
    }
    if (c == 0) return RefuseSource(error, line, "NUL character in the source", lines.Line());
    text.push_back(static_cast<wchar_t>(c));
    // Stepping after the checks makes a refusal name the line on which the faulty character
    // stands.
    lines.Step(c);
  }
  return true;
}

bool LiesInside(const fs::path& root, const fs::path& path) {
  // Compares whole path components, not characters, so /a/bc is not inside /a/b. Both paths must
  // be canonical, or a link or ".." could make the comparison meaningless.
  const auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end();
}

}  // namespace

bool ReadSourceBytes(const fs::path& path, std::string& bytes, std::string& error) {
  std::error_code failed;
  const fs::file_status status = fs::status(path, failed);
  if (failed || !fs::exists(status)) {
    error = "cannot be read";
    return false;
  }
  // Tested before the file is opened, because opening a pipe could block until something writes to
  // it.
  if (!fs::is_regular_file(status)) {
    error = "is not a regular file";
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, failed);
  if (failed || size > kMaxSourceBytes) {
    error = failed ? "cannot be read" : "is larger than 16 MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return false;
  }
  // One byte past the limit shows a file that grew while it was read.
  bytes.assign(static_cast<std::size_t>(size) + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  // Asking for one byte more than the size normally runs into the end of the file and sets the
  // stream's fail bit, so only bad() tells of a real read error. A 10-byte file gives a buffer of
  // 11, a count of 10 and a final size of 10.
  if (in.bad() || got > kMaxSourceBytes) {
    error = in.bad() ? "cannot be read" : "is larger than 16 MiB";
    return false;
  }
  bytes.resize(got);
  return true;
}

bool DecodeSourceBytes(const std::string& bytes, std::wstring& text, std::string& error, int& line) {
  text.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() >= 2 && s[0] == 0xFF && s[1] == 0xFE) return DecodeUTF16(bytes, false, text, error, line);
  if (bytes.size() >= 2 && s[0] == 0xFE && s[1] == 0xFF) return DecodeUTF16(bytes, true, text, error, line);
  // Neither 0xFF nor 0xFE can occur in UTF-8, so the tests above never take a valid UTF-8 file. An
  // empty file decodes to an empty text.
  const bool mark = bytes.size() >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
  return DecodeUTF8(bytes, mark ? 3 : 0, text, error, line);
}

std::string EncodeForIncludeReader(const std::wstring& text) {
  std::string out = "\xEF\xBB\xBF";
  out.reserve(text.size() + 3);
  char bytes[4];
  for (const wchar_t c : text) out.append(bytes, EncodeUtf8CodePoint(static_cast<std::uint32_t>(c), bytes));
  return out;
}

IncludeLookup FindIncludeFile(const std::vector<fs::path>& folders, const std::string& name, fs::path& found) {
  if (name.empty()) return IncludeLookup::kMissing;
  const fs::path relative(name);
  if (relative.has_root_path()) return IncludeLookup::kRefused;
  for (const fs::path& part : relative) {
    // Any ".." part is refused, even in a name such as "a/../b" that would stay inside the folder.
    if (part == "..") return IncludeLookup::kRefused;
  }
  for (const fs::path& folder : folders) {
    std::error_code failed;
    // A source named without a directory has an empty parent path, which stands for the current
    // folder; canonical would fail on the empty path.
    const fs::path base = folder.empty() ? fs::path(".") : folder;
    const fs::path root = fs::canonical(base, failed);
    if (failed) continue;
    const fs::path candidate = base / relative;
    if (!fs::exists(candidate, failed)) continue;
    const fs::path real = fs::canonical(candidate, failed);
    if (failed) continue;
    // A symbolic link inside the folder may not lead out of it.
    if (!LiesInside(root, real)) return IncludeLookup::kRefused;
    found = real;
    return IncludeLookup::kFound;
  }
  return IncludeLookup::kMissing;
}

}  // namespace lindrelc

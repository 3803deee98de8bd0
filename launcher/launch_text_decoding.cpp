/*
 * Turns a launch document's raw bytes into UTF-8 by one of two routes. A byte-order mark selects
 * UTF-16; otherwise the XML declaration is searched for a known code page name. Both routes
 * convert through iconv in a single call and swap the old declaration for a UTF-8 one.
 */
#include "launcher/launch_text_decoding.h"

#include <iconv.h>

#include <cerrno>

#include "launcher/config_error.h"

namespace ruxal::launcher {

namespace {

// Stands in for the old declaration, whose encoding name would make the XML reader refuse the
// converted text.
constexpr const char *kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

struct CodePageAlias {
  const char *alias;
  const char *code_page;
};

// Sought in this order; the first alias found anywhere in the declaration wins.
constexpr CodePageAlias kAliases[] = {
    {"shift_jis", "CP932"},     {"shift-jis", "CP932"},      {"sjis", "CP932"},
    {"cp932", "CP932"},         {"windows-31j", "CP932"},    {"ms932", "CP932"},
    {"x-sjis", "CP932"},        {"gbk", "CP936"},            {"gb2312", "CP936"},
    {"cp936", "CP936"},         {"big5", "CP950"},           {"euc-kr", "CP949"},
    {"euckr", "CP949"},         {"cp949", "CP949"},          {"windows-949", "CP949"},
    {"ks_c_5601-1987", "CP949"}, {"windows-1251", "WINDOWS-1251"}, {"cp1251", "WINDOWS-1251"},
    {"cyrillic", "WINDOWS-1251"},
};

class Converter {
 public:
  explicit Converter(const char *from) : cd_(iconv_open("UTF-8", from)) {
    // Throwing here means the destructor does not run, so iconv_close never receives the failed
    // handle.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw ConfigError("Cannot decode the launch configuration encoding");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;

  // One call into a buffer of `capacity` bytes; false when the converter reports an error
  // (an invalid or cut-off sequence, or a buffer that proved too small).
  bool Convert(const char *data, size_t size, size_t capacity, std::string &out) {
    out.assign(capacity, '\0');
    char *in = const_cast<char *>(data);
    size_t in_left = size;
    char *dst = out.data();
    size_t out_left = capacity;
    const size_t result = iconv(cd_, &in, &in_left, &dst, &out_left);
    // Other results count characters converted irreversibly and are accepted.
    if (result == static_cast<size_t>(-1)) return false;
    // Completes a stateful encoding; none of ours needs it, but it is harmless.
    if (iconv(cd_, nullptr, nullptr, &dst, &out_left) == static_cast<size_t>(-1)) return false;
    // iconv lowers out_left as it writes, so the difference is the number of bytes produced.
    out.resize(capacity - out_left);
    return true;
  }

 private:
  iconv_t cd_;
};

std::string LowerAscii(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

std::string DecodeUtf16(const std::string &bytes) {
  // Needs at least the two mark bytes, which DecodeLaunchText has checked.
  Converter converter(static_cast<unsigned char>(bytes[0]) == 0xFF ? "UTF-16LE" : "UTF-16BE");
  const size_t n = bytes.size() - 2;
  std::string text;
  // An odd last byte is dropped. A two-byte unit becomes at most three UTF-8 bytes, so 10 bytes
  // need at most 15 and the buffer has 36.
  if (!converter.Convert(bytes.data() + 2, n - (n % 2), 2 * n + 16, text)) {
    throw ConfigError("The launch configuration has text that is not valid UTF-16");
  }
  while (!text.empty() && text.back() == '\0') text.pop_back();
  const size_t open = text.find("<?xml");
  if (open == std::string::npos) return text;
  const size_t close = text.find("?>", open);
  if (close == std::string::npos) return text;
  return text.substr(0, open) + kUtf8Declaration + text.substr(close + 2);
}

}  // namespace

std::string DecodeLaunchText(const std::string &bytes) {
  if (bytes.size() >= 2) {
    const unsigned char a = static_cast<unsigned char>(bytes[0]);
    const unsigned char b = static_cast<unsigned char>(bytes[1]);
    if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) return DecodeUtf16(bytes);
  }
  const size_t open = bytes.find("<?xml");
  if (open == std::string::npos) return bytes;
  const size_t close = bytes.find("?>", open);
  if (close == std::string::npos) return bytes;
  // Only this copy is lowered, so "Shift_JIS" matches "shift_jis" while the document keeps its
  // letter case.
  const std::string declaration = LowerAscii(bytes.substr(open, close - open));
  const char *code_page = nullptr;
  for (const CodePageAlias &alias : kAliases) {
    if (declaration.find(alias.alias) != std::string::npos) {
      code_page = alias.code_page;
      break;
    }
  }
  // Covers UTF-8, a declaration without an encoding, and names outside the table.
  if (code_page == nullptr) return bytes;
  Converter converter(code_page);
  const size_t body = close + 2;
  const size_t n = bytes.size() - body;
  std::string text;
  // One byte can grow to three, as half-width katakana do in CP932, hence three times the size.
  if (!converter.Convert(bytes.data() + body, n, 3 * n + 16, text)) {
    throw ConfigError("The launch configuration has text that is not valid in its declared encoding");
  }
  // Bytes before the declaration are kept unconverted.
  return bytes.substr(0, open) + kUtf8Declaration + text;
}

}  // namespace ruxal::launcher

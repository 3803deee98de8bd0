/*
 * Parses a launch document in two passes. The first checks the bytes, replaces invalid UTF-8 and
 * measures the result; the second walks the cleaned text with a single position and builds the
 * element tree. A stack of open elements decides where each new element is attached and which
 * closing tag is acceptable. Any violation throws ConfigError, and the partly built tree is
 * released with it.
 */
#include "launcher/launch_xml_reader.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "base/utf8_code_point.h"
#include "launcher/config_error.h"

namespace ruxal::launcher {

namespace {

constexpr size_t kMaxText = 1048576;
constexpr size_t kMaxElements = 4096;
// Counts open ancestors: with 16 elements open, one more start tag is refused, even a self-closing
// one.
constexpr size_t kMaxDepth = 16;
constexpr size_t kMaxAttributes = 128;
constexpr size_t kMaxRawValue = 16384;
// The largest hexadecimal value of this length, FFFFFFFF, is exactly the largest uint32_t.
constexpr size_t kMaxReferenceDigits = 8;

bool IsWhitespace(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }

// Names are ASCII only, and the first character follows the same rule as the rest, so a digit may
// start a name.
bool IsNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == ':' || c == '_';
}

// Length of the valid UTF-8 sequence at `i`, or 0.
size_t ValidSequenceLength(const std::string &s, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t cp;
  uint32_t minimum;
  // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF, so both
  // fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // The caller keeps i below the size, so the subtraction cannot wrap.
  if (s.size() - i < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if (c < 0x80 || c > 0xBF) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The minimum refuses overlong forms: E0 9F BF decodes to 0x7FF, below 0x800. ED A0 80 decodes
  // to 0xD800, a surrogate, and is refused as well.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void AppendUtf8(uint32_t cp, std::string &out) {
  char bytes[4];
  out.append(bytes, EncodeUtf8CodePoint(cp, bytes));
}

// Control bytes stop the parse; invalid UTF-8 becomes U+FFFD one byte at a time. The text is
// scanned to its end (a control byte anywhere decides) but is kept only while it can still
// fit the size limit.
std::string Sanitise(const std::string &input, bool &replaced) {
  std::string out;
  out.reserve(input.size() < kMaxText ? input.size() : kMaxText + 1);
  bool oversized = false;
  size_t i = 0;
  while (i < input.size()) {
    const unsigned char c = static_cast<unsigned char>(input[i]);
    size_t take = 1;
    const char *bytes = &input[i];
    if (c < 32) {
      if (c != 9 && c != 10 && c != 13) throw ConfigError("Control character in XML configuration");
    } else if (c >= 128) {
      take = ValidSequenceLength(input, i);
      if (take == 0) {
        replaced = true;
        // Stepping one byte at a time, E3 81 cut off before a '<' yields two replacements, six
        // bytes for two, and the '<' survives. Because text can grow this way, the limit is tested
        // on the output and not on the input.
        bytes = "\xEF\xBF\xBD";
        if (!oversized) out.append(bytes, 3);
        if (out.size() > kMaxText) oversized = true;
        ++i;
        continue;
      }
    }
    // The last append may carry the output up to four bytes past the limit. That excess stays in
    // place, and ParseXmlDocument recognises an oversized document by it.
    if (!oversized) out.append(bytes, take);
    if (out.size() > kMaxText) oversized = true;
    i += take;
  }
  return out;
}

class Reader {
 public:
  // Keeps a reference, so the text must outlive the reader.
  explicit Reader(const std::string &text) : s_(text) {}

  std::unique_ptr<XmlElement> Run() {
    auto document = std::make_unique<XmlElement>();
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      pos_ = 3;
      if (pos_ == s_.size()) throw ConfigError("Incomplete XML configuration");
    }
    for (;;) {
      SkipWhitespace();
      if (pos_ >= s_.size()) break;
      if (s_[pos_] != '<') throw ConfigError("Only configuration elements are supported; unexpected text");
      // Has to be tested before the shorter "<!", which would refuse comments too.
      if (s_.compare(pos_, 4, "<!--") == 0) {
        // The search starts after the opening mark, so "<!-->" does not close itself.
        const size_t end = s_.find("-->", pos_ + 4);
        if (end == std::string::npos) throw ConfigError("Unclosed XML comment");
        pos_ = end + 3;
      } else if (s_.compare(pos_, 2, "<?") == 0) {
        ReadDeclaration();
      } else if (s_.compare(pos_, 2, "<!") == 0) {
        throw ConfigError("DTD, entities and CDATA are unsupported in launch configuration");
      } else if (s_.compare(pos_, 2, "</") == 0) {
        ReadEndTag();
      } else {
        ReadStartTag(*document);
      }
    }
    // A self-closing root is complete at once: it sets root_opened_ without entering the stack.
    if (!open_.empty() || !root_opened_) throw ConfigError("Incomplete XML configuration");
    return document;
  }

 private:
  void SkipWhitespace() {
    while (pos_ < s_.size() && IsWhitespace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }

  std::string ReadName() {
    const size_t start = pos_;
    while (pos_ < s_.size() && IsNameChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    if (pos_ == start) throw ConfigError("Invalid XML element or attribute name");
    return s_.substr(start, pos_ - start);
  }

  void ReadDeclaration() {
    // Declarations are accepted only until the root's start tag; comments are still allowed after
    // it.
    if (s_.compare(pos_, 5, "<?xml") != 0 || root_opened_) {
      throw ConfigError("Unsupported XML processing instruction");
    }
    const size_t end = s_.find("?>", pos_ + 5);
    if (end == std::string::npos) throw ConfigError("Unclosed XML declaration");
    std::string declaration = s_.substr(pos_, end - pos_);
    for (char &c : declaration) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    // A declaration that names no encoding passes.
    if (declaration.find("encoding") != std::string::npos && declaration.find("utf-8") == std::string::npos &&
        declaration.find("utf8") == std::string::npos) {
      throw ConfigError("Only UTF-8 launch configurations are supported");
    }
    pos_ = end + 2;
  }

  void ReadStartTag(XmlElement &document) {
    ++pos_;  // '<'
    const std::string name = ReadName();
    XmlElement &parent = open_.empty() ? document : *open_.back();
    parent.children.push_back(std::make_unique<XmlElement>());
    XmlElement &element = *parent.children.back();
    element.name = name;
    // The element is already attached here, which does no harm because the throw discards the
    // whole tree.
    if (++element_count_ > kMaxElements || open_.size() >= kMaxDepth) {
      throw ConfigError("XML configuration is too complex");
    }
    if (open_.empty()) {
      if (root_opened_) throw ConfigError("Expected exactly one XML root element");
      root_opened_ = true;
    }
    std::set<std::string> seen;
    size_t count = 0;
    for (;;) {
      SkipWhitespace();
      if (pos_ >= s_.size()) throw ConfigError("Unclosed XML element: " + name);
      if (s_.compare(pos_, 2, "/>") == 0) {
        pos_ += 2;
        // Leaves the stack alone, so the next element becomes a sibling and no closing tag is
        // expected.
        return;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        open_.push_back(&element);
        return;
      }
      const std::string attribute = ReadName();
      // Without this set, a repeated attribute would silently overwrite the earlier value in the
      // map.
      if (!seen.insert(attribute).second) throw ConfigError("Duplicate XML attribute: " + attribute);
      if (++count > kMaxAttributes) throw ConfigError("Too many XML attributes");
      SkipWhitespace();
      if (pos_ >= s_.size() || s_[pos_] != '=') throw ConfigError("Expected XML attribute assignment");
      ++pos_;
      SkipWhitespace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
        throw ConfigError("XML attributes must be quoted");
      }
      const char quote = s_[pos_++];
      // Only the same quote character ends the value, so the other kind may appear inside it.
      const size_t close = s_.find(quote, pos_);
      // A literal '<' must be written as an entity; this also catches a missing quote that would
      // swallow the next tag.
      if (close == std::string::npos || std::memchr(s_.data() + pos_, '<', close - pos_) != nullptr) {
        throw ConfigError("Invalid XML attribute value");
      }
      // Limits the raw length, before entities are decoded.
      if (close - pos_ > kMaxRawValue) throw ConfigError("XML attribute is too long");
      element.attributes[attribute] = DecodeValue(s_.substr(pos_, close - pos_));
      pos_ = close + 1;
    }
  }

  void ReadEndTag() {
    pos_ += 2;  // "</"
    const std::string name = ReadName();
    SkipWhitespace();
    // The empty test must precede back(), which is undefined on an empty stack.
    if (pos_ >= s_.size() || s_[pos_] != '>' || open_.empty() || open_.back()->name != name) {
      throw ConfigError("Mismatched XML closing element: " + name);
    }
    ++pos_;
    open_.pop_back();
  }

  static std::string DecodeValue(const std::string &raw) {
    std::string out;
    // Enough for the whole result, since no reference is shorter than the UTF-8 it produces.
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
      if (raw[i] != '&') {
        out += raw[i++];
        continue;
      }
      const size_t semicolon = raw.find(';', i + 1);
      if (semicolon == std::string::npos) throw ConfigError("Unterminated XML entity");
      const std::string name = raw.substr(i + 1, semicolon - i - 1);
      // Decoded output is not scanned again, so "&amp;lt;" gives the text "&lt;" and not '<'.
      i = semicolon + 1;
      if (name == "lt") {
        out += '<';
      } else if (name == "gt") {
        out += '>';
      } else if (name == "amp") {
        out += '&';
      } else if (name == "quot") {
        out += '"';
      } else if (name == "apos") {
        out += '\'';
      } else if (!name.empty() && name[0] == '#') {
        AppendUtf8(NumericReference(name), out);
      } else {
        throw ConfigError("Unsupported XML entity: &" + name + ";");
      }
    }
    return out;
  }

  static uint32_t NumericReference(const std::string &name) {
    const bool hex = name.size() >= 2 && name[1] == 'x';
    // "#x41" leaves "41", read as 65 in base 16; "#65" leaves "65" and gives the same value. Only
    // a lower-case x marks hexadecimal.
    const std::string digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > kMaxReferenceDigits) throw ConfigError("Invalid numeric XML entity");
    uint32_t value = 0;
    for (char ch : digits) {
      uint32_t d;
      if (ch >= '0' && ch <= '9') {
        d = static_cast<uint32_t>(ch - '0');
      } else if (hex && ch >= 'a' && ch <= 'f') {
        d = static_cast<uint32_t>(ch - 'a' + 10);
      } else if (hex && ch >= 'A' && ch <= 'F') {
        d = static_cast<uint32_t>(ch - 'A' + 10);
      } else {
        throw ConfigError("Invalid numeric XML entity");
      }
      value = value * (hex ? 16 : 10) + d;  // eight digits fit in 32 bits
    }
    // References are decoded after Sanitise has run, so its ban on control characters must be
    // repeated here.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ||
        (value < 32 && value != 9 && value != 10 && value != 13)) {
      throw ConfigError("Invalid XML character reference");
    }
    return value;
  }

  const std::string &s_;
  size_t pos_ = 0;
  // Elements still waiting for their closing tag, innermost last. The tree owns them, and each
  // node stays at its address while its parent gains children.
  std::vector<XmlElement *> open_;
  // Total over the document; closing an element does not lower it.
  size_t element_count_ = 0;
  // Stays true after the root closes, which is how a second root is detected.
  bool root_opened_ = false;
};

}  // namespace

ParsedXmlDocument ParseXmlDocument(const std::string &text) {
  ParsedXmlDocument result;
  const std::string sanitised = Sanitise(text, result.replaced_invalid_utf8);
  if (sanitised.empty() || sanitised.size() > kMaxText) {
    throw ConfigError("XML configuration is empty or exceeds 1 MiB");
  }
  // The tree holds its own copies of names and values, so it stays valid once the cleaned text is
  // gone.
  result.document = Reader(sanitised).Run();
  return result;
}

}  // namespace ruxal::launcher

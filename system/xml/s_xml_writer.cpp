// The XML writer: one node per line, tabs for depth, CR LF line ends, long start tags
// wrapped, and every character the reader would trim or misread written as a reference.
#include <string>

#include "base/utf8_code_point.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_replacing_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_string_parser.h"
#include "system/string/text_encoding.h"
#include "system/xml/s_xml_document.h"

namespace SSystem {

namespace {

constexpr uint32_t kWrapColumn = 75;

const char16_t *EncodingName(int32_t code) {
  switch (code) {
    case kEncodingShiftJIS: return u"shift_jis";
    case kEncodingUTF8: return u"utf-8";
    case kEncodingISO2022JP: return u"iso-2022-jp";
    case kEncodingEUCJP: return u"euc-jp";
    case kEncodingUTF16: return u"utf-16";
    case 5: return u"";
    // Any other code is written as UTF-8 (see WriteLine), and the declaration says so.
    default: return u"utf-8";
  }
}

void AppendUTF8(SByteArray &out, uint32_t c) {
  char bytes[4];
  const uint32_t n = EncodeUtf8CodePoint(c, bytes);
  if (!out.Reserve(static_cast<uint64_t>(out.count) + n)) return;
  for (uint32_t i = 0; i < n; ++i) out.items[out.count++] = static_cast<uint8_t>(bytes[i]);
}

}  // namespace

// One write: the stream, the encoding, whether the byte-order mark is still due and whether
// the stream refused anything.
class XMLWriter {
 public:
  XMLWriter(SOutputStream *stream, int32_t code) : stream_(stream), code_(code) {}

  void WriteLine(const std::u16string &line);
  void WriteElement(const SXMLDocument &node, int32_t depth);
  bool Failed() const { return failed_; }

 private:
  SOutputStream *stream_;
  int32_t code_;
  bool first_ = true;
  bool failed_ = false;
};

void XMLWriter::WriteLine(const std::u16string &line) {
  SByteArray bytes;
  if (code_ == kEncodingUTF8 || code_ < 0 || code_ > kEncodingUTF16) {
    // Surrogate pairs become one four-byte sequence, so the file is valid UTF-8.
    bytes.Reserve(line.size() * 3 + 4);
    for (size_t i = 0; i < line.size(); ++i) {
      uint32_t c = line[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
        ++i;
      }
      AppendUTF8(bytes, c);
    }
  } else {
    std::wstring wide(line.begin(), line.end());
    EncodeText(bytes, code_, wide.c_str(), static_cast<int64_t>(wide.size()));
    // One byte-order mark at the start of the file, not one per line.
    if (code_ == kEncodingUTF16 && !first_ && bytes.count >= 2) {
      bytes.RemoveBetween(0, 2);
    }
  }
  first_ = false;
  const uint64_t written = stream_ != nullptr ? stream_->Write(bytes.items, bytes.count) : 0;
  if (written < bytes.count || stream_ == nullptr) failed_ = true;
}

void XMLWriter::WriteElement(const SXMLDocument &node, int32_t depth) {
  const std::u16string indent(depth > 0 ? static_cast<size_t>(depth) : 0, u'\t');
  auto units = [](const SString &text) {
    return text.GetLength() != 0 ? std::u16string(text.GetText(), text.GetLength()) : std::u16string();
  };
  switch (node.type) {
    case SXMLDocument::xmlTag: {
      std::u16string line = indent + u"<" + units(node.tag);
      uint32_t written = 0;
      for (uint32_t i = 0; i < node.attributes.GetLength(); ++i) {
        const SXMLDocument::Attribute *entry = node.attributes[i];
        if (entry == nullptr || entry->value == nullptr) continue;
        SString value;
        SXMLDocument::EscapeText(value, entry->value->text, -1);
        if (written >= 1 && depth >= 0 &&
            line.size() + value.GetLength() + entry->name.GetLength() >= kWrapColumn) {
          WriteLine(line + u"\r\n");
          line = indent + u"  ";
        }
        line += u" " + units(entry->name) + u"=\"" + units(value) + u"\"";
        ++written;
      }
      const uint32_t count = node.children.GetLength();
      const SXMLDocument *only = count == 1 ? node.children[0] : nullptr;
      if (count == 0) {
        WriteLine(line + u"/>\r\n");
      } else if (only != nullptr && only->type == SXMLDocument::xmlText &&
                 (only->contents.GetLength() == 0 ||
                  std::char_traits<char16_t>::find(only->contents.GetText(), only->contents.GetLength(), u'\n') == nullptr)) {
        SString text;
        SXMLDocument::EscapeText(text, only->contents, -1);
        WriteLine(line + u">" + units(text) + u"</" + units(node.tag) + u">\r\n");
      } else {
        WriteLine(line + u">\r\n");
        for (uint32_t i = 0; i < count; ++i) {
          if (const SXMLDocument *child = node.children[i]) WriteElement(*child, depth + 1);
        }
        WriteLine(indent + u"</" + units(node.tag) + u">\r\n");
      }
      break;
    }
    case SXMLDocument::xmlText: {
      SString text;
      SXMLDocument::EscapeText(text, node.contents, depth);
      WriteLine((depth > 0 ? indent : std::u16string()) + units(text) + u"\r\n");
      break;
    }
    case SXMLDocument::xmlCDATA:
    case SXMLDocument::xmlComment: {
      const bool cdata = node.type == SXMLDocument::xmlCDATA;
      static const SString::ReplaceEntry kCData[] = {{L"]]>", L"]]&gt;"}};
      static const SString::ReplaceEntry kComment[] = {{L"-->", L"--&gt;"}};
      const SString body = node.contents.GetLength() != 0 ? node.contents.ReplaceStrings(cdata ? kCData : kComment, 1)
                                                          : SString();
      WriteLine((cdata ? u"<![CDATA[" : u"<!--") + units(body) + (cdata ? u"]]>\r\n" : u"-->\r\n"));
      break;
    }
    default:
      for (uint32_t i = 0; i < node.children.GetLength(); ++i) {
        if (const SXMLDocument *child = node.children[i]) WriteElement(*child, depth);
      }
      break;
  }
}

void SXMLDocument::EscapeText(SString &out, const SString &text, int32_t depth) {
  std::u16string result;
  const char16_t *units = text.GetText();
  const uint32_t n = text.GetLength();
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t c = units[i];
    if (c > 32) {
      switch (c) {
        case u'<': result += u"&lt;"; break;
        case u'>': result += u"&gt;"; break;
        case u'"': result += u"&quot;"; break;
        case u'&': result += u"&amp;"; break;
        // The numeric form: "nbsp" is no entity of XML itself, so other readers would reject it.
        case 0xA0: result += u"&#160;"; break;
        default: result.push_back(c); break;
      }
      continue;
    }
    // U+FEFF is written as it is, but the reader trims it at a line's start like a space: a
    // space after it is kept only as a reference.
    if (c == u' ' && !result.empty() && result.back() > 32 && result.back() != 0xFEFF && i + 1 < n &&
        units[i + 1] > 32) {
      result.push_back(c);
      continue;
    }
    result += u"&#";
    if (c >= 10) result.push_back(static_cast<char16_t>(u'0' + c / 10));
    result.push_back(static_cast<char16_t>(u'0' + c % 10));
    result.push_back(u';');
    if (c == 10 && depth >= 0 && i + 1 < n) {
      result += u"\r\n";
      result.append(static_cast<size_t>(depth), u'\t');
    }
  }
  out.AssignUTF16(result.data(), static_cast<int64_t>(result.size()));
}

int32_t SXMLDocument::WriteFile(const wchar_t *path, int32_t depth, int32_t code) {
  // Written beside the target and renamed over it, so a failed save keeps the previous copy.
  return SReplacingFile::Save(path, [&](SFileInterface *file) { return WriteDocument(file, depth, code); });
}

int32_t SXMLDocument::WriteDocument(SFileInterface *file, int32_t depth, int32_t code) {
  XMLWriter writer(file, code);
  writer.WriteLine(std::u16string(u"<?xml version=\"1.0\" encoding=\"") + EncodingName(code) + u"\"?>\r\n");
  writer.WriteElement(*this, depth);
  return writer.Failed() ? 1 : 0;
}

int32_t SXMLDocument::WriteElement(SFileInterface *file, int32_t depth, int32_t code) {
  XMLWriter writer(file, code);
  writer.WriteElement(*this, depth);
  return writer.Failed() ? 1 : 0;
}

int32_t SXMLDocument::GetXMLText(SString &text, int32_t depth) {
  SSmartBuffer buffer;
  XMLWriter writer(&buffer, kEncodingUTF8);
  writer.WriteElement(*this, depth);
  buffer.Seek(0, SeekBegin);
  if (buffer.GetLength() == 0) {
    text.SetNull();
    return 0;
  }
  SStringParser parser;
  parser.LoadTextStream(&buffer, kEncodingUTF8);
  text = parser.GetOwnString();
  return 0;
}

}  // namespace SSystem

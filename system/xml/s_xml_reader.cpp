// The XML reader: a small, forgiving recursive-descent parser over the string parser. It
// knows tags with attributes, character data, CDATA, comments and entity references, skips
// processing instructions and document-type declarations (collecting their entity
// definitions), reports what it cannot read and carries on.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "system/file/s_file_interface.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"
#include "system/string/text_encoding.h"
#include "system/xml/s_xml_document.h"

namespace SSystem {

namespace {

// Also the room reserved before a read, so the size check in ReadDocument runs before the bytes
// arrive.
constexpr uint64_t kReadRequest = 64 * 1024;
// A document whose text a string cannot hold is refused.
constexpr uint64_t kMaxDocumentBytes = 1u << 30;

bool IsSpace(uint32_t u) { return SStringParser::IsSpaceUnit(u); }

// The parser goes along at the position it has at that moment, so moving it before or after a
// report changes where the message points. Reporting does not count: the step that calls this
// keeps its own error number.
void Report(SParserErrorInterface *errors, SStringParser &parser, const std::u16string &message) {
  SString text;
  text.AssignUTF16(message.data(), static_cast<int64_t>(message.size()));
  errors->ReportError(&parser, text.GetWideCharArray());
}

// The text pointer of an empty string is not looked at, so a string without a buffer is fine here.
std::u16string Units(const SString &text) {
  return text.GetLength() != 0 ? std::u16string(text.GetText(), text.GetLength()) : std::u16string();
}

bool Equal(const SString &a, const SString &b) {
  return a.GetLength() == b.GetLength() &&
         (a.GetLength() == 0 || std::memcmp(a.GetText(), b.GetText(), a.GetLength() * sizeof(char16_t)) == 0);
}

// Looks without moving the position, unlike HasNextString and HasNextChars, which step past what
// they match. The length test comes first so that the comparison stays inside the text.
bool StartsWith(const SStringParser &parser, const char16_t *text) {
  const uint64_t n = std::char_traits<char16_t>::length(text);
  const uint64_t p = parser.GetPosition();
  return p + n <= parser.GetLength() && std::memcmp(parser.GetText() + p, text, n * sizeof(char16_t)) == 0;
}

}  // namespace

// One read: the parser, the entity table, the sink and the limits.
class XMLReader {
 public:
  // Parser, table and sink are only referred to and must outlive the reader.
  XMLReader(SStringParser &parser, SStringMap &entities, SParserErrorInterface *errors)
      : parser_(parser), entities_(entities), errors_(errors) {}

  int64_t ParseElement(SXMLDocument &element, uint32_t depth);
  int64_t ParseNode(SXMLDocument &node, uint32_t depth);
  int64_t ParseAttributes(SXMLDocument &element);
  int64_t ReadName(SString &name);
  int64_t ReadAttributeValue(SString &value);
  int64_t ParseDeclaration();
  // Decodes references; false when the expansion limit was reached (reported once).
  void DecodeEntities(SString &text);
  void DecodeEntityUnits(const char16_t *text, uint64_t n, std::u16string &out);

  // Lifts the expansion limit; set by the static SXMLDocument::DecodeEntities.
  bool unlimited = false;

 private:
  // The type is not asked, so everything ParseNode leaves empty is dropped: processing
  // instructions, declarations, an empty comment or CDATA section, and text that decodes to
  // nothing.
  bool KeepsNode(const SXMLDocument &node) const {
    return node.contents.GetLength() != 0 || node.tag.GetLength() != 0 ||
           node.attributes.GetLength() != 0 || node.children.GetLength() != 0;
  }
  int64_t ParseText(SXMLDocument &node);
  // The 1-based line of the position, counted on from the last one asked for (the reader only
  // moves forward), so that a whole read counts each line break once.
  int32_t LineAt(uint64_t position);

  SStringParser &parser_;
  SStringMap &entities_;
  SParserErrorInterface *errors_;
  // Units put out for table entities over the reader's whole life, not per text; this running sum
  // is what bounds a read.
  uint64_t expanded_ = 0;
  bool expansionReported_ = false;
  // Belongs with line_, which is the line of exactly this position; the two must change together.
  uint64_t linesCountedTo_ = 0;
  int32_t line_ = 1;
};

int32_t XMLReader::LineAt(uint64_t position) {
  const char16_t *text = parser_.GetText();
  position = std::min<uint64_t>(position, parser_.GetLength());
  // A position behind the last one is counted again from the top, which keeps the result right at
  // the price of a rescan.
  if (position < linesCountedTo_) {
    linesCountedTo_ = 0;
    line_ = 1;
  }
  // CR LF is one break; a lone CR or LF is one too.
  for (uint64_t i = linesCountedTo_; i < position; ++i) {
    const char16_t u = text[i];
    const bool lineBreak = u == 0x0D || (u == 0x0A && (i == 0 || text[i - 1] != 0x0D));
    if (lineBreak && line_ < INT32_MAX) ++line_;
  }
  linesCountedTo_ = position;
  return line_;
}

// Reads the children of an element whose start tag is already consumed, then its end tag. It
// appends to the children and does not clear them. ParseNode calls it for nested elements, and
// ReadDocument calls it on the document itself, whose tag is empty.
int64_t XMLReader::ParseElement(SXMLDocument &element, uint32_t depth) {
  int64_t count = 0;
  if (!parser_.PassSpace()) return 0;
  for (;;) {
    // An end tag closes the innermost open element whatever its name. In <a><b></a></b> the </a>
    // closes b and the </b> closes a, giving two errors and an intact tree. At the top level a
    // stray end tag ends the read.
    if (parser_.HasNextString(L"</")) break;
    SXMLDocument *node = element.CreateElement();
    // Takes at least one unit every time, because neither the end of the text nor "</" can stand
    // here; the loop relies on that to finish.
    count += ParseNode(*node, depth);
    // Add takes the node over only when it returns an index. In the other cases the pointer stays
    // set and the delete below frees the node.
    if (KeepsNode(*node) && element.children.Add(node) >= 0) {
      node = nullptr;
    }
    delete node;
    // The normal way out for the document. An element still open when the text ends leaves here
    // too, with the children it has.
    if (!parser_.PassSpace()) return count;
  }
  SString name;
  count += ReadName(name);
  if (!Equal(name, element.tag)) {
    Report(errors_, parser_, u"<" + Units(element.tag) + u"> に対応しない </" + Units(name) + u"> です");
    ++count;
  }
  // Anything between the name and the '>' is passed over without a report.
  const char16_t *text = parser_.GetText();
  uint64_t p = parser_.GetPosition();
  while (p < parser_.GetLength() && text[p] != u'>') ++p;
  if (p < parser_.GetLength()) {
    parser_.SetPosition(p + 1);
  } else {
    parser_.SetPosition(p);
    Report(errors_, parser_, u"</" + Units(name) + u" が > で閉じられていません");
    ++count;
  }
  return count;
}

// Reads one construct into the node. Returning 0 with the node still empty is normal: at the end
// of the text, before "</" (left unread for ParseElement), and after a skipped instruction or
// declaration.
int64_t XMLReader::ParseNode(SXMLDocument &node, uint32_t depth) {
  node.Clear();
  if (!parser_.PassSpace()) return 0;
  if (StartsWith(parser_, u"</")) return 0;
  // Taken after the white space and before the '<' is consumed, so it is the line where the node
  // itself starts.
  node.line = LineAt(parser_.GetPosition());
  if (parser_.CurrentChar() != u'<') return ParseText(node);
  parser_.SetPosition(parser_.GetPosition() + 1);
  const uint32_t next = parser_.CurrentChar();
  if (next == u'!') {
    const bool comment = StartsWith(parser_, u"!--");
    const bool cdata = !comment && StartsWith(parser_, u"![CDATA[");
    // ParseDeclaration expects the '<' consumed and the position on the '!'.
    if (!comment && !cdata) return ParseDeclaration();
    // 3 units for "!--" and 8 for "![CDATA[". The search starts behind the opener, so the dashes
    // of "<!-->" cannot serve as its end as well.
    parser_.SetPosition(parser_.GetPosition() + (comment ? 3 : 8));
    const uint64_t start = parser_.GetPosition();
    // SeekString stops at the start of the match, which makes its position the end of the
    // contents. Without a match the node keeps no type or contents, so ParseElement drops it.
    if (!parser_.SeekString(comment ? L"-->" : L"]]>")) {
      Report(errors_, parser_, comment ? u"<!-- に対応する --> が見つかりません"
                                       : u"<![CDATA[ に対応する ]]> が見つかりません");
      return 1;
    }
    node.type = comment ? SXMLDocument::xmlComment : SXMLDocument::xmlCDATA;
    const uint64_t end = parser_.GetPosition();
    if (end > start) node.contents.AssignUTF16(parser_.GetText() + start, static_cast<int64_t>(end - start));
    // Both terminators, "-->" and "]]>", are three units long.
    parser_.SetPosition(end + 3);
    return 0;
  }
  if (next == u'?') {
    if (!parser_.SeekString(L"?>")) {
      Report(errors_, parser_, u"<? に対応する ?> が見つかりません");
      return 1;
    }
    parser_.SetPosition(parser_.GetPosition() + 2);
    return 0;
  }
  node.type = SXMLDocument::xmlTag;
  int64_t count = ReadName(node.tag);
  // An attribute error need not cost the element. In <a b>x</a> the missing '=' is reported with
  // the position still on '>', so the tag closes normally and "x" is read as its child; only b is
  // lost.
  count += ParseAttributes(node);
  if (parser_.HasNextChars(L">") != 0) {
    // The depth is the number of elements open around this one. The 256th nested element comes
    // with 255 and passes, the 257th comes with 256 and is refused. An element closed by "/>" has
    // no contents to descend into and is not checked. ParseNode and ParseElement call each other,
    // so this also bounds the stack.
    if (depth + 1 > SXMLDocument::kMaxDepth) {
      // Deeper documents are refused as a whole: nothing after this point is read.
      Report(errors_, parser_, u"要素の入れ子が 256 段を超えました");
      parser_.SetPosition(parser_.GetLength());
      // Emptied so that the caller drops it. With the position at the end, each open ParseElement
      // then returns at its next PassSpace, and the ancestors stay in the tree with what they had
      // read.
      node.Clear();
      return count + 1;
    }
    return count + ParseElement(node, depth + 1);
  }
  if (parser_.HasNextString(L"/>")) return count;
  // The element is kept without children; whatever follows is read as its siblings.
  Report(errors_, parser_, u"タグを閉じる > が見つかりません");
  return count + 1;
}

// Takes everything up to the next '<' as one node. The lines "  ab " and "  cd" give "abcd".
int64_t XMLReader::ParseText(SXMLDocument &node) {
  node.type = SXMLDocument::xmlText;
  const char16_t *text = parser_.GetText();
  const uint64_t length = parser_.GetLength();
  uint64_t end = parser_.GetPosition();
  while (end < length && text[end] != u'<') ++end;
  std::u16string out;
  uint64_t p = parser_.GetPosition();
  // Each line trimmed at both ends, lines joined without separator, references decoded
  // after trimming.
  while (p < end) {
    while (p < end && IsSpace(text[p])) ++p;
    if (p >= end) break;
    uint64_t lineEnd = p;
    while (lineEnd < end && text[lineEnd] != 0x0A && text[lineEnd] != 0x0D) ++lineEnd;
    uint64_t next = lineEnd;
    if (next < end) next += (text[next] == 0x0D && next + 1 < end && text[next + 1] == 0x0A) ? 2 : 1;
    while (lineEnd > p && text[lineEnd - 1] <= 0x20) --lineEnd;
    // Trimming first lets a written reference protect a space: "a&#32;" on one line and "b" on the
    // next give "a b". Each line is decoded alone, so a reference broken across two lines stays as
    // written.
    DecodeEntityUnits(text + p, lineEnd - p, out);
    p = next;
  }
  parser_.SetPosition(end);
  if (!out.empty()) node.contents.AssignUTF16(out.data(), static_cast<int64_t>(out.size()));
  return 0;
}

// Tokens end at ':' and '-', so a name is put together here: "xsl:for-each" is the tokens xsl, for
// and each with their joiners.
int64_t XMLReader::ReadName(SString &name) {
  const int32_t type = parser_.ReadToken(name);
  if (type != SStringParser::tokenNormal) {
    Report(errors_, parser_, u"'" + Units(name) + u"' は不正な名前です");
    return 1;
  }
  for (;;) {
    const wchar_t joiner = parser_.HasNextChars(L":-");
    if (joiner == 0) return 0;
    SString part;
    // The joiner is appended only once a token follows it, so "a-" reports an error and leaves the
    // name "a".
    if (parser_.ReadToken(part) != SStringParser::tokenNormal) {
      Report(errors_, parser_, u"'" + Units(part) + u"' は不正な名前です");
      return 1;
    }
    const char16_t unit = static_cast<char16_t>(joiner);
    name.AppendUTF16(&unit, 1);
    name += part;
  }
}

// Leaves the '/', '>' or '?' that ends the list unread for the caller. A bad name ends the list at
// once; a bad value is counted, stored, and the list goes on.
int64_t XMLReader::ParseAttributes(SXMLDocument &element) {
  int64_t count = 0;
  for (;;) {
    if (!parser_.PassSpace()) return count;
    const uint32_t u = parser_.CurrentChar();
    if (u == u'/' || u == u'>' || u == u'?') return count;
    std::u16string name;
    // Collects the name up to its '=', which is consumed: "xml:lang=" runs through twice and gives
    // "xml:lang".
    for (;;) {
      SString token;
      const int32_t type = parser_.ReadToken(token);
      if (type != SStringParser::tokenNormal) {
        if (token.GetLength() != 0) {
          Report(errors_, parser_, u"タグ属性解釈中に \"" + Units(token) + u"\" を発見しました");
        } else {
          Report(errors_, parser_, u"タグ属性解釈中に終端に到達しました");
        }
        return count + 1;
      }
      name += Units(token);
      const wchar_t c = parser_.HasNextChars(L"-:=");
      if (c == L'=') break;
      if (c == 0) {
        Report(errors_, parser_, u"タグ属性に = が見つかりません");
        return count + 1;
      }
      name.push_back(static_cast<char16_t>(c));
    }
    auto *value = new SXMLDocument::AttributeValue;
    value->flags = SXMLDocument::attrText;
    count += ReadAttributeValue(value->text);
    SString stored;
    stored.AssignUTF16(name.data(), static_cast<int64_t>(name.size()));
    // The table owns the record from here, even when it cannot grow. A repeated name raises no
    // error: the later value replaces the earlier one. Only the text is filled in; typed values
    // are left to the getters.
    element.attributes.SetValueUTF16(stored, value);
  }
}

// Reads the value after '=' and also the value of an entity definition. The result is already
// decoded in every case, even when an error is returned.
int64_t XMLReader::ReadAttributeValue(SString &value) {
  // XML allows white space between '=' and the quote, and editors write it so.
  {
    const char16_t *text = parser_.GetText();
    uint64_t at = parser_.GetPosition();
    while (at < parser_.GetLength() && text[at] <= 0x20) ++at;
    // Moves only when a quote really follows; otherwise the unquoted branch starts from the
    // unchanged position.
    if (at != parser_.GetPosition() && at < parser_.GetLength() && (text[at] == u'"' || text[at] == u'\'')) {
      parser_.SetPosition(at);
    }
  }
  const uint32_t u = parser_.CurrentChar();
  if (!parser_.IsEnd() && (u == u'"' || u == u'\'')) {
    parser_.SetPosition(parser_.GetPosition() + 1);
    // XML knows no escapes inside quotes, only references, so the flags ask for none. Decoding
    // comes after the closing quote is found: in "a&quot;b" the reference yields a quote mark
    // without ending the value.
    const wchar_t closed = parser_.ReadToChar(value, static_cast<wchar_t>(u),
                                              SStringParser::ctrlNoEscInQuote | SStringParser::ctrlNoEscInDQuote);
    if (value.IsNull()) value.AssignUTF16(u"", 0);  // present, with an empty value
    if (closed == 0) {
      Report(errors_, parser_, u"タグ属性がクォーテーションで閉じられていません");
      DecodeEntities(value);
      return 1;
    }
    DecodeEntities(value);
    return 0;
  }
  {
    SString warning(L"タグ属性がクォーテーションで囲まれていません");
    // Only a warning: it is not counted, so a document with unquoted values can still be read with
    // result 0.
    errors_->ReportWarning(&parser_, warning.GetWideCharArray());
  }
  // A sign and the token after it are copied together as written, so -12 gives "-12". A sign with
  // nothing suitable behind it is the whole value.
  if (!parser_.IsEnd() && (u == u'+' || u == u'-')) {
    const uint64_t start = parser_.GetPosition();
    parser_.SetPosition(start + 1);
    const uint32_t v = parser_.CurrentChar();
    if (!parser_.IsEnd() && ((v >= u'0' && v <= u'9') || (v >= u'a' && v <= u'f') || (v >= u'A' && v <= u'Z'))) {
      parser_.PassToken();
    }
    value.AssignUTF16(parser_.GetText() + start, static_cast<int64_t>(parser_.GetPosition() - start));
  } else {
    parser_.ReadToken(value);
  }
  DecodeEntities(value);
  return 0;
}

// Skips a declaration by counting open "<!" and picks up the entities nested in it. In <!DOCTYPE a
// [<!ENTITY x "y">]> the depth starts at 1, rises to 2 at the inner declaration, falls back at its
// '>', and the last '>' is met at 1 and ends the loop.
int64_t XMLReader::ParseDeclaration() {
  int64_t count = 0;
  uint32_t depth = 1;
  const char16_t *text = parser_.GetText();
  while (!parser_.IsEnd()) {
    const uint64_t p = parser_.GetPosition();
    const char16_t u = text[p];
    if (u == u'>') {
      parser_.SetPosition(p + 1);
      if (depth == 1) break;
      --depth;
      continue;
    }
    // Inside the internal subset a quoted literal or a comment may hold '>' (a default value,
    // a note in the text): passed over whole, it closes nothing. One without its end is
    // stepped through as before.
    if (depth >= 2 && (u == u'"' || u == u'\'')) {
      const char16_t *close = std::char_traits<char16_t>::find(text + p + 1, parser_.GetLength() - p - 1, u);
      parser_.SetPosition(close != nullptr ? static_cast<uint64_t>(close - text) + 1 : p + 1);
      continue;
    }
    if (u == u'<' && p + 3 < parser_.GetLength() && text[p + 1] == u'!' && text[p + 2] == u'-' && text[p + 3] == u'-') {
      parser_.SetPosition(p + 4);
      if (parser_.SeekString(L"-->")) {
        parser_.SetPosition(parser_.GetPosition() + 3);
        continue;
      }
      // A comment without an end is treated like any other "<!" by the branch below, which raises
      // the depth.
      parser_.SetPosition(p);
    }
    if (u == u'<' && p + 1 < parser_.GetLength() && text[p + 1] == u'!') {
      parser_.SetPosition(p + 1);
      if (StartsWith(parser_, u"!ENTITY")) {
        // 8 units: the '<' and "!ENTITY".
        parser_.SetPosition(p + 8);
        SString name = parser_.GetWord();
        if (name.GetLength() == 1 && name.GetText()[0] == u'>') {
          Report(errors_, parser_, u"<!ENTITY> で定義名が見つかりません");
          ++count;
        } else {
          parser_.PassSpace();
          auto *value = new SString;
          // The value is decoded with the entities known so far and stored expanded: after a =
          // "xx", b = "&a;&a;" is stored as "xxxx". A reference to itself or to a later entity
          // finds no entry and stays literal, so definitions cannot loop. These expansions count
          // toward the limit as well.
          count += ReadAttributeValue(*value);
          if (name.IsNull()) name.AssignUTF16(u"", 0);
          entities_.SetValue(name.GetWideCharArray(), value);
        }
      }
      // The '>' of this inner declaration is still to come and takes the level back.
      ++depth;
      continue;
    }
    parser_.SetPosition(p + 1);
  }
  return count;
}

// A text without '&' is not touched at all, so a null string stays null.
void XMLReader::DecodeEntities(SString &text) {
  const uint32_t n = text.GetLength();
  if (n == 0 || std::char_traits<char16_t>::find(text.GetText(), n, u'&') == nullptr) return;
  std::u16string out;
  DecodeEntityUnits(text.GetText(), n, out);
  text.AssignUTF16(out.data(), static_cast<int64_t>(out.size()));
}

// Appends the decoded text to the output in a single pass. What a reference yields is not scanned
// again: "&amp;lt;" becomes "&lt;", not "<".
void XMLReader::DecodeEntityUnits(const char16_t *text, uint64_t n, std::u16string &out) {
  uint64_t i = 0;
  auto nextAmpersand = [&](uint64_t from) {
    while (from < n && text[from] != u'&') ++from;
    return from;
  };
  while (i < n) {
    if (text[i] != u'&') {
      const uint64_t run = nextAmpersand(i);
      out.append(text + i, run - i);
      i = run;
      continue;
    }
    uint64_t semicolon = i + 1;
    while (semicolon < n && text[semicolon] != u';') ++semicolon;
    // No ';' in the rest: the '&' is ordinary text, copied up to the next one.
    if (semicolon >= n) {
      const uint64_t run = nextAmpersand(i + 1);
      out.append(text + i, run - i);
      i = run;
      continue;
    }
    // White space inside the reference is ignored, so "& lt ;" is read as "lt".
    uint64_t first = i + 1;
    uint64_t last = semicolon;
    while (first < last && text[first] <= 0x20) ++first;
    while (last > first && text[last - 1] <= 0x20) --last;
    const char16_t *name = text + first;
    const uint64_t length = last - first;
    if (length >= 1 && name[0] == u'#') {
      SStringParser number;
      number.AttachText(name + 1, length - 1);
      number.PassSpace();
      int32_t radix = 10;
      if (number.CurrentChar() == u'x' || number.CurrentChar() == u'X') {
        radix = 16;
        number.SetPosition(number.GetPosition() + 1);
      }
      const int64_t value = number.ParseIntegerDigits(radix);
      // For 0x1F600 the offset is 0xF600: its upper bits give 0x3D and its lower ten 0x200, hence
      // the pair D83D DE00.
      if (value >= 0x10000 && value <= 0x10FFFF) {
        // A character beyond the basic plane takes a surrogate pair, as UTF-16 writes it.
        out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
      } else {
        out.push_back(static_cast<char16_t>(value));
      }
      i = semicolon + 1;
      continue;
    }
    // Names in the table are compared exactly.
    std::wstring key(name, name + length);
    // The table is asked before the built-in names, so a document's own definition of "lt" wins.
    if (const SString *value = entities_.GetValue(key.c_str())) {
      // The limit is 4,194,304 units, tested before anything is added. A refused reference stays
      // as written and does not use up the budget: at 4,194,300 a value of 10 units is refused,
      // while one of 4 still fits. Numeric and built-in references are not counted.
      if (!unlimited && expanded_ + value->GetLength() > SXMLDocument::kMaxEntityExpansion) {
        if (!expansionReported_) {
          expansionReported_ = true;
          Report(errors_, parser_, u"エンティティの展開が上限を超えました");
        }
        const uint64_t run = nextAmpersand(i + 1);
        out.append(text + i, run - i);
        i = run;
        continue;
      }
      expanded_ += value->GetLength();
      if (value->GetLength() != 0) out.append(value->GetText(), value->GetLength());
      i = semicolon + 1;
      continue;
    }
    // Usable without a definition; nbsp is not among the names XML itself predefines.
    static const struct {
      const char16_t *name;
      char16_t unit;
    } kPredefined[] = {{u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"amp", u'&'}, {u"nbsp", 0xA0}};
    bool known = false;
    for (const auto &entry : kPredefined) {
      if (std::char_traits<char16_t>::length(entry.name) == length &&
          std::memcmp(entry.name, name, length * sizeof(char16_t)) == 0) {
        out.push_back(entry.unit);
        known = true;
        break;
      }
    }
    if (known) {
      i = semicolon + 1;
      continue;
    }
    // An unknown name is copied only up to the next '&', not to the ';'. In "a & b &lt; c" the
    // first '&' finds the ';' of "&lt;", matches nothing, and "& b " is copied; the real reference
    // is then decoded, giving "a & b < c".
    const uint64_t run = nextAmpersand(i + 1);
    out.append(text + i, run - i);
    i = run;
  }
}

// The document's reading entry points.

int32_t SXMLDocument::ReadFile(const wchar_t *path, SParserErrorInterface *errors, int32_t code) {
  // When opening fails the document keeps what it held; it is cleared only in ReadDocument.
  SFileInterface *file = SSystem::OpenFile(path, 0x12);
  if (file == nullptr) return 1;
  const int32_t result = ReadDocument(file, errors, code);
  delete file;
  return result;
}

// Settles the encoding, decodes the whole stream to one string and parses that. The encoding is
// taken from the first that gives one: a UTF-16 mark, the declaration, the caller's code,
// detection, and finally UTF-8. A null file reads as an empty stream.
int32_t SXMLDocument::ReadDocument(SFileInterface *file, SParserErrorInterface *errors, int32_t code) {
  SParserErrorInterface *sink = errors != nullptr ? errors : this;
  // The whole stream, read in large requests into one growing block.
  SByteArray bytes;
  bool tooLarge = false;
  while (file != nullptr) {
    // Room for a full request must remain even for the read that finds the end, so the largest
    // stream accepted is 64 KiB short of the maximum.
    if (static_cast<uint64_t>(bytes.count) + kReadRequest > kMaxDocumentBytes) {
      tooLarge = true;
      break;
    }
    if (!bytes.Reserve(static_cast<uint64_t>(bytes.count) + kReadRequest)) {
      tooLarge = true;
      break;
    }
    // A return above the request is cut to it, so the count cannot pass the reserved room.
    const uint64_t got = std::min(file->Read(bytes.items + bytes.count, kReadRequest), kReadRequest);
    if (got == 0) break;
    bytes.count += static_cast<uint32_t>(got);
  }
  SStringMap entities;
  if (tooLarge) {
    Clear();
    // No text exists yet to point into, so the report gets an empty parser.
    SStringParser nowhere;
    SString message(L"XML 文書が大きすぎます");
    sink->ReportError(&nowhere, message.GetWideCharArray());
    return 1;
  }
  static const uint8_t kNothing = 0;
  const uint8_t *data = bytes.count != 0 ? bytes.items : &kNothing;
  const uint32_t size = bytes.count;

  // A UTF-16 byte-order mark is the file's own word on its encoding, above the caller's code:
  // its first line cannot be probed as UTF-8, and read as UTF-8 the file is nothing but
  // errors. Big-endian text is turned round to the little-endian order the decoder reads.
  bool declared = false;
  const bool littleMark = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  const bool bigMark = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
  if (bigMark) {
    // Works on the block that data points to, so the mark itself becomes FF FE as well. An odd
    // last byte stays where it is.
    for (uint32_t i = 0; i + 1 < size; i += 2) std::swap(bytes.items[i], bytes.items[i + 1]);
  }
  if (littleMark || bigMark) {
    code = kEncodingUTF16;
    declared = true;  // a declaration in front of the root is passed over below
  } else {
    // Only the bytes of the declaration are needed, so a document written on one long line is not
    // decoded whole here. A declaration that does not close on the first line is not used for the
    // encoding; ParseNode later skips it as a processing instruction.
    uint32_t end = 0;
    while (end < size && data[end] != 0x0A && data[end] != 0x0D) {
      // Nothing after the first "?>" can change what the probe finds.
      if (data[end] == '?' && end + 1 < size && data[end + 1] == '>') {
        end += 2;
        break;
      }
      ++end;
    }
    SString firstLine;
    firstLine.DecodeText(kEncodingUTF8, data, end);
    SStringParser line;
    line.SetText(std::move(firstLine));
    line.PassSpace();
    if (line.HasNextString(L"<?xml")) {
      const uint64_t start = line.GetPosition();
      if (line.SeekString(L"?>")) {
        SStringParser inner;
        inner.AttachText(line.GetText() + start, line.GetPosition() - start);
        SXMLDocument declaration;
        XMLReader reader(inner, entities, sink);
        // The attributes land in a throwaway document. Errors in them reach the sink, but their
        // number is dropped and does not affect the result.
        reader.ParseAttributes(declaration);
        if (const AttributeValue *encoding = declaration.FindAttribute(L"encoding")) {
          SString name(encoding->text);
          code = GetEncodingFromName(name.GetWideCharArray());
        }
        declared = true;
      }
    }
  }
  if (code == kEncodingUnknown) code = DetectTextEncoding(data, size);
  if (code == kEncodingUnknown) code = kEncodingUTF8;
  // A UTF-8 signature in front of a declaration naming another encoding is not text.
  uint32_t skip = 0;
  // For the two Unicode encodings the bytes go to the decoder whole.
  if (code != kEncodingUTF8 && code != kEncodingUTF16 && size >= 3 && data[0] == 0xEF && data[1] == 0xBB &&
      data[2] == 0xBF) {
    skip = 3;
  }
  SString text;
  text.DecodeText(code, data + skip, size - skip);
  // Releases the raw bytes before the tree is built; data points into them and must not be used
  // below.
  bytes.Free();
  SStringParser body;
  body.SetText(std::move(text));
  if (declared) {
    body.PassSpace();
    // Only the position moves. LineAt counts from the start of the text, so the lines of the nodes
    // still include the declaration's.
    if (body.HasNextString(L"<?xml") && body.SeekString(L"?>")) body.SetPosition(body.GetPosition() + 2);
  }
  // Needed because ParseElement appends to the children already there.
  Clear();
  XMLReader reader(body, entities, sink);
  const int64_t count = reader.ParseElement(*this, 0);
  return count != 0 ? 1 : 0;
}

// Each call makes a new reader, so the nesting depth and the expansion budget start afresh.
// Children already present are kept.
int64_t SXMLDocument::ParseElement(SStringParser &parser, SStringMap &entities, SParserErrorInterface *errors) {
  XMLReader reader(parser, entities, errors != nullptr ? errors : this);
  return reader.ParseElement(*this, 0);
}

int64_t SXMLDocument::ParseNode(SStringParser &parser, SStringMap &entities, SParserErrorInterface *errors) {
  XMLReader reader(parser, entities, errors != nullptr ? errors : this);
  return reader.ParseNode(*this, 0);
}

int64_t SXMLDocument::ParseAttributes(SStringParser &parser, SStringMap &entities,
                                      SParserErrorInterface *errors) {
  XMLReader reader(parser, entities, errors != nullptr ? errors : this);
  return reader.ParseAttributes(*this);
}

int64_t SXMLDocument::ReadName(SString &name, SStringParser &parser, SParserErrorInterface *errors) {
  SStringMap entities;
  // Being static, this has no document to fall back on as the sink, so a null one is replaced by a
  // plain interface object.
  SParserErrorInterface ignore;
  XMLReader reader(parser, entities, errors != nullptr ? errors : &ignore);
  return reader.ReadName(name);
}

int64_t SXMLDocument::ReadAttributeValue(SString &value, SStringParser &parser, SStringMap &entities,
                                         SParserErrorInterface *errors) {
  SParserErrorInterface ignore;
  XMLReader reader(parser, entities, errors != nullptr ? errors : &ignore);
  return reader.ReadAttributeValue(value);
}

int64_t SXMLDocument::ParseDeclaration(SStringParser &parser, SStringMap &entities,
                                       SParserErrorInterface *errors) {
  SParserErrorInterface ignore;
  XMLReader reader(parser, entities, errors != nullptr ? errors : &ignore);
  return reader.ParseDeclaration();
}

void SXMLDocument::DecodeEntities(SString &text, const SStringMap &entities) {
  SStringParser none;
  SParserErrorInterface ignore;
  // The cast is harmless to the caller's table: decoding only looks names up, and entries are
  // stored only by ParseDeclaration. The empty parser is needed just for the limit report, which
  // cannot occur once unlimited is set.
  XMLReader reader(none, const_cast<SStringMap &>(entities), &ignore);
  reader.unlimited = true;
  reader.DecodeEntities(text);
}

}  // namespace SSystem

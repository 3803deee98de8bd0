/*
 * Reads XML text into a tree of LXMLDocument nodes and writes such a tree back as text.
 * ParseDocument and ParseTag both loop over ParseElement, which reads one piece at the shared
 * position m_index and returns null when that piece makes no node, so the loops tell a closing tag
 * from a skipped piece by looking at the text. Errors go through Report and reading continues;
 * nesting that is too deep or a refused node moves m_index to the end of the text, which makes the
 * open loops finish. Decoding and encoding of references are static and work without a parser.
 */
#include "sorvath/stdlib/xml/l_xml_doc_parser.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sorvath/stdlib/stream/l_output_stream.h"
#include "sorvath/objects/sorvath_limits.h"

namespace Sorvath {

namespace {

// SerializeAt counts the node it is first given as level 0, so levels 0 to 1024 are written and
// what lies below is left out.
constexpr uint32_t kMaxWriteDepth = 1024;

// Control characters count as white space, NUL included, and so do the no-break space and the byte
// order mark. IsNameChar excludes the same characters, so a blank ends a name.
bool IsSpace(char32_t c) { return c <= 32 || c == 0xA0 || c == 0xFEFF; }

// Characters beyond ASCII are accepted without looking at their class, so Japanese tag names work.
// The joiners '-' and ':' are not included because NextXMLName handles them itself.
bool IsNameChar(char32_t c) {
  if (c > 0x7F) return c != 0xA0 && c != 0xFEFF;
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' ||
         c == U'@' || c == U'?';
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A null set is an empty set, which lets callers pass nullptr for no delimiters or no stops.
bool In(char32_t c, const char32_t *set) {
  if (set == nullptr) return false;
  for (; *set != 0; ++set) {
    if (*set == c) return true;
  }
  return false;
}

const LString kNoSuchTag(U" に対応するタグがありません");

}  // namespace

LXMLDocParser::~LXMLDocParser() = default;

LXMLDocument::Ptr LXMLDocParser::NewElement() {
  if (LXMLDocument::Ptr made = LXMLDocument::Make()) return made;
  // The machine's heap refused the node: the parse ends here and its tree is dropped.
  m_bOutOfMemory = true;
  // At the end of the text the parse loops stop by themselves. The plain node returned below
  // spares callers a null check, since they dereference the result at once.
  m_index = m_str.size();
  return std::make_shared<LXMLDocument>();
}

void LXMLDocParser::OnError(const LString &) { ++errorCount; }

void LXMLDocParser::AssignText(const LString &text) {
  // A new text over the whole range, read from no file.
  LStringParser::operator=(text);
  m_index = 0;
  m_pDirectory.reset();
  m_strFileName = LString();
  m_depth = 0;
  m_bTooDeep = false;
  // Clearing the flag is enough to renew the allowance: the next Decode refills m_nEntityBudget
  // when it finds it unset.
  m_bBudgetSet = false;
  entities.clear();
  strictText = false;
  errorCount = 0;
}

void LXMLDocParser::AssignParser(const LXMLDocParser &other) {
  if (&other == this) return;
  // The text-file parser's part: text, position, range, file and file name.
  LTextFileParser::operator=(other);
  m_depth = other.m_depth;
  m_bTooDeep = other.m_bTooDeep;
  m_nEntityBudget = other.m_nEntityBudget;
  m_bBudgetSet = other.m_bBudgetSet;
  entities = other.entities;
  strictText = other.strictText;
  errorCount = other.errorCount;
}

// Once the depth limit is hit, the levels still unwinding would report missing brackets that are
// not missing, so messages are dropped from then on.
void LXMLDocParser::Report(const LString &message) {
  if (!m_bTooDeep) OnError(message);
}

// Only compares; callers move m_index past the match themselves. Text that ends before the pattern
// does is no match.
bool LXMLDocParser::LooksAt(const char32_t *text) const {
  size_t i = m_index;
  for (; *text != 0; ++text, ++i) {
    if (i >= m_str.size() || m_str[i] != *text) return false;
  }
  return true;
}

bool LXMLDocParser::PassBlanks() {
  while (m_index < m_str.size() && IsSpace(m_str[m_index])) ++m_index;
  return m_index < m_str.size();
}

// Leaves the position alone when it fails. A digit may follow but not begin a name: "h1" is taken
// whole, "1h" is refused.
bool LXMLDocParser::PassIdentifier() {
  if (AtEnd() || !IsNameChar(m_str[m_index]) || IsDigit(m_str[m_index])) return false;
  while (m_index < m_str.size() && IsNameChar(m_str[m_index])) ++m_index;
  return true;
}

// Takes at least one character unless the text has ended, so a round of SkipTo that lands here
// gets further.
void LXMLDocParser::PassXMLToken() {
  if (AtEnd()) return;
  if (IsNameChar(m_str[m_index])) {
    while (m_index < m_str.size() && IsNameChar(m_str[m_index])) ++m_index;
  } else {
    ++m_index;
  }
}

// On success start and end enclose the text before the terminator, and m_index is behind it. On
// failure end is not written and the rest of the text is used up, so an unclosed comment swallows
// what follows it.
bool LXMLDocParser::SeekXMLText(const char32_t *text, size_t &start, size_t &end) {
  start = m_index;
  const size_t at = m_str.find(text, m_index);
  if (at == std::u32string::npos) {
    m_index = m_str.size();
    return false;
  }
  end = at;
  m_index = at + std::char_traits<char32_t>::length(text);
  return true;
}

// The message has to go out before m_bTooDeep is set, because Report is silent once it is. A
// second call therefore reports nothing.
void LXMLDocParser::ReportTooDeep() {
  Report(LString(U"要素の入れ子が深すぎます"));
  // The parse ends here; the levels still open report nothing more.
  m_bTooDeep = true;
  m_index = m_str.size();
}

// Joins parts around '-' and ':' and lets blanks stand between them: "a : b" gives "a:b". An empty
// result means that no name starts here; the position is then at the character that prevented it,
// after the blanks.
LString LXMLDocParser::NextXMLName(const char32_t *delimiters) {
  if (!PassBlanks() || In(m_str[m_index], delimiters)) return LString();
  const size_t start = m_index;
  if (!PassIdentifier()) {
    m_index = start;
    return LString();
  }
  std::u32string name = m_str.substr(start, m_index - start);
  for (;;) {
    if (!PassBlanks() || In(m_str[m_index], delimiters)) break;
    const char32_t joiner = m_str[m_index];
    if (joiner != U'-' && joiner != U':') break;
    const size_t mark = m_index;
    ++m_index;
    PassBlanks();
    const size_t part = m_index;
    if (AtEnd() || In(m_str[m_index], delimiters) || !PassIdentifier()) {
      // The joiner has no usable part after it, so it is handed back for the caller to judge and
      // the name ends before it.
      m_index = mark;
      break;
    }
    name += joiner;
    name.append(m_str, part, m_index - part);
  }
  return LString(std::move(name));
}

// A result of 0 stands for a stop character, the end of the text or nesting that is too deep. For
// the text a ">" [b] > with '>' as terminator, the quoted run and the bracket group are passed
// whole and the last '>' is the one returned.
char32_t LXMLDocParser::SkipTo(const char32_t *terminators, const char32_t *stops) {
  ClampPosition();
  if (m_depth >= MaxSorvathNestingDepth()) {
    ReportTooDeep();
    return 0;
  }
  // Skipped groups count on the same m_depth as open elements, because both recurse on one stack.
  // The destructor takes the level off on each return path.
  struct Level {
    uint32_t &depth;
    explicit Level(uint32_t &d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(m_depth);
  if (!PassBlanks()) return 0;
  for (;;) {
    const char32_t c = m_str[m_index];
    // Terminators are tested before the group characters, so a search for '[' returns at the
    // bracket instead of skipping the group it opens.
    if (In(c, terminators)) {
      ++m_index;
      return c;
    }
    if (In(c, stops)) return 0;
    if (c == U'"' || c == U'\'') {
      // A quote without a partner takes the rest of the text.
      const size_t close = m_str.find(c, m_index + 1);
      m_index = close == std::u32string::npos ? m_str.size() : close + 1;
    } else if (c == U'<') {
      ++m_index;
      SkipTo(U">", nullptr);
    } else if (c == U'[') {
      ++m_index;
      SkipTo(U"]", nullptr);
    } else {
      PassXMLToken();
    }
    if (!PassBlanks()) return 0;
  }
}

// The value is decoded as it is read, so references in it are already resolved when it is stored.
// A delimiter in place of a value gives an empty string without an error; a value without quotes
// gives an empty string and a report.
LString LXMLDocParser::NextAttrValue(const char32_t *delimiters) {
  if (PassBlanks() && In(m_str[m_index], delimiters)) return LString();
  if (AtEnd() || (m_str[m_index] != U'"' && m_str[m_index] != U'\'')) {
    Report(LString(U"属性が引用符で囲まれていません"));
    return LString();
  }
  const char32_t quote = m_str[m_index++];
  const size_t close = m_str.find(quote, m_index);
  const size_t end = close == std::u32string::npos ? m_str.size() : close;
  const std::u32string raw = m_str.substr(m_index, end - m_index);
  m_index = close == std::u32string::npos ? m_str.size() : close + 1;
  return Decode(raw);
}

// Stops before the delimiter that ends the tag, or at the first syntax error, and leaves it to the
// caller to look for the closing characters. A repeated name keeps its last value, since
// SetAttrString replaces it.
void LXMLDocParser::ParseAttributes(LXMLDocument &element, const char32_t *delimiters, bool recordOrder) {
  for (;;) {
    if (!PassBlanks() || In(m_str[m_index], delimiters)) return;
    const LString name = NextXMLName(delimiters);
    if (name.Text().empty()) {
      Report(LString(U"属性の構文エラーです (<" + element.tag.Text() + U">タグ内)"));
      return;
    }
    if (!PassBlanks() || m_str[m_index] != U'=') {
      Report(LString(U"<" + element.tag.Text() + U"> タグ内 " + name.Text() + U" 属性の後ろに = がありません"));
      return;
    }
    ++m_index;
    element.SetAttrString(name, NextAttrValue(delimiters));
    if (recordOrder) element.AddAttrOrder(name);
  }
}

// Called with the position just behind !DOCTYPE. With a bracketed part, the first SkipTo passes
// the name and '[', the loop takes one declaration per round and stops before ']', and the last
// two calls consume ']' and '>'. Without one, the first call stops before '>', which the second
// consumes.
void LXMLDocParser::ParseDocType() {
  const LString noClose(U"<![DOCTYPE に対応する > が見つかりません");
  if (SkipTo(U"[", U">") != U'[') {
    if (SkipTo(U">", nullptr) != U'>') Report(noClose);
    return;
  }
  while (!AtEnd()) {
    if (SkipTo(U"<", U"]>") != U'<') break;
    if (!AtEnd() && m_str[m_index] == U'!') {
      ++m_index;
      // Only entity declarations are kept; other content between the brackets is skipped up to its
      // '>'.
      if (LooksAt(U"ENTITY")) {
        m_index += 6;
        const LString name = NextXMLName(nullptr);
        if (!name.Text().empty()) {
          LString value = NextAttrValue(nullptr);
          // emplace keeps the first declaration of a name, so a later one cannot change it. The
          // value has been through Decode, so entities used inside it were expanded from those
          // declared before it.
          entities.emplace(name.Text(), std::move(value));
        }
      }
    } else if (!AtEnd()) {
      ++m_index;
    }
    if (SkipTo(U">", nullptr) != U'>') Report(LString(U"< に対応する > が見つかりません"));
  }
  if (SkipTo(U"]", U">") != U']') Report(LString(U"<![DOCTYPE 内 [ に対応する ] が見つかりません"));
  if (SkipTo(U">", nullptr) != U'>') Report(noClose);
}

// A null from ParseElement does not mean the end: a DOCTYPE or a broken piece gives null too, and
// the loop goes on because the position has moved. A closing tag is left in place instead; at this
// level it matches nothing, so it is reported and ends the call.
LXMLDocument::Ptr LXMLDocParser::ParseDocument() {
  ClampPosition();
  LXMLDocument::Ptr document = NewElement();
  while (!AtEnd()) {
    if (LXMLDocument::Ptr node = ParseElement()) {
      document->elements.push_back(std::move(node));
      continue;
    }
    if (LooksAt(U"</")) {
      m_index += 2;
      const LString name = NextXMLName(nullptr);
      Report(LString(U"</" + name.Text() + U">" + kNoSuchTag.Text()));
      break;
    }
  }
  return document;
}

LXMLDocument::Ptr LXMLDocParser::ParseElement() {
  ClampPosition();
  // In strict text mode leading blanks belong to the text, so they are not skipped and can form a
  // text node.
  if (!strictText && !PassBlanks()) return nullptr;
  // A closing tag stays unread, because the caller has to compare its name with the open element.
  if (AtEnd() || LooksAt(U"</")) return nullptr;
  if (m_str[m_index] != U'<') {
    const size_t next = m_str.find(U'<', m_index);
    const size_t end = next == std::u32string::npos ? m_str.size() : next;
    LString text = Decode(m_str.substr(m_index, end - m_index));
    m_index = end;
    // Text that decodes to nothing, such as a lone unknown reference, makes no node.
    if (text.Text().empty()) return nullptr;
    LXMLDocument::Ptr node = NewElement();
    node->type = LXMLDocument::typeText;
    node->text = std::move(text);
    return node;
  }
  ++m_index;
  const size_t afterOpen = m_index;
  // A declaration records the order its attributes were written in, which ordinary tags do not.
  // Its node is returned only when "?>" closes it; otherwise it is dropped with a report.
  if (!AtEnd() && m_str[m_index] == U'?') {
    ++m_index;
    const LString name = NextXMLName(U"?>");
    LXMLDocument::Ptr node;
    if (!name.Text().empty()) {
      node = NewElement();
      node->type = LXMLDocument::typeDeclaration;
      node->tag = name;
      ParseAttributes(*node, U"?>", true);
    }
    PassBlanks();
    if (LooksAt(U"?>")) {
      m_index += 2;
      return node;
    }
    Report(LString(U"<? に対応する ?> が見つかりません"));
    return nullptr;
  }
  if (!AtEnd() && m_str[m_index] == U'!') {
    // Comments and CDATA sections take their content undecoded, so references in them stay as
    // written.
    size_t start = 0;
    size_t end = 0;
    if (LooksAt(U"!--")) {
      m_index += 3;
      if (!SeekXMLText(U"-->", start, end)) {
        Report(LString(U"<!-- に対応する --> が見つかりません"));
        return nullptr;
      }
      LXMLDocument::Ptr node = NewElement();
      node->type = LXMLDocument::typeComment;
      node->text = LString(m_str.substr(start, end - start));
      return node;
    }
    if (LooksAt(U"![CDATA[")) {
      m_index += 8;
      if (!SeekXMLText(U"]]>", start, end)) {
        Report(LString(U"<![CDATA[ に対応する ]]> が見つかりません"));
        return nullptr;
      }
      LXMLDocument::Ptr node = NewElement();
      node->SetCDATA(LString(m_str.substr(start, end - start)));
      return node;
    }
    if (LooksAt(U"!DOCTYPE")) {
      m_index += 8;
      ParseDocType();
      return nullptr;
    }
    // Some other declaration: it makes no node and is passed up to its '>', where a '>' inside
    // quotes or a nested group does not count.
    m_index = afterOpen;
    SkipTo(U">", nullptr);
    return nullptr;
  }
  return ParseTag();
}

// Reads an element from just behind its '<'. A missing '>' still yields the node, with the
// attributes read so far but no children.
LXMLDocument::Ptr LXMLDocParser::ParseTag() {
  const LString name = NextXMLName(U">");
  if (name.Text().empty()) {
    Report(LString(U"タグ名がありません"));
    SkipTo(U">", nullptr);
    return nullptr;
  }
  LXMLDocument::Ptr node = NewElement();
  node->type = LXMLDocument::typeTag;
  node->tag = name;
  // The '/' is a delimiter too, so that the slash of an empty-element tag ends the attribute list
  // instead of counting as a bad name.
  ParseAttributes(*node, U"/>", false);
  const size_t mark = m_index;
  PassBlanks();
  if (LooksAt(U"/>")) {
    m_index += 2;
    return node;
  }
  m_index = mark;
  if (!PassBlanks() || m_str[m_index] != U'>') {
    Report(LString(U"< に対応する > が見つかりません"));
    SkipTo(U">", nullptr);
    return node;
  }
  ++m_index;
  // An open element adds a ParseElement and a ParseTag call to the stack, which is what this limit
  // bounds.
  if (m_depth >= MaxSorvathNestingDepth()) {
    ReportTooDeep();
    return node;
  }
  ++m_depth;
  while (!AtEnd()) {
    if (LXMLDocument::Ptr child = ParseElement()) {
      node->elements.push_back(std::move(child));
      continue;
    }
    // Any closing tag ends this element, even one with another name. When b is open inside a and
    // the end tag of a comes, that tag closes b with a report and a stays open.
    if (LooksAt(U"</")) {
      m_index += 2;
      const LString endName = NextXMLName(U">");
      if (endName.Text() != name.Text()) {
        Report(LString(U"<" + name.Text() + U"> と </" + endName.Text() + U"> が対応していません"));
      }
      SkipTo(U">", nullptr);
      break;
    }
  }
  --m_depth;
  return node;
}

// The allowance is filled on first use and not per call, so the texts and attribute values of one
// parse draw on the same sum.
LString LXMLDocParser::Decode(const std::u32string &text) {
  if (!m_bBudgetSet) {
    m_nEntityBudget = MaxSorvathTextUnits();
    m_bBudgetSet = true;
  }
  bool refused = false;
  LString decoded = DecodeXMLString(text, strictText, &entities, m_nEntityBudget, refused);
  if (refused) Report(LString(U"エンティティの展開が大きすぎます"));
  return decoded;
}

// A call here has its own full allowance, and a refused reference leaves a gap that the caller is
// not told of.
LString LXMLDocParser::DecodeXMLString(const std::u32string &text, bool strictText, const Entities *entities) {
  uint64_t budget = MaxSorvathTextUnits();
  bool refused = false;
  return DecodeXMLString(text, strictText, entities, budget, refused);
}

// In loose mode the ends are trimmed and a line break vanishes with the blanks around it: "ab \n
// cd" gives "abcd". The characters from run to i are read but not yet copied; a line break or a
// reference copies them first and then moves run behind what it consumed.
LString LXMLDocParser::DecodeXMLString(const std::u32string &text, bool strictText, const Entities *entities,
                                       uint64_t &budget, bool &refused) {
  size_t begin = 0;
  size_t end = text.size();
  if (!strictText) {
    while (end > 0 && text[end - 1] <= 32) --end;
    while (begin < end && IsSpace(text[begin])) ++begin;
  }
  std::u32string out;
  out.reserve(end - begin);
  size_t run = begin;
  size_t i = begin;
  while (i < end) {
    const char32_t c = text[i];
    if (c == U'\n' && !strictText) {
      // last cannot go below run, so blanks that came from references, which are already in out,
      // survive.
      size_t last = i;
      while (last > run && text[last - 1] <= 32) --last;
      out.append(text, run, last - run);
      while (i < end && IsSpace(text[i])) ++i;
      run = i;
      continue;
    }
    if (c != U'&') {
      ++i;
      continue;
    }
    out.append(text, run, i - run);
    ++i;
    const size_t semi = text.find(U';', i);
    const size_t stop = semi == std::u32string::npos || semi > end ? end : semi;
    const std::u32string ref = text.substr(i, stop - i);
    i = stop < end ? stop + 1 : end;
    run = i;
    if (!ref.empty() && ref[0] == U'#') {
      const bool hex = ref.size() > 1 && (ref[1] == U'x' || ref[1] == U'X');
      bool valid = false;
      // For "&#x41;" ref is "#x41": its first two characters go, and "41" in base 16 is 65, the
      // letter A. In decimal only the '#' is removed.
      const int64_t code = LString(ref.substr(hex ? 2 : 1)).AsInteger(&valid, hex ? 16 : 10);
      // Codes past Unicode have no form in the writers: the replacement character.
      out += code < 0 || code > 0x10FFFF ? char32_t(0xFFFD) : static_cast<char32_t>(code);
      continue;
    }
    // Declared entities are looked up first, so one named lt would win over the built-in. The
    // replacement is copied in without being scanned again.
    if (entities != nullptr) {
      auto found = entities->find(ref);
      if (found != entities->end()) {
        const std::u32string &replacement = found->second.Text();
        // With 10 characters left, a 6-character entity fits once and leaves 4; its second use is
        // refused, though a shorter entity may still fit.
        if (replacement.size() > budget) {
          refused = true;
        } else {
          budget -= replacement.size();
          out += replacement;
        }
        continue;
      }
    }
    if (ref == U"lt") out += U'<';
    else if (ref == U"gt") out += U'>';
    else if (ref == U"quot") out += U'"';
    else if (ref == U"amp") out += U'&';
    else if (ref == U"nbsp") out += char32_t(0xA0);
  }
  out.append(text, run, end - run);
  return LString(std::move(out));
}

// Writes blanks so that loose decoding gives them back: a space stays when it follows a visible
// character and is not the last character, and other blanks up to code 32 become numeric
// references. "a  b" with two spaces becomes "a &#32;b".
LString LXMLDocParser::EncodeXMLString(const std::u32string &text, const char32_t *indent) {
  std::u32string out;
  out.reserve(text.size() + 32);
  char32_t previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c <= 32) {
      if (c == U' ' && previous > 0x20 && i + 1 < text.size() && text[i + 1] != 0) {
        out += c;
        previous = c;
        continue;
      }
      out += U"&#";
      for (char32_t d : std::to_string(static_cast<unsigned>(c))) out += d;
      out += U';';
      previous = U';';
      // The reference carries the line break; the raw break and indent after it are layout that
      // loose decoding drops. Resetting previous turns a following space into a reference, as it
      // would otherwise be dropped with the layout.
      if (indent != nullptr && c == U'\n') {
        out += U"\r\n";
        out += indent;
        previous = 0;
      }
      continue;
    }
    const char32_t *entity = c == U'<' ? U"&lt;" : c == U'>' ? U"&gt;" : c == U'"' ? U"&quot;"
                           : c == U'&' ? U"&amp;" : c == 0xA0 ? U"&nbsp;" : nullptr;
    if (entity != nullptr) {
      out += entity;
      previous = U';';
    } else {
      out += c;
      previous = c;
    }
  }
  return LString(std::move(out));
}

// open and close are the brackets, so one method serves elements and declarations. Attributes
// listed in attrOrder come first, then the others; a listed name whose attribute was removed is
// passed over.
LString LXMLDocParser::MakeStartTag(const LXMLDocument &node, const char32_t *open, const char32_t *close,
                                    uint64_t width, const char32_t *indent) {
  std::u32string result = open;
  result += node.tag.Text();
  if (!node.attributes.empty()) {
    const bool wraps = indent != nullptr;
    const std::u32string wrapIndent = wraps ? std::u32string(indent) + U"\t" : std::u32string();
    result += U' ';
    std::u32string attrs;
    // Starting below zero counts the tag's opening as part of the first line. For an element named
    // a, the result so far has 3 characters, so lineStart is -3.
    int64_t lineStart = -static_cast<int64_t>(result.size());
    std::unordered_set<std::u32string> written;
    auto emit = [&](const std::u32string &name, const LString &value) {
      const std::u32string v = EncodeXMLString(value.Text(), nullptr).Text();
      // With b="1" in attrs (5 characters) after that opening, adding c="22" compares 5 + 3 + 2 +
      // 1 = 11 with width, so it wraps at width 10 but not at 11. The first attribute does not
      // wrap, and capping width at INT64_MAX keeps a huge value from turning negative.
      if (wraps && !attrs.empty() &&
          static_cast<int64_t>(attrs.size()) - lineStart + static_cast<int64_t>(v.size() + name.size()) >
              static_cast<int64_t>(std::min<uint64_t>(width, INT64_MAX))) {
        attrs += U"\r\n";
        lineStart = static_cast<int64_t>(attrs.size());
        attrs += wrapIndent;
      }
      if (!attrs.empty()) attrs += U' ';
      attrs += name;
      attrs += U"=\"";
      attrs += v;
      attrs += U'"';
    };
    for (const LString &name : node.attrOrder) {
      auto found = node.attributes.find(name.Text());
      if (found == node.attributes.end()) continue;
      emit(found->first, found->second);
      written.insert(found->first);
    }
    for (const auto &[name, value] : node.attributes) {
      if (written.count(name) == 0) emit(name, value);
    }
    result += attrs;
  }
  result += close;
  return LString(std::move(result));
}

namespace {

// A null indent asks for output without added line breaks or indentation, and is passed down to
// the whole subtree.
void SerializeAt(LOutputStream &out, const LXMLDocument &node, uint64_t width, const char32_t *indent,
                 uint32_t depth) {
  // Deeper trees than any parse makes are cut rather than overflow the stack.
  if (depth > kMaxWriteDepth) return;
  const char32_t *lineEnd = indent != nullptr ? U"\r\n" : U"";
  switch (node.type) {
    case LXMLDocument::typeDocument:
      for (const LXMLDocument::Ptr &child : node.elements) SerializeAt(out, *child, width, indent, depth + 1);
      break;
    case LXMLDocument::typeTag: {
      out << indent;
      if (node.elements.empty()) {
        out.WriteString(LXMLDocParser::MakeStartTag(node, U"<", U"/>", width, indent));
        out << lineEnd;
        break;
      }
      out.WriteString(LXMLDocParser::MakeStartTag(node, U"<", U">", width, indent));
      // A lone child goes on the same line as its parent, so an element with just text is written
      // without blanks around that text. Two or more children get a line each, one tab deeper.
      if (node.elements.size() == 1) {
        SerializeAt(out, *node.elements[0], width, nullptr, depth + 1);
      } else {
        const std::u32string deeper = indent != nullptr ? std::u32string(indent) + U"\t" : std::u32string();
        out << lineEnd;
        for (const LXMLDocument::Ptr &child : node.elements) {
          SerializeAt(out, *child, width, indent != nullptr ? deeper.c_str() : nullptr, depth + 1);
        }
        out << indent;
      }
      out << U"</";
      out.WriteString(node.tag);
      out << U">" << lineEnd;
      break;
    }
    case LXMLDocument::typeDeclaration:
      out << indent;
      out.WriteString(LXMLDocParser::MakeStartTag(node, U"<?", U"?>", width, indent));
      out << lineEnd;
      break;
    case LXMLDocument::typeText:
      out << indent;
      // Text is encoded, while CDATA and comment content below is written as stored, matching how
      // ParseElement reads them.
      out.WriteString(LXMLDocParser::EncodeXMLString(node.text.Text(), indent));
      out << lineEnd;
      break;
    case LXMLDocument::typeCDATA:
      out << indent << U"<![CDATA[";
      out.WriteString(node.text);
      out << U"]]>" << lineEnd;
      break;
    case LXMLDocument::typeComment:
      out << indent << U"<!--";
      out.WriteString(node.text);
      out << U"-->" << lineEnd;
      break;
    default: break;
  }
}

}  // namespace

bool LXMLDocParser::IsDeeperThanReadable(const LXMLDocument &node) {
  const uint32_t limit = MaxSorvathNestingDepth();
  std::vector<std::pair<const LXMLDocument *, uint32_t>> pending{{&node, 0}};
  while (!pending.empty()) {
    const auto [at, depth] = pending.back();
    pending.pop_back();
    // Only tags add a level; the document node around them does not. With a limit of 2, a third
    // nested tag makes inner 3 and ends the walk.
    const uint32_t inner = at->type == LXMLDocument::typeTag ? depth + 1 : depth;
    if (inner > limit) return true;
    for (const LXMLDocument::Ptr &child : at->elements) {
      if (child) pending.emplace_back(child.get(), inner);
    }
  }
  return false;
}

void LXMLDocParser::Serialize(LOutputStream &out, const LXMLDocument &node, uint64_t width, const char32_t *indent) {
  SerializeAt(out, node, width, indent, 0);
}

}  // namespace Sorvath

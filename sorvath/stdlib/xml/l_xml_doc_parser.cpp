#include "sorvath/stdlib/xml/l_xml_doc_parser.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sorvath/stdlib/stream/l_output_stream.h"
#include "sorvath/objects/sorvath_limits.h"

namespace Sorvath {

namespace {

constexpr uint32_t kMaxWriteDepth = 1024;

bool IsSpace(char32_t c) { return c <= 32 || c == 0xA0 || c == 0xFEFF; }

bool IsNameChar(char32_t c) {
  if (c > 0x7F) return c != 0xA0 && c != 0xFEFF;
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' ||
         c == U'@' || c == U'?';
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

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
  m_pos = m_text.size();
  return std::make_shared<LXMLDocument>();
}

void LXMLDocParser::OnError(const LString &) { ++errorCount; }

void LXMLDocParser::AssignText(const LString &text) {
  m_text = text.Text();
  m_pos = 0;
  m_depth = 0;
  m_bTooDeep = false;
  m_bBudgetSet = false;
  entities.clear();
  strictText = false;
  errorCount = 0;
}

void LXMLDocParser::AssignParser(const LXMLDocParser &other) {
  if (&other == this) return;
  m_text = other.m_text;
  m_pos = other.m_pos;
  m_depth = other.m_depth;
  m_bTooDeep = other.m_bTooDeep;
  m_nEntityBudget = other.m_nEntityBudget;
  m_bBudgetSet = other.m_bBudgetSet;
  entities = other.entities;
  strictText = other.strictText;
  errorCount = other.errorCount;
}

void LXMLDocParser::Report(const LString &message) {
  if (!m_bTooDeep) OnError(message);
}

bool LXMLDocParser::LooksAt(const char32_t *text) const {
  size_t i = m_pos;
  for (; *text != 0; ++text, ++i) {
    if (i >= m_text.size() || m_text[i] != *text) return false;
  }
  return true;
}

bool LXMLDocParser::PassSpace() {
  while (m_pos < m_text.size() && IsSpace(m_text[m_pos])) ++m_pos;
  return m_pos < m_text.size();
}

bool LXMLDocParser::PassIdentifier() {
  if (AtEnd() || !IsNameChar(m_text[m_pos]) || IsDigit(m_text[m_pos])) return false;
  while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
  return true;
}

void LXMLDocParser::PassToken() {
  if (AtEnd()) return;
  if (IsNameChar(m_text[m_pos])) {
    while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
  } else {
    ++m_pos;
  }
}

bool LXMLDocParser::SeekString(const char32_t *text, size_t &start, size_t &end) {
  start = m_pos;
  const size_t at = m_text.find(text, m_pos);
  if (at == std::u32string::npos) {
    m_pos = m_text.size();
    return false;
  }
  end = at;
  m_pos = at + std::char_traits<char32_t>::length(text);
  return true;
}

void LXMLDocParser::ReportTooDeep() {
  Report(LString(U"要素の入れ子が深すぎます"));
  // The parse ends here; the levels still open report nothing more.
  m_bTooDeep = true;
  m_pos = m_text.size();
}

LString LXMLDocParser::NextXMLName(const char32_t *delimiters) {
  if (!PassSpace() || In(m_text[m_pos], delimiters)) return LString();
  const size_t start = m_pos;
  if (!PassIdentifier()) {
    m_pos = start;
    return LString();
  }
  std::u32string name = m_text.substr(start, m_pos - start);
  for (;;) {
    if (!PassSpace() || In(m_text[m_pos], delimiters)) break;
    const char32_t joiner = m_text[m_pos];
    if (joiner != U'-' && joiner != U':') break;
    const size_t mark = m_pos;
    ++m_pos;
    PassSpace();
    const size_t part = m_pos;
    if (AtEnd() || In(m_text[m_pos], delimiters) || !PassIdentifier()) {
      m_pos = mark;
      break;
    }
    name += joiner;
    name.append(m_text, part, m_pos - part);
  }
  return LString(std::move(name));
}

char32_t LXMLDocParser::SkipTo(const char32_t *terminators, const char32_t *stops) {
  if (m_depth >= MaxSorvathNestingDepth()) {
    ReportTooDeep();
    return 0;
  }
  struct Level {
    uint32_t &depth;
    explicit Level(uint32_t &d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(m_depth);
  if (!PassSpace()) return 0;
  for (;;) {
    const char32_t c = m_text[m_pos];
    if (In(c, terminators)) {
      ++m_pos;
      return c;
    }
    if (In(c, stops)) return 0;
    if (c == U'"' || c == U'\'') {
      const size_t close = m_text.find(c, m_pos + 1);
      m_pos = close == std::u32string::npos ? m_text.size() : close + 1;
    } else if (c == U'<') {
      ++m_pos;
      SkipTo(U">", nullptr);
    } else if (c == U'[') {
      ++m_pos;
      SkipTo(U"]", nullptr);
    } else {
      PassToken();
    }
    if (!PassSpace()) return 0;
  }
}

LString LXMLDocParser::NextAttrValue(const char32_t *delimiters) {
  if (PassSpace() && In(m_text[m_pos], delimiters)) return LString();
  if (AtEnd() || (m_text[m_pos] != U'"' && m_text[m_pos] != U'\'')) {
    Report(LString(U"属性が引用符で囲まれていません"));
    return LString();
  }
  const char32_t quote = m_text[m_pos++];
  const size_t close = m_text.find(quote, m_pos);
  const size_t end = close == std::u32string::npos ? m_text.size() : close;
  const std::u32string raw = m_text.substr(m_pos, end - m_pos);
  m_pos = close == std::u32string::npos ? m_text.size() : close + 1;
  return Decode(raw);
}

void LXMLDocParser::ParseAttributes(LXMLDocument &element, const char32_t *delimiters, bool recordOrder) {
  for (;;) {
    if (!PassSpace() || In(m_text[m_pos], delimiters)) return;
    const LString name = NextXMLName(delimiters);
    if (name.Text().empty()) {
      Report(LString(U"属性の構文エラーです (<" + element.tag.Text() + U">タグ内)"));
      return;
    }
    if (!PassSpace() || m_text[m_pos] != U'=') {
      Report(LString(U"<" + element.tag.Text() + U"> タグ内 " + name.Text() + U" 属性の後ろに = がありません"));
      return;
    }
    ++m_pos;
    element.SetAttrString(name, NextAttrValue(delimiters));
    if (recordOrder) element.AddAttrOrder(name);
  }
}

void LXMLDocParser::ParseDocType() {
  const LString noClose(U"<![DOCTYPE に対応する > が見つかりません");
  if (SkipTo(U"[", U">") != U'[') {
    if (SkipTo(U">", nullptr) != U'>') Report(noClose);
    return;
  }
  while (!AtEnd()) {
    if (SkipTo(U"<", U"]>") != U'<') break;
    if (!AtEnd() && m_text[m_pos] == U'!') {
      ++m_pos;
      if (LooksAt(U"ENTITY")) {
        m_pos += 6;
        const LString name = NextXMLName(nullptr);
        if (!name.Text().empty()) {
          LString value = NextAttrValue(nullptr);
          entities.emplace(name.Text(), std::move(value));
        }
      }
    } else if (!AtEnd()) {
      ++m_pos;
    }
    if (SkipTo(U">", nullptr) != U'>') Report(LString(U"< に対応する > が見つかりません"));
  }
  if (SkipTo(U"]", U">") != U']') Report(LString(U"<![DOCTYPE 内 [ に対応する ] が見つかりません"));
  if (SkipTo(U">", nullptr) != U'>') Report(noClose);
}

LXMLDocument::Ptr LXMLDocParser::ParseDocument() {
  LXMLDocument::Ptr document = NewElement();
  while (!AtEnd()) {
    if (LXMLDocument::Ptr node = ParseElement()) {
      document->elements.push_back(std::move(node));
      continue;
    }
    if (LooksAt(U"</")) {
      m_pos += 2;
      const LString name = NextXMLName(nullptr);
      Report(LString(U"</" + name.Text() + U">" + kNoSuchTag.Text()));
      break;
    }
  }
  return document;
}

LXMLDocument::Ptr LXMLDocParser::ParseElement() {
  if (!strictText && !PassSpace()) return nullptr;
  if (AtEnd() || LooksAt(U"</")) return nullptr;
  if (m_text[m_pos] != U'<') {
    const size_t next = m_text.find(U'<', m_pos);
    const size_t end = next == std::u32string::npos ? m_text.size() : next;
    LString text = Decode(m_text.substr(m_pos, end - m_pos));
    m_pos = end;
    if (text.Text().empty()) return nullptr;
    LXMLDocument::Ptr node = NewElement();
    node->type = LXMLDocument::typeText;
    node->text = std::move(text);
    return node;
  }
  ++m_pos;
  const size_t afterOpen = m_pos;
  if (!AtEnd() && m_text[m_pos] == U'?') {
    ++m_pos;
    const LString name = NextXMLName(U"?>");
    LXMLDocument::Ptr node;
    if (!name.Text().empty()) {
      node = NewElement();
      node->type = LXMLDocument::typeDeclaration;
      node->tag = name;
      ParseAttributes(*node, U"?>", true);
    }
    PassSpace();
    if (LooksAt(U"?>")) {
      m_pos += 2;
      return node;
    }
    Report(LString(U"<? に対応する ?> が見つかりません"));
    return nullptr;
  }
  if (!AtEnd() && m_text[m_pos] == U'!') {
    size_t start = 0;
    size_t end = 0;
    if (LooksAt(U"!--")) {
      m_pos += 3;
      if (!SeekString(U"-->", start, end)) {
        Report(LString(U"<!-- に対応する --> が見つかりません"));
        return nullptr;
      }
      LXMLDocument::Ptr node = NewElement();
      node->type = LXMLDocument::typeComment;
      node->text = LString(m_text.substr(start, end - start));
      return node;
    }
    if (LooksAt(U"![CDATA[")) {
      m_pos += 8;
      if (!SeekString(U"]]>", start, end)) {
        Report(LString(U"<![CDATA[ に対応する ]]> が見つかりません"));
        return nullptr;
      }
      LXMLDocument::Ptr node = NewElement();
      node->SetCDATA(LString(m_text.substr(start, end - start)));
      return node;
    }
    if (LooksAt(U"!DOCTYPE")) {
      m_pos += 8;
      ParseDocType();
      return nullptr;
    }
    m_pos = afterOpen;
    SkipTo(U">", nullptr);
    return nullptr;
  }
  return ParseTag();
}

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
  ParseAttributes(*node, U"/>", false);
  const size_t mark = m_pos;
  PassSpace();
  if (LooksAt(U"/>")) {
    m_pos += 2;
    return node;
  }
  m_pos = mark;
  if (!PassSpace() || m_text[m_pos] != U'>') {
    Report(LString(U"< に対応する > が見つかりません"));
    SkipTo(U">", nullptr);
    return node;
  }
  ++m_pos;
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
    if (LooksAt(U"</")) {
      m_pos += 2;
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

LString LXMLDocParser::DecodeXMLString(const std::u32string &text, bool strictText, const Entities *entities) {
  uint64_t budget = MaxSorvathTextUnits();
  bool refused = false;
  return DecodeXMLString(text, strictText, entities, budget, refused);
}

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
      const int64_t code = LString(ref.substr(hex ? 2 : 1)).AsInteger(&valid, hex ? 16 : 10);
      // Codes past Unicode have no form in the writers: the replacement character.
      out += code < 0 || code > 0x10FFFF ? char32_t(0xFFFD) : static_cast<char32_t>(code);
      continue;
    }
    if (entities != nullptr) {
      auto found = entities->find(ref);
      if (found != entities->end()) {
        const std::u32string &replacement = found->second.Text();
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

LString LXMLDocParser::MakeStartTag(const LXMLDocument &node, const char32_t *open, const char32_t *close,
                                    uint64_t width, const char32_t *indent) {
  std::u32string result = open;
  result += node.tag.Text();
  if (!node.attributes.empty()) {
    const bool wraps = indent != nullptr;
    const std::u32string wrapIndent = wraps ? std::u32string(indent) + U"\t" : std::u32string();
    result += U' ';
    std::u32string attrs;
    int64_t lineStart = -static_cast<int64_t>(result.size());
    std::unordered_set<std::u32string> written;
    auto emit = [&](const std::u32string &name, const LString &value) {
      const std::u32string v = EncodeXMLString(value.Text(), nullptr).Text();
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

#include "system/string/s_usage_matcher.h"

#include <algorithm>
#include <string>

#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_array.h"
#include "system/string/s_string_parser.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SUsageMatcher, "SSystem::SUsageMatcher", BSLObject)

namespace SSystem {

namespace {

using Node = SUsageMatcher::Node;

SParserErrorInterface &SilentSink() {
  static SParserErrorInterface silent;
  return silent;
}

SParserErrorInterface *Sink(SParserErrorInterface *errors) {
  return errors != nullptr ? errors : &SilentSink();
}

bool IsSpace(uint32_t u) { return SStringParser::IsSpaceUnit(u); }

int32_t HexAny(uint32_t u) {
  if (u >= '0' && u <= '9') return static_cast<int32_t>(u - '0');
  if (u >= 'A' && u <= 'F') return static_cast<int32_t>(u - 'A' + 10);
  if (u >= 'a' && u <= 'f') return static_cast<int32_t>(u - 'a' + 10);
  return -1;
}

int32_t HexUpper(uint32_t u) {
  if (u >= '0' && u <= '9') return static_cast<int32_t>(u - '0');
  if (u >= 'A' && u <= 'F') return static_cast<int32_t>(u - 'A' + 10);
  return -1;
}

uint32_t Fold(uint32_t u) { return u >= 'a' && u <= 'z' ? u - 0x20 : u; }

Node *AddNode(Node *target, int32_t kind) {
  auto *node = new Node;
  node->kind = kind;
  node->parent = target;
  if (target->children.Add(node) < 0) {
    delete node;
    return nullptr;
  }
  return node;
}

SString Unit(uint32_t u) {
  const char16_t unit = static_cast<char16_t>(u);
  SString text;
  text.AssignUTF16(&unit, 1);
  return text;
}

SString EmptyString() {
  SString text;
  text.AssignUTF16(u"", 0);
  return text;
}

void Report(SParserErrorInterface *errors, SStringParser &parser, SString message) {
  errors->ReportError(&parser, message.GetWideCharArray());
}

void AddEmpties(SStringArray *parameters, uint32_t n) {
  if (parameters == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) parameters->AddCopy(EmptyString());
}

void AppendAll(SStringArray *parameters, SStringArray &from) {
  if (parameters == nullptr) return;
  for (uint32_t i = 0; i < from.GetLength(); ++i) {
    if (parameters->Add(from[i]) < 0) {
      delete from[i];
    }
    from[i] = nullptr;
  }
  from.count = 0;
}

bool SameText(const char16_t *a, const SString &b, uint32_t n, bool noCase) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t x = a[i];
    uint32_t y = b.GetText()[i];
    if (noCase) {
      x = Fold(x);
      y = Fold(y);
    }
    if (x != y) return false;
  }
  return true;
}

bool InCharSet(const Node *node, uint32_t u) {
  bool member;
  if (u <= 0x7F) {
    member = (node->charSet[u / 32] >> (u % 32)) & 1;
  } else {
    member = false;
    for (uint32_t i = 0; i < node->text.GetLength() && !member; ++i) member = node->text.GetText()[i] == u;
  }
  return member != ((node->flags & SUsageMatcher::flagNegated) != 0);
}

// The index just after the bracket that closes the one at `open` (same kind nests; '%'
// protects the next unit, "%c" the next two, '\' the next one), or the length.
uint64_t ClosingBracket(const char16_t *text, uint64_t length, uint64_t open, char16_t opener,
                        char16_t closer) {
  uint32_t depth = 1;
  uint64_t i = open + 1;
  while (i < length) {
    const char16_t u = text[i];
    if (u == u'%') {
      i += (i + 1 < length && text[i + 1] == u'c') ? 3 : 2;
      continue;
    }
    if (u == u'\\') {
      i += 2;
      continue;
    }
    if (u == opener) ++depth;
    if (u == closer && --depth == 0) return i;
    ++i;
  }
  return length;
}

}  // namespace

SUsageMatcher::~SUsageMatcher() { ClearUsage(); }

bool SUsageMatcher::EnterSearch() {
  if (searchBudget_ == 0 || searchDepth_ >= kMaxSearchDepth) return false;
  --searchBudget_;
  ++searchDepth_;
  return true;
}

void SUsageMatcher::ClearUsage() {
  delete root_;
  root_ = nullptr;
  usageSet_ = 0;
}

int32_t SUsageMatcher::SetUsage(const wchar_t *usage, SParserErrorInterface *errors) {
  ClearUsage();
  root_ = new Node;
  usageSet_ = 1;
  SStringParser parser(usage);
  return CompileSequence(parser, root_, Sink(errors), 0);
}

int32_t SUsageMatcher::CompileCharSet(SStringParser &usage, Node *node) {
  const char16_t *text = usage.GetText();
  const uint64_t length = usage.GetLength();
  uint64_t i = usage.GetPosition() + 1;
  if (i < length && text[i] == u'-') {
    node->flags |= flagNegated;
    ++i;
  }
  uint64_t end = i;
  while (end < length && text[end] != u'>') end += text[end] == u'\\' ? 2 : 1;
  const bool closed = end < length;
  if (!closed) end = length > i ? length - 1 : i;  // the usage's last unit is not a member
  auto readMember = [&](uint64_t &k) -> uint32_t {
    const uint32_t u = text[k];
    if (u == '%') {
      const int32_t d1 = k + 1 < end ? HexUpper(text[k + 1]) : -1;
      if (d1 < 0) {
        k += 1;
        return '%';
      }
      const int32_t d2 = k + 2 < end ? HexUpper(text[k + 2]) : -1;
      if (d2 < 0) {
        k += 2;
        return static_cast<uint32_t>(d1);
      }
      k += 3;
      return static_cast<uint32_t>(d1 * 16 + d2);
    }
    if (u == '\\' && k + 1 < end) {
      k += 2;
      return text[k - 1];
    }
    k += 1;
    return u;
  };
  std::u16string above;
  auto add = [&](uint32_t c) {
    if (c <= 0x7F) {
      node->charSet[c / 32] |= 1u << (c % 32);
    } else {
      above.push_back(static_cast<char16_t>(c));
    }
  };
  while (i < end) {
    const uint32_t first = readMember(i);
    if (i + 1 < end && text[i] == u'-') {
      ++i;
      const uint32_t second = readMember(i);
      if (second > first) {
        for (uint32_t c = first; c <= second; ++c) add(c);
      } else {
        add(second);
      }
    } else {
      add(first);
    }
  }
  node->text.AssignUTF16(above.data(), static_cast<int64_t>(above.size()));
  uint64_t next = closed ? end + 1 : length;
  if (closed && next < length && text[next] == u'*') {
    node->flags |= flagRepeat;
    ++next;
  }
  usage.SetPosition(next);
  return 0;
}

int32_t SUsageMatcher::CompileSequence(SStringParser &usage, Node *target,
                                       SParserErrorInterface *errors, uint32_t depth) {
  const uint64_t start = usage.GetPosition();
  const char16_t *text = usage.GetText();
  const uint64_t length = usage.GetLength();
  bool parameterOpen = false;
  auto fail = [&](const SString &message) {
    Report(errors, usage, message);
    usage.SetPosition(start);
    return 1;
  };
  auto at = [&](uint64_t p) -> uint32_t { return p < length ? text[p] : 0; };
  while (!usage.IsEnd()) {
    const uint64_t p = usage.GetPosition();
    const uint32_t u = text[p];
    if (IsSpace(u)) {
      AddNode(target, nodeSpace);
      usage.PassSpace();
      continue;
    }
    switch (u) {
      case '%': {
        const uint32_t c = at(p + 1);
        if (p + 1 < length && c == 'c') {
          Node *node = AddNode(target, nodeSeekChar);
          if (node != nullptr) node->text = Unit(at(p + 2));
          usage.SetPosition(std::min(p + 3, length));
        } else if (p + 1 < length && (c == 't' || c == 's' || c == 'x' || c == 'n')) {
          AddNode(target, c == 't' ? nodeWildToken : c == 's' ? nodeWildUsage : c == 'x' ? nodeWildExpression : nodeNumber);
          usage.SetPosition(p + 2);
        } else if (p + 1 < length && HexAny(c) >= 0) {
          const int32_t low = p + 2 < length ? HexUpper(text[p + 2]) : -1;
          if (low < 0) {
            usage.SetPosition(p);
            return fail(SString(L"%## による文字コードの書式が不正です"));
          }
          Node *node = AddNode(target, nodeText);
          if (node != nullptr) node->text = Unit(static_cast<uint32_t>(HexAny(c) * 16 + low));
          usage.SetPosition(p + 3);
        } else {
          SString message(L"%");
          if (p + 1 < length) message += Unit(c);
          message += L" は定義されていないトークンタイプの指定です";
          usage.SetPosition(p);
          return fail(message);
        }
        break;
      }
      case '&': {
        uint64_t k = p + 1;
        int32_t kind = nodeText;
        int32_t flags = 0;
        if (at(k) == '!' && k < length) {
          kind = nodeWord;
          flags = flagNoCase;
          ++k;
        } else if (at(k) == '+' && k < length) {
          flags = flagNoCase;
          ++k;
        }
        std::u16string word;
        bool closed = false;
        while (k < length) {
          const char16_t v = text[k];
          if (v == u'&') {
            closed = true;
            ++k;
            break;
          }
          if (v == u'\\' && k + 1 < length) {
            word.push_back(text[k + 1]);
            k += 2;
            continue;
          }
          word.push_back(v);
          ++k;
        }
        if (!closed && !word.empty()) word.pop_back();
        Node *node = AddNode(target, kind);
        if (node != nullptr) {
          node->flags = flags;
          node->text.AssignUTF16(word.data(), static_cast<int64_t>(word.size()));
        }
        usage.SetPosition(k);
        break;
      }
      case '(':
        if (parameterOpen) return fail(SString(L"() 括弧が二重に定義されています"));
        parameterOpen = true;
        AddNode(target, nodeParamBegin);
        usage.SetPosition(p + 1);
        break;
      case ')':
        if (!parameterOpen) return fail(SString(L"')' 括弧に対応する '(' 括弧がありません"));
        parameterOpen = false;
        AddNode(target, nodeParamEnd);
        usage.SetPosition(p + 1);
        break;
      case '<': {
        Node *node = AddNode(target, nodeCharSet);
        if (node == nullptr) return 1;
        CompileCharSet(usage, node);
        break;
      }
      case '\\':
        if (p + 1 >= length || text[p + 1] == 0) {
          AddNode(target, nodeEnd);
          usage.SetPosition(p + 1 >= length ? length : p + 2);
          if (p + 1 >= length) return 0;
        } else {
          Node *node = AddNode(target, nodeText);
          if (node != nullptr) node->text = Unit(text[p + 1]);
          usage.SetPosition(p + 2);
        }
        break;
      case '[':
      case '{': {
        if (depth + 1 >= kMaxNesting) return fail(SString(L"括弧の入れ子が深すぎます"));
        const bool choice = u == '{';
        const uint64_t close = ClosingBracket(text, length, p, choice ? u'{' : u'[', choice ? u'}' : u']');
        Node *node = AddNode(target, choice ? nodeChoice : nodeOptional);
        if (node == nullptr) return 1;
        usage.SetPosition(close < length ? close + 1 : length);
        if (!choice) {
          SStringParser inner;
          inner.AttachText(text + p + 1, close - p - 1);
          if (CompileSequence(inner, node, errors, depth + 1) != 0) {
            usage.SetPosition(start);
            return 1;
          }
          break;
        }
        // Alternatives split at '|' outside inner brackets.
        uint64_t partStart = p + 1;
        uint32_t inner = 0;
        for (uint64_t k = p + 1; k <= close; ++k) {
          const char16_t v = k < close ? text[k] : u'|';
          if (k < close && v == u'%') {
            k += (k + 1 < close && text[k + 1] == u'c') ? 2 : 1;
            continue;
          }
          if (k < close && v == u'\\') {
            ++k;
            continue;
          }
          if (v == u'{' || v == u'[') ++inner;
          if ((v == u'}' || v == u']') && inner > 0) --inner;
          if (v != u'|' || (inner > 0 && k < close)) continue;
          Node *alternative = AddNode(node, nodeSequence);
          if (alternative == nullptr) return 1;
          SStringParser part;
          part.AttachText(text + partStart, std::min(k, close) - partStart);
          if (CompileSequence(part, alternative, errors, depth + 1) != 0) {
            usage.SetPosition(start);
            return 1;
          }
          partStart = k + 1;
        }
        break;
      }
      case '*':
        AddNode(target, nodeRepeat);
        usage.SetPosition(p + 1);
        break;
      default: {
        Node *node = AddNode(target, nodeWord);
        SString token;
        usage.ReadToken(token);
        if (node != nullptr) node->text = token;
        if (usage.GetPosition() == p) usage.SetPosition(p + 1);
        break;
      }
    }
  }
  return 0;
}

uint32_t SUsageMatcher::CountParameters(const Node *node) {
  if (node == nullptr) return 0;
  if (node->kind == nodeParamBegin) return 1;
  uint32_t n = 0;
  for (uint32_t i = 0; i < node->children.GetLength(); ++i) n += CountParameters(node->children[i]);
  return n;
}

int32_t SUsageMatcher::ParseUsage(SStringParser &parser, const wchar_t *usage,
                                  SStringArray *parameters, SParserErrorInterface *errors) {
  const int32_t result = SetUsage(usage, errors);
  if (result != 0) return result;
  if (parameters != nullptr) parameters->DeleteAll();
  return ParseNext(parser, parameters, errors);
}

int64_t SUsageMatcher::FindUsage(SStringParser &parser, const wchar_t *usage, int32_t kind,
                                 SParserErrorInterface *errors) {
  if (SetUsage(usage, errors) != 0) return -1;
  return Find(parser, kind);
}

int32_t SUsageMatcher::ParseNext(SStringParser &parser, SStringArray *parameters,
                                 SParserErrorInterface *errors) {
  if (!usageSet_ || root_ == nullptr) return 1;
  ResetSearch();
  SStringArray found;
  const int32_t result = MatchSequence(parser, root_, 0, &found, Sink(errors));
  if (result == 0) AppendAll(parameters, found);
  return result;
}

int64_t SUsageMatcher::Find(SStringParser &parser, int32_t kind) {
  if (!usageSet_ || root_ == nullptr) return -1;
  ResetSearch();
  const uint64_t save = parser.GetPosition();
  const int64_t found = FindNext(parser, root_, 0, kind);
  parser.SetPosition(save);
  return found;
}

int32_t SUsageMatcher::MatchNode(SStringParser &parser, Node *node, SStringArray *parameters,
                                 SParserErrorInterface *errors) {
  errors = Sink(errors);
  const uint64_t start = parser.GetPosition();
  auto fail = [&](const SString &message) {
    Report(errors, parser, message);
    parser.SetPosition(start);
    return 1;
  };
  const char16_t *text = parser.GetText();
  const uint64_t length = parser.GetLength();
  switch (node->kind) {
    case nodeWord:
    case nodeText: {
      uint64_t end;
      if (node->kind == nodeWord) {
        parser.PassToken();
        end = parser.GetPosition();
      } else {
        end = std::min<uint64_t>(length, start + node->text.GetLength());
        parser.SetPosition(std::max(end, start));
      }
      const uint64_t n = end > start ? end - start : 0;
      if (n == node->text.GetLength() &&
          SameText(text + start, node->text, static_cast<uint32_t>(n), (node->flags & flagNoCase) != 0)) {
        return 0;
      }
      SString message;
      message.AssignUTF16(u"", 0);
      if (n != 0) message.AppendUTF16(text + start, static_cast<uint32_t>(n));
      message += L" が ";
      message += node->text;
      message += L" と一致しません";
      return fail(message);
    }
    case nodeSpace:
      parser.PassSpace();
      return 0;
    case nodeSeekChar: {
      const uint32_t c = node->text.GetLength() != 0 ? node->text.GetText()[0] : 0;
      parser.SeekChar(static_cast<wchar_t>(c), 0);
      if (parser.GetPosition() < length && parser.CurrentChar() == c) return 0;
      SString message = Unit(c);
      message += L" 記号が見つかりません";
      return fail(message);
    }
    case nodeWildToken:
      parser.PassToken();
      return 0;
    case nodeWildUsage:
    case nodeWildExpression:
      return 0;
    case nodeNumber: {
      parser.HasNextChars(L"+-");
      parser.PassSpace();
      const uint32_t u = parser.CurrentChar();
      if (parser.IsEnd() || u < '0' || u > '9') return fail(SString(L"10進数文字列ではありません"));
      while (!parser.IsEnd() && parser.CurrentChar() >= '0' && parser.CurrentChar() <= '9') {
        parser.SetPosition(parser.GetPosition() + 1);
      }
      return 0;
    }
    case nodeEnd:
      if (parser.PassSpace()) return fail(SString(L"末尾に不正な文字を発見しました"));
      return 0;
    case nodeCharSet: {
      uint64_t p = start;
      if ((node->flags & flagRepeat) != 0) {
        while (p < length && InCharSet(node, text[p])) ++p;
      } else if (p < length && InCharSet(node, text[p])) {
        ++p;
      }
      if (p == start) return fail(SString(L"文字コードが適合しません"));
      parser.SetPosition(p);
      return 0;
    }
    case nodeOptional: {
      SStringArray found;
      const int32_t result = MatchSequence(parser, node, 0, &found, errors);
      if (result == 0) AppendAll(parameters, found);
      return result;
    }
    case nodeChoice:
      for (uint32_t i = 0; i < node->children.GetLength(); ++i) {
        Node *alternative = node->children[i];
        if (alternative == nullptr) continue;
        SStringArray found;
        if (MatchSequence(parser, alternative, 0, &found, errors) == 0) {
          AppendAll(parameters, found);
          return 0;
        }
      }
      parser.SetPosition(start);
      return 1;
    case nodeSequence:
      return MatchSequence(parser, node, 0, parameters, errors);
    default:
      parser.SetPosition(start);
      return 1;
  }
}

int32_t SUsageMatcher::MatchSequence(SStringParser &parser, Node *sequence, uint32_t index,
                                     SStringArray *parameters, SParserErrorInterface *errors) {
  errors = Sink(errors);
  const uint64_t start = parser.GetPosition();
  bool parameterOpen = false;
  uint64_t parameterStart = 0;
  auto failWith = [&](int32_t result) {
    parser.SetPosition(start);
    return result != 0 ? result : 1;
  };
  for (uint32_t i = index; i < sequence->children.GetLength(); ++i) {
    Node *child = sequence->children[i];
    if (child == nullptr) continue;
    switch (child->kind) {
      case nodeWildUsage:
      case nodeWildExpression: {
        const int64_t found = FindNext(parser, sequence, i + 1, child->kind);
        if (found < 0) {
          Report(errors, parser, SString(L"適合する書式が見つかりません"));
          return failWith(1);
        }
        parser.SetPosition(static_cast<uint64_t>(found));
        break;
      }
      case nodeRepeat: {
        Node *previous = i > 0 ? sequence->children[i - 1] : nullptr;
        while (previous != nullptr) {
          const uint64_t before = parser.GetPosition();
          SStringArray found;
          if (MatchNode(parser, previous, &found, &SilentSink()) != 0) break;
          if (parser.GetPosition() == before) break;
          AppendAll(parameters, found);
        }
        break;
      }
      case nodeParamBegin:
        parameterOpen = true;
        parameterStart = parser.GetPosition();
        break;
      case nodeParamEnd:
        if (!parameterOpen) {
          Report(errors, parser, SString(L"パラメータの開始位置が見つかりません"));
          break;
        }
        if (parameters != nullptr) {
          const uint64_t end = parser.GetPosition();
          SString piece = end > parameterStart
                              ? parser.GetSubString(parameterStart, static_cast<int64_t>(end - parameterStart))
                              : EmptyString();
          parameters->AddCopy(piece);
        }
        parameterOpen = false;
        break;
      case nodeOptional: {
        SStringArray found;
        if (MatchSequence(parser, child, 0, &found, &SilentSink()) == 0) {
          AppendAll(parameters, found);
        } else {
          AddEmpties(parameters, CountParameters(child));
        }
        break;
      }
      case nodeChoice: {
        const uint32_t n = child->children.GetLength();
        int64_t winner = -1;
        SStringArray found;
        for (uint32_t k = 0; k < n && winner < 0; ++k) {
          Node *alternative = child->children[k];
          if (alternative == nullptr) continue;
          found.DeleteAll();
          SParserErrorInterface *sink = k + 1 == n ? errors : &SilentSink();
          if (MatchSequence(parser, alternative, 0, &found, sink) == 0) winner = k;
        }
        if (winner < 0) return failWith(1);
        for (uint32_t k = 0; k < n; ++k) {
          if (static_cast<int64_t>(k) == winner) {
            AppendAll(parameters, found);
          } else {
            AddEmpties(parameters, CountParameters(child->children[k]));
          }
        }
        break;
      }
      case nodeSequence: {
        SStringArray found;
        const int32_t result = MatchSequence(parser, child, 0, &found, errors);
        if (result != 0) return failWith(result);
        AppendAll(parameters, found);
        break;
      }
      default: {
        const int32_t result = MatchNode(parser, child, parameters, errors);
        if (result != 0) return failWith(result);
        break;
      }
    }
  }
  return 0;
}

int64_t SUsageMatcher::FindNext(SStringParser &parser, Node *sequence, uint32_t index, int32_t kind) {
  if (!EnterSearch()) return -1;
  struct Leave {
    SUsageMatcher *self;
    ~Leave() { self->LeaveSearch(); }
  } leave{this};
  for (uint32_t i = index; i < sequence->children.GetLength(); ++i) {
    Node *child = sequence->children[i];
    if (child == nullptr) continue;
    switch (child->kind) {
      case nodeSpace:
      case nodeParamBegin:
      case nodeParamEnd:
        continue;
      case nodeRepeat: {
        Node *previous = i > 0 ? sequence->children[i - 1] : nullptr;
        const int64_t again = previous != nullptr ? FindNode(parser, sequence, i - 1, previous, kind) : -1;
        const int64_t after = FindNext(parser, sequence, i + 1, kind);
        if (again < 0) return after;
        if (after < 0) return again;
        return std::min(again, after);
      }
      default:
        return FindNode(parser, sequence, i, child, kind);
    }
  }
  // Nothing left here: continue after this node in the nearest enclosing sequence.
  for (Node *node = sequence; node->parent != nullptr; node = node->parent) {
    Node *parent = node->parent;
    uint32_t position = 0;
    while (position < parent->children.GetLength() && parent->children[position] != node) ++position;
    if (parent->kind == nodeOptional || parent->kind == nodeSequence) {
      return FindNext(parser, parent, position + 1, kind);
    }
  }
  return -1;
}

int64_t SUsageMatcher::FindNode(SStringParser &parser, Node *sequence, uint32_t index, Node *node,
                                int32_t kind) {
  if (!EnterSearch()) return -1;
  struct Leave {
    SUsageMatcher *self;
    ~Leave() { self->LeaveSearch(); }
  } leave{this};
  if (node->kind == nodeChoice) {
    int64_t best = -1;
    for (uint32_t k = 0; k < node->children.GetLength(); ++k) {
      Node *alternative = node->children[k];
      if (alternative == nullptr) continue;
      const int64_t found = FindNext(parser, alternative, 0, kind);
      if (found >= 0 && (best < 0 || found < best)) best = found;
    }
    return best >= 0 && static_cast<uint64_t>(best) < parser.GetLength() ? best : -1;
  }
  if (node->kind == nodeOptional) {
    const int64_t found = FindNext(parser, node, 0, kind);
    if (found >= 0) return found;
    return sequence != nullptr ? FindNext(parser, sequence, index + 1, kind) : -1;
  }
  const uint64_t save = parser.GetPosition();
  int64_t answer = -1;
  for (;;) {
    const uint64_t attempt = parser.GetPosition();
    if (searchBudget_ == 0) break;
    --searchBudget_;
    if (MatchNode(parser, node, nullptr, &SilentSink()) == 0) {
      answer = static_cast<int64_t>(attempt);
      break;
    }
    if (parser.IsEnd()) break;
    if (kind == utWildCardExpression) {
      parser.PassTerm(0);
      parser.PassSpace();
    } else if (kind != utWildCardToken && (node->kind == nodeText || node->kind == nodeCharSet)) {
      parser.SetPosition(attempt + 1);
    } else {
      parser.PassToken();
      parser.PassSpace();
    }
    if (parser.GetPosition() <= attempt) parser.SetPosition(attempt + 1);
  }
  parser.SetPosition(save);
  return answer;
}

}  // namespace SSystem

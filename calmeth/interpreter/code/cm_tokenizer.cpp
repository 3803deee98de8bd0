// The one pass that turns source text into the code tree: literals made at once, comments
// kept for the declarations after them, errors reported and the pass carried on.
#include <cstdint>

#include "base/decimal_real.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_directive.h"
#include "calmeth/interpreter/code/cm_doc_comment.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/string/cm_string.h"
#include "system/string/s_parser_error_interface.h"

namespace Calmeth {

namespace {

// Counts what a run reports so that the caller learns whether the text may run.
class CountingTracer : public SSystem::SParserErrorInterface {
 public:
  explicit CountingTracer(SSystem::SParserErrorInterface *next) : next_(next) {}
  void ReportError(SSystem::SStringParser *parser, const wchar_t *message) override {
    ++errors;
    if (next_ != nullptr) next_->ReportError(parser, message);
  }
  void ReportWarning(SSystem::SStringParser *parser, const wchar_t *message) override {
    if (next_ != nullptr) next_->ReportWarning(parser, message);
  }
  uint64_t errors = 0;

 private:
  SSystem::SParserErrorInterface *next_;
};

constexpr uint32_t kOptionAutoSemicolon = 2;

int32_t HexValue(uint32_t u) {
  if (u >= '0' && u <= '9') return static_cast<int32_t>(u - '0');
  if (u >= 'a' && u <= 'f') return static_cast<int32_t>(u - 'a' + 10);
  if (u >= 'A' && u <= 'F') return static_cast<int32_t>(u - 'A' + 10);
  return -1;
}

bool IsDigit(uint32_t u) { return u >= '0' && u <= '9'; }

// The escapes of string and character literals.
SSystem::SString DecodeLiteral(const char16_t *text, uint64_t length) {
  SSystem::SString out;
  std::u16string units;
  units.reserve(length);
  for (uint64_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c != u'\\' || i + 1 >= length) {
      units.push_back(c);
      continue;
    }
    char16_t e = text[i + 1];
    switch (e) {
      case u'a': units.push_back(7); ++i; continue;
      case u'b': units.push_back(8); ++i; continue;
      case u't': units.push_back(9); ++i; continue;
      case u'n': units.push_back(10); ++i; continue;
      case u'v': units.push_back(11); ++i; continue;
      case u'f': units.push_back(12); ++i; continue;
      case u'r': units.push_back(13); ++i; continue;
      case u'?': case u'\\': case u'"': case u'\'': units.push_back(e); ++i; continue;
      default: break;
    }
    if (e == u'x' || e == u'X') {
      uint32_t code = 0;
      uint64_t j = i + 2;
      while (j < length && HexValue(text[j]) >= 0) code = (code << 4 | HexValue(text[j++])) & 0xFFFF;
      units.push_back(static_cast<char16_t>(code));
      i = j - 1;
    } else if (e >= u'0' && e <= u'7') {
      uint32_t code = 0;
      uint64_t j = i + 1;
      while (j < length && text[j] >= u'0' && text[j] <= u'7') code = (code << 3 | (text[j++] - u'0')) & 0xFFFF;
      units.push_back(static_cast<char16_t>(code));
      i = j - 1;
    } else {
      units.push_back(c);  // both characters stay
    }
  }
  if (!units.empty()) out.AssignUTF16(units.data(), static_cast<int64_t>(units.size()));
  return out;
}

class Tokenizer {
 public:
  Tokenizer(CMScript *script, CMParenthesis *target, CMContext *ctx, uint32_t flags,
            CMSourceParser &parser, SSystem::SParserErrorInterface *tracer)
      : script_(script), target_(target), current_(target), ctx_(ctx), flags_(flags),
        parser_(parser), tracer_(tracer), text_(parser.GetText()), length_(parser.GetLength()) {}

  void Run();

 private:
  uint32_t At(uint64_t i) const { return i < length_ ? text_[i] : 0; }
  void Report(const wchar_t *message) { tracer_->ReportError(&parser_, message); }
  void Append(CMCode *node);
  void AttachPendingTo(CMCode *node);
  void LineComment();
  void BlockComment();
  void StringLiteral(char16_t quote);
  void NumberLiteral();
  void OpenGroup(int32_t bracket);
  void CloseGroup(int32_t bracket);
  void WordOrOperator();

  CMScript *script_;
  CMParenthesis *target_;
  CMParenthesis *current_;
  CMContext *ctx_;
  uint32_t flags_;
  CMSourceParser &parser_;
  SSystem::SParserErrorInterface *tracer_;
  const char16_t *text_;
  uint64_t length_;
  uint32_t depth_ = 0;  // groups opened below the target
  bool lineStart_ = true;
  bool statementStart_ = true;
  bool stopped_ = false;
  SSystem::SString pending_;
};

void Tokenizer::AttachPendingTo(CMCode *node) {
  if (!pending_.IsEmpty() && node != nullptr) node->SetDocumentation(script_->AddComment(pending_));
  pending_.SetNull();
}

void Tokenizer::Append(CMCode *node) {
  if (lineStart_ && node->GetKind() != CMCode::kindOperator && (ctx_->GetOptions() & kOptionAutoSemicolon) != 0) {
    CMCode *last = current_->GetLastChild();
    if (last != nullptr && last->GetKind() != CMCode::kindOperator) {
      current_->AppendChild(new CMCodeOperator(kOperatorSemicolon, parser_.GetPosition()));
      statementStart_ = false;
    }
  }
  AttachPendingTo(node);
  current_->AppendChild(node);
  lineStart_ = false;
}

void Tokenizer::LineComment() {
  uint64_t pos = parser_.GetPosition();
  while (At(pos) == '/') ++pos;
  if (At(pos) == ' ') ++pos;
  uint64_t start = pos;
  while (pos < length_ && text_[pos] != '\n') ++pos;
  if (pos < length_) ++pos;  // the line break belongs to the text
  pending_.AppendUTF16(text_ + start, static_cast<uint32_t>(pos - start));
  parser_.SetPosition(pos);
  if (!lineStart_) AttachPendingTo(current_->GetLastChild());
  lineStart_ = true;
}

void Tokenizer::BlockComment() {
  uint64_t pos = parser_.GetPosition() + 2;
  while (At(pos) == '*' && At(pos + 1) != '/') ++pos;
  uint64_t start = pos;
  while (pos + 1 < length_ && !(text_[pos] == '*' && text_[pos + 1] == '/')) ++pos;
  if (pos + 1 >= length_) {
    parser_.SetPosition(length_);
    Report(L"/* が */ で閉じられていません");
    stopped_ = true;
    return;
  }
  uint64_t end = pos;
  while (end > start && text_[end - 1] == '*') --end;
  if (end > start) pending_.AppendUTF16(text_ + start, static_cast<uint32_t>(end - start));
  parser_.SetPosition(pos + 2);
  if (!lineStart_) AttachPendingTo(current_->GetLastChild());
}

void Tokenizer::StringLiteral(char16_t quote) {
  uint64_t start = parser_.GetPosition() + 1;
  uint64_t pos = start;
  while (pos < length_ && text_[pos] != quote) pos += text_[pos] == '\\' ? 2 : 1;
  uint64_t end = pos < length_ ? pos : length_;
  parser_.SetPosition(pos < length_ ? pos + 1 : length_);
  if (pos >= length_) Report(quote == '"' ? L"二重引用符が閉じられていません" : L"引用符が閉じられていません");
  SSystem::SString decoded = DecodeLiteral(text_ + start, end - start);
  CMObject *value;
  if (quote == '"') {
    value = ctx_->NewString(nullptr);
    if (auto *str = BSLCast<CMString>(value)) str->GetText() = decoded;
  } else {
    uint64_t bits = 0;
    for (uint32_t i = 0; i < decoded.GetLength(); ++i) bits = bits << 16 | decoded.GetText()[i];
    value = ctx_->NewInteger(static_cast<int64_t>(bits), 7);
  }
  Append(new CMCodeLiteral(value, parser_.GetPosition()));
}

void Tokenizer::NumberLiteral() {
  uint64_t pos = parser_.GetPosition();
  CMObject *value;
  if (At(pos) == '0' && (At(pos + 1) == 'x' || At(pos + 1) == 'X')) {
    pos += 2;
    uint64_t bits = 0;
    while (HexValue(At(pos)) >= 0) bits = bits * 16 + static_cast<uint64_t>(HexValue(At(pos++)));
    value = ctx_->NewInteger(static_cast<int64_t>(bits), 7);
  } else {
    bool real = false;
    bool highDigit = false;
    bool dot = false;
    for (uint64_t i = pos; i < length_; ++i) {
      uint32_t u = text_[i];
      if (u == '.') {
        if (dot) break;
        dot = true;
        real = true;
      } else if (HexValue(u) >= 0) {
        if (u == 'e' || u == 'E') real = true;
        if (HexValue(u) >= 8) highDigit = true;
      } else {
        break;
      }
    }
    if (real) {
      DecimalDigits digits;
      while (IsDigit(At(pos))) digits.Add(At(pos++), false);
      if (At(pos) == '.') {
        ++pos;
        while (IsDigit(At(pos))) digits.Add(At(pos++), true);
      }
      int32_t exponent = 0;
      if (At(pos) == 'e' || At(pos) == 'E') {
        uint64_t e = pos + 1;
        bool negative = false;
        if (At(e) == '+' || At(e) == '-') negative = At(e++) == '-';
        if (IsDigit(At(e))) {
          while (IsDigit(At(e))) {
            if (exponent < 100000) exponent = exponent * 10 + static_cast<int32_t>(At(e) - '0');
            ++e;
          }
          if (negative) exponent = -exponent;
          pos = e;
        }
      }
      value = ctx_->NewNumber(digits.Value(exponent));
    } else {
      uint32_t radix = At(pos) == '0' && !highDigit ? 8 : 10;
      uint64_t bits = 0;
      while (IsDigit(At(pos)) && At(pos) - '0' < radix) bits = bits * radix + (At(pos++) - '0');
      value = ctx_->NewInteger(static_cast<int64_t>(bits), 7);
    }
  }
  parser_.SetPosition(pos);
  Append(new CMCodeLiteral(value, pos));
}

void Tokenizer::OpenGroup(int32_t bracket) {
  uint64_t pos = parser_.GetPosition();
  if (depth_ >= CMScript::kMaxGroupDepth) {
    Report(L"括弧の入れ子が深すぎます");
    stopped_ = true;
    return;
  }
  auto *group = new CMParenthesis(current_, bracket, pos);
  current_->AppendChild(group);
  current_ = group;
  ++depth_;
  parser_.SetPosition(pos + 1);
  if (bracket == CMParenthesis::kCurly) statementStart_ = true;
}

void Tokenizer::CloseGroup(int32_t bracket) {
  parser_.SetPosition(parser_.GetPosition() + 1);
  if (current_ != target_ && current_->GetBracketKind() == bracket) {
    current_ = current_->GetParent();
    --depth_;
    return;
  }
  static const wchar_t *const kMessages[] = {L"')' が '(' に対応していません",
                                             L"']' が '[' に対応していません",
                                             L"'}' が '{' に対応していません"};
  Report(kMessages[bracket]);
  // Close every group inside the nearest one of this kind, never leaving the target.
  uint32_t closed = 1;
  for (CMParenthesis *group = current_ == target_ ? nullptr : current_->GetParent();
       group != nullptr && group != target_; group = group->GetParent(), ++closed) {
    if (group->GetBracketKind() == bracket) {
      current_ = group->GetParent();
      depth_ -= closed + 1;
      return;
    }
  }
}

void Tokenizer::WordOrOperator() {
  uint64_t here = parser_.GetPosition();
  if (statementStart_ && script_->GetLineMarkers()) {
    current_->AppendChild(new CMCodeControl(kLineMarkerCode, here));
  }
  parser_.PassSpace();
  uint64_t start = parser_.GetPosition();
  parser_.PassToken();
  uint64_t end = parser_.GetPosition();
  if (end == start) return;  // only white space was left
  const char16_t *token = text_ + start;
  uint32_t length = static_cast<uint32_t>(end - start);
  CMCode *node;
  int32_t code = FindReservedWord(token, length);
  if (code >= 0) {
    node = new CMCodeControl(static_cast<uint32_t>(code), start);
    statementStart_ = false;
  } else if ((code = FindOperator(token, length)) >= 0) {
    node = new CMCodeOperator(static_cast<uint32_t>(code), start);
    statementStart_ = code == static_cast<int32_t>(kOperatorSemicolon);
  } else {
    SSystem::SString name;
    name.AssignUTF16(token, length);
    // Names the tokenizing context already knows are bound now, as copies.
    CMObject *known = ctx_->FindSymbol(name.GetWideCharArray());
    if (known != nullptr) {
      node = new CMCodeLiteral(known->CloneDeep(ctx_), start);
      ctx_->ReleaseObject(known);
    } else {
      node = new CMCodeSymbol(name, start);
    }
    statementStart_ = false;
  }
  Append(node);
}

void Tokenizer::Run() {
  const bool comments = (flags_ & CMScript::kNoComments) == 0;
  const bool directives = (flags_ & CMScript::kNoDirectives) == 0;
  while (!stopped_ && parser_.GetPosition() < length_) {
    uint64_t pos = parser_.GetPosition();
    uint32_t c = text_[pos];
    if (comments && c == '/' && (At(pos + 1) == '/' || At(pos + 1) == '*')) {
      if (At(pos + 1) == '/') {
        LineComment();
      } else {
        BlockComment();
      }
      continue;
    }
    if (c <= 0x20) {
      if (c == '\n') lineStart_ = true;
      parser_.SetPosition(pos + 1);
      continue;
    }
    if (directives && lineStart_ && c == '#') {
      pending_.SetNull();
      ProcessDirective(script_, current_, ctx_, flags_, parser_, tracer_);
      lineStart_ = true;
      continue;
    }
    if (directives && !script_->IsTextActive()) {
      while (pos < length_ && text_[pos] != '\n') ++pos;
      parser_.SetPosition(pos < length_ ? pos + 1 : length_);
      lineStart_ = true;
      continue;
    }
    switch (c) {
      case '"': StringLiteral(u'"'); break;
      case '\'': StringLiteral(u'\''); break;
      case '(': OpenGroup(CMParenthesis::kRound); break;
      case '[': OpenGroup(CMParenthesis::kSquare); break;
      case '{': OpenGroup(CMParenthesis::kCurly); break;
      case ')': CloseGroup(CMParenthesis::kRound); break;
      case ']': CloseGroup(CMParenthesis::kSquare); break;
      case '}': CloseGroup(CMParenthesis::kCurly); break;
      default:
        if (IsDigit(c)) {
          NumberLiteral();
        } else {
          WordOrOperator();
        }
    }
  }
  if (current_ != target_) Report(L"括弧が閉じられていません");
}


}  // namespace

int32_t CMScript::Tokenize(CMParenthesis *group, CMContext *ctx, uint32_t flags, CMSourceParser &parser,
                           SSystem::SParserErrorInterface *tracer) {
  CountingTracer counter(tracer);
  if (importDepth_ == 0) importCount_ = 0;
  Tokenizer(this, group != nullptr ? group : this, ctx, flags, parser, &counter).Run();
  return counter.errors != 0 ? 1 : 0;
}

}  // namespace Calmeth

/*
 * Carries out one preprocessor line of a tokenizer run. ProcessDirective cuts the line into a name
 * and a text with its continuation lines joined, and a Directive made for that one line looks the
 * name up and runs its handler. The handlers read the joined text with a cursor of their own, so
 * DirectiveTracer translates each reported position back into the script's text. What must outlast
 * the line is kept elsewhere: conditional records on the script's stack, defined values in a scope
 * of the context, imported code as a nested script in the group.
 */
#include "calmeth/interpreter/code/cm_directive.h"

#include <memory>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "system/file/s_file_interface.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/text_encoding.h"

namespace Calmeth {

namespace {

// Where a run of the directive's text was read from in the script's own text.
struct TextPiece {
  uint64_t textStart;
  uint64_t sourceStart;
  uint64_t length;
};

// The rest of the directive's line, continuation lines joined by one space; pieces records
// where each line's part of it came from.
SSystem::SString CollectText(CMSourceParser &parser, std::vector<TextPiece> &pieces) {
  SSystem::SString text;
  for (;;) {
    if (parser.IsEnd()) break;
    const uint64_t lineStart = parser.GetPosition();
    SSystem::SString line;
    parser.ReadLine(line);
    const char16_t *units = line.GetText();
    uint32_t length = line.GetLength();
    while (length > 0 && units[length - 1] <= 0x20) --length;
    // A blank line ends the text even when the line before it asked to be continued.
    if (length == 0) break;
    // Trailing blanks are cut by now, so a backslash followed by spaces still continues the line.
    const bool continued = units[length - 1] == u'\\';
    const uint32_t kept = continued ? length - 1 : length;
    // If the first line keeps 6 units and the second 1, the pieces start at 0 and 7 in the text:
    // unit 6 is the joining space, which belongs to neither piece.
    pieces.push_back({text.GetLength(), lineStart, kept});
    if (kept > 0) text.AppendUTF16(units, kept);
    if (!continued) break;
    text += L" ";
  }
  return text;
}

// Reports about the directive's text, made with a cursor over that text alone, at their
// places in the script's text: its file, line and column. A report at the text's start is
// about the directive as a whole and points at its "#".
class DirectiveTracer : public SSystem::SParserErrorInterface {
 public:
  DirectiveTracer(SSystem::SParserErrorInterface *tracer, CMSourceParser &source, uint64_t hash,
                  std::vector<TextPiece> pieces)
      : tracer_(tracer), source_(source), hash_(hash), pieces_(std::move(pieces)) {}

  void ReportError(SSystem::SStringParser *parser, const wchar_t *message) override {
    Forward(parser, message, &SSystem::SParserErrorInterface::ReportError);
  }
  void ReportWarning(SSystem::SStringParser *parser, const wchar_t *message) override {
    Forward(parser, message, &SSystem::SParserErrorInterface::ReportWarning);
  }

 private:
  using Report = void (SSystem::SParserErrorInterface::*)(SSystem::SStringParser *, const wchar_t *);

  // Relies on the pieces being in ascending text order. With pieces at 0 (length 6) and 7 (length
  // 1), position 7 fails 7 <= 6 and maps to the start of the second line's part. Position 6, the
  // joining space, maps to the place of the first line's backslash. Positions beyond the last
  // piece are held at its end.
  uint64_t SourceIndexOf(uint64_t at) const {
    if (at == 0 || pieces_.empty()) return hash_;
    for (const TextPiece &piece : pieces_) {
      if (at <= piece.textStart + piece.length) return piece.sourceStart + (at - piece.textStart);
    }
    return pieces_.back().sourceStart + pieces_.back().length;
  }

  void Forward(SSystem::SStringParser *parser, const wchar_t *message, Report report) {
    if (tracer_ == nullptr) return;
    // The receiver takes file, line and column from the cursor it is given, so the script's own
    // cursor is moved to the place for the call and then put back; otherwise tokenizing would
    // resume at the wrong position.
    const uint64_t kept = source_.GetPosition();
    source_.SetPosition(SourceIndexOf(parser != nullptr ? parser->GetPosition() : 0));
    (tracer_->*report)(&source_, message);
    source_.SetPosition(kept);
  }

  SSystem::SParserErrorInterface *tracer_;
  CMSourceParser &source_;
  uint64_t hash_;
  std::vector<TextPiece> pieces_;
};

// Lives for a single directive. The handlers share parser_, so each one starts where the name
// lookup left it, at the start of the text, and reports land wherever the cursor stands at that
// moment.
class Directive {
 public:
  // tracer takes the reports about the directive's text; fileTracer those of an imported file.
  Directive(CMScript *script, CMParenthesis *group, CMContext *ctx, uint32_t flags,
            SSystem::SParserErrorInterface *tracer, SSystem::SParserErrorInterface *fileTracer,
            const SSystem::SString &text, const wchar_t *sourcePath)
      : script_(script), group_(group), ctx_(ctx), flags_(flags), tracer_(tracer), fileTracer_(fileTracer),
        text_(text) {
    parser_.SetSourcePath(sourcePath);
  }

  void Run(const SSystem::SString &name);

 private:
  void Report(const wchar_t *message) { tracer_->ReportError(&parser_, message); }
  // An expression that yields no value counts as false, so a failed condition leaves its branch
  // off.
  bool Evaluates() {
    CMObject *value = ctx_->EvaluateSourceExpression(parser_, tracer_);
    bool on = value != nullptr && value->GetBoolean();
    ctx_->ReleaseObject(value);
    return on;
  }
  // Moves the cursor past the blanks, so a report made after a false answer points at the first
  // surplus character.
  bool RestIsSpace() {
    parser_.PassSpace();
    return parser_.IsEnd();
  }
  void If();
  void Elif();
  void Else();
  void Endif();
  void Define();
  void Import();

  CMScript *script_;
  CMParenthesis *group_;
  CMContext *ctx_;
  uint32_t flags_;
  SSystem::SParserErrorInterface *tracer_;
  SSystem::SParserErrorInterface *fileTracer_;
  // Must stay declared before parser_, whose initializer uses it: members are constructed in
  // declaration order.
  SSystem::SString text_;
  CMSourceParser parser_{text_};
};

void Directive::Run(const SSystem::SString &name) {
  struct {
    const wchar_t *name;
    void (Directive::*act)();
  } static const kTable[] = {{L"if", &Directive::If},         {L"elif", &Directive::Elif},
                             {L"elseif", &Directive::Elif},   {L"else", &Directive::Else},
                             {L"endif", &Directive::Endif},   {L"define", &Directive::Define},
                             {L"import", &Directive::Import}, {L"importlib", nullptr}};
  // Names must match exactly. A row without a handler, as for "importlib", is accepted silently,
  // while a name not in the table is reported.
  for (const auto &row : kTable) {
    if (name.Compare(row.name) == 0) {
      if (row.act != nullptr) (this->*row.act)();
      return;
    }
  }
  Report(L"不正なディレクティブです");
}

void Directive::If() {
  // Inside inactive text the condition is not evaluated, so it can neither raise errors nor have
  // effects there. A record is pushed all the same, because the matching #endif will pop one.
  uint32_t state = script_->IsTextActive() && Evaluates() ? 2 : 0;
  script_->GetConditionals().push_back({0, state});
}

void Directive::Elif() {
  auto &stack = script_->GetConditionals();
  if (stack.empty()) {
    Report(L"#elseif に対応する #if がみつかりません");
    return;
  }
  // The record is taken off the stack first so that IsTextActive answers for the enclosing
  // conditionals alone. Every path from here on must push it back.
  CMScript::SConditional record = stack.back();
  stack.pop_back();
  if (record.phase == 2) {
    Report(L"#elseif に対応する #if がみつかりません");
  } else if (script_->IsTextActive()) {
    // A condition is evaluated only while no earlier branch was taken. For #if 0, #elif 1, #elif 1
    // the state goes 0, 2, 1: the third condition is not evaluated and its branch stays off.
    if (record.state == 0) {
      record.state = Evaluates() ? 2 : 0;
    } else if (record.state == 2) {
      record.state = 1;
    }
  }
  // Phase 2 is kept, so another #elif after the #else is reported as well.
  record.phase = record.phase == 2 ? 2 : 1;
  stack.push_back(record);
}

void Directive::Else() {
  auto &stack = script_->GetConditionals();
  if (stack.empty()) {
    Report(L"#else に対応する #if がみつかりません");
    return;
  }
  CMScript::SConditional record = stack.back();
  stack.pop_back();
  if (record.phase == 2) {
    Report(L"#else に対応する #if がみつかりません");
  } else {
    // Needs no look at the enclosing conditionals: state 2 inside inactive text activates nothing,
    // as IsTextActive requires every record to be 2.
    record.state = record.state == 0 ? 2 : 1;
    record.phase = 2;
    if (!RestIsSpace()) Report(L"構文エラーです");
  }
  stack.push_back(record);
}

void Directive::Endif() {
  auto &stack = script_->GetConditionals();
  if (stack.empty()) {
    Report(L"#endif に対応する #if がみつかりません");
    return;
  }
  stack.pop_back();
  if (!RestIsSpace()) Report(L"構文エラーです");
}

// For the text " A 1 + 2" the token "A" becomes the name and the expression is evaluated from the
// cursor behind it, giving the value to store.
void Directive::Define() {
  parser_.PassSpace();
  if (parser_.IsEnd()) {
    Report(L"マクロ変数名が不正です");
    return;
  }
  const uint64_t start = parser_.GetPosition();
  const int32_t sort = parser_.PassToken();
  if (sort != CMSourceParser::tokenNormal) {
    Report(L"マクロ変数名が不正です");
    return;
  }
  SSystem::SString name = parser_.GetSubString(start, static_cast<int64_t>(parser_.GetPosition() - start));
  CMObject *value = ctx_->EvaluateSourceExpression(parser_, tracer_);
  if (value != nullptr) {
    const uint32_t scopes = ctx_->GetScopeCount();
    if (scopes == 0) {
      // An exception that is already pending is kept and not replaced by this one.
      if (ctx_->GetPendingException() == nullptr) {
        ctx_->ThrowException(L"名前空間が存在しない為、変数を作成できません", nullptr);
      }
      ctx_->ReleaseObject(value);
    } else {
      // The value goes to the scope with the highest index. What is released afterwards is the
      // result of DefineMember, not value itself.
      CMObject *scope = ctx_->GetScopeAt(scopes - 1)->scope;
      ctx_->ReleaseObject(scope->DefineMember(ctx_, name.GetWideCharArray(), value));
    }
  }
  // Covers exceptions left by the evaluation as well as those raised while defining, so it stands
  // outside the value check.
  if (ctx_->GetPendingException() != nullptr) ctx_->ReportPendingException(tracer_);
}

void Directive::Import() {
  parser_.PassSpace();
  const uint32_t open = parser_.CurrentChar();
  // A quote closes with the same quote and "<" with ">"; any other character gives 0, a syntax
  // error.
  const uint32_t close = open == '"' || open == '\'' ? open : open == '<' ? '>' : 0;
  if (close == 0) {
    Report(L"構文エラーです");
    return;
  }
  const char16_t *units = parser_.GetText();
  const uint64_t start = parser_.GetPosition() + 1;
  uint64_t end = start;
  while (end < parser_.GetLength() && units[end] != close) ++end;
  if (end >= parser_.GetLength()) {
    Report(L"構文エラーです");
    return;
  }
  SSystem::SString name = parser_.GetSubString(start, static_cast<int64_t>(end - start));
  // From here on reports point behind the name; the unclosed-name report above still points at its
  // opening mark.
  parser_.SetPosition(end + 1);
  std::unique_ptr<SSystem::SFileInterface> file(ctx_->GetMachine()->OpenSourceFile(name.GetWideCharArray()));
  if (file == nullptr) {
    SSystem::SString message(L"'");
    message += name;
    message += L"' を開けません";
    Report(message.GetWideCharArray());
    return;
  }
  // An encoding name may follow after a comma; without one, -1 is passed on, as LoadSourceFile
  // does for a main file.
  int32_t encoding = -1;
  parser_.PassSpace();
  if (parser_.CurrentChar() == ',') {
    parser_.SetPosition(parser_.GetPosition() + 1);
    parser_.PassSpace();
    SSystem::SString word = parser_.GetWord();
    encoding = SSystem::GetEncodingFromName(word.GetWideCharArray());
  }
  // Surplus text is reported, but the import still goes ahead.
  if (!RestIsSpace()) Report(L"構文エラーです");
  CMSourceParser source;
  if (source.LoadTextStream(file.get(), encoding) != 0) {
    Report(L"ファイルを読み込めませんでした");
    return;
  }
  source.SetSourcePath(name.GetWideCharArray());
  // Asked before the nested script is created, so a refused import adds no node to the group. Once
  // it answers true, LeaveImport must follow.
  if (!script_->EnterImport()) {
    Report(L"インポートの入れ子が深すぎます");
    return;
  }
  auto *nested = new CMScript(group_);
  nested->SetSourceName(name);
  group_->AppendChild(nested);
  // The run belongs to script_, with nested only as the target group, so the import limits are
  // counted on one script however deep the files nest. It gets fileTracer_ because positions in
  // the imported file have nothing to do with this directive's pieces.
  script_->Tokenize(nested, ctx_, flags_, source, fileTracer_);
  script_->LeaveImport();
}

}  // namespace

void ProcessDirective(CMScript *script, CMParenthesis *group, CMContext *ctx, uint32_t flags,
                      CMSourceParser &parser, SSystem::SParserErrorInterface *tracer) {
  const uint64_t hash = parser.GetPosition();
  parser.SetPosition(hash + 1);
  SSystem::SString name;
  parser.ReadToken(name);
  std::vector<TextPiece> pieces;
  // Reads to the end of the directive before anything runs, so the script's cursor is already
  // behind it whatever the handler does.
  SSystem::SString text = CollectText(parser, pieces);
  DirectiveTracer placed(tracer, parser, hash, std::move(pieces));
  Directive(script, group, ctx, flags, &placed, tracer, text, parser.GetSourcePath()).Run(name);
}

}  // namespace Calmeth

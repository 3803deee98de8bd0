/*
 * Gives a script its entry points for reading source from a file, a string or a cursor, all of
 * which end in Tokenize with the script itself as the target group. It also keeps what a run's
 * directives and nodes lean on: the conditional records, the import counters and the comment
 * records.
 */
#include "calmeth/interpreter/code/cm_script.h"

#include "calmeth/interpreter/code/cm_doc_comment.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "system/string/s_parser_error_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMScript, "Calmeth::CMScript", CMParenthesis)

CMScript::CMScript(CMParenthesis *parent) : CMParenthesis(parent, kScript, 0) {}

// Defined here because destroying comments_ needs the complete CMDocComment, which the header only
// declares.
CMScript::~CMScript() = default;

// Each record is allocated separately, so the returned pointer stays valid when the vector grows.
CMDocComment *CMScript::AddComment(const SSystem::SString &text) {
  comments_.push_back(std::make_unique<CMDocComment>(text));
  return comments_.back().get();
}

// With no open conditional the text is active. An inner record at 2 does not help if an outer one
// is 0 or 1.
bool CMScript::IsTextActive() const {
  for (const SConditional &record : conditionals_) {
    if (record.state != 2) return false;
  }
  return true;
}

bool CMScript::EnterImport() {
  // A refusal changes neither counter, so it must not be paired with LeaveImport, which lowers the
  // depth but not the count.
  if (importDepth_ >= kMaxImportDepth || importCount_ >= kMaxImports) return false;
  ++importDepth_;
  ++importCount_;
  return true;
}

int32_t CMScript::LoadSourceFile(CMContext *ctx, const wchar_t *path,
                                 SSystem::SParserErrorInterface *tracer) {
  CMSourceParser parser;
  if (path == nullptr || parser.LoadTextFile(path, -1) != 0) {
    if (tracer != nullptr) tracer->ReportError(&parser, L"ソースファイルを読み込めませんでした");
    return 1;
  }
  int32_t result = Tokenize(this, ctx, 0, parser, tracer);
  // Text and name are stored even when tokenizing answered 1; a file that could not be read
  // returns earlier and leaves both as they were.
  sourceText_ = parser.GetOwnString();
  sourceName_ = SSystem::SString(path);
  return result;
}

int32_t CMScript::ParseSource(CMContext *ctx, CMSourceParser &parser,
                              SSystem::SParserErrorInterface *tracer) {
  int32_t result = Tokenize(this, ctx, 0, parser, tracer);
  sourceText_ = parser.GetOwnString();
  return result;
}

int32_t CMScript::ParseString(CMContext *ctx, const SSystem::SString &text,
                              SSystem::SParserErrorInterface *tracer) {
  CMSourceParser parser;
  parser.AttachText(text.GetText(), text.GetLength());
  return ParseSource(ctx, parser, tracer);
}

int32_t CMScript::ParseText(CMContext *ctx, const wchar_t *text,
                            SSystem::SParserErrorInterface *tracer) {
  // A null text is parsed as an empty one.
  CMSourceParser parser(text != nullptr ? text : L"");
  return ParseSource(ctx, parser, tracer);
}

}  // namespace Calmeth

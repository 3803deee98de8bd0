#include "sorvath/compiler/l_compiler.h"

#include <string_view>
#include <utility>
#include <vector>

#include "sorvath/compiler/message_table.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/compiler/reserved_words.h"
#include "sorvath/objects/l_generic_type_def.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"

namespace Sorvath {

thread_local LCompiler *LCompiler::t_pCurrent = nullptr;

namespace {

// Looked up by each token: rows bucketed by their first character, so a lookup compares the
// few rows that can match and makes no string. Rows keep the table's order (the first wins).
class FirstCharIndex {
 public:
  void Add(const char32_t *text, int32_t value) {
    if (text == nullptr || *text == 0) return;
    std::vector<Entry> &bucket = text[0] < 128 ? m_buckets[text[0]] : m_other;
    bucket.push_back({std::u32string_view(text), value});
  }
  int32_t Find(const char32_t *text) const {
    if (text == nullptr) return -1;
    return Find(std::u32string_view(text));
  }
  int32_t Find(std::u32string_view wanted) const {
    if (wanted.empty()) return -1;
    const std::vector<Entry> &bucket = wanted[0] < 128 ? m_buckets[wanted[0]] : m_other;
    if (bucket.empty()) return -1;
    for (const Entry &entry : bucket) {
      if (entry.text == wanted) return entry.value;
    }
    return -1;
  }

 private:
  struct Entry {
    std::u32string_view text;
    int32_t value;
  };
  std::vector<Entry> m_buckets[128];
  std::vector<Entry> m_other;
};

// Inlined into each lookup: the guard of the static is all that is left of the call.
[[gnu::always_inline]] inline const FirstCharIndex &ReservedWordIndex() {
  static const FirstCharIndex index = [] {
    FirstCharIndex made;
    for (const ReservedWordDesc &row : s_ReservedWords) made.Add(row.word, static_cast<int32_t>(row.id));
    return made;
  }();
  return index;
}

[[gnu::always_inline]] inline const FirstCharIndex &OperatorIndex() {
  static const FirstCharIndex index = [] {
    FirstCharIndex made;
    for (const OperatorDesc &row : s_OperatorTable) made.Add(row.symbol, static_cast<int32_t>(row.index));
    return made;
  }();
  return index;
}

}  // namespace

LCompiler::LCompiler(LVirtualMachine *vm, LStringParser *source) : m_pVM(vm), m_pSource(source) {
  // The type reader below reports and evaluates lengths through these: a compiler made by any
  // host has them, not only the runner's. Hooks someone installed already stay.
  InstallMissingCompilerHooks();
}

LCompiler::~LCompiler() {
  if (t_pCurrent == this) t_pCurrent = nullptr;
}

void LCompiler::OnError(uint32_t code, const char32_t *text0, const char32_t *text1) {
  if (m_nPendingError != 0) return;
  // Past the ceiling the errors are only counted: a text of stray characters would otherwise
  // write one line for each of them.
  if (m_nErrorCount < kMaxReportedErrors) OnOutput(FormatDiagnostic(U"error", code, text0, text1));
  ++m_nErrorCount;
  // Code 0 would read as "none pending"; any error stops the statement.
  m_nPendingError = code != 0 ? code : ~0u;
}

void LCompiler::OnWarning(uint32_t code, int level, const char32_t *text0, const char32_t *text1) {
  if (m_nPendingError != 0 || level > m_nWarningLevel) return;
  if (m_nErrorCount >= kMaxReportedErrors) return;
  OnOutput(FormatDiagnostic(U"warning", code, text0, text1));
  ++m_nWarningCount;
}

LString LCompiler::MakeSourceLocation() {
  if (m_pSource == nullptr) return LString();
  LString location = m_pSource->GetFileName();
  // A text without a file (an expression or statements for the instant evaluator) tells its
  // place only past its first line and before its end: a one-line text starts with the kind.
  const bool unnamed = location.IsEmpty();
  const std::u32string &text = m_pSource->Text();
  if (unnamed && text.empty()) return location;
  const uint64_t position = std::min<uint64_t>(m_pSource->m_index, text.size());
  // The place of the last diagnostic is where counting goes on from: the next one is seldom
  // far from it, so a text full of errors is not walked from its start for each of them.
  LineIndex &at = m_lineIndex;
  if (at.text != text.data() || at.size != text.size() || position < at.lineStart) {
    at = LineIndex{text.data(), text.size(), 0, 1, 0};
  }
  if (position >= at.position) {
    for (uint64_t i = at.position; i < position; ++i) {
      if (text[i] == U'\n') {
        ++at.line;
        at.lineStart = i + 1;
      }
    }
  }
  // Back within the same line, the line and its start stay.
  at.position = position;
  if (unnamed && (position == text.size() || at.lineStart == 0)) return location;
  std::u32string tail = U"(" + LString::IntegerOf(static_cast<int64_t>(at.line), 0, 10).Text() + U":" +
                        LString::IntegerOf(static_cast<int64_t>(position - at.lineStart), 0, 10).Text() +
                        U")";
  location.Append(LString(tail.c_str()));
  return location;
}

void LCompiler::ReportSuppressedErrors() {
  if (m_nErrorCount <= kMaxReportedErrors) return;
  const uint64_t more = m_nErrorCount - kMaxReportedErrors;
  LString line = m_pSource != nullptr ? m_pSource->GetFileName() : LString();
  if (line.GetLength() != 0) line.Append(LString(U":"));
  const std::u32string count = LString::IntegerOf(static_cast<int64_t>(more), 0, 10).Text();
  line.Append(LString((U"error: " + count + U" more errors not shown\n").c_str()));
  OnOutput(line);
}

void LCompiler::OnOutput(const LString &) {}

LString LCompiler::FormatDiagnostic(const char32_t *kind, uint32_t code, const char32_t *text0,
                                    const char32_t *text1) {
  LString line = MakeSourceLocation();
  if (line.GetLength() != 0) line.Append(LString(U":"));
  line.Append(FormatErrorMessage(kind, code, text0, text1));
  line.Append(LString(U"\n"));
  return line;
}

LString LCompiler::FormatErrorMessage(const char32_t *kind, uint32_t code, const char32_t *text0,
                                      const char32_t *text1) {
  std::u32string result;
  if (kind != nullptr) {
    result += kind;
    result += U": ";
  }
  const std::u32string_view format = MessageText(code);
  const LString first(text0 != nullptr ? text0 : U"");
  const LString second(text1 != nullptr ? text1 : U"");
  std::u32string text = LString::Format(MessageText(code), {first, second}).Text();
  if (first.GetLength() != 0 && format.find(U"%(0)") == std::u32string_view::npos) {
    result += U"'" + first.Text() + U"' : ";
  }
  if (second.GetLength() != 0 && format.find(U"%(1)") == std::u32string_view::npos) {
    text += U" (" + second.Text() + U")";
  }
  result += text;
  return LString(result.c_str());
}

void LCompiler::ReportError(uint32_t code, const char32_t *text0, const char32_t *text1) {
  // One statement reports one error, also when the report comes from a reader the parser
  // called: the first one stands.
  if (LCompiler *compiler = t_pCurrent) {
    compiler->OnError(code, text0, text1);
    return;
  }
  // Without a context too the message is dropped: the context's own report would come back here.
  const LString message = FormatErrorMessage(U"error", code, text0, text1);
  ThrowExceptionInCurrent(message.c_str(), nullptr);
}

void LCompiler::ReportWarning(int level, uint32_t code, const char32_t *text0,
                              const char32_t *text1) {
  if (LCompiler *compiler = t_pCurrent) compiler->OnWarning(code, level, text0, text1);
}

int32_t LCompiler::FindOperatorIndex(const char32_t *symbol) const {
  return OperatorIndex().Find(symbol);
}

int32_t LCompiler::FindOperatorIndex(std::u32string_view symbol) const {
  return OperatorIndex().Find(symbol);
}

int32_t LCompiler::FindReservedWordIndex(std::u32string_view word) const {
  return ReservedWordIndex().Find(word);
}

int32_t LCompiler::FindReservedWordIndex(const char32_t *word) const {
  return ReservedWordIndex().Find(word);
}

namespace {

template <typename Fn>
void InstallIfMissing(std::atomic<Fn> &hook, Fn fn) {
  Fn none = nullptr;
  hook.compare_exchange_strong(none, fn, std::memory_order_acq_rel);
}

}  // namespace

void LCompiler::InstallMissingCompilerHooks() {
  InstallIfMissing<ReportErrorFn>(g_pfnReportError, [](int code, const char32_t *text0, const char32_t *text1) {
    LCompiler::ReportError(static_cast<uint32_t>(code), text0, text1);
  });
  InstallIfMissing<ReportWarningFn>(g_pfnReportWarning,
                                    [](int level, int code, const char32_t *text0, const char32_t *text1) {
                                      LCompiler::ReportWarning(level, static_cast<uint32_t>(code), text0, text1);
                                    });
  InstallIfMissing<EvaluateIntegerFn>(
      g_pfnEvaluateInteger, [](LStringParser &source, LVirtualMachine *vm, const char32_t *terminators) {
        return LCompiler::EvaluateExpressionAsInteger(source, vm, nullptr, terminators, 1);
      });
}

void InstallCompilerReportHooks() {
  g_pfnReportError = [](int code, const char32_t *text0, const char32_t *text1) {
    LCompiler::ReportError(static_cast<uint32_t>(code), text0, text1);
  };
  g_pfnReportWarning = [](int level, int code, const char32_t *text0, const char32_t *text1) {
    LCompiler::ReportWarning(level, static_cast<uint32_t>(code), text0, text1);
  };
  g_pfnEvaluateInteger = [](LStringParser &source, LVirtualMachine *vm, const char32_t *terminators) {
    return LCompiler::EvaluateExpressionAsInteger(source, vm, nullptr, terminators, 1);
  };
  g_pfnInstantiateGeneric = [](const LGenericTypeDef &def, const std::vector<LType> &args) -> LObject * {
    if (LCompiler::t_pCurrent == nullptr) return nullptr;
    return def.Instantiate(*LCompiler::t_pCurrent, args);
  };
  g_pfnCompileGenericBody = [](LCompiler &compiler, LNamespace *instance, const LGenericTypeDef &def,
                               LStringParser &source, const LNamespaceList &names) {
    compiler.CompileGenericInstance(instance, def, source, names.m_vecNamespaces);
  };
}

}  // namespace Sorvath

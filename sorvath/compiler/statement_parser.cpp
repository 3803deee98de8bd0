/*
 * Reads one statement at a time and hands it to the handler of its leading reserved word, to the
 * label code, or to the declaration and expression parser. ParseStatement calls itself for the
 * statements of a braced block, and handlers call it for their bodies. Names are resolved through
 * a list of namespaces gathered from the open nests, the current class and the caller's own list.
 * The marks of the statement in hand live in members, so a nested statement overwrites those of
 * the one around it. A dispatched statement ends with an empty temporary stack and a record tying
 * its code words to its text.
 */
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/reserved_words.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kLabelTwice = 29;
constexpr uint32_t kBraceNotClosed = 62;
// Counts open braced blocks, not statements: starting from depth 0, 256 blocks may nest and the
// next one inside is refused.
constexpr uint32_t kMaxStatementDepth = 256;
// Positions in the reserved word table, as FindReservedWordIndex returns them. They must follow
// any reordering of that table, or ParseStatement treats the wrong statements as ending the flow.
constexpr int kWordThrow = 29;
constexpr int kWordReturn = 30;

// A namespace keeps its first place in the list when it turns up again. Null is dropped here, so
// callers may pass a failed cast or an absent class unchecked.
void AddUnique(std::vector<LNamespace *> &list, LNamespace *ns) {
  if (ns == nullptr) return;
  for (LNamespace *present : list) {
    if (present == ns) return;
  }
  list.push_back(ns);
}

// The class a with-subject's names come from.
LNamespace *SubjectClass(const LExprValue &subject, LVirtualMachine *vm) {
  const LType &type = subject.m_type;
  if (type.IsPrimitive()) return nullptr;
  if (type.IsPointer()) {
    const LType element = type.GetElementType();
    if (element.m_type == LType::typeStructure) return vm != nullptr ? vm->m_pStructureClass : nullptr;
    return element.IsStructure() ? element.GetClass() : nullptr;
  }
  LClass *cls = type.GetClass();
  return cls != nullptr ? cls : (vm != nullptr ? vm->m_pObjectClass : nullptr);
}

}  // namespace

// The list runs from the innermost nest outwards; within one nest the with-subject's class comes
// before the nest's namespace and its using list. The current class and the caller's names follow
// behind all nests.
void LCompiler::CollectUsingNamespaces(std::vector<LNamespace *> &out,
                                       const std::vector<LNamespace *> *caller) const {
  if (m_spContext) {
    for (const CodeNest *nest = m_spContext->m_spNest.get(); nest != nullptr;
         nest = nest->m_spParent.get()) {
      if (nest->m_nestType == nestWith && nest->m_spSubject) {
        AddUnique(out, SubjectClass(*nest->m_spSubject, m_pVM));
      }
      AddUnique(out, dynamic_cast<LNamespace *>(nest->m_pNamespace.Get()));
      for (LNamespace *ns : nest->m_vecUsing) AddUnique(out, ns);
    }
  }
  AddUnique(out, GetThisClass());
  if (caller != nullptr) {
    for (LNamespace *ns : *caller) AddUnique(out, ns);
  }
}

bool LCompiler::ParseTypeInExpression(LStringParser &source, LType &type, bool reportErrors,
                                      const std::vector<LNamespace *> *extra, bool allowArray) {
  // Leased even when extra is given: otherwise extra is pointed at this list, which must then last
  // until the parse is done.
  ReusedLists<LNamespace *>::Lease namesLease(m_nameLists);
  std::vector<LNamespace *> &names = namesLease.List();
  if (extra == nullptr) {
    CollectUsingNamespaces(names, nullptr);
    extra = &names;
  }
  ReusedLists<LObjPtr>::Lease scopesLease(m_scopeLists);
  std::vector<LObjPtr> &scopes = scopesLease.List();
  for (LNamespace *ns : *extra) scopes.emplace_back(ns);
  return source.ParseTypeExpr(type, reportErrors, m_pVM, &scopes, 0, allowArray, true);
}

void LCompiler::ParseStatement(LStringParser &source, const std::vector<LNamespace *> *extra) {
  if (!source.SkipSpace()) return;
  if (source.CurrentChar() == U';') {
    source.SkipIndex(1);
    return;
  }
  m_nPendingError = 0;
  m_iStatementSource = source.m_index;
  Context *context = m_spContext.get();
  if (context != nullptr && context->m_spCode) context->m_iStatementCode = context->m_spCode->m_code.size();
  // The source is the same for a run of statements: its kind is looked up once, by its serial
  // (an address may be reused by another parser).
  if (source.GetSerial() != m_nCommentSourceSerial) {
    m_nCommentSourceSerial = source.GetSerial();
    m_pCommentSource = dynamic_cast<LSourceFile *>(&source);
  }
  if (m_pCommentSource != nullptr && !m_pCommentSource->m_strComment.IsEmpty()) {
    m_strComment = m_pCommentSource->m_strComment;
  } else if (!m_strComment.IsEmpty()) {
    m_strComment = LString();
  }

  if (context != nullptr && source.CurrentChar() == U'{') {
    // Blocks nest inside one another as far as the text goes: bound it.
    if (m_nStatementDepth >= kMaxStatementDepth) {
      OnError(kTooComplex, nullptr, nullptr);
      source.PassStatement();
      return;
    }
    ++m_nStatementDepth;
    source.SkipIndex(1);
    std::shared_ptr<CodeNest> block = OpenNest(nestBlock);
    while (source.SkipSpace() && source.CurrentChar() != U'}') {
      const uint64_t before = source.m_index;
      ParseStatement(source, extra);
      m_nPendingError = 0;
      // A statement that reads nothing would repeat for ever.
      if (source.m_index == before) source.SkipIndex(1);
    }
    if (source.SkipSpace() && source.CurrentChar() == U'}') {
      source.SkipIndex(1);
    } else {
      OnError(kBraceNotClosed, nullptr, nullptr);
    }
    CloseNest(block);
    --m_nStatementDepth;
    return;
  }

  ReusedLists<LNamespace *>::Lease namesLease(m_nameLists);
  std::vector<LNamespace *> &names = namesLease.List();
  CollectUsingNamespaces(names, extra);
  std::u32string_view token;
  const int kind = source.NextTokenView(token);
  const int32_t word = FindReservedWordIndex(token);
  if (word >= 0 && word < kReservedWordCount) {
    (this->*s_StatementHandlers[word])(source, word, names);
  } else if (kind == LStringParser::tokenWord && source.HasNextToken(U":")) {
    if (!m_spContext) {
      OnError(kNoContext, nullptr, nullptr);
      return;
    }
    // A jump may arrive at a label, so the code behind it counts as reachable even after a return.
    if (m_spContext->m_spNest) m_spContext->m_spNest->m_bFlowEnded = false;
    auto &labels = m_spContext->m_mapLabels;
    const std::u32string label(token);
    if (labels.count(label) != 0) {
      OnError(kLabelTwice, label.c_str(), nullptr);
    } else {
      labels[label].m_spPoint = MakeCodePoint(true);
    }
    return;
  } else {
    // The token read for the dispatch is the start of the declaration or expression, so the
    // position goes back to it.
    source.m_index = m_iStatementSource;
    ParseDeclarationOrExpression(source, names);
  }

  // What the statement left on the stack and nothing holds is freed once, here.
  if (!m_spContext) return;
  context = m_spContext.get();
  FlushFreeStack();
  if (!context->m_vecStack.empty()) OnError(kStackMismatch, nullptr, nullptr);
  if (!context->m_spCode) return;
  const uint64_t words = context->m_spCode->m_code.size();
  const bool emitted = words > context->m_iStatementCode;
  // Return and throw are exempt because their own words end the flow. Another statement that
  // emitted words opens it again.
  if (emitted && word != kWordReturn && word != kWordThrow && context->m_spNest) {
    context->m_spNest->m_bFlowEnded = false;
  }
  // The word range is half-open: 10 words before the statement and 14 after it give 10 to 14. A
  // statement that emitted nothing gets no range.
  if (emitted && source.m_index > m_iStatementSource) {
    if (!context->m_spCode->m_spSource) context->m_spCode->m_spSource = m_spSourceFile;
    context->m_spCode->m_debugRanges.push_back(
        {context->m_iStatementCode, words, m_iStatementSource, source.m_index});
  }
}

// Empties the comment in the source file alone, so the next statement does not pick it up again;
// m_strComment stays as it is.
void LCompiler::SpendSourceComment() {
  if (m_pCommentSource != nullptr) m_pCommentSource->m_strComment = LString();
}

}  // namespace Sorvath

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_package.h"
#include "sorvath/text/l_source_producer.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

#include <mutex>

namespace Sorvath {

using namespace codegen_errors;

// Thread-local pointers given back on every path out of a compile (named: the compile-time
// run, a class with linkage, holds one).
namespace top_level_code {

template <typename T>
class Restore {
 public:
  Restore(T *&slot, T *value) : m_slot(slot), m_saved(slot) { m_slot = value; }
  ~Restore() { m_slot = m_saved; }
  Restore(const Restore &) = delete;
  Restore &operator=(const Restore &) = delete;

 private:
  T *&m_slot;
  T *m_saved;
};

}  // namespace top_level_code

using top_level_code::Restore;

namespace {

constexpr uint32_t kSourceNotFound = 132;

LFunctionObj *MakeFunction(LVirtualMachine &vm, const std::shared_ptr<LPrototype> &prototype,
                           const std::shared_ptr<LCodeBuffer> &code) {
  prototype->m_spCode = code;
  LClass *cls = vm.GetFunctionClassAs(prototype, nullptr);
  return new LFunctionObj(cls != nullptr ? cls : vm.m_pFunctionClass, prototype);
}

}  // namespace

// The context that runs code while a text compiles (constant initialisers, folded calls of
// constant functions such as a string's "+"), current on this thread and stopped with the
// compile; the compile's earlier running context comes back at its end.
class LCompiler::CompileTimeRun {
 public:
  explicit CompileTimeRun(LCompiler &compiler)
      : m_compiler(compiler), m_context(compiler.m_pVM, 256), m_current(LContext::t_pCurrent, &m_context) {
    m_context.m_fnStop = [&compiler] { return compiler.StopRequested(); };
    {
      std::lock_guard<std::mutex> lock(compiler.m_mtxRunning);
      m_pOuter = compiler.m_pRunning;
    }
    compiler.SetRunningContext(&m_context);
  }
  ~CompileTimeRun() { m_compiler.SetRunningContext(m_pOuter); }
  CompileTimeRun(const CompileTimeRun &) = delete;
  CompileTimeRun &operator=(const CompileTimeRun &) = delete;

 private:
  LCompiler &m_compiler;
  LContext m_context;
  Restore<LContext> m_current;
  LContext *m_pOuter = nullptr;
};

std::shared_ptr<LCompiler::Context> LCompiler::BeginTopLevelCode(LNamespace *scope,
                                                                 int32_t nestType) {
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_accMod = LType::modPublic | LType::modConst;
  prototype->m_typeReturn = LType(LType::typeObject);
  auto code = std::make_shared<LCodeBuffer>();
  auto context = CreateFunctionContext(prototype, code, nullptr, nestType);
  if (scope != nullptr) {
    context->m_name = scope->m_name;
    if (context->m_spNest) context->m_spNest->m_pNamespace = LObjPtr(scope);
  }
  return context;
}

void LCompiler::FinishTopLevelCode(const std::shared_ptr<Context> &context) {
  if (!context) return;
  const std::shared_ptr<LPrototype> prototype = context->m_spPrototype;
  const std::shared_ptr<LCodeBuffer> code = context->m_spCode;
  const uint64_t words = code ? code->m_code.size() : 0;
  const uint64_t body = context->m_iBodyCode;
  FinishFunctionContext(context);
  if (words == body || m_pVM == nullptr || !prototype) return;
  if (!m_bRunAfterErrors && m_nErrorCount != 0) return;
  LObjPtr function = LObjPtr::Adopt(MakeFunction(*m_pVM, prototype, code));
  LObjPtr thread = LObjPtr::Adopt(new LThreadObj(m_pVM->m_pThreadClass));
  auto *running = static_cast<LThreadObj *>(thread.Get());
  if (StopRequested()) return;
  LContext::CallResult result;
  {
    Restore<LTaskObj> current(LTaskObj::t_pCurrent, running);
    running->m_context.m_fnStop = [this] { return StopRequested(); };
    SetRunningContext(&running->m_context);
    result = running->m_context.SyncCallFunction(static_cast<LFunctionObj *>(function.Get()), nullptr, 0);
    SetRunningContext(nullptr);
    running->m_context.m_fnStop = nullptr;
  }
  // An aborted run has nothing to report.
  if (m_bStopPosted.load(std::memory_order_acquire)) m_bStopped = true;
  if (m_bStopped) return;
  if (result.m_pException) {
    m_pUncaught = result.m_pException;
    m_iUncaughtLine = 0;
    if (auto *thrown = dynamic_cast<LExceptionObj *>(m_pUncaught.Get())) {
      LString file;
      LExceptionObj::SourceLocation where;
      if (thrown->GetSourceLocation(file, where)) m_iUncaughtLine = where.line;
    } else {
      LString file;
      LExceptionObj::SourceLocation where;
      if (LExceptionObj::LocateThrow(result.m_pThrownCode, result.m_iThrownPos, file, where)) {
        m_iUncaughtLine = where.line;
      }
    }
    ReportUncaughtException();
  }
}

void LCompiler::ReportUncaughtException() {
  // A run-time failure, not a compile-time one: "FILE:LINE: Class: message", once, at the line
  // it was thrown from (0 when that is not known). It counts as an error of the compile.
  LObject *exception = m_pUncaught.Get();
  if (exception == nullptr) return;
  LString line = m_pSource != nullptr ? m_pSource->GetFileName() : LString();
  line.Append(LString((U":" + LString::IntegerOf(m_iUncaughtLine, 0, 10).Text() + U": ").c_str()));
  if (LClass *cls = exception->GetClass()) line.Append(cls->GetFullName());
  line.Append(LString(U": "));
  if (auto *thrown = dynamic_cast<LExceptionObj *>(exception)) {
    line.Append(thrown->m_message);
  } else {
    LString text;
    exception->ToString(text);
    line.Append(text);
  }
  line.Append(LString(U"\n"));
  if (m_nErrorCount < kMaxReportedErrors) OnOutput(line);
  ++m_nErrorCount;
}

bool LCompiler::StopRequested() {
  if (!m_bStopped && (m_bStopPosted.load(std::memory_order_acquire) || (m_fnStop && m_fnStop()) ||
                      (m_pAskingRun != nullptr && m_pAskingRun->AbortPosted()))) {
    m_bStopped = true;
  }
  return m_bStopped;
}

void LCompiler::PostStop() {
  m_bStopPosted.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> lock(m_mtxRunning);
  if (m_pRunning != nullptr) m_pRunning->PostRequest(3);
}

void LCompiler::SetRunningContext(LContext *context) {
  std::lock_guard<std::mutex> lock(m_mtxRunning);
  m_pRunning = context;
  // Posted before the run began: the run's first slice must meet it.
  if (context != nullptr && m_bStopPosted.load(std::memory_order_acquire)) context->PostRequest(3);
}

void LCompiler::CompileSource(LStringParser &source) {
  // An included file compiles inside its includer's compile, which tells the count at its end.
  const bool outermost = t_pCurrent != this;
  LCurrentCompiler current(this);
  // A compile that a running script asked for (includeScript, a nested machine's) ends with the
  // run that asked for it.
  // Only for this compile: an included file's keeps its includer's.
  Restore<LContext> askingRun(m_pAskingRun, m_pAskingRun != nullptr ? m_pAskingRun : LContext::t_pCurrent);
  // Compile-time runs (constant initialisers) stop like the top level; an included file's
  // compile runs on its includer's context and gives it back when it ends.
  CompileTimeRun run(*this);
  LStringParser *saved = m_pSource;
  m_pSource = &source;
  m_iStatementSource = 0;
  std::shared_ptr<LSourceFile> savedFile = m_spSourceFile;
  // Code keeps its file, so that a thrown exception finds its line.
  if (m_pVM != nullptr) m_spSourceFile = m_pVM->m_sources.GetSourceFileOf(&source, false);
  struct PutBack {
    LStringParser *&slot;
    LStringParser *value;
    std::shared_ptr<LSourceFile> &file;
    std::shared_ptr<LSourceFile> fileValue;
    ~PutBack() {
      slot = value;
      file = std::move(fileValue);
    }
  } putBack{m_pSource, saved, m_spSourceFile, savedFile};
  std::shared_ptr<Context> top =
      BeginTopLevelCode(m_pVM != nullptr ? m_pVM->GetGlobal() : nullptr, nestNamespace);
  while (!StopRequested() && source.SkipSpace()) {
    const uint64_t before = source.m_index;
    const uint64_t words = top->m_spCode ? top->m_spCode->m_code.size() : 0;
    const size_t depth = top->m_vecStack.size();
    ParseStatement(source, nullptr);
    // A statement that failed leaves no words and no stack entries behind.
    if (m_nPendingError != 0 && m_spContext == top && top->m_spCode && top->m_spCode->m_code.size() > words) {
      TruncateCode(words);
      if (top->m_vecStack.size() > depth) PopEntries(top->m_vecStack, top->m_vecStack.size() - depth);
    }
    m_nPendingError = 0;
    if (source.m_index == before) source.SkipIndex(1);
  }
  FinishTopLevelCode(top);
  if (outermost) ReportSuppressedErrors();
}

void LCompiler::IncludeScript(const char32_t *name, LDirectory *includer) {
  if (m_pVM == nullptr) return;
  LSourceProducer &sources = m_pVM->m_sources;
  if (sources.FindSourceFile(name, includer)) return;
  std::shared_ptr<LSourceFile> file = sources.LoadSourceFile(name, includer);
  if (!file) {
    OnError(kSourceNotFound, name, nullptr);
    return;
  }
  LPackage *current = LPackage::t_pCurrent;
  // Declared before the holder, so the package outlives its time as the current one.
  std::shared_ptr<LPackage> package;
  std::unique_ptr<LPackage::Current> holder;
  if (current == nullptr || (current->m_nType != LPackage::typeImport &&
                             current->m_nType != LPackage::typeInclude)) {
    package = std::make_shared<LPackage>(LPackage::typeInclude, name);
    {
      // Two threads may include on one machine.
      std::lock_guard<std::mutex> lock(m_pVM->m_mtxPackages);
      m_pVM->m_packages.push_back(package);
    }
    holder = std::make_unique<LPackage::Current>(package.get());
  }
  CompileSource(*file);
}

namespace {

// A variable held by value or an element through a pointer: memory that outlives the run, which
// a pointer keeps. (The function has no locals; a frame slot would end with the run.)
bool DesignatesMemory(const LExprValue &value) {
  return !value.m_bLocalVar &&
         (value.m_exprForm == LExprValue::exprVariable || value.m_exprForm == LExprValue::exprPointerElement);
}

// A scope's variable that holds an object (a global String, a static Object): an element of the
// scope's object at a fixed index, which no pointer can lead to.
bool NamesAnObjectVariable(const LExprValue &value) {
  if (value.m_exprForm != LExprValue::exprIndexedElement || value.m_bLocalVar) return false;
  const LExprValue *scope = value.m_spFirst.get();
  const LExprValue *index = value.m_spSecond.get();
  return scope != nullptr && index != nullptr && index->IsConstExpr() &&
         dynamic_cast<LNamespace *>(scope->m_pObject.Get()) != nullptr;
}

}  // namespace

LFunctionObj *LCompiler::CompileValueAsFunc(LVirtualMachine &vm, const char32_t *expression, LClass *thisClass,
                                            LString *output, const LType *resultType, bool designate,
                                            bool *objectVariable) {
  if (objectVariable != nullptr) *objectVariable = false;
  LSourceFile source(expression != nullptr ? expression : U"");
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_typeReturn = LType(LType::typeObject);
  prototype->m_pThisClass = thisClass;
  auto code = std::make_shared<LCodeBuffer>();
  LCompilerToReceiveOutput compiler(&vm, &source, [output](const LString &line) {
    if (output != nullptr) output->Append(line);
  });
  LCurrentCompiler current(&compiler);
  // A text folds as a program's statement does: constant calls run while it compiles.
  CompileTimeRun run(compiler);
  auto context = compiler.CreateFunctionContext(prototype, code, nullptr, nestFunction);
  auto value = compiler.ParseExpression(source, nullptr, nullptr, 1);
  if (designate && value && objectVariable != nullptr) *objectVariable = NamesAnObjectVariable(*value);
  if (designate && value && DesignatesMemory(*value)) value = compiler.MakePointerValue(std::move(value));
  if (value && resultType != nullptr) {
    value = compiler.CastExprTo(std::move(value), *resultType, false);
    prototype->m_typeReturn = *resultType;
  } else if (value) {
    prototype->m_typeReturn = value->m_type;
  }
  if (value) value = compiler.EvaluateToStack(std::move(value));
  if (compiler.m_nErrorCount != 0 || !value) return nullptr;
  const int64_t depth = compiler.GetStackOffset(value.get());
  // As for a return statement: the result register takes its own reference, so none is added.
  const int32_t kind = value->m_type.m_type;
  value.reset();
  const uint64_t freed = compiler.CountFreeAtTop();
  PopEntries(context->m_vecStack, freed);
  compiler.AddCode(opLoadResult, static_cast<int>(depth), 0, kind,
                   static_cast<int32_t>(std::min<uint64_t>(freed, INT32_MAX)));
  compiler.AddCode(opLeaveFunction);
  compiler.AddCode(opReturn);
  if (context->m_spNest) context->m_spNest->m_bFlowEnded = true;
  compiler.FinishFunctionContext(context);
  if (compiler.m_nErrorCount != 0) return nullptr;
  return MakeFunction(vm, prototype, code);
}

LFunctionObj *LCompiler::CompileExpressionAsFunc(LVirtualMachine &vm, const char32_t *expression,
                                                 LClass *thisClass, LString *output,
                                                 const LType *resultType) {
  return CompileValueAsFunc(vm, expression, thisClass, output, resultType, false);
}

LFunctionObj *LCompiler::CompileReferenceAsFunc(LVirtualMachine &vm, const char32_t *expression, LString *output,
                                                 bool *objectVariable) {
  return CompileValueAsFunc(vm, expression, nullptr, output, nullptr, true, objectVariable);
}

LFunctionObj *LCompiler::CompileStatementsAsFunc(LVirtualMachine &vm, const char32_t *statements,
                                                 const LType &resultType, LClass *thisClass,
                                                 LString *output) {
  LSourceFile source(statements != nullptr ? statements : U"");
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_typeReturn = resultType;
  prototype->m_pThisClass = thisClass;
  auto code = std::make_shared<LCodeBuffer>();
  LCompilerToReceiveOutput compiler(&vm, &source, [output](const LString &line) {
    if (output != nullptr) output->Append(line);
  });
  LCurrentCompiler current(&compiler);
  compiler.m_pAskingRun = LContext::t_pCurrent;  // the compiler lives for this call only
  CompileTimeRun run(compiler);
  auto context = compiler.CreateFunctionContext(prototype, code, nullptr, nestFunction);
  while (!compiler.StopRequested() && source.SkipSpace()) {
    const uint64_t before = source.m_index;
    compiler.ParseStatement(source, nullptr);
    compiler.m_nPendingError = 0;
    if (source.m_index == before) source.SkipIndex(1);
  }
  compiler.FinishFunctionContext(context);
  compiler.ReportSuppressedErrors();
  // A stopped compile gives no function of the statements it reached.
  if (compiler.m_nErrorCount != 0 || compiler.m_bStopped) return nullptr;
  return MakeFunction(vm, prototype, code);
}

}  // namespace Sorvath

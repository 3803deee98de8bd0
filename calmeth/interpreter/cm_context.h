// The state of one script thread on a machine: its pending exception, its options, its free
// lists of recycled values and the value factories that draw on them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/object/cm_object.h"
#include "system/string/s_string_format_supplier.h"

namespace SSystem {
class SFileInterface;
class SParserErrorInterface;
class SString;
class SSynchronism;
class SXMLDocument;
}

namespace BVSMovena2 {
class StandardVM;
class ThreadObject;
}

namespace Calmeth {

class CMArrayBuffer;
class CMCode;
class CMCodeStream;
class CMCodeSymbol;
class CMCompiledCache;
struct CMDebugHook;
class CMDocComment;
class CMFunctionPrototype;
class CMNamespace;
class CMParenthesis;
class CMScript;
class CMSourceParser;
class CMValueWords;
class CMStructuredPointerClass;

class CMContext : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(CMContext)

 public:
  static constexpr int32_t kFreeListLimit = 16;
  // Option bit 0: integers are made as Numbers.
  static constexpr uint8_t kOptionNumberOnly = 1;

  // One record of the scope stack; it holds one reference of each object.
  struct SScope {
    CMFunctionPrototype *prototype;  // the body's prototype, on a call's first record only
    uint8_t boundary;                // 1 opens a frame: lookups and capture stop here
    CMObject *scope;                 // where names are found and declared
    CMObject *thisObject;
    int32_t access;                  // the most restricted member reachable through it
    uint64_t stamp;                  // tells this push from every other of the context
    // The scope when its own table is all a lookup there sees (a namespace without links or
    // class, no this); fixed for the push, as the record holds both. Null otherwise.
    CMNamespace *plain;
  };

  // Takes one reference of the machine and of the owner. The machine's own contexts pass
  // countMachine false: the machine outlives them and must not be kept alive by them.
  CMContext(CMVirtualMachine *machine, CMObject *owner, bool countMachine = true);
  ~CMContext() override;
  CMContext(const CMContext &) = delete;
  CMContext &operator=(const CMContext &) = delete;

  CMVirtualMachine *GetMachine() const { return machine_; }
  CMObject *GetOwner() const { return owner_; }
  void SetOwner(CMObject *owner);
  CMClass *GetCachedClass(int32_t index) const {
    return index >= 0 && index < kCachedClassCount ? cached_[index] : nullptr;
  }

  uint8_t GetOptions() const { return options_; }
  void SetOptions(uint8_t options) { options_ = options; }

  // Stop requests come from other threads.
  int32_t GetCompletionCode() const { return completion_.load(std::memory_order_acquire); }
  void SetCompletionCode(int32_t code) { completion_.store(code, std::memory_order_release); }
  // How statements move the code: a stop request (1) stored by another thread is never
  // overwritten, so every loop up to the entry point sees it.
  // The code it holds already is left as it is: every call saves and restores the code, 0
  // nearly always, and a locked exchange of 0 for 0 would cost each of them.
  void SetCompletionUnlessStopped(int32_t code) {
    int32_t current = completion_.load(std::memory_order_acquire);
    while (current != 1 && current != code &&
           !completion_.compare_exchange_weak(current, code, std::memory_order_acq_rel)) {
    }
  }

  // Waits on the object: 0 signalled (its own result), 4 time-out, 2 the context is being
  // stopped. Up to 100 ms is one plain wait; longer or unlimited (-1) waits go in 10 ms
  // slices that see the stop.
  int32_t WaitFor(SSystem::SSynchronism *sync, int64_t ms);
  // Sleeps in slices of at most 10 ms: 0 when the time passed, 2 when stopped.
  int32_t Sleep(uint64_t ms);
  // The scope records, outermost first, as readable UTF-8 lines: each frame's function, its
  // this object and its scope object.
  void DumpCallStack(SSystem::SFileInterface *file, const wchar_t *indent);

  // A native call's arguments as the formatting engine's supplier: each directive takes the
  // next value; a missing or unfit one prints as 0 or "(null)".
  class SArgList : public SSystem::SStringFormatSupplier {
   public:
    SArgList(CMObject **arguments, uint64_t count) : arguments_(arguments), count_(count) {}
    int64_t NextInteger() override;
    double NextReal() override;
    uint32_t NextCharacter() override;
    const wchar_t *NextString(SSystem::SString &string) override;
    // Scripts' zero-filled integers keep exactly their width.
    bool CutsToWidth() const override { return true; }
    // One argument by index, else the default; the supply order is untouched.
    int64_t GetInteger(uint64_t index, int32_t defaultValue) const;
    SSystem::SString &GetArgumentText(SSystem::SString &out, uint64_t index, const wchar_t *defaultText) const;

   private:
    CMObject *Take();
    CMObject **arguments_;
    uint64_t count_;
    uint64_t next_ = 0;
  };
  // The format text with its directives replaced by the arguments.
  void FormatText(SSystem::SString &out, const wchar_t *format, CMObject **arguments, uint64_t count);

  // The scope stack. PushScope takes over the caller's references of both objects.
  void PushScope(CMObject *thisObject, CMObject *scope, int32_t access, uint8_t boundary,
                 CMFunctionPrototype *prototype);
  void PopScope();
  uint32_t GetScopeCount() const { return scopeCount_; }
  const SScope *GetScopeAt(uint32_t index) const { return index < scopeCount_ ? &scopes_[index] : nullptr; }
  CMObject *GetCurrentThis() const { return currentThis_; }
  // The environment a function defined now closes over, with one reference; null for none.
  CMObject *CaptureScope();

  // What a name means here, with one reference; null when nothing knows it or an access
  // error was raised. A method found leaves its object as the bound object.
  CMObject *FindSymbol(const wchar_t *name);
  // What FindSymbol would give for a name it memoized and that still holds there, without a
  // reference: the scope's table keeps the value while no code runs. Null when the memo does
  // not answer (the name may still be found by FindSymbol).
  CMObject *PeekMemoizedSymbol(const wchar_t *name);
  // A new variable in the innermost scope; the value's reference passes to it.
  void DefineVariable(const wchar_t *name, CMObject *value);
  CMObject *GetBoundObject() const { return boundObject_; }
  // A new reference is taken. Every expression starts by clearing it, mostly when it is clear
  // already: the same object again changes nothing.
  void SetBoundObject(CMObject *object) {
    if (object != boundObject_) ReplaceBoundObject(object);
  }

  // Source places: the group being run and the index of its node being run.
  CMParenthesis *GetCurrentGroup() const { return currentGroup_; }
  uint64_t GetCurrentIndex() const { return currentIndex_; }
  void SetCurrentPosition(CMParenthesis *group, uint64_t index) {
    currentGroup_ = group;
    currentIndex_ = index;
  }
  CMParenthesis *GetExceptionGroup() const { return exceptionGroup_; }
  uint64_t GetExceptionIndex() const { return exceptionIndex_; }
  void SetExceptionPosition(CMParenthesis *group, uint64_t index) {
    exceptionGroup_ = group;
    exceptionIndex_ = index;
  }
  // The values and entry points this context handed to register-machine code.
  CMValueWords &GetValueWords();
  // Name, line text (trailing white space cut), index and 1-based line of a place; false
  // when found, true (outputs empty, line 0) when the group lies in no parsed script.
  static bool LocateSourcePosition(SSystem::SString &name, SSystem::SString &line, uint64_t &index,
                                   uint64_t &lineNumber, CMParenthesis *group, uint64_t at);
  bool GetExceptionPosition(SSystem::SString &name, SSystem::SString &line, uint64_t &index,
                            uint64_t &lineNumber) const;
  bool GetCurrentPosition(SSystem::SString &name, SSystem::SString &line, uint64_t &index,
                          uint64_t &lineNumber) const;
  // Hands the pending exception to the tracer at its source place and clears it; a place in
  // no parsed script is reported at the start of sourceText (which may be null).
  void ReportPendingExceptionTo(SSystem::SParserErrorInterface *tracer, const wchar_t *sourceText);
  void ReportPendingException(SSystem::SParserErrorInterface *tracer) {
    ReportPendingExceptionTo(tracer, nullptr);
  }

  // Evaluates from the stream's cursor up to the first operator that does not bind at the
  // level; a ref result or null. Nesting deeper than the script call depth raises.
  CMObject *EvaluateExpression(CMCodeStream &stream, int32_t level);
  // The operators at the stream's cursor applied to value, a first operand already evaluated
  // (its reference is taken over), as EvaluateExpression goes on after its operand; at most
  // one nesting level more than now, else false with nothing done.
  bool ContinueExpression(CMCodeStream &stream, int32_t level, CMObject *&value);
  // The stream's expression in a frame whose scope is the machine; a ref result or null.
  CMObject *Execute(CMCodeStream &stream, CMObject *thisObject);
  // Host entry points. Each but EvaluateText pushes one top-level record (the machine and the
  // this object, which may be null) for the run and pops it; an exception raised is left
  // pending for the host, or handed to the tracer (when given) and cleared.
  // The stream's statements; top-level variables go to a namespace of the run's own whose
  // parent is the machine.
  virtual void ExecuteScript(CMCodeStream &stream, CMObject *thisObject);
  // A text (one expression) with the machine as scope; a ref result or null.
  virtual CMObject *EvaluateSource(const wchar_t *text, CMObject *thisObject, SSystem::SParserErrorInterface *tracer);
  // A text (one expression) in the scopes as they are now; a ref result or null.
  CMObject *EvaluateText(const wchar_t *text, SSystem::SParserErrorInterface *tracer);
  // A function object's call, its this cast to a structure method's own class; the arguments
  // stay the caller's; a ref result or null.
  virtual CMObject *CallEntryFunction(CMFunctionObject *function, CMObject *thisObject, CMObject **arguments,
                                      uint32_t count, SSystem::SParserErrorInterface *tracer);
  // The cursor's text as one expression, tokenised in the machine's compile context; a ref
  // result or null. With a tracer, a raised exception is handed to it and cleared.
  CMObject *EvaluateSourceExpression(CMSourceParser &source, SSystem::SParserErrorInterface *tracer);
  // Where the code of texts evaluated from now on goes when their evaluation ends, instead of
  // being freed there (null: freed, or owned by the function value they made): a host whose
  // text may start script threads frees it only once those threads have ended.
  void KeepEvaluatedScripts(std::vector<std::unique_ptr<CMScript>> *kept) { keptScripts_ = kept; }
  // A type at the cursor: a primitive word, or a class path with its member steps; one
  // reference, or null with the cursor where it was. Raises nothing.
  CMObject *ReadTypeName(CMCodeStream &stream);
  // The same; when the name is a value whose member step finds nothing (nothing raised),
  // that value goes to operand (null on entry; one reference) with the cursor just past the
  // name, for a statement to go on with as its expression's first operand.
  CMObject *ReadTypeName(CMCodeStream &stream, CMObject *&operand);
  // The class with one array dimension per empty "[]" pair that follows (not referenced).
  CMClass *ReadArrayDimensions(CMCodeStream &stream, CMClass *cls);
  // The class a generic class's "<...>" arguments make; the class itself, the cursor left at
  // "<", when no well-formed list follows.
  CMClass *ApplyTypeArguments(CMCodeStream &stream, CMClass *cls);
  // Raises "<name> は保護されたメンバです" when a protected or private member is used from
  // code that is not the object's own or its class's.
  void CheckMemberAccess(CMObject *object, uint32_t flags, const wchar_t *name);
  // The operands that build values; each answers a ref value, or null with the exception
  // pending (literals answer what they built so far).
  CMObject *EvaluateNew(CMCodeStream &stream);
  CMObject *EvaluateArrayLiteral(CMParenthesis *group);
  CMObject *EvaluateHashLiteral(CMParenthesis *group);
  CMObject *EvaluateFunctionLiteral(CMCodeStream &stream);
  // super "." name, or super "(" arguments ")" calling the base class's constructor.
  CMObject *EvaluateSuper(CMCodeStream &stream);
  // ReadTypeName and its dimensions when it names a class; else null, the cursor put back.
  CMClass *ReadParameterType(CMCodeStream &stream);

  // A class by name: the machine's, else a class path ("A.B", "A::B") read from the text;
  // not referenced; null without raising.
  CMClass *FindClass(const wchar_t *name);
  // The class a symbol of the code names, as FindClass finds it (paths too) or, with
  // machineOnly, as the machine alone does; a plain word's answer is kept with the symbol
  // until the machine's members or registry change.
  CMClass *FindClassOfSymbol(const CMCodeSymbol *symbol, bool machineOnly);
  // The values of a comma-separated list from the stream's cursor, as elements 0, 1, ...;
  // a failure is left pending.
  void EvaluateArguments(CMObject *arguments, CMCodeStream &stream);
  // A call of the function with the list's values as its arguments (castThis 1), as with an
  // array of them; the result carries one reference.
  CMObject *CallWithArgumentList(CMFunctionObject *function, CMObject *thisValue, CMCodeStream &list);
  // A list's values for a call: up to kDirect of them straight (one reference each), or the
  // array the list fills (array non-null) when there are more or one is null.
  struct SArgumentValues {
    static constexpr uint32_t kDirect = 8;
    CMObject *direct[kDirect];
    uint32_t count = 0;
    CMObject *array = nullptr;
  };
  void EvaluateArgumentValues(CMCodeStream &list, SArgumentValues &values);
  void ReleaseArgumentValues(SArgumentValues &values);
  // "new C(values)" of a class of the plain kind, as its NewInstance makes it from an array
  // of the values; the values are left to the caller (moved into values.array when one is
  // made).
  CMObject *NewFromValues(CMClass *cls, SArgumentValues &values);

  // A binary operator of an expression: both operand references are taken over (either may be
  // null); a ref result, or null with the pending exception set.
  CMObject *ApplyBinaryOperator(CMObject *left, CMObject *right, int32_t code);
  // A unary operator; the operand's reference (null allowed) is taken over.
  CMObject *ApplyUnaryOperator(CMObject *operand, int32_t code);

  // Pending exception: the first error wins.
  void ThrowException(const wchar_t *message, const wchar_t *className);
  CMObject *GetPendingException() const { return pendingException_; }
  // A debugger's notifications (null: none), not owned; installed before scripts run.
  void SetDebugHook(const CMDebugHook *hook) { debugHook_ = hook; }
  const CMDebugHook *GetDebugHook() const { return debugHook_; }
  // This context's thread of the attached register machine, or null before its first call.
  BVSMovena2::ThreadObject *GetRegisterThread() const;
  void SetPendingException(CMObject *exception);  // consumed
  void ClearPendingException();

  // Drops one reference; the last one recycles kinds 0 to 10 into the free lists and
  // finalizes and deletes the others. Inline: nearly every step of the walk lets go of a value.
  void ReleaseObject(CMObject *object) {
    if (object != nullptr && object->DropReference()) ReleaseLastReference(object);
  }
  // How many values wait in the free list of a kind (tests, diagnostics).
  int32_t GetFreeCount(int32_t kind) const;
  // Empties a value the way its last release does: what it holds is let go, and a member
  // another holder still shares lives on untouched.
  void ResetReleased(CMObject *object);
  // True for a deliberate reset outside any release (the cycles a machine breaks at its
  // end): containers then empty every member they hold, shared or not.
  bool ResetsSharedMembers() const { return releaseResets_ == 0; }
  // Whether a release is under way here (a finalizer's code runs inside one): values with no
  // count left are then still being let go.
  bool IsReleasing() const { return releaseResets_ != 0 || !waitingReleases_.empty(); }

  // The completion state a call or a finally block saves around itself: the code, and the
  // return value taken out of the context when the code was 2.
  struct SSavedCompletion {
    CMContext *ctx;
    int32_t code;
    CMObject *value;
    // Back to the saved state; a return pending before stays pending when nothing happened
    // since, else the saved value is dropped.
    void Restore();
  };
  SSavedCompletion SaveCompletion();

  // Calls. A found flag turns a missing function or overload into a quiet null (flag false);
  // without one the mismatch is raised. Results carry one reference; arguments stay the
  // caller's. castThis lets a structure method cast its this to its own class.
  virtual CMObject *CallFunctionObject(CMFunctionObject *function, CMObject *thisValue,
                                       CMObject **arguments, uint32_t count, uint8_t castThis = 0,
                                       bool *found = nullptr);
  virtual CMObject *CallPrototype(CMFunctionPrototype *prototype, CMObject *thisValue,
                                  CMObject **arguments, uint32_t count, uint8_t castThis = 0);
  // The elements of an array value as the arguments.
  virtual CMObject *InvokeFunction(CMFunctionObject *function, CMObject *thisValue, CMObject *arguments,
                                   uint8_t castThis, bool *found);
  virtual CMObject *CallMethod(CMObject *thisValue, CMClass *cls, const wchar_t *name,
                               CMObject **arguments, uint32_t count, uint8_t castThis = 0,
                               bool *found = nullptr);
  virtual CMObject *CallMethodOnValue(CMObject *value, const wchar_t *name, CMObject **arguments,
                                      uint32_t count, uint8_t castThis = 0, bool *found = nullptr);
  static CMObject *InvokeBinding(CMContext *ctx, CMFunctionObject *function, CMObject *thisValue,
                                 CMObject **arguments, uint32_t count);

  // The value of the last return statement; the context keeps its reference.
  CMObject *GetReturnValue() const { return returnValue_; }
  // Hands the return value and its reference to the caller.
  CMObject *TakeReturnValue() {
    CMObject *value = returnValue_;
    returnValue_ = nullptr;
    return value;
  }
  // The class whose code runs now (private members of it are reachable).
  CMClass *GetCurrentClass() const { return currentClass_; }

  // A budget of statements and loop rounds for untrusted runs: below 0 no limit; once spent,
  // every further statement asks the context to stop.
  void SetStatementBudget(int64_t budget) { statementBudget_ = budget; }
  int64_t GetStatementBudget() const { return statementBudget_; }
  // How deep expressions are nested now (calls included).
  uint32_t GetEvaluationDepth() const { return evaluationDepth_; }
  uint32_t GetStatementDepth() const { return statementDepth_; }
  // For and while loops over plain numbers, and the bodies of functions over whole numbers
  // alone, run compiled (on at first); off, every loop and call is walked.
  void SetLoopKernels(bool on) { loopKernels_ = on; }
  bool UsesLoopKernels() const { return loopKernels_; }
  // How many loops ran compiled on this context; counted as each starts (read from any thread).
  uint64_t GetCompiledLoopCount() const { return compiledLoops_.load(std::memory_order_relaxed); }
  void CountCompiledLoop() { compiledLoops_.fetch_add(1, std::memory_order_relaxed); }
  // How many of the walker's loops over objects and globals ran their rounds compiled.
  uint64_t GetCompiledRoundLoopCount() const { return compiledRoundLoops_.load(std::memory_order_relaxed); }
  void CountCompiledRoundLoop() { compiledRoundLoops_.fetch_add(1, std::memory_order_relaxed); }
  // How many rounds such loops kept of those they ran compiled (a round given back to the
  // walker not among them).
  uint64_t GetCompiledRoundCount() const { return compiledRounds_.load(std::memory_order_relaxed); }
  void CountCompiledRounds(uint64_t rounds) { compiledRounds_.fetch_add(rounds, std::memory_order_relaxed); }
  // How many calls a walked call handed to a compiled body, and compiled loops' calls of one;
  // counted as each call or loop starts.
  uint64_t GetCompiledCallCount() const { return compiledCalls_.load(std::memory_order_relaxed); }
  void CountCompiledCall() { compiledCalls_.fetch_add(1, std::memory_order_relaxed); }
  // The method bodies this context has compiled, made on first use.
  CMCompiledCache &GetCompiledCache();
  void SpendStatementBudget() {
    if (statementBudget_ < 0) return;
    if (statementBudget_ == 0) {
      SetCompletionCode(1);
    } else {
      --statementBudget_;
    }
  }

  // Statements. Each stops early when an exception is pending or the completion code is set;
  // memory refused by the host (std::bad_alloc) ends the statement with the out-of-memory
  // error.
  void ExecuteStatement(CMCodeStream &stream, CMObject *target);
  static constexpr const wchar_t *kOutOfMemoryMessage = L"メモリが不足しています。";
  // Statements nest without brackets ("if (a) if (b) ..."); past this depth the nesting is an
  // error of the script rather than the end of the native stack.
  static constexpr uint32_t kMaxStatementDepth = 1024;
  // Raises the out-of-memory error after popping the records above the given count.
  void RaiseOutOfMemory(uint32_t scopes);
  // A "{" group's statements, or else the one statement at the cursor; no scope of its own.
  void ExecuteBody(CMCodeStream &stream);
  // Every statement of the stream, to its end, with its group as the current one; class
  // and structure bodies pass themselves as the target.
  void ExecuteStream(CMCodeStream &stream, CMObject *target);
  // Declarator lists, functions and constructors after their type; mode bit 1 variables,
  // bit 2 functions.
  void ExecuteDeclaration(CMCodeStream &stream, int32_t flags, CMClass *type, int32_t mode,
                          CMObject *target, const CMDocComment *doc);
  // A block scope record: a new empty namespace, no this, public.
  void PushBlockScope();

  // Value records: a kind byte, a class name for objects, the value's own form.
  static int32_t WriteObjectBinary(CMObject *value, CMContext *ctx, SSystem::SFileInterface *file);
  static CMObject *ReadObjectBinary(CMContext *ctx, SSystem::SFileInterface *file);
  // XML elements: a child of parent tagged with the value's class name ("null" for none), and
  // the value an element stands for; unknown tags read as null.
  static SSystem::SXMLDocument *WriteObjectXML(CMObject *value, CMContext *ctx, SSystem::SXMLDocument *parent);
  static CMObject *LoadObjectFromXML(CMContext *ctx, SSystem::SXMLDocument *element);

  // Factories: every result carries one reference.
  CMObject *NewBoolean(bool value);
  CMObject *NewInteger(int64_t value, int32_t integerKind);
  CMObject *NewInt32Number(int32_t value);
  CMObject *NewNumber(double value);
  // A String of the wide text (above U+FFFF as surrogate pairs); null gives no text.
  CMObject *NewString(const wchar_t *text);
  // An empty array; of class "Array" without element class, else of the typed array class.
  CMObject *NewArray(uint64_t limit, CMClass *elementClass);
  // The caller's reference of target passes to the new reference or pointer.
  CMObject *NewReference(CMObject *target);
  CMObject *NewPointer(CMObject *target, CMClass *declaredClass);
  // An empty namespace without class or outer chain.
  CMNamespace *NewScope();
  // A namespace over scope up to the access ceiling; the caller's reference of outer passes
  // to it. A recycled namespace gets the new links.
  CMNamespace *NewScopeLink(CMObject *scope, int32_t access, CMObject *outer);
  // The caller's reference of buffer passes to the pointer. A length below 0 runs to the
  // buffer's end; an offset off the element size raises the alignment error and still gives
  // the pointer.
  CMObject *NewTypedArrayPointer(CMArrayBuffer *buffer, uint32_t elementType, uint64_t offset,
                                 int64_t length);
  // A pointer of the structure class over the buffer, whose reference passes to it; an offset
  // off the structure's alignment raises the alignment error and still gives the pointer.
  CMObject *NewStructuredPointer(CMStructuredPointerClass *cls, CMArrayBuffer *buffer, uint64_t offset,
                                 int64_t length);
  // A reference to the number at a byte offset of the buffer, whose reference passes to it.
  CMObject *NewReferenceNumber(CMArrayBuffer *buffer, uint64_t offset, uint32_t elementType);
  // count structures of the type text, each its defaults, under one pointer; null (raised)
  // when the text names no structure.
  CMObject *NewStructure(const wchar_t *typeText, uint64_t count);
  // An instance made without arguments; null when the class makes none.
  CMObject *NewObject(CMClass *cls);
  // The same of a type text ("int[]", "A.B"); null (raised) when it names no class.
  CMObject *NewObjectByTypeName(const wchar_t *typeText);
  // A Pointer to a new instance of the registered class name; null (raised) for none.
  CMObject *NewObjectByClassName(const wchar_t *className);
  CMObject *NewException(const wchar_t *message);
  CMObject *NewExceptionByClassName(const wchar_t *message, const wchar_t *className);
  CMObject *NewExceptionOfClass(const wchar_t *message, CMClass *cls);

 private:
  std::vector<std::unique_ptr<CMScript>> *keptScripts_ = nullptr;
  // Runs a loop's native call statements with the walker's frame for them.
  friend class CMLoopKernel;
  // Evaluates a comma-separated list, each value (one reference) handed to store(index, value).
  template <class Store>
  void EvaluateArgumentList(CMCodeStream &stream, Store store);
  // The class a type text names, not referenced; null (raised unless pending) for none.
  CMClass *ResolveTypeText(const wchar_t *typeText);
  void RunStatement(CMCodeStream &stream, CMObject *target);
  using StatementHandler = void (CMContext::*)(CMCodeStream &stream, int32_t code, CMObject *target);
  static const StatementHandler kStatementTable[44];
  void StatementImport(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementClass(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementFunction(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementStruct(CMCodeStream &stream, CMObject *target);
  // A class or structure body run with the class as scope and declaration target.
  void RunDeclarationBody(CMCodeStream &stream, CMClass *cls, const wchar_t *missing);
  void StatementMisplaced(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementFor(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementWhile(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementDo(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementIf(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementSwitch(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementCase(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementDefault(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementBreak(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementContinue(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementTry(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementThrow(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementReturn(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementWith(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementSynchronized(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementModifiers(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementTyped(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementThis(CMCodeStream &stream, int32_t code, CMObject *target);
  void StatementLineMarker(CMCodeStream &stream, int32_t code, CMObject *target);
  // One round of a loop's body in an empty block scope, the body stream's group current.
  // kept is the scope the loop holds between rounds (null at first): the one emptied after
  // the last round when nothing else holds it, else a new one; what is left to keep after
  // this round is put back in it.
  void RunBlockBody(CMCodeStream &body, CMNamespace *&kept);
  // The body of a loop: a "{" group or the one statement at the cursor, as a stream.
  CMCodeStream TakeBody(CMCodeStream &stream);
  // A for loop's step that is a plain number's name with "++" or "--" and nothing else, done
  // in place; false (nothing done) for any other step, true also when its lookup raised.
  bool StepPlainCounter(CMCodeStream &head);
  // One round of a for loop: its condition, body and step; false when the loop ends there.
  bool WalkForRound(CMCodeStream &head, int64_t conditionAt, int64_t stepAt, CMCodeStream &body, CMNamespace *&kept);
  // One round of a while loop: its condition and body; false when the loop ends there.
  bool WalkWhileRound(CMParenthesis *condition, CMCodeStream &body, CMNamespace *&kept);
  // After a loop body: true when the loop goes on (continue consumed), false when it ends
  // (break consumed, or another code or an exception travels on).
  bool LoopContinues();
  void DeclareVariables(CMCodeStream &stream, int32_t flags, CMClass *type, CMObject *target,
                        const CMDocComment *doc, CMCodeSymbol *name);
  void DeclareFunctionBody(CMCodeStream &stream, int32_t flags, CMClass *type, CMObject *target,
                           const CMDocComment *doc, CMCodeSymbol *name);
  void DeclareConstructor(CMCodeStream &stream, int32_t flags, CMObject *target, const CMDocComment *doc);
  CMObject *RunScriptBody(CMFunctionPrototype *prototype, CMObject *object, CMObject **arguments,
                          uint32_t count);
  // A prototype compiled for the attached register machine, run on this context's own
  // thread of it, missing arguments filled from the defaults.
  CMObject *RunRegisterCode(CMFunctionPrototype *prototype, CMObject *object, CMObject **arguments,
                            uint32_t count);
  void ReleaseRegisterThread();
  bool AttachClassDocumentation(CMCodeStream &stream, CMClass *cls, const CMDocComment *doc);
  // Tells the debug hook that the statement at node, behind a line marker, is next.
  void NotifyLineReached(CMCodeStream &stream, CMCode *node);
  // The script that holds a group, for the debug hook.
  CMScript *HookScriptOf(CMParenthesis *group);
  // The returned value as the prototype's result class (taking the value's reference).
  CMObject *CastResult(CMFunctionPrototype *prototype, CMObject *value);
  // Releases what the entries of a failed call's unwind chain hold, and empties the chain.
  void UnwindRegisterChain(BVSMovena2::ThreadObject &thread);

  // The top-level record of an entry point: its scope is the machine, or with ownNamespace a
  // new namespace whose parent is the machine.
  void PushMachineRecord(CMObject *thisObject, bool ownNamespace);
  // What ReleaseObject does once the reference it dropped was the last.
  void ReleaseLastReference(CMObject *object);
  // The reset or finalisation and the recycling or delete of a value whose count reached 0.
  void FinishRelease(CMObject *object);
  // The top of a kind's free list, taken off it; null when empty.
  CMObject *PopFree(int32_t kind);
  void ReplaceBoundObject(CMObject *object);
  // A binary operator on two plain numbers (Integers, Numbers in double form) worked out
  // directly, as their classes would; null (nothing raised) for everything else.
  CMObject *ApplyPlainArithmetic(CMObject *left, CMObject *right, int32_t code);
  // A binary operator whose right operand is a lone name of a plain number memoized here or
  // a number literal, and whose left is a plain number: worked out without evaluating the
  // operand as an expression of its own. The result (left's reference taken over, the stream
  // past the operand), or null with nothing done.
  CMObject *ApplyToPlainOperand(CMCodeStream &stream, int32_t level, CMObject *left, int32_t code);
  // The same for a String literal operand of an operator that only reads it, or of "+=", when
  // the left is a text or a plain number: the literal's own value is read, not a copy.
  CMObject *ApplyToTextLiteral(CMCodeStream &stream, int32_t level, CMObject *left, CMCode *op);
  // The right side of an assignment to an untyped variable holding a String, when it reads
  // "the same variable + ...": appended in place when the variable holds the String alone.
  // The assignment's result (variable's reference taken over), or null with nothing done.
  CMObject *AssignAppending(CMCodeStream &stream, int32_t level, CMObject *variable);
  // EvaluateExpression's operator loop after its first operand.
  CMObject *ApplyOperators(CMCodeStream &stream, int32_t level, CMObject *value);

  CMVirtualMachine *machine_;
  CMObject *owner_;
  CMClass *cached_[kCachedClassCount] = {};
  CMObject *freeLists_[kRecycledKindCount][kFreeListLimit] = {};
  int32_t freeCounts_[kRecycledKindCount] = {};
  CMObject *pendingException_ = nullptr;
  SScope *scopes_ = nullptr;
  uint32_t scopeCount_ = 0;
  uint32_t scopeCapacity_ = 0;
  CMObject *currentThis_ = nullptr;
  CMObject *boundObject_ = nullptr;
  CMObject *returnValue_ = nullptr;
  CMParenthesis *currentGroup_ = nullptr;
  const CMDebugHook *debugHook_ = nullptr;
  uint64_t currentIndex_ = 0;
  CMParenthesis *exceptionGroup_ = nullptr;
  uint64_t exceptionIndex_ = 0;
  uint8_t options_ = 0;
  uint32_t releaseResets_ = 0;  // resets under way on the ordinary release path
  std::vector<CMObject *> waitingReleases_;  // released too deep down, finished at the top
  uint32_t evaluationDepth_ = 0;
  uint32_t statementDepth_ = 0;
  CMClass *currentClass_ = nullptr;
  const CMDocComment *currentDoc_ = nullptr;
  std::atomic<int32_t> completion_{0};
  bool countsMachine_ = true;
  int64_t statementBudget_ = -1;
  bool loopKernels_ = true;
  std::atomic<uint64_t> compiledLoops_{0};
  std::atomic<uint64_t> compiledRoundLoops_{0};
  std::atomic<uint64_t> compiledRounds_{0};
  std::atomic<uint64_t> compiledCalls_{0};
  // Made on the first register-machine call, on the machine it was made for.
  BVSMovena2::ThreadObject *registerThread_ = nullptr;
  BVSMovena2::StandardVM *registerMachine_ = nullptr;
  std::unique_ptr<CMValueWords> valueWords_;

  // Where a name was last found through plain block scopes only: how many records above the
  // one that held it, and its entry there. Small tables passed on the way are read again
  // (any push may have made them); larger ones are known by their push and table version.
  static constexpr uint32_t kMemoPassed = 3;
  static constexpr uint32_t kMemoCount = 256;
  static constexpr uint32_t kMemoScanLimit = 8;
  struct SLookupMemo {
    const wchar_t *name = nullptr;
    uint32_t hops = 0;
    uint32_t position = 0;
    uint64_t passedStamp[kMemoPassed] = {};
    uint64_t passedVersion[kMemoPassed] = {};
    uint32_t passedCount = 0;
    uint64_t bit = 0;  // the name's bit in the tables' name bits
    bool inMachine = false;  // found in the machine's own table, read there under its lock
  };
  // The memo's answer, with a new reference when counted; null when it no longer holds.
  CMObject *FindMemoized(SLookupMemo &memo, const wchar_t *name, bool counted);
  uint64_t scopeStamp_ = 0;
  std::unique_ptr<SLookupMemo[]> lookupMemos_;
  std::unique_ptr<CMCompiledCache> compiledCache_;
};

}  // namespace Calmeth

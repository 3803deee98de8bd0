// The Sorvath compiler's state while it writes code: the compile context of the body being
// written, its code points and jumps, and the operations that append words to its code buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/compiler/reused_lists.h"
#include "sorvath/objects/object.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/block_pool.h"
#include "sorvath/vm/l_code_buffer.h"

namespace Sorvath {

struct LGenericTypeDef;
class LSourceFile;

class LExprValue;
class LFunctionObj;
class LArrangementBuffer;
class LArrayBufStorage;
class LClass;
class LContext;
class LDirectory;
class LLocalVar;
class LLocalVarArray;
class LNamespace;
class LObject;
class LPrototype;
class LStringParser;
class LType;
class LValue;
class LVirtualMachine;
struct OperatorDesc;
struct ReservedWordDesc;

class LCompiler : public Object {
 public:
  class CodePoint;
  class DelayImplement;

  // Kinds of block; compared as ranges (4-7 take "break", 5-7 "continue", 8-10 unwind).
  enum NestType : int32_t {
    nestFunction = 1,
    nestBlock,
    nestIf,
    nestSwitch,
    nestWhile,
    nestDo,
    nestFor,
    nestTry,
    nestCatch,
    nestFinally,
    nestWith,
    nestSynchronized,
    nestClass,
    nestStruct,
    nestNamespace,
  };

  // One block of a body; its local variables are made on first use.
  class CodeNest : public Object {
   public:
    explicit CodeNest(std::shared_ptr<CodeNest> parent = nullptr, int32_t type = 0)
        : m_spParent(std::move(parent)), m_nestType(type) {}
    // Its own array, else a new one whose parent is the nearest enclosing nest's array.
    std::shared_ptr<LLocalVarArray> GetLocalVarArray();

    std::shared_ptr<CodeNest> m_spParent;
    int32_t m_nestType = 0;
    LObjPtr m_pNamespace;  // the class, structure or namespace whose body this is
    std::vector<LNamespace *> m_vecUsing;
    std::shared_ptr<LLocalVarArray> m_spLocals;
    // The copy of the locals the last code point took, shared by the points after it until
    // the locals change.
    std::shared_ptr<LLocalVarArray> m_spSnapshot;
    std::shared_ptr<LExprValue> m_spSelector;
    std::shared_ptr<LExprValue> m_spSubject;
    std::shared_ptr<CodePoint> m_spCatchPosition;
    std::shared_ptr<CodePoint> m_spFinallyPosition;
    std::shared_ptr<CodePoint> m_spNextCase;
    // The failed comparison of a label behind the default, reached by falling in from the
    // statements above it: it goes on through the later labels to the end, not back to the
    // default.
    std::shared_ptr<CodePoint> m_spNextFallCase;
    std::shared_ptr<CodePoint> m_spDefaultPoint;
    std::shared_ptr<CodePoint> m_spContinuePoint;
    std::vector<std::shared_ptr<CodePoint>> m_vecBreakJumps;
    std::vector<std::shared_ptr<CodePoint>> m_vecContinueJumps;
    std::shared_ptr<CodePoint> m_spStartPoint;
    bool m_bLoopForever = false;
    bool m_bFlowEnded = false;
    std::vector<std::shared_ptr<DelayImplement>> m_vecDelayImplements;
  };

  class CodePoint : public Object {
   public:
    uint64_t m_iSource = 0;
    int64_t m_iCode = -1;
    bool m_bMovesOnInsert = true;
    std::shared_ptr<CodeNest> m_spNest;
    // Copies of the local-variable arrays of the nest chain, outermost first.
    using Snapshot =
        std::vector<std::shared_ptr<LLocalVarArray>, PoolAllocator<std::shared_ptr<LLocalVarArray>>>;
    Snapshot m_vecSnapshot;
    uint64_t m_nStackDepth = 0;
    // A jump's first destination, once it is linked: a second link is told without a search.
    const CodePoint *m_pLinkedTo = nullptr;
  };

  class JumpPoint : public Object {
   public:
    JumpPoint(std::shared_ptr<CodePoint> jump, std::shared_ptr<CodePoint> destination)
        : m_spJump(std::move(jump)), m_spDestination(std::move(destination)) {}
    std::shared_ptr<CodePoint> m_spJump;
    std::shared_ptr<CodePoint> m_spDestination;
  };

  class ForwardJumpPoint : public Object {
   public:
    ForwardJumpPoint(std::shared_ptr<CodePoint> jump, const char32_t *label)
        : m_spJump(std::move(jump)), m_label(label != nullptr ? label : U"") {}
    ForwardJumpPoint(const ForwardJumpPoint &other) = default;
    std::shared_ptr<CodePoint> m_spJump;
    LString m_label;
  };

  class LabelEntry : public Object {
   public:
    std::shared_ptr<CodePoint> m_spPoint;
  };

  class Context : public Object {
   public:
    struct LocalScope {
      std::shared_ptr<LLocalVarArray> locals;
      std::shared_ptr<CodePoint> begin;
      std::shared_ptr<CodePoint> end;
    };

    ~Context() override;

    std::shared_ptr<Context> m_spEnclosing;  // the context current before this one
    LString m_name;
    std::shared_ptr<LPrototype> m_spPrototype;
    std::shared_ptr<CodeNest> m_spNest;
    std::shared_ptr<LCodeBuffer> m_spCode;  // null while a constant expression is evaluated
    bool m_bAtCodePoint = false;
    uint64_t m_iBodyCode = 0;       // the first word after the prologue
    uint64_t m_iStatementCode = 0;  // the first word of the current statement
    uint64_t m_nErrorsBefore = 0;   // the compiler's error count when the context opened
    std::vector<std::shared_ptr<LExprValue>> m_vecStack;  // bottom first
    std::map<std::u32string, LabelEntry> m_mapLabels;
    std::vector<ForwardJumpPoint> m_vecForwardJumps;
    std::vector<std::shared_ptr<CodePoint>> m_vecCodePoints;
    // The points that have a position, ordered by (position, moves on insert): an insertion
    // or a cut reaches only a tail of it.
    std::vector<CodePoint *> m_vecPointOrder;
    std::vector<JumpPoint> m_vecJumpPoints;
    // The jump points by destination (a head per destination, then the next entry of each), so
    // that an insertion re-targets only the jumps whose destination moved; filled as needed.
    std::unordered_map<const CodePoint *, int64_t> m_mapFirstJumpTo;
    std::vector<int64_t> m_vecNextJumpTo;
    std::unordered_map<const CodePoint *, int64_t> m_mapJumpWords;  // jump point -> its entry
    // Two entries on one word: the last one's destination wins, so every entry is visited.
    bool m_bRetargetAllJumps = false;
    void AddJumpPoint(const std::shared_ptr<CodePoint> &jump, const std::shared_ptr<CodePoint> &destination);
    // Words whose imm32 receives the final fetch range of a fetch_addr variable.
    std::vector<std::pair<std::shared_ptr<CodePoint>, std::shared_ptr<LLocalVar>>> m_vecFetchFixups;
    std::vector<LocalScope> m_vecLocalScopes;
    // Stack entries a jump carries whose reference nothing unwinds until the jump is linked
    // (a conditional's result before its join), with their depth after the jump.
    std::vector<std::pair<std::shared_ptr<CodePoint>, int64_t>> m_vecJumpHolds;
  };

  explicit LCompiler(LVirtualMachine *vm = nullptr, LStringParser *source = nullptr);
  LCompiler(const LCompiler &) = delete;
  LCompiler &operator=(const LCompiler &) = delete;
  // Stops being the thread's current compiler.
  ~LCompiler() override;

  // The first error of a statement is written and counted; later ones in it are not.
  virtual void OnError(uint32_t code, const char32_t *text0, const char32_t *text1);
  // Written when no error is pending in the statement and the level is within the limit.
  virtual void OnWarning(uint32_t code, int level, const char32_t *text0, const char32_t *text1);
  // "file(line:column)" of the current position, the column counted from 0; empty for a text
  // without a file name.
  virtual LString MakeSourceLocation();
  // The errors of one compile written at most; the rest are counted, and told in one line.
  static constexpr uint64_t kMaxReportedErrors = 100;
  void ReportSuppressedErrors();
  // A plain compiler only counts its diagnostics.
  virtual void OnOutput(const LString &line);

  LString FormatDiagnostic(const char32_t *kind, uint32_t code, const char32_t *text0,
                           const char32_t *text1);
  static LString FormatErrorMessage(const char32_t *kind, uint32_t code, const char32_t *text0,
                                    const char32_t *text1);
  // The type reader's report and length hooks, where none is installed yet.
  static void InstallMissingCompilerHooks();
  // Always written to the thread's compiler; without one, raised in the thread's context.
  static void ReportError(uint32_t code, const char32_t *text0 = nullptr,
                          const char32_t *text1 = nullptr);
  static void ReportWarning(int level, uint32_t code, const char32_t *text0 = nullptr,
                            const char32_t *text1 = nullptr);
  // The operator's code, or -1; the reserved word's id, or -1.
  int32_t FindOperatorIndex(const char32_t *symbol) const;
  int32_t FindReservedWordIndex(const char32_t *word) const;
  int32_t FindOperatorIndex(std::u32string_view symbol) const;
  int32_t FindReservedWordIndex(std::u32string_view word) const;

  // Appends one word; 38 when an 8-bit operand is out of range, 88 without a code buffer.
  bool AddCode(int opcode, int op1 = 0, int op2 = 0, int op3 = 0, int32_t imm32 = 0,
               const int64_t *imm64 = nullptr) {
    Context *context = m_spContext.get();
    // Every operand byte is below 256 when their union is.
    if (context == nullptr || !context->m_spCode || static_cast<unsigned>(opcode | op1 | op2 | op3) > 255) {
      return RefuseCode();
    }
    LCodeBuffer::Word word;
    word.opcode = static_cast<uint8_t>(opcode);
    word.op1 = static_cast<uint8_t>(op1);
    word.op2 = static_cast<uint8_t>(op2);
    word.op3 = static_cast<uint8_t>(op3);
    word.imm32 = imm32;
    word.imm64 = imm64 != nullptr ? *imm64 : 0;
    context->m_spCode->m_code.push_back(word);
    context->m_bAtCodePoint = false;
    return true;
  }
  // The error of a word that cannot be added: no code buffer, or an operand out of range.
  bool RefuseCode();
  // Drops the evaluation-stack entries nothing else refers to; the count of those at the top.
  uint64_t CountFreeAtTop();
  // Pops n machine entries, merging into the last word when no code point stands after it.
  void AddFreeStack(uint64_t n);
  // Releases the free entries at the top; their count.
  uint64_t FlushFreeStack();
  // Cuts the code back to `count` words; points past the cut lose their position.
  void TruncateCode(uint64_t count);
  // A point at the current end of code; one that stays before insert keeps its index when a
  // word is inserted there (labels, block starts), the others move behind it (jump words).
  std::shared_ptr<CodePoint> MakeCodePoint(bool stayBeforeInsert = false);
  // A jump to the destination (or to be linked later); jumps carry the word index.
  std::shared_ptr<CodePoint> AddJump(const std::shared_ptr<CodePoint> &destination = nullptr);
  // A jump taken when the condition is false (true); a boolean constant gives an
  // unconditional jump or none (null).
  std::shared_ptr<CodePoint> AddJumpIfFalse(std::shared_ptr<LExprValue> condition,
                                            const std::shared_ptr<CodePoint> &destination = nullptr);
  std::shared_ptr<CodePoint> AddJumpIfTrue(std::shared_ptr<LExprValue> condition,
                                           const std::shared_ptr<CodePoint> &destination = nullptr);
  std::shared_ptr<CodePoint> AddConditionalJump(int opcode, std::shared_ptr<LExprValue> condition,
                                                const std::shared_ptr<CodePoint> &destination);
  // Checks the jump against its destination, unwinds the try, catch and finally blocks it
  // leaves, and writes the destination's index into the word.
  void LinkJump(const std::shared_ptr<CodePoint> &jump,
                const std::shared_ptr<CodePoint> &destination);
  // Inserts before `position`, moving the points, ranges and jump targets after it.
  void InsertCode(uint64_t position, int opcode, int32_t imm32 = 0, const int64_t *imm64 = nullptr);
  // The name of the label at the point, empty when none.
  LString FindLabelName(const std::shared_ptr<CodePoint> &point) const;
  // Resolves the "goto"s against the labels; 126 for a label never defined.
  void ResolveForwardJumps();
  // Points every jump word that no link reached (its statement failed) at words that raise,
  // appended to the code: such a jump never lands on word 0.
  void RaiseAtUnlinkedJumps(Context &context);
  // The value's reference travels with the jump unlinked by any unwind: should the jump end up
  // at the raise of a failed statement, it is released on the way.
  void HoldAcrossJump(const std::shared_ptr<CodePoint> &jump, const LExprValue &value);
  // Appends words that throw a new exception with the message, reported at the source
  // position; what a failed compile leaves reachable runs into these instead.
  void AddRaise(Context &context, const char32_t *message, uint64_t sourcePos);
  // The machine slot of an evaluation-stack value (0 = top), -1 when it is not there.
  int64_t GetStackOffset(const LExprValue *value) const;

  // Opens the context of a body and makes it current: its top nest, the locals of this, the
  // arguments and the captures, and the prologue that takes them from the caller.
  std::shared_ptr<Context> CreateFunctionContext(const std::shared_ptr<LPrototype> &prototype,
                                                 const std::shared_ptr<LCodeBuffer> &code,
                                                 const char32_t *name, int32_t nestType);
  // Settles the gotos and fetch ranges, closes the top nest, writes the epilogue and makes the
  // previous context current again.
  void FinishFunctionContext(const std::shared_ptr<Context> &context);
  // The words of the current statement belong to this source range.
  void AddStatementSourceRange(uint64_t sourceBegin, Context *context, uint64_t sourceEnd);
  // Ends a nest: frees its locals, links its breaks and continues; the parent nest.
  std::shared_ptr<CodeNest> CloseNest(const std::shared_ptr<CodeNest> &nest);
  // The type in which a value of the type is passed: a structure becomes a pointer to it.
  LType ReferenceTypeOf(const LType &type, bool constant) const;
  // As a reference, and a data array becomes a pointer to its element.
  LType ArgumentTypeOf(const LType &type, bool constant) const;

  // One statement at the source's position: a block, a label, a keyword's statement, a
  // declaration or an expression.
  void ParseStatement(LStringParser &source, const std::vector<LNamespace *> *extra);
  // The statement of a reserved word, by the word's row.
  using StatementHandler = void (LCompiler::*)(LStringParser &source, int word,
                                               const std::vector<LNamespace *> &names);
  static const StatementHandler s_StatementHandlers[];
  void ReportMisplacedWord(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseTypeWordStatement(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseWordExpressionStatement(LStringParser &source, int word,
                                    const std::vector<LNamespace *> &names);
  // The keyword statements.
  void ParseIfElse(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseSwitch(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  std::shared_ptr<CodePoint> AddCaseComparison(LStringParser &source, const std::vector<LNamespace *> &names,
                                               CodeNest &nest);
  void ParseCase(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseDefault(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseWhile(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseDoWhile(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseForever(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseFor(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseBreak(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseContinue(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseGoto(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseReturn(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseTryCatch(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseThrow(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseWith(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseSynchronized(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  // The collection forms of "for", behind the name and "in" or ":"; and the tail every
  // "for" shares: ")", the body and the jump back.
  void ParseCollectionLoop(LStringParser &source, const std::vector<LNamespace *> &names,
                           const LString &name, bool byIndex);
  void FinishForStatement(LStringParser &source, const std::vector<LNamespace *> &names,
                          const std::shared_ptr<CodeNest> &nest, uint64_t start);
  // The words of a statement header map back to its text from `sourceBegin`.
  void AddHeaderSourceRange(uint64_t sourceBegin, const LStringParser &source);
  // A hidden local of the current nest that holds the value for the rest of the nest.
  std::shared_ptr<LLocalVar> MakeLocalVarOfValue(std::shared_ptr<LExprValue> value);
  // The value's entry and its link become a local (named unless `name` is empty).
  std::shared_ptr<LLocalVar> DeclareLocalVarOfValue(const LString &name,
                                                    const std::shared_ptr<LExprValue> &value);
  // A function of the current namespace after its name and "(": its prototype, its
  // registration, and its body recorded for the end of the enclosing body.
  void ParseFunctionDeclaration(LStringParser &source, uint32_t modifiers, const LType &returnType,
                                const char32_t *name, const std::vector<LNamespace *> &names);
  void ParseFunctionImplementation(LStringParser &source, const LObjPtr &function,
                                   const std::vector<LNamespace *> &names);
  // Compiles the bodies recorded in a root nest, in the order of their declarations.
  void CompileDelayImplements(CodeNest &nest);
  // An object type that can be caught and locked: no primitive, data array or fetch_addr.
  bool IsLockableType(const LType &type) const;
  // A declaration of locals that begins with a type, else an expression ending in ';'.
  void ParseDeclarationOrExpression(LStringParser &source, const std::vector<LNamespace *> &names);
  // An expression up to ";" as a statement, with the recovery skip after an error.
  void ParseExpressionStatement(LStringParser &source, const std::vector<LNamespace *> &names);
  void ExpectSemicolon(LStringParser &source);
  std::shared_ptr<LLocalVar> DeclareLocalVar(const char32_t *name, const LType &type);
  bool CheckLocalVarName(const char32_t *name, const LType &type);
  void CheckLocalVarModifiers(const char32_t *name, const LType &type);
  // The modifier words at the position, added to `flags` unless excluded.
  uint32_t ParseModifiers(LStringParser &source, uint32_t flags, uint32_t excluded);
  // The namespaces a statement names things in: with-subjects, nests, this class, the caller's.
  void CollectUsingNamespaces(std::vector<LNamespace *> &out,
                              const std::vector<LNamespace *> *caller) const;
  // A type named inside an expression ("new", casts, "sizeof", a literal's result type): its
  // name is searched in the expression's namespaces (`extra`, or the open nests' when there
  // are none), used ones included, then in the global namespace.
  bool ParseTypeInExpression(LStringParser &source, LType &type, bool reportErrors,
                             const std::vector<LNamespace *> *extra, bool allowArray);

  // Declarations of classes, structures and namespaces (rows 5, 6 and 7 of the reserved words):
  // the name walk, then the heritage and the body of the object it ends at.
  void ParseClassStatement(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseClassBody(LStringParser &source, LNamespace *declared, int kind,
                      const std::vector<LNamespace *> &names);
  // "class Name<T, U> ..." records the parameters and the text after them; "class Name<A, B>;"
  // makes that instance at once.
  void ParseGenericClassTemplate(LStringParser &source, LNamespace *scope, const char32_t *name, int kind);
  void ParseGenericInstantiation(LStringParser &source, const char32_t *name,
                                 const std::vector<LNamespace *> &names);
  // The heritage and body of one instance, compiled from its template's recorded text.
  std::shared_ptr<LExprValue> ParseGenericInstanceValue(LStringParser &source, const LString &name,
                                                        const std::vector<LNamespace *> *extra);
  void PassInitialValueText(LStringParser &source, const std::vector<LNamespace *> &names);
  void PassInitialValueGroups(LStringParser &source, const std::vector<LNamespace *> &names);
  bool NamesGenericType(const char32_t *name, const std::vector<LNamespace *> &names) const;
  void CompileGenericInstance(LNamespace *instance, const LGenericTypeDef &def, LStringParser &source,
                              const std::vector<LNamespace *> &names);
  LClass *ParseBaseClassName(LStringParser &source, const std::vector<LNamespace *> &names);
  // "auto" name "=" value ";": a local of the value's type, or a constant of the scope.
  void ParseAutoDeclaration(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  // "enum" ["using"] name ["<" type ">"] "{" enumerators "}".
  void ParseEnumDeclaration(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  // "typedef" name "=" type ";" and "using" "namespace" expression ";".
  void ParseTypedef(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseUsingNamespace(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  // The directives, each the rest of its line.
  void ParseImportDirective(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseIncludeDirective(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseErrorDirective(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseTodoDirective(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  // A declaration that begins with a modifier word, with the word's bits.
  void ParseModifierWord(LStringParser &source, int word, const std::vector<LNamespace *> &names);
  void ParseModifiedDeclaration(LStringParser &source, uint32_t modifiers,
                                const std::vector<LNamespace *> &names);
  // The bits a declaration in the current scope takes: static and public in a namespace,
  // public in a structure, private in a class; unchanged for locals.
  uint32_t ApplyDefaultModifiers(uint32_t modifiers) const;
  // The names after a declaration's type: variables, one function or one operator function.
  // A declarator's type: `common`, or the data array that "[" n "]" after its name makes.
  LType DeclaratorType(LStringParser &source, const LType &common, LType::LComment *comment);
  void ParseDeclarators(LStringParser &source, uint32_t modifiers, const LType &type,
                        const std::vector<LNamespace *> &names);
  void ParseOperatorDeclaration(LStringParser &source, uint32_t modifiers, const LType &type,
                                const std::vector<LNamespace *> &names);
  // A constructor of the class whose body is open; false, nothing read, for anything else.
  bool ParseConstructorDeclaration(LStringParser &source, uint32_t modifiers,
                                   const std::vector<LNamespace *> &names);
  // The argument-less constructors of the bases not constructed explicitly, called on this.
  void CallImplicitBaseConstructors(const LPrototype &prototype, const std::vector<LClass *> &explicitly);
  // ": Base(args), member(args)" of a constructor body.
  void CompileConstructorInitializers(LStringParser &source, const LFunctionObj &function,
                                      const std::vector<LNamespace *> &names);
  // A variable of a class or namespace: its place, then its initial value.
  void DeclareMemberVariable(LStringParser &source, LNamespace *scope, const LType &type,
                             const char32_t *name, const std::vector<LNamespace *> &names);
  void DeclareVariableWithValue(LNamespace *scope, const LType &type, const char32_t *name,
                                const std::shared_ptr<LExprValue> &value);
  void DeclarePrototypeMember(LObject *prototype, const LType &type, const char32_t *name,
                              const std::shared_ptr<LExprValue> &value);
  void DeclareNamespaceObjectVariable(LNamespace *scope, const LType &type, const char32_t *name,
                                      const std::shared_ptr<LExprValue> &value);
  // The object of a constant initial value converted to the type; null without a value (45
  // when it is not constant).
  LObjPtr EvaluateInitialObject(const LType &type, const char32_t *name,
                                const std::shared_ptr<LExprValue> &value);
  // Places a data member in a layout that owns its buffer and writes a constant value there.
  void DefineStaticVariable(LArrangementBuffer &layout, const LType &type, const char32_t *name,
                            const std::shared_ptr<LExprValue> &value);
  // Bytes of a data value: where they start in a buffer and the window writes must stay in.
  struct DataWindow {
    std::shared_ptr<LArrayBufStorage> buffer;
    uint64_t offset = 0;
    uint64_t lower = 0;
    uint64_t upper = 0;
  };
  // One constant initialiser (a value, "{...}" for a structure, "[...]" for a data array)
  // written through the window.
  void ParseConstantData(LStringParser &source, const LType &type, const DataWindow &window,
                         const std::vector<LNamespace *> &names, const char32_t *terminators);
  // The initial value of a class or namespace variable, from its recorded text.
  void WriteConstantData(const LType &type, const LValue &value, const DataWindow &window);
  // The recorded initial value of a class or namespace variable: its text, and the object
  // element (object variables) or the layout member (data variables) it is for.
  class DelayInitVar : public Object {
   public:
    LStringParser *m_pSource = nullptr;
    uint64_t m_iBegin = 0;
    uint64_t m_iEnd = 0;
    LObjPtr m_pObject;
    LArrangementBuffer *m_pLayout = nullptr;
    // The namespace whose static data holds the variable; a value known only when the
    // enclosing code runs is then stored by that code.
    LNamespace *m_pStaticScope = nullptr;
    LString m_name;
    std::vector<LNamespace *> m_vecUsing;
  };
  void CompileDelayInitVar(DelayInitVar &delayed);
  // Const object variables of a scope whose initial value the enclosing code stores when it
  // runs: until then the element holds nothing, so their reads load the element at run time
  // rather than take what it holds while compiling.
  std::set<std::pair<const LObject *, std::u32string>> m_setStoredConsts;
  bool IsStoredConst(const LObject *holder, const char32_t *name) const;
  void StoreStaticInitialValue(DelayInitVar &delayed, const LType &type, const DataWindow &window);
  // The value of a local at its declaration: an expression, "[...]" or "{...}".
  void ParseInitialValue(LStringParser &source, const std::shared_ptr<LExprValue> &target,
                         const std::vector<LNamespace *> &names, const char32_t *terminators);
  void ParseInitialValuePart(LStringParser &source, const std::shared_ptr<LExprValue> &target,
                             const std::vector<LNamespace *> &names, const char32_t *terminators,
                             bool inList);

  // The declared arguments of a function up to one of the terminators (not consumed): a type,
  // a name and a constant default each.
  void ParseArgumentList(LStringParser &source, LPrototype &prototype,
                         const std::vector<LNamespace *> *extra, const char32_t *terminators);
  // A token that may name a label, a variable or an argument.
  bool IsUserDefinedName(const LString &token) const;

  // The anonymous body of a script's top-level statements, and its run once compiled.
  std::shared_ptr<Context> BeginTopLevelCode(LNamespace *scope, int32_t nestType);
  void FinishTopLevelCode(const std::shared_ptr<Context> &context);
  // A script file compiled once per machine into the current (or a new) package; 132 when it
  // cannot be opened.
  void IncludeScript(const char32_t *name, LDirectory *includer);
  // A whole source as the top-level statements of the global namespace.
  void CompileSource(LStringParser &source);
  // Text made into a callable function object (one reference for the caller), or null after
  // an error; the diagnostic lines go to `output`.
  static LFunctionObj *CompileExpressionAsFunc(LVirtualMachine &vm, const char32_t *expression,
                                               LClass *thisClass, LString *output,
                                               const LType *resultType);
  // As CompileExpressionAsFunc, the function giving what the text designates: a variable held
  // by value gives a pointer to it, which reads the variable's present value whenever it is
  // read; other values are returned as they are. A variable that holds an object (a String,
  // an Object, a pointer) has no address to give: *objectVariable (may be null) is set for it,
  // and the caller that follows the variable runs the function again to read it.
  static LFunctionObj *CompileReferenceAsFunc(LVirtualMachine &vm, const char32_t *expression, LString *output,
                                              bool *objectVariable = nullptr);
  static LFunctionObj *CompileStatementsAsFunc(LVirtualMachine &vm, const char32_t *statements,
                                               const LType &resultType, LClass *thisClass,
                                               LString *output);

  // A new nest of the kind, current in the current context (unlinked without one: 158).
  std::shared_ptr<CodeNest> OpenNest(int32_t type);

  // Writes the source's value into the stack entry of the destination's, so both branches of
  // a conditional leave their result in one place.
  void MoveValueToEntry(std::shared_ptr<LExprValue> destination, std::shared_ptr<LExprValue> source);
  // As MoveValueToEntry, for a destination that keeps a counted object past the source's entry:
  // the source's own reference goes when its entry is popped, so the destination takes another.
  void MoveOwnReference(std::shared_ptr<LExprValue> destination, std::shared_ptr<LExprValue> source);

  // One expression from the source's position up to a terminator character or an operator
  // that binds no tighter than `priority`; null or a void value after an error.
  std::shared_ptr<LExprValue> ParseExpression(LStringParser &source,
                                              const std::vector<LNamespace *> *extra,
                                              const char32_t *terminators, int priority);
  // Compiles an operand whose value a constant has decided: its errors are reported, its words
  // and stack entries dropped.
  // Returns the type the skipped operand would have had.
  LType SkipExpression(LStringParser &source, const std::vector<LNamespace *> *extra,
                       const char32_t *terminators, int priority);
  // A number at the source's position, reported to the thread's compiler.
  static std::shared_ptr<LExprValue> ParseNumberLiteral(LStringParser &source);
  // A prefix or postfix operator on its operand.
  std::shared_ptr<LExprValue> EvalUnaryOperator(int32_t op, bool postfix,
                                                std::shared_ptr<LExprValue> operand);
  std::shared_ptr<LExprValue> CompileUnaryOperatorCall(const LType &result,
                                                       std::shared_ptr<LExprValue> operand,
                                                       int32_t op,
                                                       uint64_t (*native)(uint64_t, uint64_t),
                                                       uint64_t data, LObject *script);
  std::shared_ptr<LExprValue> CompileObjectUnaryOperator(int32_t op,
                                                         std::shared_ptr<LExprValue> operand);
  // sizeof: of a type (a constant; 49 for object types), of an operand's value.
  std::shared_ptr<LExprValue> CompileSizeofType(const LType &type);
  std::shared_ptr<LExprValue> CompileSizeof(std::shared_ptr<LExprValue> operand);
  std::shared_ptr<LExprValue> ParseSizeofExpression(LStringParser &source,
                                                    const std::vector<LNamespace *> *extra,
                                                    const char32_t *terminators);
  // The element a subscript designates: an indexed or keyed element, or a class's operator.
  std::shared_ptr<LExprValue> CompileElementAccess(std::shared_ptr<LExprValue> left,
                                                   std::shared_ptr<LExprValue> index);
  // Function literals: "[names]" after its "[", the body after the prototype (the closure
  // made with its captures), and the whole literal after the word "function".
  bool ParseCaptureList(LStringParser &source, std::vector<LString> &names,
                        std::vector<std::shared_ptr<LExprValue>> &values, const std::vector<LNamespace *> *extra);
  std::shared_ptr<LExprValue> CompileFunctionLiteralBody(LStringParser &source,
                                                         const std::shared_ptr<LPrototype> &declared,
                                                         const std::vector<LString> &names,
                                                         std::vector<std::shared_ptr<LExprValue>> values,
                                                         const std::vector<LNamespace *> *extra);
  std::shared_ptr<LExprValue> ParseFunctionLiteral(LStringParser &source, const std::vector<LNamespace *> *extra);
  // new T[n]: a pointer over a new buffer of n elements of a value type.
  std::shared_ptr<LExprValue> ParseNewExpression(LStringParser &source,
                                                 const std::vector<LNamespace *> *extra);
  std::shared_ptr<LExprValue> PushNewObject(LClass *cls);
  // Objects: the constructor for the argument types (null when none), the arguments of a
  // construction from its "(", a new instance with its constructor called; `new` of an
  // object type; a class name followed by "(" (null when no "(" follows); and `super`.
  LFunctionObj *FindConstructor(LClass *cls, const std::vector<LType> &types);
  bool StartsBodyLiteral(LStringParser &source);
  std::shared_ptr<LExprValue> ParseTaskBody(LStringParser &source, LClass *cls, const LType &result,
                                            const std::vector<LNamespace *> *extra);
  bool ReadConstructionArguments(LStringParser &source, const std::vector<LNamespace *> *extra,
                                 std::vector<std::shared_ptr<LExprValue>> &arguments);
  // The constant dimensions after the first of `new T[n][c]...` (errors 61 and 68).
  bool ParseFurtherDimensions(LStringParser &source, const std::vector<LNamespace *> *extra,
                              std::vector<uint64_t> &dims, uint64_t &product);
  std::shared_ptr<LExprValue> ConstructObject(LClass *cls, bool withArguments,
                                              std::vector<std::shared_ptr<LExprValue>> arguments);
  std::shared_ptr<LExprValue> ParseNewObject(LStringParser &source, LType type,
                                             const std::vector<LNamespace *> *extra);
  // The "*" and "[]" suffixes of a type written in an expression.
  void ParseTypeSuffix(LStringParser &source, LType &type);
  std::shared_ptr<LExprValue> ParseClassExpression(LStringParser &source, LClass *cls,
                                                   const std::vector<LNamespace *> *extra);
  std::shared_ptr<LExprValue> CompileSuper();
  // After super: ".name" of a method of the base, bound to super without a virtual call;
  // the value unchanged (and the source not moved) otherwise.
  std::shared_ptr<LExprValue> BindBaseMethod(LStringParser &source, std::shared_ptr<LExprValue> base);
  void AllocatePointerBuffer(std::shared_ptr<LExprValue> pointer, std::shared_ptr<LExprValue> bytes);
  // A constant String of the text.
  std::shared_ptr<LExprValue> MakeConstString(const LString &text);
  // A constant holding the object (Object's null for none).
  std::shared_ptr<LExprValue> MakeConstObject(LObject *object);
  // A primitive value as an Integer or Double object.
  std::shared_ptr<LExprValue> BoxPrimitive(std::shared_ptr<LExprValue> value);
  // A constant Array or Map as the container class of the element class (125 and null when it
  // cannot; the object itself without an element class).
  LObjPtr CastConstArray(LObject *object, LClass *element);
  LObjPtr CastConstMap(LObject *object, LClass *element);
  LObjPtr CastConstContainer(LObject *object, LClass *element, bool map);
  bool ParseMapLiteralKey(LString &key, LStringParser &source);
  // "[a, b]" and "{k: v}": a constant while the elements are, then stores made by code.
  std::shared_ptr<LExprValue> ParseContainerLiteral(LStringParser &source,
                                                    const std::vector<LNamespace *> *extra,
                                                    LClass *element, bool map);
  // The value of an expression text as far as the compiler can work it out, without running
  // code of its own; a null object value when it cannot.
  static LValue EvaluateExpression(LStringParser &source, LVirtualMachine *vm,
                                   const std::vector<LNamespace *> *extra,
                                   const char32_t *terminators, int priority);
  static int64_t EvaluateExpressionAsInteger(LStringParser &source, LVirtualMachine *vm,
                                             const std::vector<LNamespace *> *extra,
                                             const char32_t *terminators, int priority);

  // The value a reference stands for, loaded where it needs a word; other values unchanged.
  std::shared_ptr<LExprValue> LoadReferenceValue(std::shared_ptr<LExprValue> value);
  // A primitive read through a pointer: folded from a constant pointer, else one load word.
  std::shared_ptr<LExprValue> LoadThroughPointer(std::shared_ptr<LExprValue> value);

  // Memory: the type a pointer type points to (unused kind for others); whether a value or
  // its base chain is a fetch_addr pointer.
  static LType PointedTypeOf(const LType &type);
  static bool IsFetchAddrDerived(const LExprValue &value);
  // Folds a chain of member forms into its base: the constant offsets summed and returned,
  // the others gathered into `index`.
  int64_t SumMemberOffsets(std::shared_ptr<LExprValue> &value, std::shared_ptr<LExprValue> &index,
                           int64_t offset);
  // index + offset as one long value.
  std::shared_ptr<LExprValue> MakeOffsetValue(std::shared_ptr<LExprValue> index, int64_t offset);
  // The frame slot of a local variable value, -1 when none.
  int64_t FindLocalSlot(const LExprValue *value) const;
  // The raw address of a memory reference, checked for `size` bytes, as a fetch_addr value on
  // the stack; a fix-up writes the variable's final range into the word.
  std::shared_ptr<LExprValue> FetchAddress(std::shared_ptr<LExprValue> value, int64_t offset,
                                           int64_t size, const std::shared_ptr<LLocalVar> &fixup,
                                           bool checkAlignment);
  // A value held in the frame by value (a local structure or data array) as a pointer over its
  // slots; any other value unchanged.
  std::shared_ptr<LExprValue> MaterializeInlineLocal(std::shared_ptr<LExprValue> value);
  // A pointer to an object's own data (119 for a primitive).
  std::shared_ptr<LExprValue> ConvertToPointer(std::shared_ptr<LExprValue> value);
  // A pointer folded into one pointer-plus-offset value, its alignment checked (90 for a
  // constant pointer, warning 168 and a CheckPointer word otherwise).
  std::shared_ptr<LExprValue> CheckPointerValue(std::shared_ptr<LExprValue> value);
  // A member form (base + offset) as one pointer value; anything else unchanged.
  std::shared_ptr<LExprValue> MakeAddressOf(std::shared_ptr<LExprValue> value);
  // A pointer to the memory a reference or pointer element designates.
  std::shared_ptr<LExprValue> MakePointerValue(std::shared_ptr<LExprValue> value);
  // A store of a primitive kind through a pointer (plus an optional run-time index).
  void CompileStoreThroughPointer(std::shared_ptr<LExprValue> pointer, std::shared_ptr<LExprValue> index,
                                  int32_t kind, std::shared_ptr<LExprValue> value);

  // The value brought onto the evaluation stack (constants pushed); 37 when it cannot be.
  std::shared_ptr<LExprValue> EvaluateToStack(std::shared_ptr<LExprValue> value);
  // A stack entry of its own holding the value, with a reference of its own for an object.
  std::shared_ptr<LExprValue> PushValueCopy(std::shared_ptr<LExprValue> value);
  // The operand in a shape a fold can read; errors leave it as it was.
  std::shared_ptr<LExprValue> ResolveConstOperand(std::shared_ptr<LExprValue> value);
  // Reports (97) and clears an exception a compile-time run left in this thread's context.
  void ReportConstEvalException();
  void ReportException(LObject *exception);
  // The exception the top-level code left (m_pUncaught), as a run-time error line.
  void ReportUncaughtException();

  // Constants pushed onto the stack; other values come back as they are.
  std::shared_ptr<LExprValue> PushValue(std::shared_ptr<LExprValue> value);
  std::shared_ptr<LExprValue> PushPrimitiveConst(int32_t type, uint64_t raw);
  std::shared_ptr<LExprValue> PushObjectConst(const LType &type, LObject *object, bool link,
                                              bool shared);
  // The value, or a copy nobody else holds.
  std::shared_ptr<LExprValue> MakeUniqueValue(std::shared_ptr<LExprValue> value);
  // Nothing but the caller (and the stack model) holds the value.
  bool IsOnlyReference(const std::shared_ptr<LExprValue> &value) const;

  // The value converted to the type: constants folded, conversion words otherwise; 124 when
  // it cannot be, 165 for implicit narrowing. A refused value comes back unconverted.
  // `storeNarrows`: the value goes straight into a store of the type's own width, which cuts
  // a narrowed integer word itself.
  std::shared_ptr<LExprValue> CastExprTo(std::shared_ptr<LExprValue> value, const LType &type,
                                         bool explicitCast, bool storeNarrows = false);
  // The conversion by the types' kinds and classes, without the target's alias.
  std::shared_ptr<LExprValue> CastExprToKind(std::shared_ptr<LExprValue> value, const LType &type,
                                             bool explicitCast, bool storeNarrows = false);
  // Whether a store into `target` cuts an integer word to the target's width itself.
  bool StoresAtItsWidth(const LExprValue &target) const;
  // A conversion the program writes, (T)x or T(x): CastExprTo, and an integer that changes
  // its sign without narrowing cut as its constant would be.
  std::shared_ptr<LExprValue> CastWrittenTo(std::shared_ptr<LExprValue> value, const LType &type, bool explicitCast);
  // A run-time integer word cut to the width of `kind`: masked for an unsigned kind, its sign
  // spread from the width for a signed one (as a constant is folded).
  std::shared_ptr<LExprValue> CutWordToKind(std::shared_ptr<LExprValue> value, int32_t kind);
  // A computed run-time value of a narrow integer kind cut to what its kind holds, typed `type`;
  // constants and wider kinds are left as they are.
  std::shared_ptr<LExprValue> CutToItsKind(std::shared_ptr<LExprValue> value, const LType &type);
  // A constant function name, method list or function object as a value of a function type.
  std::shared_ptr<LExprValue> CastToFunctionType(std::shared_ptr<LExprValue> value, const LType &type);
  // A primitive as an Integer, Double or String object; an Integer or Double object as a
  // primitive.
  std::shared_ptr<LExprValue> BoxValue(std::shared_ptr<LExprValue> value, const LType &type, bool toString);
  // A pointer as a pointer to a base or derived structure (moved by the base's offset), or
  // as a non-pointer type.
  std::shared_ptr<LExprValue> CastPointerValue(std::shared_ptr<LExprValue> value, const LType &type,
                                               bool explicitCast);
  std::shared_ptr<LExprValue> UnboxValue(std::shared_ptr<LExprValue> value, const LType &type);
  // A condition as a boolean: numbers compared with 0, objects with null.
  std::shared_ptr<LExprValue> ConvertToBoolean(std::shared_ptr<LExprValue> value);

  // The kind two numeric operands meet in (the usual arithmetic conversion), and an operand
  // brought to it: an integer literal keeps its word unless `asKindValue` (it meets a value of
  // the kind), a run-time value takes the kind's value.
  static int32_t ArithmeticResultKind(int32_t a, int32_t b);
  std::shared_ptr<LExprValue> PromoteToKind(std::shared_ptr<LExprValue> value, int32_t kind, bool asKindValue = false);
  // The two branches of "c ? a : b", once both are known: numbers meet in their common kind.
  std::shared_ptr<LExprValue> CompileConditional(std::shared_ptr<LExprValue> condition,
                                                 LStringParser &source, const std::vector<LNamespace *> *extra,
                                                 const char32_t *terminators);
  // A binary operator on two operands, by its row; `extra` are further namespaces the
  // caller's names come from.
  std::shared_ptr<LExprValue> CompileBinaryOperator(std::shared_ptr<LExprValue> left, int32_t op,
                                                    std::shared_ptr<LExprValue> right,
                                                    const std::vector<LNamespace *> *extra = nullptr);
  // The call of an operator function on two operands, folded when both are constants.
  std::shared_ptr<LExprValue> CompileOperatorCall(const LType &result, std::shared_ptr<LExprValue> left,
                                                  std::shared_ptr<LExprValue> right, int32_t op,
                                                  uint64_t (*native)(uint64_t, uint64_t, uint64_t),
                                                  uint64_t data, LObject *script);
  // "instanceof" with its right operand read; null after an error.
  std::shared_ptr<LExprValue> CompileInstanceOf(std::shared_ptr<LExprValue> left, std::shared_ptr<LExprValue> right);
  std::shared_ptr<LExprValue> CompileObjectOperator(std::shared_ptr<LExprValue> left, int32_t op,
                                                    std::shared_ptr<LExprValue> right);
  // The structure class of a structure type (the machine's Structure for kind 14), else null.
  LClass *StructureOfType(const LType &type) const;
  // Operators whose left operand is a pointer: a pointed structure's operators, arithmetic in
  // elements, comparison by address; a structure's own operators called on its address; and
  // ":=" into a pointed structure, by its operator or by the pointer's "copy".
  std::shared_ptr<LExprValue> CompilePointerOperator(std::shared_ptr<LExprValue> left, int32_t op,
                                                     std::shared_ptr<LExprValue> right);
  std::shared_ptr<LExprValue> CompileStructureOperator(std::shared_ptr<LExprValue> left, int32_t op,
                                                       std::shared_ptr<LExprValue> right);
  // ":=" asks the structure's own operator first; "=" (withOperator false) copies the bytes.
  std::shared_ptr<LExprValue> CompileStructureCopy(std::shared_ptr<LExprValue> left,
                                                   std::shared_ptr<LExprValue> right, bool withOperator = true);
  // An operator function declared in a namespace in view for the two operands, or null.
  std::shared_ptr<LExprValue> CallNamespaceOperator(std::shared_ptr<LExprValue> &left, int32_t op,
                                                    std::shared_ptr<LExprValue> &right,
                                                    const std::vector<LNamespace *> *extra);
  // The class of "this" of the body being compiled, null when none.
  LClass *GetThisClass() const;
  // 3 inside the class, 2 inside a class derived from it, 1 elsewhere.
  uint32_t GetAccessLevel(const LClass *cls) const;

  // Stores into a variable or an element; an initialisation may write a const target.
  void StoreValue(std::shared_ptr<LExprValue> target, std::shared_ptr<LExprValue> value,
                  bool initialisation);
  // A store into memory a pointer reaches: a primitive, or a structure copied.
  void StoreThroughReference(std::shared_ptr<LExprValue> target, std::shared_ptr<LExprValue> value);
  // A structure's bytes copied from the value's into the target's memory.
  void CopyStructure(std::shared_ptr<LExprValue> target, std::shared_ptr<LExprValue> value);
  // Element stores by index and by String key.
  void StoreArrayElement(std::shared_ptr<LExprValue> object, std::shared_ptr<LExprValue> index,
                         std::shared_ptr<LExprValue> value);
  void StoreMapElement(std::shared_ptr<LExprValue> object, std::shared_ptr<LExprValue> key,
                       std::shared_ptr<LExprValue> value);
  // The local variable that owns a frame slot in the open nests, innermost first.
  std::shared_ptr<LLocalVar> GetLocalVarAt(int64_t slot) const;

  // Calls: a callee with its this (or none) and arguments; the call of one known function;
  // the arguments read up to a closing character (not consumed).
  std::shared_ptr<LExprValue> CompileCall(std::shared_ptr<LExprValue> self,
                                          std::shared_ptr<LExprValue> callee,
                                          std::vector<std::shared_ptr<LExprValue>> arguments);
  std::shared_ptr<LExprValue> CallFunctionObject(std::shared_ptr<LExprValue> self,
                                                 LFunctionObj *function,
                                                 std::vector<std::shared_ptr<LExprValue>> arguments);
  bool ParseCallArguments(LStringParser &source, std::vector<std::shared_ptr<LExprValue>> &out,
                          const std::vector<LNamespace *> *extra, const char32_t *closing);
  static std::vector<LType> GetArgumentTypes(const std::vector<std::shared_ptr<LExprValue>> &arguments);
  void PushCallArguments(const LPrototype &prototype, std::shared_ptr<LExprValue> self,
                         std::vector<std::shared_ptr<LExprValue>> arguments);
  std::shared_ptr<LExprValue> PushCallResult(const LPrototype &prototype);
  // Warns when a local holding a fetched address is in scope of the call.
  void CheckFetchAddrInCall();
  // A function that may run at compile time, run on constant operands: a constant.
  std::shared_ptr<LExprValue> EvaluateConstCall(std::shared_ptr<LExprValue> self, LFunctionObj *function,
                                                std::vector<std::shared_ptr<LExprValue>> arguments);
  // A value made a fresh entry of a call: this, an argument or the function object.
  std::shared_ptr<LExprValue> PrepareArgument(std::shared_ptr<LExprValue> value, bool keepReference);
  std::shared_ptr<LExprValue> PushArgumentEntry(std::shared_ptr<LExprValue> value, bool addReference);
  // A name among the locals, the with-objects and the scopes of the open nests, innermost first.
  std::shared_ptr<LExprValue> GetLocalSymbol(const char32_t *name);
  // A member of an object value by name: its variables, its methods bound to it, then its
  // class's names; null when none.
  // `called`: the name is called, so a member function of that name comes before a field of it.
  std::shared_ptr<LExprValue> GetMemberOf(std::shared_ptr<LExprValue> object, const char32_t *name,
                                          bool called = false);
  // The call of the overload among a class's slots that fits the arguments.
  std::shared_ptr<LExprValue> CompileVirtualCall(std::shared_ptr<LExprValue> self, LClass *cls,
                                                 const std::vector<size_t> &slots,
                                                 std::vector<std::shared_ptr<LExprValue>> arguments);
  // The member a scope names after "::" (the source after it).
  std::shared_ptr<LExprValue> CompileScopeOperator(LStringParser &source,
                                                   std::shared_ptr<LExprValue> left);
  std::shared_ptr<LExprValue> ParseGlobalScope(LStringParser &source);
  // A namespace or class used as a scope.
  static std::shared_ptr<LExprValue> MakeNamespaceValue(LNamespace *ns);
  // A name among a scope's variables, functions, nested scopes and aliases, then its bases.
  std::shared_ptr<LExprValue> GetSymbolInNamespace(const char32_t *name, LStringParser *source,
                                                   LNamespace *ns,
                                                   const std::vector<LNamespace *> &list,
                                                   int depth = 0);
  // A constant pointer over the bytes of a variable held in the scope's data buffer.
  std::shared_ptr<LExprValue> MakeNamespacePointer(LNamespace &ns, uint64_t offset, uint64_t size,
                                                   const LType &type);
  // Storage of a structure or data array becomes the pointer to it (in place).
  std::shared_ptr<LExprValue> DecayToPointer(std::shared_ptr<LExprValue> value);
  // After the word "operator": the function name "operator" + blank + symbol (+ closing).
  // An operand names the token that is no operator as the first text, a scope member as the
  // second.
  LString ReadOperatorFunctionName(LStringParser &source, bool &ok, bool tokenFirst = false);
  // The value a name stands for in the open nests and the namespaces, or null.
  // `called` as GetMemberOf takes it, for a member of this.
  std::shared_ptr<LExprValue> GetSymbolAs(const char32_t *name, const std::vector<LNamespace *> *extra,
                                          bool called = false);

  // The operand resolved before an operator reads it.
  std::shared_ptr<LExprValue> EvaluateOperand(std::shared_ptr<LExprValue> value);
  void PushStack(std::shared_ptr<LExprValue> value);
  void PopStack(uint64_t count);
  // Makes an object on the top entry known to the machine's list the unwinding releases.
  void RegisterObjectEntry(const std::shared_ptr<LExprValue> &value);

  static thread_local LCompiler *t_pCurrent;

 public:

  LVirtualMachine *m_pVM;
  LStringParser *m_pSource;
  uint64_t m_iStatementSource = 0;
  LString m_sourceName;
  LString m_strComment;  // the documentation comment before the current statement
  // The parser the last statement came from (by serial) and, when it is a source file, the file.
  uint64_t m_nCommentSourceSerial = 0;
  LSourceFile *m_pCommentSource = nullptr;
  // Empties the source file's comment buffer once a declaration has taken its comment, so that
  // the next statement on the same line does not take it again.
  void SpendSourceComment();
  std::shared_ptr<Context> m_spContext;
  int m_nWarningLevel = 3;
  uint64_t m_nErrorCount = 0;
  uint64_t m_nWarningCount = 0;
  uint32_t m_nPendingError = 0;
  // Bytes of data variables laid out by this compiler, in every scope and class together: the
  // layouts get their buffers while compiling, so a few declarations could take gigabytes.
  uint64_t m_nDataVariableBytes = 0;
  // Parentheses, prefixes and literals open inside one another at most this deep.
  uint32_t m_nExpressionDepth = 0;
  // Blocks open inside one another at most this deep.
  uint32_t m_nStatementDepth = 0;
  // The namespaces in scope of the statements being read, and their holding copies for the type
  // reader, one list for each statement open inside another.
  ReusedLists<LNamespace *> m_nameLists;
  ReusedLists<LObjPtr> m_scopeLists;
  // Asked between statements and between the slices of every run the compile makes; true
  // aborts the run (request 3) and ends the compile, with m_bStopped set.
  std::function<bool()> m_fnStop;
  bool m_bStopped = false;
  // Whether the top-level code runs after errors were reported: a host may want what did
  // compile to run, a developer's runner does not.
  bool m_bRunAfterErrors = true;
  // A stop posted from any thread (a deadline watcher, the host): it reaches the running code
  // at its next jump or call, and the natives that copy or build much look for it themselves.
  void PostStop();
  // The run whose script asked for this compile, if one did: its abort ends the compile too.
  LContext *m_pAskingRun = nullptr;
  // The exception the top-level run left uncaught, besides its error 97, and the line it was
  // first thrown on (0 when not known), read while its code still lives.
  LObjPtr m_pUncaught;
  int64_t m_iUncaughtLine = 0;
  // The file the statements being compiled come from, given to the code they compile into.
  std::shared_ptr<LSourceFile> m_spSourceFile;

  bool StopRequested();

 private:
  // The context whose code this compile runs now, for PostStop.
  void SetRunningContext(LContext *context);
  class CompileTimeRun;
  // The expression entry points' one body: a value, or with designate the address of the
  // memory it names (a pointer that follows the variable).
  static LFunctionObj *CompileValueAsFunc(LVirtualMachine &vm, const char32_t *expression, LClass *thisClass,
                                          LString *output, const LType *resultType, bool designate,
                                          bool *objectVariable = nullptr);
  // Where the last location was found, to count lines on from.
  struct LineIndex {
    const char32_t *text = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    uint64_t line = 1;
    uint64_t lineStart = 0;
  };
  LineIndex m_lineIndex;
  std::atomic<bool> m_bStopPosted{false};
  std::mutex m_mtxRunning;
  LContext *m_pRunning = nullptr;
};

// Makes a compiler the thread's current one for a scope; the previous one returns on every path.
class LCurrentCompiler {
 public:
  explicit LCurrentCompiler(LCompiler *compiler) : m_pSaved(LCompiler::t_pCurrent) {
    LCompiler::t_pCurrent = compiler;
  }
  ~LCurrentCompiler() { LCompiler::t_pCurrent = m_pSaved; }
  LCurrentCompiler(const LCurrentCompiler &) = delete;
  LCurrentCompiler &operator=(const LCurrentCompiler &) = delete;

 private:
  LCompiler *m_pSaved;
};

// A compiler that hands each diagnostic line to a function.
class LCompilerToReceiveOutput : public LCompiler {
 public:
  LCompilerToReceiveOutput(LVirtualMachine *vm, LStringParser *source,
                           std::function<void(const LString &)> output)
      : LCompiler(vm, source), m_fnOutput(std::move(output)) {}
  void OnOutput(const LString &line) override {
    if (m_fnOutput) m_fnOutput(line);
  }

  std::function<void(const LString &)> m_fnOutput;
};

// Makes the readers below the compiler report to the thread's compiler.
void InstallCompilerReportHooks();

}  // namespace Sorvath

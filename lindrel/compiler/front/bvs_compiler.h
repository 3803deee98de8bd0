// The compiler of the Lindrel game-script language: reads source statement by statement,
// recognises each statement by its first word and hands it to one of 74 handlers, runs the
// preprocessor, evaluates constant expressions and owns the code writers of a module.
//
// Every compiling operation returns a message (UTF-8, null for success): a constant, or the
// text of `Message`, which holds a composed message until the next composition.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/e_obj_array.h"
#include "base/e_string.h"
#include "base/e_syntax_template.h"
#include "base/e_tag_sort_array.h"
#include "base/e_wide_string.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/expressions/names/local_references.h"
#include "lindrel/compiler/expressions/names/class_lookup_memo.h"
#include "lindrel/compiler/expressions/names/scoped_symbol_index.h"
#include "lindrel/compiler/expressions/operands/plain_integer_types.h"
#include "lindrel/compiler/front/hot_cold.h"
#include "lindrel/compiler/front/operator_token.h"
#include "lindrel/compiler/front/statement_head_words.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/source/bvs_source_stream.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include <map>
#include <memory>

class BSLFileObject;
class BVSAssembler;
class BVSClassInfo;
class BVSInteger;
class BVSPrototypeInfo;
class BVSObject;

class BVSCompiler : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSCompiler)

 public:
  using SymbolTable = ETagSortArray<EWideString, BVSObject>;

  // ==== recorded statements ====
  // One statement kept for a later compilation: template bodies, function bodies delayed
  // until their class is complete, and the lines of an Assembler block.
  struct ETemplateStatement {
    // 0 keyword statement, 1 expression statement, 2 enumerator line, 3 Assembler-block
    // line, 4 collected Assembler line.
    std::uint32_t Type = 0;
    std::int32_t Code = -1;  // type 0: the statement's index in kStatements
    EWideString Text;        // what the handler reads (after the keyword)
    EString SourceName;
    std::int32_t Line = 0;
  };
  // A recorded block: its statements, the statement run after them with an empty text
  // (-1: none), and while it is being recorded the recording it interrupted.
  struct ERecordedBlock {
    virtual ~ERecordedBlock() = default;
    EObjArray<ETemplateStatement> Statements;
    std::int32_t EndCode = -1;
    ERecordedBlock* Interrupted = nullptr;  // not owned
    std::int32_t InterruptedEndCode = -1;   // the recording end code of the interrupted one
    // The open nests when the recording began: a recorded End line closes only skeleton nests
    // opened above it, never the nest that owns this block.
    std::uint32_t NestDepth = 0;
  };
  struct ETemplateArgument {
    std::uint32_t Kind = 0;  // 0 type parameter, 1 integer parameter
    EWideString Name;
  };
  struct ETemplateDefinition : ERecordedBlock {
    std::int32_t Kind = 1;  // 0 function, 1 class, 2 structure template
    EWideString Namespace;  // where it was defined (A::B), empty at top level
    EObjArray<ETemplateArgument> Arguments;
  };
  // A member-function body written inside its class block, compiled when the class completes.
  struct EDelayImplementation : ERecordedBlock {
    EWideString Name;
  };

  // One open block of ControlNests.
  struct EControlNest {
    // Unique over the process: lookups that depend on the open nests tell them apart by it.
    std::uint64_t Serial = NextNestSerial();
    std::int32_t Kind = -1;
    EWideString Name;
    std::int32_t SavedPhaseMask = -1;
    SymbolTable LocalSymbols;
    EWideString ClassName;
    EWideString ScopeName;
    EObjArray<EWideString> UsingNamespaces;

    // ---- declarations: nest fields
    EWStrTagArray<BVSTypeInfo> LocalTypes;  // template type parameters, instance placeholders
    EObjArray<EWideString> PendingNames;    // exceptions thrown and not caught in the block
    std::uint8_t SavedNakedMode = 0;        // the naked mode of a Function or Template nest
    std::uint8_t Instantiating = 0;         // the template nest of an instantiation
    EObjArray<EWideString> PendingInstances;  // instances made with this incomplete class
    EObjArray<BVSTypeInfo> LocalObjects;    // local variables; the index is the local index
    BVSStrBufTagArray LocalNames;           // their names, at the same index
    std::int32_t FrameBase = 0;             // naked: displacement of the block's locals area
    std::int32_t LocalsSize = 0;            // naked: bytes of the block's locals
    std::int32_t FrameSize = 0;             // naked Function nest: the deepest locals sum
    std::uint32_t Access = 0;               // class block: 0 public, 0x100 protected, 0x200 private
    BVSPrototypeInfo* Prototype = nullptr;  // Function nest: its prototype (not owned)
    std::int32_t FrameSizeOffset = -1;      // naked Function nest: the add.sp operand of the prologue
    // naked Function nest: frame slots that hold live temporaries across a call, below the
    // locals (placed at the end, when the deepest locals sum is known), and where each load
    // and store of one names its displacement: code offset and slot number.
    std::int32_t TemporarySlots = 0;
    // naked Function nest: the image its prologue went into; code written elsewhere meanwhile
    // (an argument list's trial, discarded) takes no slots.
    BVSExecutionImageCompiler* FrameImage = nullptr;
    std::vector<std::pair<std::uint32_t, std::int32_t>> TemporarySlotUses;
    // ==== nest fields ====
    std::uint8_t BeingCompleted = 0;        // class block: CompleteClass runs; bodies compile at once
    EObjArray<EDelayImplementation> DelayedImplementations;  // class bodies; Assembler: its lines
    EWStrTagArray<BVSClassInfo> LocalClasses;  // skeletons of classes opened while recording
    // Makes the qualifiers of `name` (A::B::C gives A::B, then A) visible from the nest.
    void AddEnclosingNamespaces(const wchar_t* name);
    // Makes the parents of `info` and their qualifiers visible from the nest.
    void AddParentClasses(BVSClassInfo* info);
    // ---- end declarations
    // ==== nest fields of the declaration statements ====
    std::int64_t EnumCounter = 0;      // Enumerator block: the next automatic value
    std::uint8_t ClassComplete = 0;    // class block: its class has been completed
    std::int32_t SkipJumpField = -1;   // Function nest: the module code's jump over the body

    // ==== control-statement nest fields ====
    // A label of a function: its code offset (-1 while only jumped to) and the jump fields
    // that go to it, patched at the end of the function.
    struct ELabelEntries {
      std::int32_t Position = -1;
      std::vector<std::uint32_t> References;
    };
    std::uint8_t LazyNameSpace = 0;        // legacy: a name space only once a local is declared
    std::uint8_t HasGoto = 0;              // a Goto left this label region or function
    std::uint8_t BranchReturned = 0;       // every path of the current branch returned
    std::uint8_t BranchLeft = 0;           // the current branch ended in a Break or Continue
    std::uint8_t ThenLeft = 0;             // If with Else: the Then branch returned or was left
    std::uint8_t AllBranchesReturned = 0;  // every earlier branch of an If chain returned
    std::int32_t PendingJump = -1;         // pending false jump, loop head or label position
    std::int32_t LoopHead = -1;            // naked While: its loop head in the encoder, or -1
    std::uint32_t LoopTestExit = 0;        // naked While: the test's jump out, to its exit writes
    std::vector<std::uint32_t> ExitJumps;  // jump fields patched to the block's end
    // naked For whose increment runs in place at Next: the increment's text, the locals the
    // For itself declares (its index), and the Continue jumps to the increment.
    std::uint8_t IncrementAtNext = 0;
    std::uint8_t HasLoopTest = 0;
    std::uint32_t ForLocals = 0;
    EWideString NextIncrement;
    std::vector<std::uint32_t> ContinueJumps;
    BVSExecutionImageCompiler::RegisterCache SavedRegisterCache{};
    // naked If chain: the cache the test's false jump brings to the next branch (the test's,
    // with what the right operand of an || bound when only its way jumps).
    BVSExecutionImageCompiler::RegisterCache SkipRegisterCache{};
    // naked If chain: where the test's false jump left the code (the loop's state there).
    BVSExecutionImageCompiler::WayMark SkipWayMark{};
    // naked If with Else: the cache where the Then branch jumped to the end keeping its
    // registers bound as at the test (KeptThenBranch set), for the join at EndIf.
    BVSExecutionImageCompiler::RegisterCache ThenRegisterCache{};
    std::uint8_t KeptThenBranch = 0;
    BVSTypeInfo SwitchValue;                 // Switch: the value's operand
    std::vector<BVSObject*> Constants;       // Switch: Case constants (owned), null for Default
    std::vector<std::uint32_t> CaseOffsets;  // Switch: where each Case's code starts
    std::map<std::wstring, ELabelEntries> Labels;  // Function nest: its labels
    EWideString HandlerName;                 // naked Try: handler function and label names
    EWideString CatchLabel;
    EWideString ExitLabel;
    BVSExecutionImageCompiler* HandlerCode = nullptr;  // naked Try: held by InlineFunctions
    std::int32_t TryFrameSize = 0;
    std::int32_t CatchCount = 0;
    std::unique_ptr<BVSAssembler> Assembler;      // Assembler block: its assembler
    EControlNest();
    ~EControlNest();
    EControlNest(const EControlNest&) = delete;
    EControlNest& operator=(const EControlNest&) = delete;
    // ==== nest reuse ====
    // Back to the state a new nest has, keeping the storage of its lists for the next block.
    void Reset();
  };

  // One open preprocessor construct of MacroNests.
  struct EMacroNest {
    std::int32_t Kind = 0;
    std::uint8_t FunctionMacro = 0;
    std::uint8_t StatementMacro = 0;
    std::uint32_t Skip = 0;
    std::int32_t Depth = 0;
    SymbolTable LocalSymbols;
    EObjArray<BVSSourceStream> Lines;
    EWideString Name;
    EWideString Template;
    EObjArray<EWideString> ArgumentNames;
    EWideString ForParts[7];
  };

  // A macro: its body lines, and for a function macro its parameter names.
  struct EMacroBlock : EObjArray<BVSSourceStream> {
    std::uint8_t FunctionMacro = 0;
    EWideString Name;
    // The compiled statement template; a macro whose template has elements is a statement macro.
    EStreamWideString::EUsage Usage;
    EObjArray<EWideString> ArgumentNames;
  };

  using Handler = const char* (BVSCompiler::*)(BVSSourceStream& statement);
  struct StatementEntry {
    const wchar_t* Word;
    Handler Run;  // null: the statement is not available in this compiler
  };
  static constexpr std::int32_t kStatementCount = 74;
  static constexpr std::int32_t kPseudoFirst = 58;
  static const StatementEntry kStatements[kStatementCount];

  // Options bits (Option statement).
  enum OptionBit : std::uint32_t {
    kCStyleNumber = 0x1,
    kNoEscapeInSingleQuote = 0x2,
    kCharacterCodeBySingleQuote = 0x4,
    kStrictType = 0x10,
    kCStyleCast = 0x20,
    kCStyleBasicType = 0x40,
    kCompatibleInt32 = 0x80,
    kNoWarningMoveByEqual = 0x100,
    kRealReservedWord = 0x1000,
    kSmallReservedWord = 0x2000,
    kExpresslyVirtual = 0x10000,
    kNakedNew = 0x20000,
    kTacitlyNakedCall = 0x40000,
    kDefaultNaked = 0x80000,
  };

  // Limits that keep untrusted source from recursing or looping without end.
  static constexpr std::int32_t kMaxDepth = 256;
  // Replayed lines (macro bodies, loop passes) one compilation may run; an expansion or a pass
  // of an empty body counts as one line.
  static constexpr std::int64_t kMaxExpansions = 100000;
  static constexpr std::int32_t kMaxMacroNests = 256;
  // Class, Structure, Union and Namespace blocks inside each other (open blocks of every kind
  // stop at kMaxDepth).
  static constexpr std::int32_t kMaxScopeNesting = 64;
  // Units of a scope's qualified name: every lookup in a scope composes names under each
  // visible prefix, so the prefixes' length bounds what a statement there costs.
  static constexpr std::uint32_t kMaxScopeNameUnits = 1024;
  static constexpr std::uint64_t kMaxConstantElements = 1u << 24;
  // Units of text and elements one constant holds in all, nested arrays included (32 MiB of text).
  static constexpr std::uint64_t kMaxConstantWeight = 1u << 24;
  // What every recursive reader answers past kMaxDepth levels.
  static constexpr char kNestingTooDeep[] = "入れ子が深すぎます。";
  // What an expansion or loop pass answers once the compilation's budget is spent.
  static constexpr char kExpansionBudgetSpent[] = "プリプロセッサの展開回数が上限を超えました。";

  BVSCompiler();
  ~BVSCompiler() override;
  BVSCompiler(const BVSCompiler&) = delete;
  BVSCompiler& operator=(const BVSCompiler&) = delete;

  // ---- module and statements
  virtual int BeginModule(BVSExecutionImage* target, const char* moduleName);
  virtual const char* CompileSource(BVSSourceStream& source, const char* fileName);
  virtual const char* CompileStatement(BVSSourceStream& statement, std::int32_t line, const char* fileName,
                                       bool topLevel);

  // ---- services
  virtual const char* EndModule(std::uint32_t flags);
  // A file the caller owns, or null.
  virtual BSLFileObject* OpenIncludeFile(const char* name);
  // The base sinks count and return null; a non-null answer stops the compilation.
  LINDREL_COLD virtual const char* ReportError(const char* message, const char* fileName, std::int32_t line);
  LINDREL_COLD virtual const char* ReportWarning(const char* message, const char* fileName, std::int32_t line);
  // Where the compiler's own warnings and the errors it raises without stopping go: to the
  // sinks, or, while a call's arguments are read on trial, into HeldDiagnostics (null then;
  // the sink answers when they are let through).
  LINDREL_COLD const char* Warn(const char* message, const char* fileName, std::int32_t line);
  LINDREL_COLD const char* RaiseError(const char* message, const char* fileName, std::int32_t line);
  virtual const char* ExpandTextMacros(BVSSourceStream& statement);
  virtual BVSObject* FindSymbol(const wchar_t* name);
  // FindSymbol's search of Symbols under the namespace prefixes in scope (not the bare name).
  BVSObject* FindPrefixedSymbol(const wchar_t* key);
  // Binds the evaluation context to a running image (member calls of constant expressions
  // run on it) and releases it again.
  virtual const char* BeginEvaluation(BVSExecutionImage* image);
  virtual void EndEvaluation();

  // ---- literals
  // The radix of a number at the position (-1: none); the position does not move.
  virtual std::int32_t ProbeNumberLiteral(BVSSourceStream& stream, bool* isReal);
  virtual const char* ReadIntegerLiteral(std::int64_t* value, BVSSourceStream& stream, std::int32_t radix);
  virtual const char* ReadRealLiteral(double* value, BVSSourceStream& stream, std::int32_t radix);
  virtual const char* ReadStringLiteral(EWideString& out, BVSSourceStream& stream, wchar_t quote);

  // ---- words and operators
  std::int32_t FindStatementWord(const wchar_t* text) const;
  std::int32_t FindPseudoInstruction(const wchar_t* text) const;
  // The same for a text of known length (no zero among its characters).
  std::int32_t FindStatementWord(const wchar_t* text, std::size_t length) const;
  std::int32_t FindPseudoInstruction(const wchar_t* text, std::size_t length) const;
  // 0 when the text is the reserved word under the reserved-word option.
  std::int32_t CompareReservedWord(const wchar_t* word, const wchar_t* text) const;
  const char* ParseOperator(BVSOperatorToken& token, const wchar_t* text, std::uint32_t prefix);
  // The same for the first `length` characters of a text, or those before its first zero when
  // one comes sooner: a token read where it stands in the stream.
  const char* ParseOperator(BVSOperatorToken& token, const wchar_t* text, std::uint32_t length, std::uint32_t prefix);
  // The warning a plain "=" read as an assignment may give (null: none, or the report's answer).
  [[gnu::noinline, gnu::cold]] const char* WarnOfPlainEqual();

  // ---- type descriptions
  // Reads one type description into the record (reset first).
  const char* ParseTypeDescription(BVSTypeInfo& record, BVSSourceStream& stream);
  // A new prototype object for a basic type word, or null.
  virtual BVSObject* CreateBasicTypeObject(const wchar_t* word);

  // ---- constant expressions
  const char* EvaluateConstExpression(BVSObject** result, BVSSourceStream& stream, std::int32_t minimumPrecedence,
                                      const wchar_t* terminators, bool valueOnly);

  // ==== expressions: operands, temporaries, the parser and the operator loop ====
  // Temporaries are registers 16 to 127 of the register machine, taken and given back in
  // strict stack order; object mode counts nothing.
  static constexpr std::int32_t kFirstTempRegister = 16;
  static constexpr std::int32_t kMaxTempRegisters = 112;
  std::int32_t AllocTempRegister();
  void ReleaseTempRegister();
  // The n-th live temporary from the top (0 = the top).
  std::int32_t GetTempRegister(std::int32_t n);
  void ReleaseOperandRegisters(const BVSTypeInfo& operand);
  void DiscardOperand(const BVSTypeInfo& operand);
  void PopValue();
  void DuplicateValue(std::int32_t n);
  // Values pushed (object mode) or put in a new temporary (naked mode).
  void EmitIntegerConstant(std::int64_t value);
  void EmitRealConstant(double value);
  bool EmitNumberConversion(BVSObject* target, const BVSTypeInfo& source, bool asVariable);
  // The value on top held by a reference with the whole-object view, as a variable is.
  void EmitVariableView();
  // Object code: a new Integer of a narrow type (Boolean, Int8 ... Uint32, Uint64) pushed;
  // false, and nothing written, for any other type.
  bool EmitNarrowIntegerObject(BVSObject* type);
  static bool IsNarrowIntegerType(BVSObject* type);
  void EmitStringConstant(const wchar_t* text);
  void EmitNewArray();
  void EmitOperate(std::uint8_t operation);
  // An opcode and its operand bytes, reported as the two writes would be.
  void EmitOpcodeAndByte(std::uint8_t opcode, std::uint8_t operand) { EmitOpcodeAndBytes(opcode, &operand, 1); }
  // Inline: most object code is written here, with a constant operand count.
  void EmitOpcodeAndBytes(std::uint8_t opcode, const void* operands, std::uint32_t count) {
    if (!Output->TryWriteOpcodeAndBytes(opcode, operands, count)) EmitOpcodeThenBytes(opcode, operands, count);
  }
  // The two writes, each reported: when the one append cannot be had.
  LINDREL_COLD void EmitOpcodeThenBytes(std::uint8_t opcode, const void* operands, std::uint32_t count);
  // Forward branches: the offset of the 32-bit displacement that PatchBranch completes.
  std::uint32_t EmitConditionalBranch(bool jumpWhenTrue, bool keepValue);
  std::uint32_t EmitBranch();
  void PatchBranch(std::uint32_t field);
  // Naked mode: the operand's value (or the address of its storage) into a register.
  void AllocOperandRegister(BVSTypeInfo& operand);
  // Naked mode: a storage operand becomes the value stored there (into `target`, or a
  // register of its own when -1).
  void LoadReference(BVSTypeInfo& operand, std::int32_t target);
  // Of a frame slot's local and an element whose address holds the top temporary, the element is
  // read first (the two operands of naked arithmetic, before either is loaded).
  void ReadElementBeforeLocal(BVSTypeInfo& a, BVSTypeInfo& b);
  // Naked integer and real arithmetic of a native class's operator.
  const char* CompileNakedNativeArithmetic(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                           std::int32_t operation);

  // Single instructions.
  // The Store operand that names no compound operator: a plain store.
  static constexpr std::uint8_t kPlainStore = 0xFF;
  void EmitStoreOperator(std::uint8_t operation);
  void EmitCompareCode(std::uint8_t comparison);
  void EmitSwap(std::int32_t depth);
  void EmitAddressOf(std::int32_t offset);
  void EmitNakedDereference(std::uint8_t storageCode);
  void EmitJumpTo(std::uint32_t target);
  // Naked code. A load of a register from a memory operand: `reg` names the wanted register and
  // comes back as the one that holds the value (a cached variable may already be in another).
  void EmitLoadOperand(std::int32_t& reg, const BVSTypeInfo& operand);
  // A 64-bit load of `reg` from memory in addressing form 0 (base), 1 (base + displacement),
  // 2 (base + index) or 3 (base + index + displacement); base 15 is no base.
  void EmitLoadIndirect(std::int32_t reg, std::int32_t form, std::int32_t base, std::int32_t displacement,
                        std::int32_t index);
  // A 64-bit store of register `value` to the address held in register `address`.
  void EmitStoreIndirect(std::int32_t value, std::int32_t address);
  // Reports an encoder answer (a message or a small result code); null stays quiet. The
  // check is inline: the encoder answers null nearly always, and the report is out of line.
  void ReportEncoderResult(const char* result) {
    if (result != nullptr) ReportEncoderFailure(result);
  }
  LINDREL_COLD void ReportEncoderFailure(const char* result);

  const char* ParseExpression(BVSTypeInfo& result, BVSSourceStream& stream, std::int32_t minimumPrecedence,
                              const wchar_t* terminators);
  // The precedence of a classified operator (0: ends any expression).
  static std::int32_t OperatorPrecedence(const BVSOperatorToken& token);
  const char* CompileBinaryOperator(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                    std::int32_t operation);
  const char* CompileComparison(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                std::int32_t comparison);
  // Registers of the encoder's cache pinned by operands of the current expression.
  std::vector<std::int32_t> PinnedCacheRegisters;
  // The last && or || joined in naked code: the code's end and join count there, its value's
  // register, the value that only the way through its right operand brings (false for ||,
  // true for &&) and the cache that way brings (every register equal to its slot).
  struct EShortCircuitJoin {
    std::uint32_t CodeEnd = UINT32_MAX;
    std::uint64_t Joins = 0;
    std::uint32_t Register = 0;
    bool Value = false;
    BVSExecutionImageCompiler::RegisterCache Cache{};
  };
  EShortCircuitJoin LastShortCircuitJoin;
  // Whether a conditional branch on `reg` written next leaves its way with value `value` from
  // the last join through its right operand alone: then `way` is the cache that way brings.
  bool ShortCircuitWay(std::uint32_t reg, bool value, BVSExecutionImageCompiler::RegisterCache& way) const;
  // The false jump of an If or ElseIf test, which sets the nest's SkipRegisterCache.
  std::uint32_t EmitIfTestBranch(EControlNest& nest);
  // The file CompileSource reads, while its own statements are compiled (null during a replay):
  // a naked function's body is read ahead from it for what may reach its frame.
  const BVSSourceStream* ActiveSource = nullptr;
  // Whether the body after the current statement, up to its EndFunc, may make a frame slot
  // reachable from outside the cache (frame_reach_scan.cpp); true when it cannot be told.
  bool BodyMayReachFrame();
  // Where CompileSource's statement being compiled starts in ActiveSource.
  std::uint32_t StatementStart = 0;
  // Before a naked call: the frame slots of the locals newer than their slots in the cache that
  // nothing reads from this statement on (local_reads_ahead.cpp); empty when it cannot be told.
  std::vector<std::int32_t> SlotsNotReadAgain();
  // The argument list of the naked call being written, as its expression stream holds it
  // (from its "(" to past its ")"); text null for other calls.
  struct ECallArgumentText {
    const wchar_t* text = nullptr;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
  };
  ECallArgumentText CallArgumentText;
  // The expression state around an argument trial: taken before, written back after.
  struct EExpressionState {
    std::uint32_t TrialMode = 0;
    std::int32_t TempRegisterCount = 0;
    std::int32_t TemporaryStackBytes = 0;
    std::int32_t ObjectStackEntries = 0;
    EObjArray<BVSTypeInfo> NakedTemporaries;
    std::vector<std::int32_t> PinnedCacheRegisters;
  };
  // Copies the state into the snapshot and starts a trial.
  void TakeExpressionState(EExpressionState& snapshot);
  // Ending the outermost trial drops the temporaries made during it.
  void RestoreExpressionState(const EExpressionState& snapshot);
  std::uint32_t TrialMode = 0;
  std::int32_t TemporaryStackBytes = 0;
  std::int32_t ObjectStackEntries = 0;
  EObjArray<BVSTypeInfo> NakedTemporaries;
  EObjArray<BVSTypeInfo> TrialTemporaries;
  // Objects made for the naked code of the current statement: what object functions returned
  // (a String, an object, a reference) and the statement's own Strings (for a naked function's
  // String result or parameter). Each address is kept in a frame slot, and the object is given
  // back at the statement's end unless a variable or a Return takes it.
  struct EMadeResult {
    BVSTypeInfo slot;         // the frame slot holding the address
    std::int32_t reg = -1;    // the register the result came back in
  };
  std::vector<EMadeResult> MadeResults;
  // After an object function's result came into naked code: keeps a made object for the
  // statement's end and marks the operand as that object's address.
  void HoldMadeResult(BVSTypeInfo& result);
  // A variable or a Return takes the object whose address `value` is: it is no longer given back.
  void TakeMadeResult(const BVSTypeInfo& value);
  // Gives back the objects held from entry `from` on (`preserve` >= 0 survives).
  void ReleaseMadeResults(std::size_t from, std::int32_t preserve);
  // Whether a naked reference bound now (a reference variable, a reference result) might name
  // an object held from entry `from` on, which the statement gives back before the reference
  // goes: such a binding is refused.
  bool BindsStatementObject(std::size_t from) const;
  // Temporary objects made so far (frame temporaries, trial ones included). A branch compares
  // it before and after its conditional part: a temporary made there would be destroyed at the
  // end of its scope on the path that never built it.
  std::uint32_t TemporaryObjectCount = 0;
  // The state of the statement being compiled (its trial, registers, temporaries and made
  // objects), set aside while recorded statements compile in the middle of it (a template
  // instance its expression names, in a call's argument trial too): they are real code with
  // statements of their own.
  struct EStatementState {
    EExpressionState expression;
    EObjArray<BVSTypeInfo> trialTemporaries;
    std::vector<EMadeResult> madeResults;
    std::uint32_t temporaryObjectCount = 0;
  };
  // Moves the state into `saved` and starts afresh, out of any trial.
  void SetStatementStateAside(EStatementState& saved);
  // Puts it back; what the replayed statements left is dropped.
  void RestoreStatementState(EStatementState& saved);
  // Classes: by name (nests, then visible prefixes, then as written) and by type object.
  BVSClassInfo* FindClassInfo(const wchar_t* name, std::int32_t* depth = nullptr);
  BVSClassInfo* FindClassInfoWithoutMemo(const wchar_t* name);
  // For a walk over many names: true when answers are kept, and then FindKeptClassInfo
  // answers as FindClassInfo does without looking at the state again, for as long as the
  // caller opens or closes no nest and declares nothing.
  bool BeginClassLookups();
  BVSClassInfo* FindKeptClassInfo(const wchar_t* name);
  // The state FindClassInfo's answers depend on, into ClassLookups' scratch; false when the
  // answers are not kept (a compiler image answers for symbols that change unseen).
  bool ClassLookupState();
  static std::uint64_t NextNestSerial();
  // The prefixes CollectVisibleNamespaces gives, in its order, as pointers into the open nests
  // and Using lists: valid while no nest closes and no Using line is added. `lookupsBegun`
  // tells whether the look-up memo is begun for the present state, as BeginClassLookups
  // would leave it.
  std::vector<const EWideString*> VisiblePrefixes(bool* lookupsBegun = nullptr);
  ClassLookupMemo ClassLookups;
  // Whether a class of TargetImage has a full name of several parts whose last part is the
  // name: when none has, no "prefix::name" lookup can find one and FindClassInfo goes
  // straight to the name as written. The parts are kept as the image's UTF-16 symbols are.
  bool MayFindScopedClass(const wchar_t* name, std::size_t length);
  void AddScopedClassLastPart(const BVSClassInfo& info);
  std::unordered_set<std::u16string> ScopedClassLastParts;
  std::vector<std::uint32_t> ScopedClassHoles;  // empty places among the first ScopedClassCount
  const BVSExecutionImage* ScopedClassImage = nullptr;
  std::uint32_t ScopedClassCount = 0;
  // The target's "Q::name" symbols by last part: FindClassInfo tries only the prefixes among
  // the name's qualifiers (on an image that answers for its own symbols).
  ScopedSymbolIndex ScopedSymbols;
  BVSClassInfo* GetObjectTypeInfo(BVSObject* typeObject);
  // The classes of the value kinds (Integer, Real, String, Array, Hash), asked for by every
  // operator: FindClassInfo's answer, whose symbol is remembered while no "prefix::name" can
  // find the class and the target's names and classes have not changed since.
  struct EValueClassLookup {
    const BVSExecutionImage* image = nullptr;
    std::uint32_t importChanges = 0;
    std::uint32_t classChanges = 0;
    std::uint32_t symbol = 0;
  };
  EValueClassLookup ValueClassLookups[5];
  BVSClassInfo* FindValueClassInfo(EValueClassLookup& lookup, const wchar_t* name);
  BVSClassInfo* GetScopeClass();
  // Appends the names of the public and protected ancestors, depth first, each class once.
  void CollectAncestorNames(BVSClassInfo* info, EObjArray<EWideString>& names);
  // The name prefixes visible from the innermost nest, innermost first.
  void CollectVisibleNamespaces(EObjArray<EWideString>& prefixes);
  // A scoped name: as written, its last part, and the scope before the last "::".
  struct EQualifiedName {
    EWideString FullName;
    EWideString Name;
    EWideString Scope;
    EQualifiedName() = default;
    // The declarator reader's starting record: full name and name the first token, no scope.
    explicit EQualifiedName(const wchar_t* first) : FullName(first != nullptr ? first : L""), Name(FullName) {}
    // Splits a written name at its last "::" outside angle brackets (null empties all three).
    void Set(const wchar_t* text);
  };
  using DeclaratorNameRecord = EQualifiedName;
  // The name records of the words an expression reads, one per nesting level of
  // ParsePrimaryWord (a call's arguments read their words one level deeper). A level's record
  // keeps its buffers from word to word, so a name is copied into room already there instead
  // of three strings being made and dropped per word.
  class WordNameLease {
   public:
    explicit WordNameLease(BVSCompiler& compiler);
    ~WordNameLease() { --compiler_.WordNameDepth; }
    WordNameLease(const WordNameLease&) = delete;
    WordNameLease& operator=(const WordNameLease&) = delete;
    // The level's record holding `first` as full name and name, with no scope (what
    // EQualifiedName(first) holds).
    EQualifiedName& Start(const wchar_t* first, std::uint32_t length);

   private:
    BVSCompiler& compiler_;
    EQualifiedName* record_;
  };
  std::vector<std::unique_ptr<EQualifiedName>> WordNameRecords;
  std::uint32_t WordNameDepth = 0;
  // 1 "stack", 2 "this", 3 "global", 4 "static", 5 "auto"; 0 for any other word.
  std::int32_t FindStorageClassWord(const wchar_t* word) const;
  // The frame number of a visible local of the function being compiled, or -1; its declared
  // type goes to `type` when given.
  std::int32_t FindLocalVariable(const wchar_t* name, BVSTypeInfo* type);
  // The same, with the local's declared record (owned by its nest; null when it has none)
  // instead of a copy.
  std::int32_t FindLocalDeclaration(const wchar_t* name, const BVSTypeInfo** declaredType);
  // The same with the name's BVSStrBufTagArray::HashOf at hand.
  std::int32_t FindLocalDeclaration(const wchar_t* name, std::uint32_t hash, const BVSTypeInfo** declaredType);
  // Object mode: Load of the storage class by name.
  void EmitLoadByName(std::int32_t storageClass, const wchar_t* name);
  virtual const char* ResolveName(BVSTypeInfo& dest, std::int32_t storageClass, const EQualifiedName& name,
                                  bool functionFlag);
  // A found local as ResolveName brings it in: `number` its frame number, `declaredRecord`
  // its record in the nest (null when it has none).
  void LoadLocalOperand(BVSTypeInfo& dest, const wchar_t* text, std::int32_t number,
                        const BVSTypeInfo* declaredRecord);
  // The same with FindEnclosingCatch's answer already at hand.
  void LoadLocalOperand(BVSTypeInfo& dest, const wchar_t* text, std::int32_t number,
                        const BVSTypeInfo* declaredRecord, bool inCatch);
  // What LoadPlainLocalWord made of a word.
  enum class EPlainWord {
    kOther,     // the stream as it was: the general path reads the word
    kLoaded,    // a visible local, loaded as ResolveName loads it
    kNotLocal,  // a plain name that is no local: for ResolveNameBeyondLocals
  };
  // The primary word at `chars` (already passed in the stream) when no macro, operator,
  // constant, type or storage word claims it and no call, scope or template arguments follow:
  // loaded when it is a visible local, without the name record; the stream is past the spaces
  // after it unless the answer is kOther.
  EPlainWord LoadPlainLocalWord(BVSTypeInfo& dest, BVSSourceStream& stream, const wchar_t* chars,
                                std::uint32_t length);
  // Plain (-1) and compound assignment; `initialise` when a declaration gives the first value.
  const char* CompileAssignment(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                std::int32_t operation, bool initialise);
  // Naked mode: stores the register into the storage the target describes.
  void EmitStore(std::int32_t reg, const BVSTypeInfo& target, std::int32_t extraDisplacement, bool uncached);
  // Naked mode: cuts the register to the width of the narrow integer the target stores
  // (Int8 to Uint32), before a value that may lie outside its type is stored there.
  void NarrowStoredValue(std::int32_t reg, const BVSTypeInfo& target);
  // A value about to be stored may lie outside its type: a worked-out register, not a
  // constant (cut at compile time) nor memory (loaded to its width).
  static bool MayExceedItsType(const BVSTypeInfo& value);
  // Naked mode: types a worked-out integer `result` in a register and cuts it to its narrow
  // type where the operation (a sum, difference, left shift, a product that keeps its
  // operands' width, a signed quotient by a variable or by -1) may carry bits beyond it, so
  // that every use sees the type's value.
  void CutNarrowResult(BVSTypeInfo& result, std::int32_t operation, std::int64_t leftRange, std::int64_t rightRange,
                       bool leftConstant, bool rightConstant);
  // What CutNarrowResult makes of a result of range `range`: the range it ends with, and
  // whether the register is cut to it.
  struct NarrowResultTyping {
    std::int64_t range;
    bool cut;
  };
  NarrowResultTyping NarrowResultOf(std::int32_t operation, std::int64_t leftRange, std::int64_t rightRange,
                                    bool leftConstant, bool rightConstant, std::int64_t range) const;
  // The range EmitNakedArithmetic gives an integer operation of two registers; 0 for an
  // operator it does not define.
  std::int64_t NakedIntegerRange(std::int32_t operation, std::int64_t leftRange, std::int64_t rightRange) const;
  // Whether EmitIntegerImmediateOperation writes one register and the constant for the
  // operation, rather than the general form of two registers.
  static bool TakesImmediateForm(std::int32_t operation, std::int64_t constant, bool constantOnRight);
  // Two naked integer constants, at least one of a cast's type: the value and type that the
  // same operands give in registers (a literal one as the immediate it would be).
  // Two naked integer constants folded as 64-bit words (an unsigned left operand shifting and
  // dividing unsigned): the value, or the fold's failure.
  static const char* FoldIntegerValues(std::int64_t* out, BVSInteger* left, BVSInteger* right, std::int32_t operation);
  const char* FoldTypedIntegerConstants(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                        std::int32_t operation);
  // A named constant (macro locals, the open nests up to a template, visible namespaces),
  // borrowed, or null.
  BVSObject* FindConstant(const wchar_t* name) { return FindSymbol(name); }
  // ==== end of expressions ====

  // ==== member and element access, parent casts, pointer conversions, unary and
  // special operators, naked arithmetic ====
  // "." (and the pseudo-member "parent"), unary "*", "->", ".*" / "->*" (`operatorClass` is the
  // operator reader's class of the token); the right operand of the last is read here.
  const char* CompileMemberReference(BVSTypeInfo& dest, const BVSTypeInfo& object, const wchar_t* name);
  const char* CompileDereference(BVSTypeInfo& dest, const BVSTypeInfo& pointer);
  const char* CompileArrowMemberReference(BVSTypeInfo& dest, const BVSTypeInfo& pointer, const wchar_t* name);
  const char* CompilePointerToMember(BVSTypeInfo& dest, const BVSTypeInfo& object, std::int32_t operatorClass,
                                     BVSSourceStream& stream, std::int32_t precedence, const wchar_t* terminators);
  // Whether the code being compiled may reach a member of access `level` (0, 0x100, 0x200) of
  // `info` through an operand whose access field is `access`.
  bool IsMemberAccessible(BVSClassInfo* info, std::uint32_t level, std::uint32_t access);
  // container "[" index "]".
  const char* CompileElementReference(BVSTypeInfo& dest, const BVSTypeInfo& container, const BVSTypeInfo& index);
  // The part of the object that belongs to the cast entry's parent class.
  const char* CastToParentClass(BVSTypeInfo& result, const BVSClassInfo::CastInfo& entry, BVSClassInfo* source,
                                const BVSTypeInfo& operand, std::uint32_t access);
  // Naked mode: reg = reg != 0 ? reg + offset : 0 (a null pointer stays null).
  void EmitNullPreservingOffset(std::int32_t reg, std::int32_t offset);
  // Conversion workers: through an "operator <type>" member function, and from a pointer.
  const char* ConvertByOperator(BVSTypeInfo& result, const BVSTypeInfo& target, const BVSTypeInfo& source,
                                std::uint32_t options, std::uint32_t access);
  const char* ConvertFromPointer(BVSTypeInfo& result, const BVSTypeInfo& target, const BVSTypeInfo& source,
                                 std::uint32_t options, std::uint32_t access);
  // A pointer moved by `offset` bytes along the class tree (a naked null pointer stays null).
  const char* MovePointer(BVSTypeInfo& result, const BVSTypeInfo& pointer, std::int32_t offset);
  // Unary operators 0 to 7 ("+", "-", not, lnot, prefix ++ --, postfix ++ --) and the special
  // operators (0 deselect, 1 boolean, 2 sizeof, 3 typeof, 8 deselect [], 9 "&", 10 "*").
  const char* CompileUnaryOperator(BVSTypeInfo& result, const BVSTypeInfo& operand, std::int32_t index);
  const char* CompileSpecialOperator(BVSTypeInfo& result, const BVSTypeInfo& operand, std::int32_t code);
  // Calls an operator member function of a script class on the operand (the one-operand
  // operators and conversion operators); `arguments` is the list the function was chosen for.
  const char* CallOperatorFunction(BVSTypeInfo& result, BVSClassInfo* info, const BVSTypeInfo& operand,
                                   BVSClassInfo::MemberFunction* function, EObjArray<BVSTypeInfo>& arguments,
                                   std::uint32_t access = 0);
  // Naked mode after an operator call: the operands' registers go, the value moves down.
  void FinishNakedOperatorCall(BVSTypeInfo& result, const BVSPrototypeInfo* function,
                               std::initializer_list<const BVSTypeInfo*> operands);
  // A binary or comparison operator function of a script class: left.operator(right).
  const char* CallBinaryOperatorFunction(BVSTypeInfo& result, BVSClassInfo* info, const BVSTypeInfo& left,
                                         const BVSTypeInfo& right, BVSClassInfo::MemberFunction* function);
  // An operator a script class inherits from a native parent (a class derived from String or
  // Array) is the parent's own operation: object mode leaves the parent's part of the left
  // operand under the right one and answers true, for the caller to write the native operation;
  // false (nothing written) for any other function.
  bool TakeInheritedNativeOperand(const char*& failure, BVSClassInfo* info, const BVSTypeInfo& left,
                                  const BVSClassInfo::MemberFunction* function);
  // Object mode, before a native class's own operation: a right operand (on top) of a script
  // class derived from that native class is replaced by its part of that class.
  const char* TakeNativePartOfRight(BVSClassInfo* native, const BVSTypeInfo& right);
  // "operator []" of a script class called with the index as its argument.
  const char* CallIndexOperator(BVSTypeInfo& dest, BVSClassInfo* info, const BVSTypeInfo& container,
                                const BVSTypeInfo& index, BVSClassInfo::MemberFunction* function);
  // The special operators on pointers, and the two deletions through a pointer.
  const char* CompilePointerSpecial(BVSTypeInfo& result, const BVSTypeInfo& operand, std::int32_t code);
  const char* CompileDeselectPointer(BVSTypeInfo& result, BVSTypeInfo& pointer, BVSObject* pointee);
  const char* CompileDeselectArrayPointer(BVSTypeInfo& result, BVSTypeInfo& pointer, BVSObject* pointee);
  // Naked mode: a jump over what follows when the pointer is null (the field to patch).
  std::uint32_t EmitNakedNullTest(const BVSTypeInfo& pointer, bool keepPointer);
  // The word "parent": this seen as its single parent class.
  const char* ResolveParentObject(BVSTypeInfo& result);
  // "::=": the reference variable on the left is bound to the value on the right.
  const char* CompileReferenceBinding(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators);
  // A prefix operator read where an operand was expected, with its operand.
  // A named constant by its full name, or, for C::N, N of a public or protected ancestor of C.
  BVSObject* FindNamedConstant(const EQualifiedName& name);
  // "@( text )" and "@Compile( text )": the constant String's text compiled as an expression.
  const char* CompileTextExpression(BVSTypeInfo& result, BVSSourceStream& stream);
  const char* CompilePrefixOperator(BVSTypeInfo& result, BVSSourceStream& stream, const BVSOperatorToken& token,
                                    const wchar_t* terminators);
  // The operators after an operand that reach into it: ".", "->" and "[".
  const char* CompileMemberOperator(BVSTypeInfo& result, BVSSourceStream& stream, bool arrow);
  const char* CompileElementOperator(BVSTypeInfo& result, BVSSourceStream& stream);
  // Before "->": the results of "operator ->" of the operand's class, until a pointer.
  const char* ApplyArrowOperators(BVSTypeInfo& result);
  // "name(" after "." or "->": a member call on the object (the stream stands before "(").
  const char* CompileMethodCall(BVSTypeInfo& result, BVSSourceStream& stream, const BVSTypeInfo& object,
                                const wchar_t* name);
  // Naked arithmetic of two register values, naked comparisons (folded for two constants),
  // pointer plus or minus an integer (`objectCode`: Operate, or Store for a compound
  // assignment), the byte offset of a naked pointer, and pointer comparisons.
  const char* EmitNakedArithmetic(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                  std::int32_t operation);
  const char* EmitNakedCompare(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                               std::int32_t comparison);
  const char* EmitPointerArithmetic(BVSTypeInfo& result, const BVSTypeInfo& pointer, const BVSTypeInfo& count,
                                    std::int32_t operation, std::uint8_t objectCode);
  void EmitNakedPointerOffset(BVSTypeInfo& result, const BVSTypeInfo& pointer, const BVSTypeInfo& count,
                              std::int32_t elementSize);
  const char* EmitPointerCompare(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                 std::int32_t comparison);
  // The integer range of a naked sum, difference or bitwise operation (the wider operand's,
  // the left one's at equal width) and of a naked product (the wider width, doubled unless the
  // C-like options are all on), whether the operands come in registers or as a constant.
  static std::int64_t NakedSumRange(std::int64_t left, std::int64_t right);
  std::int64_t NakedProductRange(std::int64_t left, std::int64_t right) const;
  // Naked mode: the result of an operation on registers a and b goes to the lower one.
  std::uint32_t MoveToLowerRegister(std::uint32_t a, std::uint32_t b);
  void MakeBooleanInRegister(BVSTypeInfo& result, std::uint32_t reg);

  // ==== calls, argument lists, call emission and the naked/object call bridge ====
  // A call by name; the stream stands after "(" and ends after ")". Storage class as
  // FindStorageClassWord gives it (5 for a name without one); the qualifier is the scope
  // written before the last "::" (empty for none).
  const char* CompileFunctionCall(BVSSourceStream& stream, BVSTypeInfo& result, std::int32_t storageClass,
                                  const EWideString& qualifier, const EWideString& name);
  // A member call on an object of class `info` already compiled (object mode: on the object
  // stack; naked: its address in a register). `chosen` receives the prototype called, or
  // null for a dynamic call or the implicit copy of a naked object; the caller sets the
  // result from it (SetCallResult, or an untyped reference when null).
  const char* CompileMemberFunctionCall(BVSSourceStream& stream, BVSClassInfo* info, BVSTypeInfo& object,
                                        const wchar_t* name, bool duplicateObject, BVSPrototypeInfo** chosen,
                                        std::uint32_t minimumAccess);
  // A call through a function pointer (naked functions in naked code only).
  const char* CompileIndirectCall(BVSSourceStream& stream, BVSTypeInfo& result, BVSTypeInfo& function);
  // The call "(" after a value: only a value that holds a function is called through.
  const char* CompileCallOnValue(BVSSourceStream& stream, BVSTypeInfo& result, BVSTypeInfo& function);
  // Reads "a, b, ...)" into argument records; with a prototype the arguments are converted,
  // defaults filled in and, in naked mode, argument i placed in register base + i.
  const char* ParseArgumentList(EObjArray<BVSTypeInfo>& arguments, const BVSPrototypeInfo* prototype,
                                BVSSourceStream& stream);
  // Whether the list at the stream's position is ")" alone and ParseArgumentList would read it
  // without a prototype, an error or a report: its trial then learns nothing.
  bool IsQuietEmptyArgumentList(BVSSourceStream& stream) const;
  void SetCallResult(BVSTypeInfo& result, const BVSPrototypeInfo* prototype);
  // Naked calls whose argument operands are compiled already: fits them to the prototype in
  // consecutive registers; *count receives the number of argument registers.
  const char* FitNakedCallArguments(const BVSPrototypeInfo* prototype, EObjArray<BVSTypeInfo>& arguments,
                                    std::int32_t* count);
  // Completes `Message` after a first line with the argument types (and the candidates).
  using CandidateList = EPtrObjArray<BVSClassInfo::MemberFunction>;
  [[gnu::cold]] const char* ComposeArgumentMessage(const char* head, const EObjArray<BVSTypeInfo>& arguments);
  [[gnu::cold]] const char* ComposeCandidateMessage(const char* head, const EObjArray<BVSTypeInfo>& arguments,
                                                    const CandidateList& candidates);
  [[gnu::cold]] void WarnAmbiguousCall(const char* head, const EObjArray<BVSTypeInfo>& arguments,
                                       const CandidateList& candidates);
  // Writes the call of a chosen prototype whose arguments are in place; `count` of
  // EmitFunctionCall counts every value in place, EmitMemberFunctionCall's the explicit ones.
  const char* EmitMemberFunctionCall(BVSClassInfo* info, const BVSTypeInfo& object, const BVSPrototypeInfo* prototype,
                                     EObjArray<BVSTypeInfo>& arguments, std::int32_t count, std::uint32_t access,
                                     bool nonVirtual);
  const char* EmitFunctionCall(const BVSPrototypeInfo* prototype, EObjArray<BVSTypeInfo>& arguments,
                               std::int32_t count);
  // A naked function returning an object by value gets the address of a temporary as a
  // hidden first argument; *hidden is 0 or 1.
  const char* PrepareObjectReturn(const BVSPrototypeInfo* prototype, std::int32_t* hidden);
  // The crossings between naked and object code (system calls "object_push_*", "object_pop_*").
  const char* EmitObjectPush(std::uint32_t flags, BVSObject* type, std::int32_t reg);
  void EmitObjectPop(std::uint32_t flags, BVSObject* type, std::int32_t reg);
  const char* EmitPushArgumentsToObjects(const BVSPrototypeInfo* prototype, std::int32_t count);
  const char* EmitPopArgumentsFromObjects(const BVSPrototypeInfo* prototype, const EObjArray<BVSTypeInfo>& arguments,
                                          std::int32_t count, std::int32_t* made);
  const char* EmitObjectCallCleanup(const BVSPrototypeInfo* prototype, std::int32_t made);
  void EmitPushArgumentRegisters(std::int32_t count);
  void EmitSaveAndPushArguments(std::int32_t count);
  // Whether the temporaries live across a naked call may go to the function's own frame slots
  // instead of the stack around the call: a frame of locals (its exits set sp from bp anyway),
  // no slot reachable through an address, no Try begun, not a template's function.
  bool KeepsTemporariesInFrame() const;
  // Stores temporaries 0 to `count` - 1 into their frame slots / loads them back. A store is
  // left out where the slot still holds its register: loaded by the last loads, with no code
  // since then that changes the register or that another way may enter.
  void EmitTemporariesToFrame(std::int32_t count, bool store);
  // Where the last loads of temporaries from their slots ended (image null: none since).
  struct TemporariesInSlots {
    BVSExecutionImageCompiler* image = nullptr;
    std::uint32_t end = 0;
    std::uint64_t joins = 0;  // the image's JoinCount there
    std::int32_t count = 0;
    std::uint32_t start = 0;  // where the loads begin
  };
  TemporariesInSlots LoadedTemporaries;
  // Before a call's stores: of the last loads (after the call before), those of temporaries in
  // `held` (still equal to their slots, so not stored again) that nothing has read since are
  // cut. The call's loads after it load them again.
  void CutUnreadTemporaryLoads(EControlNest& function, const TemporariesInSlots& loaded, std::uint32_t held);
  // The live temporary count while the right operand of a binary operator is read whose left
  // operand is the top temporary (-1: none). A call's result taken at that count is the
  // operator's right operand, or part of it: taken after its slot loads, it is read by the
  // operation where the call left it.
  std::int32_t RightOperandAt = -1;
  // At the function's end: the temporaries' slots placed below the deepest locals, their
  // accesses patched, the frame grown by them.
  void PlaceTemporarySlots(EControlNest& function);
  // With `taking`, the call's result is first moved into the temporary above the live ones,
  // which the pop leaves alone: the move then comes right after the stack adjustment, and the
  // machine runs the return, the adjustment and the move as one step.
  // `fromFrame`: the live temporaries were stored into their frame slots (EmitTemporariesToFrame).
  void EmitRestoreAfterCall(std::int32_t words, bool taking = false, bool fromFrame = false);
  // Argument lists being read inside each other: each level is read twice (trial and real),
  // so the nesting is capped.
  static constexpr std::int32_t kMaxArgumentNesting = 16;
  std::int32_t ArgumentNesting = 0;
  // The argument records each call's trial reading learnt, kept for one statement (or one
  // outermost call): the second reading of an enclosing list finds the trials of the calls
  // inside it here instead of repeating them, so nested calls cost linear work, not 2^depth.
  struct EArgumentTrialCache;
  // For its lifetime, `fresh`: the calls inside remember nothing from outside (a new statement
  // or a replayed one); otherwise: a cache exists (made here when none does). The one before
  // comes back at its end.
  class ArgumentTrialScope {
   public:
    ArgumentTrialScope(BVSCompiler& compiler, bool fresh);
    ~ArgumentTrialScope();
    ArgumentTrialScope(const ArgumentTrialScope&) = delete;
    ArgumentTrialScope& operator=(const ArgumentTrialScope&) = delete;
    // The cache was made here: no list read later in this scope starts where the first did.
    bool Outermost() const { return own_ != nullptr; }

   private:
    BVSCompiler& compiler_;
    EArgumentTrialCache* saved_;
    std::unique_ptr<EArgumentTrialCache> own_;
  };
  EArgumentTrialCache* ArgumentTrials = nullptr;
  // The scratch images the trials write into, one per level of trials inside each other,
  // emptied back to new before each use: making and dropping an image per call was most of
  // a trial's cost.
  std::vector<std::unique_ptr<BVSExecutionImageCompiler>> TrialImages;
  std::uint32_t TrialImagesInUse = 0;
  // Warnings and errors raised while DiagnosticHolds trial readings are open, in order. A
  // trial hands its own to its call: dropped when the list is read for real (that reading
  // raises them again), passed on through the funnel when it is not. A replay of recorded
  // statements runs once whatever reading made it, so it lifts the holds while it runs.
  struct EHeldDiagnostic {
    bool error = false;
    std::string message;
    std::string fileName;
    std::int32_t line = 0;
  };
  std::vector<EHeldDiagnostic> HeldDiagnostics;
  std::uint32_t DiagnosticHolds = 0;
  // Lets one held diagnostic through the funnel again (into an enclosing trial's hold, if any).
  LINDREL_COLD void PassOn(const EHeldDiagnostic& held);
  // The argument records the trials of lists made of one decimal number learnt, by its digits:
  // in object mode and under the same options such a list reads the same wherever it stands.
  // Emptied with the compiler's caches and whenever the options or the warning level change.
  struct ELiteralListTrial {
    std::wstring digits;
    EObjArray<BVSTypeInfo> arguments;
  };
  std::vector<std::unique_ptr<ELiteralListTrial>> LiteralListTrials;
  std::uint32_t LiteralListOptions = 0;
  std::int32_t LiteralListWarningLevel = 0;

  // ==== qualified names, declarators, conversions and conditions ====
  // Names of classes, structures and unions declared in the compilation, and the global
  // functions by name (object-mode ones and naked ones apart); the declaration statements fill them.
  BVSStrBufTagArray DeclaredClassNames;
  // The last parts of DeclaredClassNames' first DeclaredTypeLastPartsCount entries, for
  // MayNameType; kept up as names are added (the list only grows).
  struct EWideTextHash {
    using is_transparent = void;
    // FNV-1a over the code units, inline: the texts are short words, asked about for nearly
    // every statement, where the library's byte hash cost more than the look-up around it.
    std::size_t operator()(std::wstring_view text) const {
      std::uint64_t hash = 14695981039346656037ull;
      for (const wchar_t c : text) hash = (hash ^ static_cast<std::uint32_t>(c)) * 1099511628211ull;
      return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
  };
  std::unordered_set<std::wstring, EWideTextHash, std::equal_to<>> DeclaredTypeLastParts;
  std::uint32_t DeclaredTypeLastPartsCount = 0;
  // One bit per first character and length of the texts in DeclaredTypeLastParts: a name
  // whose bit is clear is in none of them, known without hashing it.
  std::uint64_t DeclaredTypeLastPartShapes[4] = {};
  static std::uint32_t TextShape(const wchar_t* text, std::size_t length) {
    return (static_cast<std::uint32_t>(text[0]) * 31u + static_cast<std::uint32_t>(length)) & 255u;
  }
  void AddDeclaredTypeLastPart(const wchar_t* text);
  // Words that began an expression statement and named no type, for the type reading such a
  // statement tries first (statement_type_words.cpp). The set holds while its stamp does:
  // the options, the type-name table and the target image's classes as they were.
  struct ENonTypeWordStamp {
    std::uint32_t options = 0;
    std::uint32_t typeNames = 0;
    const BVSExecutionImage* image = nullptr;
    std::uint32_t classChanges = 0;
    bool operator==(const ENonTypeWordStamp&) const = default;
  };
  // The non-type words are those of StatementHeadWords whose generation is this one: a new
  // stamp forgets them all at once.
  ENonTypeWordStamp NonTypeWordStamp;
  std::uint32_t NonTypeGeneration = 1;
  std::uint32_t NonTypeWordCount = 0;
  // The statements' first words, with what they read as (statement_type_words.cpp); the table
  // was filled under these reserved-word options.
  BVSStatementHeadWords StatementHeadWords;
  std::uint32_t StatementHeadOptions = 0;
  BVSStatementHeadWords::Facts StatementHeadFacts(const wchar_t* word, std::uint32_t length);
  void ForgetNonTypeWords();
  // Whether the statement's first word (read from `start`) is a plain word whose type
  // reading is the look-up of that word alone, in tables that show no local or declared types.
  bool IsPlainStatementWord(const wchar_t* word, std::uint32_t length, const BVSSourceStream& statement,
                            std::uint32_t start) const;
  ENonTypeWordStamp CurrentNonTypeWordStamp() const;
  bool IsKnownNonTypeWord(const BVSStatementHeadWords::Facts& head);
  void RememberNonTypeWord(const wchar_t* word, std::uint32_t length);
  // The type a statement without a statement word began with, as the statement's first
  // reading found it, for StatementVariable to take instead of reading the same words again
  // (declarations/leading_type.cpp). It holds only from that reading to the handler's start.
  struct ELeadingType {
    const BVSSourceStream* statement = nullptr;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    BVSTypeInfo type;
  };
  ELeadingType LeadingType;
  // Whether reading the type at [start, end) of the statement again could do anything but
  // give the same record: only plain (scoped) names and pointer marks are handed on.
  static bool IsPlainLeadingType(const BVSSourceStream& statement, std::uint32_t start, std::uint32_t end);
  // The record for a declaration starting at the statement's position: the handed-on one
  // when it was read there, otherwise a new reading.
  const char* ReadLeadingType(BVSTypeInfo& record, BVSSourceStream& statement, ELeadingType& handed);
  // Set by a caller of EvaluateConstExpression that reads only whether the evaluation failed:
  // the next evaluation then does not compose the text naming a symbol it cannot use. Each
  // evaluation takes the flag and clears it, so evaluations inside it compose as always.
  bool ConstRefusalTextUnread = false;

  // Lookups the compiler repeats with the same outcome, kept for one module (BeginModule
  // empties them): see operator_candidate_cache.cpp.
  struct ECompilerCaches;
  struct ECompilerCachesDeleter {
    void operator()(ECompilerCaches* caches) const;
  };
  std::unique_ptr<ECompilerCaches, ECompilerCachesDeleter> Caches;
  void ClearCompilerCaches();
  enum class EOperatorFamily : std::int32_t { kBinary, kComparison, kAssignment };
  // The family's operator lookup on the class (BVSClassInfo::FindBinaryOperator,
  // FindComparisonOperator, FindAssignmentOperator), remembered for native classes without
  // parents per operator, search options and the argument's type: the many "+" and ":=" of a
  // program on Integers search the class's members once.
  std::int32_t FindClassOperator(EPtrObjArray<BVSClassInfo::MemberFunction>& candidates, const BVSClassInfo* info,
                                 EOperatorFamily family, std::int32_t row, const EObjArray<BVSTypeInfo>& arguments,
                                 bool naked, std::uint32_t options = 0);
  // What FindClassOperator finds for a native class and the one argument, without building
  // the argument and candidate lists: the count of candidates and the first. False when the
  // argument or class is not one the remembered lookups describe; the caller then searches.
  struct EOperatorMatch {
    std::int32_t found = 0;
    std::uint32_t count = 0;
    BVSClassInfo::MemberFunction* first = nullptr;
  };
  bool MatchNativeOperator(EOperatorMatch& match, const BVSClassInfo* info, EOperatorFamily family, std::int32_t row,
                           const BVSTypeInfo& argument, bool naked, std::uint32_t options = 0);
  EWStrTagArray<BVSPrototypeInfo> ObjectFunctions;
  EWStrTagArray<BVSPrototypeInfo> NakedFunctions;
  // False when the name names a type (the record then holds the form the type is known by).
  virtual bool ResolveTypeName(EQualifiedName& name, std::uint32_t access);
  // Member functions of the classes the visible prefixes and the name's scope name, then the
  // global tables (the current back end's first). Borrowed, or null.
  BVSPrototypeInfo* FindFunctionPrototype(const wchar_t* name, bool globalOnly);
  // The rest of a name whose first token is in the record (C integer words, "typename",
  // "::" segments, destructor and operator names, template instances).
  const char* ParseDeclaratorName(EQualifiedName& name, BVSSourceStream& stream, bool declarationFlag,
                                  bool allowOperator, bool resolveScopes);
  // One type name as a type record (overwritten on success, unchanged on failure). A caller
  // that only tests for failure passes quoteName false: the message then does not quote the name.
  const char* LookupTypeName(BVSTypeInfo& result, const wchar_t* name, bool quoteName = true);
  // Type suffixes: "const", then "*" each with "const"/"naked"; then "[size]" pairs.
  void ReadPointerSuffix(BVSTypeInfo& record, BVSSourceStream& stream);
  const char* ReadArrayDimensions(BVSTypeInfo& record, BVSSourceStream& stream);

  // Conversion options of CompileCast and its workers.
  static constexpr std::uint32_t ConvertAsReference = 0x1;
  static constexpr std::uint32_t ConvertExplicit = 0x2;
  static constexpr std::uint32_t ConvertDynamic = 0x4;
  static constexpr std::uint32_t ConvertToValue = 0x8;
  static constexpr std::uint32_t ConvertObjectPointerArgument = 0x10;
  // The one entry of every conversion: `result` becomes `source` as a value of `target`.
  const char* CompileCast(BVSTypeInfo& result, const BVSTypeInfo& target, const BVSTypeInfo& source,
                          std::uint32_t options, std::uint32_t access = 0);
  // Conversion workers.
  void MakeNakedReference(BVSTypeInfo& operand);
  void TakeNakedView(BVSTypeInfo& result, const BVSTypeInfo& source);
  const char* FormatConversionError(const BVSTypeInfo& target, const BVSTypeInfo& source);
  const char* ConvertNakedBasicType(bool* handled, const char* passThrough, BVSTypeInfo& result,
                                    const BVSTypeInfo& target, const BVSTypeInfo& source, std::uint32_t options);
  const char* NarrowNakedInteger(BVSTypeInfo& result, std::uint32_t sourceFlags, BVSObject* sourceType);
  void PropagateConstant(BVSTypeInfo& result, std::uint32_t sourceFlags, BVSObject* sourceType);
  // A constant cast inside a constant expression; *out receives the new constant (owned).
  const char* ConvertImmediate(BVSObject** out, const BVSTypeInfo& target, BVSObject* constant);
  // Naked mode: an operand's value (the address of a memory operand) into register `reg`.
  void LoadIntoRegister(std::int32_t reg, const BVSTypeInfo& operand);
  void StripEnumerationType(bool act, BVSTypeInfo& operand);
  void ConvertToNakedInteger(BVSTypeInfo& operand);
  const char* ConvertToNakedBoolean(BVSTypeInfo& operand);
  void ConvertToNakedReal(BVSTypeInfo& operand);
  // A condition: warns on implicit conversions, refuses what has no truth value; the operand
  // becomes what the branch tests (naked: the value in its register, -1 or 0).
  const char* CheckBooleanOperand(BVSTypeInfo& operand, bool explicitConversion);
  // Object mode: a naked operand loses its reference links; a naked pointer becomes a pointer object.
  void ResolveNakedPointerOperand(BVSTypeInfo& operand);
  // Name resolution: naked globals (under the visible namespaces first), object-mode globals
  // and shared variables (their index, -1 when none; the linker learns where the coming Load
  // holds it), functions as values, and the innermost Catch nest within the current template.
  bool FindNakedGlobal(BVSTypeInfo& operand, const wchar_t* name);
  std::int32_t FindGlobalVariable(const wchar_t* name, std::uint32_t codePosition, BVSTypeInfo& operand);
  std::int32_t FindSharedVariable(const wchar_t* name, std::uint32_t codePosition, BVSTypeInfo& operand);
  bool FindFunctionValue(BVSTypeInfo& operand, const EQualifiedName& name);
  EControlNest* FindEnclosingCatch();
  // A member variable of `this`: the explicit search ("this" and scoped names) reports a miss,
  // the implicit one (plain names) sets *missing and leaves the rest to the caller.
  const char* ResolveThisMember(BVSTypeInfo& dest, const EQualifiedName& name, bool isExplicit, bool warnDynamic,
                                bool* missing);
  // Casts of the expression parser: "static_cast" or "dynamic_cast" (the word read), and a
  // C-style cast after "(" under "c style cast" (*isCast false: the stream is back after "(").
  const char* CompileNamedCast(BVSTypeInfo& result, BVSSourceStream& stream, const EWideString& word);
  // A cast written in the source (static_cast, or C style): CompileCast with ConvertExplicit,
  // a naked integer constant then carrying its type (kTypedConstant).
  const char* CompileWrittenCast(BVSTypeInfo& result, const BVSTypeInfo& type, const BVSTypeInfo& operand);
  const char* TryCStyleCast(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators, bool* isCast);
  // Steps of CompileAssignment: stores through pointers, the default copy of a naked
  // structure, and the call of a script class's constructor or assignment operator.
  const char* CompilePointerAssignment(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                       std::int32_t operation, bool initialise);
  // The first value of a naked variable of reference type (`left` a reference to a
  // reference): the variable is bound to the storage `right` names, its address stored.
  const char* BindNakedReference(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right);
  const char* CopyNakedStructure(BVSTypeInfo& dest, BVSClassInfo* info, const BVSTypeInfo& left,
                                 const BVSTypeInfo& right, bool initialise);
  // Plain assignment and "+=" of a naked text or a String into the String `left` of naked code.
  const char* StoreNakedString(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right,
                               std::int32_t operation);
  // The constructor or assignment operator an assignment calls, or null; out of line, so that
  // the usual remembered operator of a native class reaches its store through a small frame.
  [[gnu::noinline]] BVSClassInfo::MemberFunction* ChooseAssignmentFunction(BVSClassInfo* info,
                                                                           const BVSTypeInfo& right,
                                                                           std::int32_t operation, bool initialise);
  const char* CallAssignmentFunction(BVSTypeInfo& dest, BVSClassInfo* info, BVSClassInfo::MemberFunction* function,
                                     const BVSTypeInfo& left, const BVSTypeInfo& right, bool initialise,
                                     EObjArray<BVSTypeInfo>& arguments);

  // ==== construction, destruction, statement-end cleanup, new and sizeof ====
  // The construction syntax "T" or "T( arguments )" on the operand's type: object mode pushes
  // the new object; naked mode makes a frame temporary and leaves a reference to it.
  const char* CompileTemporaryObject(BVSTypeInfo& operand, BVSSourceStream& stream);
  // A name met by the expression parser, tried as a type name through the visible scopes:
  // when it is one, "T" or "T( arguments )" is compiled as a temporary object into `result`
  // and *handled is true; otherwise nothing is read or written and *handled is false.
  const char* CompileTypeNameConstruction(BVSSourceStream& stream, BVSTypeInfo& result, bool* handled,
                                          const EWideString& qualifier, const EWideString& name);
  // Exactly one own constructor that takes no arguments (this back end's first).
  bool HasDefaultConstructor(BVSClassInfo* info);
  bool NeedsDefaultConstruction(BVSObject* typeObject);
  // The default constructor on the value on top; `keepObject` calls it on a copy.
  const char* CallDefaultConstructor(BVSClassInfo* info, bool keepObject);
  const char* ConstructDefault(BVSTypeInfo& operand);
  // Copies the class image "<full name>::<image>" into the new object on top.
  void InitializeFromClassImage(BVSClassInfo* info);
  // A new object of the class built from one value (void: none) by a constructor.
  const char* ConvertByConstructor(BVSClassInfo* target, const BVSTypeInfo& source);
  // The constructor call for the object below the arguments already written.
  const char* ConstructObject(BVSClassInfo* info, EObjArray<BVSTypeInfo>& arguments);
  // Object mode: NewVariable for a declared variable (typed containers shaped after it).
  const char* EmitNewVariable(std::uint8_t storage, const wchar_t* name, BVSObject* type);
  // Naked temporaries in the innermost scope's frame, owned by the compiler or the scope.
  BVSTypeInfo* MakeTemporary(const BVSTypeInfo& declared);
  BVSTypeInfo* AllocateFrameTemporary(EControlNest* scope, const BVSTypeInfo& declared, const wchar_t* name);
  // Fills the naked object in place from its class image; `result` becomes a reference with
  // its address in a new temporary. Without `keep` it is registered for unwinding.
  void ConstructNakedObject(BVSTypeInfo& result, const BVSTypeInfo& object, bool keep);
  // Delete of the object on top; a naked class's own "<delete>" takes over.
  const char* EmitDeleteCall(BVSClassInfo* info, bool* ownDeleteUsed);
  // Destroys `count` elements from the address below it (both on top), in address order.
  // `heldObjects` (naked mode): each element is the 8-byte pointer to an object-mode object (a
  // String, a Hash, an object class), released with "object_delete".
  const char* EmitArrayDestruction(BVSClassInfo* elementClass, bool heldObjects = false);
  // Naked code that an exception may leave links a record per object into the chain at r14.
  void RegisterNakedDestruction(const BVSTypeInfo& object);
  // Set by statements whose code an exception may leave.
  std::uint8_t UnwindFlag = 0;
  // The unwind flag, or an open Try block or a function with a throw list around the code
  // (around the nest at index `from` of ControlNests; -1: the innermost). Registration for
  // unwinding and the scope exits that take the records off again ask the same question.
  bool ExceptionMayLeave(std::int32_t from = -1);
  // End of a statement in naked code: destroys its temporaries, gives back reserved stack and
  // object-stack entries, unpins cache registers. `preserve` (>= 0) survives it.
  void EmitObjectStackFree(std::int32_t preserve);
  // Destroys the temporary whose address is in the top temporary register (consumed).
  const char* DestroyNakedTemporary(const BVSTypeInfo& entry);
  // Naked call of a native with the top `count` temporaries as arguments; result in r0.
  void EmitNativeCall(const wchar_t* name, std::int32_t count);
  void EmitLoadLocal(std::int32_t index);
  // Bracket a statement's condition.
  virtual BVSExecutionImageCompiler* MarkConditionStart();
  virtual void EndCondition();
  std::uint8_t ConditionMarkFlag = 1;
  // "new" after the word was read; "sizeof" of a parenthesised type (isType false: the
  // source is back where it was, to be read as an expression).
  const char* CompileNew(BVSTypeInfo& result, BVSSourceStream& stream);
  const char* ParseSizeofType(BVSSourceStream& stream, bool* isType, std::int32_t* size);

  // ---- statement handlers
  const char* StatementInclude(BVSSourceStream& statement);
  const char* StatementOption(BVSSourceStream& statement);
  const char* PseudoError(BVSSourceStream& statement);
  const char* PseudoWarning(BVSSourceStream& statement);
  const char* PseudoCompile(BVSSourceStream& statement);
  const char* PseudoIf(BVSSourceStream& statement);
  const char* PseudoElseIf(BVSSourceStream& statement);
  const char* PseudoElse(BVSSourceStream& statement);
  const char* PseudoEndIf(BVSSourceStream& statement);
  const char* PseudoLet(BVSSourceStream& statement);
  const char* PseudoLocal(BVSSourceStream& statement);
  const char* PseudoFor(BVSSourceStream& statement);
  const char* PseudoNext(BVSSourceStream& statement);
  const char* PseudoLiteral(BVSSourceStream& statement);
  const char* PseudoMacro(BVSSourceStream& statement);
  const char* PseudoEndMacro(BVSSourceStream& statement);
  const char* PseudoExitMacro(BVSSourceStream& statement);
  const char* PseudoUndefMacro(BVSSourceStream& statement);

  // ---- macros
  // Runs a macro with argument texts; the value it returned (owned, or null) goes to *result.
  const char* ExpandMacro(EMacroBlock& block, const EObjArray<EWideString>& arguments, BVSObject** result);
  // The parenthesised, comma-separated argument texts after a function macro's name.
  const char* ReadMacroArguments(BVSSourceStream& stream, EObjArray<EWideString>& arguments);

  // Composes `Message` from the parts (names in UTF-8) and returns its text.
  // Cold: a message is made only on the way out of a failed statement, and its callers' hot
  // paths stay dense when the paths into it are laid out apart.
  [[gnu::cold]] const char* Compose(const char* head, const wchar_t* name = nullptr, const char* tail = nullptr);
  // The text of a result code from -4096 to 4096 (other results are texts already). Null, the
  // answer of nearly every encoder call, is settled here without a call.
  static const char* ResultText(const char* result) { return result == nullptr ? nullptr : ResultCodeText(result); }
  LINDREL_COLD static const char* ResultCodeText(const char* result);

  // ---- declarations
  // Closes the innermost nest (null) or one already taken off the stack, and restores the
  // replay mode, the current block, the code writer and the naked mode of what stays open.
  void CloseControlNest(EControlNest* nest);
  // A new type object for a built-in type word, or null.
  BVSObject* FindBuiltinType(const wchar_t* word);
  // Whether the word is a built-in type word (what FindBuiltinType makes an object for).
  bool IsBuiltinTypeWord(const wchar_t* word) const { return FindBuiltinTypeRow(word) != nullptr; }
  // Whether a name whose last part is `name` can name a type at all: a built-in type word, the
  // last part of a declared class name, or anything while an open nest holds local types. False
  // proves that ResolveTypeName finds no type for it under any scope, which lets the many plain
  // variable and function names of an expression skip the type-name path.
  bool MayNameType(const EWideString& name) { return MayNameType(name.GetText()); }
  bool MayNameType(const wchar_t* name);
  // The same for a word of `length` characters that holds neither a zero nor a ':'.
  bool MayNameWordType(const wchar_t* word, std::size_t length);
  // Its answer once no open nest holds local types: a declared class's name or last part, or
  // a built-in type word. Inline for the usual answer: the declared names caught up, none of
  // the word's shape, and a length no built-in type word has.
  bool MayNameDeclaredWordType(const wchar_t* word, std::size_t length) {
    const std::uint32_t shape = TextShape(word, length);
    if (DeclaredClassNames.GetLength() == DeclaredTypeLastPartsCount &&
        (DeclaredTypeLastPartShapes[shape >> 6] >> (shape & 63) & 1) == 0 && (Options & kCStyleBasicType) == 0 &&
        (length < 4 || length > 9)) {
      return false;
    }
    return MayNameDeclaredWordTypeInTables(word, length);
  }
  bool MayNameDeclaredWordTypeInTables(const wchar_t* word, std::size_t length);
  // Null when the text may name something new; else the message.
  const char* CheckSymbolName(const wchar_t* name) const;
  // Enters a local into the nest (which keeps the record); naked locals get their frame slot.
  void AddLocalVariable(EControlNest* nest, const wchar_t* name, BVSTypeInfo* record);
  // The frame number of the local last added to the innermost nest, as FindLocalDeclaration
  // answers for its name (the nest holds no other local of that name).
  std::int32_t NewestLocalNumber() const;
  // The class the current code belongs to (empty when none or inside a template).
  EWideString GetCurrentScopeName() const;
  // Makes the namespaces and parents of the nest's class visible from it.
  void OpenClassScope(EControlNest* nest);
  // Turns a constant object (borrowed) into an operand, writing the code that loads it.
  virtual const char* LoadConstant(BVSTypeInfo& operand, BVSObject* constant);
  // Object mode: shape the new Array or Hash on top of the object stack after its type.
  virtual const char* EmitArraySetup(BVSObject* arrayType);
  virtual const char* EmitHashSetup(BVSObject* hashType);
  // Constant initial values (each takes the constant: it is released or becomes the value).
  // *value receives the variable's initial value object, or stays null when the initialiser
  // is to be compiled as an expression. The naked form may extend the declared array sizes.
  const char* ConvertInitialValue(BVSObject** value, const BVSTypeInfo& declared, BVSObject* constant);
  const char* ConvertNakedInitialValue(BVSObject** value, BVSTypeInfo& declared, BVSObject* constant);
  // A fresh object of the declared type assigned the constant (warns on a loose fit).
  const char* AssignInitialValue(BVSObject** value, const BVSTypeInfo& declared, BVSObject* constant);
  // Whether the innermost code is a function's own (a Function nest before any Template).
  bool IsInsideFunction() const;
  // Writes a naked variable's constant initial value into its `room` bytes of a data image.
  // True when part of it (a string for a pointer) needs code; pass 1 writes that code.
  bool WriteNakedInitialData(std::uint8_t* data, std::uint64_t room, const BVSTypeInfo& variable,
                             BVSObject* value, std::int32_t pass);
  // Compiles a braced initialiser with computed values ("{ x, 4 }") into the naked variable
  // `variable` describes (its type and memory location), element by element and member by
  // member; the stream stands at the initialiser.
  const char* CompileNakedInitializer(const BVSTypeInfo& variable, BVSSourceStream& stream, std::int32_t depth = 0);
  // Globals outside functions. Object-mode globals and shared variables are objects of the
  // module image; naked ones are bytes of its global, constant or shared data image, found
  // through a naked symbol whose address word holds the storage class in its top byte.
  void RegisterGlobalName(const wchar_t* name, bool naked, bool shared, bool isConst);
  const char* DeclareGlobalVariable(const wchar_t* name, BVSTypeInfo& declared, bool naked);
  // `initial` is borrowed (null: none).
  const char* DefineGlobalVariable(const wchar_t* name, const BVSTypeInfo& declared, BVSObject* initial);
  const char* DefineSharedVariable(const wchar_t* name, const BVSTypeInfo& declared, BVSObject* initial);
  const char* DefineNakedGlobalVariable(const wchar_t* name, const BVSTypeInfo& declared, BVSObject* initial,
                                        bool shared, bool isConst);
  // What one module's data image may grow to: declarations come from game files.
  static constexpr std::uint64_t kMaxDataImageBytes = 256u << 20;
  static constexpr char kDataImageTooLarge[] = "大域データのサイズが大きすぎます。";
  // Declared top-level variables by name, object-mode and naked.
  EWStrTagArray<BVSTypeInfo> DeclaredObjects;
  EWStrTagArray<BVSTypeInfo> DeclaredNaked;
  // Function heads: modifiers, result type, the (qualified, operator or destructor) name,
  // the parameter list from just after "(" to after ")", trailing modifiers and throw list.
  const char* ParsePrototype(BVSPrototypeInfo& prototype, BVSSourceStream& stream);
  const char* ParseParameterList(BVSPrototypeInfo& prototype, BVSSourceStream& stream);
  // Checks a prototype met in a class, structure, union or namespace block against its class
  // and completes its flags and full name; with `skipDuplicate` 0 an equal member is refused.
  const char* DeclareMemberFunction(BVSPrototypeInfo& prototype, const EControlNest& classNest, bool skipDuplicate);
  // A separately compiled piece under a unique name (InlineFunctions), with its function
  // entry at the start; null when the name was compiled before.
  BVSExecutionImageCompiler* CreateImageCompiler(const wchar_t* name, std::uint32_t flags);
  // Starts a function body: chooses the output, registers the entry (unless `registered`
  // is 1), pushes the Function nest and writes the naked prologue or the object entry.
  const char* BeginFunction(BVSClassInfo* info, BVSPrototypeInfo& prototype, const EObjArray<EWideString>& names,
                            std::int32_t registered);
  // Addresses the linker completes: a code symbol, a function as a value (a Pointer to its
  // function object), and a naked top-level variable (false when the name is none).
  void LoadSymbolAddress(const wchar_t* name);
  void LoadFunctionAddress(BVSTypeInfo& operand, const BVSPrototypeInfo& prototype);
  bool LoadNakedGlobalAddress(BVSTypeInfo& operand, const wchar_t* name);
  // Naked-mode code that gives a naked variable its first contents when its scope is
  // entered: zero for plain data, new objects for object holders, or the converted constant
  // initial value (null: the default) element by element. Every store stays inside the
  // variable.
  const char* DefaultInitializeNakedVariable(const BVSTypeInfo& variable);
  const char* InitializeNakedVariable(const BVSTypeInfo& variable, BVSObject* value);
  // The instance image of a naked class: a data piece "<full name>::<image>" with every
  // member's default and every class part's vector pointer in place. Null, or
  // kClassTooLarge when the class passes kMaxClassImageBytes, the module's class images
  // together pass kMaxClassImagesBytes (members of members double a size at every level, so a
  // few lines of source can ask for gigabytes), or its members nest in unions or empty classes
  // so often that filling the image would walk far more members than it has bytes.
  const char* BuildClassImage(BVSClassInfo* info);
  static constexpr std::uint64_t kMaxClassImageBytes = 16u << 20;
  static constexpr std::uint64_t kMaxClassImagesBytes = 64u << 20;
  static constexpr char kClassTooLarge[] = "naked クラスの構成が大きすぎます。";
  // The virtual-function vector of a naked class: a data piece "<full name>::<vfvector>"
  // of 8-byte slots (own entries, then each parent's sub-vector "...+<byte offset>"), with
  // offset gates for entries that need `this` moved or a call of another kind.
  const char* BuildVirtualFunctionVector(BVSClassInfo* info);
  // ---- end declarations

  // ==== declaration statements ====
  const char* StatementDeclareType(BVSSourceStream& statement);
  const char* StatementDeclareDef(BVSSourceStream& statement);
  const char* StatementExternDef(BVSSourceStream& statement);
  const char* StatementTypeDef(BVSSourceStream& statement);
  const char* StatementVariable(BVSSourceStream& statement);
  const char* StatementConstant(BVSSourceStream& statement);
  const char* StatementData(BVSSourceStream& statement);
  const char* StatementEndData(BVSSourceStream& statement);
  const char* StatementEnumerator(BVSSourceStream& statement);
  const char* StatementEndEnum(BVSSourceStream& statement);
  // One line of an Enumerator block.
  const char* CompileEnumeratorLine(BVSSourceStream& statement);
  const char* StatementStructure(BVSSourceStream& statement);
  const char* StatementEndStruct(BVSSourceStream& statement);
  const char* StatementClass(BVSSourceStream& statement);
  const char* StatementEndClass(BVSSourceStream& statement);
  const char* StatementNamespace(BVSSourceStream& statement);
  const char* StatementEndNamespace(BVSSourceStream& statement);
  const char* StatementUnion(BVSSourceStream& statement);
  const char* StatementEndUnion(BVSSourceStream& statement);
  const char* StatementPublic(BVSSourceStream& statement);
  const char* StatementProtected(BVSSourceStream& statement);
  const char* StatementPrivate(BVSSourceStream& statement);
  const char* StatementPrototype(BVSSourceStream& statement);
  const char* StatementFunction(BVSSourceStream& statement);
  // Also called with an empty stream to close a replayed or generated body.
  const char* StatementEndFunc(BVSSourceStream& statement);
  const char* StatementTemplate(BVSSourceStream& statement);
  const char* StatementEndTemplate(BVSSourceStream& statement);
  const char* StatementUsing(BVSSourceStream& statement);
  const char* StatementFriend(BVSSourceStream& statement);
  // Written name -> internal name of static variables ("<file>::n" for a file-private n).
  EWStrTagArray<EWideString> NameAliases;

  // ==== destruction, scopes, construction, classes, replay and templates ====
  // The destructor call on the object in the current temporary (naked) or on top of the
  // operand stack (object mode); consumes it. `callFlag` goes to the member call.
  const char* EmitDestructorCall(BVSClassInfo* info, std::uint32_t callFlag);
  // Naked code: the object-mode object held at the address in the current temporary is
  // handed to the native "object_delete".
  void EmitObjectDelete();
  // The body of a naked class's generated "<delete>" (`entry`): destructor, then "free".
  const char* CompileDefaultDelete(BVSClassInfo* info, BVSPrototypeInfo& entry);
  // Object-stack entries that the open scopes hold, up to the function scope.
  std::int32_t CountScopeObjectEntries();
  // Appends to the innermost nest the exception names it does not hold yet.
  void MergeThrowList(const EObjArray<EWideString>& names);
  // Destruction of one scope's destructible locals (`depth`: the nest's distance from the top).
  // `kept`: the nest's first locals stay (they are neither destroyed nor let go of).
  const char* EmitScopeExit(EControlNest* nest, std::int32_t depth, std::uint32_t kept = 0);
  // The same while `reg` must survive (keep: push and pop around it); object mode: nothing.
  void EmitScopeExitKeeping(EControlNest* nest, std::int32_t reg, bool keep);
  // A naked function's complete exit from any depth; `value` the returned operand (null: none).
  const char* EmitFunctionReturn(const BVSTypeInfo* value);
  bool ReturnMayReuseFrame(const EControlNest& function, bool tried) const;
  // End of a destructor: own members first to last, then parents first to last. The caller
  // has put this in a new temporary (naked) or loaded argument 0 (object mode).
  const char* EmitMemberDestruction(BVSClassInfo* info);
  // The ": Base( x ), member( y )" list after a constructor's arguments; an empty stream
  // constructs every part that needs it.
  const char* CompileConstructorInitializers(BVSClassInfo* info, BVSSourceStream& stream);
  // At the end statement of a class-like block: layout, checks, generated functions and
  // data, requested instantiations and delayed bodies.
  const char* CompleteClass(BVSClassInfo* info);
  // The offset gate of an object-mode virtual function of a naked class, in the current piece.
  const char* EmitObjectGate(BVSClassInfo& info, BVSClassInfo::MemberFunction& function, std::int32_t adjustment);
  // The first completion of an object class: a generated default constructor when parents or
  // members need construction and the class has none.
  const char* CompleteObjectClass(BVSClassInfo* info);
  // The first completion of a naked class: generated destructor, "<delete>" and default
  // constructor, the run-time cast vector, the virtual-function vector and the instance image.
  const char* CompleteNakedClass(BVSClassInfo* info);
  // The first check of every statement handler: true when a block is being recorded and the
  // statement was taken (recorded, or it ended the recording).
  bool RecordTemplateStatement(BVSSourceStream& stream, std::int32_t code, std::uint32_t type);
  // Starts recording into `block` until statement `endCode`, interrupting any recording in
  // progress; that end statement brings the interrupted recording back.
  void BeginRecording(ERecordedBlock* block, std::int32_t endCode);
  // Stops the recording into `block` (and any begun above it) when it is still in progress,
  // bringing back the recording it interrupted; true when it was in progress.
  bool AbandonRecording(const ERecordedBlock* block);
  // Runs a recorded block through the statement handlers under the phase mask (bit 0
  // declarations, bit 1 function bodies); errors are reported, after `label` when given.
  void ReplayStatements(ERecordedBlock& block, const char* label, std::int32_t mask);
  // One recorded line without keyword (type 1 expression statement, 2 enumerator line,
  // 3 Assembler-block line, 4 collected Assembler line) compiled again.
  const char* ReplayLine(std::uint32_t type, BVSSourceStream& stream);
  // The reader of the lines of the open data block (Assembler, Data, Enumerator) when `word`
  // does not close it; null outside such a block.
  Handler DataLineReader(std::int32_t word) const;
  // Reads "<arguments>" after a template's name and compiles the instance once; the name
  // gets the argument suffix on success. Errors are reported on the spot.
  void InstantiateTemplate(EQualifiedName& name, BVSSourceStream& stream, bool renameOnly, bool force,
                           std::int32_t phaseMask);
  // The end of a function body as the EndFunc statement has it (its handler when the
  // statement table holds one, else FinishFunctionBody).
  const char* EndFunctionBody(BVSSourceStream& stream);
  // The naked end of the innermost function: member destruction for a destructor, the
  // return, the frame size in the prologue; then its nest is closed.
  const char* FinishFunctionBody();
  // Thin steps over the expression compiler that the declarations share.
  // Destruction of the object whose address is in the current temporary (naked) or on top.
  const char* EmitDestroyObject(const BVSTypeInfo& type);
  // Object mode: adds a byte offset to the naked address on top of the operand stack.
  void EmitObjectAddOffset(std::int32_t offset);
  // Gives back temporaries until `level` are live.
  void FreeTempRegisters(std::int32_t level);
  bool TypeNeedsConstruction(BVSClassInfo* info);
  // Declares the element type of the Array argument just loaded (object mode only).
  const char* PrepareTypedArrayArgument(BVSObject* arrayType);
  // Object form: the descriptor and name of each parameter after a name space's count, each
  // declared as a local of the nest (function bodies and the legacy Catch).
  const char* DeclareParameters(EControlNest* nest, const EObjArray<BVSTypeInfo>& types,
                                const EObjArray<EWideString>& names);
  bool MemberNeedsConstruction(BVSObject* type);

  static constexpr std::int32_t kMaxInstantiationDepth = 64;
  static constexpr char kInstantiationTooDeep[] = "テンプレートのインスタンス化の入れ子が深すぎます。";
  ETagSortArray<EWideString, ETemplateDefinition> TemplateDefinitions;
  ERecordedBlock* RecordingTemplate = nullptr;  // the block being recorded (not owned)
  // The names of the template instances that stand as placeholder types while a definition is
  // recorded: their type objects, and the copies of them, name the instance by this text.
  EObjArray<EWideString> PlaceholderTypeNames;
  std::int32_t RecordingEndCode = -1;
  // 1 declarations only, 2 function bodies only, -1 both: set by a replay, saved by every
  // control nest and restored when it closes.
  std::int32_t PhaseMask = -1;
  bool ChainAlways = false;        // destroy locals through the run-time chain everywhere
  std::int32_t InstantiationDepth = 0;
  // ==== control statements, expression statements, Assembler blocks ====
  const char* CompileExpressionStatement(BVSSourceStream& statement);
  const char* CompileAssemblerLine(BVSSourceStream& statement);
  const char* StatementIf(BVSSourceStream& statement);
  const char* StatementElseIf(BVSSourceStream& statement);
  const char* StatementElse(BVSSourceStream& statement);
  const char* StatementEndIf(BVSSourceStream& statement);
  const char* StatementBegin(BVSSourceStream& statement);
  const char* StatementEnd(BVSSourceStream& statement);
  const char* StatementFor(BVSSourceStream& statement);
  const char* StatementNext(BVSSourceStream& statement);
  const char* StatementWhile(BVSSourceStream& statement);
  const char* StatementEndWhile(BVSSourceStream& statement);
  const char* StatementRepeat(BVSSourceStream& statement);
  const char* StatementUntil(BVSSourceStream& statement);
  const char* StatementSwitch(BVSSourceStream& statement);
  const char* StatementEndSwitch(BVSSourceStream& statement);
  const char* StatementCase(BVSSourceStream& statement);
  const char* StatementDefault(BVSSourceStream& statement);
  const char* StatementFence(BVSSourceStream& statement);
  const char* StatementBreak(BVSSourceStream& statement);
  const char* StatementContinue(BVSSourceStream& statement);
  const char* StatementReturn(BVSSourceStream& statement);
  // The Return statement once its function is found: the value and the return itself.
  const char* CompileReturn(BVSSourceStream& statement, EControlNest& function);
  const char* StatementGoto(BVSSourceStream& statement);
  const char* StatementLabel(BVSSourceStream& statement);
  const char* StatementTry(BVSSourceStream& statement);
  const char* StatementCatch(BVSSourceStream& statement);
  const char* StatementEndTry(BVSSourceStream& statement);
  const char* StatementThrow(BVSSourceStream& statement);
  const char* StatementAssembler(BVSSourceStream& statement);
  const char* StatementEndAssembler(BVSSourceStream& statement);
  // The end of a function: jumps to its labels patched, labels never defined reported.
  void ResolveFunctionLabels(EControlNest& function);
  // Naked Return of a class or structure (`declared`): the caller's memory built from the
  // value; its address, held by the hidden "<return>" argument, is left in the newest temporary.
  const char* ConstructReturnedObject(BVSTypeInfo& value, BVSObject* declared);
  // Naked Return of a String: the value's text is copied into the caller's String, whose
  // slot's address "<return>" holds; that address is left in the newest temporary.
  const char* ReturnNakedText(BVSTypeInfo& value, const BVSTypeInfo& declared);
  // The caller's side of a naked function returning a String: a String of the statement's own
  // in a frame slot, held as a made result (given back at the end of the statement or of the
  // branch that made it), whose address is the hidden first argument.
  void PrepareTextReturn(const BVSTypeInfo& declared);
  // A naked text given for a naked function's String parameter (`target`, the reference it is
  // taken as): a String holding the text, held as a made result (given back at the end of the
  // statement or of the branch that made it), converted to `target` as a String variable is.
  const char* MakeTextArgument(BVSTypeInfo& converted, const BVSTypeInfo& target, const BVSTypeInfo& text);
  void LoadReturnAddress(const BVSTypeInfo& slot, std::int32_t reg);
  // Reports a returned value that is not in the newest temporary.
  void CheckReturnRegister(const BVSTypeInfo& value);
  // Shared steps of the control statements (statements/flow/flow_support.cpp).
  EControlNest* PushFlowNest(std::int32_t kind, std::uint8_t lazyNameSpace);
  EControlNest* InnermostNest() const;
  void FlushFlow();
  // Naked For with its increment at Next: the head and test, and the Next that ends it.
  const char* BeginForInPlace(EControlNest* nest, const EWideString& increment, std::uint32_t forLocals, bool toTest,
                              bool defaultStep, const EWideString& indexName, const EWideString& limit,
                              const EWideString& condition, bool until, bool whileTest);
  const char* EndForInPlace(EControlNest* nest);
  // The end of a naked loop that keeps its registers across passes: the way back to the head,
  // the entry's block, the exit's write-backs (with a test) and the head's close.
  void EndKeptLoop(EControlNest* nest, bool hasTest);
  std::uint32_t EmitForwardJump();
  void PatchJumpTo(std::uint32_t field, std::uint32_t target);
  void PatchJumpsHere(const std::vector<std::uint32_t>& fields);
  // A condition from the stream: its value left where EmitConditionalBranch tests it.
  const char* CompileFlowCondition(BVSSourceStream& stream, BVSTypeInfo* keep = nullptr);
  // An expression whose value is dropped (the Then and Else parts, increments).
  // Ends a statement's expression: its operands no longer hold cache registers.
  // The statement-end cleanup keeps `preserve` (-1: nothing).
  void EndFlowExpression(std::int32_t preserve = -1);
  // Drops the value of an expression statement (DiscardOperand) and, in naked code, lets the
  // encoder make the statement's last operation on the local it writes.
  void DropStatementValue(const BVSTypeInfo& value);
  // Whether the statement being compiled lies in a Try block of its function: a fault there
  // goes to a Catch that reads the locals from their frame slots, so naked code keeps them
  // written back at branch joins and loop ends.
  bool InsideTryBlock() const;
  const char* CompileDiscardedExpression(BVSSourceStream& stream);
  // Destruction of a nest's naked objects (level: depth below the top); null in legacy code.
  const char* EmitFlowBlockCleanup(EControlNest* nest, std::int32_t level);
  // The same where register `reg` (-1: none) must survive.
  void EmitFlowBlockCleanupKeeping(EControlNest* nest, std::int32_t reg);
  // Naked: a variable's storage operand becomes the value stored there (references followed).
  void LoadFlowValue(BVSTypeInfo& operand);
  // A branch or loop pass starts without the locals of the one before; the first `keep`
  // stay declared (a For's index variable).
  static void ForgetFlowLocals(EControlNest& nest, std::uint32_t keep = 0);
  // Legacy: opcode 5 for each name space of the nests from the top down to `to` (included).
  void LeaveFlowNests(std::int32_t to, bool loopVariableSpace);
  // The Function nest (index), or -1 when a Template nest or the bottom comes first.
  std::int32_t FindFunctionNestIndex() const;
  // Writes a single legacy instruction with its operand bytes.
  void WriteLegacy(std::uint8_t opcode, std::initializer_list<std::uint8_t> bytes = {});
  void WriteLegacyNameSpace(const wchar_t* name);
  // The kind byte of a legacy declaration: 0 and the class name for a structure.
  void WriteLegacyKindOf(const BVSTypeInfo* type);
  // The statement went to a template or delayed-body recording instead of being compiled.
  bool RecordFlowStatement(BVSSourceStream& statement, std::int32_t index);
  // Reports a failure that does not stop the statement (small codes become their texts).
  void ReportFlowFailure(const char* result);

  // ---- state (names as the language's compiler has them)
  BVSStrBufTagArray ExternNames;
  BVSStrBufTagArray TypeNames;
  BVSStrBufTagArray StorageClassNames;
  EWStrTagArray<BVSTypeInfo> DeclaredTypes;
  SymbolTable Symbols;
  ETagSortArray<EWideString, BVSSourceStream> Literals;
  ETagSortArray<EWideString, EMacroBlock> Macros;
  BVSInteger MacroModeValue;
  EObjArray<EMacroNest> MacroNests;
  BVSInteger LineNumberValue;
  BVSString FileNameValue;
  EMacroBlock* PreprocessMacro = nullptr;
  BVSInteger* PreprocessEnable = nullptr;
  EObjArray<EControlNest> ControlNests;
  // ==== nest reuse ====
  // Closed nests, already reset, handed out again by TakeControlNest: a block costs no
  // allocation of its nest and its lists.
  std::vector<std::unique_ptr<EControlNest>> SpareControlNests;
  // A nest in the state `new EControlNest` gives, from the spares when there is one.
  EControlNest* TakeControlNest();
  // Ends a nest that has left ControlNests: reset and kept as a spare, or deleted.
  void RetireControlNest(EControlNest* nest);
  // The references the uses of local variables name; emptied as each function begins.
  BVSLocalReferences LocalReferences;
  // The plain Integer result types of built-in operators and functions, shared by operands.
  BVSPlainIntegerTypes PlainIntegerTypes;
  std::int32_t CurrentBlock = -1;
  std::uint8_t NakedMode = 0;
  EObjArray<EWideString> UsingNamespaces;
  BVSExecutionImage* TargetImage = nullptr;
  BVSExecutionImageCompiler* Output = nullptr;
  BVSExecutionImageCompiler ModuleCode;
  BVSExecutionImageCompiler InitializerCode;
  BVSExecutionImageCompiler LateInitializerCode;
  EWStrTagArray<BVSExecutionImageCompiler> InlineFunctions;
  std::uint32_t Options = kStrictType | kTacitlyNakedCall;
  std::int32_t TempRegisterCount = 0;
  EString FileName;
  std::int32_t LineNumber = 0;
  std::int32_t ErrorCount = 0;
  std::int32_t WarningCount = 0;
  std::int32_t WarningLevel = 2;
  std::string Message;
  // The context that runs the value operations and member calls of constant expressions.
  BVSContext EvaluationContext;

  std::int64_t GetMacroMode() const { return MacroModeValue.GetValue(); }

 protected:
  // Counts one level of a recursive reader; false (with `Message` set) past kMaxDepth.
  class DepthGuard {
   public:
    explicit DepthGuard(BVSCompiler& compiler) : compiler_(compiler) { ++compiler_.depth_; }
    ~DepthGuard() { --compiler_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool TooDeep() const { return compiler_.depth_ > kMaxDepth; }

   private:
    BVSCompiler& compiler_;
  };
  // An expansion or loop pass that replays `lines` lines, taken from the compilation's
  // budget (at least one); false when the budget does not hold them.
  bool SpendExpansion(std::uint32_t lines) {
    expansions_ += lines != 0 ? lines : 1;
    return expansions_ <= ExpansionBudget && !workSpent_;
  }
  // Work that the text of the compilation costs: the units of each statement compiled and of
  // each preprocessor value handled, with the code written so far. A pass counts as one line
  // whatever its lines hold, so the passes alone bound nothing; this total is held to a small
  // multiple of the source read (false once it is spent, and for the rest of the module).
  bool SpendWork(std::uint64_t units);

 public:
  // Replayed lines one compilation may run (BeginModule starts the count again).
  std::int64_t ExpansionBudget = kMaxExpansions;
  // The work every module may do, and what each unit of source read adds to it.
  static constexpr std::uint64_t kCompileWorkFloor = 1u << 23;
  static constexpr std::uint64_t kCompileWorkPerSourceUnit = 16;

 protected:

  // The value services the evaluator runs value operations with.
  BVSContextServices* Services() { return &EvaluationContext; }

 private:
  struct Evaluator;
  // Integers the evaluator made by an operator on a narrow value: temporaries, which keep
  // their type through the next operator, where a cast's value counts as a variable does.
  std::vector<const BVSObject*> evaluatedTemporaries_;
  std::int32_t evaluatorNesting_ = 0;  // the list is dropped when the outermost evaluation ends
  // The built-in type row the word stands for under the options (builtin_types.cpp), or null.
  const void* FindBuiltinTypeRow(const wchar_t* word) const;
  // ---- name reading and lookups: the common plain cases without the general path's setup
  // The same for a word of `length` characters (no zero among them).
  const void* FindBuiltinTypeRow(const wchar_t* word, std::size_t length) const;
  // FindSymbol past the open blocks' tables: Symbols and the built-in names (key not null).
  BVSObject* FindGlobalSymbol(const wchar_t* key);
  // ResolveName past its answer for a plain name that is a local; `localsSearched`: the open
  // blocks' locals were searched already and hold none of that name.
  const char* ResolveNameBeyondLocals(BVSTypeInfo& dest, std::int32_t storageClass, const EQualifiedName& name,
                                      bool functionFlag, bool localsSearched);
  // Whether ParseDeclaratorName leaves an expression's name (no declaration, operator name or
  // scope to resolve) as it is: one plain word, no C-style type option, no template defined,
  // not "typename", no "::" after it.
  bool IsPlainExpressionName(const EQualifiedName& name, const BVSSourceStream& stream) const;
  // ParseDeclaratorName past its answer for a plain name without "::" after it.
  const char* ParseDeclaratorNameParts(EQualifiedName& name, BVSSourceStream& stream, bool declarationFlag,
                                       bool allowOperator, bool resolveScopes);
  const char* ParseFunctionPart(BVSTypeInfo& record, BVSSourceStream& stream);
  // After a type's name: its const, its container's "<...>", then its suffixes.
  const char* ParseNamedTypeRest(BVSTypeInfo& record, BVSSourceStream& stream, bool isConst);
  // The "*", "&" and "[...]" suffixes after a type, then its function part.
  const char* ParseTypeSuffixes(BVSTypeInfo& record, BVSSourceStream& stream);
  // ---- expressions (private steps)
  const char* ParsePrimary(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators);
  // The primary forms other than a word (numbers, texts, brackets, a terminator met), spaces
  // passed; out of line, so that a word reaches its reader through a small frame.
  [[gnu::noinline]] const char* ParsePrimaryForm(BVSTypeInfo& result, BVSSourceStream& stream,
                                                 const wchar_t* terminators);
  const char* ParsePrimaryWord(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators);
  // Every word but a plain local: constant words, casts, storage classes, macros, operators,
  // constants, types, calls and names. Out of line, so that a local's use keeps a small frame.
  // `plain` is what LoadPlainLocalWord made of the word, `localTried` whether it ran.
  [[gnu::noinline]] const char* ParseOtherWord(BVSTypeInfo& result, BVSSourceStream& stream,
                                               const wchar_t* terminators, const wchar_t* chars,
                                               std::uint32_t length, bool localTried, EPlainWord plain);
  const char* ParseArrayLiteral(BVSTypeInfo& result, BVSSourceStream& stream);
  const char* ResolveThisObject(BVSTypeInfo& result);
  // Indexes written after a named constant, then the constant loaded as an operand.
  const char* LoadNamedConstant(BVSTypeInfo& result, BVSSourceStream& stream, BVSObject* constant);
  const char* RunOperatorLoop(BVSTypeInfo& result, BVSSourceStream& stream, std::int32_t minimumPrecedence,
                              const wchar_t* terminators);
  // A binary operator's right operand, with RightOperandAt set for it.
  const char* ParseRightOperand(BVSTypeInfo& right, const BVSTypeInfo& left, BVSSourceStream& stream,
                                std::int32_t precedence, const wchar_t* terminators);
  const char* CompileShortCircuit(BVSTypeInfo& result, BVSSourceStream& stream, std::int32_t operation,
                                  const wchar_t* terminators);
  const char* CompileConditional(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators);
  // Object mode: a String plus a Real, the Real's text appended; `resultType` is the result's
  // type object, owned by the result.
  const char* EmitTextNumberSum(BVSTypeInfo& result, BVSObject* resultType);
  const char* EmitIntegerImmediateOperation(BVSTypeInfo& result, BVSTypeInfo& value, std::int64_t constant,
                                            bool constantOnRight, std::int32_t operation, bool* done);
  // Removes ';' comments from the position (quoted texts and brackets excepted).
  void CutComment(BVSSourceStream& statement, std::uint32_t from);
  const char* TrailingCheck(BVSSourceStream& statement);
  // Refuses a statement that would open a block past the nesting limits.
  const char* CheckBlockNesting(std::int32_t word) const;
  const char* RunHandler(std::int32_t index, BVSSourceStream& statement);
  // Evaluates a whole text; the value (owned) or null for none.
  const char* EvaluateText(BVSObject** result, const wchar_t* text, bool valueOnly);
  const char* EvaluateCondition(BVSSourceStream& stream, bool* truth);
  bool IsActive() const;
  const char* ReportDiagnostic(BVSSourceStream& statement, bool error);
  // The line hook and statement macros: true when they took the statement (result in *m).
  bool RunLineHook(BVSSourceStream& statement, const char** m);
  bool MatchStatementMacros(BVSSourceStream& statement, const char** m);
  // Removes and destroys the records of MacroNests from `index` up.
  void PopMacroNestsFrom(std::uint32_t index);

  std::int32_t depth_ = 0;
  std::int64_t expansions_ = 0;
  std::uint64_t work_ = 0;
  std::uint64_t sourceUnits_ = 0;
  bool workSpent_ = false;
  bool workSpentReported_ = false;
  // Bytes of the class images built since BeginModule.
  std::uint64_t classImageBytes_ = 0;
};

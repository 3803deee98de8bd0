// One compiled unit of RXS2 code: while the parser drives the code generators, their work
// area (code and data areas, scopes, stacks of open statements and calls); afterwards the
// executable function, property or class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rxs2/compiler/rxs_node_pool.h"
#include "rxs2/core/rxs_code_context.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_local_name_scopes.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

class tRXSScriptBlock;
class tRXSRegisterFrameStack;
class tRXSExpressionNode;

enum tRXSContextKind : int32_t {
  kContextTopLevel = 0,
  kContextFunction = 1,
  kContextExpressionFunction = 2,
  kContextProperty = 3,
  kContextPropertySetter = 4,
  kContextPropertyGetter = 5,
  kContextClass = 6,
  kContextSuperClassGetter = 7,
};

// "top level script", "function", ...; "unknown" outside the kinds.
const char16_t *ContextKindName(int32_t kind);

// One open statement of the statement generator.
struct tRXSNestRecord {
  enum Kind : int32_t { kBlock, kWhile, kDoWhile, kFor, kSwitch, kIf, kElse, kTry, kCatch, kWith };
  int32_t NestKind = kBlock;
  // switch: no case label seen yet; catch: a catch variable was declared.
  bool Flag = false;
  // The switch value or the with object.
  int32_t Register = 0;
  int32_t LoopStart = 0;
  std::vector<int32_t> ContinuePatches;
  std::vector<int32_t> ExitPatches;
  int32_t FirstJump = 0;
  int32_t SecondJump = 0;
  tRXSExpressionNode *UpdateNode = nullptr;
};

// One call whose arguments are being generated.
struct tRXSCallArguments {
  bool Omitted = false;   // "..." was given
  bool Expanded = false;  // some argument is an expansion
  std::vector<std::pair<int32_t, int32_t>> Arguments;  // (register, argument kind)
};

// Words the finishing pass inserts at Start, moving the code after it.
struct tRXSCodeInsertion {
  int32_t Start = 0;
  int32_t Length = 0;
  std::vector<int32_t> Words;
};

// What an expression's code does with the storage it names: read it (kind 0), assign the
// source register (2), apply a compound operator (its register-form opcode), step it, delete,
// call as a method, read or write past its property, or take its type.
struct tRXSLvalueRequest {
  enum Kind : int32_t {
    kRead = 0,
    kAssign = 2,
    kPreIncrement = 128,
    kPreDecrement = 129,
    kPostIncrement = 130,
    kPostDecrement = 131,
    kDelete = 132,
    kMethodCall = 133,
    kReadIgnoringProperty = 134,
    kWriteIgnoringProperty = 135,
    kTypeOf = 136,
  };
  int32_t RequestKind = kRead;
  int32_t Source = 0;
};

// A nested function, property or class registered on the top level's object.
struct tRXSMemberRegistration {
  int32_t ObjectConstant = 0;
  int32_t NameConstant = 0;
  bool ChangeThis = false;
};

class tRXSInterCodeContext : public tRXSCodeContextBase {
 public:
  // Adds itself to the block's contexts; any kind but the top level holds a count on the
  // block. The new context has one reference.
  tRXSInterCodeContext(tRXSInterCodeContext *parent, const char16_t *name, tRXSScriptBlock *block, int32_t kind);
  ~tRXSInterCodeContext() override;

  // Index of an equal constant among the last 20, else of a new one. Strings are interned.
  int32_t AddConstant(const tRXSVariant &value);
  // Appends one code word; a position other than -1 and the last one records a source pair.
  void EmitWord(int32_t word, int32_t sourcePosition);
  // Called right before a jump instruction is emitted.
  void AddJumpPosition() { JumpPositions.push_back(CodeLength()); }

  int32_t CodeLength() const { return int32_t(CodeWords.size()); }
  int32_t ConstantCount() const {
    return int32_t(Constants.empty() ? PendingConstants.size() : Constants.size());
  }
  // The constant at an index, before or after the finishing pass.
  const tRXSVariant &ConstantAt(int32_t index) const {
    return Constants.empty() ? *PendingConstants[size_t(index)] : Constants[size_t(index)];
  }

  // The source position of a code index: that of the last pair at or before it (the first
  // pair's below them all), 0 without pairs. Sorts the pairs on first use.
  int32_t CodePositionToSourcePosition(int32_t codePosition);
  // "block(line)[(kind) name]" for a code index.
  tRXSString GetPositionDescription(int32_t codePosition);
  // The first code index that came from the line holding the code index's source.
  int32_t FindLineStartCodePosition(int32_t codePosition);
  // Prints "Warning: " with the text and the place; counts nothing.
  void ReportWarning(const char16_t *text, int32_t sourcePosition);

  tRXSScriptBlock *GetBlock() const override { return OwnerBlock; }
  int32_t SourcePositionOf(int32_t codePosition) override { return CodePositionToSourcePosition(codePosition); }
  tRXSString GetPositionText(int32_t codePosition) override { return GetPositionDescription(codePosition); }
  int32_t PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                          iRXSDispatch2 *objthis) override;
  void Finalize() override;

  // The object operations of a code context: calling runs it, a property runs its handlers, a
  // class is instantiated and answers for its super classes.
  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t GetCount(int32_t *result, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                    const tRXSVariant *param, iRXSDispatch2 *objthis) override;

  // The machine. RunAsFunction runs the code once from `start` on a frame of its own;
  // RunCode is the dispatch loop, answering the position after its closing `ret` or `extry`.
  void RunAsFunction(iRXSDispatch2 *objthis, tRXSVariant **args, int32_t numargs, tRXSVariant *result,
                     int32_t start);
  int32_t RunCode(tRXSVariant *base, int32_t start, tRXSVariant **args, int32_t numargs, tRXSVariant *result,
                  bool inTry);
  // RunAsFunction from the start on `objthis`, an object other than the global one, for calls
  // the engine makes itself (a new instance's class body and constructor): the frame and this
  // registers a method call in the loop gets, where the code allows.
  void RunAsMethod(iRXSDispatch2 *objthis, tRXSVariant **args, int32_t numargs, tRXSVariant *result);
  // Prints where a native error happened, the line's code and the frame's registers.
  void ReportFault(int32_t codePosition, tRXSVariant *base);
  // Set once the finished code passed the checker; code that fails it never runs.
  bool CodeChecked = false;
  // The code the machine runs: CodeWords with register and data operands as byte offsets,
  // made when the check passes, so no operand is scaled at run time.
  std::vector<int32_t> RunWords;
  // Set with CodeChecked where a call on the global object needs none of RunAsFunction's other
  // steps (no collected arguments, this registers, a pool-sized frame): the engine such calls
  // run in, and the frame's size and the values below its base.
  tRXS *PlainCallEngine = nullptr;
  int32_t PlainFrameValues = 0;
  int32_t PlainFrameBelow = 0;
  // False where the code never reaches the this registers: a plain call then leaves them as
  // its frame's place holds them instead of counting the global object into them (the fault
  // report shows what they would hold).
  bool ReadsThisRegisters = true;
  // What the this-proxy register holds for a whole run of the code (tRXSMachineRun::ProxyHolds):
  // known from the entry where no instruction can write the register, set with CodeChecked.
  enum tProxyHolds : uint8_t { kProxyHoldsOther = 0, kProxyHoldsGlobal = 1, kProxyHoldsUnknown = 2 };
  bool ThisProxyStays = false;
  // For a call the loop runs: on the global object, and as a method (a proxy of its own there).
  tProxyHolds ProxyOnGlobalCall = kProxyHoldsUnknown;
  tProxyHolds ProxyInMethodCall = kProxyHoldsUnknown;
  // PlainCallEngine where the code never reads its argument list once its frame is set up: a
  // loop of that engine may then run a call of it on a frame the loop itself pushes and pops.
  tRXS *LoopCallEngine = nullptr;
  // Where the machine's loop goes for the first instruction of such a call, set by the loop at
  // the first one (the address of one of its labels: the loop is neither inlined nor cloned).
  const void *LoopCallEntry = nullptr;
  // Set with PlainCallEngine where the code keeps a frame of numbers to numbers: a plain call
  // given no argument holding references then has none to look for as its frame goes.
  bool FrameKeepsToScalars = false;
  // What a frame given no argument holding references holds as it goes (tRXSMachineRun's
  // ScalarFrame): numbers alone, or numbers but for what the code's member and element reads
  // may leave in the values of FrameReadSlots (frame order, from the deepest local), which its
  // return then looks at alone. Set with FrameKeepsToScalars.
  enum tFrameScalars : uint8_t { kFrameHoldsAny = 0, kFrameOfNumbers = 1, kFrameOfNumbersButReads = 2 };
  tFrameScalars FrameScalarKind = kFrameHoldsAny;
  // Set with PlainCallEngine where the code only reads its declared arguments in place: a call
  // the loop runs lends it the caller's values.
  bool BorrowsArguments = false;
  // Set with PlainCallEngine where the code reads its this register only in place and never
  // writes its this-proxy register (OnlyReadsItsThis): a method call the loop runs, whose caller
  // holds this in a register for the whole call, lends it the object uncounted.
  bool BorrowsThis = false;
  // Set with CodeChecked where one of the code's calls puts its result into a register that
  // holds one of its arguments: its calls lend nothing.
  bool SomeCallResultIsAnArgument = true;
  std::vector<int32_t> FrameReadSlots;
  // Set with CodeChecked where RunAsMethod may run the code on a frame of the top segment (a
  // function of PlainCallEngine's, or a class body of the same shape): the engine it runs in.
  tRXS *MethodCallEngine = nullptr;
  // Copies this class context's members into a new instance (`regmember`): statics stay
  // behind, methods are bound to the instance.
  void RegisterObjectMember(iRXSDispatch2 *destination);

  // Expression nodes (owned by the context). The unary and binary makers fold constant
  // operands into one constant node.
  tRXSExpressionNode *MakeNode(int32_t kind);
  tRXSExpressionNode *MakeConstantNode(const tRXSVariant &value);
  tRXSExpressionNode *MakeUnaryNode(int32_t kind, tRXSExpressionNode *child);
  tRXSExpressionNode *MakeBinaryNode(int32_t kind, tRXSExpressionNode *left, tRXSExpressionNode *right);
  tRXSExpressionNode *MakeTernaryNode(int32_t kind, tRXSExpressionNode *first, tRXSExpressionNode *second,
                                      tRXSExpressionNode *third);

  // Expression code. `mode` bit 0: a value is wanted; bit 1: wanted as the condition flag.
  // The result is a register, 0 for none, or one of the flag results.
  static constexpr int32_t kFlagResult = int32_t(0x80000000u);
  static constexpr int32_t kInvertedFlagResult = int32_t(0x80000001u);
  // Deeper trees are refused with a syntax error: generation recurses over them.
  static constexpr int32_t kMaxExpressionDepth = 256;
  int32_t GenerateExpression(int32_t &counter, tRXSExpressionNode *node, int32_t mode,
                             tRXSLvalueRequest request = {});
  // A statement's expression: the counter from FirstTempRegister, MaxTempRegister raised after.
  int32_t GenerateStatementExpression(tRXSExpressionNode *node, int32_t mode);
  void AddCallArgument(int32_t reg, int32_t argumentKind);
  void MarkArgumentOmission(int32_t sourcePosition = -1);
  void EmitCallArguments();
  void PopCallArguments() { CallArgumentStack.pop_back(); }
  // Emits a jump (recorded for the finishing pass) with distance 0; gives its code index.
  int32_t EmitJump(int32_t opcode, int32_t sourcePosition);
  // Sets the distance of the jump at `at` so that it lands on the current end of the code.
  void PatchJumpToHere(int32_t at);
  void RaiseMaxTempRegister(int32_t reg) {
    if (reg > MaxTempRegister) MaxTempRegister = reg;
  }

  // Statements. The parser's "open a block": a scope and a block nest.
  void OpenBlock();
  tRXSNestRecord &PushNest(int32_t kind);
  void DeclareVariable(const char16_t *name, int32_t initialRegister);
  void LeaveBlock();
  void EnterIf(tRXSExpressionNode *condition);
  void LeaveIf();
  void EnterElse();
  void LeaveElse();
  void EmitWhileCondition(tRXSExpressionNode *condition, bool isDoWhile);
  void LeaveWhile(bool isDoWhile);
  void EmitForCondition(tRXSExpressionNode *condition);
  void LeaveFor();
  void EnterSwitch(tRXSExpressionNode *value);
  void EmitCase(tRXSExpressionNode *value);
  void LeaveSwitch();
  void EnterWith(tRXSExpressionNode *object);
  void LeaveWith();
  void EnterTry();
  void EnterCatch(const char16_t *name);
  void LeaveCatch();
  void EmitBreak();
  void EmitContinue();
  void EmitReturn(tRXSExpressionNode *value);

  // Declarations.
  void DeclareArgument(const char16_t *name, tRXSExpressionNode *defaultValue);
  void AddSuperClass(tRXSExpressionNode *expression, bool isOnly);

  // Turns the closed context into its executable form and ties it to its parent.
  void FinishCode();

  // Raises "Insufficient memory" at the position as a script error of the block.
  [[noreturn]] void ThrowInsufficientMemory(int32_t sourcePosition) const;

  // Identity and links.
  int32_t ContextKind;
  std::u16string ContextName;
  bool HasContextName = false;
  tRXSInterCodeContext *ParentContext;  // not counted
  tRXSScriptBlock *OwnerBlock;
  tRXSInterCodeContext *PropertySetter = nullptr;   // property: one reference
  tRXSInterCodeContext *PropertyGetter = nullptr;   // property: one reference
  tRXSInterCodeContext *SuperClassProxy = nullptr;  // class: one reference
  // Class: the members its last instance got in its own table, so the next one makes its table
  // once.
  int32_t InstanceMemberHint = 0;
  // Class: the list of its members its instances take (DeferMembersInto); one reference.
  tRXSMemberTemplate *InstanceMembers = nullptr;
  // Class: its body as the few steps RunClassBodySteps takes for it, where the body is of that
  // shape (read from the checked code at the first instance; BodyStepsKnown once read).
  struct tBodyStep {
    int32_t Opcode;
    int32_t Position;
    int32_t A;
    int32_t B;
    // A constructor's store: the table record its member was found at in the instance the
    // steps were read for, a hint checked on each instance (instances of one class mostly share
    // one layout); -1 for a member chained behind another. Never changed once read: a run
    // writes nothing into the steps.
    int32_t Slot = -1;
  };
  std::vector<tBodyStep> BodySteps;
  bool BodyStepsKnown = false;
  // Class: what its body of steps left on an instance, which the next ones take whole
  // (RunClassBody); refused for good once an instance was left of another kind.
  std::unique_ptr<tRXSCustomObject::tFreshImage> FreshInstance;
  bool FreshInstanceRefused = false;
  // The hash hint of ContextName, by which every new instance's constructor is found.
  uint32_t ContextNameHint = 0;
  // Class: ContextName as a name record, made at the first instance, by which the constructor
  // is found among the class's remembered records.
  tRXSString ConstructorName;
  tRXSRegisterFrameStack *RegisterStackPool = nullptr;
  // Where the objects the code makes are listed: its engine's registry (null without an engine).
  tRXSObjectRegistry *ListingRegistry = nullptr;

  // Code and data areas. Constant indexes are places in PendingConstants while compiling; the
  // finishing pass copies them in order into Constants.
  std::vector<int32_t> CodeWords;
  std::vector<std::unique_ptr<tRXSVariant>> PendingConstants;
  std::vector<tRXSVariant> Constants;
  // Beside each constant, entry for entry: where the global object's member of that name was
  // last found by a read or write of a top-level variable, and the global's remembered layout
  // then (the record stays good while the layout does). Made with RunWords; an operand word
  // that names a constant names its entry here too.
  // An entry not bound to a record points at a layout word that never equals its Seen, so the
  // machine tells a good entry by one compare.
  static constexpr uint32_t kNoLayout = 0;
  struct tGlobalSite {
    const uint32_t *Layout = &kNoLayout;
    tRXSCustomObject::Member *Record = nullptr;
    uint32_t Seen = 1;
  };
  static_assert(sizeof(tGlobalSite) == sizeof(tRXSVariant), "one entry a constant, by the same byte offset");
  std::vector<tGlobalSite> GlobalSites;
  // Beside each constant the same way: the class list (its serial; 0 is no list's) and the place
  // in it where a call by that name on a class instance last found a method not bound into the
  // instance yet (its function here), good for any instance holding that list with the entry
  // still unbound.
  struct tMethodSite {
    uint64_t Serial = 0;
    tRXSInterCodeContext *Callee = nullptr;
    int32_t Index = 0;
  };
  static_assert(sizeof(tMethodSite) == sizeof(tRXSVariant), "one entry a constant, by the same byte offset");
  std::vector<tMethodSite> MethodSites;

  // Registers and frame.
  int32_t ReservedRegisterCount;
  int32_t FirstTempRegister = 1;
  int32_t MaxTempRegister = 0;
  int32_t VariableCount = 0;

  // Arguments.
  int32_t ArgumentCount = 0;
  int32_t UnnamedArgumentsBase = 0;
  int32_t CollectedArgumentsBase = -1;

  // Compile-time state, emptied by the finishing pass.
  LocalNameScopes Scopes;
  // Nodes belong to the context that made them.
  tRXSNodePool OwnedNodes;
  std::vector<tRXSExpressionNode *> OpenLiteralNodes;
  std::vector<tRXSCallArguments> CallArgumentStack;
  std::vector<std::pair<int32_t, int32_t>> LiteralStack;  // (target register, index register)
  std::vector<tRXSNestRecord> NestStack;
  int32_t PendingElseJump = 0;
  std::vector<int32_t> JumpPositions;
  std::vector<tRXSCodeInsertion> CodeInsertions;
  std::vector<tRXSMemberRegistration> MemberRegistrations;
  int32_t RegistrationPoint = 0;
  tRXSExpressionNode *SuperClassNode = nullptr;
  bool InSuperClassExpression = false;
  std::vector<int32_t> SuperClassRoutines;
  // Levels of GenerateExpression open now; past the cap the whole tree is dropped.
  int32_t ExpressionDepth = 0;
  // Text units written by constant folding in this compile (kept on the top-level context);
  // past the budget, operators on constants are left to run time.
  uint64_t FoldedTextUnits = 0;

  // Source positions: (code index, source position) pairs.
  std::vector<tRXSSourcePositionPair> SourcePairs;
  int32_t LastSourcePosition = -1;
  bool SourcePairsSorted = false;

  static constexpr size_t kGrowthStep = 256;
  // How many of the newest constants AddConstant looks back over.
  static constexpr int32_t kConstantReuseWindow = 20;

 private:
  // Frees what the context owns; safe to run twice.
  void ReleaseContents();
  // Lets go of the class's member list: made afresh by the next instance.
  void ReleaseInstanceMembers();
  bool finalized_ = false;
};

// The hook the engine core makes contexts through.
tRXSCodeContextBase *MakeInterCodeContext(tRXSCodeContextBase *parent, const char16_t *name,
                                          tRXSScriptBlock *block, int32_t kind);

}  // namespace RXS

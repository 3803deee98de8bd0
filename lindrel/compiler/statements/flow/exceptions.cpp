// Try, Catch, EndTry and Throw. Legacy code makes the protected block a name space "@TRY"
// whose frame knows the catch code, and a clause the name space "@CATCH" that receives the
// thrown values. Naked code gives each Try a handler function that tests the thrown object
// clause by clause, and runs the block with a handler frame pushed on the stack.
#include <cwchar>
#include <string>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

constexpr char kCatchUnmatched[] = "Catch 文に対応する Try 文がありません。";
constexpr char kNoHandler[] = "例外エラーハンドラを取得できませんでした";
constexpr char kNoCatchList[] = "Catch 文に引数リストが指定されていません。";
constexpr char kCatchNotClosed[] = "Catch 文の '(' に対応する ')' が見つかりません";
constexpr char kCatchReference[] = "参照型を受け取ることはできません";
constexpr char kCatchPointer[] = "ポインタ型を受け取ることはできません";
constexpr char kCatchArray[] = "配列型を受け取ることはできません";
constexpr char kCatchNotNaked[] = "naked クラスしか Catch できません";
constexpr char kEndTryNoCatch[] = "EndTry 文に対応する Catch 文がありません。";
constexpr char kEndTryNoTry[] = "EndTry 文に対応する Try 文がありません。";
constexpr char kThrowNoArguments[] = "Throw 文に引数が指定されていません";
constexpr char kNotThrowable[] = " は throw 出来ない型です";
constexpr char kThrowOutside[] = "グローバルスコープでは throw 出来ません";

const flow::BlockRefusals kTryRefusals = {
    "Try 文は Data ブロックの中では記述できません。",       "Enumerator ブロックの中で Try 文が記述されています。",
    "Structure ブロックの中で Try 文が記述されています。", "Class ブロックの中で Try 文が記述されています。",
    "Namespace ブロックの中で Try 文が記述されています。", "Union ブロックの中で Try 文が記述されています。"};

// Registers of the machine's conventions.
using machine_registers::kStackPointer;
using machine_registers::kFrameBase;
constexpr std::uint32_t kTryFrame = 13;
constexpr std::uint32_t kDestructionChain = 14;
constexpr std::uint32_t kZero = 240;
constexpr std::uint32_t kAllOnes = 242;
constexpr std::uint32_t kExceptionCode = 144;  // 144 to 147 describe the thrown exception
constexpr std::uint32_t kThrownObject = 145;
constexpr std::uint32_t kThrownClass = 147;

constexpr std::uint32_t kPieceFlags = 32;
constexpr std::uint32_t kEntryFlags = 16;
constexpr std::uint32_t kWidth64 = 0;
constexpr std::uint32_t kWidthU32 = 5;  // 4 would read a float
constexpr std::int32_t kBaseOnly = 0;
constexpr std::int32_t kBaseAndDisplacement = 1;

std::wstring Numbered(const EWideString& scope, const wchar_t* kind, std::int32_t n) {
  return std::wstring(scope.GetText() != nullptr ? scope.GetText() : L"") + L"::<" + kind + L"@" + std::to_wstring(n) +
         L">";
}

bool RemoveName(EObjArray<EWideString>& names, const EWideString& name) {
  for (std::uint32_t i = 0; i < names.GetLength(); ++i) {
    const EWideString* held = names.GetAt(i);
    if (held != nullptr && *held == name) {
      names.RemoveAt(i);
      return true;
    }
  }
  return false;
}

void AddName(EObjArray<EWideString>& names, const EWideString& name) {
  for (const EWideString* held : names) {
    if (held != nullptr && *held == name) return;
  }
  names.Add(new EWideString(name));
}

// A load through a register with the encoder's memory form (0 [base], 1 [base + displacement]).
const char* Load(BVSExecutionImageCompiler& out, std::uint32_t width, std::int32_t reg, std::int32_t base,
                 std::int32_t displacement) {
  return out.EncodeMemoryOperand(false, displacement != 0 ? kBaseAndDisplacement : kBaseOnly, width, reg, base,
                                 displacement, 0, 0, true);
}

}  // namespace

// The scope the handler names are made in: the innermost nest with a scope name.
static EWideString TryScopeName(const BVSCompiler& c) {
  for (std::uint32_t i = c.ControlNests.GetLength(); i-- > 0;) {
    const BVSCompiler::EControlNest* nest = c.ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == flow::kTemplateNest) return EWideString();
    if (nest->ScopeName.GetLength() != 0) return nest->ScopeName;
  }
  return EWideString();
}

const char* BVSCompiler::StatementTry(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 39)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (const char* refused = flow::RefusedIn(CurrentBlock, kTryRefusals)) return refused;
  const EWideString scope = TryScopeName(*this);
  EControlNest* nest = PushFlowNest(flow::kTryNest, 0);
  nest->PendingJump = static_cast<std::int32_t>(Output->GetCodeSize());
  FlushFlow();
  BVSExecutionImageCompiler& out = *Output;
  // A fault comes to the Catch from code that may have changed any register.
  out.NoteRegistersClobbered();
  out.NoteHandlerInFunction();
  if (NakedMode == 0) {
    WriteLegacy(BVSLegacy::kOpEnterNamespace);
    ReportEncoderResult(out.WriteSymbolReference(L"@TRY"));
    const std::uint8_t frame[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0};
    ReportEncoderResult(out.WriteBytes(frame, sizeof frame));
    nest->ExitJumps.push_back(out.GetCodeSize());
    const std::uint8_t handler[4] = {};
    ReportEncoderResult(out.WriteBytes(handler, sizeof handler));
    return nullptr;
  }

  std::int32_t n = 1;
  while (InlineFunctions.FindValue(Numbered(scope, L"try_handler", n).c_str()) != nullptr) ++n;
  nest->HandlerName = Numbered(scope, L"try_handler", n).c_str();
  nest->CatchLabel = Numbered(scope, L"try_catch", n).c_str();
  nest->ExitLabel = Numbered(scope, L"try_final_exit", n).c_str();
  nest->TryFrameSize = nest->FrameSize;
  nest->HandlerCode = CreateImageCompiler(nest->HandlerName.GetText(), kPieceFlags);
  if (TempRegisterCount >= kMaxTempRegisters) {
    ReportError(flow::kTooManyRegisters, FileName.GetText(), LineNumber);
    return nullptr;
  }
  const auto handler = static_cast<std::uint32_t>(AllocTempRegister());
  ReportEncoderResult(out.EmitMoveSymbolAddress(handler, nest->HandlerName.GetText()));
  ReportEncoderResult(out.EmitPushRange(kFrameBase, 2));
  ReportEncoderResult(out.EmitPushRange(kTryFrame, 2));
  ReportEncoderResult(out.EmitPush(handler));
  ReportEncoderResult(out.EmitMove(kDestructionChain, kZero));
  ReportEncoderResult(out.EmitMove(kTryFrame, kStackPointer));
  ReleaseTempRegister();
  return nullptr;
}

// Naked: the code of one Catch clause's test in the handler function, and the clause's entry.
static void EmitClauseTest(BVSExecutionImageCompiler& handler, const std::wstring& label, std::int32_t clause,
                           const EWideString& className) {
  std::uint32_t skip = 0;
  handler.EmitShiftImmediate(0, kAllOnes, 31);
  if (clause == 1) {
    // A class clause takes objects only: a thrown text jumps to the next test.
    handler.EmitCompareLess(0, kExceptionCode);
    handler.EmitConditionalNotJump(0, 0, &skip);
    handler.EmitMoveClassIndex(1, className.GetText());
    handler.EmitMove(3, kThrownClass);
    std::int32_t reg = 2;
    Load(handler, kWidthU32, reg, 3, 0);
    handler.EmitAddImmediate(3, 3, 8);
    const std::uint32_t loop = handler.GetCodeSize();
    std::uint32_t exhausted = 0;
    handler.EmitMove(4, 2);
    handler.EmitCompare(4, kZero);
    handler.EmitConditionalNotJump(4, 0, &exhausted);
    reg = 4;
    Load(handler, kWidthU32, reg, 3, 0);
    handler.EmitAddImmediate(3, 3, 8);
    handler.EmitAddImmediate(2, 2, -1);
    handler.EmitCompare(4, 1);
    std::uint32_t again = 0;
    handler.EmitConditionalJump(4, 0, &again);
    handler.PatchDword(again, loop - (again + 4));
    reg = 0;
    Load(handler, 1, reg, 3, -4);
    handler.EmitArithmetic(0, kThrownObject);
    handler.EmitMoveSymbolAddress(4, label.c_str());
    handler.EmitJumpIndirect(4);
    handler.PatchDword(exhausted, handler.GetCodeSize() - (exhausted + 4));
  } else if (clause == 2) {
    // A text clause takes texts only.
    handler.EmitCompare(0, kExceptionCode);
    handler.EmitConditionalJump(0, 0, &skip);
    handler.EmitMoveSymbolAddress(1, label.c_str());
    handler.EmitMove(0, kThrownObject);
    handler.EmitJumpIndirect(1);
  } else {
    // Catch-all: a thrown object is freed, a text is not.
    handler.EmitCompare(0, kExceptionCode);
    std::uint32_t keep = 0;
    handler.EmitConditionalNotJump(0, 0, &keep);
    handler.EmitPush(kThrownObject);
    handler.EmitSyscall(L"free");
    handler.EmitAddSP(8);
    handler.PatchDword(keep, handler.GetCodeSize() - (keep + 4));
    handler.EmitMoveSymbolAddress(0, label.c_str());
    handler.EmitJumpIndirect(0);
    return;
  }
  handler.PatchDword(skip, handler.GetCodeSize() - (skip + 4));
}

// The caught value (in register 0) becomes the clause's parameter: a caught object is copied
// into the clause's frame while the thrower's frames, where it may live, are still below the
// stack pointer; a caught text keeps its address.
static bool BindCaughtValue(BVSCompiler& c, BVSCompiler::EControlNest& nest, const EWideString& name,
                            const BVSTypeInfo& type, bool object, BVSTypeInfo& parameter) {
  BVSExecutionImageCompiler& out = *c.Output;
  c.ReportEncoderResult(out.EmitPush(0));
  c.AddLocalVariable(&nest, name.GetText(), new BVSTypeInfo(type));
  const auto value = static_cast<std::uint32_t>(c.AllocTempRegister());
  c.ReportEncoderResult(out.EmitPop(value));
  const char* failed = c.ResolveName(parameter, 1, BVSCompiler::EQualifiedName(name.GetText()), false);
  BVSClassInfo* info = object ? c.GetObjectTypeInfo(type.TypeObject) : nullptr;
  if (failed == nullptr && info != nullptr) {
    // The class's part of the thrown object, byte for byte (no constructor runs for it).
    const auto to = static_cast<std::uint32_t>(c.AllocTempRegister());
    const auto from = static_cast<std::uint32_t>(c.AllocTempRegister());
    const auto size = static_cast<std::uint32_t>(c.AllocTempRegister());
    c.LoadIntoRegister(static_cast<std::int32_t>(to), parameter);
    c.ReportEncoderResult(out.EmitMove(from, value));
    c.ReportEncoderResult(out.EmitMoveImmediate(size, info->InstanceSize));
    c.EmitNativeCall(L"memmove", 3);
  } else if (failed == nullptr) {
    c.EmitStore(static_cast<std::int32_t>(value), parameter, 0, false);
  }
  if (failed != nullptr) c.ReportFlowFailure(failed);
  c.ReleaseTempRegister();
  c.ReportEncoderResult(out.WriteBackRegisters());
  out.SettleRegisterCache();
  return failed == nullptr;
}

// The objects of the chain in register 14 (those built in the protected block and in the
// functions the exception left) are destroyed, newest first, each once.
static void EmitUnwindWalk(BVSCompiler& c) {
  BVSExecutionImageCompiler& out = *c.Output;
  const auto a = static_cast<std::uint32_t>(c.AllocTempRegister());
  const auto b = static_cast<std::uint32_t>(c.AllocTempRegister());
  const std::uint32_t loop = out.GetCodeSize();
  std::uint32_t done = 0;
  c.ReportEncoderResult(out.EmitMove(a, kZero));
  c.ReportEncoderResult(out.EmitCompareLess(a, kDestructionChain));
  c.ReportEncoderResult(out.EmitConditionalNotJump(a, 0, &done));
  std::int32_t reg = static_cast<std::int32_t>(a);
  c.ReportEncoderResult(Load(out, kWidth64, reg, static_cast<std::int32_t>(kDestructionChain), 8));
  reg = static_cast<std::int32_t>(b);
  c.ReportEncoderResult(Load(out, kWidth64, reg, static_cast<std::int32_t>(kDestructionChain), 16));
  c.ReportEncoderResult(out.EmitPush(b));
  c.ReportEncoderResult(out.EmitCallIndirect(a));
  c.ReportEncoderResult(out.EmitAddSP(8));
  reg = static_cast<std::int32_t>(kDestructionChain);
  c.ReportEncoderResult(Load(out, kWidth64, reg, static_cast<std::int32_t>(kDestructionChain), 0));
  std::uint32_t back = 0;
  c.ReportEncoderResult(out.EmitJump(0, &back));
  out.PatchDword(back, loop - (back + 4));
  out.PatchDword(done, out.GetCodeSize() - (done + 4));
  c.ReleaseTempRegister();
  c.ReleaseTempRegister();
}

const char* BVSCompiler::StatementCatch(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 40)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  BVSExecutionImageCompiler& out = *Output;
  if (NakedMode == 0) {
    EControlNest* tryNest = InnermostNest();
    if (tryNest == nullptr || CurrentBlock != flow::kTryNest) return kCatchUnmatched;
    if (statement.HasNextChar(L"(") == 0) return kNoCatchList;
    BVSPrototypeInfo parameters;
    if (const char* m = ParseParameterList(parameters, statement)) return m;
    ReportEncoderResult(out.WriteBackRegisters());
    WriteLegacy(BVSLegacy::kOpJump);
    const std::uint32_t over = out.GetCodeSize();
    const std::uint8_t zero[4] = {};
    ReportEncoderResult(out.WriteBytes(zero, 4));
    PatchJumpsHere(tryNest->ExitJumps);
    tryNest->ExitJumps.assign(1, over);
    EControlNest* nest = PushFlowNest(flow::kCatchNest, 0);
    nest->PendingJump = static_cast<std::int32_t>(out.GetCodeSize());
    WriteLegacy(BVSLegacy::kOpEnterNamespace);
    ReportEncoderResult(out.WriteSymbolReference(L"@CATCH"));
    const std::uint32_t count = parameters.ArgumentTypes.GetLength();
    ReportEncoderResult(out.WriteBytes(&count, 4));
    if (const char* m = DeclareParameters(nest, parameters.ArgumentTypes, parameters.ArgumentNames)) return m;
    ReportEncoderResult(out.WriteBackRegisters());
    return nullptr;
  }

  EControlNest* before = InnermostNest();
  if (before == nullptr || (CurrentBlock != flow::kTryNest && CurrentBlock != flow::kCatchNest)) return kCatchUnmatched;
  if (before->HandlerName.GetLength() == 0 || before->HandlerCode == nullptr) return kNoHandler;
  // The block before ends: its objects are destroyed and the Try frame is taken down.
  FlushFlow();
  if (const char* m = EmitFlowBlockCleanup(before, 0)) ReportFlowFailure(m);
  EControlNest* taken = ControlNests.Detach(ControlNests.GetLength() - 1);
  const bool wasTry = taken->Kind == flow::kTryNest;
  const EWideString handlerName = taken->HandlerName, catchLabel = taken->CatchLabel, exitLabel = taken->ExitLabel;
  BVSExecutionImageCompiler* handler = taken->HandlerCode;
  const std::int32_t frameSize = taken->TryFrameSize;
  const std::int32_t clauseNumber = taken->CatchCount + 1;
  const bool returned = taken->BranchReturned != 0;
  CloseControlNest(taken);
  if (wasTry) {
    ReportEncoderResult(out.EmitAddImmediate(kStackPointer, kTryFrame, 8));
    ReportEncoderResult(out.EmitPopRange(kTryFrame, 2));
    ReportEncoderResult(out.EmitPopRange(kFrameBase, 2));
  }
  ReportEncoderResult(out.EmitMoveSymbolAddress(0, exitLabel.GetText()));
  ReportEncoderResult(out.EmitJumpIndirect(0));

  EControlNest* nest = PushFlowNest(flow::kCatchNest, 0);
  nest->HandlerName = handlerName;
  nest->CatchLabel = catchLabel;
  nest->ExitLabel = exitLabel;
  nest->HandlerCode = handler;
  nest->TryFrameSize = frameSize;
  nest->FrameSize = frameSize;
  nest->CatchCount = clauseNumber;
  nest->AllBranchesReturned = returned ? 1 : 0;
  const std::wstring label = std::wstring(catchLabel.GetText()) + std::to_wstring(clauseNumber);
  ReportEncoderResult(out.AddFunction(label.c_str(), out.GetCodeSize(), kEntryFlags));

  if (statement.HasNextChar(L"(") == 0) return kNoCatchList;
  std::int32_t clause = 3;  // 1 class, 2 text, 3 catch-all
  EWideString className;
  EWideString parameterName;
  BVSTypeInfo type;
  const std::uint32_t start = statement.GetPosition();
  if (!(statement.GetToken() == L"...")) {
    statement.SetPosition(start);
    if (const char* m = ParseTypeDescription(type, statement)) return m;
    BVSObject* object = type.TypeObject;
    const std::int32_t kind = object != nullptr ? object->GetKind() : -1;
    if (kind == BVSKind::kReference) return kCatchReference;
    if (kind == BVSKind::kPointer) {
      BVSObject* target = static_cast<BVSReference*>(object)->GetTarget();
      // The integer's own width names it ("Integer" is every integer's type name).
      const bool text = target != nullptr && target->GetKind() == BVSKind::kInteger &&
                        std::wcscmp(static_cast<BVSInteger*>(target)->GetValueTypeName(), L"uint16") == 0;
      if (!text) return kCatchPointer;
      clause = 2;
    } else {
      // An array of elements cannot be caught; a bare Array is no naked class either.
      if (kind == BVSKind::kArray && static_cast<BVSArray*>(object)->GetTemplate() != nullptr) return kCatchArray;
      BVSClassInfo* info = GetObjectTypeInfo(object);
      if (info == nullptr || !info->IsNaked()) return kCatchNotNaked;
      className = info->FullName;
      clause = 1;
    }
    const std::uint32_t afterType = statement.GetPosition();
    int tokenClass = 0;
    const EWideString name = statement.GetToken(&tokenClass);
    if (tokenClass == EStreamWideString::kTokenWord && name.GetLength() != 0) {
      parameterName = name;
    } else {
      statement.SetPosition(afterType);
    }
  }
  if (statement.HasNextChar(L")") == 0) return kCatchNotClosed;

  if (EControlNest* outer = ControlNests.GetLength() >= 2 ? ControlNests.GetAt(ControlNests.GetLength() - 2) : nullptr) {
    if (clause == 1) RemoveName(outer->PendingNames, className);
    if (clause == 3) outer->PendingNames.RemoveAll();
  }
  EmitClauseTest(*handler, label, clause, className);

  // The clause entry: the frame base of the function, then the caught value bound.
  std::int32_t reg = static_cast<std::int32_t>(kFrameBase);
  ReportEncoderResult(Load(out, kWidth64, reg, static_cast<std::int32_t>(kTryFrame), 24));
  out.SettleRegisterCache();
  BVSTypeInfo parameter;
  const bool bound = parameterName.GetLength() != 0 && BindCaughtValue(*this, *nest, parameterName, type, clause == 1, parameter);
  EmitUnwindWalk(*this);
  ReportEncoderResult(out.EmitAddImmediate(kStackPointer, kTryFrame, 8));
  ReportEncoderResult(out.EmitPopRange(kTryFrame, 2));
  ReportEncoderResult(out.EmitPopRange(kFrameBase, 2));
  // Registered only now: the walk above calls every record of the chain it finds.
  if (bound && clause == 1) RegisterNakedDestruction(parameter);
  return nullptr;
}

const char* BVSCompiler::StatementEndTry(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 41)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* catchNest = InnermostNest();
  if (catchNest == nullptr || CurrentBlock != flow::kCatchNest) return kEndTryNoCatch;
  BVSExecutionImageCompiler& out = *Output;
  if (NakedMode == 0) {
    FlushFlow();
    WriteLegacy(BVSLegacy::kOpLeaveNamespace);
    const bool catchReturned = catchNest->BranchReturned != 0;
    CloseControlNest(nullptr);
    EControlNest* tryNest = InnermostNest();
    if (tryNest == nullptr || CurrentBlock != flow::kTryNest) return kEndTryNoTry;
    PatchJumpsHere(tryNest->ExitJumps);
    WriteLegacy(BVSLegacy::kOpLeaveNamespace);
    const bool tryReturned = tryNest->BranchReturned != 0;
    CloseControlNest(nullptr);
    ReportEncoderResult(out.WriteBackRegisters());
    if (catchReturned && tryReturned) {
      if (EControlNest* outer = InnermostNest()) outer->BranchReturned = 1;
    }
    return nullptr;
  }

  if (const char* m = EmitFlowBlockCleanup(catchNest, 0)) ReportFlowFailure(m);
  EControlNest* taken = ControlNests.Detach(ControlNests.GetLength() - 1);
  const EWideString exitLabel = taken->ExitLabel;
  const EWideString handlerName = taken->HandlerName;
  BVSExecutionImageCompiler* handler = taken->HandlerCode;
  CloseControlNest(taken);
  FlushFlow();
  ReportEncoderResult(out.AddFunction(exitLabel.GetText(), out.GetCodeSize(), kEntryFlags));
  if (handler == nullptr) return kNoHandler;

  // No clause matched: the frame goes and the exception moves on to the enclosing handler.
  BVSExecutionImageCompiler& h = *handler;
  constexpr std::uint32_t a = 16, b = 17, c = 18;
  std::int32_t reg = a;
  Load(h, kWidth64, reg, static_cast<std::int32_t>(kTryFrame), 16);
  // An empty chain takes the saved head as it is; else the saved head goes behind its last record.
  h.EmitMove(b, kDestructionChain);
  h.EmitCompareEqual(b, kZero);
  h.EmitMaskMove(kDestructionChain, a, b);
  std::uint32_t tailEnd = 0;
  h.EmitConditionalJump(b, 0, &tailEnd);
  h.EmitMove(0, kDestructionChain);
  const std::uint32_t loop = h.GetCodeSize();
  reg = c;
  Load(h, kWidth64, reg, 0, 0);
  h.EmitMove(b, c);
  h.EmitCompare(b, kZero);
  h.EmitMaskMove(0, c, b);
  std::uint32_t again = 0;
  h.EmitConditionalJump(b, 0, &again);
  h.PatchDword(again, loop - (again + 4));
  reg = static_cast<std::int32_t>(a);
  h.EncodeMemoryOperand(true, kBaseOnly, kWidth64, reg, 0, 0, 0, 0, true);
  h.PatchDword(tailEnd, h.GetCodeSize() - (tailEnd + 4));
  reg = static_cast<std::int32_t>(kTryFrame);
  Load(h, kWidth64, reg, static_cast<std::int32_t>(kTryFrame), 8);
  h.EmitPushRange(kExceptionCode, 4);
  h.EmitSyscall(L"throw_exception");
  // The handler function is complete: its entry gets its length.
  if (FunctionEntry* entry = h.FindFunction(handlerName.GetText())) {
    entry->entry.size = h.GetCodeLength() - entry->entry.address;
  }
  return nullptr;
}

const char* BVSCompiler::StatementThrow(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 42)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  BVSExecutionImageCompiler& out = *Output;
  if (NakedMode == 0) {
    if (statement.HasNextChar(L"(") == 0) return kThrowNoArguments;
    EObjArray<BVSTypeInfo> arguments;
    const char* parsed = ParseArgumentList(arguments, nullptr, statement);
    EndFlowExpression();
    if (parsed != nullptr) return parsed;
    const std::uint32_t count = arguments.GetLength();
    FlushFlow();
    WriteLegacy(BVSLegacy::kOpCall, {0});
    ReportEncoderResult(out.WriteBytes(&count, 4));
    ReportEncoderResult(out.WriteSymbolReference(L"@CATCH"));
    ReportEncoderResult(out.WriteByte(9));
    ReportEncoderResult(out.WriteByte(3));
    TempRegisterCount = 0;
    if (EControlNest* top = InnermostNest()) top->BranchReturned = 1;
    return nullptr;
  }

  BVSTypeInfo value;
  if (const char* m = ParseExpression(value, statement, 0, nullptr)) {
    EndFlowExpression();
    return m;
  }
  BVSObject* object = value.TypeObject;
  if (object != nullptr && object->GetKind() == BVSKind::kReference) {
    BVSObject* target = static_cast<BVSReference*>(object)->GetTarget();
    if (target != nullptr && target->GetKind() != BVSKind::kReference) object = target;
  }
  BVSClassInfo* info = object != nullptr && object->GetKind() == BVSKind::kByName ? GetObjectTypeInfo(object) : nullptr;
  if (info == nullptr || !info->IsNaked()) {
    EWideString text;
    value.GetTypeText(text);
    EndFlowExpression();
    TempRegisterCount = 0;
    return Compose("", text.GetText(), kNotThrowable);
  }
  AllocOperandRegister(value);
  const auto thrown = static_cast<std::uint32_t>(OperandLocation::ValueRegister(value));
  // The statement's end gives back what it made before the throw, and the catch copies the
  // object later: one thrown out of them is copied into the thrower's frame first, as words
  // that no scope destroys.
  if (BindsStatementObject(0) && info->InstanceSize > 0) {
    auto* words = new BVSArray;
    words->SetTemplate(new BVSInteger(0, BVSInteger::kFull));
    words->SetDeclaredSize(static_cast<std::uint32_t>((info->InstanceSize + 7) / 8));
    const BVSTypeInfo* copy = AllocateFrameTemporary(InnermostNest(), BVSTypeInfo(0, words), L"<temp>");
    if (copy != nullptr && OperandLocation::IsMemory(*copy) && OperandLocation::IndexRegister(*copy) < 0) {
      const auto base = static_cast<std::uint32_t>(OperandLocation::BaseRegister(*copy));
      const std::int32_t at = OperandLocation::Displacement(*copy);
      const auto target = static_cast<std::uint32_t>(AllocTempRegister());
      const auto source = static_cast<std::uint32_t>(AllocTempRegister());
      const auto size = static_cast<std::uint32_t>(AllocTempRegister());
      ReportEncoderResult(out.EmitAddImmediate(target, base, at));
      ReportEncoderResult(out.EmitMove(source, thrown));
      ReportEncoderResult(out.EmitMoveImmediate(size, info->InstanceSize));
      EmitNativeCall(L"memmove", 3);
      ReportEncoderResult(out.EmitAddImmediate(thrown, base, at));
    }
  }
  EndFlowExpression(static_cast<std::int32_t>(thrown));
  const std::wstring vector = std::wstring(info->FullName.GetText()) + L"::<rtcvector>";
  ReportEncoderResult(out.EmitMove(kExceptionCode, kZero));
  ReportEncoderResult(out.EmitMove(kThrownObject, thrown));
  ReportEncoderResult(out.EmitMove(kExceptionCode + 2, kZero));
  ReportEncoderResult(out.EmitMoveSymbolAddress(kThrownClass, vector.c_str()));
  ReportEncoderResult(out.EmitPushRange(kExceptionCode, 4));
  ReportEncoderResult(out.EmitSyscall(L"throw_exception"));
  ReleaseOperandRegisters(value);
  TempRegisterCount = 0;
  if (!IsInsideFunction()) return kThrowOutside;
  if (EControlNest* top = InnermostNest()) {
    AddName(top->PendingNames, info->FullName);
    top->BranchReturned = 1;
  }
  return nullptr;
}

// While ... EndWhile, Repeat ... Until and For ... Next. A loop's PendingJump is its head
// (where the closing statement and Continue go back to); its ExitJumps collect the exit test
// and every Break. For cuts its clauses out of the statement and compiles small expression
// texts made of them (i += 1, i > (10)).
#include <cstdint>
#include <cwchar>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"
#include "lindrel/compiler/text/compiler_token.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"

namespace {

constexpr char kEndWhileUnmatched[] = "EndWhile 文に対応する While 文がありません。";
constexpr char kUntilUnmatched[] = "Until 文に対応する Repeat 文がありません。";
constexpr char kNextUnmatched[] = "Next 文に対応する For 文がありません。";
constexpr char kBadVariableName[] = "For 文の中で参照変数名に不正な文字が用いられています。";
constexpr char kBadSeparator[] = "For 文の参照変数と配列は | 記号、初期値とは := で区切ってください。";
constexpr char kEqualInitialValue[] = "変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。";
constexpr char kDuplicateKeyword[] = " キーワードが複数指定されています。";
constexpr char kNoIndexName[] = "For 文に配列の指標変数名が指定されていません。";
constexpr char kBadIndexName[] = "For 文の中で指標変数名に不正な文字が用いられています。";
constexpr char kIndexNotClosed[] = "指標が ']' 記号で閉じられていません。";
constexpr char kFromWithoutArray[] = "配列を参照しない For 文では From キーワードを指定することは出来ません。";
constexpr char kSeveralTests[] = "To, Unti, While 構文は同時に指定することは出来ません。";
constexpr char kStepAndBy[] = "Step, By 構文は同時に指定することは出来ません。";
constexpr char kVoidInitialValue[] = "反復変数の初期値に void が指定されています。";
constexpr char kArrayInNaked[] = "naked モードで Array は使用出来ません";
constexpr char kVoidElement[] = "void な要素参照です。";

const flow::BlockRefusals kForRefusals = {
    "For 文は Data ブロックの中では記述できません。", "Enumerator ブロックの中で For 文が記述されています。",
    "Structure ブロックの中で For 文が記述されています。", "Class ブロックの中で For 文が記述されています。"};
const flow::BlockRefusals kWhileRefusals = {
    "While 文は Data ブロックの中では記述できません。", "Enumerator ブロックの中で While 文が記述されています。",
    "Structure ブロックの中で While 文が記述されています。", "Class ブロックの中で While 文が記述されています。"};
const flow::BlockRefusals kRepeatRefusals = {
    "Repeat 文は Data ブロックの中では記述できません。", "Enumerator ブロックの中で Repeat 文が記述されています。",
    "Structure ブロックの中で Repeat 文が記述されています。", "Class ブロックの中で Repeat 文が記述されています。"};

// For clauses, in the order of their keywords; the head has none.
enum Clause { kFrom = 0, kTo = 1, kUntil = 2, kWhile = 3, kStep = 4, kBy = 5, kHead = 6, kClauseCount = 7 };
const wchar_t* const kClauseKeywords[kHead] = {L"From", L"To", L"Until", L"While", L"Step", L"By"};

EWideString Slice(const BVSSourceStream& s, std::uint32_t from, std::uint32_t to) {
  if (to <= from || s.GetText() == nullptr) return EWideString();
  return EWideString::FromChars(s.GetText() + from, to - from);
}

EWideString Join(std::initializer_list<const wchar_t*> parts) {
  std::size_t total = 0;
  for (const wchar_t* p : parts) total += p != nullptr ? std::wcslen(p) : 0;
  EWideString text;
  if (total == 0 || total > UINT32_MAX / 2 || !text.Reserve(static_cast<std::uint32_t>(total))) return text;
  for (const wchar_t* p : parts) {
    if (p != nullptr) text.AppendChars(p, static_cast<std::uint32_t>(std::wcslen(p)));
  }
  return text;
}

}  // namespace

const char* BVSCompiler::StatementWhile(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 45)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (const char* refused = flow::RefusedIn(CurrentBlock, kWhileRefusals)) return refused;
  // Naked code keeps the locals cached before the loop in their registers across its passes.
  std::int32_t head = -1;
  if (NakedMode != 0) {
    ReportEncoderResult(Output->BeginLoopHead(head));
  } else {
    FlushFlow();
  }
  EControlNest* nest = PushFlowNest(flow::kWhileNest, 1);
  nest->LoopHead = head;
  nest->PendingJump = static_cast<std::int32_t>(Output->GetCodeSize());
  if (const char* m = CompileFlowCondition(statement)) {
    CloseControlNest(nullptr);
    return m;
  }
  if (NakedMode != 0) {
    EmitFlowBlockCleanupKeeping(nest, kFirstTempRegister);
    ForgetFlowLocals(*nest);
  }
  if (nest->LoopHead >= 0) {
    // The way out writes back what it must where EndWhile says; the body goes on as it is.
    nest->SavedRegisterCache = Output->GetRegisterCache();
    nest->LoopTestExit = EmitConditionalBranch(false, false);
    return nullptr;
  }
  ReportEncoderResult(Output->WriteBackRegisters());
  nest->ExitJumps.push_back(EmitConditionalBranch(false, false));
  return nullptr;
}

const char* BVSCompiler::StatementEndWhile(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 46)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || CurrentBlock != flow::kWhileNest) return kEndWhileUnmatched;
  if (nest->LoopHead < 0) FlushFlow();
  const char* result = nullptr;
  if (NakedMode != 0) {
    result = EmitFlowBlockCleanup(nest, 0);
  } else if (nest->LocalNames.GetLength() != 0) {
    WriteLegacy(BVSLegacy::kOpLeaveNamespace);
  }
  if (nest->LoopHead >= 0) {
    EndKeptLoop(nest, true);
  } else {
    PatchJumpTo(EmitForwardJump(), static_cast<std::uint32_t>(nest->PendingJump));
  }
  PatchJumpsHere(nest->ExitJumps);
  CloseControlNest(nullptr);
  return result;
}

void BVSCompiler::EndKeptLoop(EControlNest* nest, bool hasTest) {
  std::uint32_t kept = 0;
  // Inside a Try every pass writes its locals back, for a Catch to find them.
  const bool keep = hasTest && !InsideTryBlock();
  ReportEncoderResult(
      Output->ReturnToLoopHead(nest->LoopHead, keep ? &kept : nullptr, keep ? &nest->SavedRegisterCache : nullptr));
  std::uint32_t back = 0;
  ReportEncoderResult(Output->EmitJumpBackToHead(&back));
  PatchJumpTo(back, static_cast<std::uint32_t>(nest->PendingJump));
  ReportEncoderResult(Output->EmitLoopPreheader(nest->LoopHead));
  if (hasTest) {
    PatchJumpTo(nest->LoopTestExit, Output->GetCodeSize());
    ReportEncoderResult(
        Output->WriteLoopExit(nest->LoopHead, kept, nest->SavedRegisterCache, keep && nest->ExitJumps.empty()));
  }
  Output->EndLoopHead();
}

const char* BVSCompiler::StatementRepeat(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 47)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (const char* refused = flow::RefusedIn(CurrentBlock, kRepeatRefusals)) return refused;
  FlushFlow();
  // Its way back passes no loop head: no constant stays in a register across it.
  Output->NoteRegistersClobbered();
  EControlNest* nest = PushFlowNest(flow::kRepeatNest, 1);
  nest->PendingJump = static_cast<std::int32_t>(Output->GetCodeSize());
  return nullptr;
}

const char* BVSCompiler::StatementUntil(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 48)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || CurrentBlock != flow::kRepeatNest) return kUntilUnmatched;
  FlushFlow();
  if (NakedMode != 0) {
    EmitFlowBlockCleanup(nest, 0);
  } else if (nest->LocalNames.GetLength() != 0) {
    WriteLegacy(BVSLegacy::kOpLeaveNamespace);
  }
  ForgetFlowLocals(*nest);
  if (const char* m = CompileFlowCondition(statement)) return m;
  if (NakedMode != 0) {
    EmitFlowBlockCleanupKeeping(nest, kFirstTempRegister);
    ForgetFlowLocals(*nest);
  }
  ReportEncoderResult(Output->WriteBackRegisters());
  EControlNest* taken = ControlNests.Detach(ControlNests.GetLength() - 1);
  PatchJumpTo(EmitConditionalBranch(false, false), static_cast<std::uint32_t>(taken->PendingJump));
  PatchJumpsHere(taken->ExitJumps);
  CloseControlNest(taken);
  return nullptr;
}

const char* BVSCompiler::StatementFor(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 43)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (const char* refused = flow::RefusedIn(CurrentBlock, kForRefusals)) return refused;

  // Under every reserved-word option a keyword matches only a text whose first character
  // equals its own with ASCII case folded (so also with bit 0x20 set on both): only those
  // keywords are compared.
  const auto keywordOf = [this](const auto& token) -> std::int32_t {
    if (token.GetLength() == 0) return -1;
    const wchar_t first = token.GetText()[0] | 0x20;
    for (std::int32_t k = 0; k < kHead; ++k) {
      if ((kClauseKeywords[k][0] | 0x20) != first) continue;
      if (CompareReservedWord(kClauseKeywords[k], token.GetText()) == 0) return k;
    }
    return -1;
  };

  // The loop variable and its separator.
  EWideString referenceName;  // array form: the element variable
  EWideString indexName;
  bool arrayForm = false;
  const std::uint32_t start = statement.GetPosition();
  int tokenClass = 0;
  const BVSCompilerToken first(statement, &tokenClass);
  if (first.GetLength() == 0 || keywordOf(first) >= 0) {
    statement.SetPosition(start);
  } else {
    if (tokenClass != EStreamWideString::kTokenWord) return kBadVariableName;
    const BVSCompilerToken separator(statement);
    if (separator == L"|") {
      if (const char* m = CheckSymbolName(first.GetText())) return m;
      referenceName = first.ToString();
      arrayForm = true;
    } else if (separator == L":=" || separator == L"=") {
      if (const char* m = CheckSymbolName(first.GetText())) return m;
      indexName = first.ToString();
      if (separator == L"=" && (Options & kNoWarningMoveByEqual) == 0 && WarningLevel >= 2) {
        if (const char* stop = Warn(kEqualInitialValue, FileName.GetText(), LineNumber)) return stop;
      }
    } else {
      return kBadSeparator;
    }
  }

  // Clauses: each keyword token ends the clause before it, spaces included.
  EWideString clauses[kClauseCount];
  bool given[kClauseCount] = {};
  std::int32_t current = kHead;
  std::uint32_t clauseStart = statement.GetPosition();
  const auto endClause = [&](std::uint32_t end) -> const char* {
    if (given[current]) return Compose("", kClauseKeywords[current], kDuplicateKeyword);
    given[current] = true;
    clauses[current] = Slice(statement, clauseStart, end);
    return nullptr;
  };
  for (;;) {
    const std::uint32_t before = statement.GetPosition();
    if (statement.PassSpace()) break;
    const BVSCompilerToken token(statement);
    if (token == L"\"" || token == L"'") {
      statement.SetPosition(statement.GetPosition() - 1);
      statement.SkipToCharacter(L'"' == token.GetText()[0] ? L'"' : L'\'', static_cast<int>(Options & kNoEscapeInSingleQuote));
      if (!statement.IsAtEnd()) statement.SetPosition(statement.GetPosition() + 1);
      continue;
    }
    if (token == L"(") {
      statement.SkipToCharacter(L')');
      if (!statement.IsAtEnd()) statement.SetPosition(statement.GetPosition() + 1);
      continue;
    }
    const std::int32_t keyword = keywordOf(token);
    if (keyword < 0) continue;
    if (const char* m = endClause(before)) return m;
    current = keyword;
    clauseStart = statement.GetPosition();
  }
  if (const char* m = endClause(statement.GetLength())) return m;

  EWideString arrayText;
  if (arrayForm) {
    const EWideString& head = clauses[kHead];
    const wchar_t* text = head.GetText() != nullptr ? head.GetText() : L"";
    std::int64_t lastOpen = -1;
    std::uint32_t i = 0;
    while (i < head.GetLength()) {
      if (text[i] != L'[') {
        ++i;
        continue;
      }
      lastOpen = i;
      std::int32_t depth = 0;
      for (; i < head.GetLength(); ++i) {
        if (text[i] == L'[') ++depth;
        if (text[i] == L']' && --depth == 0) break;
      }
      ++i;
    }
    if (lastOpen < 0) return kNoIndexName;
    arrayText = EWideString::FromChars(text, static_cast<std::uint32_t>(lastOpen));
    BVSSourceStream index(text + lastOpen + 1, BVSSourceStream::InPlace{});
    int indexClass = 0;
    const EWideString name = index.GetToken(&indexClass);
    if (indexClass != EStreamWideString::kTokenWord) return kBadIndexName;
    if (const char* m = CheckSymbolName(name.GetText())) return m;
    if (!(index.GetToken() == L"]")) return kIndexNotClosed;
    indexName = name;
  } else {
    if (given[kFrom]) return kFromWithoutArray;
    clauses[kFrom] = clauses[kHead];
  }
  if (int(given[kTo]) + int(given[kUntil]) + int(given[kWhile]) > 1) return kSeveralTests;
  if (given[kStep] && given[kBy]) return kStepAndBy;

  // ---- the code (naked code has no Array elements to walk: refused before any is written)
  if (arrayForm && NakedMode != 0) return kArrayInNaked;
  const bool hasIndex = indexName.GetLength() != 0;
  // Naked code runs the increment in place at Next and keeps the locals in their registers
  // across passes, as While does, unless a To test with Step or By comes before the
  // increment (the first pass then enters the body past both).
  const bool stepAfterTest = given[kTo] && hasIndex && (given[kStep] || given[kBy]);
  const bool inPlace = NakedMode != 0 && !stepAfterTest;
  if (!inPlace) {
    FlushFlow();
    // Its way back passes no loop head: no constant stays in a register across it.
    Output->NoteRegistersClobbered();
  }
  EControlNest* nest = PushFlowNest(flow::kForNest, 0);
  nest->PendingJump = static_cast<std::int32_t>(Output->GetCodeSize());
  const auto fail = [this](const char* m) {
    CloseControlNest(nullptr);
    return m;
  };
  if (NakedMode == 0) WriteLegacyNameSpace(L"");
  if (hasIndex) {
    AddLocalVariable(nest, indexName.GetText(), new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kFull)));
    // The start's temporaries (an object a call made for it, a String) join the nest after it.
    const BVSTypeInfo* variable = nest->LocalObjects.GetAt(nest->LocalObjects.GetLength() - 1);
    if (NakedMode == 0) {
      WriteLegacy(BVSLegacy::kOpCreateVariable, {BVSLegacy::kObjectStack, BVSLegacy::kTypeInt32});
      ReportEncoderResult(Output->WriteSymbolReference(indexName.GetText()));
    }
    if (!clauses[kFrom].IsEmpty()) {
      BVSSourceStream from(clauses[kFrom].GetText(), BVSSourceStream::InPlace{});
      BVSTypeInfo value;
      const char* m = ParseExpression(value, from, 0, nullptr);
      if (m == nullptr && value.TypeObject == nullptr) m = kVoidInitialValue;
      if (m != nullptr) {
        EndFlowExpression();
        return fail(m);
      }
      if (NakedMode == 0) {
        EmitStoreOperator(kPlainStore);
      } else {
        LoadFlowValue(value);
        AllocOperandRegister(value);
        EmitStore(OperandLocation::ValueRegister(value), *variable, 0, false);
        ReleaseOperandRegisters(value);
      }
      // The start may lie in an object the statement made (`For i := F( )->n`): it is read and
      // stored before the statement's objects are given back.
      EndFlowExpression();
      TempRegisterCount = 0;
      // The index's start folds as an assignment's value does (`For n := 2`: one move).
      if (NakedMode != 0) Output->DropSpentCopies();
    }
  }

  // The increment runs at the head unless a To test with Step or By comes first.
  EWideString increment;
  bool defaultStep = false;
  if (hasIndex && given[kStep]) {
    increment = Join({indexName.GetText(), L" +=", clauses[kStep].GetText()});
  } else if (given[kBy]) {
    increment = clauses[kBy];
  } else if (hasIndex) {
    increment = Join({indexName.GetText(), L" += 1"});
    defaultStep = true;
  }
  const bool toTest = given[kTo] && hasIndex;
  // The increment's objects (temporaries of the By statement among them) are destroyed
  // right after it: it runs before every test, and neither the body's end nor the exit
  // path may destroy them again. The index variable stays declared.
  const std::uint32_t indexLocals = nest->LocalObjects.GetLength();
  const auto compileIncrement = [this, nest, indexLocals](const EWideString& text) -> const char* {
    BVSSourceStream s(text.GetText(), BVSSourceStream::InPlace{});
    const char* m = CompileDiscardedExpression(s);
    TempRegisterCount = 0;
    if (m != nullptr) return m;
    FlushFlow();
    if (NakedMode != 0) {
      EmitFlowBlockCleanupKeeping(nest, -1);
      ForgetFlowLocals(*nest, indexLocals);
    }
    return nullptr;
  };
  if (inPlace) return BeginForInPlace(nest, increment, indexLocals, toTest, defaultStep, indexName,
                                      clauses[kTo], given[kUntil] ? clauses[kUntil] : clauses[kWhile],
                                      given[kUntil], given[kWhile]);
  if (!increment.IsEmpty() && (defaultStep || !given[kTo])) {
    const std::uint32_t skip = EmitForwardJump();
    nest->PendingJump = static_cast<std::int32_t>(Output->GetCodeSize());
    if (const char* m = compileIncrement(increment)) return fail(m);
    PatchJumpTo(skip, Output->GetCodeSize());
  } else {
    FlushFlow();
    nest->PendingJump = static_cast<std::int32_t>(Output->GetCodeSize());
  }

  // The exit test: leave when true, except for While.
  EWideString test;
  bool leaveWhenTrue = true;
  if (toTest) {
    test = Join({indexName.GetText(), defaultStep ? L" > (" : L" == (", clauses[kTo].GetText(), L")"});
  } else if (given[kUntil]) {
    test = clauses[kUntil];
  } else if (given[kWhile]) {
    test = clauses[kWhile];
    leaveWhenTrue = false;
  } else if (arrayForm) {
    test = Join({indexName.GetText(), L" >= sizeof(", arrayText.GetText(), L")"});
  }
  if (!test.IsEmpty()) {
    const bool incrementAfterTest = toTest && !increment.IsEmpty() && !defaultStep;
    std::uint32_t skipIncrement = 0;
    if (incrementAfterTest) {
      skipIncrement = EmitForwardJump();
      nest->PendingJump = static_cast<std::int32_t>(Output->GetCodeSize());
      FlushFlow();
    }
    BVSSourceStream s(test.GetText(), BVSSourceStream::InPlace{});
    if (const char* m = CompileFlowCondition(s)) return fail(m);
    FlushFlow();  // the path into the body and the exit path both continue from a flushed cache
    const std::uint32_t stay = EmitConditionalBranch(!leaveWhenTrue, false);
    TempRegisterCount = 0;
    FlushFlow();
    if (NakedMode == 0) {
      WriteLegacy(BVSLegacy::kOpLeaveNamespace);
    } else if (const char* m = EmitFlowBlockCleanup(nest, 0)) {
      return fail(m);
    }
    nest->ExitJumps.push_back(EmitForwardJump());
    PatchJumpTo(stay, Output->GetCodeSize());
    FlushFlow();
    if (incrementAfterTest) {
      if (const char* m = compileIncrement(increment)) return fail(m);
      PatchJumpTo(skipIncrement, Output->GetCodeSize());
    }
  }

  FlushFlow();
  if (NakedMode == 0) WriteLegacyNameSpace(L"");
  if (arrayForm) {
    AddLocalVariable(nest, referenceName.GetText(), new BVSTypeInfo(0, MakeTypeReference(nullptr)));
    WriteLegacy(BVSLegacy::kOpCreateVariable, {BVSLegacy::kObjectStack, BVSLegacy::kTypeReference});
    ReportEncoderResult(Output->WriteSymbolReference(referenceName.GetText()));
    const EWideString element = Join({arrayText.GetText(), L"[", indexName.GetText(), L"]"});
    BVSSourceStream s(element.GetText(), BVSSourceStream::InPlace{});
    BVSTypeInfo value;
    const char* m = ParseExpression(value, s, 0, nullptr);
    EndFlowExpression();
    if (m != nullptr) return fail(m);
    if (value.TypeObject == nullptr) return fail(kVoidElement);
    // The element variable refers to values of the element's type.
    BVSObject* target = value.TypeObject;
    for (int guard = 0; guard < 64 && target != nullptr && target->GetKind() == BVSKind::kReference; ++guard) {
      target = static_cast<BVSReference*>(target)->GetTarget();
    }
    BVSTypeInfo* variable = nest->LocalObjects.GetAt(nest->LocalObjects.GetLength() - 1);
    if (target != nullptr && variable != nullptr) {
      if (BVSObject* copy = target->Duplicate()) variable->SetTypeObject(MakeTypeReference(copy));
      variable->Flags = (variable->Flags & ~1u) | (value.Flags & 1u);
    }
    EmitStoreOperator(kPlainStore);
    TempRegisterCount = 0;
  }
  return nullptr;
}

const char* BVSCompiler::BeginForInPlace(EControlNest* nest, const EWideString& increment, std::uint32_t forLocals,
                                         bool toTest, bool defaultStep, const EWideString& indexName,
                                         const EWideString& limit, const EWideString& condition, bool until,
                                         bool whileTest) {
  // The test: leave when true, except for While.
  EWideString test;
  bool leaveWhenTrue = true;
  if (toTest) {
    test = Join({indexName.GetText(), defaultStep ? L" > (" : L" == (", limit.GetText(), L")"});
  } else if (until) {
    test = condition;
  } else if (whileTest) {
    test = condition;
    leaveWhenTrue = false;
  }
  nest->IncrementAtNext = 1;
  nest->ForLocals = forLocals;
  nest->NextIncrement = increment;
  ReportEncoderResult(Output->BeginLoopHead(nest->LoopHead));
  nest->PendingJump = static_cast<std::int32_t>(Output->GetCodeSize());
  if (test.IsEmpty()) return nullptr;
  BVSSourceStream s(test.GetText(), BVSSourceStream::InPlace{});
  if (const char* m = CompileFlowCondition(s)) {
    CloseControlNest(nullptr);
    return m;
  }
  EmitFlowBlockCleanupKeeping(nest, kFirstTempRegister);
  ForgetFlowLocals(*nest, forLocals);
  // The way out writes back what it must where Next says; the body goes on as it is.
  nest->HasLoopTest = 1;
  nest->SavedRegisterCache = Output->GetRegisterCache();
  nest->LoopTestExit = EmitConditionalBranch(leaveWhenTrue, false);
  TempRegisterCount = 0;
  return nullptr;
}

const char* BVSCompiler::EndForInPlace(EControlNest* nest) {
  // The body's own locals end here; the For's index stays in its register.
  const char* result = ResultText(EmitScopeExit(nest, 0, nest->ForLocals));
  ForgetFlowLocals(*nest, nest->ForLocals);
  if (!nest->ContinueJumps.empty()) {
    // Continue comes here from a flushed cache: the fall-through path flushes too.
    FlushFlow();
    PatchJumpsHere(nest->ContinueJumps);
  }
  if (!nest->NextIncrement.IsEmpty()) {
    BVSSourceStream s(nest->NextIncrement.GetText(), BVSSourceStream::InPlace{});
    const char* m = CompileDiscardedExpression(s);
    TempRegisterCount = 0;
    if (m != nullptr && result == nullptr) result = m;
    EmitFlowBlockCleanupKeeping(nest, -1);
    ForgetFlowLocals(*nest, nest->ForLocals);
  }
  EndKeptLoop(nest, nest->HasLoopTest != 0);
  PatchJumpsHere(nest->ExitJumps);
  CloseControlNest(nullptr);
  return result;
}

const char* BVSCompiler::StatementNext(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 44)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || CurrentBlock != flow::kForNest) return kNextUnmatched;
  if (nest->IncrementAtNext != 0) return EndForInPlace(nest);
  FlushFlow();
  const char* result = nullptr;
  if (NakedMode != 0) {
    result = EmitFlowBlockCleanup(nest, 0);
  } else {
    WriteLegacy(BVSLegacy::kOpLeaveNamespace);
  }
  PatchJumpTo(EmitForwardJump(), static_cast<std::uint32_t>(nest->PendingJump));
  PatchJumpsHere(nest->ExitJumps);
  CloseControlNest(nullptr);
  return result;
}

/*
 * Opens and closes the compile state of one function body. CreateFunctionContext makes a context
 * current, declares this, the arguments and the captures as locals and emits the entry words that
 * store them; FinishFunctionContext resolves jumps, closes the open nest, emits the exit words and
 * gives the enclosing context back. Contexts therefore form a stack and have to be finished in the
 * reverse order of their creation. In between, CloseNest ends single blocks, and
 * AddStatementSourceRange ties emitted words to source text through the shared index
 * m_iStatementCode.
 */
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/message_table.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/vm/word_fusion.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNoReturn = 77;
constexpr uint32_t kFetchRangeTooWide = 118;
constexpr size_t kFirstWords = 64;

// Void is represented as an object type with no class.
bool IsVoid(const LType &type) {
  return type.m_type == LType::typeObject && type.m_pClass == nullptr;
}

bool HoldsObject(const LLocalVar &local) {
  return local.m_storage == LLocalVar::storageObject || local.m_storage == LLocalVar::storagePointer;
}

}  // namespace

// A structure is handled through a pointer to it, which needs the machine for the pointer class;
// other types keep their form. constant marks both the pointer and the structure behind it.
LType LCompiler::ReferenceTypeOf(const LType &type, bool constant) const {
  LType result = type;
  if (type.IsStructure() && m_pVM != nullptr) {
    // The structure stays const behind its pointer: writes through the pointer are refused.
    LType element = type;
    if (constant) element.m_accMod |= LType::modConst;
    result = LType(LType::typeObject, type.m_accMod, m_pVM->GetPointerClassAs(element));
  }
  if (constant) result.m_accMod |= LType::modConst;
  return result;
}

// Like ReferenceTypeOf, but an array becomes a pointer to its elements. There constant marks the
// pointer alone, and the element type is taken as it stands.
LType LCompiler::ArgumentTypeOf(const LType &type, bool constant) const {
  if (type.IsDataArray() && m_pVM != nullptr) {
    LType result(LType::typeObject, type.m_accMod, m_pVM->GetPointerClassAs(type.GetElementType()));
    if (constant) result.m_accMod |= LType::modConst;
    return result;
  }
  return ReferenceTypeOf(type, constant);
}

std::shared_ptr<LCompiler::Context> LCompiler::CreateFunctionContext(
    const std::shared_ptr<LPrototype> &prototype, const std::shared_ptr<LCodeBuffer> &code,
    const char32_t *name, int32_t nestType) {
  auto context = std::make_shared<Context>();
  context->m_spEnclosing = m_spContext;
  // Made current before a nest is opened or a word added, since OpenNest and AddCode work on
  // m_spContext.
  m_spContext = context;
  context->m_name = LString(name != nullptr ? name : U"");
  context->m_spPrototype = prototype;
  context->m_spCode = code;
  context->m_nErrorsBefore = m_nErrorCount;

  std::shared_ptr<CodeNest> top = OpenNest(nestType);
  std::shared_ptr<LLocalVarArray> locals = top->GetLocalVarArray();
  std::vector<std::shared_ptr<LLocalVar>> declared;
  std::shared_ptr<LLocalVar> self;
  if (prototype && prototype->m_pThisClass != nullptr) {
    const LType type = ReferenceTypeOf(LType(LType::typeObject, 0, prototype->m_pThisClass),
                                       prototype->IsConst());
    self = locals->AllocVar(type);
    locals->AddVarName(U"this", *self);
    self->m_bReadOnly = true;
    if (self->m_storage == LLocalVar::storagePointer) {
      auto hidden = locals->m_mapVars.find(self->m_iSlot + 2);
      if (hidden != locals->m_mapVars.end()) hidden->second->m_bReadOnly = true;
    }
    declared.push_back(self);
  }
  auto declare = [&](const LArgumentListType &list) {
    for (size_t i = 0; i < list.m_vecArgTypes.size(); ++i) {
      auto local = locals->AllocVar(ReferenceTypeOf(list.m_vecArgTypes[i], false));
      local->m_bStructureStorage = list.IsStructureAt(i) && local->m_type.IsPointer();
      if (i < list.m_vecArgNames.size() && list.m_vecArgNames[i]) {
        locals->AddVarName(list.m_vecArgNames[i]->c_str(), *local);
      }
      declared.push_back(local);
    }
  };
  if (prototype) {
    // This order sets the argument numbers used below: with this, two arguments and one capture,
    // this is 0, the arguments are 1 and 2, and the capture is 3.
    declare(prototype->m_argList);
    declare(prototype->m_captureList);
  }

  // Most bodies fit: the words grow without moving a few times over.
  if (code && code->m_code.capacity() < kFirstWords) code->m_code.reserve(kFirstWords);
  AddCode(opEnterFunction, 0, 0, 0, static_cast<int32_t>(std::min<uint64_t>(locals->m_nSlots, INT32_MAX)));
  for (size_t k = 0; k < declared.size(); ++k) {
    const LLocalVar &local = *declared[k];
    AddCode(opPushArgument, 0, 0, 0, static_cast<int32_t>(k));
    // The local's own reference is taken before the word is stored; the slot after the object is
    // then used for its link.
    if (HoldsObject(local)) AddCode(opAddRef);
    const int64_t slot = local.m_iSlot;
    AddCode(opStoreLocal, 0, 0, local.m_type.m_type, 1, &slot);
    if (HoldsObject(local)) {
      const int64_t link = slot + 1;
      AddCode(opLinkLocalObject, 0, 0, 0, 0, &link);
    }
  }
  if (self && (prototype->m_accMod & LType::modSynchronized) != 0) {
    const int64_t slot = self->m_iSlot;
    AddCode(opSynchronize, 0, 0, 0, 0, &slot);
    // The locker object and its link.
    locals->m_nSlots += 2;
  }
  // Both marks stand past the entry words, which keeps those out of the first statement's source
  // range.
  context->m_iBodyCode = code ? code->m_code.size() : 0;
  context->m_iStatementCode = context->m_iBodyCode;
  return context;
}

// The steps depend on their order: fetch ranges are patched while the plain opcodes are still
// there to be tested, and CompleteCode fuses words only after the last one is emitted. context has
// to be the current one, because CloseNest and AddCode work on m_spContext.
void LCompiler::FinishFunctionContext(const std::shared_ptr<Context> &context) {
  if (!context) return;
  const std::shared_ptr<CodeNest> top = context->m_spNest;
  const bool fallsOffEnd = top && !top->m_bFlowEnded && context->m_spPrototype &&
                           !IsVoid(context->m_spPrototype->m_typeReturn);
  if (fallsOffEnd) OnError(kNoReturn, context->m_name.c_str(), nullptr);
  ResolveForwardJumps();
  if (context->m_spCode) {
    auto &code = context->m_spCode->m_code;
    for (const auto &[point, local] : context->m_vecFetchFixups) {
      if (!point || !local || point->m_iCode < 0 ||
          static_cast<uint64_t>(point->m_iCode) >= code.size()) {
        continue;
      }
      LCodeBuffer::Word &word = code[static_cast<size_t>(point->m_iCode)];
      if (word.opcode != opPointerAddress && word.opcode != opPointerAddressIndexed &&
          word.opcode != opLocalPointerAddressIndexed) {
        continue;
      }
      // The range goes into a signed 32-bit field, so 2147483647 is the largest that fits.
      if (local->m_iFetchRange >= (uint64_t{1} << 31)) {
        OnError(kFetchRangeTooWide, nullptr, nullptr);
        continue;
      }
      word.imm32 = static_cast<int32_t>(local->m_iFetchRange);
    }
  }
  if (context->m_spNest) CloseNest(context->m_spNest);
  // Falling off the end would hand the caller a result never loaded (whatever the last call
  // left, an integer where an object is expected): the path raises instead.
  if (fallsOffEnd) AddRaise(*context, MessageText(kNoReturn), m_iStatementSource);
  const auto captures = static_cast<int32_t>(
      context->m_spPrototype ? context->m_spPrototype->m_captureList.m_vecArgTypes.size() : 0);
  AddCode(opLeaveFunction);
  AddCode(opReturn, 0, 0, 0, captures);
  RaiseAtUnlinkedJumps(*context);
  // The code is complete: runs of words become the machine's fused words in place.
  if (context->m_spCode) CompleteCode(*context->m_spCode);
  if (context->m_spCode) {
    // The code stays as long as its function: what its lists grew by in steps goes back now,
    // for the functions compiled after it to use.
    LCodeBuffer &done = *context->m_spCode;
    // Spare room up to a quarter of the size is kept: 100 words with room for 125 stay as they
    // are, with room for 126 they are shrunk.
    if (done.m_code.capacity() - done.m_code.size() > done.m_code.size() / 4) done.m_code.shrink_to_fit();
    done.m_debugRanges.shrink_to_fit();
    done.m_localScopes.reserve(done.m_localScopes.size() + context->m_vecLocalScopes.size());
    for (const Context::LocalScope &scope : context->m_vecLocalScopes) {
      // A scope without a point gets -1, which becomes the largest uint64_t in the record.
      const int64_t first = scope.begin ? scope.begin->m_iCode : -1;
      const int64_t end = scope.end ? scope.end->m_iCode : -1;
      context->m_spCode->m_localScopes.push_back(
          {scope.locals, static_cast<uint64_t>(first), static_cast<uint64_t>(end)});
    }
  }
  m_spContext = context->m_spEnclosing;
  context->m_spEnclosing.reset();
  // Points and nests hold each other; the words stay.
  for (const auto &point : context->m_vecCodePoints) {
    point->m_spNest.reset();
    point->m_vecSnapshot.clear();
  }
}

// Records the words from m_iStatementCode up to the current end: a statement begun at word 10,
// with 14 words now in the code, covers 10 to 13. Nothing is recorded when no word was added or
// the source range is empty. m_iStatementCode itself is left unchanged here.
void LCompiler::AddStatementSourceRange(uint64_t sourceBegin, Context *context, uint64_t sourceEnd) {
  if (context == nullptr || !context->m_spCode) return;
  const uint64_t words = context->m_spCode->m_code.size();
  if (context->m_iStatementCode >= words || sourceBegin >= sourceEnd) return;
  if (!context->m_spCode->m_spSource) context->m_spCode->m_spSource = m_spSourceFile;
  context->m_spCode->m_debugRanges.push_back({context->m_iStatementCode, words, sourceBegin, sourceEnd});
}

std::shared_ptr<LCompiler::CodeNest> LCompiler::CloseNest(const std::shared_ptr<CodeNest> &closing) {
  // The caller may pass the context's own current-nest pointer, which this replaces.
  const std::shared_ptr<CodeNest> nest = closing;
  if (!m_spContext) {
    OnError(kNoContext, nullptr, nullptr);
    return nullptr;
  }
  if (!nest) return nullptr;
  if (!nest->m_vecDelayImplements.empty()) CompileDelayImplements(*nest);
  Context &context = *m_spContext;
  FlushFreeStack();
  const uint64_t slots = nest->m_spLocals ? nest->m_spLocals->m_nSlots : 0;
  // Frame slots, not modelled entries: the word alone.
  if (slots > 0) AddCode(opFreeStack, 0, 0, 0, static_cast<int32_t>(std::min<uint64_t>(slots, INT32_MAX)));
  std::shared_ptr<CodeNest> parent = nest->m_spParent;
  if (parent) parent->m_bFlowEnded = nest->m_bFlowEnded;
  // The parent is current before the end point is made, so breaks land in the parent, behind the
  // word that frees this nest's slots.
  context.m_spNest = parent;
  std::shared_ptr<CodePoint> end;
  if (!nest->m_vecBreakJumps.empty()) {
    end = MakeCodePoint(true);
    for (const auto &jump : nest->m_vecBreakJumps) LinkJump(jump, end);
  }
  if (!nest->m_vecContinueJumps.empty()) {
    std::shared_ptr<CodePoint> target = nest->m_spContinuePoint;
    if (!target) {
      OnError(kJumpMismatch, nullptr, nullptr);
      target = MakeCodePoint(true);
    }
    for (const auto &jump : nest->m_vecContinueJumps) LinkJump(jump, target);
  }
  if (context.m_spCode) {
    if (nest->m_spLocals && nest->m_spLocals->m_nSlots != 0) {
      if (!end) end = MakeCodePoint(true);
      context.m_vecLocalScopes.push_back({nest->m_spLocals, nest->m_spStartPoint, end});
      // The array lives on in the scope list after the nest is closed, so its link to the parent
      // is cut.
      nest->m_spLocals->m_pParent.reset();
    }
    // The next statement's range begins after the closing words.
    context.m_iStatementCode = context.m_spCode->m_code.size();
  }
  return parent;
}

}  // namespace Sorvath

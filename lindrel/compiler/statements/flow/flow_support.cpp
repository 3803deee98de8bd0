// What every control statement shares: pushing its block, forward jumps and their patching,
// register-cache flushes at branch boundaries, conditions, and leaving blocks by a jump.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace {

constexpr char kNoBoolean[] = "Boolean に変換できません。";

bool IsStorageReference(const BVSTypeInfo& operand) {
  BVSObject* type = operand.TypeObject;
  return type != nullptr && type->GetKind() == BVSKind::kReference &&
         static_cast<BVSReference*>(type)->GetTarget() != nullptr;
}

}  // namespace

BVSCompiler::EControlNest::EControlNest() = default;

BVSCompiler::EControlNest::~EControlNest() {
  for (BVSObject* constant : Constants) delete constant;
}

BVSCompiler::EControlNest* BVSCompiler::PushFlowNest(std::int32_t kind, std::uint8_t lazyNameSpace) {
  auto* nest = TakeControlNest();
  nest->Kind = kind;
  nest->SavedPhaseMask = PhaseMask;
  nest->LazyNameSpace = lazyNameSpace;
  ControlNests.Add(nest);
  CurrentBlock = kind;
  return nest;
}

BVSCompiler::EControlNest* BVSCompiler::InnermostNest() const {
  const std::uint32_t n = ControlNests.GetLength();
  return n != 0 ? ControlNests.GetAt(n - 1) : nullptr;
}

void BVSCompiler::FlushFlow() { ReportEncoderResult(Output->FlushRegisterCache()); }

std::uint32_t BVSCompiler::EmitForwardJump() {
  if (NakedMode == 0) FlushFlow();
  return EmitBranch();
}

void BVSCompiler::PatchJumpTo(std::uint32_t field, std::uint32_t target) {
  // Only a field that lies wholly inside the written code is patched.
  if (std::uint64_t(field) + 4 > Output->GetCodeSize()) return;
  Output->PatchDword(field, target - (field + 4));
}

void BVSCompiler::PatchJumpsHere(const std::vector<std::uint32_t>& fields) {
  const std::uint32_t here = Output->GetCodeSize();
  for (std::uint32_t field : fields) PatchJumpTo(field, here);
}

void BVSCompiler::WriteLegacy(std::uint8_t opcode, std::initializer_list<std::uint8_t> bytes) {
  ReportEncoderResult(Output->WriteOpcode(opcode));
  for (std::uint8_t b : bytes) ReportEncoderResult(Output->WriteByte(b));
}

void BVSCompiler::WriteLegacyNameSpace(const wchar_t* name) {
  WriteLegacy(BVSLegacy::kOpEnterNamespace);
  ReportEncoderResult(Output->WriteSymbolReference(name != nullptr ? name : L""));
  const std::uint8_t count[4] = {};
  ReportEncoderResult(Output->WriteBytes(count, 4));
}

void BVSCompiler::WriteLegacyKindOf(const BVSTypeInfo* type) {
  BVSObject* object = type != nullptr ? type->TypeObject : nullptr;
  if (auto* structure = dynamic_cast<BVSStructure*>(object)) {
    ReportEncoderResult(Output->WriteByte(0));
    ReportEncoderResult(Output->WriteSymbolReference(structure->GetTypeName()));
    return;
  }
  ReportEncoderResult(Output->WriteByte(object != nullptr ? static_cast<std::uint8_t>(object->GetKind()) : 0));
}

bool BVSCompiler::RecordFlowStatement(BVSSourceStream& statement, std::int32_t index) {
  // While a template or a delayed body is recorded, statements are kept as text.
  constexpr std::uint32_t kKeywordStatement = 0;
  constexpr std::uint32_t kExpressionStatement = 1;
  return RecordTemplateStatement(statement, index, index >= 0 ? kKeywordStatement : kExpressionStatement);
}

void BVSCompiler::ReportFlowFailure(const char* result) {
  const char* text = ResultText(result);
  if (text != nullptr) ReportError(text, FileName.GetText(), LineNumber);
}

std::int32_t BVSCompiler::FindFunctionNestIndex() const {
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == flow::kTemplateNest) return -1;
    if (nest->Kind == flow::kFunctionNest) return static_cast<std::int32_t>(i);
  }
  return -1;
}

const char* BVSCompiler::EmitFlowBlockCleanup(EControlNest* nest, std::int32_t level) {
  if (NakedMode == 0 || nest == nullptr) return nullptr;
  return ResultText(EmitScopeExit(nest, level));
}

void BVSCompiler::EmitFlowBlockCleanupKeeping(EControlNest* nest, std::int32_t reg) {
  if (NakedMode == 0 || nest == nullptr) return;
  EmitScopeExitKeeping(nest, reg, reg >= 0);
}

void BVSCompiler::LeaveFlowNests(std::int32_t to, bool loopVariableSpace) {
  const std::int32_t top = static_cast<std::int32_t>(ControlNests.GetLength()) - 1;
  for (std::int32_t i = top; i >= to && i >= 0; --i) {
    EControlNest* nest = ControlNests.GetAt(static_cast<std::uint32_t>(i));
    if (nest == nullptr) continue;
    if (NakedMode != 0) {
      if (const char* m = EmitFlowBlockCleanup(nest, top - i)) ReportFlowFailure(m);
      continue;
    }
    if (nest->LazyNameSpace == 0 || nest->LocalNames.GetLength() != 0) WriteLegacy(BVSLegacy::kOpLeaveNamespace);
    if (loopVariableSpace && nest->Kind == flow::kForNest) WriteLegacy(BVSLegacy::kOpLeaveNamespace);
  }
}

const char* BVSCompiler::CompileFlowCondition(BVSSourceStream& stream, BVSTypeInfo* keep) {
  BVSTypeInfo value;
  if (const char* m = ParseExpression(value, stream, 0, nullptr)) return m;
  if (value.TypeObject == nullptr) return kNoBoolean;
  if (const char* m = CheckBooleanOperand(value, false)) return m;
  if (NakedMode != 0) {
    LoadFlowValue(value);
    BVSObject* type = value.TypeObject;
    const bool boolean = type != nullptr && type->GetKind() == BVSKind::kInteger &&
                         static_cast<BVSInteger*>(type)->GetMask() == BVSInteger::kBoolean &&
                         OperandLocation::InRegister(value);
    if (!boolean) {
      if (const char* m = ConvertToNakedBoolean(value)) return m;
    }
    AllocOperandRegister(value);
  }
  EndFlowExpression(NakedMode != 0 ? OperandLocation::ValueRegister(value) : -1);
  if (keep != nullptr) *keep = value;
  return nullptr;
}

const char* BVSCompiler::CompileDiscardedExpression(BVSSourceStream& stream) {
  BVSTypeInfo value;
  const char* m = ParseExpression(value, stream, 0, nullptr);
  if (m == nullptr) DropStatementValue(value);
  EndFlowExpression();
  return m;
}

bool BVSCompiler::InsideTryBlock() const {
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == flow::kTryNest) return true;
    if (nest->Kind == flow::kFunctionNest) return false;
  }
  return false;
}

void BVSCompiler::DropStatementValue(const BVSTypeInfo& value) {
  DiscardOperand(value);
  // With the value gone no temporary register holds anything the statement still needs.
  if (NakedMode != 0 && TempRegisterCount == 0) Output->DropSpentCopies();
}

void BVSCompiler::EndFlowExpression(std::int32_t preserve) {
  EmitObjectStackFree(preserve);
  // Legacy code pins nothing the statement-end cleanup would unpin; the list starts empty.
  PinnedCacheRegisters.clear();
}

void BVSCompiler::LoadFlowValue(BVSTypeInfo& operand) {
  if (NakedMode == 0) return;
  // Bounded: a reference chain is as deep as the type that was written.
  for (int guard = 0; guard < 64 && IsStorageReference(operand); ++guard) LoadReference(operand, -1);
}

void BVSCompiler::ForgetFlowLocals(EControlNest& nest, std::uint32_t keep) {
  // The name table removes only as a whole: the kept entries are entered again.
  std::vector<std::unique_ptr<BVSTypeInfo>> keptObjects;
  std::vector<std::wstring> keptNames;
  for (std::uint32_t i = 0; i < keep && i < nest.LocalObjects.GetLength(); ++i) {
    const BVSTypeInfo* local = nest.LocalObjects.GetAt(i);
    const wchar_t* name = i < nest.LocalNames.GetLength() ? nest.LocalNames.GetAt(i) : nullptr;
    keptObjects.push_back(std::make_unique<BVSTypeInfo>(local != nullptr ? *local : BVSTypeInfo()));
    keptNames.emplace_back(name != nullptr ? name : L"");
  }
  nest.LocalNames.RemoveAll();
  nest.LocalObjects.RemoveAll();
  for (std::size_t i = 0; i < keptNames.size(); ++i) {
    nest.LocalObjects.Add(keptObjects[i].release());
    nest.LocalNames.AddTag(keptNames[i].c_str());
  }
}

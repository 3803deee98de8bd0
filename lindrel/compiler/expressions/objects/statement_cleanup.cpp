// What naked code leaves behind when a statement ends (temporaries to destroy, stack and
// object-stack entries to give back, pinned cache registers), and small emitters around it.
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

using namespace BVSExpressions;
using namespace BVSObjects;

namespace {

constexpr char kNoMemberDestructor[] = "内部エラー：naked クラスのメンバ変数デストラクタはありません";

}  // namespace

void BVSCompiler::EmitObjectStackFree(std::int32_t preserve) {
  if (!NakedMode) return;
  if (NakedTemporaries.GetLength() != 0) {
    PreservedRegister kept(*this, preserve);
    for (std::uint32_t i = NakedTemporaries.GetLength(); i-- > 0;) {
      const BVSTypeInfo* entry = NakedTemporaries.GetAt(i);
      if (entry == nullptr || !OperandLocation::IsMemory(*entry)) continue;
      const auto t = static_cast<std::uint32_t>(AllocTempRegister());
      EmitMemoryAddress(*this, t, *entry);
      if (const char* text = ResultText(DestroyNakedTemporary(*entry))) ReportError(text, FileName.GetText(), LineNumber);
    }
    NakedTemporaries.RemoveAll();
  }
  ReleaseMadeResults(0, preserve);
  if (TemporaryStackBytes > 0) {
    ReportEncoderResult(Output->EmitAddSP(TemporaryStackBytes));
    TemporaryStackBytes = 0;
  }
  if (ObjectStackEntries > 0) {
    PreservedRegister kept(*this, preserve);
    const auto count = static_cast<std::uint32_t>(AllocTempRegister());
    ReportEncoderResult(Output->EmitMoveImmediate(count, ObjectStackEntries));
    ReportEncoderResult(Output->EmitPush(count));
    ReleaseTempRegister();
    ReportEncoderResult(Output->EmitSyscall(L"object_stack_free"));
    ReportEncoderResult(Output->EmitAddSP(8));
    ObjectStackEntries = 0;
  }
  auto& cache = Output->GetRegisterCache();
  for (const std::int32_t reg : PinnedCacheRegisters) {
    const std::int32_t index = reg < 0 ? -1 : BVSExecutionImageCompiler::CacheEntryOf(static_cast<std::uint32_t>(reg));
    if (index < 0) continue;
    auto& entry = cache[static_cast<std::size_t>(index)];
    if (entry.mapped == 0) continue;
    const std::int32_t uses = entry.referenceCount--;
    if (uses <= 1 && entry.reloadPending != 0) {
      entry.mapped = 0;
      entry.reloadPending = 0;
    }
  }
  PinnedCacheRegisters.clear();
}

const char* BVSCompiler::DestroyNakedTemporary(const BVSTypeInfo& entry) {
  BVSObject* type = entry.TypeObject;
  switch (type != nullptr ? type->GetKind() : BVSKind::kNone) {
    case BVSKind::kByName: return EmitDestructorCall(type->GetClassInfo(), 0);
    case BVSKind::kArray: {
      // Strings, hashes and object classes are held by pointer; naked classes in place.
      BVSObject* element = nullptr;
      const std::int64_t count = ArrayElementCount(type, &element);
      BVSClassInfo* elementClass = element != nullptr && element->GetKind() == BVSKind::kByName ? element->GetClassInfo() : nullptr;
      const bool held = HoldsObjectValue(element);
      if (count <= 0 || (!held && (elementClass == nullptr || !elementClass->NeedsDestructorCall(true)))) {
        PopValue();  // nothing in the elements to end
        return nullptr;
      }
      EmitIntegerConstant(count);
      return EmitArrayDestruction(elementClass, held);
    }
    case BVSKind::kHash:
    case BVSKind::kString: EmitObjectDelete(); return nullptr;
    default:
      Warn(kNoMemberDestructor, FileName.GetText(), LineNumber);
      PopValue();
      return nullptr;
  }
}

void BVSCompiler::EmitNativeCall(const wchar_t* name, std::int32_t count) {
  // Object-mode code has no temporaries to pass.
  if (NakedMode) EmitPushArgumentRegisters(count);
  ReportEncoderResult(Output->EmitSyscall(name));
  if (count > 0) ReportEncoderResult(Output->EmitAddSP(count * 8));
}

void BVSCompiler::EmitLoadLocal(std::int32_t index) {
  std::uint8_t bytes[6] = {BVSLegacy::kObjectStack, BVSLegacy::kSelectIndex};
  Little32(bytes + 2, static_cast<std::uint32_t>(index));
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
}

BVSExecutionImageCompiler* BVSCompiler::MarkConditionStart() {
  Output->ConditionMark = static_cast<std::int32_t>(Output->GetCodeSize());
  return Output;
}

void BVSCompiler::EndCondition() {
  if (ConditionMarkFlag != 0) Output->ConditionMark = -1;
}

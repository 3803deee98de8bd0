// Naked objects that an exception may leave behind are linked into the chain of destruction
// records headed by r14: one record of three words per object (the previous head, the
// function that destroys it, its address), in a frame temporary.
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"

using namespace BVSObjects;

namespace {

constexpr std::int32_t kTryNest = 39;
constexpr std::int32_t kFunctionNest = 26;
constexpr std::int32_t kChainRegister = 14;
constexpr std::int32_t kRecordBytes = 24;
constexpr std::int32_t kUnrolledLimit = 5;
constexpr wchar_t kObjectDeleteStub[] = L"syscall object_delete";
constexpr char kNoDestructorTail[] = " クラスにデストラクタが見つかりませんでした";

// The stub pops its return address, releases the object whose address the caller pushed,
// and jumps back.
void MakeObjectDeleteStub(BVSCompiler& compiler) {
  BVSExecutionImageCompiler* stub = compiler.CreateImageCompiler(kObjectDeleteStub, 0);
  if (stub == nullptr) return;
  const std::uint32_t back = BVSCompiler::kFirstTempRegister;
  compiler.ReportEncoderResult(stub->EmitPop(back));
  compiler.ReportEncoderResult(stub->EmitSyscall(L"object_delete"));
  compiler.ReportEncoderResult(stub->EmitJumpIndirect(back));
  if (FunctionEntry* entry = stub->FindFunction(kObjectDeleteStub)) {
    entry->entry.size = stub->GetCodeLength() - entry->entry.address;
  }
}

}  // namespace

bool BVSCompiler::ExceptionMayLeave(std::int32_t from) {
  if (UnwindFlag != 0) return true;
  const auto count = static_cast<std::int32_t>(ControlNests.GetLength());
  for (std::int32_t i = from < 0 || from >= count ? count - 1 : from; i >= 0; --i) {
    const EControlNest* nest = ControlNests.GetAt(static_cast<std::uint32_t>(i));
    if (nest == nullptr) continue;
    if (nest->Kind == kTryNest) return true;
    if (nest->Kind == kFunctionNest) return nest->Prototype != nullptr && nest->Prototype->ThrowList.GetLength() != 0;
  }
  return false;
}

void BVSCompiler::RegisterNakedDestruction(const BVSTypeInfo& object) {
  if (!NakedMode || !ExceptionMayLeave()) return;
  BVSObject* element = nullptr;
  const std::int64_t count = ArrayElementCount(object.TypeObject, &element);
  if (count <= 0 || element == nullptr) return;
  const std::int32_t kind = element->GetKind();
  BVSClassInfo* info = kind == BVSKind::kByName ? element->GetClassInfo() : nullptr;
  const bool holdsObject = HoldsObjectValue(element);
  if (!holdsObject && (info == nullptr || !info->NeedsDestructorCall(true))) return;

  EWideString function(kObjectDeleteStub);
  std::int32_t stride = 8;
  std::int32_t parentOffset = 0;
  if (holdsObject) {
    MakeObjectDeleteStub(*this);
  } else {
    Candidates found;
    if (FindNoArgumentMembers(*info, L"<destructor>", false, NakedMode != 0, found) == 0 &&
        found.GetLength() == 0) {
      EWideString name(info->FullName);
      Warn(Compose(nullptr, name.GetText(), kNoDestructorTail), FileName.GetText(), LineNumber);
      return;
    }
    const BVSClassInfo::MemberFunction* destructor = found.GetAt(0);
    function = destructor->FullName;
    if (destructor->DefiningClass.GetLength() != 0 && !(destructor->DefiningClass == info->FullName)) {
      if (const BVSClassInfo::CastInfo* cast = info->FindCastInfo(destructor->DefiningClass.GetText())) {
        parentOffset = cast->Offset;
      }
    }
    stride = info->InstanceSize;
  }

  const auto index = static_cast<std::uint32_t>(AllocTempRegister());
  const auto address = static_cast<std::uint32_t>(AllocTempRegister());
  const auto limit = static_cast<std::uint32_t>(AllocTempRegister());
  if (OperandLocation::IsMemory(object)) {
    EmitMemoryAddress(*this, address, object);
  } else if (OperandLocation::InRegister(object)) {
    ReportEncoderResult(Output->EmitMove(address, static_cast<std::uint32_t>(OperandLocation::ValueRegister(object))));
  }

  auto* recordsType = new BVSArray;
  recordsType->SetTemplate(new BVSInteger(0, BVSInteger::kFull));
  recordsType->SetDeclaredSize(static_cast<std::uint32_t>(3 * count));
  const BVSTypeInfo declared(0, recordsType);
  const BVSTypeInfo* records = MakeTemporary(declared);
  if (records == nullptr) {
    for (int i = 0; i < 3; ++i) ReleaseTempRegister();
    return;
  }
  const std::int32_t recordBase = OperandLocation::BaseRegister(*records);
  const std::int32_t recordDisplacement = OperandLocation::Displacement(*records);

  // One record: `indexRegister` < 0 addresses it at a fixed offset, else at I x 24.
  auto writeRecord = [&](std::int32_t recordOffset, std::int32_t elementOffset, std::int32_t indexRegister) {
    const std::int32_t d = AllocTempRegister();
    const std::int32_t o = AllocTempRegister();
    ReportEncoderResult(Output->EmitMoveSymbolAddress(static_cast<std::uint32_t>(d), function.GetText()));
    if (holdsObject) {
      EmitLoadIndirect(o, elementOffset != 0 ? 1 : 0, static_cast<std::int32_t>(address), elementOffset, -1);
    } else if (elementOffset + parentOffset != 0) {
      ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(o), address, elementOffset + parentOffset));
    } else {
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(o), address));
    }
    const std::int32_t words[3] = {kChainRegister, d, o};
    for (std::int32_t w = 0; w < 3; ++w) {
      std::int32_t reg = words[w];
      const std::int32_t displacement = recordDisplacement + recordOffset + 8 * w;
      const std::int32_t mode = (displacement != 0 ? 1 : 0) | (indexRegister >= 0 ? 2 : 0);
      ReportEncoderResult(Output->EncodeMemoryOperand(true, mode, 0, reg, recordBase, displacement,
                                                      indexRegister, 0, false));
    }
    // r14 := the record's address.
    if (indexRegister >= 0) {
      ReportEncoderResult(Output->EmitAddImmediate(kChainRegister, static_cast<std::uint32_t>(indexRegister),
                                                   recordDisplacement));
      ReportEncoderResult(Output->EmitArithmetic(kChainRegister, static_cast<std::uint32_t>(recordBase)));
    } else {
      ReportEncoderResult(Output->EmitAddImmediate(kChainRegister, static_cast<std::uint32_t>(recordBase),
                                                   recordDisplacement + recordOffset));
    }
    ReleaseTempRegister();
    ReleaseTempRegister();
  };

  if (count < kUnrolledLimit) {
    for (std::int32_t k = 0; k < count; ++k) writeRecord(kRecordBytes * k, stride * k, -1);
  } else {
    ReportEncoderResult(Output->EmitMove(index, BVSExecutionImageCompiler::kZeroRegister));
    ReportEncoderResult(Output->FlushRegisterCache());
    const std::uint32_t head = Output->GetCodeSize();
    const std::int32_t scaled = AllocTempRegister();
    ReportEncoderResult(Output->EmitMultiplyImmediate(static_cast<std::uint32_t>(scaled), index, kRecordBytes));
    writeRecord(0, 0, scaled);
    ReleaseTempRegister();
    ReportEncoderResult(Output->EmitAddImmediate(limit, BVSExecutionImageCompiler::kZeroRegister,
                                                 static_cast<std::int32_t>(count)));
    ReportEncoderResult(Output->EmitAddImmediate(index, index, 1));
    ReportEncoderResult(Output->EmitAddImmediate(address, address, stride));
    ReportEncoderResult(Output->EmitCompare(limit, index));
    std::uint32_t field = 0;
    ReportEncoderResult(Output->EmitConditionalJump(limit, 0, &field));
    Output->PatchDword(field, head - (field + 4));
  }
  for (int i = 0; i < 3; ++i) ReleaseTempRegister();
}

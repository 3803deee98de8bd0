// Calls through a function pointer: naked code calling naked functions only. A thiscall
// pointer carries the object pointer in a second register, which becomes the first argument.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSCalls;
using namespace BVSExpressions;
using P = BVSPrototypeInfo;

namespace {

constexpr char kNoFunctionPointer[] = "関数の間接呼び出しで関数ポインタが見つかりません";
constexpr char kNotFunctionPointer[] = "関数ポインタでない間接呼び出しです";
constexpr char kNoObjectPointer[] = "thiscall 関数の間接呼び出しでオブジェクトポインタが指定されていません";
constexpr char kThiscallRegisters[] = "thiscall 関数の間接呼び出しでレジスタ割り当てが不正です";
constexpr char kObjectFunction[] = "objected な関数は間接呼び出し出来ません";
constexpr char kCallOnNoFunction[] = "'(' の左項が関数ポインタではありません";

// A callee leaves its result here; it is copied to a temporary after the call.
constexpr std::uint32_t kResultRegister = 0;

}  // namespace

// The type is tested before any code is emitted, so an ordinary value followed by "(" gets its own
// message instead of one from CompileIndirectCall.
const char* BVSCompiler::CompileCallOnValue(BVSSourceStream& stream, BVSTypeInfo& result, BVSTypeInfo& function) {
  if (function.GetFunctionType() == nullptr) return kCallOnNoFunction;
  return CompileIndirectCall(stream, result, function);
}

// Bottom up, the temporaries end as the function pointer, the object pointer for a member, a
// hidden result argument if there is one, then the arguments. The order of the steps below keeps
// them consecutive.
const char* BVSCompiler::CompileIndirectCall(BVSSourceStream& stream, BVSTypeInfo& result, BVSTypeInfo& function) {
  LoadReference(function, -1);
  if (!NakedMode || !OperandLocation::InRegister(function)) return kNoFunctionPointer;
  BVSFunction* type = function.GetFunctionType();
  if (type == nullptr) return kNotFunctionPointer;
  const P* prototype = &type->GetPrototype();

  std::int32_t hidden = 0;
  if ((prototype->Flags & P::kMember) != 0) {
    if (!OperandLocation::HoldsExtraRegister(function)) return kNoObjectPointer;
    if (TempRegisterCount == 0 || TempRegisterCount > kMaxTempRegisters) {
      RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
    }
    const std::int32_t object = OperandLocation::ExtraRegister(function);
    const std::int32_t pointer = OperandLocation::ValueRegister(function);
    // Highest temporary in use. The object pointer has to be there, so that the values placed next
    // follow it directly.
    const std::int32_t top = kFirstTempRegister + TempRegisterCount - 1;
    if (!(object == pointer + 1 && object == top)) {
      if (!(pointer == object + 1 && pointer == top)) return kThiscallRegisters;
      // Function pointer below, object pointer on top.
      const auto t = static_cast<std::uint32_t>(AllocTempRegister());
      // c is the lower register and holds the object, d the upper one with the function pointer.
      // With the object in F and the pointer in F+1, the three moves leave the pointer in F and
      // the object in F+1.
      const auto c = static_cast<std::uint32_t>(object);
      const auto d = static_cast<std::uint32_t>(pointer);
      ReportEncoderResult(Output->EmitMove(t, c));
      ReportEncoderResult(Output->EmitMove(c, d));
      ReportEncoderResult(Output->EmitMove(d, t));
      ReleaseTempRegister();
      // The register called object now holds the function pointer, so the operand is described
      // anew; f further down is read from this record.
      OperandLocation::SetInRegister(function, object);
      function.LocationBytes[0] = 0;
      function.LocationRegisters[0] = -1;
    }
    hidden = 1;
  }
  std::int32_t resultArgument = 0;
  // Runs before the list is parsed, so that a result argument comes between the object and the
  // first written argument.
  if (const char* m = PrepareObjectReturn(prototype, &resultArgument)) return m;
  hidden += resultArgument;
  EObjArray<BVSTypeInfo> arguments;
  if (const char* m = ParseArgumentList(arguments, prototype, stream)) return m;
  if ((prototype->Flags & P::kNakedCall) == 0) return kObjectFunction;

  // A member with a hidden result and two written arguments gives 2 + 2 = 4, and 32 bytes are
  // taken off the stack after the call.
  const std::int32_t count = static_cast<std::int32_t>(arguments.GetLength()) + hidden;
  const auto f = static_cast<std::uint32_t>(OperandLocation::ValueRegister(function));
  if ((prototype->Flags & P::kNative) != 0) {
    EmitPushArgumentRegisters(count);
    ReportEncoderResult(Output->EmitSyscallIndirect(f));
    ReleaseTempRegister();
    if (count > 0) ReportEncoderResult(Output->EmitAddSP(8 * count));
  } else {
    const std::int32_t below = TempRegisterCount - count;
    if (below >= kMaxTempRegisters) RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
    // The topmost register below the arguments is the function pointer, which is not kept. With
    // five temporaries in use and two arguments, below is 3 and saved is 2, so F and F+1 are
    // pushed.
    const std::int32_t saved = below - 1;
    if (saved == 1) ReportEncoderResult(Output->EmitPush(kFirstTempRegister));
    if (saved > 1) ReportEncoderResult(Output->EmitPushRange(kFirstTempRegister, saved));
    // The arguments go on top of the saved registers, so they must be dropped after the call
    // before the pops can reach the saved values.
    EmitPushArgumentRegisters(count);
    ReportEncoderResult(Output->EmitCallIndirect(f));
    ReleaseTempRegister();
    if (count > 0) ReportEncoderResult(Output->EmitAddSP(8 * count));
    if (saved == 1) ReportEncoderResult(Output->EmitPop(kFirstTempRegister));
    if (saved > 1) ReportEncoderResult(Output->EmitPopRange(kFirstTempRegister, saved));
    ReportEncoderResult(Output->ReloadRegisters());
  }
  MergeThrowList(prototype->ThrowList);
  if (prototype->ResultType.TypeObject != nullptr) {
    const std::int32_t reg = AllocTempRegister();
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), kResultRegister));
  }
  SetCallResult(result, prototype);
  return nullptr;
}

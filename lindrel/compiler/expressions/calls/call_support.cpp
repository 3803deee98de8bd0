// Shared pieces of the call compilers.
#include "lindrel/compiler/expressions/calls/call_support.h"

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace BVSCalls {

bool IsPassedByReference(BVSObject* type) {
  if (type == nullptr) return false;
  switch (type->GetKind()) {
    case BVSKind::kArray:
    case BVSKind::kHash:
    case BVSKind::kString: return true;
    case BVSKind::kByName: {
      const BVSClassInfo* info = type->GetClassInfo();
      return info != nullptr && !info->IsNaked() && !info->IsIntegerClass() && !info->IsRealClass();
    }
    default: return false;
  }
}

bool IsNakedTextFor(const BVSTypeInfo& parameter, const BVSTypeInfo& value) {
  BVSObject* wanted = SkipTypeReferences(parameter.TypeObject);
  return wanted != nullptr && wanted->GetKind() == BVSKind::kString && BVSTypeInfo::IsNakedText(value);
}

const char* PassNakedText(BVSCompiler& c, BVSTypeInfo& converted, const BVSPrototypeInfo& callee,
                          const BVSTypeInfo& target, BVSTypeInfo& text) {
  if ((callee.Flags & BVSPrototypeInfo::kNakedCall) != 0) return c.MakeTextArgument(converted, target, text);
  converted = static_cast<BVSTypeInfo&&>(text);
  return nullptr;
}

void PlaceInRegister(BVSCompiler& c, BVSTypeInfo& value, std::int32_t expected, const char* mismatch,
                     bool asWarning) {
  c.AllocOperandRegister(value);
  const std::int32_t reg = OperandLocation::ValueRegister(value);
  // A local read for the argument alone goes straight into its register: the call that
  // follows leaves no cached register of the caller's.
  if (reg >= 0) c.ReportEncoderResult(c.Output->LoadCopyDirectly(static_cast<std::uint32_t>(reg)));
  if (reg == expected) return;
  const std::int32_t next = c.AllocTempRegister();
  if (next != expected) {
    if (asWarning) {
      c.Warn(mismatch, c.FileName.GetText(), c.LineNumber);
    } else {
      c.RaiseError(mismatch, c.FileName.GetText(), c.LineNumber);
    }
  }
  c.ReportEncoderResult(c.Output->EmitMove(static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(reg)));
  OperandLocation::SetInRegister(value, next);
}

void Write32(BVSCompiler& c, std::uint32_t value) {
  std::uint8_t bytes[4];
  BVSExpressions::Little32(bytes, value);
  c.ReportEncoderResult(c.Output->WriteBytes(bytes, 4));
}

}  // namespace BVSCalls

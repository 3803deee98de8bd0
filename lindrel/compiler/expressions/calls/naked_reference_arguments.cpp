// Object code handing a naked function a value for a reference parameter. A naked function reads
// the parameter's bytes as its declared type, and a reference it returns may name them after the
// call: what object code passes must be an object of that type, alive while the result is used.
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSExpressions;

namespace {

bool IsNumber(BVSObject* type) {
  return type != nullptr && (type->GetKind() == BVSKind::kInteger || type->GetKind() == BVSKind::kReal);
}

// A reference or pointer (once references are skipped): a result that may name an argument.
bool MayNameAnArgument(BVSObject* result) {
  if (result == nullptr) return false;
  if (IsTypedReference(result)) return true;
  BVSObject* stripped = SkipTypeReferences(result);
  return stripped != nullptr && stripped->GetKind() == BVSKind::kPointer;
}

// A new value of the number type takes the value on top, as a variable of that type stored
// into does (a String's digits, an enumeration's value).
void StoreIntoNewNumber(BVSCompiler& c, BVSObject* type) {
  if (type->GetKind() == BVSKind::kReal) {
    c.EmitRealConstant(0.0);
  } else if (!c.EmitNarrowIntegerObject(type)) {
    c.EmitIntegerConstant(0);
  }
  c.EmitSwap(1);
  c.EmitStoreOperator(BVSCompiler::kPlainStore);
}

}  // namespace

void BVSCalls::HandValueToNakedReference(BVSCompiler& c, const BVSPrototypeInfo& callee,
                                         const BVSTypeInfo& parameter, const BVSTypeInfo& source) {
  if (c.NakedMode) return;
  if (!IsTypedReference(parameter.TypeObject)) return;
  BVSObject* wanted = SkipTypeReferences(parameter.TypeObject);
  BVSObject* given = SkipTypeReferences(source.TypeObject);
  const bool named = IsTypedReference(source.TypeObject);
  if (named && BVSTypeInfo::IsSameType(wanted, given)) return;  // the caller's own storage
  // A value of another type for a number: the callee is given a value of its parameter's type
  // that takes the argument's value, as a variable of that type stored into does (a Real given
  // for an Integer& is its rounded value, an Integer given for a Real& a Real that divides as
  // one; a String its number). The caller's own variable keeps its type and value. A naked
  // callee reads the bytes as its type, so there the copy alone would read the wrong bits.
  const bool nakedCallee = (callee.Flags & BVSPrototypeInfo::kNakedCall) != 0;
  // (An object callee takes a value of no declared type as the storage it is.)
  const bool typedValue = IsNumber(given) || (given != nullptr && given->GetKind() == BVSKind::kString);
  if (!nakedCallee && !typedValue) return;
  bool made = false;
  if (IsNumber(wanted) && !BVSTypeInfo::IsSameType(wanted, given)) {
    if (IsNumber(given)) {
      made = c.EmitNumberConversion(wanted, source, false);
    } else {
      StoreIntoNewNumber(c, wanted);
      made = true;
    }
  }
  if (!nakedCallee || (!made && named)) return;
  // A value of the statement (a constant, a worked-out value, the copy above) is handed over
  // through a reference that holds it. The object made for the call is that reference: when it
  // goes after the call, the value passes to the reference or pointer the result made of it, as
  // in object code, instead of going with it.
  if (!MayNameAnArgument(callee.ResultType.TypeObject)) return;
  c.EmitAddressOf(0);
  c.ReportEncoderResult(c.Output->WriteOpcode(BVSLegacy::kOpReferencePointee));
}

void BVSCalls::HoldTemporaryReceiver(BVSCompiler& c, const BVSPrototypeInfo& callee, const BVSTypeInfo& receiver,
                                     std::int32_t depth) {
  // An object function's call takes a receiver that is no reference over itself.
  if (c.NakedMode || (callee.Flags & BVSPrototypeInfo::kNakedCall) == 0) return;
  // A reference names the caller's storage, a naked view the bytes of an object that lives on.
  if (IsTypedReference(receiver.TypeObject) || (receiver.Flags & BVSTypeInfo::kNaked) != 0) return;
  if (!MayNameAnArgument(callee.ResultType.TypeObject)) return;
  // The `this` handed over is the address of the object-stack entry, which goes after the
  // call: as a reference holding the value, the value passes to the result's reference.
  if (depth != 0) c.EmitSwap(depth);
  c.EmitAddressOf(0);
  c.ReportEncoderResult(c.Output->WriteOpcode(BVSLegacy::kOpReferencePointee));
  if (depth != 0) c.EmitSwap(depth);
}

const char* BVSCalls::ConvertForNakedParameter(BVSCompiler& c, const BVSPrototypeInfo& callee, std::uint32_t index,
                                               const BVSTypeInfo& value, BVSTypeInfo& converted) {
  const BVSTypeInfo* parameter =
      index < callee.ArgumentTypes.GetLength() ? callee.ArgumentTypes.GetAt(index) : nullptr;
  if (c.NakedMode || (callee.Flags & BVSPrototypeInfo::kNakedCall) == 0 || parameter == nullptr ||
      parameter->TypeObject == nullptr) {
    converted = value;
    return nullptr;
  }
  BVSTypeInfo target(*parameter);
  target.Flags &= ~BVSTypeInfo::kNaked;
  const std::uint32_t options = BVSCompiler::ConvertObjectPointerArgument | BVSCompiler::ConvertAsReference;
  if (const char* m = c.CompileCast(converted, target, value, options, 0)) return m;
  HandValueToNakedReference(c, callee, *parameter, value);
  return nullptr;
}

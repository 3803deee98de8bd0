// Naked calls whose argument operands were compiled before the call was chosen (operator
// functions, special operators, function values): each is converted to its parameter and
// put in the register the callee expects, F + (1 for this) + hidden + i, F being the first
// free temporary on entry; missing trailing parameters take their defaults.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSCalls;
using namespace BVSExpressions;

namespace {

constexpr char kTooMany[] = "関数の引数が多すぎます";
constexpr char kTooFew[] = "関数の引数が少なすぎます";
constexpr char kThisRegister[] = "内部エラー：関数の this 引数に割り当てるレジスタ番号が一致しません";
constexpr char kArgumentRegister[] = "内部エラー：関数の引数に割り当てるレジスタ番号が一致しません";

const char* FitOne(BVSCompiler& c, const BVSTypeInfo& parameter, const BVSTypeInfo& value, std::int32_t expected) {
  BVSTypeInfo target(parameter);
  // target is a copy of the parameter, so giving it another type object leaves the prototype's own
  // record as it was.
  if (IsPassedByReference(target.TypeObject)) target.SetTypeObject(MakeTypeReference(DuplicateTypeObject(target.TypeObject)));
  BVSTypeInfo converted;
  if (const char* m = c.CompileCast(converted, target, value, 0, 0)) return m;
  PlaceInRegister(c, converted, expected, kArgumentRegister, true);
  return nullptr;
}

}  // namespace

// On success in naked mode, count is the number of parameters plus the hidden result, not the
// number of arguments given, because defaults fill the rest; the object is not counted. Outside
// naked mode the arguments stay untouched and count is just the number of parameters.
const char* BVSCompiler::FitNakedCallArguments(const BVSPrototypeInfo* prototype, EObjArray<BVSTypeInfo>& arguments,
                                               std::int32_t* count) {
  const std::uint32_t parameters = prototype->ArgumentTypes.GetLength();
  *count = static_cast<std::int32_t>(parameters);
  if (!NakedMode) return nullptr;
  if (TempRegisterCount >= kMaxTempRegisters) RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
  // Taken before anything here is allocated, as all expected registers derive from it. With two
  // temporaries in use it is F+2; a member with a hidden result then has its object in F+2, the
  // result argument in F+3 and its parameters from F+4.
  const std::int32_t first = kFirstTempRegister + TempRegisterCount;
  std::uint32_t next = 0;
  std::int32_t thisSlots = 0;
  if ((prototype->Flags & BVSPrototypeInfo::kMember) != 0 && arguments.GetLength() != 0) {
    BVSTypeInfo* entry = arguments.GetAt(0);
    EWideString scope;
    prototype->GetScopeName(scope);
    if (BVSClassInfo* owner = FindClassInfo(scope.GetText())) {
      BVSTypeInfo target(0, MakeTypeReference(new BVSStructure(owner)));
      BVSTypeInfo converted;
      if (const char* m = CompileCast(converted, target, *entry, 0, 0)) return m;
      PlaceInRegister(*this, converted, first, kThisRegister, true);
      // The cast target carries no const flag, so the object's own const bit is put back on the
      // converted operand.
      converted.Flags = (converted.Flags & ~BVSTypeInfo::kConst) | (entry->Flags & BVSTypeInfo::kConst);
      *entry = converted;
    } else {
      // With no class found for the scope, the object is loaded without conversion.
      LoadIntoRegister(AllocTempRegister(), *entry);
    }
    next = 1;
    thisSlots = 1;
  }
  std::int32_t hidden = 0;
  if (const char* m = PrepareObjectReturn(prototype, &hidden)) return m;
  *count += hidden;
  const std::int32_t base = first + thisSlots + hidden;
  std::uint32_t i = 0;
  // For a member, entry 0 was the object, so next runs one ahead of i: entry 1 goes to parameter
  // 0.
  for (; next < arguments.GetLength(); ++next, ++i) {
    const BVSTypeInfo* parameter = i < parameters ? prototype->ArgumentTypes.GetAt(i) : nullptr;
    if (parameter == nullptr || parameter->TypeObject == nullptr) return kTooMany;
    if (const char* m = FitOne(*this, *parameter, *arguments.GetAt(next), base + static_cast<std::int32_t>(i))) return m;
  }
  // Continues at the first parameter without an argument: with three parameters and one argument,
  // parameters 1 and 2 go to base+1 and base+2.
  for (; i < parameters; ++i) {
    const BVSTypeInfo* parameter = prototype->ArgumentTypes.GetAt(i);
    BVSObject* value = i < prototype->DefaultValues.GetLength() ? prototype->DefaultValues.GetAt(i) : nullptr;
    // A parameter flagged kConstant can supply the value through its own type object when the
    // default list has none.
    if (value == nullptr && parameter != nullptr && (parameter->Flags & BVSTypeInfo::kConstant) != 0) {
      value = SkipTypeReferences(parameter->TypeObject);
    }
    if (value == nullptr || parameter == nullptr) return kTooFew;
    BVSTypeInfo loaded;
    // Each default is loaded and fitted before the next one is loaded, which keeps the registers
    // in parameter order.
    if (const char* m = LoadConstant(loaded, value)) return m;
    if (const char* m = FitOne(*this, *parameter, loaded, base + static_cast<std::int32_t>(i))) return m;
  }
  return nullptr;
}

// Helpers the construction and destruction code shares: member lookups by name with no
// arguments, the address of a memory operand, and the messages more than one file returns.
#pragma once

#include <cstdint>

#include "base/e_obj_array.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace BVSObjects {

inline constexpr char kTooComplex[] = "計算式が複雑すぎます。レジスタが割り当てられませんでした。";
inline constexpr char kBadRegisterUse[] = "内部エラー：レジスタの割り当が不正です";
inline constexpr char kParenNotClosed[] = "'(' に対応する ')' が見つかりません。";

using Candidates = EPtrObjArray<BVSClassInfo::MemberFunction>;

// Member functions of that name taking no arguments, this back end first: the class's own
// (`ownOnly`) or found through its parents as well. The count found (0 when none).
std::uint32_t FindNoArgumentMembers(const BVSClassInfo& info, const wchar_t* name, bool ownOnly, bool naked,
                                    Candidates& found);

// Pushes `reg` around the work in its scope when it is a register to keep (>= 0).
struct PreservedRegister {
  PreservedRegister(BVSCompiler& c, std::int32_t reg) : compiler(c), preserve(reg) {
    if (preserve >= 0) compiler.ReportEncoderResult(compiler.Output->EmitPush(static_cast<std::uint32_t>(preserve)));
  }
  ~PreservedRegister() {
    if (preserve >= 0) compiler.ReportEncoderResult(compiler.Output->EmitPop(static_cast<std::uint32_t>(preserve)));
  }
  PreservedRegister(const PreservedRegister&) = delete;
  PreservedRegister& operator=(const PreservedRegister&) = delete;
  BVSCompiler& compiler;
  std::int32_t preserve;
};

// Basic classes ("Integer", "Array" ...) and native classes have no constructors to call.
inline bool IsBasicOrNative(const BVSClassInfo& info) {
  return info.IsNativeClass() || info.GetPrimitiveKind() != 0;
}

// The constructor named like the class with the arguments after "(" (already read), on the
// object; a constructor's result is warned about (warning level above 0) and dropped.
const char* CompileConstructorCall(BVSCompiler& compiler, BVSSourceStream& stream, BVSClassInfo& info,
                                   BVSTypeInfo& object, bool keepObject);

// Writes base + (index << shift) + displacement of a memory operand into `out`.
void EmitMemoryAddress(BVSCompiler& compiler, std::uint32_t out, const BVSTypeInfo& operand);

// 8-byte store at base + displacement (the displacement form only when non-zero).
void Store64(BVSCompiler& compiler, std::int32_t reg, std::int32_t base, std::int32_t displacement);

// The data symbol that holds a naked class's initial bytes.
EWideString ClassImageName(const BVSClassInfo& info);

// The element count of the nested array levels of a type (1 for no array) and the innermost
// element type; -1 when a size is not given or the count passes 32 bits.
std::int64_t ArrayElementCount(BVSObject* type, BVSObject** element);

// Values that live as objects of the object heap (naked memory holds a pointer to them):
// strings, arrays, hashes and objects of classes that are neither naked nor enumerations.
bool HoldsObjectValue(BVSObject* type);

// The class of a structure type object (references followed), or null.
BVSClassInfo* StructureClass(BVSObject* typeObject);

}  // namespace BVSObjects

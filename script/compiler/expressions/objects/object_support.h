// Helpers the construction and destruction code shares: member lookups by name with no
// arguments, the address of a memory operand, and the messages more than one file returns.
#pragma once

#include <cstdint>

#include "base/e_obj_array.h"
#include "script/compiler/encoder/operand_location.h"
#include "script/compiler/front/bvs_compiler.h"
#include "script/runtime/types/bvs_class_info.h"
#include "script/runtime/types/bvs_type_info.h"

namespace BVSObjects {

inline constexpr char kTooComplex[] = "計算式が複雑すぎます。レジスタが割り当てられませんでした。";
inline constexpr char kBadRegisterUse[] = "内部エラー：レジスタの割り当が不正です";
inline constexpr char kConstructorResult[] = "構築関数の返り値が定義されています。";
inline constexpr char kParenNotClosed[] = "'(' に対応する ')' が見つかりません。";

using Candidates = EPtrObjArray<BVSClassInfo::MemberFunction>;

// Member functions of that name taking no arguments, this back end first: the class's own
// (`ownOnly`) or found through its parents as well. The count found (0 when none).
std::uint32_t FindNoArgumentMembers(const BVSClassInfo& info, const wchar_t* name, bool ownOnly, bool naked,
                                    Candidates& found);

// Basic classes ("Integer", "Array" ...) and native classes have no constructors to call.
inline bool IsBasicOrNative(const BVSClassInfo& info) {
  return info.IsNativeClass() || info.GetPrimitiveKind() != 0;
}

// Writes base + (index << shift) + displacement of a memory operand into `out`.
void EmitMemoryAddress(BVSCompiler& compiler, std::uint32_t out, const BVSTypeInfo& operand);

// The class of a structure type object (references followed), or null.
BVSClassInfo* StructureClass(BVSObject* typeObject);

}  // namespace BVSObjects

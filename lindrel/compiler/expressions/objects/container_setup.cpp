// The shaping of a new typed Array or Hash on top of the object stack: the element template
// and the sizes of every array level, the array's own elements, the hash's named members.
#include <vector>

#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

using namespace BVSExpressions;

namespace {

constexpr char kNakedContainer[] = "object 配列は naked モードでは生成出来ません";
// Sub-codes of the container operation.
constexpr std::uint8_t kApplyArrayShape = 0;
constexpr std::uint8_t kApplyHashTemplate = 1;
constexpr std::uint8_t kAppend = 0;

BVSArray* AsArrayType(BVSObject* type) {
  return type != nullptr && type->GetKind() == BVSKind::kArray ? static_cast<BVSArray*>(type) : nullptr;
}

}  // namespace

const char* BVSCompiler::EmitArraySetup(BVSObject* arrayType) {
  if (NakedMode) return kNakedContainer;
  BVSArray* outer = AsArrayType(arrayType);
  if (outer == nullptr) return nullptr;
  // The levels of the chain, outermost first; type objects come from source, so the chain is
  // walked a bounded number of levels.
  std::vector<std::uint32_t> sizes;
  BVSObject* element = outer;
  while (BVSArray* level = AsArrayType(element)) {
    if (sizes.size() >= static_cast<std::size_t>(kMaxDepth)) return kNestingTooDeep;
    sizes.push_back(level->GetDeclaredSize());
    element = level->GetTemplate();
  }
  if (element != nullptr) {
    BVSTypeInfo value;
    if (const char* m = LoadConstant(value, element)) return m;
    std::vector<std::uint8_t> bytes(1 + 4 + 4 * sizes.size());
    bytes[0] = kApplyArrayShape;
    Little32(bytes.data() + 1, static_cast<std::uint32_t>(sizes.size()));
    for (std::size_t i = 0; i < sizes.size(); ++i) Little32(bytes.data() + 5 + 4 * i, sizes[i]);
    EmitOpcodeAndBytes(BVSLegacy::kOpContainerOperate, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  ObjectList& own = outer->Elements();
  for (std::uint32_t i = 0; i < own.count; ++i) {
    BVSObject* item = own.items[i];
    if (item == nullptr) continue;
    BVSTypeInfo value;
    if (const char* m = LoadConstant(value, item)) return m;
    EmitStoreOperator(kAppend);
  }
  return nullptr;
}

const char* BVSCompiler::EmitHashSetup(BVSObject* hashType) {
  if (NakedMode) return kNakedContainer;
  if (hashType == nullptr || hashType->GetKind() != BVSKind::kHash) return nullptr;
  auto* hash = static_cast<BVSHash*>(hashType);
  if (BVSObject* element = hash->GetTemplate()) {
    BVSTypeInfo value;
    if (const char* m = LoadConstant(value, element)) return m;
    EmitOpcodeAndByte(BVSLegacy::kOpContainerOperate, kApplyHashTemplate);
  }
  BVSWStrTagArray& members = hash->Entries();
  for (std::uint32_t i = 0; i < members.GetLength(); ++i) {
    const auto* member = members.GetAt(i);
    BVSObject* type = member != nullptr ? member->GetValue() : nullptr;
    if (type == nullptr) continue;
    DuplicateValue(0);
    const std::uint8_t select[1] = {BVSLegacy::kSelectName};
    EmitOpcodeAndBytes(BVSLegacy::kOpElementReference, select, 1);
    ReportEncoderResult(Output->WriteSymbolReference(member->GetTag().GetText()));
    BVSTypeInfo value;
    if (const char* m = LoadConstant(value, type)) return m;
    EmitStoreOperator(kPlainStore);
    ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpDiscard));
  }
  return nullptr;
}

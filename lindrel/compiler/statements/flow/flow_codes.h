// Codes the control statements share: the statement indexes that serve as nest kinds, the
// messages more than one statement returns, and small helpers of the statement texts.
#pragma once

#include <cstdint>

namespace flow {

inline constexpr std::int32_t kDataBlock = 8;
inline constexpr std::int32_t kEnumeratorBlock = 10;
inline constexpr std::int32_t kStructureBlock = 12;
inline constexpr std::int32_t kClassBlock = 14;
inline constexpr std::int32_t kNamespaceBlock = 16;
inline constexpr std::int32_t kUnionBlock = 18;
inline constexpr std::int32_t kAssemblerNest = 20;
inline constexpr std::int32_t kFunctionNest = 26;
inline constexpr std::int32_t kIfNest = 28;
inline constexpr std::int32_t kElseIfNest = 29;
inline constexpr std::int32_t kElseNest = 30;
inline constexpr std::int32_t kBeginNest = 32;
inline constexpr std::int32_t kLabelRegion = 38;
inline constexpr std::int32_t kTryNest = 39;
inline constexpr std::int32_t kCatchNest = 40;
inline constexpr std::int32_t kForNest = 43;
inline constexpr std::int32_t kWhileNest = 45;
inline constexpr std::int32_t kRepeatNest = 47;
inline constexpr std::int32_t kSwitchNest = 49;
inline constexpr std::int32_t kTemplateNest = 54;

// The first temporary register: conditions of ElseIf, loops and Switch are kept there.
inline constexpr std::int32_t kFirstTemporary = 16;

// Statements that write code need an open module (BeginModule gives the code writer).
inline constexpr char kNoModule[] = "このステートメントはまだ使用できません。";
inline constexpr char kRegisterMisuse[] = "内部エラー：レジスタの割り当が不正です";
inline constexpr char kTooManyRegisters[] = "計算式が複雑すぎます。レジスタが割り当てられませんでした。";

// The declaration blocks that refuse a control statement: the message by block, or null.
struct BlockRefusals {
  const char* data;
  const char* enumerator;
  const char* structure;
  const char* klass;
  const char* nameSpace = nullptr;
  const char* onion = nullptr;
};
inline const char* RefusedIn(std::int32_t block, const BlockRefusals& refusals) {
  switch (block) {
    case kDataBlock: return refusals.data;
    case kEnumeratorBlock: return refusals.enumerator;
    case kStructureBlock: return refusals.structure;
    case kClassBlock: return refusals.klass;
    case kNamespaceBlock: return refusals.nameSpace;
    case kUnionBlock: return refusals.onion;
    default: return nullptr;
  }
}

}  // namespace flow

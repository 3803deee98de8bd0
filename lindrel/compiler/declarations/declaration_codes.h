// Codes the declaration compiler shares: the statement indexes of the blocks it looks for on
// the nest stack, the object-mode instruction codes it writes, and the virtual entries of a
// class's member-function list.
#pragma once

#include <cstdint>

#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace declarations {

inline constexpr std::int32_t kTopLevel = -1;
inline constexpr std::int32_t kStructureNest = 12;
inline constexpr std::int32_t kClassNest = 14;
inline constexpr std::int32_t kNamespaceNest = 16;
inline constexpr std::int32_t kUnionNest = 18;
inline constexpr std::int32_t kFunctionNest = 26;
inline constexpr std::int32_t kEndFunctionNest = 27;
inline constexpr std::int32_t kTemplateNest = 54;

inline constexpr std::uint8_t kFreeOpcode = 1;
inline constexpr std::uint8_t kLoadOpcode = 2;
inline constexpr std::uint8_t kStoreOpcode = 3;
inline constexpr std::uint8_t kEntryOpcode = 4;

// Entries with the virtual flag in the whole list (inherited entries included).
inline std::int32_t CountVirtualEntries(const BVSClassInfo& c) {
  std::int32_t n = 0;
  c.MemberFunctions.EachRecord([&n](std::uint32_t, const BVSClassInfo::MemberFunction* f, std::uint32_t) {
    if (f != nullptr && (f->Flags & BVSPrototypeInfo::kVirtual) != 0) ++n;
    return true;
  });
  return n;
}

}  // namespace declarations

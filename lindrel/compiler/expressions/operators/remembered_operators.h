// The operator lookups the compiler remembers for one module (operator_candidate_cache.cpp
// searches and fills them), and the inline look at the last answers for packed keys that the
// operator compilers make before they ask MatchNativeOperator.
//
// An operator lookup on a class compares each member's name and scores the argument against
// each candidate's parameter; its outcome depends on the class's members, the operator, the
// search options and what the argument is. For a native class without parents the members
// are its own list, and for an argument that is a plain Integer, Real or String (or a typed
// reference to one, as a variable is) what the scoring reads is the argument's kind, flags,
// Integer range or Real precision, for an Integer constant the width its value needs and
// whether it is zero, for a String constant its characters (an enumeration's constants are
// compared with it: the key holds their length and hash, the remembered outcome the
// characters themselves), and whether it came through a reference: those form the key. A
// remembered hit is used only while each candidate still sits at its place in the class's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lindrel/compiler/expressions/calls/remembered_member_calls.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace BVSRememberedOperators {

struct OperatorCacheKey {
  const BVSClassInfo* info;
  std::uint32_t members;
  std::int32_t family;
  std::int32_t row;
  std::uint32_t options;
  std::uint32_t flags;      // the argument's flags
  std::int32_t kind;        // the argument's kind
  std::int64_t mask;        // an Integer's range; a Real's precision; a String constant's length
  std::int64_t value;       // an Integer constant's width and zero mark; a String constant's hash
  bool naked;
  // A String constant's characters while the key is asked with: not part of the key, compared
  // with the remembered outcome's own copy.
  const wchar_t* text;

  bool operator==(const OperatorCacheKey& o) const {
    return info == o.info && members == o.members && family == o.family && row == o.row && options == o.options &&
           flags == o.flags && kind == o.kind && mask == o.mask && value == o.value && naked == o.naked;
  }
};

struct OperatorCacheKeyHash {
  std::size_t operator()(const OperatorCacheKey& k) const {
    std::size_t h = std::hash<const void*>()(k.info);
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); };
    mix(k.members);
    mix(static_cast<std::uint64_t>(k.family) << 32 | static_cast<std::uint32_t>(k.row));
    mix(static_cast<std::uint64_t>(k.options) << 32 | k.flags);
    mix(static_cast<std::uint64_t>(k.kind) << 1 | (k.naked ? 1 : 0));
    mix(static_cast<std::uint64_t>(k.mask));
    mix(static_cast<std::uint64_t>(k.value));
    return h;
  }
};

struct OperatorCacheResult {
  std::wstring text;  // the String constant of the search, if any
  std::int32_t found = 0;
  std::vector<std::pair<std::uint32_t, BVSClassInfo::MemberFunction*>> candidates;  // place in the list
};

constexpr std::int32_t kOperatorKeyThroughReference = 0x10000;

// Past this many keys the cache starts again.
constexpr std::size_t kOperatorCacheLimit = 8192;

using OperatorMap = std::unordered_map<OperatorCacheKey, OperatorCacheResult, OperatorCacheKeyHash>;

// The map, and in front of it the last outcome met in each of a few slots chosen from the
// operator and the argument's kind: most lookups repeat one of the last few, found by one
// comparison of keys instead of hashing the key. The map's entries stay where they are while
// others come and go; a slot is emptied whenever an entry is dropped.
//
// The lookups of MatchNativeOperator have a front of their own: the same key packed into four
// words (every field in full, each checked to fit its place), so that the common lookup, an
// Integer or Real argument or a variable of one, is answered by four comparisons and the check
// of its candidates' places. Text constants do not pack: their characters decide too.
struct PackedOperatorKey {
  const BVSClassInfo* info;
  std::uint64_t search;    // members, row, family, options, naked
  std::uint64_t argument;  // flags, kind, through a reference, constant's width and zero mark
  std::int64_t mask;

  bool operator==(const PackedOperatorKey& o) const {
    return info == o.info && search == o.search && argument == o.argument && mask == o.mask;
  }
};

struct OperatorCache {
  struct Slot {
    OperatorCacheKey key{};
    const OperatorCacheResult* result = nullptr;
  };
  struct PackedSlot {
    PackedOperatorKey key{};
    const OperatorCacheResult* result = nullptr;
    BVSCompiler::EOperatorMatch match;
  };
  static constexpr std::size_t kSlots = 64;
  // Pairs of slots: a key is looked for in both of its pair, and a new one enters the first
  // after moving the first's key to the second.
  static constexpr std::size_t kPackedPairs = 128;
  OperatorMap map;
  Slot slots[kSlots];
  PackedSlot packed[kPackedPairs][2];

  static std::size_t SlotOf(const OperatorCacheKey& key) {
    const auto mix = static_cast<std::uint64_t>(key.row) * 0x9E37u + static_cast<std::uint64_t>(key.family) * 0x61u +
                     static_cast<std::uint64_t>(key.kind) * 0x3Bu + static_cast<std::uint64_t>(key.value) * 5u +
                     static_cast<std::uint64_t>(key.mask);
    return static_cast<std::size_t>(mix ^ mix >> 7) % kSlots;
  }
  static std::size_t PackedPairOf(const PackedOperatorKey& key) {
    const std::uint64_t mix = (key.search ^ key.argument ^ static_cast<std::uint64_t>(key.mask)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mix >> 57) % kPackedPairs;
  }
  void EmptySlots() {
    for (Slot& slot : slots) slot.result = nullptr;
    for (PackedSlot(&pair)[2] : packed) pair[0].result = pair[1].result = nullptr;
  }
};

// The packed key of one search, or false when a field does not fit its place or the argument
// is not one the packed keys describe (MakeOperatorCacheKey then decides alone). The fields are
// those MakeOperatorCacheKey reads, each kept whole: two searches pack alike only when their
// keys are equal.
inline bool PackOperatorKey(const BVSClassInfo* info, const BVSTypeInfo& argument, BVSCompiler::EOperatorFamily family,
                     std::int32_t row, std::uint32_t options, bool naked, PackedOperatorKey& key) {
  if (info == nullptr || !info->IsNativeClass() || info->ParentClasses.GetLength() != 0) return false;
  BVSObject* type = argument.TypeObject;
  if (type == nullptr) return false;
  std::uint64_t throughReference = 0;
  if (type->GetKind() == BVSKind::kReference) {
    type = static_cast<BVSReference*>(type)->GetTarget();
    if (type == nullptr) return false;
    throughReference = 1;
  }
  const std::int32_t kind = type->GetKind();
  const auto familyCode = static_cast<std::uint32_t>(family);
  if (row < -0x8000 || row > 0x7FFF || familyCode > 0xF || options > 0x7FF) return false;
  std::uint64_t constant = 0;
  if (kind == BVSKind::kInteger) {
    const auto* integer = static_cast<const BVSInteger*>(type);
    key.mask = integer->GetMask();
    if ((argument.Flags & BVSTypeInfo::kConstant) != 0) {
      const std::int64_t value = integer->GetValue();
      // ConstantWidth's answer, the small positive values of most literals without the call.
      const std::int32_t width = value >= 1 && value <= 127
                                     ? 7
                                     : BVSTypeInfo::ConstantWidth(value, static_cast<std::uint64_t>(key.mask));
      constant = static_cast<std::uint64_t>(width) << 1 | (value == 0 ? 1 : 0);
      if (constant > 0x7FFF) return false;
    }
  } else if (kind == BVSKind::kReal) {
    key.mask = static_cast<const BVSReal*>(type)->GetRealKind();
  } else if (kind == BVSKind::kString && (argument.Flags & BVSTypeInfo::kConstant) == 0) {
    key.mask = 0;
  } else {
    return false;
  }
  key.info = info;
  key.search = static_cast<std::uint64_t>(info->MemberFunctions.GetLength()) << 32 |
               (static_cast<std::uint64_t>(row) & 0xFFFF) << 16 | familyCode << 12 | options << 1 | (naked ? 1 : 0);
  key.argument = static_cast<std::uint64_t>(argument.Flags) << 32 | static_cast<std::uint64_t>(kind) << 16 |
                 throughReference << 15 | constant;
  return true;
}

// Whether each candidate of the outcome still sits at its place in the class's list.
inline bool CandidatesInPlace(const OperatorCacheResult& result, const BVSClassInfo* info) {
  for (const auto& [place, member] : result.candidates) {
    // Read without asking for the entry: a candidate was asked for by pointer, so an entry
    // still read through a parent is not it.
    if (place >= info->MemberFunctions.GetLength() || info->MemberFunctions.Peek(place) != member) return false;
  }
  return true;
}

}  // namespace BVSRememberedOperators

struct BVSCompiler::ECompilerCaches {
  BVSRememberedOperators::OperatorCache operators;
  BVSRememberedCalls::MemberCallCache memberCalls;
};

namespace BVSRememberedOperators {

// What MatchNativeOperator answers, the answer remembered for the search's packed key taken
// inline when there is one (no call, and the operator compiler's constants folded in).
inline bool MatchOperator(BVSCompiler& compiler, BVSCompiler::EOperatorMatch& match, const BVSClassInfo* info,
                          BVSCompiler::EOperatorFamily family, std::int32_t row, const BVSTypeInfo& argument,
                          bool naked, std::uint32_t options = 0) {
  PackedOperatorKey packed;
  if (compiler.Caches && PackOperatorKey(info, argument, family, row, options, naked, packed)) {
    for (const OperatorCache::PackedSlot& slot : compiler.Caches->operators.packed[OperatorCache::PackedPairOf(packed)]) {
      if (slot.result != nullptr && slot.key == packed && CandidatesInPlace(*slot.result, info)) {
        match = slot.match;
        return true;
      }
    }
  }
  return compiler.MatchNativeOperator(match, info, family, row, argument, naked, options);
}

}  // namespace BVSRememberedOperators

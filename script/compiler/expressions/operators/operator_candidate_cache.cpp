// The compiler's per-module caches, and the operator lookups it remembers.
//
// An operator lookup on a class compares each member's name and scores the argument against
// each candidate's parameter; its outcome depends on the class's members, the operator, the
// search options and what the argument is. For a native class without parents the members
// are its own list, and for an argument that is a plain Integer, Real or String (or a typed
// reference to one, as a variable is) what the scoring reads is the argument's kind, flags,
// Integer range and, for a constant, its value, and whether it came through a reference:
// those form the key. A remembered hit is used only while each candidate still sits at its
// place in the class's list.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "script/compiler/front/bvs_compiler.h"
#include "script/runtime/numbers/bvs_real.h"
#include "script/runtime/references/bvs_reference.h"

namespace {

struct OperatorCacheKey {
  const BVSClassInfo* info;
  std::uint32_t members;
  std::int32_t family;
  std::int32_t row;
  std::uint32_t options;
  std::uint32_t flags;      // the argument's flags
  std::int32_t kind;        // the argument's kind
  std::int64_t mask;        // an Integer's range; a Real's precision
  std::int64_t value;       // a constant's value (a Real's bits)
  bool naked;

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
  std::int32_t found = 0;
  std::vector<std::pair<std::uint32_t, BVSClassInfo::MemberFunction*>> candidates;  // place in the list
};

constexpr std::int32_t kOperatorKeyThroughReference = 0x10000;

// Distinct constants make distinct keys; past this many the cache starts again.
constexpr std::size_t kOperatorCacheLimit = 8192;

// The key for the one argument, or false when the argument is not one the key describes.
bool MakeOperatorCacheKey(const BVSClassInfo* info, const EObjArray<BVSTypeInfo>& arguments, OperatorCacheKey& key) {
  if (info == nullptr || !info->IsNativeClass() || info->ParentClasses.GetLength() != 0) return false;
  if (arguments.GetLength() != 1) return false;
  const BVSTypeInfo* argument = arguments.GetAt(0);
  BVSObject* type = argument != nullptr ? argument->TypeObject : nullptr;
  if (type == nullptr) return false;
  // A typed reference (a variable) is scored by its target, apart from its own kind: it keys
  // as its target, marked.
  bool throughReference = false;
  if (type->GetKind() == BVSKind::kReference) {
    type = static_cast<BVSReference*>(type)->GetTarget();
    if (type == nullptr || type->GetKind() == BVSKind::kReference) return false;
    throughReference = true;
  }
  key.info = info;
  key.members = info->MemberFunctions.GetLength();
  key.flags = argument->Flags;
  key.kind = type->GetKind() | (throughReference ? kOperatorKeyThroughReference : 0);
  key.mask = 0;
  key.value = 0;
  const bool constant = (argument->Flags & BVSTypeInfo::kConstant) != 0;
  switch (type->GetKind()) {
    case BVSKind::kInteger: {
      const auto* integer = static_cast<const BVSInteger*>(type);
      key.mask = integer->GetMask();
      if (constant) key.value = integer->GetValue();
      return true;
    }
    case BVSKind::kReal: {
      const auto* real = static_cast<const BVSReal*>(type);
      if (constant) {
        const double value = real->GetValue();
        std::memcpy(&key.value, &value, sizeof value);
      }
      key.mask = real->GetRealKind();
      return true;
    }
    case BVSKind::kString: return !constant;  // a constant text stays out of the key
    default: return false;
  }
}

}  // namespace

struct BVSCompiler::ECompilerCaches {
  std::unordered_map<OperatorCacheKey, OperatorCacheResult, OperatorCacheKeyHash> operators;
};

void BVSCompiler::ECompilerCachesDeleter::operator()(ECompilerCaches* caches) const { delete caches; }

void BVSCompiler::ClearCompilerCaches() {
  Caches.reset();
  LocalReferences.Clear();
  PlainIntegerTypes.Clear();
  ScopedClassLastParts.clear();
  ScopedClassHoles.clear();
  ScopedClassImage = nullptr;
  ScopedClassCount = 0;
  ScopedSymbols.Clear();
  for (EValueClassLookup& lookup : ValueClassLookups) lookup = EValueClassLookup{};
}

std::int32_t BVSCompiler::FindClassOperator(EPtrObjArray<BVSClassInfo::MemberFunction>& candidates,
                                            const BVSClassInfo* info, EOperatorFamily family, std::int32_t row,
                                            const EObjArray<BVSTypeInfo>& arguments, bool naked,
                                            std::uint32_t options) {
  const auto search = [&]() -> std::int32_t {
    switch (family) {
      case EOperatorFamily::kBinary: return info->FindBinaryOperator(candidates, row, arguments, naked);
      case EOperatorFamily::kComparison: return info->FindComparisonOperator(candidates, row, arguments, naked);
      case EOperatorFamily::kAssignment:
        return info->FindAssignmentOperator(candidates, row, arguments, naked, options);
    }
    return 0;
  };
  OperatorCacheKey key{};
  if (candidates.GetLength() != 0 || !MakeOperatorCacheKey(info, arguments, key)) return search();
  key.family = static_cast<std::int32_t>(family);
  key.row = row;
  key.options = options;
  key.naked = naked;
  if (!Caches) Caches.reset(new ECompilerCaches);
  auto& operators = Caches->operators;
  const auto hit = operators.find(key);
  if (hit != operators.end()) {
    bool valid = true;
    for (const auto& [place, member] : hit->second.candidates) {
      if (place >= info->MemberFunctions.GetLength() || info->MemberFunctions.GetAt(place) != member) valid = false;
    }
    if (valid) {
      for (const auto& candidate : hit->second.candidates) candidates.Add(candidate.second);
      return hit->second.found;
    }
    operators.erase(hit);
  }
  const std::int32_t found = search();
  OperatorCacheResult remembered;
  remembered.found = found;
  for (BVSClassInfo::MemberFunction* member : candidates) {
    std::uint32_t place = 0;
    while (place < info->MemberFunctions.GetLength() && info->MemberFunctions.GetAt(place) != member) ++place;
    if (place == info->MemberFunctions.GetLength()) return found;  // not the class's own: not remembered
    remembered.candidates.emplace_back(place, member);
  }
  if (operators.size() >= kOperatorCacheLimit) operators.clear();
  operators.emplace(key, std::move(remembered));
  return found;
}

// The compiler's per-module caches, and the operator lookups it remembers.
//
// An operator lookup on a class compares each member's name and scores the argument against
// each candidate's parameter; its outcome depends on the class's members, the operator, the
// search options and what the argument is. For a native class without parents the members
// are its own list, and for an argument that is a plain Integer, Real or String (or a typed
// reference to one, as a variable is) what the scoring reads is the argument's kind, flags,
// Integer range or Real precision, for an Integer constant the width its value needs and
// whether it is zero, for a String constant its characters (an enumeration's constants are
// compared with it: the key holds their length and hash, the remembered outcome the
// characters themselves), and whether it came through a reference: those form the key. A remembered hit is used only while each candidate still sits at its
// place in the class's list.
#include <string>
#include <unordered_map>
#include <vector>

#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"
#include "script/runtime/numbers/bvs_real.h"
#include "script/runtime/references/bvs_reference.h"
#include "script/runtime/strings/bvs_string.h"

namespace {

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

// The key for the one argument, or false when the argument is not one the key describes.
bool MakeArgumentKey(const BVSClassInfo* info, const BVSTypeInfo* argument, OperatorCacheKey& key) {
  if (info == nullptr || !info->IsNativeClass() || info->ParentClasses.GetLength() != 0) return false;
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
      // The scoring reads a constant's value only as the width it needs and whether it is
      // zero: constants alike in both share their outcome.
      const auto* integer = static_cast<const BVSInteger*>(type);
      key.mask = integer->GetMask();
      if (constant) {
        const std::int64_t value = integer->GetValue();
        const std::int32_t width = BVSTypeInfo::ConstantWidth(value, static_cast<std::uint64_t>(key.mask));
        key.value = static_cast<std::int64_t>(width) << 1 | (value == 0 ? 1 : 0);
      }
      return true;
    }
    case BVSKind::kReal:
      // A Real's value is not read by the scoring, its precision is.
      key.mask = static_cast<const BVSReal*>(type)->GetRealKind();
      return true;
    case BVSKind::kString:
      if (constant) {
        const wchar_t* text = static_cast<const BVSString*>(type)->GetText();
        key.text = text != nullptr ? text : L"";
        std::uint64_t hash = 0xCBF29CE484222325ull;
        std::int64_t length = 0;
        for (const wchar_t* p = key.text; *p != 0; ++p, ++length) {
          hash = (hash ^ static_cast<std::uint32_t>(*p)) * 0x100000001B3ull;
        }
        key.mask = length;
        key.value = static_cast<std::int64_t>(hash);
      }
      return true;
    default: return false;
  }
}

// The whole key of one search: the argument's and the operator's.
bool MakeOperatorCacheKey(const BVSClassInfo* info, const BVSTypeInfo* argument,
                          BVSCompiler::EOperatorFamily family, std::int32_t row, std::uint32_t options, bool naked,
                          OperatorCacheKey& key) {
  if (!MakeArgumentKey(info, argument, key)) return false;
  key.family = static_cast<std::int32_t>(family);
  key.row = row;
  key.options = options;
  key.naked = naked;
  return true;
}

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
bool CandidatesInPlace(const OperatorCacheResult& result, const BVSClassInfo* info) {
  for (const auto& [place, member] : result.candidates) {
    if (place >= info->MemberFunctions.GetLength() || info->MemberFunctions.GetAt(place) != member) return false;
  }
  return true;
}

// The remembered outcome for the key while each of its candidates still sits at its place in
// the class's list, else null (a stale entry is dropped).
const OperatorCacheResult* RememberedOperator(OperatorCache& operators, const BVSClassInfo* info,
                                              const OperatorCacheKey& key) {
  OperatorCache::Slot& slot = operators.slots[OperatorCache::SlotOf(key)];
  const OperatorCacheResult* result = nullptr;
  if (slot.result != nullptr && slot.key == key) {
    result = slot.result;
  } else {
    const auto hit = operators.map.find(key);
    if (hit == operators.map.end()) return nullptr;
    result = &hit->second;
    slot.key = key;
    slot.result = result;
  }
  // Another text of the same length and hash: not this key's outcome (nor dropped).
  if (key.text != nullptr && result->text.compare(key.text) != 0) return nullptr;
  if (!CandidatesInPlace(*result, info)) {
    operators.map.erase(key);
    operators.EmptySlots();
    return nullptr;
  }
  return result;
}

// Keeps a search's outcome, unless a candidate is not one of the class's own members; the kept
// outcome, or null.
const OperatorCacheResult* RememberOperator(OperatorCache& operators, const BVSClassInfo* info, const OperatorCacheKey& key,
                      std::int32_t found, const EPtrObjArray<BVSClassInfo::MemberFunction>& candidates) {
  OperatorCacheResult remembered;
  if (key.text != nullptr) remembered.text = key.text;
  remembered.found = found;
  for (BVSClassInfo::MemberFunction* member : candidates) {
    std::uint32_t place = 0;
    while (place < info->MemberFunctions.GetLength() && info->MemberFunctions.GetAt(place) != member) ++place;
    if (place == info->MemberFunctions.GetLength()) return nullptr;
    remembered.candidates.emplace_back(place, member);
  }
  if (operators.map.size() >= kOperatorCacheLimit) {
    operators.map.clear();
    operators.EmptySlots();
  }
  const auto [entry, added] = operators.map.emplace(key, std::move(remembered));
  return added ? &entry->second : nullptr;
}

std::int32_t SearchClassOperator(EPtrObjArray<BVSClassInfo::MemberFunction>& candidates, const BVSClassInfo* info,
                                 BVSCompiler::EOperatorFamily family, std::int32_t row,
                                 const EObjArray<BVSTypeInfo>& arguments, bool naked, std::uint32_t options) {
  switch (family) {
    case BVSCompiler::EOperatorFamily::kBinary: return info->FindBinaryOperator(candidates, row, arguments, naked);
    case BVSCompiler::EOperatorFamily::kComparison:
      return info->FindComparisonOperator(candidates, row, arguments, naked);
    case BVSCompiler::EOperatorFamily::kAssignment:
      return info->FindAssignmentOperator(candidates, row, arguments, naked, options);
  }
  return 0;
}

}  // namespace

struct BVSCompiler::ECompilerCaches {
  OperatorCache operators;
};

void BVSCompiler::ECompilerCachesDeleter::operator()(ECompilerCaches* caches) const { delete caches; }

void BVSCompiler::ClearCompilerCaches() {
  Caches.reset();
  LiteralListTrials.clear();
  LocalReferences.Clear();
  PlainIntegerTypes.Clear();
  ScopedClassLastParts.clear();
  ScopedClassHoles.clear();
  NonTypeWords.clear();
  NonTypeWordStamp = ENonTypeWordStamp{};
  ScopedClassImage = nullptr;
  ScopedClassCount = 0;
  ScopedSymbols.Clear();
  for (EValueClassLookup& lookup : ValueClassLookups) lookup = EValueClassLookup{};
}

std::int32_t BVSCompiler::FindClassOperator(EPtrObjArray<BVSClassInfo::MemberFunction>& candidates,
                                            const BVSClassInfo* info, EOperatorFamily family, std::int32_t row,
                                            const EObjArray<BVSTypeInfo>& arguments, bool naked,
                                            std::uint32_t options) {
  OperatorCacheKey key{};
  if (candidates.GetLength() != 0 || arguments.GetLength() != 1 ||
      !MakeOperatorCacheKey(info, arguments.GetAt(0), family, row, options, naked, key)) {
    return SearchClassOperator(candidates, info, family, row, arguments, naked, options);
  }
  if (!Caches) Caches.reset(new ECompilerCaches);
  if (const OperatorCacheResult* hit = RememberedOperator(Caches->operators, info, key)) {
    for (const auto& candidate : hit->candidates) candidates.Add(candidate.second);
    return hit->found;
  }
  const std::int32_t found = SearchClassOperator(candidates, info, family, row, arguments, naked, options);
  RememberOperator(Caches->operators, info, key, found, candidates);
  return found;
}

namespace {

// The searching part of MatchNativeOperator: the remembered outcome of the whole key, else the
// search, remembered; a packed key, when there is one, then leads to the outcome.
[[gnu::noinline]] bool SearchNativeOperator(BVSCompiler::EOperatorMatch& match, OperatorCache& operators,
                                            const BVSClassInfo* info, BVSCompiler::EOperatorFamily family,
                                            std::int32_t row, const BVSTypeInfo& argument, bool naked,
                                            std::uint32_t options, const PackedOperatorKey* packed) {
  OperatorCacheKey key{};
  if (!MakeOperatorCacheKey(info, &argument, family, row, options, naked, key)) return false;
  const OperatorCacheResult* outcome = RememberedOperator(operators, info, key);
  if (outcome != nullptr) {
    match.found = outcome->found;
    match.count = static_cast<std::uint32_t>(outcome->candidates.size());
    match.first = outcome->candidates.empty() ? nullptr : outcome->candidates.front().second;
  } else {
    // The search FindClassOperator makes: an empty list and the argument alone.
    EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
    EObjArray<BVSTypeInfo> arguments;
    const BVSExpressions::BorrowedOperandArgument borrowed(arguments, argument);
    match.found = SearchClassOperator(candidates, info, family, row, arguments, naked, options);
    match.count = candidates.GetLength();
    match.first = candidates.GetAt(0);
    outcome = RememberOperator(operators, info, key, match.found, candidates);
  }
  if (packed != nullptr && outcome != nullptr) {
    OperatorCache::PackedSlot(&pair)[2] = operators.packed[OperatorCache::PackedPairOf(*packed)];
    pair[1] = pair[0];
    pair[0].key = *packed;
    pair[0].result = outcome;
    pair[0].match = match;
  }
  return true;
}

}  // namespace

bool BVSCompiler::MatchNativeOperator(EOperatorMatch& match, const BVSClassInfo* info, EOperatorFamily family,
                                      std::int32_t row, const BVSTypeInfo& argument, bool naked,
                                      std::uint32_t options) {
  if (!Caches) Caches.reset(new ECompilerCaches);
  OperatorCache& operators = Caches->operators;
  PackedOperatorKey packed;
  if (!PackOperatorKey(info, argument, family, row, options, naked, packed)) {
    return SearchNativeOperator(match, operators, info, family, row, argument, naked, options, nullptr);
  }
  OperatorCache::PackedSlot(&pair)[2] = operators.packed[OperatorCache::PackedPairOf(packed)];
  for (const OperatorCache::PackedSlot& slot : pair) {
    if (slot.result != nullptr && slot.key == packed && CandidatesInPlace(*slot.result, info)) {
      match = slot.match;
      return true;
    }
  }
  return SearchNativeOperator(match, operators, info, family, row, argument, naked, options, &packed);
}

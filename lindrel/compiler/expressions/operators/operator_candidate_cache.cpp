// The compiler's per-module caches, and the searches behind the operator lookups it
// remembers (remembered_operators.h).
#include "lindrel/compiler/expressions/operators/remembered_operators.h"

#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/strings/bvs_string.h"

using namespace BVSRememberedOperators;

namespace {

// The key for the one argument, or false when the argument is not one the key describes.
bool MakeArgumentKey(const BVSClassInfo* info, const BVSTypeInfo* argument, OperatorCacheKey& key) {
  if (info == nullptr || !info->IsNativeClass() || info->ParentClasses.GetLength() != 0) return false;
  bool throughReference = false;
  BVSObject* type = BVSRememberedCalls::KeyedArgumentType(argument, &throughReference);
  if (type == nullptr) return false;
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
    const std::int32_t place = info->MemberFunctions.IndexOf(member);
    if (place < 0) return nullptr;
    remembered.candidates.emplace_back(static_cast<std::uint32_t>(place), member);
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

void BVSCompiler::ECompilerCachesDeleter::operator()(ECompilerCaches* caches) const { delete caches; }

void BVSCompiler::ClearCompilerCaches() {
  Caches.reset();
  LiteralListTrials.clear();
  LocalReferences.Clear();
  PlainIntegerTypes.Clear();
  ScopedClassLastParts.clear();
  ScopedClassHoles.clear();
  StatementHeadWords.Clear();
  ForgetNonTypeWords();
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

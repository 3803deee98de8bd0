// The member-call lookups the compiler remembers (remembered_member_calls.h).
#include "lindrel/compiler/expressions/calls/remembered_member_calls.h"

#include <cwchar>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"

namespace BVSRememberedCalls {

namespace {

// Answers member-call lookups from a cache when the class, the call's mode, the name and the
// arguments' types match an earlier call, and otherwise runs the class's own search.
// FindMemberCallCandidates builds a key through MakeKey, which refuses calls the key can't
// describe; those go straight to the search. A hit counts only after the name's characters and
// each candidate's place have been checked, because the key carries just a hash of the name. The
// mark below is a bit OR'd into an argument's kind, so an Integer variable and an Integer value
// get different keys.
constexpr std::int32_t kThroughReference = 0x10000;
// Past this many keys the cache starts again.
constexpr std::size_t kCacheLimit = 4096;

// The key of one argument, or false when the argument is not one the key describes.
bool MakeArgumentKey(const BVSTypeInfo* argument, ArgumentKey& key) {
  bool throughReference = false;
  BVSObject* type = KeyedArgumentType(argument, &throughReference);
  if (type == nullptr) return false;
  // A constant Integer is keyed by its value too, so 7 and 8 are separate entries. Constant Reals
  // and Strings are refused because the key has no field that tells their values apart.
  const bool constant = (argument->Flags & BVSTypeInfo::kConstant) != 0;
  key.flags = argument->Flags;
  key.kind = type->GetKind() | (throughReference ? kThroughReference : 0);
  key.range = 0;
  key.value = 0;
  switch (type->GetKind()) {
    case BVSKind::kInteger: {
      const auto* integer = static_cast<const BVSInteger*>(type);
      key.range = integer->GetMask();
      if (constant) key.value = integer->GetValue();
      return true;
    }
    case BVSKind::kReal:
      if (constant) return false;
      key.range = static_cast<const BVSReal*>(type)->GetRealKind();
      return true;
    case BVSKind::kString: return !constant;
    default: return false;
  }
}

// On false the key may be half filled and must not be used. The argument limit also guards the
// fixed array that the loop below writes into.
bool MakeKey(const BVSClassInfo* info, const wchar_t* name, const EObjArray<BVSTypeInfo>& arguments,
             std::uint32_t mode, bool naked, MemberCallKey& key) {
  if (info == nullptr || name == nullptr || !info->IsNativeClass() || info->ParentClasses.GetLength() != 0 ||
      arguments.GetLength() > kMostArguments) {
    return false;
  }
  key.info = info;
  // The list's length is part of the key, so once a member is added, earlier entries for the class
  // no longer match.
  key.members = info->MemberFunctions.GetLength();
  // The lowest bit holds `naked`: mode 1 gives 3 for a naked call and 2 for another.
  key.mode = mode << 1 | (naked ? 1 : 0);
  std::uint64_t hash = 0xCBF29CE484222325ull;
  std::uint32_t length = 0;
  for (const wchar_t* p = name; *p != 0; ++p, ++length) hash = (hash ^ static_cast<std::uint32_t>(*p)) * 0x100000001B3ull;
  key.nameLength = length;
  key.nameHash = hash;
  key.count = arguments.GetLength();
  for (std::uint32_t i = 0; i < key.count; ++i) {
    if (!MakeArgumentKey(arguments.GetAt(i), key.arguments[i])) return false;
  }
  return true;
}

// Whether each candidate of the outcome still sits at its place in the class's list.
bool CandidatesInPlace(const MemberCallOutcome& outcome, const BVSClassInfo* info) {
  // The place is checked against the length before Peek, and the remembered pointer is only
  // compared, never followed. An outcome without candidates passes.
  for (const auto& [place, member] : outcome.candidates) {
    if (place >= info->MemberFunctions.GetLength() || info->MemberFunctions.Peek(place) != member) return false;
  }
  return true;
}

}  // namespace

BVSObject* KeyedArgumentType(const BVSTypeInfo* argument, bool* throughReference) {
  BVSObject* type = argument != nullptr ? argument->TypeObject : nullptr;
  *throughReference = false;
  // Anything but a reference is its own key type. A reference without a target type, or one to
  // another reference, gives null, and the call is then searched.
  if (type == nullptr || type->GetKind() != BVSKind::kReference) return type;
  type = static_cast<BVSReference*>(type)->GetTarget();
  if (type == nullptr || type->GetKind() == BVSKind::kReference) return nullptr;
  *throughReference = true;
  return type;
}

// Equal keys don't prove equal names: only length and hash are compared here, so a caller must
// still compare the characters. Counts are compared first, so the loop reads the same filled
// entries on both sides.
bool MemberCallKey::operator==(const MemberCallKey& o) const {
  if (info != o.info || members != o.members || mode != o.mode || nameLength != o.nameLength ||
      nameHash != o.nameHash || count != o.count) {
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!(arguments[i] == o.arguments[i])) return false;
  }
  return true;
}

std::size_t MemberCallKeyHash::operator()(const MemberCallKey& k) const {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.info) ^ k.nameHash;
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); };
  // Two 32-bit fields share one word. Below, the kind is cast to unsigned first, since a negative
  // one would otherwise spread its sign over the flags in the upper half.
  mix(static_cast<std::uint64_t>(k.members) << 32 | k.mode);
  mix(static_cast<std::uint64_t>(k.nameLength) << 32 | k.count);
  for (std::uint32_t i = 0; i < k.count; ++i) {
    const ArgumentKey& a = k.arguments[i];
    mix(static_cast<std::uint64_t>(a.flags) << 32 | static_cast<std::uint32_t>(a.kind));
    mix(static_cast<std::uint64_t>(a.range));
    mix(static_cast<std::uint64_t>(a.value));
  }
  return static_cast<std::size_t>(h);
}

void FindMemberCallCandidates(MemberCallCache& cache, EPtrObjArray<BVSClassInfo::MemberFunction>& candidates,
                              const BVSClassInfo* info, const wchar_t* name, const EObjArray<BVSTypeInfo>& arguments,
                              std::uint32_t mode, bool naked) {
  MemberCallKey key;
  // A list that already holds entries is not cached: they would be stored as part of this call's
  // outcome.
  if (candidates.GetLength() != 0 || !MakeKey(info, name, arguments, mode, naked, key)) {
    info->FindMemberFunctions(candidates, name, arguments, mode, false, 0, naked);
    return;
  }
  const auto hit = cache.map.find(key);
  if (hit != cache.map.end()) {
    // Another name of the same length and hash is not this key's (nor dropped).
    if (hit->second.name.compare(name) == 0) {
      if (CandidatesInPlace(hit->second, info)) {
        for (const auto& candidate : hit->second.candidates) candidates.Add(candidate.second);
        return;
      }
      // A stale entry is dropped and the search answers this call without storing; the next call
      // with the same key stores it again.
      cache.map.erase(hit);
    }
    info->FindMemberFunctions(candidates, name, arguments, mode, false, 0, naked);
    return;
  }
  info->FindMemberFunctions(candidates, name, arguments, mode, false, 0, naked);
  MemberCallOutcome outcome;
  outcome.name = name;
  for (BVSClassInfo::MemberFunction* member : candidates) {
    const std::int32_t place = info->MemberFunctions.IndexOf(member);
    // A candidate outside the class's own list has no place to check later, so nothing is
    // remembered. The caller's list is already complete.
    if (place < 0) return;
    outcome.candidates.emplace_back(static_cast<std::uint32_t>(place), member);
  }
  // Clearing comes before the insertion, so the map never holds more than 4096 entries. An empty
  // outcome is stored as well, which makes a repeated failed lookup cheap.
  if (cache.map.size() >= kCacheLimit) cache.map.clear();
  cache.map.emplace(key, std::move(outcome));
}

}  // namespace BVSRememberedCalls

// The member-function lookups the compiler remembers for one module: a call such as
// s.GetLength( ) or s.Left( 7 ) on a built-in class scans the class's whole list of members,
// comparing names and scoring the arguments, and gets the same answer every time.
//
// Only a native class without parents is remembered: its list only grows, and each entry
// stays where it is. The key holds the class, the length of its list, the call's mode, the
// name (its length and hash; the remembered outcome keeps the characters) and each argument's
// kind, flags, through-reference mark, Integer range or Real precision and, for an Integer
// constant, its value. Calls with other arguments (text or Real constants, objects, pointers)
// are searched every time. A remembered outcome is used only while each candidate still sits
// at its place in the class's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/e_ptr_array.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace BVSRememberedCalls {

// Past this many arguments a call is searched every time.
constexpr std::uint32_t kMostArguments = 4;

// The type a remembered lookup keys an argument by, or null when it keys none: a typed
// reference (a variable) is scored by its target, apart from its own kind, so it keys as its
// target, marked through `throughReference`.
BVSObject* KeyedArgumentType(const BVSTypeInfo* argument, bool* throughReference);

struct ArgumentKey {
  std::uint32_t flags = 0;
  std::int32_t kind = 0;  // with the through-reference mark
  std::int64_t range = 0;
  std::int64_t value = 0;

  bool operator==(const ArgumentKey& o) const {
    return flags == o.flags && kind == o.kind && range == o.range && value == o.value;
  }
};

struct MemberCallKey {
  const BVSClassInfo* info = nullptr;
  std::uint32_t members = 0;
  std::uint32_t mode = 0;  // const call, naked
  std::uint32_t nameLength = 0;
  std::uint64_t nameHash = 0;
  std::uint32_t count = 0;
  ArgumentKey arguments[kMostArguments];

  bool operator==(const MemberCallKey& o) const;
};

struct MemberCallKeyHash {
  std::size_t operator()(const MemberCallKey& k) const;
};

struct MemberCallOutcome {
  std::wstring name;
  std::vector<std::pair<std::uint32_t, BVSClassInfo::MemberFunction*>> candidates;  // place in the list
};

struct MemberCallCache {
  std::unordered_map<MemberCallKey, MemberCallOutcome, MemberCallKeyHash> map;
};

// BVSClassInfo::FindMemberFunctions( candidates, name, arguments, mode, false, 0, naked ) as the
// member call asks it, answered from the cache when it can be: the candidates the search
// gives, in its order, added to the empty list.
void FindMemberCallCandidates(MemberCallCache& cache, EPtrObjArray<BVSClassInfo::MemberFunction>& candidates,
                              const BVSClassInfo* info, const wchar_t* name, const EObjArray<BVSTypeInfo>& arguments,
                              std::uint32_t mode, bool naked);

}  // namespace BVSRememberedCalls

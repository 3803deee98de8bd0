// The member-name tables of the built-in script classes, built by the runtime set-up: a
// member's index is its position in its class's list.
#pragma once

#include <cstdint>

class BVSStrTagArray;

namespace BVSRuntime {

enum class MemberTable : uint32_t {
  kSystem, kReference, kInteger, kReal, kString, kArray, kHash, kBuffer, kFile, kResource,
  kThread, kThreadEvent, kCount
};

// Members that code takes by their place in their class's list (checked against the lists
// where they are built).
inline constexpr int32_t kIntegerFormat = 1;
inline constexpr int32_t kHashIsEmpty = 1;

// The Hash's member names, in the order of its table; its functions are checked against them
// where they are listed.
inline constexpr const wchar_t *kHashMemberNames[] = {
    L"GetLength", L"IsEmpty", L"GetTagName", L"FindTagIndex", L"OrderIndex", L"Detach", L"Remove",
    L"RemoveAll", L"SetDefaultElement"};

// Whether two texts are the same, at compile time.
constexpr bool SameMemberName(const wchar_t *name, const wchar_t *expected) {
  while (*name != L'\0' && *name == *expected) {
    ++name;
    ++expected;
  }
  return *name == *expected;
}

// The table, or null outside set-up.
BVSStrTagArray *MemberNames(MemberTable table);
// The index of name in a table, or -1 (also outside set-up).
int32_t FindMember(MemberTable table, const wchar_t *name);
// ResolveMemberFunction of the built-in classes: the name's index in the class's table, or
// the class's text for a name it lacks ("定義されていないメンバ関数を呼び出しています。" unless
// the class words it otherwise).
const char *ResolveMember(MemberTable table, const wchar_t *name, int32_t *functionIndex,
                          const char *missing = "定義されていないメンバ関数を呼び出しています。");
// Number of names of a class.
uint32_t MemberCount(MemberTable table);

void BuildMemberTables();
void DeleteMemberTables();

}  // namespace BVSRuntime

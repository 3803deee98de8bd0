/*
 * Maps the script-visible member names of the built-in classes to function indexes. Fixed lists
 * give the names; BuildMemberTables turns them into searchable tables in g_tables, and
 * DeleteMemberTables removes them. FindMember and ResolveMember search those tables, so they find
 * names only between the two calls, whereas MemberCount reads the fixed lists and works at any
 * time. A name's position is its function index, so reordering a list changes which function a
 * script call reaches.
 */
#include "lindrel/runtime/setup/member_names.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <new>

#include "lindrel/runtime/source/bvs_str_tag_array.h"

namespace BVSRuntime {

namespace {

struct NameList {
  const wchar_t *const *names;
  uint32_t count;
};

// Takes the count from the array's own type, so it cannot drift from the names listed.
template <std::size_t N>
constexpr NameList List(const wchar_t *const (&names)[N]) {
  return {names, N};
}

const wchar_t *const kSystem[] = {
    L"GetSystemPerformance", L"SetSystemPerformance", L"GetCurrentTime", L"GetLocalTime",
    L"GetMemoryStatus", L"AddModule", L"OpenToAddArchiveFile", L"EnableArchiveFilePath",
    L"Sleep", L"Suspend", L"Exit", L"Trace", L"memmove"};
// The positions match the cases of BVSReference::InvokeMemberFunction, from GetType at 0 to
// Duplicate at 4; a change here needs the same change there.
const wchar_t *const kReference[] = {L"GetType", L"SetReference", L"DetachReference",
                                     L"IsIdentity", L"Duplicate"};
// Declared constexpr, unlike most of its neighbours, because a static_assert below reads an
// element at compile time.
constexpr const wchar_t *kInteger[] = {L"Char", L"Format", L"Abs", L"TestBit", L"SetBit",
                                       L"ResetBit", L"RotateLeft", L"RotateRight", L"ShiftLeft",
                                       L"ShiftRight"};
const wchar_t *const kReal[] = {L"Pi", L"Abs", L"Log", L"Power", L"Sqrt", L"Sin", L"Cos",
                                L"Tan", L"ASin", L"ACos", L"ATan", L"Round", L"Floor"};
const wchar_t *const kString[] = {
    L"GetLength", L"Char", L"SetChar", L"Left", L"Right", L"Middle", L"MakeUpper",
    L"MakeLower", L"TrimLeft", L"TrimRight", L"Compare", L"CompareNoCase", L"CompareLeft",
    L"CompareLeftNoCase", L"OffsetFilePath", L"ParseFileDrive", L"ParseFileDirectory",
    L"ParseFileName", L"ParseFileTitle", L"ParseFileExtension", L"GetCEncoded",
    L"GetCDecoded", L"GetXMLEncoded", L"GetXMLDecoded", L"Find", L"Replace", L"Separate",
    L"Calculate", L"Execute", L"IsMatchUsage", L"GetIndex", L"SeekIndex", L"SeekNext",
    L"NextChar", L"NextInteger", L"NextRealNumber", L"NextNeedChar", L"NextString",
    L"NextToken", L"NextEnclosedString", L"NextMatchUsage", L"Call"};
const wchar_t *const kArray[] = {L"GetLength", L"IsEmpty", L"Find", L"Swap", L"Push",
                                 L"Pop", L"Insert", L"Remove", L"Detach", L"Merge"};
// A reference, not a pointer, so the array bound survives and List can still deduce the nine
// names.
constexpr const auto &kHash = kHashMemberNames;
const wchar_t *const kBuffer[] = {L"CreateBuffer", L"FreeBuffer", L"ResizeBuffer"};
const wchar_t *const kFile[] = {
    L"Open", L"OpenURL", L"CreateMemoryFile", L"Close", L"OpenArchive", L"CloseArchive",
    L"OpenArchiveFile", L"CloseArchiveFile", L"GetCharacterEncoding", L"SetCharacterEncoding",
    L"IsEndOfFile", L"SetEndOfFile", L"GetCurrentDownloaded", L"GetDownloadingFileLength",
    L"IsFileDownloaded", L"IsFileDownloadFailed", L"CancelFileDownloading", L"GetLength",
    L"GetPosition", L"Seek", L"ReadText", L"WriteText", L"Read", L"Write", L"GetFileTime",
    L"LoadContextTitle", L"LoadObject", L"LoadContext", L"SaveThumbnailImage", L"SaveObject",
    L"SaveContext", L"DumpObject", L"DumpContext", L"IsExisting", L"Rename", L"FindFile",
    L"FindDirectory", L"FilterFilePath"};
const wchar_t *const kResource[] = {
    L"LoadImage", L"LoadSound", L"LoadMidi", L"SaveImage", L"Release", L"AttachSound",
    L"Play", L"PlayFrom", L"SetRewindingPortion", L"Stop", L"Pause", L"Restart", L"GetVolume",
    L"SetVolume", L"GetTotalVolume", L"SetTotalVolume", L"IsPlaying", L"GetPlayingPosition",
    L"GetInfo", L"GetImageInfo", L"GetSoundInfo", L"SetVolumeEnvelope",
    L"CancelVolumeEnvelope", L"IsPendingEnvelope", L"GetPixel", L"GetPixelRect",
    L"SetPixelRect", L"GetWaveData"};
const wchar_t *const kThread[] = {L"BeginThread", L"IsThreadRunning", L"GetThreadResult",
                                  L"SetExceptionHandler"};
const wchar_t *const kThreadEvent[] = {L"Create", L"Delete", L"Wait", L"Set", L"Reset",
                                       L"Value"};

// Indexed by MemberTable, so the order must follow that enum. The array size rejects surplus
// entries, but two swapped lists would still compile.
constexpr std::array<NameList, static_cast<std::size_t>(MemberTable::kCount)> kLists = {
    List(kSystem), List(kReference), List(kInteger), List(kReal), List(kString), List(kArray),
    List(kHash), List(kBuffer), List(kFile), List(kResource), List(kThread),
    List(kThreadEvent)};
// Adding or dropping a String member stops the build here, a prompt to bring the code that relies
// on these positions into line.
static_assert(sizeof(kString) / sizeof(kString[0]) == 42);

// The places code takes members by (member_names.h) name those members.
static_assert(SameMemberName(kInteger[kIntegerFormat], L"Format"));
static_assert(SameMemberName(kHash[kHashIsEmpty], L"IsEmpty"));

// Owns the tables. The entries are null before BuildMemberTables and after DeleteMemberTables,
// which is how lookups notice that there is nothing to search.
std::array<BVSStrTagArray *, static_cast<std::size_t>(MemberTable::kCount)> g_tables{};

}  // namespace

// The bound also covers kCount, which yields null like an unbuilt table.
BVSStrTagArray *MemberNames(MemberTable table) {
  const auto i = static_cast<std::size_t>(table);
  return i < g_tables.size() ? g_tables[i] : nullptr;
}

int32_t FindMember(MemberTable table, const wchar_t *name) {
  const BVSStrTagArray *names = MemberNames(table);
  return names != nullptr ? names->FindTag(name) : -1;
}

// On a miss *functionIndex keeps its old value, so callers must test the returned text before
// using it.
const char *ResolveMember(MemberTable table, const wchar_t *name, int32_t *functionIndex,
                          const char *missing) {
  const int32_t index = FindMember(table, name);
  if (index < 0) return missing;
  *functionIndex = index;
  return nullptr;
}

uint32_t MemberCount(MemberTable table) {
  const auto i = static_cast<std::size_t>(table);
  return i < kLists.size() ? kLists[i].count : 0;
}

// Adds the names in list order so that a tag's index equals its list position: "Format" is second
// in kInteger and gets 1, the value of kIntegerFormat. Existing pointers are overwritten, so a
// rebuild must come after DeleteMemberTables.
void BuildMemberTables() {
  for (std::size_t i = 0; i < kLists.size(); ++i) {
    auto *table = new BVSStrTagArray();
    for (uint32_t n = 0; n < kLists[i].count; ++n) table->AddTag(kLists[i].names[n]);
    g_tables[i] = table;
  }
}

// Clearing each pointer makes later lookups report a missing name, and lets this run again or
// without a build.
void DeleteMemberTables() {
  for (BVSStrTagArray *&table : g_tables) {
    delete table;
    table = nullptr;
  }
}

}  // namespace BVSRuntime

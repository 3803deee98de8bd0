// Structures saved and loaded (array body, then member names) and their readable dump.
#include <gtest/gtest.h>

#include <string>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/member_call.h"
#include "tests/lindrel/runtime/support/memory_files.h"

namespace {

using runtime_test::Bytes;

// Checks with EXPECT, since the ASSERT macros return without a value and so can't be used in a
// function that returns bytes.
Bytes Saved(BVSStructure &s, ContextDouble &context) {
  EMemoryFile file;
  file.SetBufferLength(256);
  EXPECT_EQ(s.Serialize(&file, &context), nullptr);
  return runtime_test::Contents(file);
}

TEST(StructureSaving, RoundTripKeepsMembersAndNames) {
  ContextDouble context;
  BVSStructure s(L"Rec");
  ASSERT_EQ(s.AddMember(L"n", new BVSInteger(-3)), nullptr);
  ASSERT_EQ(s.AddMember(L"", new BVSString(L"empty-named")), nullptr);
  ASSERT_EQ(s.AddMember(L"none", nullptr), nullptr);
  const Bytes bytes = Saved(s, context);

  EMemoryFile file;
  runtime_test::Fill(file, bytes);
  BVSStructure back(L"Rec");
  ASSERT_EQ(back.Deserialize(&file, &context), nullptr);
  ASSERT_EQ(back.GetCount(), 3u);
  EXPECT_EQ(back.GetMemberInteger(L"n", 0), -3);
  // FindMember gives null both for an unknown name and for a member that holds nothing, so it's
  // the count of 3 that shows "none" was loaded.
  EXPECT_EQ(back.FindMember(L"none"), nullptr);
  // An empty name comes back as a null tag, which lookups take for the empty name.
  EXPECT_EQ(back.GetNameTable().GetAt(1), nullptr);
  EXPECT_EQ(std::wstring(back.GetMemberText(L"", nullptr).GetText()), L"empty-named");
  // A loaded name can take a member again without a second entry.
  back.SetMemberInteger(L"none", 4);
  EXPECT_EQ(back.GetCount(), 3u);
  EXPECT_EQ(back.GetNameTable().GetLength(), 3u);
  EXPECT_EQ(back.GetMemberInteger(L"none", 0), 4);
}

TEST(StructureSaving, StaticStructuresWriteNoNames) {
  ContextDouble context;
  BVSClassInfo c;
  c.SetFullName(L"C");
  c.AddMemberVariable(L"a", new BVSTypeInfo(0, new BVSInteger(0)));
  BVSStructure s(&c);
  // The value goes straight into the elements because AddMember refuses a structure that has a
  // class.
  s.Elements().Add(new BVSInteger(7));
  const Bytes bytes = Saved(s, context);
  // count 1, one integer record, no prototype (255), bound 1, no names.
  ASSERT_GE(bytes.size(), 8u);
  // Only the tail is compared: the bound 1 as four bytes, low byte first, then a name count of 0.
  EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StructureSaving, CutNameTableFailsKeepingTheNamesRead) {
  ContextDouble context;
  BVSStructure s(L"Rec");
  ASSERT_EQ(s.AddMember(L"first", new BVSInteger(1)), nullptr);
  ASSERT_EQ(s.AddMember(L"second", new BVSInteger(2)), nullptr);
  Bytes bytes = Saved(s, context);
  bytes.resize(bytes.size() - 3);  // inside the second name
  EMemoryFile file;
  runtime_test::Fill(file, bytes);
  BVSStructure back(L"Rec");
  EXPECT_STREQ(back.Deserialize(&file, &context), "オブジェクトの読み込みに失敗しました。");
  // The elements come before the names, so the cut costs only the second name. "first" was read
  // whole and still leads to its value.
  EXPECT_EQ(back.GetNameTable().GetLength(), 1u);
  EXPECT_EQ(back.GetMemberInteger(L"first", 0), 1);

  // An element count beyond the bytes is refused before anything is made.
  Bytes huge = {0xFF, 0xFF, 0xFF, 0x0F, 4};
  // Read low byte first, the count is 0x0FFFFFFF, or 268,435,455 elements, with a single byte
  // after it.
  runtime_test::Fill(file, huge);
  BVSStructure refused(L"Rec");
  EXPECT_NE(refused.Deserialize(&file, &context), nullptr);
  EXPECT_EQ(refused.GetCount(), 0u);
}

TEST(StructureSaving, DumpNamesEveryMember) {
  ContextDouble context;
  BVSStructure s(L"Rec");
  // The pointer is kept to build the expected text later. Once added, the integer belongs to the
  // structure and must not be deleted here.
  auto *a = new BVSInteger(5);
  ASSERT_EQ(s.AddMember(L"a", a), nullptr);
  ASSERT_EQ(s.AddMember(L"b", nullptr), nullptr);
  EStreamBuffer out;
  ASSERT_EQ(s.DumpObject(&out, 1, &context), nullptr);
  std::string text(out.GetTotal(), '\0');
  out.Read(text.data(), static_cast<uint32_t>(text.size()));
  // Level 1 puts the member lines two tabs in, one deeper than the level passed, while the count
  // line gets no indent. A member without a value still shows its index and name.
  const std::string expected = "要素数 = 2\r\n\t\t[0] \"a\" : Integer : " + DumpText(*a, context) +
                               "\r\n\t\t[1] \"b\" : <nothing>";
  EXPECT_EQ(text, expected);
}

TEST(StructureSaving, DeepNestingStopsTheDump) {
  ContextDouble context;
  BVSStructure root(L"N");
  BVSStructure *inner = &root;
  // Each structure is owned by the one before it, so `inner` stays valid and the chain goes away
  // with `root`. The 300 levels have to stay above the depth at which the dump gives up.
  for (int i = 0; i < 300; ++i) {
    auto *next = new BVSStructure(L"N");
    ASSERT_EQ(inner->AddMember(L"next", next), nullptr);
    inner = next;
  }
  EStreamBuffer out;
  EXPECT_STREQ(root.DumpObject(&out, 0, &context), BVSStructure::kDumpTooDeep);
}

}  // namespace

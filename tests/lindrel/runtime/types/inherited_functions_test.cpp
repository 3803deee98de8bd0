// Member functions a class inherits: read through its parents until an entry is asked for by
// pointer or one of them changes, they must answer what copying them at definition gave, and
// go on answering it whatever the parents do afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

using Entry = BVSClassInfo::MemberFunction;
constexpr std::uint32_t kPrivate = 0x200;
constexpr std::uint32_t kProtected = 0x100;

std::wstring Text(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

BVSPrototypeInfo Prototype(const wchar_t* owner, const wchar_t* name, std::uint32_t flags) {
  BVSPrototypeInfo p;
  p.Flags = flags;
  p.SetName(name);
  p.SetFullName((std::wstring(owner) + L"::" + name).c_str());
  p.AddArgument(new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt32)), L"n");
  return p;
}

// A class named `name` built from `parents` ({access, class}), with `members` members and the
// functions `functions` ({name, flags}) of its own.
using Parents = std::vector<std::pair<std::uint32_t, BVSClassInfo*>>;
using Functions = std::vector<std::pair<const wchar_t*, std::uint32_t>>;

std::unique_ptr<BVSClassInfo> MakeClass(const wchar_t* name, const Parents& parents, int members,
                                        const Functions& functions) {
  auto c = std::make_unique<BVSClassInfo>();
  c->SetName(name);
  c->SetFullName(name);
  for (const auto& [access, parent] : parents) c->AddParentClass(new BVSClassInfo::ParentClass{access, parent});
  c->BuildInheritance();
  for (int m = 0; m < members; ++m) {
    c->AddMemberVariable((std::wstring(name) + L"_m" + std::to_wstring(m)).c_str(),
                         new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt32)));
  }
  for (const auto& [function, flags] : functions) {
    EXPECT_EQ(c->DefineMemberFunction(Prototype(name, function, flags)), nullptr) << Text(c->FullName);
  }
  return c;
}

struct Expected {
  const wchar_t* name;
  const wchar_t* definer;
  std::uint32_t access;  // the flags' access bits
  std::int32_t memberBase, memberCount, functionBase;
};

void ExpectEntries(const BVSClassInfo& c, const std::vector<Expected>& expected, const char* when) {
  ASSERT_EQ(c.MemberFunctions.GetLength(), expected.size()) << when;
  for (std::uint32_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const BVSClassInfo::PlacedFunction placed = c.MemberFunctions.PlacedAt(i);
    ASSERT_NE(placed.Entry, nullptr) << when << " " << i;
    const std::string at = std::string(when) + " entry " + std::to_string(i);
    EXPECT_EQ(Text(placed.Entry->Name), e.name) << at;
    EXPECT_EQ(Text(placed.Entry->DefiningClass), e.definer) << at;
    EXPECT_EQ(placed.Flags & 0x300u, e.access) << at;
    EXPECT_EQ(placed.MemberBase, e.memberBase) << at;
    EXPECT_EQ(placed.MemberCount, e.memberCount) << at;
    EXPECT_EQ(placed.FunctionBase, e.functionBase) << at;
  }
}

}  // namespace

// Window : Protected Sprite, Public Mixin; Sprite : Public Resource. Each entry's access bits
// and placement are Window's, read through the parents and again from the copies a pointer
// request makes; the copies' casts are Window's own.
TEST(InheritedFunctions, ReadThroughParentsTheyEqualTheCopiesTheyBecome) {
  auto resource = MakeClass(L"Resource", {}, 1, {{L"Load", 0}, {L"Secret", kPrivate}});
  auto sprite = MakeClass(L"Sprite", {{0, resource.get()}}, 1, {{L"Draw", BVSPrototypeInfo::kVirtual}});
  auto mixin = MakeClass(L"Mixin", {}, 2, {{L"Mix", 0}});
  auto window = MakeClass(L"Window", {{kProtected, sprite.get()}, {0, mixin.get()}}, 0, {{L"Open", 0}});

  const std::vector<Expected> spriteEntries = {
      {L"Load", L"Resource", 0, 0, 1, 0}, {L"Secret", L"Resource", 0x300, 0, 1, 0}, {L"Draw", L"Sprite", 0, 0, -1, 0}};
  const std::vector<Expected> windowEntries = {
      {L"Load", L"Resource", kProtected, 0, 2, 0}, {L"Secret", L"Resource", 0x300, 0, 2, 0},
      {L"Draw", L"Sprite", kProtected, 0, 2, 0},   {L"Mix", L"Mixin", 0, 2, 2, 3},
      {L"Open", L"Window", 0, 0, -1, 0}};
  ExpectEntries(*sprite, spriteEntries, "sprite, shared");
  ExpectEntries(*window, windowEntries, "window, shared");
  EXPECT_FALSE(window->MemberFunctions.HoldsOwn(0));
  EXPECT_EQ(window->CountVirtualFunctions(-1), 1);

  // Asked for by pointer: the window's own copies, with the same answers.
  const Entry* draw = window->MemberFunctions.GetAt(2);
  EXPECT_TRUE(window->MemberFunctions.HoldsOwn(0));
  EXPECT_NE(draw, sprite->MemberFunctions.Peek(2));
  ExpectEntries(*window, windowEntries, "window, copied");
  for (std::uint32_t i = 0; i < window->MemberFunctions.GetLength(); ++i) {
    const Entry* e = window->MemberFunctions.GetAt(i);
    EXPECT_EQ(e->Cast, window->FindCastInfo(e->DefiningClass.GetText())) << i;
    EXPECT_EQ(e->Flags, window->MemberFunctions.PlacedAt(i).Flags) << i;
  }
  ExpectEntries(*sprite, spriteEntries, "sprite, after the window's copies");

  // A copy of the class answers the same, and is the same class.
  BVSClassInfo copy(*sprite);
  ExpectEntries(copy, spriteEntries, "copy of sprite");
  EXPECT_TRUE(copy.IsSameClass(*sprite));
}

// What a parent does after its child was defined leaves the child (and the grandchild reading
// through it) with the entry it inherited: a flag set through a handed-out entry, a function
// added later, the parent rebuilt, an override in the child, the parent ended first.
TEST(InheritedFunctions, AParentsLaterChangeLeavesWhatTheChildrenInherited) {
  struct Row {
    const char* name;
    std::function<void(std::unique_ptr<BVSClassInfo>& base, BVSClassInfo& child)> change;
    const wchar_t* childDefiner;  // who defines the child's Draw afterwards
  } rows[] = {
      {"entry changed through a pointer handed out",
       [](std::unique_ptr<BVSClassInfo>& base, BVSClassInfo&) {
         Entry* own = base->FindOwnMemberFunction(Prototype(L"Base", L"Draw", 0));
         ASSERT_NE(own, nullptr);
         own->Flags |= BVSPrototypeInfo::kInline;
         own->FunctionEntry = 0x40;  // as binding the bodies does
       },
       L"Base"},
      {"function added to the parent",
       [](std::unique_ptr<BVSClassInfo>& base, BVSClassInfo&) {
         ASSERT_EQ(base->DefineMemberFunction(Prototype(L"Base", L"Later", 0)), nullptr);
       },
       L"Base"},
      {"parent rebuilt", [](std::unique_ptr<BVSClassInfo>& base, BVSClassInfo&) { base->BuildInheritance(); }, L"Base"},
      {"parent ended first", [](std::unique_ptr<BVSClassInfo>& base, BVSClassInfo&) { base.reset(); }, L"Base"},
      {"override in the child",
       [](std::unique_ptr<BVSClassInfo>&, BVSClassInfo& child) {
         ASSERT_EQ(child.DefineMemberFunction(Prototype(L"Child", L"Draw", 0)), nullptr);
       },
       L"Child"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto base = MakeClass(L"Base", {}, 1, {{L"Draw", BVSPrototypeInfo::kVirtual}});
    auto child = MakeClass(L"Child", {{0, base.get()}}, 0, {});
    auto sibling = MakeClass(L"Sibling", {{0, base.get()}}, 0, {});
    auto grandchild = MakeClass(L"Grandchild", {{0, child.get()}}, 0, {});
    row.change(base, *child);
    for (BVSClassInfo* c : {child.get(), sibling.get(), grandchild.get()}) {
      const std::string who = c == child.get() ? "child" : c == sibling.get() ? "sibling" : "grandchild";
      ASSERT_EQ(c->MemberFunctions.GetLength(), 1u) << who;
      const BVSClassInfo::PlacedFunction placed = c->MemberFunctions.PlacedAt(0);
      EXPECT_EQ(Text(placed.Entry->Name), L"Draw") << who;
      EXPECT_EQ(placed.Flags & BVSPrototypeInfo::kInline, 0u) << who;
      EXPECT_EQ(placed.Entry->FunctionEntry, 0u) << who;
      EXPECT_NE(placed.Flags & BVSPrototypeInfo::kVirtual, 0u) << who;
      // The grandchild took what the child held when it was defined.
      const wchar_t* definer = c == child.get() ? row.childDefiner : L"Base";
      EXPECT_EQ(Text(placed.Entry->DefiningClass), definer) << who;
      EXPECT_EQ(Text(c->MemberFunctions.GetAt(0)->DefiningClass), definer) << who;
    }
    EXPECT_EQ(grandchild->MemberFunctions.GetAt(0)->Cast, grandchild->FindCastInfo(L"Base"));
    // Readers end before their parents, or after them: both leave nothing behind.
    grandchild.reset();
    child.reset();
  }
}

// An override takes the inherited entry's place among the class's own records: the class
// below reads it through the overriding class, with its own placement, and keeps it when that
// class ends first.
TEST(InheritedFunctions, AnOverrideIsReadThroughTheOverridingClass) {
  auto base = MakeClass(L"Base", {}, 1, {{L"Draw", BVSPrototypeInfo::kVirtual}, {L"Load", 0}});
  auto child = MakeClass(L"Child", {{0, base.get()}}, 1, {{L"Draw", 0}});
  auto grandchild = MakeClass(L"Grandchild", {{kProtected, child.get()}}, 0, {});
  EXPECT_TRUE(child->MemberFunctions.HoldsOwn(0));
  EXPECT_FALSE(child->MemberFunctions.HoldsOwn(1));
  EXPECT_FALSE(grandchild->MemberFunctions.HoldsOwn(0));
  const std::vector<Expected> childEntries = {{L"Draw", L"Child", 0, 0, -1, 0}, {L"Load", L"Base", 0, 0, 1, 0}};
  const std::vector<Expected> grandchildEntries = {{L"Draw", L"Child", kProtected, 0, 2, 0},
                                                   {L"Load", L"Base", kProtected, 0, 2, 0}};
  ExpectEntries(*child, childEntries, "child");
  ExpectEntries(*grandchild, grandchildEntries, "grandchild");
  EXPECT_EQ(Text(base->MemberFunctions.Peek(0)->DefiningClass), L"Base");
  EXPECT_NE(child->MemberFunctions.PlacedAt(0).Flags & BVSPrototypeInfo::kVirtual, 0u);
  // Defined again, it overrides its own override: the grandchild keeps the first.
  ASSERT_EQ(child->DefineMemberFunction(Prototype(L"Child", L"Draw", 0)), nullptr);
  ExpectEntries(*child, childEntries, "child, defined again");
  EXPECT_EQ(Text(child->MemberFunctions.Peek(0)->FullName), L"Child::Draw@1");
  EXPECT_EQ(Text(grandchild->MemberFunctions.Peek(0)->FullName), L"Child::Draw");

  child.reset();
  ExpectEntries(*grandchild, grandchildEntries, "grandchild, the child ended");
  EXPECT_EQ(grandchild->MemberFunctions.GetAt(0)->Cast, grandchild->FindCastInfo(L"Child"));
}

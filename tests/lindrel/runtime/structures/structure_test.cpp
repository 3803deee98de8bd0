// Structures: dynamic members by name, the "parent" member that answers what a dynamic
// structure cannot, static structures over class information, and duplication.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

// Returns -999 for null and for objects that aren't integers, so a failed lookup shows up as a
// wrong value instead of a crash. The kind is tested before the cast, and no test value may be
// -999.
int64_t ValueOf(BVSObject *object) {
  return object != nullptr && object->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(object)->GetValue()
                                                                      : -999;
}

TEST(Structure, DynamicMembersAndParent) {
  BVSStructure point(L"Point");
  ASSERT_EQ(point.AddMember(L"x", new BVSInteger(1)), nullptr);
  ASSERT_EQ(point.AddMember(L"y", new BVSInteger(2)), nullptr);
  ASSERT_EQ(point.AddMember(L"x", new BVSInteger(10)), nullptr);  // replaces, no new member
  EXPECT_EQ(point.GetCount(), 2u);
  EXPECT_EQ(ValueOf(point.FindMember(L"x")), 10);
  EXPECT_EQ(point.GetKind(), BVSKind::kByName);
  EXPECT_EQ(std::wstring(point.GetTypeName()), L"Point");
  int32_t index = -1;
  ASSERT_EQ(point.ResolveElementName(&index, L"y"), nullptr);
  EXPECT_EQ(index, 1);
  // Names are matched by case: "y" was found just above, "Y" is not.
  EXPECT_STREQ(point.ResolveElementName(&index, L"Y"), "未定義のメンバ変数を参照しています。");
  // Index 0 has an element, yet resolving it by number fails here, as this dynamic structure has
  // no "parent" to pass the index to.
  EXPECT_STREQ(point.ResolveElementIndex(&index, 0), "未定義のメンバ変数を参照しています。");
  EXPECT_EQ(point.GetElementAt(5), nullptr);
  EXPECT_EQ(point.GetElementAt(-1), nullptr);
  EXPECT_EQ(point.IsTypeOf(L"Point"), &point);
  EXPECT_EQ(point.IsTypeOf(L"Shape"), nullptr);
  BVSInteger dummy(0);
  // The structure refuses to replace an element this way and returns null. `dummy` lives on the
  // stack, so it must not end up among the owned elements.
  EXPECT_EQ(point.SetElementAt(0, &dummy), nullptr);
  EXPECT_EQ(ValueOf(point.GetElementAt(0)), 10);

  // What the child cannot answer goes to its "parent", past the child's own elements.
  auto *base = new BVSStructure(L"Shape");
  ASSERT_EQ(base->AddMember(L"color", new BVSInteger(7)), nullptr);
  BVSStructure child(L"Circle");
  ASSERT_EQ(child.AddMember(L"r", new BVSInteger(3)), nullptr);
  ASSERT_EQ(child.AddMember(L"parent", base), nullptr);
  ASSERT_EQ(child.ResolveElementName(&index, L"color"), nullptr);
  // The child has two elements of its own, "r" and "parent", so element 0 of the parent is seen as
  // 2 + 0 = 2.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(ValueOf(child.GetElementAt(index)), 7);
  EXPECT_EQ(child.IsTypeOf(L"Shape"), base);
  // The parent doesn't know the name either, and the error is the same as without a parent.
  EXPECT_STREQ(child.ResolveElementName(&index, L"size"), "未定義のメンバ変数を参照しています。");
}

TEST(Structure, StaticParentAnswersPastTheOwnMembers) {
  BVSClassInfo shape;
  shape.SetFullName(L"Shape");
  for (const wchar_t *name : {L"a", L"b", L"c"}) {
    shape.AddMemberVariable(name, new BVSTypeInfo(0, new BVSInteger(0)));
  }
  auto *parent = new BVSStructure(&shape);
  // The class holds the names and the elements hold the values, so both must be filled in the same
  // order: "b" is 20 because each stands at position 1.
  for (int v : {10, 20, 30}) parent->Elements().Add(new BVSInteger(v));
  BVSStructure child(L"Box");
  ASSERT_EQ(child.AddMember(L"w", new BVSInteger(1)), nullptr);
  ASSERT_EQ(child.AddMember(L"parent", parent), nullptr);
  const int32_t n = static_cast<int32_t>(child.GetCount());
  // Here n is 2, for "w" and "parent". Index 3 is past the child's own elements and becomes 3 - 2
  // = 1 in the parent, which holds 20.
  EXPECT_EQ(ValueOf(child.GetElementAt(n + 1)), 20);
  int32_t index = -1;
  ASSERT_EQ(child.ResolveElementName(&index, L"c"), nullptr);
  EXPECT_EQ(index, n + 2);
  // With a static parent a number can be resolved: 1 is taken as the parent's index and comes back
  // as n + 1 = 3.
  ASSERT_EQ(child.ResolveElementIndex(&index, 1), nullptr);
  EXPECT_EQ(index, n + 1);
  EXPECT_EQ(child.IsTypeOf(L"Shape"), parent);
  CastResult cast{};
  ASSERT_EQ(child.CastTo(&cast, L"Shape"), nullptr);
  EXPECT_EQ(cast.object, parent);
  EXPECT_EQ(cast.memberCount, -1);
  // A structure without a type name is its own type for a null or empty name.
  BVSStructure anonymous;
  EXPECT_EQ(anonymous.IsTypeOf(nullptr), &anonymous);
  EXPECT_EQ(anonymous.IsTypeOf(L""), &anonymous);
}

TEST(Structure, StaticStructuresUseTheirClass) {
  BVSClassInfo native, sprite;
  native.SetName(L"Native");
  native.SetFullName(L"Native");
  native.Flags = BVSClassInfo::kNative;
  sprite.SetName(L"Sprite");
  sprite.SetFullName(L"Sprite");
  sprite.AddMemberVariable(L"base", new BVSTypeInfo(0, new BVSInteger(0)));
  sprite.AddMemberVariable(L"x", new BVSTypeInfo(0, new BVSInteger(0)));
  // This entry carries a native class and the number 1, and the type query below answers with
  // element 1. The "Drawable" entry has no class, so the structure answers for itself.
  sprite.AddCastInfo(L"Native", new BVSClassInfo::CastInfo{1, 0, -1, 0, 0, &native, 0});
  sprite.AddCastInfo(L"Drawable", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, nullptr, 0});

  BVSStructure s(&sprite);
  EXPECT_TRUE(s.IsStatic());
  EXPECT_EQ(std::wstring(s.GetTypeName()), L"Sprite");
  // The size comes from the two variables of the class, as no element has been added yet.
  EXPECT_EQ(s.GetDeclaredSize(), 2u);
  s.Elements().Add(new BVSInteger(5));
  s.Elements().Add(new BVSInteger(6));
  auto *refused = new BVSInteger(1);
  EXPECT_STREQ(s.AddMember(L"y", refused), "静的クラスに対して動的にメンバを構築しようとしています。");
  // A refused member still belongs to the caller, so the test has to free it.
  delete refused;
  int32_t index = -1;
  ASSERT_EQ(s.ResolveElementName(&index, L"x"), nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_STREQ(s.ResolveElementName(&index, L"parent"), "未定義のメンバ変数を参照しています。");
  ASSERT_EQ(s.ResolveElementIndex(&index, 9), nullptr);  // checked by the element access
  EXPECT_EQ(index, 9);
  EXPECT_EQ(s.GetElementAt(9), nullptr);
  // A native base is its member object; another base is the structure itself.
  EXPECT_EQ(s.IsTypeOf(L"Native"), s.Elements().items[1]);
  EXPECT_EQ(s.IsTypeOf(L"Drawable"), &s);
  EXPECT_EQ(s.IsTypeOf(L"Other"), nullptr);
  // A cast to a class of the table gives that part's view of the structure itself.
  CastResult cast{};
  ASSERT_EQ(s.CastTo(&cast, L"Native"), nullptr);
  EXPECT_EQ(cast.object, &s);
  EXPECT_EQ(cast.memberCount, -1);
  // A cast to an unrelated type isn't an error: there's no message, only a null object.
  ASSERT_EQ(s.CastTo(&cast, L"Other"), nullptr);
  EXPECT_EQ(cast.object, nullptr);

  BVSTypeInfo asType(0, s.Duplicate());
  EXPECT_EQ(asType.GetInnermostClass(), &sprite);
  // Copied and wrapped in a type, the structure keeps its class but reports an unbounded size
  // instead of the 2 seen above.
  EXPECT_EQ(static_cast<BVSStructure *>(asType.TypeObject)->GetDeclaredSize(), BVSArray::kUnbounded);
}

TEST(Structure, DuplicateCopiesValuesKeepsReferencesAndOwnsNames) {
  // Declared first so that it outlives both structures, whose references point to it without
  // owning it.
  BVSInteger shared(42);
  auto *source = new BVSStructure(L"Rec");
  ASSERT_EQ(source->AddMember(L"n", new BVSInteger(1)), nullptr);
  ASSERT_EQ(source->AddMember(L"ref", new BVSReference(&shared)), nullptr);
  ASSERT_EQ(source->AddMember(L"none", nullptr), nullptr);
  source->SetTemplate(new BVSInteger(3));
  BVSObject *copy = source->Duplicate();
  ASSERT_NE(copy, nullptr);
  auto *dup = static_cast<BVSStructure *>(copy);
  delete source;  // the copy's names and values are its own
  EXPECT_EQ(std::wstring(dup->GetTypeName()), L"Rec");
  ASSERT_EQ(dup->GetCount(), 3u);
  EXPECT_EQ(ValueOf(dup->FindMember(L"n")), 1);
  // Copying a reference copies the link and not its target, so the duplicate leads to the same
  // integer.
  EXPECT_EQ(FollowReferences(dup->FindMember(L"ref")), &shared);
  EXPECT_EQ(dup->FindMember(L"none"), nullptr);
  ASSERT_NE(dup->GetTemplate(), nullptr) << "the element prototype is copied";
  EXPECT_EQ(ValueOf(dup->GetTemplate()), 3);
  int32_t index = -1;
  // The null value alone would look like a missing member. Resolving the name to index 2 shows
  // that the empty member was copied too.
  ASSERT_EQ(dup->ResolveElementName(&index, L"none"), nullptr);
  EXPECT_EQ(index, 2);
  delete copy;
  // Deleting both structures released their references but left the integer they pointed to
  // intact.
  EXPECT_EQ(shared.GetValue(), 42);
}

}  // namespace

// Snapshots of the expression state around argument trials, and class lookup.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

// The caller owns what this returns; the tests pass it straight to a list. Flags of 0 mean the
// type is not marked constant.
BVSTypeInfo* Temporary(std::int64_t v) { return new BVSTypeInfo(0, new BVSInteger(v)); }

// Every name is followed by a space, the last one too, so expected strings end in a space. The
// cast to char keeps only plain ASCII names intact.
std::string Joined(const EObjArray<EWideString>& names) {
  std::string out;
  for (std::uint32_t i = 0; i < names.GetLength(); ++i) {
    for (const wchar_t* p = names.GetAt(i)->GetText(); *p != 0; ++p) out += static_cast<char>(*p);
    out += ' ';
  }
  return out;
}

// Sets the full name alone, which is what the lookups below search the image by. The image is
// given the pointer, and nothing here deletes it.
void AddClasses(BVSExecutionImage& image, std::initializer_list<const wchar_t*> fullNames) {
  for (const wchar_t* full : fullNames) {
    auto* info = new BVSClassInfo;
    info->SetFullName(full);
    image.AddClassInfo(info);
  }
}

}  // namespace

// Taking the snapshot also starts the trial, raising TrialMode from 0 to 1. Restoring must undo
// each part: the count goes 3, 5, 3, the naked temporaries 1, 2, 1, and the trial's own list ends
// empty.
TEST(ExpressionState, RestoreGivesBackTheRegistersOfTheTrial) {
  RecordingCompiler c;
  c.TempRegisterCount = 3;
  c.NakedTemporaries.Add(Temporary(1));
  BVSCompiler::EExpressionState snapshot;
  c.TakeExpressionState(snapshot);
  EXPECT_EQ(c.TrialMode, 1u);
  c.TempRegisterCount = 5;
  c.NakedTemporaries.Add(Temporary(2));
  c.TrialTemporaries.Add(Temporary(3));
  c.RestoreExpressionState(snapshot);
  EXPECT_EQ(c.TempRegisterCount, 3);
  EXPECT_EQ(c.NakedTemporaries.GetLength(), 1u);
  EXPECT_EQ(c.TrialMode, 0u);
  EXPECT_EQ(c.TrialTemporaries.GetLength(), 0u);
}

// Restoring the inner snapshot does not shrink the list: both entries stay, the inner trial's own
// included. Only when the outer trial ends are they dropped, so a type made in an inner trial
// lasts until then.
TEST(ExpressionState, NestedTrialsKeepTheOuterTrialsTemporaries) {
  RecordingCompiler c;
  BVSCompiler::EExpressionState outer, inner;
  c.TakeExpressionState(outer);
  c.TrialTemporaries.Add(Temporary(1));
  c.TakeExpressionState(inner);
  c.TrialTemporaries.Add(Temporary(2));
  c.RestoreExpressionState(inner);
  EXPECT_EQ(c.TrialTemporaries.GetLength(), 2u);
  c.RestoreExpressionState(outer);
  EXPECT_EQ(c.TrialTemporaries.GetLength(), 0u);
}

// Assign replaces what the list held, so five old entries give way to two. The type objects are
// copied as well, not just the BVSTypeInfo around them; with a shared TypeObject the reads after
// RemoveAll would touch freed memory.
TEST(ExpressionState, AssignedListsOwnDuplicates) {
  EObjArray<BVSTypeInfo> from, to;
  // A reference type is included to show that the copy keeps its kind and does not collapse to the
  // Integer it refers to.
  from.Add(new BVSTypeInfo(0, MakeTypeReference(new BVSInteger(7))));
  from.Add(Temporary(8));
  for (int i = 0; i < 5; ++i) to.Add(Temporary(i));
  to.Assign(from);
  ASSERT_EQ(to.GetLength(), 2u);
  EXPECT_NE(to.GetAt(0)->TypeObject, from.GetAt(0)->TypeObject);
  from.RemoveAll();  // the copies live on alone
  EXPECT_EQ(to.GetAt(0)->TypeObject->GetKind(), BVSKind::kReference);
  EXPECT_EQ(static_cast<BVSInteger*>(to.GetAt(1)->TypeObject)->GetValue(), 8);
}

// Nests are searched from the last added outwards, so with Outer and then Inner open, "Box" is
// tried as "Inner::Box" before "Outer::Box" and before the bare "Box". "Plain" has no prefixed
// form and is found as written.
TEST(ClassLookup, VisiblePrefixesComeFirstThenTheNameAsWritten) {
  BVSExecutionImage image;
  AddClasses(image, {L"Box", L"Outer::Box", L"Inner::Box", L"Plain"});
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  auto* outer = new BVSCompiler::EControlNest;
  outer->ScopeName = L"Outer";
  auto* inner = new BVSCompiler::EControlNest;
  inner->ScopeName = L"Inner";
  c.ControlNests.Add(outer);
  c.ControlNests.Add(inner);
  EXPECT_EQ(c.FindClassInfo(L"Box"), image.FindClassInfo(L"Inner::Box"));
  EXPECT_EQ(c.FindClassInfo(L"Plain"), image.FindClassInfo(L"Plain"));
  EXPECT_EQ(c.FindClassInfo(L"Missing"), nullptr);
  EXPECT_EQ(c.GetScopeClass(), nullptr) << "Inner names no class";
  BVSInteger integer;
  EXPECT_EQ(c.GetObjectTypeInfo(&integer), nullptr) << "no Integer class declared";
  BVSReference reference;
  EXPECT_EQ(c.GetObjectTypeInfo(&reference), nullptr);
}

// The nests stand, from the outside in, as outside, templ, an empty one and inner. The depth
// handed back counts outwards from the innermost nest, which is 0.
TEST(ClassLookup, ClassesOfOpenNestsHideTheImagesUpToTheTemplateNest) {
  BVSExecutionImage image;
  AddClasses(image, {L"Box", L"Shelf"});
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  auto* outside = new BVSCompiler::EControlNest;
  auto* shelf = new BVSClassInfo;
  outside->LocalClasses.InsertElement(L"Shelf", shelf);
  auto* crate = new BVSClassInfo;
  outside->LocalClasses.InsertElement(L"Crate", crate);
  auto* templ = new BVSCompiler::EControlNest;
  // The walk outwards stops at this nest, so classes declared in nests beyond it are not seen and
  // the lookup goes on to the image.
  templ->Kind = 54;
  auto* inner = new BVSCompiler::EControlNest;
  auto* box = new BVSClassInfo;
  inner->LocalClasses.InsertElement(L"Box", box);
  c.ControlNests.Add(outside);
  c.ControlNests.Add(templ);
  c.ControlNests.Add(new BVSCompiler::EControlNest);
  c.ControlNests.Add(inner);
  std::int32_t depth = -1;
  EXPECT_EQ(c.FindClassInfo(L"Box", &depth), box);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(c.FindClassInfo(L"Shelf", &depth), image.FindClassInfo(L"Shelf")) << "behind the template nest";
  EXPECT_EQ(c.FindClassInfo(L"Crate"), nullptr);
  // Detach gives the nest back to the caller, hence the delete. With it gone the walk reaches the
  // outside nest: inner is 0, the empty one 1 and outside 2, and its Shelf now hides the image's.
  delete c.ControlNests.Detach(1);
  EXPECT_EQ(c.FindClassInfo(L"Shelf", &depth), shelf);
  EXPECT_EQ(depth, 2);
}

TEST(ClassLookup, AncestorWalksEndOnCycles) {
  BVSClassInfo a, b, c, d;
  a.SetFullName(L"A");
  b.SetFullName(L"B");
  c.SetFullName(L"C");
  d.SetFullName(L"D");
  a.Name = L"A";
  b.Name = L"B";
  c.Name = L"C";
  d.Name = L"D";
  // C : B, private D; B : A; A : B (a cycle through re-opened classes)
  c.ParentClasses.Add(new BVSClassInfo::ParentClass{0, &b});
  // The link with 0x200 is left out of the collected names, so D is absent below, while the 0x100
  // link from B to A is followed.
  c.ParentClasses.Add(new BVSClassInfo::ParentClass{0x200, &d});
  b.ParentClasses.Add(new BVSClassInfo::ParentClass{0x100, &a});
  a.ParentClasses.Add(new BVSClassInfo::ParentClass{0, &b});
  RecordingCompiler compiler;
  EObjArray<EWideString> names;
  compiler.CollectAncestorNames(&c, names);
  // From C the walk lists B, then B's parent A, then A's parent B, and stops there because B has
  // already been entered. The repeated name is expected; what matters is that the walk ends.
  EXPECT_EQ(Joined(names), "B A B ");
}

// A diamond: the shared base comes once through each parent, after that parent.
TEST(ClassLookup, AnAncestorReachedThroughTwoParentsIsListedTwice) {
  // The classes live on the stack and the parent records hold their bare addresses, so the lists
  // must not delete the classes they point to.
  BVSClassInfo base, left, right, derived;
  BVSClassInfo* all[] = {&base, &left, &right, &derived};
  const wchar_t* names[] = {L"Base", L"Left", L"Right", L"Derived"};
  for (int i = 0; i < 4; ++i) {
    all[i]->SetFullName(names[i]);
    all[i]->Name = names[i];
  }
  derived.ParentClasses.Add(new BVSClassInfo::ParentClass{0, &left});
  derived.ParentClasses.Add(new BVSClassInfo::ParentClass{0x100, &right});
  left.ParentClasses.Add(new BVSClassInfo::ParentClass{0, &base});
  right.ParentClasses.Add(new BVSClassInfo::ParentClass{0, &base});
  RecordingCompiler compiler;
  EObjArray<EWideString> found;
  compiler.CollectAncestorNames(&derived, found);
  EXPECT_EQ(Joined(found), "Left Base Right Base ");
}

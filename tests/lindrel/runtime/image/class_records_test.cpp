// Classes in image files: a written hierarchy reads back bound to the new image's classes and
// writes again to the same bytes; empty class slots keep their index; hostile class records
// (unknown parents, parent cycles, bad kinds, huge counts) fail the read.
#include <gtest/gtest.h>

#include "base/e_memory_file.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/image/class_info_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "support/image_writer.h"
#include "support/memory_files.h"

namespace {

using runtime_test::Bytes;
using runtime_test::Contents;
using runtime_test::Fill;
using runtime_test::ImageWriter;

// A failed write is reported by the EXPECT, but whatever bytes were produced are still returned,
// so a comparison in the caller may fail as well.
Bytes Write(BVSExecutionImage& image) {
  EMemoryFile memory;
  memory.SetBufferLength(256);
  EXPECT_EQ(image.WriteExecution(&memory), 0);
  return Contents(memory);
}

// Returns the reader's own result, 0 for success, so that tests can also expect a failure. The
// memory file ends with this call, so the image must not depend on it afterwards.
int Read(BVSExecutionImage& image, const Bytes& bytes) {
  EMemoryFile memory;
  Fill(memory, bytes);
  return image.ReadExecution(&memory);
}

// Makes a class that belongs to no image yet. AddClassInfo hands it over, after which the image's
// lookups find it by its full name.
BVSClassInfo* NewClass(const wchar_t* name, std::uint32_t flags) {
  auto* c = new BVSClassInfo;
  c->SetName(name);
  c->SetFullName(name);
  c->Flags = flags;
  return c;
}

TEST(ClassRecords, HierarchyRoundTrip) {
  BVSExecutionImage image;
  image.RegisterSymbol(L"bvs_Sleep");  // a symbol that is no class: slot 0 stays empty
  BVSClassInfo* base = NewClass(L"Base", BVSClassInfo::kNakedClass);
  image.AddClassInfo(base);
  base->BuildInheritance();
  base->AddMemberVariable(L"x", new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt32)));
  BVSPrototypeInfo draw;
  draw.Flags = BVSPrototypeInfo::kVirtual;
  draw.SetName(L"Draw");
  draw.SetFullName(L"Base::Draw");
  draw.AddArgument(new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt32)), nullptr);
  ASSERT_EQ(base->DefineMemberFunction(draw), nullptr);
  BVSPrototypeInfo destructor;
  // Defined through the same call as Draw; the loaded class is expected to list it in
  // DestructorList as well.
  destructor.SetName(L"~Base");
  destructor.SetFullName(L"Base::~Base");
  ASSERT_EQ(base->DefineMemberFunction(destructor), nullptr);
  base->EnsureVirtualSlot();
  BVSClassInfo* derived = NewClass(L"Derived", 0);
  image.AddClassInfo(derived);
  derived->AddParentClass(new BVSClassInfo::ParentClass{0x100, base});
  // The parent is added first because the casts are built from the parent list; the lookup of
  // "Base" among the casts of the loaded class depends on this relation.
  derived->BuildInheritance();
  derived->AddMemberVariable(L"name", new BVSTypeInfo(0, new BVSString(L"n")));
  // There are two classes but three slots, since a class is stored at the index of its symbol and
  // bvs_Sleep already took index 0.
  ASSERT_EQ(image.GetClasses().GetLength(), 3u);
  ASSERT_EQ(image.GetClasses().GetAt(0), nullptr);

  const Bytes written = Write(image);
  BVSExecutionImage loaded;
  ASSERT_EQ(Read(loaded, written), 0);
  ASSERT_EQ(loaded.GetClasses().GetLength(), 3u);
  EXPECT_EQ(loaded.GetClasses().GetAt(0), nullptr);
  BVSClassInfo* b = loaded.FindClassInfo(L"Base");
  BVSClassInfo* d = loaded.FindClassInfo(L"Derived");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(loaded.FindClassInfo(L"bvs_Sleep"), nullptr);
  // The two images hold different objects, so the classes are compared by content here and by
  // pointer only within the loaded image.
  EXPECT_TRUE(b->IsSameClass(*base));
  EXPECT_TRUE(d->IsSameClass(*derived));
  // The parent is stored by name and has to be bound to the loaded image's Base; a pointer to the
  // source's class would dangle once that image is gone.
  EXPECT_EQ(d->ParentClasses.GetAt(0)->Class, b);
  EXPECT_EQ(d->FindCastInfo(L"Base")->Class, b);
  EXPECT_EQ(d->FindCastInfo(L"Base")->Offset, 0);  // offsets are not stored
  EXPECT_EQ(b->MemberOffsets.GetAt(0), 8);           // the naked layout block
  EXPECT_EQ(b->InstanceSize, base->InstanceSize);
  // Draw is inherited, so the entry in Derived refers to the cast towards Base, and that must be
  // the cast record of the loaded Derived itself.
  EXPECT_EQ(d->MemberFunctions.GetAt(0)->Cast, d->FindCastInfo(L"Base"));
  EXPECT_EQ(b->DestructorList.GetLength(), 1u);
  // Writing the loaded image again shows that the read lost nothing the format stores, including
  // the empty slot and the order of the classes.
  EXPECT_EQ(Write(loaded), written);
}

// A native member is stored as a script function without a body, and a plain class's layout
// is the one its members give when read back.
TEST(ClassRecords, NativeMembersAreStoredAsBodilessScriptFunctions) {
  BVSExecutionImage image;
  BVSClassInfo* c = NewClass(L"Window", 0);
  image.AddClassInfo(c);
  c->BuildInheritance();
  c->AddMemberVariable(L"w", new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt32)));
  BVSPrototypeInfo show;
  show.SetName(L"Show");
  show.SetFullName(L"Window::Show");
  ASSERT_EQ(c->DefineMemberFunction(show), nullptr);
  // The kind and entry are set by hand to make the member native. The entry only has meaning in
  // the running process, so the loaded function is expected to have kind 1 and entry 0.
  c->MemberFunctions.GetAt(0)->Kind = 4;
  c->MemberFunctions.GetAt(0)->FunctionEntry = 0x1234;

  BVSExecutionImage loaded;
  ASSERT_EQ(Read(loaded, Write(image)), 0);
  BVSClassInfo* w = loaded.FindClassInfo(L"Window");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->MemberFunctions.GetLength(), 1u);
  EXPECT_EQ(w->MemberFunctions.GetAt(0)->Kind, 1);
  EXPECT_EQ(w->MemberFunctions.GetAt(0)->FunctionEntry, 0u);
  // The size and offsets are computed again from the members on reading, so they must agree with
  // those of the source class.
  EXPECT_EQ(w->InstanceSize, c->InstanceSize);
  EXPECT_EQ(w->MemberOffsets.GetAt(0), c->MemberOffsets.GetAt(0));
}

// A class whose cast or function words do not fit the record's 32 bits is not written.
TEST(ClassRecords, WordsPastThirtyTwoBitsAreNotWritten) {
  const struct {
    const char *name;
    // The rows hold lambdas without captures, which convert to plain function pointers.
    void (*widen)(BVSClassInfo &);
  } rows[] = {
      {"cast object index", [](BVSClassInfo &c) { c.FindCastInfo(L"Window")->ObjectIndex = std::uint64_t{1} << 32; }},
      {"function object index",
       [](BVSClassInfo &c) { c.MemberFunctions.GetAt(0)->ObjectIndex = std::uint64_t{1} << 32; }},
      {"function entry", [](BVSClassInfo &c) { c.MemberFunctions.GetAt(0)->FunctionEntry = std::uint64_t{1} << 32; }},
  };
  for (const auto &row : rows) {
    BVSExecutionImage image;
    BVSClassInfo *c = NewClass(L"Window", 0);
    image.AddClassInfo(c);
    c->BuildInheritance();
    BVSPrototypeInfo show;
    show.SetName(L"Show");
    show.SetFullName(L"Window::Show");
    ASSERT_EQ(c->DefineMemberFunction(show), nullptr);
    EMemoryFile plain;
    plain.SetBufferLength(256);
    // The same image is written once before the change, so the later failure can only come from
    // the widened word.
    EXPECT_EQ(image.WriteExecution(&plain), 0) << row.name;
    row.widen(*c);
    EMemoryFile memory;
    memory.SetBufferLength(256);
    // Each row sets 2^32, the smallest value that needs a 33rd bit. Cut to 32 bits it would be
    // stored as 0, so the writer has to refuse it rather than lose it silently.
    EXPECT_NE(image.WriteExecution(&memory), 0) << row.name;
  }
}

// One class "A" whose body is made by `body`.
Bytes OneClass(void (*body)(ImageWriter&)) {
  ImageWriter w;
  // The record starts with the class count and the list of all class names, and the bodies follow
  // in that order. Names used inside a body are looked up among these classes.
  w.Begin("classinf").U32(1).Text(u"A");
  body(w);
  w.End();
  return w.Finish();
}

TEST(ClassRecords, HostileRecordsFail) {
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"unknown parent", OneClass([](ImageWriter& w) {
         // After the flags and the two names come the parent count, here 1, and the parent's flags
         // and name. The class list holds only "A", so "Missing" cannot be bound.
         w.U32(0).Text(u"A").Text(u"A").U32(1).U32(0).Text(u"Missing").U32(0).U32(0).U32(0).U32(0);
       })},
      {"unknown cast target", OneClass([](ImageWriter& w) {
         w.U32(0).Text(u"A").Text(u"A").U32(0).U32(1).Text(u"Missing").U32(0).U32(0).U32(0).U32(0).U32(0)
             .U32(0).U32(0).U32(0);
       })},
      {"cast target listed twice", OneClass([](ImageWriter& w) {
         // The parent count is 0 and the cast count 2, with five words after each target name.
         // Both casts name "A", which does exist, so only the repetition is wrong.
         w.U32(0).Text(u"A").Text(u"A").U32(0).U32(2);
         for (int i = 0; i < 2; ++i) w.Text(u"A").U32(0).U32(0).U32(0).U32(0).U32(0);
         w.U32(0).U32(0).U32(0);
       })},
      {"own ancestor", OneClass([](ImageWriter& w) {
         // "A" is a listed class, so the name itself can be bound. The record must fail on the
         // cycle, since a walk up the parents would never reach an end.
         w.U32(0).Text(u"A").Text(u"A").U32(1).U32(0).Text(u"A").U32(0).U32(0).U32(0).U32(0);
       })},
      {"function kind 2", OneClass([](ImageWriter& w) {
         // The counts of parents, casts and member variables are 0 and the function count is 1.
         // The function's prototype, class name and kind follow.
         w.U32(0).Text(u"A").Text(u"A").U32(0).U32(0).U32(0).U32(1);
         w.U32(0).Text(u"f").Text(u"A::f").U32(0).NullValue().U32(0);  // prototype
         w.Text(u"A").U32(2);
         for (int i = 0; i < 9; ++i) w.U32(0);
         w.U32(0);
       })},
      {"a class listed twice", [] {
         ImageWriter w;
         // Both names and both bodies are complete and plain; the duplicate name is the only
         // reason to refuse the record.
         w.Begin("classinf").U32(2).Text(u"A").Text(u"A");
         for (int i = 0; i < 2; ++i) w.U32(0).Text(u"A").Text(u"A").U32(0).U32(0).U32(0).U32(0).U32(0);
         w.End();
         return w.Finish();
       }()},
      {"class count beyond the record", [] {
         ImageWriter w;
         // The count claims 1073741824 classes with only 16 bytes behind it. Memory reserved by
         // the count alone would run to gigabytes before the missing data was noticed.
         w.Begin("classinf").U32(0x40000000).Raw(Bytes(16, 0)).End();
         return w.Finish();
       }()},
      {"member type of a malformed kind", OneClass([](ImageWriter& w) {
         // One member variable "m" whose type carries the kind word 9, so the failure has to come
         // up from the value reader through the type and the class.
         w.U32(0).Text(u"A").Text(u"A").U32(0).U32(0).U32(1).Text(u"m").U32(0).U32(9).U32(0).U32(0).U32(0);
       })},
  };
  for (const Case& c : cases) {
    BVSExecutionImage image;
    // Each case reads into a fresh image, so nothing left by an earlier failure can affect the
    // result.
    EXPECT_EQ(Read(image, c.file), 1) << c.name;
  }
}

}  // namespace

namespace {

TEST(ClassRecords, ImportRebindsClassesByName) {
  BVSExecutionImage source;
  BVSClassInfo* base = NewClass(L"Base", 0);
  source.AddClassInfo(base);
  base->BuildInheritance();
  BVSClassInfo* derived = NewClass(L"Derived", 0);
  source.AddClassInfo(derived);
  derived->AddParentClass(new BVSClassInfo::ParentClass{0, base});
  derived->BuildInheritance();
  // A member whose type is a function value of class Base.
  auto* function = new BVSFunction;
  // This class pointer sits inside a member's type, not in the parent or cast lists, so the import
  // has to look into the type objects to rebind it.
  function->SetOwningClass(base);
  derived->AddMemberVariable(L"callback", new BVSTypeInfo(0, function));
  // Members whose types lead to Base through an array, a hash and a pointer.
  auto* array = new BVSArray();
  array->SetTemplate(new BVSExecutionImage::BVSClassInfoObject(L"Base", base));
  derived->AddMemberVariable(L"list", new BVSTypeInfo(0, array));
  auto* hash = new BVSHash();
  hash->SetTemplate(new BVSExecutionImage::BVSClassInfoObject(L"Base", base));
  derived->AddMemberVariable(L"table", new BVSTypeInfo(0, hash));
  derived->AddMemberVariable(
      L"link", new BVSTypeInfo(0, MakeTypePointer(new BVSExecutionImage::BVSClassInfoObject(L"Base", base), false)));

  BVSExecutionImage target;
  // Takes index 0 in the target, where the source has Base, so an index carried over from the
  // source would lead to the wrong slot.
  target.RegisterSymbol(L"first");
  // Only Derived is passed in; Base has to come along because Derived refers to it.
  const std::uint32_t index = target.ImportClassInfo(derived);
  BVSClassInfo* d = target.FindClassInfo(L"Derived");
  BVSClassInfo* b = target.FindClassInfo(L"Base");
  ASSERT_NE(d, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(target.GetClasses().GetAt(index), d);
  EXPECT_NE(b, base);
  EXPECT_EQ(d->ParentClasses.GetAt(0)->Class, b);
  EXPECT_EQ(d->FindCastInfo(L"Base")->Class, b);
  EXPECT_EQ(d->FindCastInfo(L"Derived")->Class, d);
  // The static casts here and below are unchecked and rely on the order in which the members were
  // added: callback 0, list 1, table 2, link 3. Base has no members that would shift them.
  EXPECT_EQ(static_cast<BVSFunction*>(d->MemberTypes.GetAt(0)->TypeObject)->GetOwningClass(), b);
  // Steps from a member's type object to the object it contains and returns that object's class. A
  // missing inner object gives null, which fails the comparison instead of crashing.
  const auto classOf = [&](std::uint32_t member, BVSObject* (*inner)(BVSObject*)) {
    BVSObject* element = inner(d->MemberTypes.GetAt(member)->TypeObject);
    return element != nullptr ? element->GetClassInfo() : nullptr;
  };
  EXPECT_EQ(classOf(1, [](BVSObject* o) { return static_cast<BVSArray*>(o)->GetTemplate(); }), b) << "array";
  EXPECT_EQ(classOf(2, [](BVSObject* o) { return static_cast<BVSHash*>(o)->GetTemplate(); }), b) << "hash";
  EXPECT_EQ(classOf(3, [](BVSObject* o) { return static_cast<BVSPointer*>(o)->GetTarget(); }), b) << "pointer";
  // The import has to copy the type objects before rebinding them; rebinding in place would turn
  // the source's array towards the target's Base.
  EXPECT_EQ(static_cast<BVSArray*>(derived->MemberTypes.GetAt(1)->TypeObject)->GetTemplate()->GetClassInfo(), base)
      << "the source keeps its own classes";
}

}  // namespace

// Starting an image in a context: class initial images, the working shared objects and
// globals made from their prototypes (and made anew by the next start), the primary context,
// and what a full release gives back.
#include "context/context_fixture.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/module/executable_module.h"

namespace context_test {
namespace {

class ImageStartupTest : public ContextTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadImage(LegacyAssembler().Return(1).Image()));
    image.GetGlobalPrototypes().AddElement(L"count", new BVSInteger(5));
  }
  BVSInteger *WorkingCount() {
    return dynamic_cast<BVSInteger *>(image.GetWorkingGlobals().Elements().GetAt(0));
  }
};

TEST_F(ImageStartupTest, NakedClassWithoutItsImageStopsBeforeAnyGlobal) {
  AddClass(L"Raw", BVSClassInfo::kNakedClass);
  EXPECT_STREQ(context.InitializeContext(&image, true),
               "Raw クラスの初期値情報が見つかりません。");
  EXPECT_EQ(image.GetWorkingGlobals().GetCount(), 0u);
  EXPECT_EQ(image.GetWorkingShared().GetCount(), 0u);

  ASSERT_EQ(image.AddFunction(L"Raw::<image>", 1, 0x10), nullptr);
  EXPECT_EQ(context.InitializeContext(&image, true), nullptr);
  EXPECT_EQ(image.FindClassInfo(L"Raw")->InitialImageAddress, 1u);
  context.ReleaseContext(true);
}

TEST_F(ImageStartupTest, WorkingObjectsComeFromPrototypesAndARestartMakesThemAnew) {
  BVSClassInfo *pair = AddClass(L"Pair", 0);
  pair->AddMemberVariable(L"a", new BVSTypeInfo(0, new BVSInteger(1)));
  BVSGlobal &data = image.GetDataTable();
  data.AddElement(L"record", new BVSStructure(pair));  // a structure: made after the others
  data.AddElement(L"limit", new BVSInteger(9, 0xFF));
  auto *group = new BVSGlobal();
  group->AddElement(L"inner", new BVSInteger(2));
  data.AddElement(L"group", group);

  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  BVSGlobal &shared = image.GetWorkingShared();
  ASSERT_EQ(shared.GetCount(), 3u);
  EXPECT_STREQ(shared.GetElementName(0), L"record");
  auto *record = dynamic_cast<BVSStructure *>(shared.Elements().GetAt(0));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetClassInfo(), pair);
  auto *limit = dynamic_cast<BVSInteger *>(shared.Elements().GetAt(1));
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->GetMask(), 0xFF);
  EXPECT_NE(shared.Elements().GetAt(2), group);  // a copy of the group

  ASSERT_NE(WorkingCount(), nullptr);
  EXPECT_NE(WorkingCount(), image.GetGlobalPrototypes().Elements().GetAt(0));
  WorkingCount()->SetValue(77);

  BVSContext second;
  ASSERT_EQ(second.InitializeContext(&image, true), nullptr);
  ASSERT_NE(WorkingCount(), nullptr);
  EXPECT_EQ(WorkingCount()->GetValue(), 5);
  EXPECT_EQ(image.GetWorkingShared().GetCount(), 3u);

  second.ReleaseContext(true);
  EXPECT_EQ(image.GetWorkingGlobals().GetCount(), 0u);
  EXPECT_EQ(image.GetWorkingShared().GetCount(), 0u);
  context.ReleaseContext(true);
}

TEST_F(ImageStartupTest, NativeMembersAreMadeCallsOfTheNativeSide) {
  const struct {
    const wchar_t *name;
    uint32_t classFlags, functionFlags;
    int32_t kind;
    uint64_t entry, objectIndex;
    int32_t memberBase, memberCount, functionBase;
  } rows[] = {
      // A native member of a native class takes the whole object.
      {L"NativeOfNative", BVSClassInfo::kNative, BVSPrototypeInfo::kNative, 4, 0, 0, 0, -1, 0},
      // A naked native member of a native class stays as it is.
      {L"NakedOfNative", BVSClassInfo::kNative, BVSPrototypeInfo::kNative | BVSPrototypeInfo::kNakedCall, 1, 0x40, 3, 8, 2, 5},
      // In a script class only the kind and entry change.
      {L"NativeOfScript", 0, BVSPrototypeInfo::kNative, 4, 0, 3, 8, 2, 5},
      {L"NakedNativeOfScript", 0, BVSPrototypeInfo::kNative | BVSPrototypeInfo::kNakedCall, 4, 0, 3, 8, 2, 5},
      {L"ScriptOfNative", BVSClassInfo::kNative, 0, 1, 0x40, 3, 8, 2, 5},
  };
  for (const auto &row : rows) {
    BVSClassInfo *info = AddClass(row.name, row.classFlags);
    auto *function = new BVSClassInfo::MemberFunction();
    function->Name = L"f";
    function->DefiningClass = row.name;
    function->Flags = row.functionFlags;
    function->Kind = 1;
    function->FunctionEntry = 0x40;
    function->ObjectIndex = 3;
    function->MemberBase = 8;
    function->MemberCount = 2;
    function->FunctionBase = 5;
    info->MemberFunctions.Add(function);
    info->MemberFunctionNames.AddTag(L"f");
  }
  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.classFlags << " / " << row.functionFlags);
    const BVSClassInfo::MemberFunction *f = image.FindClassInfo(row.name)->MemberFunctions.GetAt(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Kind, row.kind);
    EXPECT_EQ(f->FunctionEntry, row.entry);
    EXPECT_EQ(f->ObjectIndex, row.objectIndex);
    EXPECT_EQ(f->MemberBase, row.memberBase);
    EXPECT_EQ(f->MemberCount, row.memberCount);
    EXPECT_EQ(f->FunctionBase, row.functionBase);
  }
  context.ReleaseContext(true);
}

TEST_F(ImageStartupTest, EveryStartResetsTheGlobalDataFromTheInitialImage) {
  const uint8_t initial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(image.GetInitialGlobalData().AppendBytes(initial, 8), 0);
  ASSERT_EQ(image.GetWorkingGlobalData().AppendBytes(initial, 8), 0);
  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  image.GetWorkingGlobalData().GetData()[2] = 99;
  BVSContext second;
  ASSERT_EQ(second.InitializeContext(&image, true), nullptr);
  EXPECT_EQ(image.GetWorkingGlobalData().GetData()[2], 3);
  second.ReleaseContext(true);
  context.ReleaseContext(true);
}

// A full release lets go of every working global and of the table itself: what still pointed
// at them is detached, not left dangling.
TEST_F(ImageStartupTest, AFullReleaseDetachesWhatPointedAtTheWorkingObjects) {
  image.GetDataTable().AddElement(L"limit", new BVSInteger(9));
  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  ASSERT_NE(WorkingCount(), nullptr);
  BVSReference toGlobal(WorkingCount());
  BVSReference toShared(image.GetWorkingShared().Elements().GetAt(0));
  BVSReference toTable(&image.GetWorkingGlobals());
  ASSERT_NE(toShared.GetTarget(), nullptr);
  context.ReleaseContext(true);
  EXPECT_EQ(toGlobal.GetTarget(), nullptr);
  EXPECT_EQ(toShared.GetTarget(), nullptr);
  EXPECT_EQ(toTable.GetTarget(), nullptr);
}

TEST_F(ImageStartupTest, NakedCodeReachesTheImageAsTheFirstModule) {
  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  uint8_t code[2] = {};
  ASSERT_TRUE(image.ReadMemory(uint64_t{BVSContext::kLegacyCodeSegment} << 32, code, 2));
  EXPECT_EQ(code[0], 0x09);
  EXPECT_EQ(code[1], 0x01);
  EXPECT_FALSE(image.ReadMemory(uint64_t{BVSContext::kLegacyCodeSegment} << 32 | 1, code, 2));
  EXPECT_EQ(image.GetObject(0x04000000), &image.GetWorkingGlobalData());
  context.ReleaseContext(true);
}

TEST_F(ImageStartupTest, PrimaryContextIsTheFirstToStartTheGlobals) {
  BVSContext thread;
  ASSERT_EQ(thread.InitializeContext(&image, false), nullptr);
  EXPECT_EQ(BVSContext::PrimaryContext(), nullptr);
  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  BVSContext second;
  ASSERT_EQ(second.InitializeContext(&image, true), nullptr);
  EXPECT_EQ(BVSContext::PrimaryContext(), &context);
  second.ReleaseContext(true);
  EXPECT_EQ(BVSContext::PrimaryContext(), &context);
  context.ReleaseContext(true);
  EXPECT_EQ(BVSContext::PrimaryContext(), nullptr);
}

// An object of the machine's heap that counts its release notices.
class StartupCountedObject : public BVSMovena2::Object {
 public:
  explicit StartupCountedObject(int &released) : released_(released) {}
  void ReleaseResources(BVSMovena2::VirtualMachine *, BVSMovena2::ProcessorContext *) override {
    ++released_;
  }

 private:
  int &released_;
};

// The start empties the machine's heaps (what an earlier run left there is released) and makes
// the image header the machine's module 0, whose sizes become the machine's defaults. A context
// bound before a later start finds its naked stack gone and lets the new one be.
TEST_F(ImageStartupTest, StartEmptiesTheMachineAndMakesTheHeaderModuleZero) {
  image.GetHeader().words[4] = 0x3000;
  image.GetHeader().words[5] = 0x5000;
  int released = 0;
  auto *leftover = new StartupCountedObject(released);
  {
    BVSMovena2::HeapAccessScope access;
    ASSERT_NE(image.AddObject(leftover, 1), 0u);
  }
  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  EXPECT_EQ(released, 1);
  BVSMovena2::ExecutableModule *module = image.GetModule(0);
  ASSERT_EQ(module, &image.GetModuleHeader());
  for (uint32_t word = 0; word < 9; ++word) {
    EXPECT_EQ(module->GetHeaderWord(word), image.GetHeader().words[word]) << word;
  }
  EXPECT_EQ(image.GetDefaultStackSize(), 0x3000u);
  EXPECT_EQ(image.GetDefaultHeapBlockSize(), 0x5000u);
  EXPECT_TRUE(context.HoldsNakedStack());

  BVSContext second;
  ASSERT_EQ(second.InitializeContext(&image, true), nullptr);
  EXPECT_FALSE(context.HoldsNakedStack());
  EXPECT_TRUE(second.HoldsNakedStack());
  context.ReleaseContext(false);
  EXPECT_TRUE(second.HoldsNakedStack());
  second.ReleaseContext(true);
}

TEST_F(ImageStartupTest, ReleaseGivesTheSegmentEntryBack) {
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  const uint64_t tag = context.stackSegmentTag;
  ASSERT_NE(tag, 0u);
  EXPECT_EQ(ContextSegmentTable::Of(&image).EntryAt(static_cast<uint32_t>(tag >> 56)),
            &context.objectStack.Elements());
  context.ReleaseContext(false);
  EXPECT_EQ(context.stackSegmentTag, 0u);
  EXPECT_EQ(ContextSegmentTable::Of(&image).EntryAt(static_cast<uint32_t>(tag >> 56)), nullptr);
  BVSContext other;
  ASSERT_EQ(other.InitializeContext(&image, false), nullptr);
  EXPECT_EQ(other.stackSegmentTag, tag);  // the lowest free entry again
}

// An image's segment table goes with the image: an image made later at the same address starts
// with every entry free (and a process that makes image after image keeps no table of each).
TEST_F(ImageStartupTest, AnImageTakesItsSegmentTableAlong) {
  auto *gone = new BVSExecutionImage;
  ObjectList elements;
  ASSERT_EQ(ContextSegmentTable::Of(gone).Claim(20, &elements), 20u);
  const BVSExecutionImage *address = gone;
  delete gone;
  EXPECT_EQ(ContextSegmentTable::Of(address).EntryAt(20), nullptr);
  ContextSegmentTable::Forget(address);
}

}  // namespace
}  // namespace context_test

/*
 * Exercises a table that maps names to objects and owns them: replacing, removing or clearing an
 * entry deletes its object, as does destroying the manager. Probe objects raise a counter when
 * they are deleted, so the tests follow ownership by comparing running totals. The remaining tests
 * cover name order, typed look-ups, the cleanup of objects that nothing refers to, and creation
 * through the class registry. The fixture makes sure the system locks exist before a manager or
 * object is made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/resource/mgl_resource_manager.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::MGLResourceManager;

// An object that tells when it is deleted.
class ResourceProbeObject : public SSystem::SObject {
 public:
  explicit ResourceProbeObject(int *deletions) : deletions_(deletions) {}
  ~ResourceProbeObject() override { ++*deletions_; }

 private:
  int *deletions_;
};

// The table's names in order, as the manager keeps them.
class ResourceTableView : public MGLResourceManager {
 public:
  // Walks the table by index, so the result shows the stored order that bisection depends on.
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < resources_.GetCount(); ++i) {
      const SSystem::SString &name = resources_.GetEntryAt(i)->name;
      // An empty name may have no text at all, and a string must not be built from a null pointer,
      // so a literal stands in for it.
      names.emplace_back(name.GetText() != nullptr ? name.GetText() : u"", name.GetLength());
    }
    return names;
  }
};

class ResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locks are shared by the whole process, so they are created just when no earlier test has
    // done so.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  }
};

TEST_F(ResourceManagerTest, NamesSortByUnsignedUTF16UnitsWithPrefixesFirst) {
  ResourceTableView table;
  int deletions = 0;
  // Inserted out of order; a character above U+FFFF counts as its surrogate pair, which sorts
  // before U+FFFF.
  for (const wchar_t *name : {L"button", L"\U00010000", L"Button", L"buttons", L"\uFFFF", L"a", L"", L"A"}) {
    table.SetResource(name, new ResourceProbeObject(&deletions));
  }
  // Units are compared as unsigned 16-bit values: 'A' is 0x41 and 'a' 0x61, so capitals come
  // first. U+10000 becomes 0xD800 0xDC00, and 0xD800 is below 0xFFFF, although the character
  // itself is the higher one. Signed units would make both negative and put them before "A".
  const std::vector<std::u16string> expected = {u"",       u"A",      u"Button", u"a",
                                                u"button", u"buttons", u"\U00010000", u"\uFFFF"};
  EXPECT_EQ(table.Names(), expected);
  // Every name is found again by bisection, and a null name is the empty name.
  for (const wchar_t *name : {L"button", L"\U00010000", L"Button", L"buttons", L"\uFFFF", L"a", L"", L"A"}) {
    EXPECT_NE(table.GetResource(name), nullptr);
  }
  EXPECT_EQ(table.GetResource(nullptr), table.GetResource(L""));
  // A prefix of a stored name is no match, and the next look-up shows that case counts too.
  EXPECT_EQ(table.GetResource(L"butto"), nullptr);
  EXPECT_EQ(table.GetResource(L"Buttons"), nullptr);
  EXPECT_EQ(deletions, 0);
}

TEST_F(ResourceManagerTest, SettingReplacesAndRemovingDeletes) {
  int deletions = 0;
  // Held by pointer so that the manager can be destroyed inside the test while the counter is
  // still there to read.
  auto manager = std::make_unique<MGLResourceManager>();
  auto *first = new ResourceProbeObject(&deletions);
  auto *second = new ResourceProbeObject(&deletions);
  EXPECT_EQ(manager->SetResource(L"one", first), 0);
  // The same object again changes nothing.
  EXPECT_EQ(manager->SetResource(L"one", first), 0);
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(manager->SetResource(L"one", second), 0);
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(manager->GetResourceCount(), 1u);
  EXPECT_EQ(manager->GetResource(L"one"), second);

  // Null and empty names address one entry.
  manager->SetResource(nullptr, new ResourceProbeObject(&deletions));
  manager->SetResource(L"", new ResourceProbeObject(&deletions));
  // Total so far: `first` was replaced under "one", and the null-name object was replaced through
  // the empty name.
  EXPECT_EQ(deletions, 2);
  EXPECT_EQ(manager->GetResourceCount(), 2u);

  // Missing names and empty tables are no-ops.
  EXPECT_EQ(manager->RemoveResource(L"missing"), 0);
  EXPECT_EQ(manager->GetResourceCount(), 2u);
  EXPECT_EQ(manager->RemoveResource(L"one"), 0);
  EXPECT_EQ(deletions, 3);
  EXPECT_EQ(manager->GetResource(L"one"), nullptr);
  manager->RemoveAllResources();
  EXPECT_EQ(deletions, 4);
  manager->RemoveAllResources();
  EXPECT_EQ(manager->GetResourceCount(), 0u);

  // Destruction deletes what is left.
  manager->SetResource(L"left", new ResourceProbeObject(&deletions));
  manager.reset();
  EXPECT_EQ(deletions, 5);
}

TEST_F(ResourceManagerTest, TypedLookUpsNarrowWithoutTouchingTheEntry) {
  MGLResourceManager manager;
  auto *image = new MovenaGL::MGLImage();
  auto *player = new MovenaGL::MGLAudioPlayer();
  // The manager owns both objects from here on, which is why the test does not delete them.
  manager.SetResource(L"IDSE_BUTTON_FOCUS", player);
  manager.SetResource(L"bg", image);
  // The entry exists but holds an audio player, so the image look-up answers null and leaves the
  // entry in place, as the count at the end confirms.
  EXPECT_EQ(manager.GetImage(L"IDSE_BUTTON_FOCUS"), nullptr);
  EXPECT_EQ(manager.GetAudioPlayer(L"bg"), nullptr);
  EXPECT_EQ(manager.GetAudioPlayer(L"IDSE_BUTTON_FOCUS"), player);
  EXPECT_EQ(manager.GetImage(L"bg"), image);
  EXPECT_EQ(manager.GetImage(L"none"), nullptr);
  EXPECT_EQ(manager.GetResourceCount(), 2u);
}

TEST_F(ResourceManagerTest, CleanupKeepsReferencedObjectsAndEmptyEntries) {
  int deletions = 0;
  MGLResourceManager manager;
  auto *kept = new ResourceProbeObject(&deletions);
  manager.SetResource(L"a", new ResourceProbeObject(&deletions));
  // Entries are reached by index, so removing "a" can move "a2" into its place; a loop that then
  // stepped on would miss it.
  manager.SetResource(L"a2", new ResourceProbeObject(&deletions));  // two in a row go together
  manager.SetResource(L"b", kept);
  manager.SetResource(L"c", new ResourceProbeObject(&deletions));
  manager.SetResource(L"empty", nullptr);
  {
    // Holds a reference to "b" until the block ends. The first cleanup deletes "a", "a2" and "c";
    // the second, with the reference gone, raises the total to 4 and leaves just "empty", whose
    // null object is no reason to drop the entry.
    SSystem::SSmartReference<SSystem::SObject> holder(kept);
    manager.CleanupResource();
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(manager.GetResource(L"b"), kept);
    EXPECT_EQ(manager.GetResourceCount(), 2u);  // "b" and "empty"
  }
  // Once nothing refers to it, it goes too.
  manager.CleanupResource();
  EXPECT_EQ(deletions, 4);
  EXPECT_EQ(manager.GetResourceCount(), 1u);
}

TEST_F(ResourceManagerTest, IsCreatedByNameAndAnswersAsAProducer) {
  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::MGLResourceManager");
  ASSERT_NE(factory, nullptr);
  // The factory hands over a new object that the caller must delete, here through its BSLObject
  // base.
  std::unique_ptr<BSLObject> created(factory());
  ASSERT_NE(created, nullptr);
  EXPECT_STREQ(created->GetClassName(), "MovenaGL::MGLResourceManager");
  auto *manager = BSLCast<MGLResourceManager>(created.get());
  ASSERT_NE(manager, nullptr);
  for (const BSLClassRecord *record :
       {BSL_RUNTIME_CLASS(MGLResourceManager), BSL_RUNTIME_CLASS(MovenaGL::MGLObject),
        BSL_RUNTIME_CLASS(MovenaGL::MGLResourceProducer), BSL_RUNTIME_CLASS(SSystem::SObject),
        &BSLObject::kClassRecord}) {
    EXPECT_TRUE(created->IsKindOf(record)) << record->name;
  }
  // The producer part is its own part of the object, and looks the same table up.
  auto *producer = BSLCast<MovenaGL::MGLResourceProducer>(created.get());
  ASSERT_NE(producer, nullptr);
  // The producer base sits at another address within the object, so the pointer has to come from
  // BSLCast; reinterpreting the object's own address would point at the wrong part.
  EXPECT_NE(static_cast<void *>(producer), static_cast<void *>(created.get()));
  int deletions = 0;
  auto *object = new ResourceProbeObject(&deletions);
  manager->SetResource(L"x", object);
  EXPECT_EQ(producer->GetResource(L"x"), object);
}

}  // namespace

/*
 * Exercises a file object that passes path calls to an attached opener and reads to an attached
 * inner file, including when either is absent. The opener is held through a reference that is
 * cleared when the opener dies, while the inner file is deleted along with the object or on
 * replacement only if it was attached as owned. Counters and locally owned openers make these
 * lifetimes visible.
 */
#include "system/file/s_smart_file.h"

#include <gtest/gtest.h>

#include "file_test_support.h"
#include "recording_opener.h"
#include "system/file/s_memory_reference_file.h"

namespace {

using ruxal_test::RecordingPathOpener;

// An inner file that reports its own destruction.
class TrackedFile : public SSystem::SMemoryReferenceFile {
 public:
  // The counter belongs to the test and must outlive the file, since the destructor writes through
  // this pointer.
  explicit TrackedFile(int *deaths) : deaths_(deaths) {}
  ~TrackedFile() override { ++*deaths_; }

 private:
  int *deaths_;
};

class SmartFileTest : public ruxal_test::TempFolderTest {};

TEST_F(SmartFileTest, NeitherOpenerNorInnerFile) {
  SSystem::SSmartFile file;
  char c;
  SSystem::SString full;
  EXPECT_EQ(file.Read(&c, 1), 0u);
  EXPECT_EQ(file.Write(&c, 1), 0u);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.Seek(3, SSystem::SeekBegin), 0u);
  EXPECT_EQ(file.GetPosition(), 0u);
  EXPECT_EQ(file.SetEndOfFile(), 1);
  EXPECT_EQ(file.CreateDirectory(L"x", 0), 1);
  EXPECT_EQ(file.RemoveDirectory(L"x"), 1);
  EXPECT_EQ(file.GetFullPath(full, L"x"), 1);
  EXPECT_EQ(file.Duplicate(), nullptr);
  // Ordinary paths still open through the process's chain.
  ruxal_test::WriteFileBytes(Path("p.txt"), "plain");
  SSystem::SFileInterface *opened = file.OpenFile(WPath("p.txt").c_str(), SSystem::OpenRead);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(opened), "plain");
  delete opened;
}

TEST_F(SmartFileTest, OpenerAnswersFinallyAndItsDeathFallsBack) {
  auto *opener = new RecordingPathOpener();
  opener->opens = false;
  SSystem::SSmartFile file(opener, nullptr, false);
  ruxal_test::WriteFileBytes(Path("p.txt"), "plain");
  // The file exists and a native open would succeed, so null proves that an attached opener's
  // refusal is not retried elsewhere.
  EXPECT_EQ(file.OpenFile(WPath("p.txt").c_str(), SSystem::OpenRead), nullptr);  // final
  EXPECT_EQ(opener->calls.size(), 1u);
  delete opener;  // the reference is cleared by the dying opener
  EXPECT_EQ(file.GetOpener(), nullptr);
  SSystem::SFileInterface *opened = file.OpenFile(WPath("p.txt").c_str(), SSystem::OpenRead);
  ASSERT_NE(opened, nullptr);
  delete opened;
  // An attached object that is not an opener counts as none.
  SSystem::SObject notAnOpener;
  file.AttachOpener(&notAnOpener);
  EXPECT_EQ(file.GetOpener(), nullptr);
  EXPECT_EQ(file.CreateDirectory(L"x", 0), 1);
}

TEST_F(SmartFileTest, AttachingTheSameOpenerChangesNothing) {
  RecordingPathOpener opener;
  SSystem::SSmartFile file(&opener, nullptr, false);
  // The opener keeps a list of the references to it. An unchanged head with no successor shows
  // that attaching again added no second entry.
  SSystem::SReference *head = opener.GetReferenceHead();
  file.AttachOpener(&opener);
  EXPECT_EQ(opener.GetReferenceHead(), head);
  EXPECT_EQ(head->GetNext(), nullptr);
}

TEST_F(SmartFileTest, InnerFileOwnershipAndDuplicate) {
  int deaths = 0;
  char memory[4] = {'a', 'b', 'c', 'd'};
  auto *inner = new TrackedFile(&deaths);
  inner->AttachMemory(memory, 4);
  RecordingPathOpener opener;
  auto *file = new SSystem::SSmartFile(&opener, inner, true);
  char c;
  // Moves the position to 1, so that the copy can be seen to take it over instead of starting at
  // 0.
  ASSERT_EQ(file->Read(&c, 1), 1u);
  SSystem::SFileInterface *copy = file->Duplicate();
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<SSystem::SFileOpener *>(copy)->GetClassName(), "SSystem::SSmartFile");
  EXPECT_EQ(static_cast<SSystem::SSmartFile *>(copy)->GetOpener(), &opener);
  EXPECT_EQ(copy->GetPosition(), 1u);
  EXPECT_TRUE(copy->IsExisting(L"x"));
  EXPECT_EQ(opener.Last(), "IsExisting x");
  delete copy;
  // Attaching a new file destroys the owned one; an unowned one stays alive.
  int otherDeaths = 0;
  auto *other = new TrackedFile(&otherDeaths);
  file->AttachFile(other, false);
  // Exactly one death, although the copy was deleted before: the copy did not share the owned
  // inner file, and replacing that file destroyed it once.
  EXPECT_EQ(deaths, 1);
  file->DetachFile();
  // Detaching must leave an unowned file alone; the test deletes it next, and a second deletion
  // would be undefined behaviour.
  EXPECT_EQ(otherDeaths, 0);
  delete other;
  delete file;
}

}  // namespace

/*
 * Checks how a setup document maps file paths onto nested directory and file elements, first in
 * memory and then through the file layer. The in-memory tests call GetFileElement with its create
 * flag on or off, some on a tree built by hand, and compare element pointers and path attributes.
 * The tests that save need an opener in the global DefaultFileOpener before the first load or
 * save. Round trips write with one manager and read with a second one, which can know just what
 * reached the file.
 */
#include "system/update/mgl_setup_file_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "buffer_folder.h"
#include "file_test_support.h"
#include "system/file/s_virtual_url_opener.h"
#include "tests/support/short_write.h"

namespace {

using MovenaGL::MGLSetupFileManager;
using ruxal_test::Narrow;
using SSystem::SXMLDocument;

// A null element gives "(none)", which differs from the empty string of an element without a path,
// so a failed lookup shows as a readable mismatch instead of a crash.
std::string PathOf(const SXMLDocument *element) {
  return element != nullptr ? Narrow(element->GetAttrString(L"path", L"")) : std::string("(none)");
}

// A null parent gives null, so calls can be nested, as in Child(Child(data, 1), 0), and a missing
// level ends in a failed comparison.
SXMLDocument *Child(SXMLDocument *parent, uint32_t index) {
  return parent != nullptr ? parent->GetChildAt(index) : nullptr;
}

// Returns the new element so that calls can be nested to build a branch downwards. The parent must
// not be null.
SXMLDocument *AddTag(SXMLDocument *parent, const wchar_t *tag, const wchar_t *path) {
  SXMLDocument *child = parent->CreateElement();
  child->SetTag(tag);
  child->SetAttrString(L"path", path);
  parent->children.Add(child);
  return child;
}

TEST(SetupFileManager, AddedFilesBuildTheDirectoryTree) {
  MGLSetupFileManager manager;
  SXMLDocument *a = manager.GetFileElement(L"save/data/a.dat", true);
  ASSERT_NE(a, nullptr);
  SXMLDocument *setup = manager.GetDocument().FindElement(SXMLDocument::xmlTag, L"setup");
  ASSERT_NE(setup, nullptr);
  SXMLDocument *directory = Child(setup, 0);
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(Narrow(directory->tag), "directory");
  // With no directory to match yet, the whole part before the file name becomes one element, not
  // one for each level.
  EXPECT_EQ(PathOf(directory), "save/data");
  EXPECT_EQ(Narrow(directory->GetAttrString(L"created", L"")), "1");
  EXPECT_EQ(Child(directory, 0), a);
  EXPECT_EQ(Narrow(a->tag), "file");
  EXPECT_EQ(PathOf(a), "a.dat");

  // Another letter case and separator: the same directory, a second file beside the first.
  SXMLDocument *b = manager.GetFileElement(L"SAVE\\data\\B.DAT", true);
  EXPECT_EQ(setup->GetChildCount(), 1u);
  EXPECT_EQ(Child(directory, 1), b);
  EXPECT_EQ(PathOf(b), "B.DAT");
  // The lookup ignores letter case, while the stored path keeps the spelling it was created with.
  EXPECT_EQ(manager.GetFileElement(L"save/data/A.DAT", false), a);
  EXPECT_EQ(manager.GetFileElement(L"save/data/c.dat", false), nullptr);
  EXPECT_EQ(manager.GetFileElement(L"save/other/a.dat", false), nullptr);
}

TEST(SetupFileManager, DirectoriesMatchLevelByLevel) {
  MGLSetupFileManager manager;
  SXMLDocument *setup = manager.GetDocument().ProvideElement(SXMLDocument::xmlTag, L"setup");
  SXMLDocument *save = AddTag(setup, L"directory", L"save");
  SXMLDocument *data = AddTag(save, L"directory", L"data");
  SXMLDocument *file = AddTag(data, L"file", L"x/a.dat");
  AddTag(setup, L"file", L"top.txt");
  AddTag(setup, L"directory", L"sav");

  EXPECT_EQ(manager.GetFileElement(L"save/data/a.dat", false), file);  // only the name counts
  EXPECT_EQ(PathOf(manager.GetFileElement(L"top.txt", false)), "top.txt");
  // The directory "sav" does match here, but it has no child for the remaining "e/a.dat".
  EXPECT_EQ(manager.GetFileElement(L"sav/e/a.dat", false), nullptr);
  // "sav" is no prefix of "save/data": the character after it must be a separator. With
  // create, the rest goes below the deepest directory that matched.
  SXMLDocument *deeper = manager.GetFileElement(L"save/data/more/b.dat", true);
  ASSERT_NE(deeper, nullptr);
  EXPECT_EQ(data->GetChildCount(), 2u);
  // Just the unmatched "more" is created; "save" and "data" are reused, so "data" now holds the
  // old file at 0 and the new directory at 1.
  EXPECT_EQ(PathOf(Child(data, 1)), "more");
  EXPECT_EQ(Child(Child(data, 1), 0), deeper);

  // A shorter directory name listed first is passed over for the one that matches.
  MGLSetupFileManager ordered;
  SXMLDocument *top = ordered.GetDocument().ProvideElement(SXMLDocument::xmlTag, L"setup");
  AddTag(top, L"directory", L"sav");
  SXMLDocument *saved = AddTag(AddTag(top, L"directory", L"save"), L"file", L"a.dat");
  EXPECT_EQ(ordered.GetFileElement(L"save/a.dat", false), saved);
}

class SetupFileOnDisk : public ruxal_test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    SSystem::DefaultFileOpener.store(&SSystem::GetVirtualURLOpener());
  }
};

TEST_F(SetupFileOnDisk, SavesAndLoadsThroughTheFileLayer) {
  const std::wstring path = WPath("install/setup.xml");
  MGLSetupFileManager manager;
  // Nothing has been written yet, so the load fails and must not record the path; the same manager
  // is still used for adding and saving.
  EXPECT_NE(manager.LoadSetupFile(path.c_str()), 0);
  EXPECT_TRUE(manager.GetPath().IsNull());
  manager.GetFileElement(L"save/data/a.dat", true);
  ASSERT_EQ(manager.SaveSetupFile(path.c_str()), 0);
  const std::string command = "xmllint --noout '" + Path("install/setup.xml") + "' 2>/dev/null";
  // An outside parser checks that the output is well-formed XML, but just where xmllint is
  // installed.
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  MGLSetupFileManager again;
  ASSERT_EQ(again.LoadSetupFile(path.c_str()), 0);
  EXPECT_EQ(Narrow(again.GetPath()), Path("install/setup.xml"));
  EXPECT_NE(again.GetFileElement(L"save\\DATA\\a.dat", false), nullptr);
  // Outside every root of the host nothing is written.
  EXPECT_EQ(manager.SaveSetupFile(L"/proc/ruxal_setup.xml"), 1);
}

// A save that fails half-way through keeps the previous setup file.
TEST_F(SetupFileOnDisk, AFailedSaveKeepsThePreviousFile) {
  const std::wstring path = WPath("install/setup.xml");
  MGLSetupFileManager manager;
  manager.GetFileElement(L"save/a.dat", true);
  ASSERT_EQ(manager.SaveSetupFile(path.c_str()), 0);
  const std::string before = ruxal_test::ReadFileBytes(Path("install/setup.xml"));
  // The second file makes the document differ from the saved one; without it, a completed
  // overwrite would leave the same bytes and the last comparison would prove nothing.
  manager.GetFileElement(L"save/b.dat", true);
  {
    ruxal_test::ShortWrites cut(8);
    EXPECT_NE(manager.SaveSetupFile(path.c_str()), 0);
    // Shows that a write really was cut during the save, so the error above does not come from a
    // save that never got that far.
    EXPECT_TRUE(ruxal_test::ShortWrites::HasCut());
  }
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("install/setup.xml")), before);
}

}  // namespace

TEST(SetupFileManager, AnOpenerThatNamesNoNativeFileIsWrittenThroughItsOwnFiles) {
  ruxal_test::BufferFolder folder;
  SSystem::DefaultFileOpener.store(&folder);
  MGLSetupFileManager manager;
  manager.GetFileElement(L"save/a.dat", true);
  EXPECT_EQ(manager.SaveSetupFile(L"setup.xml"), 0);
  MGLSetupFileManager again;
  EXPECT_EQ(again.LoadSetupFile(L"setup.xml"), 0);
  EXPECT_NE(again.GetFileElement(L"save/a.dat", false), nullptr);
  // The folder is a local of this test, so the global must stop pointing at it before it is
  // destroyed. The checks above are EXPECT, not ASSERT, because a fatal failure would return
  // before this line.
  SSystem::DefaultFileOpener.store(nullptr);
}

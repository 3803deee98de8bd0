/*
 * Checks how an XML version list is turned into a selection of packages, and how the files of a
 * package are counted and summed. The fixture writes each list to a temporary file, loads it and
 * asks for the packages whose condition holds for a given version. Conditions go to a fake
 * evaluator, which a test must install with SetVersionConditionHooks before it selects. The
 * evaluator's globals record how many machines were created and whether the latest one is gone.
 */
#include "system/update/mgl_version_downloader.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "file_test_support.h"
#include "log_capture.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/update/version_condition_hooks.h"

namespace {

using MovenaGL::MGLVersionDownloader;
using ruxal_test::Narrow;
using SSystem::SXMLDocument;

// A stand-in for the Calmeth evaluator that knows "version < N" and "version >= N".
struct FakeMachine {
  int64_t version;
  std::vector<std::wstring> evaluated;
};
// Counts creations since SetUp. Destroying a machine does not lower it, so it shows how many were
// made, not how many are alive.
int g_machines = 0;
FakeMachine *g_last = nullptr;

void *CreateMachine(int64_t version) {
  ++g_machines;
  g_last = new FakeMachine{version, {}};
  return g_last;
}
// Returns 1 when the condition holds, 0 when it does not and -1 when it fits neither pattern. For
// version 2, "version < 3" gives 1 and "undefined_name" gives -1.
int32_t Evaluate(void *machine, const wchar_t *condition) {
  auto *m = static_cast<FakeMachine *>(machine);
  m->evaluated.push_back(condition);
  long long n = 0;
  // swscanf returns 1 just when the literal text matched up to the number. "version >= 2" stops at
  // the "<", converts nothing and falls through to the next pattern.
  if (std::swscanf(condition, L"version < %lld", &n) == 1) return m->version < n ? 1 : 0;
  if (std::swscanf(condition, L"version >= %lld", &n) == 1) return m->version >= n ? 1 : 0;
  return -1;  // an undefined name raises an exception
}
void DestroyMachine(void *machine) {
  auto *m = static_cast<FakeMachine *>(machine);
  // Cleared just for the newest machine, so a null g_last means that this one was destroyed, not
  // some earlier one.
  if (m == g_last) g_last = nullptr;
  delete m;
}
const MovenaGL::VersionConditionHooks kHooks = {&CreateMachine, &Evaluate, &DestroyMachine};

class VersionListTest : public ruxal_test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    SSystem::DefaultFileOpener.store(&SSystem::GetVirtualURLOpener());
    g_machines = 0;
  }
  void TearDown() override {
    // The hooks outlive a test, so they are removed here; the test without an evaluator relies on
    // finding none, whatever ran before it.
    MovenaGL::SetVersionConditionHooks(nullptr);
    TempFolderTest::TearDown();
  }
  // A failed ASSERT leaves just this helper, not the calling test, which then goes on with
  // whatever the downloader holds.
  void Load(const std::string &xml) {
    ruxal_test::WriteFileBytes(Path("versions.xml"), xml);
    ASSERT_EQ(downloader_.LoadVersionList(WPath("versions.xml").c_str()), 0);
  }
  // The null entry would be dereferenced in the loop below if SelectPackages appended to the array
  // instead of replacing its contents.
  std::vector<std::string> Selected(int64_t version) {
    SSystem::SPointerArray<SXMLDocument> packages;
    packages.Add(nullptr);  // emptied first
    const int64_t n = downloader_.SelectPackages(packages, version);
    EXPECT_EQ(n, packages.GetLength());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < packages.GetLength(); ++i) {
      names.push_back(Narrow(packages[i]->GetAttrString(L"display_name", L"")));
    }
    return names;
  }
  MGLVersionDownloader downloader_;
};

constexpr const char kList[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<versions>\n"
    "  <package condition=\"version &lt; 3\" display_name=\"old\"/>\n"
    "  <package display_name=\"no condition\"/>\n"
    "  <package condition=\"undefined_name\" display_name=\"raises\"/>\n"
    "  <other condition=\"version &lt; 99\" display_name=\"not a package\"/>\n"
    "  <package condition=\"version &gt;= 2\" display_name=\"current\"/>\n"
    "</versions>\n";

TEST_F(VersionListTest, ConditionsSelectPackagesInOrder) {
  MovenaGL::SetVersionConditionHooks(&kHooks);
  Load(kList);
  // Version 2 meets both 2 < 3 and 2 >= 2; version 3 fails the first and version 1 the second. A
  // package without a condition or with one that raises is left out, and so is the "other"
  // element, although 2 < 99 holds.
  EXPECT_EQ(Selected(2), (std::vector<std::string>{"old", "current"}));
  EXPECT_EQ(Selected(3), (std::vector<std::string>{"current"}));
  EXPECT_EQ(Selected(1), (std::vector<std::string>{"old"}));
  EXPECT_EQ(g_machines, 3);     // one machine per selection
  EXPECT_EQ(g_last, nullptr);   // and destroyed after it
}

TEST_F(VersionListTest, WithoutAnEvaluatorNothingIsSelectedAndTheLogSaysSo) {
  Load(kList);
  ruxal_test::LogCapture log;
  // With the hooks installed, version 2 would select two packages from this list.
  EXPECT_TRUE(Selected(2).empty());
  bool said = false;
  for (const std::string &line : log.Texts()) said |= line.find("cannot be evaluated") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(VersionListTest, MissingListsSelectNothing) {
  MovenaGL::SetVersionConditionHooks(&kHooks);
  EXPECT_NE(downloader_.LoadVersionList(WPath("missing.xml").c_str()), 0);
  EXPECT_TRUE(Selected(1).empty());
  // The condition would hold for version 1, but the root is "list" instead of "versions", so its
  // package is not considered.
  Load("<?xml version=\"1.0\"?>\n<list><package condition=\"version &lt; 9\"/></list>\n");
  EXPECT_TRUE(Selected(1).empty());
  // In neither case was there anything to evaluate, so no machine may have been created.
  EXPECT_EQ(g_machines, 0);
}

TEST_F(VersionListTest, PackageInfoCountsFilesAndBytes) {
  Load("<?xml version=\"1.0\"?>\n<versions>\n"
       "<package version=\"7\" display_name=\"A\" description=\"first\">\n"
       "<file size=\"1024\"/><file size=\"2048\"/><file/><note size=\"5\"/>\n</package>\n"
       "<package/>\n</versions>\n");
  SXMLDocument *versions = downloader_.GetDocument().FindElement(SXMLDocument::xmlTag, L"versions");
  ASSERT_NE(versions, nullptr);
  MGLVersionDownloader::PackageInfo info;
  EXPECT_EQ(downloader_.ReadPackageInfo(info, versions->FindElement(SXMLDocument::xmlTag, L"package")), 0);
  EXPECT_EQ(info.version, 7);
  EXPECT_EQ(Narrow(info.displayName), "A");
  EXPECT_EQ(Narrow(info.description), "first");
  // The file without a size still counts as a file but adds no bytes, and the note is ignored: 3
  // files, 1024 + 2048 = 3072 bytes.
  EXPECT_EQ(info.fileCount, 3u);
  EXPECT_EQ(info.totalSize, 3072u);
  // The same info is reused on purpose: the values of the first package must be overwritten even
  // though the second has no attributes and no files.
  EXPECT_EQ(downloader_.ReadPackageInfo(info, versions->FindElement(SXMLDocument::xmlTag, L"package", 1)), 0);
  EXPECT_EQ(info.version, 0);
  EXPECT_TRUE(info.displayName.IsNull());
  EXPECT_EQ(info.fileCount, 0u);
}

TEST_F(VersionListTest, PackageSizesAtTheEdges) {
  // INT64_MAX twice is 2^64 - 2, which still fits in 64 unsigned bits; adding 2 gives 2^64, which
  // would wrap to 0, so the total must stop at UINT64_MAX. The total is compared just for rows
  // that expect success.
  struct Row {
    const char *name;
    const char *files;
    int32_t answer;
    uint64_t total;
  } rows[] = {
      {"two of INT64_MAX and 2 saturate", "<file size=\"9223372036854775807\"/><file size=\"9223372036854775807\"/>"
                                          "<file size=\"2\"/>", 0, UINT64_MAX},
      {"INT64_MAX alone", "<file size=\"9223372036854775807\"/>", 0, 9223372036854775807u},
      {"a negative size", "<file size=\"10\"/><file size=\"-1\"/>", 1, 0},
  };
  for (const Row &row : rows) {
    Load(std::string("<?xml version=\"1.0\"?>\n<versions>\n<package>") + row.files + "</package>\n</versions>\n");
    SXMLDocument *versions = downloader_.GetDocument().FindElement(SXMLDocument::xmlTag, L"versions");
    ASSERT_NE(versions, nullptr) << row.name;
    MGLVersionDownloader::PackageInfo info;
    EXPECT_EQ(downloader_.ReadPackageInfo(info, versions->FindElement(SXMLDocument::xmlTag, L"package")), row.answer)
        << row.name;
    if (row.answer == 0) {
      EXPECT_EQ(info.totalSize, row.total) << row.name;
    }
  }
}

}  // namespace

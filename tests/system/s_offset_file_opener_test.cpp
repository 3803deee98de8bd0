/*
 * Checks how a path travels through stacked file openers: joined below a base folder, matched
 * against URL roots or handed to the native file system, and which opener is asked when several
 * could answer. Recording openers sit at the bottom of the stack and log calls as text, so a test
 * can prove both what was passed on and that nothing was. The lookup tests also set the
 * process-wide default opener and current environment, which take plain pointers to objects of the
 * test, so the order of setup and reset matters there.
 */
#include "system/file/s_offset_file_opener.h"

#include <gtest/gtest.h>

#include "file_test_support.h"
#include "recording_opener.h"
#include "system/file/s_standard_file_opener.h"
#include "system/file/s_virtual_url_opener.h"

namespace {

using ruxal_test::Narrow;
using ruxal_test::RecordingPathOpener;

TEST(OffsetFileOpener, JoinsRelativePathsBelowTheBase) {
  auto *inner = new RecordingPathOpener();
  SSystem::SOffsetFileOpener opener(L"saves", L'/', inner, true);
  // One leading separator of either kind is dropped before the join, so the base is followed by a
  // single '/'. A backslash inside the path is passed on unchanged, which is why the third
  // expected text still has one.
  for (const wchar_t *path : {L"a/b.dat", L"/a/b.dat", L"\\a\\b.dat"}) {
    SSystem::SFileInterface *file = opener.OpenFile(path, SSystem::OpenRead);
    EXPECT_NE(file, nullptr);
    delete file;
  }
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"OpenFile saves/a/b.dat", "OpenFile saves/a/b.dat",
                                                    "OpenFile saves/a\\b.dat"}));
}

TEST(OffsetFileOpener, EscapingPathsNeverReachTheInnerOpener) {
  auto *inner = new RecordingPathOpener();
  SSystem::SOffsetFileOpener opener(L"saves", L'/', inner, true);
  // These are refused from the text alone: a ".." part is enough even where it would only lead
  // back to the base, as in "a/..", and so is a colon, which could start a drive or a URL.
  // Backslashes separate parts too, so "..\\x" does not pass as a name.
  for (const wchar_t *path : {L"../x", L"a/../../x", L"a/..", L"C:x", L"assets://x", L"..\\x"}) {
    EXPECT_EQ(opener.OpenFile(path, SSystem::OpenRead), nullptr);
    EXPECT_FALSE(opener.IsExisting(path));
    EXPECT_EQ(opener.DeleteFile(path), 1);
    SSystem::FileStatus status{};
    EXPECT_EQ(opener.GetFileStatus(path, status), 1);
  }
  // The source name is fine here; a bad target alone must stop the rename.
  EXPECT_EQ(opener.RenameFile(L"ok", L"../bad"), 1);
  EXPECT_FALSE(opener.IsExisting(L""));
  EXPECT_FALSE(opener.IsExisting(nullptr));
  // Checked after the whole batch, since a refusal that had still asked the inner opener would
  // show up in this log.
  EXPECT_TRUE(inner->calls.empty());
  // Names that merely contain dots are names.
  for (const wchar_t *path : {L"./x", L"a..b", L"..."}) EXPECT_TRUE(opener.IsExisting(path));
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"IsExisting saves/./x", "IsExisting saves/a..b",
                                                    "IsExisting saves/..."}));
}

TEST(OffsetFileOpener, UrlBasesAllowColonsButNotParents) {
  auto *inner = new RecordingPathOpener();
  // The upper-case scheme shows that the base is recognised as a URL whatever its letter case.
  // Below such a base a colon is an ordinary character, while ".." is still refused.
  SSystem::SOffsetFileOpener opener(L"HTTPS://host/dir", L'/', inner, true);
  EXPECT_TRUE(opener.IsExisting(L"a:b"));
  EXPECT_FALSE(opener.IsExisting(L"../a"));
  // One call for two questions: "a:b" got through and "../a" did not.
  EXPECT_EQ(inner->calls.size(), 1u);
}

TEST(OffsetFileOpener, NoInnerOpenerGivesNeutralResults) {
  SSystem::SOffsetFileOpener opener(L"base", L'/', nullptr, false);
  SSystem::FileStatus status{};
  SSystem::SString full;
  SSystem::SStringArray names;
  // An entry is put in first so that the length check below shows the enumeration neither adds to
  // the array nor clears it.
  names.AddCopy(SSystem::SString(L"kept"));
  EXPECT_EQ(opener.OpenFile(L"x", SSystem::OpenRead), nullptr);
  EXPECT_FALSE(opener.IsExisting(L"x"));
  EXPECT_EQ(opener.GetFileStatus(L"x", status), 1);
  opener.EnumerateFiles(names, L"x");
  EXPECT_EQ(names.GetLength(), 1u);
  EXPECT_EQ(opener.CreateDirectory(L"x", 0), 1);
  EXPECT_EQ(opener.GetFullPath(full, L"x"), 1);
}

TEST(OffsetFileOpener, BasePathThroughNestedOpenersAndOwnership) {
  auto *inner = new RecordingPathOpener();
  // Ownership is chained: outer deletes middle, which deletes inner, so the test must not delete
  // either of them itself.
  auto *middle = new SSystem::SOffsetFileOpener(L"a/b", L'/', inner, true);
  SSystem::SOffsetFileOpener outer(L"c", L'/', middle, true);
  SSystem::SString base;
  SSystem::SOffsetFileOpener::GetBasePath(base, &outer);
  // The bases are joined from the innermost opener outwards: "a/b" from middle, then "c" from
  // outer.
  EXPECT_EQ(Narrow(base), "a/b/c");
  // A non-owning opener leaves its inner opener alive.
  RecordingPathOpener kept;
  { SSystem::SOffsetFileOpener borrowed(L"x", L'/', &kept, false); }
  // Had the borrowing opener deleted its inner one when the block ended, this call would use a
  // destroyed object.
  EXPECT_TRUE(kept.IsExisting(L"still alive"));
}

TEST(StandardFileOpener, FullPathIsTextOnly) {
  SSystem::SStandardFileOpener opener;
  SSystem::SString full;
  EXPECT_EQ(opener.GetFullPath(full, L"a\\b"), 0);
  // Neither folder has to exist; the backslash is simply turned into a slash.
  EXPECT_EQ(Narrow(full), "a/b");
  EXPECT_EQ(opener.GetFullPath(full, nullptr), 0);
  // A null path is a success with a null result, so callers cannot tell it from the return value
  // alone.
  EXPECT_TRUE(full.IsNull());
}

// Gives each test its own table with two recording roots. The raw pointers are kept to steer the
// openers' answers and read their logs; the fixture does not delete them.
class VirtualURLOpenerTest : public ruxal_test::TempFolderTest {
 protected:
  void SetUp() override {
    // The base class sets up first because it provides the temporary folder behind Path() and
    // WPath().
    TempFolderTest::SetUp();
    assets_ = new RecordingPathOpener();
    storage_ = new RecordingPathOpener();
    table_.AddRoot(L"assets://", assets_);
    table_.AddRoot(L"storage://", storage_);
  }
  SSystem::SVirtualURLOpener table_;
  RecordingPathOpener *assets_;
  RecordingPathOpener *storage_;
};

TEST_F(VirtualURLOpenerTest, PrefixFoldsAsciiAndSkipsSeparators) {
  // Letter case in the prefix and one extra separator after it must not matter: the three
  // spellings have to reach the root as the same remainder.
  for (const wchar_t *path : {L"Assets://img/a.png", L"assets:///img/a.png", L"ASSETS://\\img/a.png"}) {
    EXPECT_TRUE(table_.IsExisting(path));
  }
  EXPECT_EQ(assets_->calls, (std::vector<std::string>(3, "IsExisting img/a.png")));
  SSystem::SVirtualURLOpener accented;
  auto *root = new RecordingPathOpener();
  accented.AddRoot(L"\u00e9t\u00e9://", root);
  // The capital accented letters differ from the registered prefix, so no root matches and the log
  // stays empty.
  EXPECT_FALSE(accented.IsExisting(L"\u00c9T\u00c9://x"));  // only ASCII letters fold
  EXPECT_TRUE(root->calls.empty());
}

TEST_F(VirtualURLOpenerTest, RenameWithinOneRootGoesToIt) {
  EXPECT_EQ(table_.RenameFile(L"storage://a", L"storage://b"), 0);
  EXPECT_EQ(storage_->Last(), "RenameFile a b");
  // Across roots it becomes a native rename of the whole texts, which stays refused.
  EXPECT_EQ(table_.RenameFile(L"storage://a", L"assets://b"), 1);
  // Still the one call from the first rename: the root did not see the attempt that crossed over
  // to another root.
  EXPECT_EQ(storage_->calls.size(), 1u);
}

TEST_F(VirtualURLOpenerTest, FailedRootOpenIsRetriedNatively) {
  storage_->opens = false;
  EXPECT_EQ(table_.OpenFile(L"storage://x", SSystem::OpenRead), nullptr);
  EXPECT_EQ(storage_->Last(), "OpenFile x");
  // Final answers are not retried.
  storage_->result = 1;
  EXPECT_EQ(table_.DeleteFile(L"storage://x"), 1);
  // A native path under the folder works without any root.
  ruxal_test::WriteFileBytes(Path("n.txt"), "native");
  SSystem::SFileInterface *file = table_.OpenFile(WPath("n.txt").c_str(), SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "native");
  delete file;
  SSystem::SString full;
  EXPECT_EQ(table_.GetFullPath(full, L"plain"), 0);
  // No root matches "plain", so the text comes back as it is.
  EXPECT_EQ(Narrow(full), "plain");
}

// A root that says no to an existence or status question is followed by the native answer
// for the whole path, prefix included (here the prefix is itself a folder).
TEST_F(VirtualURLOpenerTest, RefusedExistenceAndStatusAreRetriedNatively) {
  ruxal_test::WriteFileBytes(Path("r/n.txt"), "native");
  // The prefix is the real folder's path, so the same text works both ways: the root sees the
  // remainder "n.txt", while the native retry of the whole path finds the file just written.
  const std::wstring prefix = WPath("r/");
  SSystem::SVirtualURLOpener folderRoot;
  auto *root = new RecordingPathOpener();
  root->exists = false;
  root->result = 1;
  folderRoot.AddRoot(prefix.c_str(), root);
  const std::wstring path = WPath("r/n.txt");
  EXPECT_TRUE(folderRoot.IsExisting(path.c_str()));
  SSystem::FileStatus status{};
  EXPECT_EQ(folderRoot.GetFileStatus(path.c_str(), status), 0);
  // The size of "native", which can only have come from the file on disk, as the root reported
  // failure.
  EXPECT_EQ(status.size, 6u);
  EXPECT_EQ(root->calls, (std::vector<std::string>{"IsExisting n.txt", "GetFileStatus n.txt"}));
}

TEST_F(VirtualURLOpenerTest, CreateOffsetOpenerOverRootOrStandardOpener) {
  // The text is split at the root's prefix: the root's opener becomes the inner opener and "saves"
  // becomes the base, so "x" reaches the root as "saves/x".
  SSystem::SOffsetFileOpener *overRoot = table_.CreateOffsetOpener(L"storage://saves", L'/');
  EXPECT_EQ(overRoot->GetInnerOpener(), storage_);
  EXPECT_EQ(Narrow(overRoot->GetOwnBasePath()), "saves");
  EXPECT_TRUE(overRoot->IsExisting(L"x"));
  EXPECT_EQ(storage_->Last(), "IsExisting saves/x");
  delete overRoot;  // borrows the root's opener
  EXPECT_TRUE(storage_->IsExisting(L"alive"));
  // With no matching root the whole text becomes the base over a standard opener.
  SSystem::SOffsetFileOpener *native = table_.CreateOffsetOpener(L"/some/dir", L'/');
  EXPECT_STREQ(native->GetInnerOpener()->GetClassName(), "SSystem::SStandardFileOpener");
  EXPECT_EQ(Narrow(native->GetOwnBasePath()), "/some/dir");
  delete native;
}

TEST_F(VirtualURLOpenerTest, FindFileOpenerKeepsUrlRootsAwayFromTheEnvironment) {
  SSystem::SVirtualURLOpener &instance = SSystem::GetVirtualURLOpener();
  auto *assets = new RecordingPathOpener();
  instance.AddRoot(L"assets://", assets);
  SSystem::DefaultFileOpener.store(&instance);
  ruxal_test::FakeEnvironment environment;
  RecordingPathOpener own;
  RecordingPathOpener mounted;
  environment.defaultOpener = &own;
  environment.openers.push_back(&mounted);
  SSystem::CurrentEnvironment.store(&environment);
  // The environment's openers would say yes to this path, so their empty logs show that a root's
  // path is recognised before they are consulted.
  EXPECT_EQ(SSystem::FindFileOpener(L"assets://a", false).get(), &instance);
  EXPECT_TRUE(own.calls.empty());
  EXPECT_TRUE(mounted.calls.empty());
  // The environment's own opener must deny the path for the search to move on to the mounted one.
  own.exists = false;
  EXPECT_EQ(SSystem::FindFileOpener(L"x", false).get(), &mounted);
  // The lookup above left an entry in the log; without clearing it the next check could not tell
  // old calls from new ones.
  mounted.calls.clear();
  assets->exists = false;
  SSystem::FindFileOpener(L"x", true);
  EXPECT_TRUE(mounted.calls.empty());  // default only: the mounts are not asked
  environment.openers.clear();
  SSystem::DefaultFileOpener.store(nullptr);
  SSystem::SString full;
  // With the mounts gone, the default unset and the environment's own opener saying no, the path
  // still comes back as plain text with success.
  EXPECT_EQ(SSystem::GetFullPath(full, L"nobody/has/this"), 0);
  EXPECT_EQ(Narrow(full), "nobody/has/this");
  // The table outlives this test, so a root left behind would take part in later lookups.
  instance.RemoveAllRoots();
}

}  // namespace

namespace {

// Which opener answers a full-path question: a URL root's path goes to the default opener even
// when the environment has a name like it; other paths go to the first environment opener that
// has them, and to the default opener, unasked, when none has.
TEST_F(VirtualURLOpenerTest, GetFullPathAsksTheOpenerThatHasThePath) {
  SSystem::SVirtualURLOpener &instance = SSystem::GetVirtualURLOpener();
  instance.AddRoot(L"assets://", new RecordingPathOpener());
  struct Row {
    const char *name;
    const wchar_t *path;
    bool ownHas, mountedHas;
    const char *answering;  // "own", "mounted" or "default"
  } rows[] = {
      {"url root", L"assets://a", true, true, "default"},
      {"environment's own", L"x", true, true, "own"},
      {"a mounted opener", L"x", false, true, "mounted"},
      {"nobody has it", L"x", false, false, "default"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RecordingPathOpener own, mounted, fallback;
    own.exists = row.ownHas;
    mounted.exists = row.mountedHas;
    // A result unlike the usual 0 and 1, so the returned value shows whether the default opener
    // gave the answer.
    fallback.result = 7;
    ruxal_test::FakeEnvironment environment;
    environment.defaultOpener = &own;
    environment.openers.push_back(&mounted);
    SSystem::CurrentEnvironment.store(&environment);
    SSystem::DefaultFileOpener.store(&fallback);
    SSystem::SString full;
    const int32_t result = SSystem::GetFullPath(full, row.path);
    // Both pointers are cleared before the checks, as they refer to objects that die at the end of
    // this loop pass.
    SSystem::CurrentEnvironment.store(nullptr);
    SSystem::DefaultFileOpener.store(nullptr);
    std::string wanted = "GetFullPath ";
    for (const wchar_t *c = row.path; *c != 0; ++c) wanted += static_cast<char>(*c);
    RecordingPathOpener *answering = std::string(row.answering) == "own"       ? &own
                                     : std::string(row.answering) == "mounted" ? &mounted
                                                                               : &fallback;
    EXPECT_EQ(answering->Last(), wanted);
    EXPECT_EQ(result, answering == &fallback ? 7 : 0);
    for (RecordingPathOpener *other : {&own, &mounted, &fallback}) {
      if (other == answering) continue;
      // rfind with position 0 can match only at the start, so this is a prefix test: the others
      // may have been asked whether they have the path, but not for the full path.
      for (const std::string &call : other->calls) EXPECT_EQ(call.rfind("GetFullPath", 0), std::string::npos) << call;
    }
    // The default opener answers without being asked whether it has the path.
    EXPECT_EQ(fallback.calls.size(), answering == &fallback ? 1u : 0u);
  }
  // A path under a URL root that the root does not have is nobody's.
  SSystem::DefaultFileOpener.store(&instance);
  auto *missing = new RecordingPathOpener();
  missing->exists = false;
  SSystem::SVirtualURLOpener &table = SSystem::GetVirtualURLOpener();
  // The root added at the top of the test goes first; otherwise it could still claim the path that
  // the new root denies.
  table.RemoveAllRoots();
  table.AddRoot(L"assets://", missing);
  ruxal_test::FakeEnvironment environment;
  RecordingPathOpener own;
  environment.defaultOpener = &own;
  SSystem::CurrentEnvironment.store(&environment);
  // The root's denial is final here. The environment's opener would have said yes, and its empty
  // log shows that the search did not fall through to it.
  EXPECT_EQ(SSystem::FindFileOpener(L"assets://nothing", false), nullptr);
  EXPECT_TRUE(own.calls.empty());
  SSystem::CurrentEnvironment.store(nullptr);
  SSystem::DefaultFileOpener.store(nullptr);
  table.RemoveAllRoots();
}

}  // namespace

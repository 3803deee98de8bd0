/*
 * Checks how an environment routes a path to its openers and how long it keeps those openers
 * alive. Recording openers log their calls, so a test can see which one was asked, with what path
 * and in what order. Mounted openers form an ordered list that is searched for relative reads,
 * while writes and rooted paths go to the default opener. The threaded tests remove or replace an
 * opener while another thread is inside it or holds a handle to it, and a flag set by the
 * destructor shows that it is freed only after that last use.
 */
#include "system/environment/s_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "file_test_support.h"
#include "system/file/s_virtual_url_opener.h"
#include "recording_opener.h"

namespace {

using ruxal_test::Narrow;
using ruxal_test::RecordingPathOpener;

class EnvironmentTest : public ruxal_test::TempFolderTest {
 protected:
  // The environment owns what it is given; keep a second pointer to look at the calls.
  RecordingPathOpener *SetOwnDefault() {
    // The returned pointer is borrowed. It dangles once the environment drops this opener, so a
    // test must not use it after replacing the default opener or resetting the environment.
    auto *opener = new RecordingPathOpener();
    environment_.SetDefaultOpener(opener);
    return opener;
  }
  // A mount with opens set to false refuses the file but still logs the question, which lets a
  // test see the search move on to the next mount. Existence starts as false so that a mount
  // answers such a question only when the test asks for it.
  RecordingPathOpener *Mount(const wchar_t *name, const wchar_t *base, bool opens = true) {
    auto *opener = new RecordingPathOpener();
    opener->opens = opens;
    opener->exists = false;
    environment_.AddOpener(opener, name, base);
    return opener;
  }
  SSystem::SEnvironment environment_;
};

// The scheme and leading separators are cut off before the opener sees the path: "save:/game.dat"
// becomes "game.dat", "save:" becomes an empty path and "\\x/y" becomes "x/y". The opened files
// are deleted unchecked because deleting null does nothing.
TEST_F(EnvironmentTest, DefaultOpenerGetsShortenedPaths) {
  RecordingPathOpener *own = SetOwnDefault();
  delete environment_.OpenFile(L"save:/game.dat", SSystem::OpenRead);
  delete environment_.OpenFile(L"save:", SSystem::OpenRead);
  delete environment_.OpenFile(L"\\\\x/y", SSystem::OpenRead);
  EXPECT_EQ(own->calls, (std::vector<std::string>{"OpenFile game.dat", "OpenFile ", "OpenFile x/y"}));
}

// The write is tried with a full path to an existing file and with a bare name.
TEST_F(EnvironmentTest, WritesGoToTheDefaultOpenerOrNowhere) {
  ruxal_test::WriteFileBytes(Path("w.txt"), "w");
  RecordingPathOpener *mounted = Mount(L"m", nullptr);
  // Without a default opener every write is refused.
  EXPECT_EQ(environment_.OpenFile(WPath("w.txt").c_str(), SSystem::OpenWrite), nullptr);
  // A relative name could be served by the mount if this were a read, so the empty call list below
  // shows that a write does not fall back to mounts.
  EXPECT_EQ(environment_.OpenFile(L"w.txt", SSystem::OpenWrite), nullptr);
  RecordingPathOpener *own = SetOwnDefault();
  // With a default opener that refuses, the result stays null after exactly one question. The file
  // still holding "w" at the end shows that no attempt truncated it.
  own->opens = false;
  EXPECT_EQ(environment_.OpenFile(L"w.txt", SSystem::OpenWrite), nullptr);
  EXPECT_EQ(own->calls.size(), 1u);
  EXPECT_TRUE(mounted->calls.empty());
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("w.txt")), "w");
}

// A leading slash, a leading backslash, a drive-like prefix and a full URL all count as rooted.
// With no default opener set, each open gives null instead of searching the mounts.
TEST_F(EnvironmentTest, RootedPathsNeverReachTheMounts) {
  RecordingPathOpener *mounted = Mount(L"m", L"data");
  for (const wchar_t *path : {L"/data/a.png", L"\\a.png", L"storage:a.png", L"storage://game/a.png"}) {
    EXPECT_EQ(environment_.OpenFile(path, SSystem::OpenRead), nullptr);
  }
  EXPECT_TRUE(mounted->calls.empty());
}

// The first mount has a base directory and refuses, so it is asked twice: for the plain path, then
// for "data\img\a.png". The second has no base and gets a single question. Both see the backslash
// unchanged.
TEST_F(EnvironmentTest, MountsInOrderWithBaseDirectoryAndDisabledEntries) {
  RecordingPathOpener *first = Mount(L"first", L"data", false);
  RecordingPathOpener *second = Mount(L"second", nullptr);
  SSystem::SFileInterface *file = environment_.OpenFile(L"img\\a.png", SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  delete file;
  EXPECT_EQ(first->calls, (std::vector<std::string>{"OpenFile img\\a.png", "OpenFile data\\img\\a.png"}));
  EXPECT_EQ(second->calls, std::vector<std::string>{"OpenFile img\\a.png"});
  environment_.EnableOpener(L"second", false);
  // The earlier read left one entry in the log, so it is cleared to make an empty list mean that
  // the disabled mount was skipped.
  second->calls.clear();
  EXPECT_EQ(environment_.OpenFile(L"img\\a.png", SSystem::OpenRead), nullptr);
  EXPECT_TRUE(second->calls.empty());
  // A disabled entry still answers existence, status and listings.
  second->exists = true;
  EXPECT_TRUE(environment_.IsExisting(L"img\\a.png"));
  SSystem::FileStatus status{};
  EXPECT_EQ(environment_.GetFileStatus(L"img\\a.png", status), 0);
}

// While writing everywhere is not accepted, just the part after the last slash or backslash
// reaches the default opener, so "dir/sub/a.dat" is asked as "a.dat". Once it is accepted, the
// whole path is passed on.
TEST_F(EnvironmentTest, ExistenceAsksTheDefaultOpenerForTheFileName) {
  SSystem::FileStatus status{};
  EXPECT_EQ(environment_.GetFileStatus(L"a.dat", status), 1);  // no default opener
  RecordingPathOpener *own = SetOwnDefault();
  own->exists = false;
  // An arbitrary non-zero status, to show that the opener's own result is handed back unchanged.
  // It differs from the 1 returned when there is no default opener.
  own->result = 7;
  EXPECT_FALSE(environment_.IsExisting(L"dir/sub/a.dat"));
  EXPECT_EQ(own->Last(), "IsExisting a.dat");
  EXPECT_EQ(environment_.GetFileStatus(L"dir\\sub\\b.dat", status), 7);
  EXPECT_EQ(own->Last(), "GetFileStatus b.dat");
  environment_.AcceptAllFileForWriting(true);
  environment_.IsExisting(L"dir/sub/a.dat");
  EXPECT_EQ(own->Last(), "IsExisting dir/sub/a.dat");
  environment_.GetFileStatus(L"dir/sub/b.dat", status);
  EXPECT_EQ(own->Last(), "GetFileStatus dir/sub/b.dat");
}

// The existing file is opened natively and its bytes are compared, so the default opener logs
// nothing. The missing one falls through to the default opener, which is asked once.
TEST_F(EnvironmentTest, AcceptAllTriesRootedPathsThroughTheProcessFirst) {
  ruxal_test::WriteFileBytes(Path("a.png"), "png");
  RecordingPathOpener *own = SetOwnDefault();
  environment_.AcceptAllFileForWriting(true);
  SSystem::SFileInterface *file = environment_.OpenFile(WPath("a.png").c_str(), SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "png");
  delete file;
  EXPECT_TRUE(own->calls.empty());
  delete environment_.OpenFile(WPath("none.png").c_str(), SSystem::OpenRead);
  EXPECT_EQ(own->calls.size(), 1u);  // only when the process has nothing
}

// A null name and an empty name are the same key. Entries 0 and 2 are both unnamed, and the search
// returns the first, 0. Names are compared with case, so "NAMED" is not found and gives -1.
TEST_F(EnvironmentTest, OpenerListBookkeeping) {
  Mount(nullptr, nullptr);
  Mount(L"named", nullptr);
  Mount(L"", nullptr);
  EXPECT_EQ(environment_.FindOpener(nullptr), 0);
  EXPECT_EQ(environment_.FindOpener(L""), 0);
  EXPECT_EQ(environment_.FindOpener(L"named"), 1);
  EXPECT_EQ(environment_.FindOpener(L"NAMED"), -1);
  // The string is filled beforehand to show that asking for the name of an unnamed entry returns
  // false and leaves the caller's text untouched.
  SSystem::SString name(L"kept");
  EXPECT_FALSE(environment_.GetOpenerName(name, 0));
  EXPECT_EQ(Narrow(name), "kept");
  EXPECT_TRUE(environment_.GetOpenerName(name, 1));
  EXPECT_EQ(Narrow(name), "named");
  EXPECT_EQ(environment_.GetOpenerAt(3), nullptr);
  environment_.RemoveOpener(L"named");
  EXPECT_EQ(environment_.GetOpenerCount(), 2u);
  SetOwnDefault();
  // Passing null clears the default opener and reports false, so false does not mean that the old
  // opener was kept.
  EXPECT_FALSE(environment_.SetDefaultOpener(nullptr));
  EXPECT_EQ(environment_.GetDefaultOpener(), nullptr);
  environment_.SetApplicationName(L"Game");
  environment_.SetBaseDirectory(L"base");
  environment_.SetHeapSize(1);
  environment_.EnableMovena2JITBoundary(false);
  // A reset drops the mounts and puts the heap size and the JIT boundary back to their defaults,
  // but the application name and base directory survive. The values set just above all differ from
  // the defaults, so a setting that was not reset would show.
  environment_.ResetEnvironment();
  SSystem::SString app;
  environment_.GetApplicationName(app);
  EXPECT_EQ(Narrow(app), "Game");
  EXPECT_EQ(Narrow(environment_.GetBaseDirectory()), "base");
  EXPECT_EQ(environment_.GetHeapSize(), 65280u);
  EXPECT_TRUE(environment_.IsEnabledMovena2JITBoundary());
  EXPECT_EQ(environment_.GetOpenerCount(), 0u);
  EXPECT_EQ(Narrow(environment_.MakeFullPath(L"x.dat")), "base\\x.dat");
  // A path with a drive prefix is already full and is not joined to the base directory.
  EXPECT_EQ(Narrow(environment_.MakeFullPath(L"C:x.dat")), "C:x.dat");
}

// An opener that lists fixed names for any directory.
class ListingOpener : public RecordingPathOpener {
 public:
  // Holds bare pointers, so the texts must outlive the opener. The tests use string literals,
  // which do.
  std::vector<const wchar_t *> names;
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) override {
    RecordingPathOpener::EnumerateFiles(files, path);
    // The base call is made to log the question. Whatever it put into the array is removed, so the
    // result is exactly the fixed names.
    files.RemoveBetween(0, files.GetLength());
    for (const wchar_t *name : names) files.AddCopy(SSystem::SString(name));
  }
};

// The pattern ignores case, so "*.png" keeps both "a.png" and "C.PNG" and drops "b.txt". The
// opener is asked for the directory part alone, and that part is put back before each name. The
// mount's base directory plays no part in the question.
TEST_F(EnvironmentTest, EnumerationFiltersByPatternAndPrefixesTheDirectory) {
  auto *listing = new ListingOpener();
  listing->names = {L"a.png", L"b.txt", L"C.PNG"};
  environment_.AddOpener(listing, L"list", L"ignored");
  environment_.EnableOpener(L"list", false);  // listings still include disabled entries
  SSystem::SStringArray files;
  // An entry left from before the call must be gone afterwards, because the listing replaces the
  // array's content.
  files.AddCopy(SSystem::SString(L"stale"));
  EXPECT_EQ(environment_.EnumerateFiles(files, L"*.png"), 0);
  ASSERT_EQ(files.GetLength(), 2u);
  EXPECT_EQ(Narrow(*files[0]), "a.png");
  EXPECT_EQ(Narrow(*files[1]), "C.PNG");
  EXPECT_EQ(listing->Last(), "EnumerateFiles ");
  environment_.EnumerateFiles(files, L"img\\*.png");
  ASSERT_EQ(files.GetLength(), 2u);
  EXPECT_EQ(Narrow(*files[0]), "img\\a.png");
  EXPECT_EQ(listing->Last(), "EnumerateFiles img");
}

}  // namespace

namespace {

// An archive opener that another thread is inside while a script unmounts it.
class BlockingOpener : public ruxal_test::RecordingPathOpener {
 public:
  // A promise can be set, and its future taken, only once. This opener can therefore serve a
  // single OpenFile call; a second one would throw.
  std::promise<void> entered;
  std::promise<void> release;
  // The flag belongs to the test, since it is read after the opener is gone. It must be set before
  // the opener can be destroyed, because the destructor writes through it unconditionally.
  std::atomic<bool> *destroyed = nullptr;
  ~BlockingOpener() override { destroyed->store(true); }
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    entered.set_value();
    release.get_future().wait();
    return RecordingPathOpener::OpenFile(path, flags);  // reads this opener after the wait
  }
};

}  // namespace

TEST_F(EnvironmentTest, UnmountWhileAnotherThreadOpensThroughTheMount) {
  std::atomic<bool> destroyed{false};
  auto *blocking = new BlockingOpener();
  blocking->destroyed = &destroyed;
  std::future<void> entered = blocking->entered.get_future();
  environment_.AddOpener(blocking, L"patch.arc", nullptr);
  SSystem::SFileInterface *file = nullptr;
  std::thread reader([&] { file = environment_.OpenFile(L"a.txt", SSystem::OpenRead); });
  entered.wait();
  // The removal is joined while the reader is still blocked, so a removal that waited for the open
  // to finish would hang here instead of passing.
  std::thread([&] { environment_.RemoveOpener(L"patch.arc"); }).join();
  EXPECT_EQ(environment_.FindOpener(L"patch.arc"), -1) << "the mount is gone at once";
  EXPECT_FALSE(destroyed) << "the opener was freed under the open that is inside it";
  // The mount is already off the list, and this pointer is still valid only because the reader's
  // open keeps the opener alive.
  blocking->release.set_value();
  // The join makes the reader's write to the file pointer visible here and ends the walk that held
  // the last share.
  reader.join();
  EXPECT_NE(file, nullptr);
  delete file;
  EXPECT_TRUE(destroyed) << "the last walk through the list frees the removed opener";
}

namespace {

// Does not block inside OpenFile. The pause lies in the test's own thread, between getting the
// handle and calling through it.
class WatchedOpener : public ruxal_test::RecordingPathOpener {
 public:
  std::atomic<bool> *destroyed = nullptr;
  ~WatchedOpener() override { destroyed->store(true); }
};

}  // namespace

// A script thread finds the mounted opener that has a path, then uses it; another script
// unmounts it in between. The opener must live until the finder lets go of it.
TEST_F(EnvironmentTest, UnmountBetweenFindingAnOpenerAndUsingIt) {
  std::atomic<bool> destroyed{false};
  auto *watched = new WatchedOpener();
  watched->destroyed = &destroyed;
  environment_.AddOpener(watched, L"patch.arc", nullptr);
  // FindFileOpener takes no environment, so the one under test has to be made current first. It is
  // cleared at the end because the fixture's environment dies with the test.
  SSystem::CurrentEnvironment.store(&environment_);
  std::promise<void> found;
  std::promise<void> unmounted;
  SSystem::SFileInterface *file = nullptr;
  std::thread script([&] {
    // The handle is local to the thread function, so its share is dropped when the function
    // returns. That is why the destroyed flag is checked only after the join.
    SSystem::SFileOpenerHandle opener = SSystem::FindFileOpener(L"a.txt", false);
    found.set_value();
    unmounted.get_future().wait();
    if (opener == nullptr) return;
    file = opener->OpenFile(L"a.txt", SSystem::OpenRead);
  });
  found.get_future().wait();
  std::thread([&] { environment_.RemoveOpener(L"patch.arc"); }).join();
  EXPECT_FALSE(destroyed) << "the opener was freed while a script still held it";
  unmounted.set_value();
  script.join();
  EXPECT_NE(file, nullptr);
  delete file;
  EXPECT_TRUE(destroyed) << "the finder's handle was the last share of the removed opener";
  SSystem::CurrentEnvironment.store(nullptr);
}

// A script sets a new writable folder while another thread saves through the old one: the old
// default opener lives until that save is out of it.
TEST_F(EnvironmentTest, ReplaceTheDefaultOpenerWhileAnotherThreadWritesThroughIt) {
  std::atomic<bool> destroyed{false};
  auto *blocking = new BlockingOpener();
  blocking->destroyed = &destroyed;
  std::future<void> entered = blocking->entered.get_future();
  environment_.SetDefaultOpener(blocking);
  SSystem::SFileInterface *file = nullptr;
  std::thread writer([&] { file = environment_.OpenFile(L"save.dat", SSystem::OpenWrite); });
  entered.wait();
  RecordingPathOpener *next = nullptr;
  // The replacement runs to its end while the writer is still inside the old opener, so it must
  // not wait for that write. The join also makes the new pointer readable here.
  std::thread([&] { next = SetOwnDefault(); }).join();
  EXPECT_EQ(environment_.GetDefaultOpener().get(), next) << "the new folder answers at once";
  EXPECT_FALSE(destroyed) << "the old default opener was freed under the write inside it";
  blocking->release.set_value();
  writer.join();
  EXPECT_NE(file, nullptr);
  delete file;
  EXPECT_TRUE(destroyed) << "the write's hold was the last share of the old default opener";
}

// The same between finding the default opener by path and using it.
TEST_F(EnvironmentTest, ReplaceTheDefaultOpenerBetweenFindingAndUsingIt) {
  std::atomic<bool> destroyed{false};
  auto *watched = new WatchedOpener();
  watched->destroyed = &destroyed;
  environment_.SetDefaultOpener(watched);
  SSystem::CurrentEnvironment.store(&environment_);
  std::promise<void> found;
  std::promise<void> replaced;
  SSystem::SFileInterface *file = nullptr;
  std::thread script([&] {
    SSystem::SFileOpenerHandle opener = SSystem::FindFileOpener(L"a.txt", true);
    found.set_value();
    replaced.get_future().wait();
    if (opener == nullptr) return;
    file = opener->OpenFile(L"a.txt", SSystem::OpenRead);
  });
  found.get_future().wait();
  // Only the script's handle can keep the old opener alive from here on, since the environment now
  // holds the new one.
  std::thread([&] { SetOwnDefault(); }).join();
  EXPECT_FALSE(destroyed) << "the old default opener was freed while a script still held it";
  replaced.set_value();
  script.join();
  EXPECT_NE(file, nullptr);
  delete file;
  EXPECT_TRUE(destroyed);
  SSystem::CurrentEnvironment.store(nullptr);
}

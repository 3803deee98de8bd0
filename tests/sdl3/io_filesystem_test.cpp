// Directory listing and path information.
#include <SDL3/SDL.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

// Gives each test a directory holding a three-byte a.txt, an empty b.bin and an empty sub. The
// process ID in the name keeps test processes running side by side apart.
class Filesystem : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "/fs_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/sub").c_str(), 0755), 0);
    SDL_IOStream *f = SDL_IOFromFile((root_ + "/a.txt").c_str(), "wb");
    SDL_WriteIO(f, "abc", 3);
    SDL_CloseIO(f);
    SDL_CloseIO(SDL_IOFromFile((root_ + "/b.bin").c_str(), "wb"));
  }
  void TearDown() override {
    // rmdir removes only empty directories, so the contents go before the root.
    unlink((root_ + "/a.txt").c_str());
    unlink((root_ + "/b.bin").c_str());
    rmdir((root_ + "/sub").c_str());
    rmdir(root_.c_str());
  }
  std::string root_;
};

// Names are kept in a set because directory order is not fixed. The call count is separate, and
// `answer` is what the callback returns, chosen by the test beforehand.
struct Listing {
  std::set<std::string> names;
  std::string dirname;
  SDL_EnumerationResult answer = SDL_ENUM_CONTINUE;
  int calls = 0;
};

SDL_EnumerationResult SDLCALL Collect(void *userdata, const char *dirname, const char *fname) {
  auto *l = static_cast<Listing *>(userdata);
  l->names.insert(fname);
  l->dirname = dirname;
  ++l->calls;
  return l->answer;
}

}  // namespace

TEST_F(Filesystem, EnumerateListsEntriesWithoutDots) {
  Listing l;
  ASSERT_TRUE(SDL_EnumerateDirectory(root_.c_str(), Collect, &l)) << SDL_GetError();
  EXPECT_EQ(l.names, (std::set<std::string>{"a.txt", "b.bin", "sub"}));
  // The callback gets the directory with a trailing separator, added when the caller left it out.
  EXPECT_EQ(l.dirname, root_ + "/");
  Listing again;
  ASSERT_TRUE(SDL_EnumerateDirectory((root_ + "/").c_str(), Collect, &again));
  EXPECT_EQ(again.dirname, root_ + "/");  // never doubled
}

TEST_F(Filesystem, CallbackAnswersStopTheListing) {
  Listing ok;
  ok.answer = SDL_ENUM_SUCCESS;
  EXPECT_TRUE(SDL_EnumerateDirectory(root_.c_str(), Collect, &ok));
  // Three entries exist, so one call proves the listing stopped at the first. Success and failure
  // both stop it and differ only in the result.
  EXPECT_EQ(ok.calls, 1);
  Listing fail;
  fail.answer = SDL_ENUM_FAILURE;
  EXPECT_FALSE(SDL_EnumerateDirectory(root_.c_str(), Collect, &fail));
  EXPECT_EQ(fail.calls, 1);
  Listing none;
  // The star is not expanded: the path names a directory that does not exist.
  EXPECT_FALSE(SDL_EnumerateDirectory((root_ + "/*.png").c_str(), Collect, &none));
  // rfind from position 0 tests for a prefix, leaving the system's own wording after it open.
  EXPECT_EQ(std::string(SDL_GetError()).rfind("Can't open directory: ", 0), 0u);
  EXPECT_FALSE(SDL_EnumerateDirectory((root_ + "/a.txt").c_str(), Collect, &none));
  EXPECT_EQ(none.calls, 0);
  EXPECT_FALSE(SDL_EnumerateDirectory(root_.c_str(), nullptr, nullptr));
}

TEST_F(Filesystem, PathInfoTellsFilesFromDirectories) {
  SDL_PathInfo info;
  ASSERT_TRUE(SDL_GetPathInfo((root_ + "/a.txt").c_str(), &info));
  EXPECT_EQ(info.type, SDL_PATHTYPE_FILE);
  EXPECT_EQ(info.size, 3u);
  // Tells nanoseconds from seconds: a time given in seconds would be a billion times too small to
  // pass.
  EXPECT_GT(info.modify_time, SDL_Time(1600000000) * SDL_NS_PER_SECOND);
  ASSERT_TRUE(SDL_GetPathInfo((root_ + "/sub").c_str(), &info));
  EXPECT_EQ(info.type, SDL_PATHTYPE_DIRECTORY);
  ASSERT_TRUE(SDL_GetPathInfo("/dev/null", &info));
  EXPECT_EQ(info.type, SDL_PATHTYPE_OTHER);
  // A null result pointer is allowed and turns the call into a test for existence.
  EXPECT_TRUE(SDL_GetPathInfo(root_.c_str(), nullptr));
  EXPECT_FALSE(SDL_GetPathInfo((root_ + "/missing").c_str(), &info));
  // `info` still held the data of /dev/null, so a failed lookup must overwrite it rather than
  // leave old values.
  EXPECT_EQ(info.type, SDL_PATHTYPE_NONE);
  EXPECT_EQ(info.size, 0u);
}

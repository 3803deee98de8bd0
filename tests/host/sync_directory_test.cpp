// Making the save folder durable: the regular files directly inside it and then the folder are
// flushed; hidden entries, subfolders and other kinds of file are passed over, a final link is
// not followed, and a failed flush is reported.
#include "host/sync_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "system/file/posix_io.h"

namespace {

// Records the name behind every descriptor that is flushed ("<folder>" for the folder itself,
// which is opened by path) and fails the flush of one chosen name.
struct FlushLog {
  static inline std::map<int, std::string> names;
  static inline std::set<std::string> flushed;
  static inline std::string failing;

  static int Open(const char *path, int flags, mode_t mode) {
    const int fd = SSystem::SystemOpen(path, flags, mode);
    if (fd >= 0) names[fd] = "<folder>";
    return fd;
  }
  static int OpenAt(int folder, const char *name, int flags, mode_t mode) {
    const int fd = SSystem::SystemOpenAt(folder, name, flags, mode);
    if (fd >= 0) names[fd] = name;
    return fd;
  }
  static int Fsync(int fd) {
    const std::string name = names.count(fd) != 0 ? names[fd] : "?";
    flushed.insert(name);
    if (name == failing) {
      errno = EIO;
      return -1;
    }
    return ::fsync(fd);
  }
};

class SyncDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ruxal_sync_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    FlushLog::names.clear();
    FlushLog::flushed.clear();
    FlushLog::failing.clear();
    io_.open = &FlushLog::Open;
    io_.openat = &FlushLog::OpenAt;
    io_.fsync = &FlushLog::Fsync;
    SSystem::SetPosixIoForTesting(&io_);
  }
  void TearDown() override {
    SSystem::SetPosixIoForTesting(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string Save() const { return root_ + "/savedata"; }
  void Put(const std::string &name) const { std::ofstream(Save() + "/" + name) << "x"; }

  std::string root_;
  SSystem::PosixIo io_;
};

TEST_F(SyncDirectoryTest, FlushesTheFolderAndItsOwnRegularFilesOnly) {
  std::filesystem::create_directories(Save() + "/sub");
  Put("a.sav");
  Put("b.sav");
  Put(".hidden");
  Put("sub/inner.sav");
  // A FIFO without a writer would hold a blocking open for good.
  ASSERT_EQ(::mkfifo((Save() + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(PDRuxalTez::SyncDirectory(Save()), 0);
  EXPECT_EQ(FlushLog::flushed, (std::set<std::string>{"a.sav", "b.sav", "<folder>"}));

  FlushLog::flushed.clear();
  FlushLog::failing = "a.sav";
  EXPECT_EQ(PDRuxalTez::SyncDirectory(Save()), -1);
  EXPECT_EQ(FlushLog::flushed, (std::set<std::string>{"a.sav", "b.sav", "<folder>"})) << "the rest still flushed";
  FlushLog::failing = "<folder>";
  EXPECT_EQ(PDRuxalTez::SyncDirectory(Save()), -1);
}

TEST_F(SyncDirectoryTest, AMissingFolderOrALinkToOneFails) {
  EXPECT_EQ(PDRuxalTez::SyncDirectory(Save()), -1);
  std::filesystem::create_directories(root_ + "/real");
  std::filesystem::create_directory_symlink(root_ + "/real", Save());
  EXPECT_EQ(PDRuxalTez::SyncDirectory(Save()), -1);
  EXPECT_TRUE(FlushLog::flushed.empty());
}

}  // namespace

// The temporary maker of the save writers: new private files of the template's form in the
// folder a descriptor is on, never an existing name, and a clear refusal of a bad template.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "system/file/posix_io.h"

namespace {

// Each test gets its own empty folder under /tmp and an open descriptor on it. Calls go through
// the descriptor and the outcome is checked through the path, so both must name the same folder.
// One test makes many files and looks at name, mode and flags; the other feeds bad input and
// expects errno to be set, the template unchanged and nothing created.
class TemporaryAt : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ruxal_temporary_at_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Set before the open, so that TearDown, which runs even when an assertion stops SetUp, still
    // removes the folder.
    path_ = pattern;
    folder_ = ::open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder_, 0);
  }
  void TearDown() override {
    ::close(folder_);
    std::filesystem::remove_all(path_);
  }
  std::string path_;
  int folder_ = -1;
};

TEST_F(TemporaryAt, MakesNewPrivateFilesOfTheTemplatesFormInTheFolder) {
  const std::string prefix = "slot.sav.tmp-";
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    // Built anew in each pass because the call writes the chosen name over the X characters.
    std::string name = prefix + "XXXXXX";
    const int fd = SSystem::SystemMakeTemporaryAt(folder_, name.data());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(name.size(), prefix.size() + 6);
    ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    for (size_t at = prefix.size(); at < name.size(); ++at) {
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(name[at]))) << name;
    }
    // insert reports false when a name was handed out before.
    EXPECT_TRUE(names.insert(name).second) << name;
    struct stat status;
    ASSERT_EQ(::fstat(fd, &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    EXPECT_TRUE(std::filesystem::is_regular_file(path_ + "/" + name)) << name;
  }
  // Every temporary made above is still one file of its own.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()), 200);
}

TEST_F(TemporaryAt, RefusesABadTemplateOrFolderAndKeepsTheTemplate) {
  const struct {
    const char *name;
    const char *pattern;
    bool folder;
    int error;
  } rows[] = {
      {"no X", "slot.sav", true, EINVAL},
      {"five X", "slot.sav.tmp-XXXXX", true, EINVAL},
      {"X not at the end", "XXXXXX.tmp", true, EINVAL},
      {"not a folder", "slot.sav.tmp-XXXXXX", false, EBADF},
  };
  for (const auto &row : rows) {
    std::string name = row.pattern;
    // Three rows expect the same error, so a value left from the row before could hide a call that
    // sets none.
    errno = 0;
    EXPECT_EQ(SSystem::SystemMakeTemporaryAt(row.folder ? folder_ : -1, name.data()), -1) << row.name;
    EXPECT_EQ(errno, row.error) << row.name;
    EXPECT_EQ(name, row.pattern) << row.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(path_));
}

}  // namespace

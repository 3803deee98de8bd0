// Files a script makes anew where no script environment is attached (no context at all, or a
// context whose image has none): the target keeps its previous bytes until the file is closed
// whole, and a write cut short keeps them byte for byte and leaves no temporary beside them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/file/posix_io.h"
#include "tests/system/file_test_support.h"

namespace {

// The disk fills after the first few bytes of the temporary.
size_t bytesLeft = 0;
ssize_t WriteUntilFull(int fd, const void *buffer, size_t count) {
  if (bytesLeft == 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t put = ::write(fd, buffer, std::min(count, bytesLeft));
  if (put > 0) bytesLeft -= static_cast<size_t>(put);
  return put;
}

class UnattachedWrites : public ruxal_test::TempFolderTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(UnattachedWrites, AFileMadeAnewReplacesItsTargetOnlyWhenClosedWhole) {
  // The old bytes hold a zero and a line end, to be kept exactly.
  const std::string old("old\0bytes\r\n", 11);
  struct Route {
    const char *name;
    bool withContext;
  };
  for (const Route route : {Route{"without a context", false}, Route{"a context with no script environment", true}}) {
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(std::string(route.name) + (cut ? ", the disk full" : ", whole"));
      // Without a context a write needs an environment that lets files be written everywhere.
      ruxal_test::FakeEnvironment environment;
      environment.acceptAll = true;
      SSystem::CurrentEnvironment.store(route.withContext ? nullptr : &environment);
      BVSContext context;
      ruxal_test::WriteFileBytes(Path("slot.dat"), old);
      const std::wstring target = WPath("slot.dat");

      BVSFile file;
      ASSERT_EQ(file.OpenPath(target.c_str(), 7, route.withContext ? &context : nullptr), nullptr);
      EXPECT_EQ(ruxal_test::ReadFileBytes(Path("slot.dat")), old);  // not cut at the open
      SSystem::PosixIo io;
      io.write = WriteUntilFull;
      bytesLeft = 4;
      const SSystem::PosixIo *previous = cut ? SSystem::SetPosixIoForTesting(&io) : nullptr;
      BVSString line(L"a new line, longer than the room left");
      file.WriteLine(&line);
      EXPECT_EQ(ruxal_test::ReadFileBytes(Path("slot.dat")), old);
      EXPECT_EQ(file.CloseAll(), cut);  // true: the commit failed
      if (cut) SSystem::SetPosixIoForTesting(previous);

      EXPECT_EQ(ruxal_test::ReadFileBytes(Path("slot.dat")), cut ? old : "a new line, longer than the room left\r\n");
      EXPECT_EQ(Names(), std::vector<std::string>{"slot.dat"});
      SSystem::CurrentEnvironment.store(nullptr);
    }
  }
}

}  // namespace

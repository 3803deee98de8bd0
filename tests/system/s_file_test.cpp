#include "system/file/s_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <cstring>
#include <filesystem>
#include <string>

#include "file_test_support.h"
#include "log_capture.h"
#include "system/file/posix_io.h"
#include "system/file/s_native_path.h"
#include "system/string/s_string_array.h"

namespace {

using ruxal_test::Narrow;
using ruxal_test::ReadFileBytes;
using ruxal_test::WriteFileBytes;

class SFileTest : public ruxal_test::TempFolderTest {
 protected:
  static mode_t ModeOf(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }
};

TEST_F(SFileTest, CreateWithFoldersUsesDefaultAndGivenModes) {
  ::umask(022);
  SSystem::SFile file;
  ASSERT_EQ(file.Open(WPath("a/b/c.txt").c_str(), 0x85), 0);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(ModeOf(Path("a")), 0700u);
  EXPECT_EQ(ModeOf(Path("a/b")), 0700u);
  EXPECT_EQ(ModeOf(Path("a/b/c.txt")), 0644u);
  // The permission bits travel in the high word of the flags.
  ASSERT_EQ(file.Open(WPath("a/b/d.txt").c_str(), 0x85 | (0400u << 16)), 0);
  EXPECT_EQ(ModeOf(Path("a/b/d.txt")), 0400u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Narrow(file.GetPath()), Path("a/b/d.txt"));  // path and flags survive Close
}

TEST_F(SFileTest, CreateCutsAndPlainWriteKeeps) {
  WriteFileBytes(Path("f.bin"), "0123456789");
  SSystem::SFile file;
  ASSERT_EQ(file.Open(WPath("f.bin").c_str(), SSystem::OpenWrite), 0);
  EXPECT_EQ(file.Write("ab", 2), 2u);
  file.Close();
  EXPECT_EQ(ReadFileBytes(Path("f.bin")), "ab23456789");
  ASSERT_EQ(file.Open(WPath("f.bin").c_str(), SSystem::OpenWrite | SSystem::OpenCreate), 0);
  file.Close();
  EXPECT_EQ(ReadFileBytes(Path("f.bin")), "");
  // No access bit opens read-only; read and write together open both ways.
  WriteFileBytes(Path("g.bin"), "xyz");
  ASSERT_EQ(file.Open(WPath("g.bin").c_str(), 0), 0);
  EXPECT_EQ(file.Write("q", 1), 0u);
  ASSERT_EQ(file.Open(WPath("g.bin").c_str(), 0x06), 0);
  char c;
  EXPECT_EQ(file.Read(&c, 1), 1u);
  EXPECT_EQ(file.Write("Q", 1), 1u);
  file.Close();
  EXPECT_EQ(ReadFileBytes(Path("g.bin")), "xQz");
}

TEST_F(SFileTest, FailedOpenTracesPathModeAndError) {
  ruxal_test::LogCapture log;
  SSystem::SFile file;
  // A missing file is the answer an open without creation asks for: no trace.
  EXPECT_EQ(file.Open(L"missing-relative.txt", 0x12), 1);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(log.Lines().empty());
  // A file that cannot be created is an error.
  EXPECT_EQ(file.Open(L"missing-folder/new.txt", SSystem::OpenCreate | SSystem::OpenWrite), 1);
  EXPECT_FALSE(file.IsOpen());
  const std::vector<ruxal_test::LogLine> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].category, SDL_LOG_CATEGORY_APPLICATION);
  EXPECT_EQ(lines[0].priority, SDL_LOG_PRIORITY_INFO);
  EXPECT_EQ(lines[0].text, std::string("failed to open 'missing-folder/new.txt' 1A4 (error=2, ") +
                               std::strerror(2) + ")");
  // Only opens of files trace: the refused standard-output read stays silent.
  EXPECT_EQ(file.Open(L"<stdout>", SSystem::OpenRead), 1);
  EXPECT_EQ(log.Lines().size(), 1u);
}

// A FIFO (or a folder) in place of a file is refused at once, whatever the access: an open
// that waited for a peer would hold the thread for good.
TEST_F(SFileTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  std::filesystem::create_directories(Path("folder"));
  const struct {
    const char *name;
    const char *file;
    uint64_t flags;
  } rows[] = {
      {"FIFO, read", "pipe", SSystem::OpenRead},
      {"FIFO, write", "pipe", SSystem::OpenWrite},
      {"FIFO, read and write", "pipe", SSystem::OpenRead | SSystem::OpenWrite},
      {"FIFO, create", "pipe", SSystem::OpenWrite | SSystem::OpenCreate},
      {"folder, read", "folder", SSystem::OpenRead},
  };
  for (const auto &row : rows) {
    SSystem::SFile file;
    auto opened = std::async(std::launch::async, [&] { return file.Open(WPath(row.file).c_str(), row.flags); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the stuck open go (a peer on the FIFO), then fail.
      const int peer = ::open(Path("pipe").c_str(), O_RDWR | O_NONBLOCK);
      opened.wait();
      ::close(peer);
      ADD_FAILURE() << row.name << ": open waited";
      continue;
    }
    EXPECT_EQ(opened.get(), 1) << row.name;
    EXPECT_FALSE(file.IsOpen()) << row.name;
  }
  // A file still opens and reads normally (the descriptor blocks again).
  WriteFileBytes(Path("plain"), "abc");
  SSystem::SFile file;
  ASSERT_EQ(file.Open(WPath("plain").c_str(), SSystem::OpenRead), 0);
  char text[3];
  EXPECT_EQ(file.Read(text, 3), 3u);
  EXPECT_EQ(::fcntl(file.GetDescriptor(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(SFileTest, StandardStreamNames) {
  SSystem::SFile file;
  EXPECT_EQ(file.Open(L"<stdout>", SSystem::OpenRead), 1);
  EXPECT_EQ(file.Open(L"<stdout>", SSystem::OpenWrite), 0);
  EXPECT_EQ(Narrow(file.GetPath()), "<stdout>");
  EXPECT_EQ(file.Write("", 0), 0u);
  SSystem::SFileInterface *copy = file.Duplicate();  // duplicated, never reopened by name
  ASSERT_NE(copy, nullptr);
  delete copy;
  EXPECT_EQ(file.Open(L"<stdin>", SSystem::OpenRead), 0);
  EXPECT_EQ(file.Open(L"<stdin>", SSystem::OpenWrite), 0);
  // Other letter case is an ordinary (missing) file name.
  EXPECT_EQ(file.Open(L"<STDOUT>", SSystem::OpenWrite), 1);
  EXPECT_EQ(file.Open(nullptr, SSystem::OpenRead), 1);
  EXPECT_EQ(file.Open(L"", SSystem::OpenRead), 1);
}

TEST_F(SFileTest, SeekLengthAndTruncate) {
  WriteFileBytes(Path("h.bin"), std::string(100, 'x'));
  SSystem::SFile file;
  ASSERT_EQ(file.Open(WPath("h.bin").c_str(), 0x06), 0);
  EXPECT_EQ(file.Seek(-10, SSystem::SeekEnd), 90u);
  EXPECT_EQ(file.GetLength(), 100u);
  EXPECT_EQ(file.GetPosition(), 90u);  // GetLength restores the position
  EXPECT_EQ(file.Seek(-200, SSystem::SeekBegin), 0u);
  EXPECT_EQ(file.Seek(5, 7), 5u);  // unknown origins count from the beginning
  EXPECT_EQ(file.SetEndOfFile(), 0);
  EXPECT_EQ(file.GetLength(), 5u);
  SSystem::DateTime time{};
  EXPECT_EQ(file.GetFileTime(time), 0);
  EXPECT_GE(time.year, 2020);
  EXPECT_EQ(file.SetFileTime(&time), 1);
  file.Close();
  EXPECT_EQ(file.GetFileTime(time), 1);
  EXPECT_EQ(file.Read(&time, 1), 0u);
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.SetEndOfFile(), 1);
  EXPECT_EQ(file.Duplicate(), nullptr);
}

TEST_F(SFileTest, DuplicateByReopeningHasItsOwnPosition) {
  WriteFileBytes(Path("d.bin"), "abcdef");
  SSystem::SFile file;
  ASSERT_EQ(file.Open(WPath("d.bin").c_str(), SSystem::OpenRead), 0);
  char two[2];
  ASSERT_EQ(file.Read(two, 2), 2u);
  SSystem::SFileInterface *copy = file.Duplicate();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPosition(), 0u);
  EXPECT_EQ(ruxal_test::ReadAll(copy), "abcdef");
  EXPECT_EQ(ruxal_test::ReadAll(&file), "cdef");
  delete copy;
}

TEST_F(SFileTest, BackslashPathsAndRelativeOpeners) {
  WriteFileBytes(Path("dir/sub/x.txt"), "x");
  WriteFileBytes(Path("dir/sub/y.txt"), "y");
  std::wstring backslashed = WPath("dir\\sub\\x.txt");
  SSystem::SFile file;
  ASSERT_EQ(file.Open(backslashed.c_str(), SSystem::OpenRead), 0);
  EXPECT_EQ(Narrow(file.GetPath()), Path("dir/sub/x.txt"));
  SSystem::SString full;
  EXPECT_EQ(file.GetFullPath(full, L"y.txt"), 0);
  EXPECT_EQ(Narrow(full), Path("dir/sub/y.txt"));
  SSystem::SFileInterface *sibling = file.OpenFile(L"y.txt", SSystem::OpenRead);
  ASSERT_NE(sibling, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(sibling), "y");
  delete sibling;
  EXPECT_TRUE(file.IsExisting(L"y.txt"));
  EXPECT_FALSE(file.IsExisting(L"z.txt"));
  EXPECT_EQ(file.CreateDirectory(L"made", 0), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Path("dir/sub/made")));
  EXPECT_EQ(file.RemoveDirectory(L"made"), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("dir/sub/made")));
  EXPECT_EQ(file.RenameFile(L"y.txt", L"w.txt"), 0);
  EXPECT_EQ(ReadFileBytes(Path("dir/sub/w.txt")), "y");
  EXPECT_EQ(file.DeleteFile(L"w.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("dir/sub/w.txt")));
  // A fresh file has no directory: its opener operations use the paths as they come.
  SSystem::SFile fresh;
  EXPECT_TRUE(fresh.IsExisting(WPath("dir/sub/x.txt").c_str()));
}

TEST_F(SFileTest, NativeStatusAndListing) {
  WriteFileBytes(Path("list/one.txt"), "1");
  std::filesystem::create_directory(Path("list/inner"));
  // A socket's entry type shares the directory bit (12 = 8 | 4): listings go by that bit.
  const std::string socketPath = Path("list/sock");
  ASSERT_LT(socketPath.size(), sizeof(sockaddr_un{}.sun_path));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
  SSystem::FileStatus status{};
  ASSERT_EQ(SSystem::GetNativeFileStatus(WPath("list").c_str(), status), 0);
  EXPECT_EQ(status.flags, 0x73u);
  EXPECT_NE(status.attributes & 0x80000000u, 0u);
  status = SSystem::FileStatus{};
  ASSERT_EQ(SSystem::GetNativeFileStatus(WPath("list/one.txt").c_str(), status), 0);
  EXPECT_EQ(status.attributes & 0x80000000u, 0u);
  EXPECT_EQ(status.size, 1u);
  EXPECT_EQ(SSystem::GetNativeFileStatus(WPath("nothing").c_str(), status), 1);

  SSystem::SFile lister;
  SSystem::SStringArray names;
  lister.EnumerateDirectories(names, WPath("list").c_str());
  std::vector<std::string> found;
  for (uint32_t i = 0; i < names.GetLength(); ++i) found.push_back(Narrow(*names[i]));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{".", "..", "inner", "sock"}));
  ::close(listener);
  lister.EnumerateFiles(names, WPath("list").c_str());
  ASSERT_EQ(names.GetLength(), 1u);
  EXPECT_EQ(Narrow(*names[0]), "one.txt");
  lister.EnumerateFiles(names, WPath("missing").c_str());
  EXPECT_EQ(names.GetLength(), 0u);
}

TEST_F(SFileTest, DirectoryTreeIgnoresTrailingSeparatorsAndRoots) {
  for (const char *form : {"t1/", "t2//", "t3"}) {
    EXPECT_EQ(SSystem::CreateDirectoryTree(WPath(std::string("x/y/") + form).c_str(), 0), 0) << form;
    EXPECT_TRUE(std::filesystem::is_directory(Path(std::string("x/y/") + form))) << form;
  }
  // Mode 0 makes private folders, parents included; a given mode is used as it is.
  ::umask(022);
  EXPECT_EQ(ModeOf(Path("x")), 0700u);
  EXPECT_EQ(ModeOf(Path("x/y/t3")), 0700u);
  EXPECT_EQ(SSystem::CreateDirectoryTree(WPath("m/n").c_str(), 0750), 0);
  EXPECT_EQ(ModeOf(Path("m")), 0750u);
  EXPECT_EQ(ModeOf(Path("m/n")), 0750u);
  EXPECT_EQ(SSystem::CreateDirectoryTree(L"C:", 0), 0);
  // A name ending in a colon is a root: nothing is made for it.
  EXPECT_EQ(SSystem::CreateDirectoryTree(WPath("d:").c_str(), 0), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("d:")));
  EXPECT_EQ(SSystem::CreateDirectoryTree(L"", 0), 0);
  EXPECT_EQ(SSystem::CreateDirectoryTree(nullptr, 0), 0);
  // Anything existing ends the walk, even a file.
  WriteFileBytes(Path("plain"), "p");
  EXPECT_EQ(SSystem::CreateDirectoryTree(WPath("plain").c_str(), 0), 0);
}

// System calls that are interrupted once and then move at most three bytes at a time.
struct StutteringIo {
  static inline int interruptsLeft = 0;
  static ssize_t Read(int fd, void *buffer, size_t count) {
    if (interruptsLeft > 0) {
      --interruptsLeft;
      errno = EINTR;
      return -1;
    }
    return ::read(fd, buffer, count < 3 ? count : 3);
  }
  static ssize_t Write(int fd, const void *buffer, size_t count) {
    if (interruptsLeft > 0) {
      --interruptsLeft;
      errno = EINTR;
      return -1;
    }
    return ::write(fd, buffer, count < 3 ? count : 3);
  }
};

TEST_F(SFileTest, InterruptedAndShortTransfersContinue) {
  static const SSystem::PosixIo stuttering{StutteringIo::Read, StutteringIo::Write};
  SSystem::SFile file;
  ASSERT_EQ(file.Open(WPath("s.bin").c_str(), 0x07), 0);
  const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&stuttering);
  StutteringIo::interruptsLeft = 1;
  EXPECT_EQ(file.Write("0123456789", 10), 10u);
  file.Seek(0, SSystem::SeekBegin);
  StutteringIo::interruptsLeft = 1;
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 16), 10u);  // stops at the end of the data
  SSystem::SetPosixIoForTesting(previous);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

// Standard input is a terminal or a pipe: a read gives what has arrived instead of asking again
// for the rest of the count (a console line would wait for the end of the input).
struct TypedLinesIo {
  static inline int calls = 0;
  static ssize_t Read(int, void *buffer, size_t count) {
    static const char *const kLines[] = {"one\n", "two\n"};
    if (calls >= 2 || count < 4) return 0;
    std::memcpy(buffer, kLines[calls++], 4);
    return 4;
  }
};

TEST_F(SFileTest, StandardInputHandsOverWhatHasArrived) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int savedInput = ::dup(0);
  ASSERT_GE(savedInput, 0);
  ASSERT_EQ(::dup2(pipeEnds[0], 0), 0);
  SSystem::SFile input;
  const int32_t opened = input.Open(L"<stdin>", SSystem::OpenRead);
  ::dup2(savedInput, 0);
  ::close(savedInput);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ASSERT_EQ(opened, 0);
  static const SSystem::PosixIo typed{TypedLinesIo::Read, nullptr};
  const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&typed);
  char buffer[64] = {};
  const uint64_t first = input.Read(buffer, sizeof buffer);
  const int callsForFirst = TypedLinesIo::calls;
  const uint64_t second = input.Read(buffer + 4, sizeof buffer - 4);
  SSystem::SetPosixIoForTesting(previous);
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(callsForFirst, 1);
  EXPECT_EQ(second, 4u);
  EXPECT_EQ(std::string(buffer, 8), "one\ntwo\n");
}

}  // namespace

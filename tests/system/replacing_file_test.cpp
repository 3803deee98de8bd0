// The replacing file as the whole-file saves use it: an engine path saved into folders that do
// not exist yet, a writer's error that keeps the old file, and files a writer puts beside its
// target (a model's textures) named relative to the target's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "system/environment/s_environment.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_replacing_file.h"
#include "system/file/s_replacing_stream.h"
#include "system/file/s_standard_file_opener.h"
#include "tests/support/failed_saves.h"
#include "tests/system/buffer_folder.h"
#include "tests/system/file_test_support.h"

namespace {

using ruxal_test::ReadFileBytes;
using ruxal_test::W;
using ruxal_test::WriteFileBytes;

class ReplacingFile : public ruxal_test::TempFolderTest {};

int32_t WriteText(SSystem::SFileInterface *file, const std::string &text) {
  return file->Write(text.data(), text.size()) == text.size() ? 0 : 1;
}

TEST_F(ReplacingFile, ASaveMakesTheMissingFoldersAndAWritersErrorKeepsTheOldFile) {
  const std::wstring target = WPath("new/deeper/state.txt");
  EXPECT_EQ(SSystem::SReplacingFile::Save(target.c_str(), [](SSystem::SFileInterface *file) {
              return WriteText(file, "first");
            }),
            0);
  EXPECT_EQ(ReadFileBytes(Path("new/deeper/state.txt")), "first");
  // The writer wrote part of its output and then failed: its error comes back.
  EXPECT_EQ(SSystem::SReplacingFile::Save(target.c_str(), [](SSystem::SFileInterface *file) {
              WriteText(file, "half");
              return 7;
            }),
            7);
  EXPECT_EQ(ReadFileBytes(Path("new/deeper/state.txt")), "first");
  EXPECT_EQ(ruxal_test::FolderNames(Path("new/deeper")), std::vector<std::string>{"state.txt"});
  // Outside the writable folders nothing is made.
  EXPECT_EQ(SSystem::SReplacingFile::Save(L"/proc/self/nothing/here.txt",
                                          [](SSystem::SFileInterface *file) { return WriteText(file, "x"); }),
            1);
}

// A save over a pipe or a device would put a regular file where it was (a tool's output given
// as /dev/null once replaced the device itself): every way of saving refuses, at the open and
// again at the commit, and the pipe stays.
TEST_F(ReplacingFile, APipeUnderTheTargetsNameIsNeverReplaced) {
  auto isPipe = [&](const std::string &name) {
    struct stat status {};
    return ::lstat(Path(name).c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
  };
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  EXPECT_NE(SSystem::SReplacingFile::Save(WPath("pipe").c_str(),
                                          [](SSystem::SFileInterface *file) { return WriteText(file, "x"); }),
            0);
  EXPECT_TRUE(isPipe("pipe"));
  EXPECT_FALSE(SSystem::SReplacingFile(Path("pipe"), false).CommitBytes("x", 1));
  EXPECT_TRUE(isPipe("pipe"));
  {
    SSystem::SReplacingStream stream(Path("pipe"), false, false);
    EXPECT_FALSE(stream.IsOpen());
  }
  EXPECT_TRUE(isPipe("pipe"));

  // The name became a pipe after the file opened: the commit looks again.
  WriteFileBytes(Path("late"), "old");
  SSystem::SReplacingFile file(Path("late"), false);
  ASSERT_TRUE(file.IsOpen());
  ASSERT_EQ(::unlink(Path("late").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("late").c_str(), 0600), 0);
  EXPECT_FALSE(file.CommitBytes("new", 3));
  EXPECT_TRUE(isPipe("late"));
  EXPECT_EQ(ruxal_test::FolderNames(Path("")), (std::vector<std::string>{"late", "pipe"}));
}

TEST_F(ReplacingFile, NamesBesideTheTargetAreTheTargetsFolders) {
  WriteFileBytes(Path("models/kept.olb"), "k");
  const std::wstring target = WPath("models/model.xml");
  SSystem::SReplacingFile file(target.c_str());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_TRUE(file.IsExisting(L"kept.olb"));
  EXPECT_FALSE(file.IsExisting(L"texture.olb"));
  std::unique_ptr<SSystem::SFileInterface> texture(
      file.OpenFile(L"texture.olb", SSystem::OpenCreate | SSystem::OpenWrite));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(WriteText(texture.get(), "pixels"), 0);
  texture.reset();
  EXPECT_EQ(ReadFileBytes(Path("models/texture.olb")), "pixels");
  // A name that leaves the writable folders opens nothing.
  EXPECT_EQ(file.OpenFile(L"../../../etc/passwd", SSystem::OpenRead), nullptr);
  EXPECT_TRUE(file.CommitBytes("<model/>", 8));
  EXPECT_EQ(ReadFileBytes(Path("models/model.xml")), "<model/>");
}

// With an environment, a save lands where the environment's own writes land: its default
// opener (the save folder) takes the path with any drive or scheme cut off, or, where the
// game accepts other folders, a rooted path as the process's routes give it.
TEST_F(ReplacingFile, ASaveLandsWhereTheEnvironmentWrites) {
  SSystem::SEnvironment environment;
  environment.SetDefaultOpener(new SSystem::SOffsetFileOpener(W(Path("save")).c_str(), L'/',
                                                              new SSystem::SStandardFileOpener(), true));
  SSystem::CurrentEnvironment.store(&environment);
  struct Row {
    std::wstring path;
    bool acceptOthers;
    std::string lands;
  };
  const Row rows[] = {
      {L"plain.txt", false, "save/plain.txt"},
      {L"save:/slot.txt", false, "save/slot.txt"},
      {L"C:\\notes\\first.txt", false, "save/notes/first.txt"},
      {WPath("elsewhere/other.txt"), true, "elsewhere/other.txt"},
  };
  for (const Row &row : rows) {
    environment.AcceptAllFileForWriting(row.acceptOthers);
    EXPECT_EQ(SSystem::SReplacingFile::Save(row.path.c_str(),
                                            [](SSystem::SFileInterface *file) { return WriteText(file, "saved"); }),
              0)
        << row.lands;
    EXPECT_EQ(ReadFileBytes(Path(row.lands)), "saved") << row.lands;
  }
  // Kept to the save folder, an absolute path elsewhere is cut to a name inside it.
  environment.AcceptAllFileForWriting(false);
  EXPECT_EQ(SSystem::SReplacingFile::ResolveTarget(WPath("elsewhere/cut.txt").c_str()).rfind(Path("save/"), 0), 0u);
  SSystem::CurrentEnvironment.store(nullptr);
}

// An opener that names no native file (an archive's, a memory folder's) gets the whole output
// through its own file; a writer's error opens nothing, so the file keeps what it held.
TEST(ReplacingFileThroughAnOpener, AFolderWithoutNativeFilesGetsTheWholeOutputOrNothing) {
  ruxal_test::BufferFolder folder;
  const auto text = [](const char *bytes) {
    return [bytes](SSystem::SFileInterface *file) {
      const uint64_t n = std::string(bytes).size();
      return file->Write(bytes, n) == n ? 0 : 1;
    };
  };
  const auto held = [&folder](const wchar_t *name) {
    SSystem::SFileInterface *file = folder.OpenFile(name, 0x12);
    if (file == nullptr) return std::string("(none)");
    std::string bytes(static_cast<size_t>(file->GetLength()), '\0');
    file->Read(bytes.data(), bytes.size());
    delete file;
    return bytes;
  };
  EXPECT_FALSE(SSystem::SReplacingFile::NamesNativeFile(&folder, L"doc.xml"));
  EXPECT_EQ(SSystem::SReplacingFile::SaveThrough(&folder, L"doc.xml", text("first")), 0);
  EXPECT_EQ(held(L"doc.xml"), "first");
  EXPECT_EQ(SSystem::SReplacingFile::SaveThrough(&folder, L"doc.xml", [](SSystem::SFileInterface *) { return 7; }), 7);
  EXPECT_EQ(held(L"doc.xml"), "first");
  EXPECT_EQ(SSystem::SReplacingFile::SaveThrough(&folder, L"doc.xml", text("second")), 0);
  EXPECT_EQ(held(L"doc.xml"), "second");
}

}  // namespace

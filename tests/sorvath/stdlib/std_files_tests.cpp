/*
 * Exercises the directory class that reaches the system's files, and the URL layer above it, in a
 * real folder that the fixture makes the only root. The classes under test open, cut, list, rename
 * and remove files, while small helpers and plain system calls set up and inspect the same paths
 * from outside, so a wrong result can't hide behind the code that produced it. Files opened for
 * writing sit in blocks of their own, because their handles have to be gone before the disk is
 * read back.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sorvath/stdlib/file/file_roots.h"
#include "sorvath/stdlib/file/l_file_state.h"
#include "sorvath/stdlib/file/l_std_file_directory.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/text/l_directory.h"
#include "system/file/posix_io.h"
#include "tests/sorvath/stdlib/scratch_folder.h"

namespace {

using namespace Sorvath;
using sorvath_library_test::ScratchFolder;

std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void Spit(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The mask can only be read by setting it, so it is swapped out and put straight back. It belongs
// to the whole process, so a file created by another thread in between would get 022. Expected
// modes are cut by it: 0644 under a mask of 077 becomes 0600.
mode_t Umask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

mode_t ModeOf(const std::string &path) {
  // Zeroed so that a failed stat gives mode 0 after its reported failure, not leftover stack
  // bytes.
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

using SorvathStdFiles = ScratchFolder;

TEST_F(SorvathStdFiles, OpenModesCreateEmptyOrKeep) {
  LStdFileDirectory files;
  EXPECT_EQ(files.OpenFile(In("missing").c_str(), LPureFile::modeRead), nullptr);

  {
    // Neither a nor a/b exists yet: creating the file makes its parent folders too, with the wider
    // mode checked below.
    auto made = files.OpenFile(In("a/b/c.txt").c_str(), LPureFile::modeCreate);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Write("hello", 5), 5u);
  }
  EXPECT_EQ(ModeOf(m_folder + "/a"), 0777 & ~Umask());
  EXPECT_EQ(ModeOf(m_folder + "/a/b"), 0777 & ~Umask());
  EXPECT_EQ(ModeOf(m_folder + "/a/b/c.txt"), 0644 & ~Umask());
  {
    // Without the create flag, writing starts at the front and leaves the rest alone, so one byte
    // turns "hello" into "Jello".
    auto over = files.OpenFile(In("a/b/c.txt").c_str(), LPureFile::modeWrite);
    ASSERT_NE(over, nullptr);
    over->Write("J", 1);
  }
  EXPECT_EQ(Slurp(m_folder + "/a/b/c.txt"), "Jello");
  {
    auto cut = files.OpenFile(In("a/b/c.txt").c_str(), LPureFile::modeReadWrite);
    ASSERT_NE(cut, nullptr);
    cut->Seek(3);
    cut->Truncate();  // at the position, not at the start
  }
  EXPECT_EQ(Slurp(m_folder + "/a/b/c.txt"), "Jel");
  {
    // Backslashes count as separators on the way in, and the path reported back has slashes.
    auto reader = files.OpenFile(In("a\\b\\c.txt").c_str(), 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetFilePath().Text(), In("a/b/c.txt"));
    EXPECT_EQ(reader->Write("x", 1), 0u);  // flags 0 read only
    EXPECT_EQ(reader->GetLength(), 3);
    char bytes[8] = {};
    reader->Seek(1);
    // Asks for 8 bytes with 2 left after the seek to 1 in a 3-byte file; the short count is the
    // answer, not an error. The zeroed buffer ends the text for the comparison.
    EXPECT_EQ(reader->Read(bytes, sizeof bytes), 2u);
    EXPECT_EQ(std::string(bytes), "el");
  }
  {
    // With modeWrite the create flag empties a file that is already there.
    auto emptied = files.OpenFile(In("a/b/c.txt").c_str(), LPureFile::modeWrite | LPureFile::modeCreateFlag);
    ASSERT_NE(emptied, nullptr);
  }
  EXPECT_EQ(Slurp(m_folder + "/a/b/c.txt"), "");
  // Permission bits in the mode make the new file's mode; its state reports them back.
  {
    auto own = files.OpenFile(In("own.txt").c_str(), LPureFile::modeWrite | LPureFile::modeCreateFlag | 0600);
    ASSERT_NE(own, nullptr);
  }
  EXPECT_EQ(ModeOf(m_folder + "/own.txt"), 0600 & ~Umask());
  LFileState state;
  ASSERT_TRUE(files.QueryFileState(&state, In("own.txt").c_str()));
  EXPECT_EQ(state.attributes, 0600u & ~Umask());
}

// Next to modeRead the create flag makes a missing file but doesn't empty an existing one, unlike
// its use with modeWrite. The second open therefore finds the four bytes put there from outside.
TEST_F(SorvathStdFiles, CreatingForReadingOnlyMakesTheFileAndKeepsAnOldOne) {
  LStdFileDirectory files;
  {
    auto made = files.OpenFile(In("r.txt").c_str(), LPureFile::modeRead | LPureFile::modeCreateFlag);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetLength(), 0);
  }
  EXPECT_EQ(ModeOf(m_folder + "/r.txt"), 0644 & ~Umask());
  Spit(m_folder + "/r.txt", "kept");
  auto reader = files.OpenFile(In("r.txt").c_str(), LPureFile::modeRead | LPureFile::modeCreateFlag);
  ASSERT_NE(reader, nullptr);
  char bytes[8] = {};
  EXPECT_EQ(reader->Read(bytes, sizeof bytes), 4u);
  EXPECT_EQ(std::string(bytes), "kept");
}

TEST_F(SorvathStdFiles, RootSchemerReachesTheSystemsFiles) {
  Spit(m_folder + "/t.txt", "abc");
  // In() begins with a slash, so the URL has three of them after the colon. The opened file
  // reports the plain path, without the scheme.
  auto file = LURLSchemer::OpenURLFile((U"file://" + In("t.txt")).c_str(), LPureFile::modeRead);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetFilePath().Text(), In("t.txt"));
  EXPECT_NE(OpenFileGlobal(In("t.txt").c_str(), LPureFile::modeRead), nullptr);
}

// A whole file saved through a scheme of its own (here a sub-folder of the system's files, whose
// files are staged and put in place at their close) reports a last step that fails: the old file
// stays byte for byte and the save answers false; without the fault it answers true.
TEST_F(SorvathStdFiles, WholeFileSaveThroughASchemeReportsAFailedClose) {
  Spit(m_folder + "/kept.txt", "the good copy");
  LString folder;
  folder.FromUtf8(m_folder);
  LURLSchemer::RegisterScheme(U"scratch", std::make_shared<LSubDirectory>(std::make_shared<LStdFileDirectory>(), folder));
  {
    SSystem::PosixIo failing;
    // Only the rename that puts the staged file in place is made to fail; errno is set because a
    // real failing call sets it too.
    failing.renameat = [](int, const char *, int, const char *) {
      errno = EIO;
      return -1;
    };
    const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&failing);
    EXPECT_FALSE(LURLSchemer::ReplaceURLFile(U"scratch://kept.txt", "new bytes", 9));
    // Put back before the block ends, since failing is a local and must not stay installed once it
    // is gone.
    SSystem::SetPosixIoForTesting(previous);
  }
  EXPECT_EQ(Slurp(m_folder + "/kept.txt"), "the good copy");
  EXPECT_TRUE(LURLSchemer::ReplaceURLFile(U"scratch://kept.txt", "new bytes", 9));
  EXPECT_EQ(Slurp(m_folder + "/kept.txt"), "new bytes");
}

TEST_F(SorvathStdFiles, PathsOutsideTheRootsReachNothing) {
  LStdFileDirectory files;
  // A sibling whose path starts with the root's own text. Comparing prefixes without regard to the
  // separator would count it as inside.
  const std::string outside = m_folder + "_outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  Spit(outside + "/secret", "s");
  ASSERT_EQ(symlink(outside.c_str(), (m_folder + "/link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/secret").c_str(), (m_folder + "/secretlink").c_str()), 0);
  LString outsideText;
  outsideText.FromUtf8(outside + "/secret");
  // Six ways out of the root: an absolute path, ".." into the sibling, a file behind a folder
  // link, a link to a file, a new name behind a folder link, and ".." climbing through a folder
  // that doesn't exist.
  const std::u32string paths[] = {outsideText.Text(), In("../" + outside.substr(outside.rfind('/') + 1) + "/secret"),
                                  In("link/secret"), In("secretlink"), In("link/new.txt"), In("nope/../../x")};
  for (const std::u32string &path : paths) {
    std::string name;
    LString(path).ToUtf8(name);
    EXPECT_EQ(files.OpenFile(path.c_str(), LPureFile::modeRead), nullptr) << name;
    EXPECT_EQ(files.OpenFile(path.c_str(), LPureFile::modeCreate), nullptr) << name;
    EXPECT_FALSE(files.IsExisting(path.c_str())) << name;
    EXPECT_FALSE(files.DeleteFile(path.c_str())) << name;
    EXPECT_FALSE(files.RenameFile(path.c_str(), In("moved").c_str())) << name;
  }
  // A folder that can be reached lists at least "." and "..", so an empty result means that the
  // listing was refused.
  for (const std::u32string &folder : {In("link"), LURLSchemer::GetDirectoryOf(outsideText.Text().c_str()).Text()}) {
    std::vector<LString> names;
    files.ListFiles(names, folder.c_str());
    EXPECT_TRUE(names.empty());
  }
  EXPECT_EQ(Slurp(outside + "/secret"), "s");
  EXPECT_FALSE(files.CreateDirectory(In("link/made").c_str()));
  struct stat info {};
  // Looks through the system itself, because a refused call could still have made the folder on
  // the far side of the link.
  EXPECT_NE(stat((outside + "/made").c_str(), &info), 0);

  // A read-only root opens for reading only.
  ClearFileRoots();
  // The roots are consulted at each operation: files was made before this change and still obeys
  // the new list.
  ASSERT_TRUE(AddFileRoot(m_folder, false));
  Spit(m_folder + "/r.txt", "r");
  EXPECT_NE(files.OpenFile(In("r.txt").c_str(), LPureFile::modeRead), nullptr);
  EXPECT_EQ(files.OpenFile(In("r.txt").c_str(), LPureFile::modeWrite), nullptr);
  EXPECT_FALSE(files.DeleteFile(In("r.txt").c_str()));
  EXPECT_EQ(Slurp(m_folder + "/r.txt"), "r");
  ClearFileRoots();
  // An empty list of roots means that nothing can be reached, not that everything can.
  EXPECT_EQ(files.OpenFile(In("r.txt").c_str(), LPureFile::modeRead), nullptr);
  // The sibling lies outside m_folder, so TearDown would leave it behind.
  EXPECT_EQ(std::system(("rm -rf '" + outside + "'").c_str()), 0);
}

TEST_F(SorvathStdFiles, StateOfFoldersFilesAndMissingPaths) {
  LStdFileDirectory files;
  Spit(m_folder + "/f", "12345");
  LFileState state;
  // In("") is the folder's path with a slash at its end, which still has to be recognised as a
  // folder.
  ASSERT_TRUE(files.QueryFileState(&state, In("").c_str() ));
  EXPECT_EQ(state.fields, 0x1fu);
  EXPECT_NE(state.attributes & LFileState::attrDirectory, 0u);
  EXPECT_TRUE(files.IsDirectory(In("").c_str()));
  ASSERT_TRUE(files.QueryFileState(&state, In("f").c_str()));
  EXPECT_EQ(state.fileSizeInBytes, 5u);
  EXPECT_EQ(state.attributes & LFileState::attrDirectory, 0u);
  EXPECT_GE(state.dateModified.year, 2000);
  EXPECT_FALSE(files.IsDirectory(In("f").c_str()));

  // The preset values show that a failed query leaves the caller's state untouched; they have no
  // other meaning here.
  LFileState untouched;
  untouched.fields = 0x77;
  untouched.fileSizeInBytes = 9;
  EXPECT_FALSE(files.QueryFileState(&untouched, In("none").c_str()));
  EXPECT_EQ(untouched.fields, 0x77u);
  EXPECT_EQ(untouched.fileSizeInBytes, 9u);
}

TEST_F(SorvathStdFiles, FoldersAreMadeListedAndRemoved) {
  LStdFileDirectory files;
  EXPECT_TRUE(files.CreateDirectory(In("x/y/z").c_str()));
  EXPECT_TRUE(files.IsDirectory(In("x/y/z").c_str()));
  EXPECT_FALSE(files.CreateDirectory(In("x/y/z").c_str()));
  // False doesn't mean that the folder is absent. An existing folder gives false, and so does this
  // path with a slash at its end, although x/q is there afterwards.
  EXPECT_FALSE(files.CreateDirectory(In("x/q/").c_str()));
  EXPECT_TRUE(files.IsDirectory(In("x/q").c_str()));

  Spit(m_folder + "/x/q/f", "");
  std::vector<LString> names;
  files.ListFiles(names, In("x/q").c_str());
  std::vector<std::u32string> texts;
  for (const LString &name : names) texts.push_back(name.Text());
  // The system promises no order for directory entries, so they are sorted before the comparison.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::u32string>{U".", U"..", U"f"}));

  EXPECT_FALSE(files.DeleteDirectory(In("x/q").c_str()));  // still holds f
  EXPECT_TRUE(files.RenameFile(In("x/q/f").c_str(), In("x/g").c_str()));
  // Works only after the rename above has moved f out of x/q; while f was inside, the folder could
  // not be removed.
  EXPECT_TRUE(files.DeleteFile(In("x/q").c_str()));  // an empty folder goes too
  EXPECT_TRUE(files.DeleteFile(In("x/g").c_str()));
  EXPECT_TRUE(files.DeleteDirectory(In("x/y/z").c_str()));
  EXPECT_FALSE(files.IsExisting(In("x/y/z").c_str()));
}

}  // namespace

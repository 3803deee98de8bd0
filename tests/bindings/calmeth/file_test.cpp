// Files as scripts see them in a save root: questions about paths, listings, the changes a
// script may make, and the refusal of paths outside the roots.
#include <filesystem>
#include <fstream>
#include <string>

#include "save_root_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs short scripts against a save root on disk and compares the text each returns with the text
// expected. A test first lays out files and folders with Write or std::filesystem, then Run
// executes a source that usually begins with the declaration from FileOf. Expected text that
// begins with "!" is the message of an exception the script did not catch. Tests that change the
// disk look at it again from C++, so a script's own answer is not the sole evidence.
class Files : public SaveRootProgramTest {
 protected:
  // The stream is a temporary, so the bytes are flushed and the file closed before the next
  // statement runs a script on it. The folder in the name has to exist already. Binary mode keeps
  // the length equal to the bytes given.
  void Write(const std::string &name, const std::string &bytes) {
    std::ofstream(Saved(name), std::ios::binary) << bytes;
  }
  // Declares f for the rest of the row's source. The path goes into the script literal unescaped,
  // so a name must hold no quote or backslash.
  std::string FileOf(const std::string &name) { return "File f = new File(\"" + Saved(name) + "\");"; }
};

TEST_F(Files, QuestionsAboutAPath) {
  Write("a.txt", "12345");
  std::filesystem::create_directories(Saved("d"));
  // A missing file or an empty path answers false, 0 or empty text; of these rows only
  // renameTo(null) throws. In the backslash row the script's string is a\b\, so the parent is a\b
  // and the name after the last separator is empty.
  const std::string rows[][2] = {
      {FileOf("a.txt") + " return \"\" + f.exists() + f.isFile() + f.isDirectory() + \" \" + f.length() + \" \" + "
                         "f.getName() + \" \" + f.canRead() + f.canWrite();",
       "truetruefalse 5 a.txt truetrue"},
      {FileOf("d") + " return \"\" + f.exists() + f.isFile() + f.isDirectory();", "truefalsetrue"},
      {FileOf("missing") + " return \"\" + f.exists() + \" \" + f.length() + \" \" + f.lastModified() + \" \" + "
                           "(f.getAbsolutePath() == \"" + Saved("missing") + "\") + \" \" + f.isFile() + f.isDirectory() + "
                           "f.isHidden() + f.canRead() + f.canWrite() + f.canExecute();",
       "false 0 0 true falsefalsefalsefalsefalsefalse"},
      {"File f = new File(\"\"); return \"\" + f.exists() + f.length() + \"[\" + f.getName() + f.getParent() + "
       "f.getAbsolutePath() + \"]\" + f.delete() + f.mkdir() + f.mkdirs() + f.renameTo(new File(\"x\")) + "
       "f.list().length();",
       "false0[]falsefalsefalsefalse0"},
      {"File f = new File(\"a/b/c.txt\"); return f.getParent() + \" \" + f.getName();", "a/b c.txt"},
      {"File f = new File(\"c.txt\"); return \"[\" + f.getParent() + \"]\";", "[]"},
      {"File f = new File(\"a\\\\b\\\\\"); return f.getParent() + \"[\" + f.getName() + \"]\";", "a\\b[]"},
      {"File f = new File(\"a.txt\"); f.renameTo(null); return 1;", "!renameTo の引数が null です"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

// Each question asks the bits of the owner, the group and the others alike.
TEST_F(Files, PermissionsOfAnyClassCount) {
  using std::filesystem::perms;
  // Each row sets a single bit, so a true answer can come from that bit alone. With others_read
  // the owner could not open the file itself, yet canRead is expected to be true: the mode counts,
  // not the access of the running user.
  const struct {
    perms mode;
    const char *answers;  // canRead, canWrite, canExecute
  } rows[] = {
      {perms::owner_read, "truefalsefalse"},   {perms::group_read, "truefalsefalse"},
      {perms::others_read, "truefalsefalse"},  {perms::owner_write, "falsetruefalse"},
      {perms::group_write, "falsetruefalse"},  {perms::others_write, "falsetruefalse"},
      {perms::owner_exec, "falsefalsetrue"},   {perms::group_exec, "falsefalsetrue"},
      {perms::others_exec, "falsefalsetrue"},  {perms::none, "falsefalsefalse"},
  };
  for (const auto &row : rows) {
    Write("p.bin", "");
    // Replace drops the bits the file was created with; adding to them would leave the owner's
    // read and write set and spoil rows such as group_exec.
    std::filesystem::permissions(Saved("p.bin"), row.mode, std::filesystem::perm_options::replace);
    EXPECT_EQ(Run(FileOf("p.bin") + " return \"\" + f.canRead() + f.canWrite() + f.canExecute();"), row.answers)
        << static_cast<int>(row.mode);
    // Gives the owner access back, so the next pass can open the same file for writing.
    std::filesystem::permissions(Saved("p.bin"), perms::owner_all, std::filesystem::perm_options::replace);
  }
}

TEST_F(Files, LastModifiedIsTheFilesClockInMilliseconds) {
  Write("t.txt", "x");
  const auto stamp = std::filesystem::last_write_time(Saved("t.txt"));
  // The epoch of file_clock depends on the implementation, so the stamp is converted to system
  // time before it is counted in seconds.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::file_clock::to_sys(stamp).time_since_epoch())
                           .count();
  // Integer division drops the milliseconds as duration_cast does above: 1700000000123 becomes
  // 1700000000 on both sides.
  const std::string got = Run(FileOf("t.txt") + " return f.lastModified() / 1000;");
  EXPECT_EQ(got, std::to_string(seconds));
}

TEST_F(Files, DirectoryChangesStayInTheRoots) {
  std::filesystem::create_directories(Saved("keep"));
  const std::string outside = (std::filesystem::temp_directory_path() / "calmeth_file_outside").string();
  // A leftover from an earlier run would fail the checks below that nothing was made here.
  std::filesystem::remove_all(outside);
  // The rows share one disk and run in order: x/y/z is made by the third and deleted by the
  // fourth.
  const std::string rows[][2] = {
      // An existing folder survives mkdir; a new one is made, parents by mkdirs.
      {FileOf("keep") + " return \"\" + f.mkdir() + f.exists();", "falsetrue"},
      {FileOf("new") + " return \"\" + f.mkdir() + f.isDirectory();", "truetrue"},
      {FileOf("x/y/z") + " return \"\" + f.mkdirs() + f.isDirectory();", "truetrue"},
      {FileOf("x/y/z") + " return \"\" + f.delete() + f.exists();", "truefalse"},
      {"File f = new File(\"" + outside + "\"); return \"\" + f.mkdir() + f.mkdirs() + f.exists();",
       "falsefalsefalse"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
  EXPECT_TRUE(std::filesystem::is_directory(Saved("keep")));
  EXPECT_FALSE(std::filesystem::exists(outside));
  Write("r.txt", "1");
  // The refused rename must leave r.txt in place, or the second one would have nothing to move.
  // After that move f still names the old path, so exists() is false.
  EXPECT_EQ(Run(FileOf("r.txt") + " return \"\" + f.renameTo(new File(\"" + outside + "\")) + f.renameTo(new File(\"" +
                Saved("s.txt") + "\")) + f.exists();"),
            "falsetruefalse");
  EXPECT_TRUE(std::filesystem::exists(Saved("s.txt")));
  EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST_F(Files, ListingsPutDirectoriesFirstAndFilterByWildcard) {
  std::filesystem::create_directories(Saved("l/d"));
  Write("l/f", "");
  Write("l/A.TXT", "");
  Write("l/a.txt.bak", "");
  const std::string dir = "File f = new File(\"" + Saved("l") + "\");";
  // list() counts 6: the two dot entries, d and three files. Only the first three names are
  // compared, which leaves the order among the files open. "*.txt" ignores case and must match the
  // whole name, so it finds A.TXT but not a.txt.bak. listFiles() counts 3, as many as there are
  // plain files.
  const std::string rows[][2] = {
      {dir + " String[] n = f.list(); String s = \"\"; for (int i = 0; i < 3; i++) s += n[i] + \",\"; "
             "return s + n.length();",
       ".,..,d,6"},
      {dir + " return \"\" + f.list(\"*.txt\");", "[\"A.TXT\"]"},
      {dir + " return \"\" + f.list(\"\").length();", "0"},
      {dir + " File[] g = f.listFiles(\"f\"); return \"\" + g.length() + \" \" + g[0].exists() + \" \" + "
             "(g[0].getAbsolutePath() != null) + \" \" + g[0].getName() + \" \" + g[0];",
       "1 true true f " + Saved("l") + "\\f"},
      {dir + " return \"\" + f.listFiles().length();", "3"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

}  // namespace
}  // namespace CalmethBindingsTest

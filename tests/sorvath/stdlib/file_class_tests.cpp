// File and OutputStream as scripts use them, inside a scratch folder that is the only root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sorvath/objects/sorvath_limits.h"
#include "tests/sorvath/stdlib/scratch_folder.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;
using SorvathTest::ScriptRun;

class SorvathFileClass : public sorvath_library_test::ScratchFolder {
 protected:
  // The script with every ROOT replaced by the scratch folder's path.
  ScriptRun Run(std::string source) {
    // Each search starts again from the beginning, so the loop ends only if the folder's path
    // doesn't itself contain "ROOT".
    for (size_t at; (at = source.find("ROOT")) != std::string::npos;) source.replace(at, 4, m_folder);
    return RunScript(source);
  }
  // Binary mode keeps zero bytes and line ends as they are on disk. A file that can't be opened
  // reads as an empty string.
  std::string Bytes(const std::string &name) {
    std::ifstream in(m_folder + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Spit(const std::string &name, const std::string &bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a script looks for them.
    std::ofstream(m_folder + "/" + name, std::ios::binary) << bytes;
  }
};

TEST_F(SorvathFileClass, StreamsWriteTheirEncodingWithoutMarksOrLineEndChanges) {
  struct Row {
    const char *encoding;
    // A std::string with an explicit length where needed, because the UTF-16 and UTF-32 rows
    // contain zero bytes at which a C string would end. The emoji is U+1F600: in UTF-16 it is the
    // pair D83D DE00, stored low byte first as 3D D8 00 DE.
    std::string bytes;
  } rows[] = {
      {"utf-8", "\xC3\xA9\xF0\x9F\x98\x80\n"},
      {"utf-16", std::string("\xE9\x00\x3D\xD8\x00\xDE\x0A\x00", 8)},
      {"utf-32", std::string("\xE9\x00\x00\x00\x00\xF6\x01\x00\x0A\x00\x00\x00", 12)},
      {"UTF-16", "\xC3\xA9\xF0\x9F\x98\x80\n"},  // not an exact name: the default, UTF-8
  };
  for (const Row &row : rows) {
    const auto ran = Run(std::string("File f = new File(\"ROOT/e.txt\", File.modeCreate);"
                                     "OutputStream s = f.outStream(\"") + row.encoding + "\");"
                                     "s.writeString(\"é😀\\n\");");
    EXPECT_EQ(ran.exitCode, 0) << row.encoding << ran.AllErrors();
    // The script never closes f; the file is read after the run, once the script's objects have
    // been released and the created file has taken its place.
    EXPECT_EQ(Bytes("e.txt"), row.bytes) << row.encoding;
  }
}

TEST_F(SorvathFileClass, ShiftsWriteTextNumbersAndNothingForNull) {
  const auto ran = Run(
      "File f = new File(\"ROOT/s.txt\", File.modeCreate); OutputStream s = f.outStream();"
      "String none = null; s << 12 << -5 << \"|\" << 2.0 << \"|\" << 3.5 << none << \"|\";"
      "s.writeString(null); Integer boxed = 7; s << boxed;");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Nothing is put between values, so 12 and -5 run together. A whole double keeps its point
  // ("2."), the boxed Integer prints as its number, and the null String adds nothing between "3.5"
  // and the last bar.
  EXPECT_EQ(Bytes("s.txt"), "12-5|2.|3.5|7");
}

// The stream and File objects made from it share the file: closing the File that opened it
// ends only its own hold.
TEST_F(SorvathFileClass, AStreamKeepsItsFileOpenAfterClose) {
  const auto ran = Run(
      "File f = new File(\"ROOT/k.txt\", File.modeCreate); OutputStream s = f.outStream();"
      "f.close(); s << \"still\"; File g = s.getFile(); Console.print(g.getFilePath().length() > 0 ? \"path \" : \"none \");"
      "Console.print(\"\" + g.getPosition() + \" \" + f.getPosition());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // g shares the stream's open file and stands at 5, after "still"; f has let go of it and reports
  // -1.
  EXPECT_EQ(ran.out, "path 5 -1");
  EXPECT_EQ(Bytes("k.txt"), "still");
}

TEST_F(SorvathFileClass, AMissingFileThrowsOnConstructionAndAFailedOpenKeepsTheOldOne) {
  Spit("old.txt", "12345");
  const auto ran = Run(
      "try { File f = new File(\"ROOT/missing.txt\"); } catch (Exception e) {"
      "  Console.print(e.getClass().toString() + \": \" + e.toString() + \"\\n\"); }"
      "File f = new File(\"ROOT/old.txt\");"
      "Console.print(\"\" + f.open(\"ROOT/missing.txt\") + \" \" + f.getLength() + \"\\n\");"
      "File none = new File; int* p = new int[2];"
      "Console.print(\"\" + none.getLength() + \" \" + none.getPosition() + \" \" + none.isSeekable() + \" \" +"
      "  none.read(p, 8) + \" [\" + none.getFilePath() + \"] \" + (none.outStream() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The constructor throws, but open() returns false, printed as 0, and f still reports the 5
  // bytes of old.txt. A File that never opened anything answers -1 for length and position, 0 for
  // seekable and for bytes read, an empty path and a null stream.
  EXPECT_EQ(ran.out, "IOException: ファイルを開けませんでした\n0 5\n-1 -1 0 0 [] 1");
}

TEST_F(SorvathFileClass, ReadAndWriteStopAtThePointersWindow) {
  Spit("w.bin", "ABCDEFGH");
  const auto ran = Run(
      "File f = new File(\"ROOT/w.bin\", File.modeReadWrite); int* p = new int[2];"
      "long a = f.read(p, 100); int* end = p + 2; long b = f.read(end, 4); int* last = p + 1;"
      "f.seek(100); long c = f.write(last, 100);"
      "Console.print(\"\" + a + \" \" + b + \" \" + c + \" \" + f.getLength());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // p covers two ints, 8 bytes. The read of 100 gives 8, a pointer just past the end takes 0, and
  // p + 1 has only 4 bytes left to write. Written at offset 100, those make the length 104.
  EXPECT_EQ(ran.out, "8 0 4 104");
  const std::string bytes = Bytes("w.bin");
  ASSERT_EQ(bytes.size(), 104u);
  EXPECT_EQ(bytes.substr(0, 8), "ABCDEFGH");
  // Seeking past the end and writing there fills the gap from 8 to 100 with zeros.
  EXPECT_EQ(bytes.substr(8, 92), std::string(92, '\0'));
  EXPECT_EQ(bytes.substr(100), "EFGH");
}

TEST_F(SorvathFileClass, MemoryFilesStartFromTheirImage) {
  const auto ran = Run(
      "File empty = File.makeBuffer(); int* p = new int[2]; p[0] = 0x44434241;"
      "File held = File.makeBuffer(File.modeReadWrite, p, 4); int* q = new int[2];"
      "long got = held.read(q, 8);"
      "Console.print(\"\" + empty.getLength() + \" \" + got + \" \" + (q[0] == p[0]) + \" \" + held.getLength());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Without an image the buffer is empty. The second one starts with 4 bytes of p and its position
  // at 0, so asking for 8 returns 4 and they equal p[0].
  EXPECT_EQ(ran.out, "0 4 1 4");
}

TEST_F(SorvathFileClass, StaticFunctionsWorkInsideTheRootOnly) {
  Spit("a.txt", "a");
  ASSERT_EQ(mkdir((m_folder + "/sub").c_str(), 0777), 0);
  Spit("sub/in.txt", "in");
  const auto ran = Run(
      "String[] names = File.listFiles(\"ROOT/sub\"); boolean seen = false;"
      "for (int i = 0; i < names.length(); ++i) if (names[i] == \"in.txt\") seen = true;"
      "Console.print(File.listFiles(\"res://x\").length() + \" \" + names.length() + seen + \" \");"
      "Console.print(\"\" + File.isExisting(\"ROOT/a.txt\") + File.isDirectory(\"ROOT/a.txt\") + File.isDirectory(\"ROOT/sub\") + \" \");"
      "Console.print(\"\" + File.renameFile(\"ROOT/a.txt\", \"ROOT/b.txt\") + File.isExisting(\"ROOT/b.txt\") + \" \");"
      "Console.print(\"\" + File.createDirectory(\"ROOT/n/m\") + File.isDirectory(\"ROOT/n/m\") + File.deleteDirectory(\"ROOT/n/m\") + \" \");"
      "Console.print(\"\" + File.deleteFile(\"ROOT/b.txt\") + File.isExisting(\"ROOT/b.txt\") + \" \");"
      "Console.print(\"\" + File.isExisting(\"ROOT/../\") + File.isExisting(\"/etc/passwd\") + File.createDirectory(\"ROOT/../outside\") +"
      "  File.deleteFile(\"ROOT/sub/../../x\") + File.listFiles(\"/\").length());"
      "try { File f = new File(\"/etc/passwd\"); } catch (Exception e) { Console.print(\" refused\"); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Each boolean prints as one digit. "31" is three names followed by seen; "101" is a.txt
  // existing, a.txt not being a folder, and sub being one. The five zeros are the calls that leave
  // the root, including a delete that starts in sub and climbs out through "..".
  EXPECT_EQ(ran.out, "0 31 101 11 111 10 00000 refused");  // the names include "." and ".."
}

// A listing that meets a full heap total raises once, where the script stands, however many of
// its names are still to be made: the handler runs and the script goes on after it.
TEST_F(SorvathFileClass, AListingPastTheHeapTotalIsCaughtByItsHandler) {
  for (int i = 0; i < 40; ++i) Spit("name_" + std::to_string(i) + ".txt", "");
  Sorvath::SorvathLimits limits;
  // 4 MiB, small enough for the endless loop of kept listings to reach it soon; nothing else ends
  // that loop.
  limits.maxHeapBytes = uint64_t{4} << 20;
  Sorvath::SetSorvathLimits(limits);
  const auto ran = Run(
      "Array keep = [];\nboolean caught = false;\n"
      "try { for (;;) keep.add(File.listFiles(\"ROOT\")); } catch (Exception e) { caught = true; }\n"
      "long kept = keep.length();\nkeep = null;\n"
      "Console.print(\"\" + caught + \" \" + (kept > 100) + \" \" + File.listFiles(\"ROOT\").length());\n");
  // The limits outlive the run, so the defaults are put back before later tests start.
  Sorvath::SetSorvathLimits({});
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // More than 100 listings fitted before the failure, so it was the total that ran out and not one
  // large listing. The script drops them before listing again, which gives 40 files plus "." and
  // "..".
  EXPECT_EQ(ran.out, "1 1 42");
}

// Defaults of native arguments take their declared kinds: catenatePath's separator is a uint.
TEST(SorvathFilePaths, PathFunctionsSplitAndJoin) {
  // The calls are script source inside C++ strings, so four backslashes here are two in the script
  // and one in the path. Only the ':' row passes a separator; the others that join rely on the
  // default.
  struct Row {
    const char *call;
    const char *text;
  } rows[] = {
      {"File.catenatePath(\"dir\\\\\", \"a.txt\")", "dir/a.txt"},
      {"File.catenatePath(\"dir\", \"res://a\")", "res://a"},
      {"File.catenatePath(\"///\", \"a\")", "/a"},
      {"File.catenatePath(\"a\", \"b\", ':')", "a:b"},
      {"File.pathDirectoryOf(\"file:///d/a.txt\")", "file:///d"},
      {"File.pathFileNameOf(\"C:/x/y.tar.gz\")", "y.tar.gz"},
      {"File.pathFileTitleOf(\"C:/x/y.tar.gz\")", "y.tar"},
      {"File.pathExtensionOf(\"C:/x/y.tar.gz\")", "gz"},
  };
  for (const Row &row : rows) {
    const auto ran = RunScript(std::string("Console.print(") + row.call + ");");
    EXPECT_EQ(ran.exitCode, 0) << row.call << ran.AllErrors();
    EXPECT_EQ(ran.out, row.text) << row.call;
  }
}

}  // namespace

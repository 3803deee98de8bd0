// Random-access files in a save root: modes, unbuffered lines, positions and lengths, and the
// buffered views that share the file and outlive neither its bytes nor its closing.
#include <string>

#include "stream_fixture.h"

namespace CalmethBindingsTest {
namespace {

using namespace std::string_literals;

class RandomAccessFiles : public StreamProgramTest {
 protected:
  std::string Open(const std::string &name, const std::string &mode) {
    return "RandomAccessFile f = new RandomAccessFile(" + Quoted(name) + ", \"" + mode + "\"); ";
  }
};

TEST_F(RandomAccessFiles, ModesAreCheckedExactly) {
  WriteBytes("m.bin", "abc");
  for (const char *mode : {"R", "w", "", "rwx"}) {
    EXPECT_EQ(Run(Open("m.bin", mode) + "return 1;"), "!RandomAccessFile.<init> の mode 引数が不正です") << mode;
    EXPECT_EQ(exceptionClass_, "IllegalArgumentException");
  }
  for (const char *mode : {"rw", "rws", "rwd"}) {
    WriteBytes("m.bin", "abc");
    EXPECT_EQ(Run(Open("m.bin", mode) + "f.write(0x41); f.close(); return 1;"), "1") << mode;
    EXPECT_EQ(ReadBytes("m.bin"), "Abc") << mode;
  }
  EXPECT_EQ(Run(Open("none.bin", "r") + "return 1;"), "!" + Saved("none.bin") + " ファイルを開けませんでした");
  EXPECT_EQ(Run(Open("a/b/new.bin", "rw") + "return f.length();"), "0");
  EXPECT_EQ(Run(Open("m.bin", "r") + "f.writeInt(1); return 1;"), "!writeInt に失敗しました");
}

TEST_F(RandomAccessFiles, LinesEndAtCrLfOrEither) {
  WriteBytes("l.txt", "ab\r\ncd\n\ref");
  EXPECT_EQ(Run(Open("l.txt", "r") + "String s = \"\"; for (int i = 0; i < 5; i++) s += \"[\" + f.readLine() + \"]\"; "
                                     "return s;"),
            "[ab][cd][][ef][]");
  WriteBytes("l.txt", "ab\r\ncd");
  EXPECT_EQ(Run(Open("l.txt", "r") + "f.readLine(); return \"\" + f.getFilePointer() + f.readLine();"), "4cd");
  // A CR as the last byte of a 256-byte block: a following LF belongs to it, another byte
  // starts the next line.
  const std::string head(255, 'x');
  WriteBytes("l.txt", head + "\r\nz");
  EXPECT_EQ(Run(Open("l.txt", "r") + "return \"\" + f.readLine().length() + f.readLine();"), "255z");
  WriteBytes("l.txt", head + "\ryz");
  EXPECT_EQ(Run(Open("l.txt", "r") + "return \"\" + f.readLine().length() + f.readLine();"), "255yz");
  WriteBytes("l.txt", std::string(300, 'q'));
  EXPECT_EQ(Run(Open("l.txt", "r") + "return f.readLine().length();"), "300");
}

TEST_F(RandomAccessFiles, PositionsAndLengths) {
  WriteBytes("p.bin", "0123456789");
  const std::string rows[][2] = {
      {"f.seek(10); return f.getFilePointer();", "10"},
      {"f.seek(5); f.setLength(0); return \"\" + f.length() + \" \" + f.getFilePointer();", "0 5"},
      {"f.setLength(100); f.seek(50); return \"\" + f.length() + \" \" + f.read();", "100 0"},
      {"f.seek(12); f.write(1); return f.length();", "13"},
      {"f.close(); return f.length();", "!this が RandomAccessFile ではありません"},
      {"f.close(); return f.read();", "!this が InputStream ではありません"},
      {"return f.printf(\"x\") == f;", "true"},
  };
  for (const auto &row : rows) {
    WriteBytes("p.bin", "0123456789");
    EXPECT_EQ(Run(Open("p.bin", "rw") + row[0]), row[1]) << row[0];
  }
}

TEST_F(RandomAccessFiles, ViewsShareTheFileAndFailCleanlyAfterClose) {
  WriteBytes("v.bin", "");
  EXPECT_EQ(Run(Open("v.bin", "rw") + "OutputStream o = f.getOutputStream(); o.printf(\"hi\"); long before = f.length(); "
                                      "o.flush(); return \"\" + before + \" \" + f.length();"),
            "0 2");
  WriteBytes("v.bin", "\x01\x00\x00\x00" "line\n"s);
  EXPECT_EQ(Run(Open("v.bin", "r") + "InputStream i = f.getInputStream(); return \"\" + i.readInt() + i.readLine();"),
            "1line");
  // The file closes under its views: reads find nothing, writes never reach freed memory.
  EXPECT_EQ(Run(Open("v.bin", "rw") + "InputStream i = f.getInputStream(); OutputStream o = f.getOutputStream(); "
                                      "f.close(); o.printf(\"zz\"); o.flush(); o.close(); "
                                      "return \"\" + i.read() + \" \" + i.readLine();"),
            "-1 null");
  // A view alone keeps the file's value, which a program may drop first.
  EXPECT_EQ(Run("OutputStream o = new RandomAccessFile(" + Quoted("v.bin") + ", \"rw\").getOutputStream(); "
                "o.printf(\"ok\"); o.close(); return 1;"),
            "1");
  EXPECT_EQ(ReadBytes("v.bin").substr(0, 2), "ok");
}

}  // namespace
}  // namespace CalmethBindingsTest

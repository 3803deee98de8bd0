// Input streams over files in a save root: typed reads, byte windows and arrays, lines in each
// encoding, marks, and what a closed or missing stream answers.
#include <sys/stat.h>

#include <string>

#include "stream_fixture.h"

namespace CalmethBindingsTest {
namespace {

using namespace std::string_literals;

class InputStreams : public StreamProgramTest {
 protected:
  // A program that opens the file of the bytes first.
  std::string Over(const std::string &bytes, const std::string &body, const std::string &encoding = "") {
    WriteBytes("in.bin", bytes);
    const std::string extra = encoding.empty() ? "" : ", \"" + encoding + "\"";
    return Run("InputStream s = new InputStream(" + Quoted("in.bin") + extra + "); " + body);
  }
};

TEST_F(InputStreams, TypedReadsAreLittleEndian) {
  const std::string rows[][3] = {
      {"\x01\x00\x00\x00"s, "return s.readInt();", "1"},
      {"\xFF"s, "return s.readByte();", "-1"},
      {"\xFF"s, "return s.readUnsignedByte();", "255"},
      {"\xFE\xFF"s, "return s.readShort();", "-2"},
      {"\xFE\xFF"s, "return s.readUnsignedShort();", "65534"},
      {"\x41\x30"s, "return \"\" + (int)s.readChar();", "12353"},
      {"\x00\x00\xC0\x3F"s, "return s.readFloat();", "1.5"},
      {"\x01\x00\x00\x00\x00\x00\x00\x80"s, "return s.readLong();", "-9223372036854775807"},
      {"\x02"s, "return s.readBoolean();", "true"},
      {"\x01\x02\x03"s, "return s.readInt();", "!readInt が失敗しました"},
      {"\x03\x00\x00\x00" "abc"s, "return s.readUTF();", "abc"},
      {"\x00\x00\x00\x00"s, "return \"[\" + s.readUTF() + \"]\";", "[]"},
      {"\x05\x00\x00\x00" "abc"s, "return s.readUTF();", "!readUTF が失敗しました"},
      // A length far beyond the data fails without a block of that size.
      {"\xFF\xFF\xFF\x7F" "abc"s, "return s.readUTF();", "!readUTF が失敗しました"},
  };
  for (const auto &row : rows) EXPECT_EQ(Over(row[0], row[1]), row[2]) << row[1];
  EXPECT_EQ(exceptionClass_, "IOException");
}

TEST_F(InputStreams, ByteWindowsAndArrays) {
  const std::string rows[][2] = {
      {"byte[] b = new byte[4]; b[2] = 9; int n = s.read(b); return \"\" + n + \" \" + b[0] + \" \" + b[1] + \" \" + "
       "b[2];",
       "2 65 66 9"},
      {"ArrayBuffer b = new ArrayBuffer(8); return s.read(b, 6, 4);", "!read 引数の指標が範囲外です"},
      {"ArrayBuffer b = new ArrayBuffer(8); int n = s.read(b, 6, 2); Uint8Pointer p = new Uint8Pointer(b); "
       "return \"\" + n + \" \" + p[6] + \" \" + p[7];",
       "2 65 66"},
      {"ArrayBuffer b = new ArrayBuffer(8); Uint8Pointer p = new Uint8Pointer(b, 4); return s.read(p, 2, 3);",
       "!read 引数の指標が範囲外です"},
      {"ArrayBuffer b = new ArrayBuffer(8); Uint8Pointer p = new Uint8Pointer(b, 4); int n = s.read(p, 1, 3); "
       "Uint8Pointer all = new Uint8Pointer(b); return \"\" + n + \" \" + all[5] + all[6];",
       "2 6566"},
      {"return \"\" + s.read() + \" \" + s.read() + \" \" + s.read();", "65 66 -1"},
      {"byte[] b = new byte[4]; return s.read(b, 2, 3);", "!read 引数の指標が範囲外です"},
      {"byte[] b = new byte[4]; int n = s.read(b, 3, 1); return \"\" + n + b[3];", "165"},
      {"byte[] b = null; return s.read(b);", "!read 引数 byte[] が null です"},
      {"return \"\" + s.available() + s.skip(1) + s.read() + s.skip(5) + s.read();", "01665-1"},
      // A seek that fails moves nothing: the distance is 0, never a negative one.
      {"s.read(); return s.skip(9223372036854775807);", "0"},
      {"s.read(); s.mark(10); s.read(); s.reset(); return s.read();", "66"},
      {"s.reset(); return s.read();", "65"},
  };
  for (const auto &row : rows) EXPECT_EQ(Over("AB", row[0]), row[1]) << row[0];
  // High bytes land in a byte[] as an explicit cast puts them there, never refused and lost.
  EXPECT_EQ(Over("\xFF\x80", "byte[] b = new byte[2]; s.read(b); return \"\" + b[0] + \" \" + b[1];"), "-1 -128");
}

TEST_F(InputStreams, LinesInEachEncoding) {
  EXPECT_EQ(Over("ab\r\ncd\n\ne\rf", "String a = s.readLine(), b = s.readLine(), c = s.readLine(), d = s.readLine(); "
                                   "return a + \"|\" + b + \"|\" + c + \"|\" + d + \"|\" + s.readLine();"),
            "ab|cd||e\rf|null");
  // U+010A has the byte 0A in its low half: the line goes on to the real line feed.
  EXPECT_EQ(Over("\x0A\x01x\x00\x0A\x00y\x00"s, "String a = s.readLine(); String b = s.readLine(); "
                                                 "return \"\" + a.length() + \" \" + (int)a.charCodeAt(0) + \" \" + b + \" \" + s.readLine();",
                 "utf-16"),
            "2 266 y null");
  EXPECT_EQ(Over("\x82\xA0\r\n"s, "return s.readLine();", "shift_jis"), "あ");
  EXPECT_EQ(Over("\xE3\x81\x82"s, "return s.readLine();", "unknown-name"), "あ");
}

TEST_F(InputStreams, OpenAndCloseFailures) {
  const std::string missing = Saved("missing.bin");
  EXPECT_EQ(Run("InputStream s = new InputStream(\"" + missing + "\"); return 1;"),
            "!" + missing + " ファイルを開けませんでした");
  EXPECT_EQ(exceptionClass_, "FileNotFoundException");
  EXPECT_EQ(Run("String p = null; InputStream s = new InputStream(p); return 1;"), "! ファイルを開けませんでした");
  EXPECT_EQ(Over("AB", "s.close(); s.close(); return s.read();"), "!this が InputStream ではありません");
  WriteBytes("f.bin", "Z");
  EXPECT_EQ(Run("InputStream s = new InputStream(new File(" + Quoted("f.bin") + ")); return s.read();"), "90");
  // A FIFO in the save folder is refused at once, not waited on for a writer.
  const std::string pipe = Saved("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string &opening : {"new InputStream(" + Quoted("pipe") + ")", "new OutputStream(" + Quoted("pipe") + ")",
                                     "new RandomAccessFile(" + Quoted("pipe") + ", \"r\")",
                                     "new RandomAccessFile(" + Quoted("pipe") + ", \"rw\")"}) {
    EXPECT_EQ(Run("Object s = " + opening + "; return 1;").rfind("!", 0), 0u) << opening;
  }
  const std::string outside = "/etc/hostname";
  EXPECT_EQ(Run("InputStream s = new InputStream(\"" + outside + "\"); return 1;"),
            "!" + outside + " ファイルを開けませんでした");
}

}  // namespace
}  // namespace CalmethBindingsTest

// Output streams into a save root, checked by the bytes that reach the file: typed values,
// arrays and windows, text forms and encodings, opening modes, and closed streams.
#include <filesystem>
#include <string>

#include "stream_fixture.h"

namespace CalmethBindingsTest {
namespace {

class OutputStreams : public StreamProgramTest {
 protected:
  // The file's bytes after the body ran on a fresh stream and closed it.
  std::string Written(const std::string &body, const std::string &open = "") {
    const std::string result =
        Run("OutputStream o = new OutputStream(" + Quoted("out.bin") + open + "); " + body + " o.close(); return 0;");
    EXPECT_EQ(result, "0") << body;
    return Hex(ReadBytes("out.bin"));
  }
};

TEST_F(OutputStreams, TypedValuesAndTextForms) {
  const std::string rows[][2] = {
      {"o.writeInt(258);", "02 01 00 00"},
      {"o.writeShort(-1);", "FF FF"},
      {"o.writeFloat(1.5);", "00 00 C0 3F"},
      {"o.writeLong(1);", "01 00 00 00 00 00 00 00"},
      {"o.writeDouble(-2);", "00 00 00 00 00 00 00 C0"},
      {"o.writeBoolean(true); o.writeBoolean(false); o.writeByte(0x1FF); o.writeChar(0x3042);", "01 00 FF 42 30"},
      {"o.writeUTF(\"abc\");", "03 00 00 00 61 62 63"},
      {"o.writeUTF(\"\");", "00 00 00 00"},
      {"o.printf(\"%d-%s\", 7, \"x\").printf(\"!\");", "37 2D 78 21"},
  };
  for (const auto &row : rows) EXPECT_EQ(Written(row[0]), row[1]) << row[0];
  EXPECT_EQ(Written("o.printf(\"あ\");", ", false, \"UTF-16\""), "FF FE 42 30");
  EXPECT_EQ(Written("o.printf(\"あ\");", ", false, \"shift_jis\""), "82 A0");
  EXPECT_EQ(Written("o.printf(\"あ\");", ", false, \"no-such\""), "E3 81 82");
}

// A character outside the basic plane: two units for writeChars, a three-byte form per unit
// for writeUTF, which readUTF reads back to the same text.
TEST_F(OutputStreams, SurrogatePairsKeepTheirUnitForms) {
  WriteBytes("pair.txt", std::string("a\0\x3D\xD8\x00\xDE", 6));
  const std::string text = "String t = new InputStream(" + Quoted("pair.txt") + ", \"utf-16\").readLine(); ";
  EXPECT_EQ(Written(text + "o.writeChars(t); o.writeUTF(t);"), "61 00 3D D8 00 DE 07 00 00 00 61 ED A0 BD ED B8 80");
  EXPECT_EQ(Run(text + "OutputStream o = new OutputStream(" + Quoted("u.bin") + "); o.writeUTF(t); o.close(); "
                "String back = new InputStream(" + Quoted("u.bin") + ").readUTF(); "
                "return \"\" + back.length() + (back == t);"),
            "3true");
}

TEST_F(OutputStreams, ArraysAndWindows) {
  const std::string rows[][2] = {
      {"byte[] b = new byte[4]; b[0] = 300; b[1] = 1; o.write(b); o.write(b, 1, 1); o.write(b, 0, 0);",
       "2C 01 00 00 01"},
      {"ArrayBuffer b = new ArrayBuffer(4); Uint8Pointer p = new Uint8Pointer(b, 1); p[0] = 7; p[2] = 9; "
       "o.write(p, 0, 3); o.write(b, 1, 1); o.write(65);",
       "07 00 09 07 41"},
  };
  for (const auto &row : rows) EXPECT_EQ(Written(row[0]), row[1]) << row[0];
  const std::string errors[][2] = {
      {"byte[] b = new byte[4]; o.write(b, 2, 3);", "!write 引数の指標が範囲外です"},
      {"ArrayBuffer b = new ArrayBuffer(4); o.write(b, -1, 2);", "!write 引数の指標が範囲外です"},
      {"Uint8Pointer p = new Uint8Pointer(new ArrayBuffer(4), 2); o.write(p, 0, 3);", "!write 引数の指標が範囲外です"},
      {"byte[] b = null; o.write(b);", "!write 引数 byte[] が null です"},
      {"byte[] b = new byte[4]; o.write(b, 1, -1);", "!write 引数の指標が範囲外です"},
      {"byte[] g = new byte[]; g[0] = 1; o.write(g);", "!write 引数 byte[] が可変長配列です"},
      {"o.close(); o.close(); o.writeInt(1);", "!this が OutputStream ではありません"},
      {"o.close(); o.flush();", "!this が OutputStream ではありません"},
  };
  for (const auto &row : errors) {
    EXPECT_EQ(Run("OutputStream o = new OutputStream(" + Quoted("e.bin") + "); " + row[0] + " return 0;"), row[1])
        << row[0];
  }
}

TEST_F(OutputStreams, OpeningReplacesAppendsAndCreatesFolders) {
  WriteBytes("out.bin", "xyz");
  EXPECT_EQ(Written("o.write(65);"), "41");
  WriteBytes("out.bin", "xyz");
  EXPECT_EQ(Written("o.write(65);", ", true"), "78 79 7A 41");
  EXPECT_EQ(Run("OutputStream o = new OutputStream(" + Quoted("new/deep/f.bin") + "); o.write(1); o.close(); return 0;"),
            "0");
  EXPECT_EQ(Hex(ReadBytes("new/deep/f.bin")), "01");
  // The target keeps its previous bytes until the stream closes, flushed or not: a game that
  // dies mid-write keeps its old file.
  WriteBytes("b.bin", "xyz");
  EXPECT_EQ(Run("OutputStream o = new OutputStream(" + Quoted("b.bin") + "); o.writeInt(5); o.flush(); long before = "
                "new File(" + Quoted("b.bin") + ").length(); o.close(); return \"\" + before + \" \" + new File(" +
                Quoted("b.bin") + ").length();"),
            "3 4");
  // A stream the script never closed is committed when it is released.
  EXPECT_EQ(Run("OutputStream o = new OutputStream(" + Quoted("open.bin") + "); o.write(7); return 0;"), "0");
  EndMachine();
  EXPECT_EQ(Hex(ReadBytes("open.bin")), "07");
  const std::string outside = (std::filesystem::temp_directory_path() / "calmeth_output_outside.bin").string();
  std::filesystem::remove(outside);
  EXPECT_EQ(Run("OutputStream o = new OutputStream(\"" + outside + "\"); return 0;"),
            "!" + outside + " ファイルを開けませんでした");
  EXPECT_FALSE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace CalmethBindingsTest

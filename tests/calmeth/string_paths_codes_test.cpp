// The String members for file paths, text encodings, Base64, hexadecimal, C escapes and CSV
// fields, as programs call them. Bytes are shown through encodeHex.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace CalmethTest {
namespace {

class StringPathsAndCodes : public ProgramTest {};

TEST_F(StringPathsAndCodes, FileNameParts) {
  const Row rows[] = {
      {R"(var p = "C:\\dir\\file.tar.gz";)"
       R"( return p.getFileNamePart() + "|" + p.getFileExtensionPart() + "|" + p.getFileTitlePart())"
       R"( + "|" + p.getFileDirectoryPart() + "|" + p.getFileDrivePart();)",
       R"(file.tar.gz|gz|file.tar|C:\dir|C:)"},
      {R"(var p = "a/b.c/d"; return "[" + p.getFileExtensionPart('/') + "]" + p.getFileTitlePart('/');)", "[]d"},
      {R"(return "[" + "dir//file".getFileDirectoryPart() + "][" + "file".getFileDirectoryPart())"
       R"( + "][" + "/file".getFileDirectoryPart() + "]";)",
       "[dir][][]"},
      {R"(return "[" + "a/b:c".getFileDrivePart() + "][" + "res://x".getFileDrivePart() + "]";)", "[][res:]"},
      {R"(return "[" + ".profile".getFileTitlePart() + "][" + "a|b".getFileNamePart('|') + "]";)", "[][b]"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(StringPathsAndCodes, CombiningRelatingAndNormalising) {
  const Row rows[] = {
      {R"(return "C:\\dir".offsetFilePath("sub\\f.txt");)", R"(C:\dir\sub\f.txt)"},
      {R"(return "C:\\dir".offsetFilePath("D:\\x");)", R"(D:\x)"},
      {R"(return "C:\\dir".offsetFilePath("\\root");)", R"(C:\root)"},
      {R"(return "C:\\dir".offsetFilePath("\\\\server\\share");)", R"(\\server\share)"},
      {R"(return "dir\\".offsetFilePath("f");)", R"(dir\f)"},
      {R"(return "res://host/a".offsetFilePath("/b");)", "res://b"},
      {R"(return "a".offsetFilePath("b", '/') + "|" + "a".offsetFilePath("");)", "a/b|a"},
      {R"(return "C:\\a".relativeFilePath("C:\\a\\b\\c.txt");)", R"(b\c.txt)"},
      {R"(return "C:\\a\\x".relativeFilePath("C:\\a\\b\\c.txt");)", R"(..\b\c.txt)"},
      {R"(return "C:\\a\\x\\y\\z\\v\\w".relativeFilePath("C:\\a\\b\\c.txt");)", R"(..\..\..\..\..\b\c.txt)"},
      {R"(return "C:\\a\\x\\y\\z\\v\\w\\u".relativeFilePath("C:\\a\\b\\c.txt");)", R"(C:\a\b\c.txt)"},
      {R"(return "C:\\a\\x\\y".relativeFilePath("C:\\a\\b", -1);)", R"(..\..\b)"},
      {R"(return "[" + "C:\\a\\b\\c.txt".relativeFilePath("C:\\a\\b\\c.txt"))"
       R"( + "][" + "C:\\a".relativeFilePath("") + "]";)",
       "[][]"},
      {R"(return "a/./b/../c".normalizeFilePath('/');)", "a/c"},
      {R"(return "../x".normalizeFilePath('/') + "|" + "a/..".normalizeFilePath('/'))"
       R"( + "|" + "a/b/../../c".normalizeFilePath('/');)",
       "x|a/..|c"},
  };
  RunRows(rows, std::size(rows));
}

// Several answers are joined in one text: "1142-1" reads as 1, 1, 4, 2 and -1, where -1 stands for
// null. UTF-16 bytes start with the mark FFFE, which decoding removes again. Decoding UTF-8
// without a length ends at the first zero byte, so 61620063 gives "ab".
TEST_F(StringPathsAndCodes, EncodingsAndBytes) {
  const Row rows[] = {
      {R"(return "" + String.getEncodingType("UTF-8") + String.getEncodingType("utf8"))"
       R"( + String.getEncodingName(4);)",
       "1-1utf-16"},
      {R"(return "" + String.analyzeEncoding("abc".encodeTo(1)))"
       R"( + String.analyzeEncoding("EFBBBF41".decodeHex()))"
       R"( + String.analyzeEncoding("FFFE4100".decodeHex(), 4))"
       R"( + String.analyzeEncoding("1B244241".decodeHex()) + String.analyzeEncoding(null);)",
       "1142-1"},
      {R"(return String.encodeHex("ab".encodeTo(String.encodingUTF16), 6);)", "FFFE61006200"},
      {R"(return String.decode(String.encodingUTF16, "FFFE61006200".decodeHex(), 6);)", "ab"},
      {R"(return String.decode(String.encodingUTF8, "61620063".decodeHex());)", "ab"},
      {R"(return String.decode(1, "あ".encodeTo(1)) + String.encodeHex("あ".encodeTo(1));)", "あE38182"},
      // An empty block reads as UTF-8 and decodes to nothing.
      {R"(return "" + String.analyzeEncoding("00".decodeHex()))"
       R"( + "[" + String.decode(1, "00".decodeHex()) + "]";)",
       "1[]"},
      {R"(return String.encodeHex("ab".encodeTo(1), 5);)", "!引数がバッファ長を超えています"},
      {R"(return "[" + String.encodeHex(null) + "]";)", "[]"},
  };
  RunRows(rows, std::size(rows));
  // The table row shows only the message of the failure, so the same program runs once more to
  // leave its exception class in exceptionClass_.
  Run(R"(return String.encodeHex("ab".encodeTo(1), 5);)");
  EXPECT_EQ(exceptionClass_, "IndexOutOfBoundsException");
}

// A line break is accepted between groups of four Base64 characters but not inside one: "YW\nJj"
// decodes to nothing at all, not to a part. Hexadecimal digits may be of either case, and an odd
// last digit is dropped, so "abc" becomes the single byte AB.
TEST_F(StringPathsAndCodes, Base64AndHex) {
  const Row rows[] = {
      {R"(return String.encodeBase64("abc".encodeTo(1)) + "|" + String.encodeBase64("ab".encodeTo(1));)",
       "YWJj|YWI="},
      {R"(return String.encodeHex("YWJj\nYWJj".decodeBase64());)", "616263616263"},
      {R"(return "[" + String.encodeHex("YW\nJj".decodeBase64()) + "]";)", "[]"},
      {R"(return String.encodeHex("00ABFF".decodeHex(), 3);)", "00ABFF"},
      {R"(return String.encodeHex("0aBf".decodeHex()) + "|" + String.encodeHex("abc".decodeHex());)",
       "0ABF|AB"},
  };
  RunRows(rows, std::size(rows));
}

// An unknown escape such as \q keeps its backslash when decoded. A CSV field is quoted for a comma
// or a quote, not for blanks at its end. Decoding a field without outer quotes still halves
// doubled quotes and leaves a single one alone.
TEST_F(StringPathsAndCodes, EscapesAndCsvFields) {
  const Row rows[] = {
      {R"(char[] c = new char[1]; c[0] = 1; return ("a\tb\"" + new String(c)).encodeCLangString();)",
       R"(a\tb\"\x01)"},
      {R"(return "\\x41\\q\\n".decodeCLangString() == "A\\q\n";)", "true"},
      {R"(return "a,b".encodeCSVString() + "|" + "a\"b".encodeCSVString())"
       R"( + "|" + "a b ".encodeCSVString();)",
       R"("a,b"|"a""b"|a b )"},
      {R"(return "a\"\"b\"c".decodeCSVString();)", R"(a"b"c)"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethTest

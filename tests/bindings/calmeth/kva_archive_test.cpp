// ".kva" archives written and read by scripts over files in a save root: the entries a
// program declares, their data and records, lookups, and files closed under an archive.
#include <string>

#include <cstdlib>
#include <ctime>

#include "stream_fixture.h"

namespace CalmethBindingsTest {
namespace {

// The two builders return script text that can be joined into one program: Create uses the names
// root, f, k, made and w, and Reader uses g, r and opened, so the declarations do not clash.
class KvaArchives : public StreamProgramTest {
 protected:
  // Writes "zeta" (5 bytes) and "Alpha" (3 bytes) into a new archive at a.kva, raw.
  std::string Create() {
    // The entries and their sizes are declared before any data is written, and the printf texts
    // match them: 5 bytes for "12345", 3 for "abc". An entry's data goes between descendFile and
    // ascendFile. The archive is closed before its file, and both are closed before Reader opens
    // the same path.
    return "KvaFileArchiver.FileInfo[] root = new KvaFileArchiver.FileInfo[2]; "
           "root[0] = new KvaFileArchiver.FileInfo(); root[0].strFilename = \"zeta\"; root[0].nBytes = 5; "
           "root[0].dtFileTime = new Date(1700000000000); "
           "root[1] = new KvaFileArchiver.FileInfo(); root[1].strFilename = \"Alpha\"; root[1].nBytes = 3; "
           "RandomAccessFile f = new RandomAccessFile(" + Quoted("a.kva") + ", \"rw\"); "
           "KvaFileArchiver k = new KvaFileArchiver(); boolean made = k.createArchive(f, root); "
           "boolean w = k.descendFile(\"zeta\") && k.printf(\"12345\") == k && k.ascendFile() && "
           "k.descendFile(\"Alpha\"); k.printf(\"abc\"); w = w && k.ascendFile(); k.close(); f.close(); ";
  }
  // Leaves g and r open, with the archive at its root, for the statements that the caller appends.
  std::string Reader() {
    return "RandomAccessFile g = new RandomAccessFile(" + Quoted("a.kva") + ", \"r\"); "
           "KvaFileArchiver r = new KvaFileArchiver(); boolean opened = r.openArchive(g); ";
  }
};

// The names are declared as zeta, Alpha but listed as Alpha, zeta, so the listing does not follow
// the order of declaration.
TEST_F(KvaArchives, ATwoEntryArchiveRoundTrips) {
  // The expected date is in local time, so the zone is fixed for the run. POSIX writes zones east
  // of Greenwich with a minus sign: JST-9 is UTC+9, and 1700000000000 ms, 22:13:20 UTC on 14
  // November, prints as 07:13:20 on the 15th.
  const char *zone = std::getenv("TZ");
  // The text is copied because setenv may invalidate what getenv returned. Afterwards zone serves
  // only to tell an unset TZ from an empty one.
  const std::string previous = zone != nullptr ? zone : "";
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  const std::string program =
      Create() + Reader() +
      "String[] names = r.listFiles(\"\"); boolean in = r.descendFile(\"zeta\"); "
      "KvaFileArchiver.FileInfo info = r.getCurrentFileInfo(); String data = r.readLine(); r.ascendFile(); "
      "return \"\" + made + w + opened + \" \" + names + \" \" + in + \" \" + info.nBytes + \" \" + "
      "(info.nAttribute == KvaFileArchiver.attrFileNameUTF8) + \" \" + info.dtFileTime + \" \" + info.strFilename + "
      "\" \" + data + \" \" + r.getCurrentFileInfo();";
  // The last null is getCurrentFileInfo after ascendFile, when no entry is current. EXPECT_EQ does
  // not leave the test on a mismatch, so TZ is still restored below.
  EXPECT_EQ(Run(program), "truetruetrue [\"Alpha\",\"zeta\"] true 5 true 2023/11/15 07:13:20.000 zeta 12345 null");
  if (zone != nullptr) {
    ::setenv("TZ", previous.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST_F(KvaArchives, LookupsAndRefusals) {
  // The file must exist, so that the false from openArchive is about its contents.
  WriteBytes("plain.bin", "not an archive at all");
  // A missing entry gives false or null, and only the null file throws. The row with plain.bin
  // also calls close on an archiver that has opened nothing. The encode constants are 0x80000010
  // and 0xA0000010, both above the largest signed 32-bit value, so held in an int they would print
  // as negative numbers.
  const std::string rows[][2] = {
      {Create() + Reader() + "return \"\" + r.isExisting(\"Alpha\") + r.isExisting(\"beta\") + r.descendFile(\"beta\") + "
                             "(r.openFile(\"beta\") == null) + r.openFile(\"Alpha\").length() + r.listDirectories(\"\");",
       "truefalsefalsetrue3[]"},
      {"KvaFileArchiver k = new KvaFileArchiver(); return k.openArchive(null);", "!引数が null です"},
      {"KvaFileArchiver k = new KvaFileArchiver(); k.close(); return k.openArchive(new RandomAccessFile(" +
           Quoted("plain.bin") + ", \"r\"));",
       "false"},
      {"KvaFileArchiver.FileInfo[] root = new KvaFileArchiver.FileInfo[1]; root[0] = new KvaFileArchiver.FileInfo(); "
       "root[0].strFilename = \"x\"; root[0].nEncodeType = 12345; KvaFileArchiver k = new KvaFileArchiver(); "
       "k.createArchive(new RandomAccessFile(" + Quoted("b.kva") + ", \"rw\"), root); return k.descendFile(\"x\");",
       "false"},
      {"return \"\" + KvaFileArchiver.encodeOLBIN + \" \" + KvaFileArchiver.encodeOLBINCrypt32;",
       "2147483664 2684354576"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

// A sub-directory declared in the root and written with createDirectory is listed and walked
// back; looking into it does not move the current directory; an encoded entry keeps its
// encode type.
TEST_F(KvaArchives, DirectoriesAndEncodedEntriesRoundTrip) {
  // createDirectory also enters "sub", which is why "in" can be written next and ascendDirectory
  // is needed to return. The reader's path is changed by replacing the 5 characters of a.kva with
  // d.kva. The looks into "sub" are made from the root before descendDirectory, which would fail
  // if one of them had moved the reader.
  const std::string program =
      "KvaFileArchiver.FileInfo[] root = new KvaFileArchiver.FileInfo[2]; "
      "root[0] = new KvaFileArchiver.FileInfo(); root[0].strFilename = \"sub\"; "
      "root[0].nAttribute = KvaFileArchiver.attrDirectory; "
      "root[1] = new KvaFileArchiver.FileInfo(); root[1].strFilename = \"top\"; root[1].nBytes = 6; "
      "root[1].nEncodeType = KvaFileArchiver.encodeOLBIN; "
      "KvaFileArchiver.FileInfo[] inner = new KvaFileArchiver.FileInfo[1]; "
      "inner[0] = new KvaFileArchiver.FileInfo(); inner[0].strFilename = \"in\"; inner[0].nBytes = 2; "
      "RandomAccessFile f = new RandomAccessFile(" + Quoted("d.kva") + ", \"rw\"); "
      "KvaFileArchiver k = new KvaFileArchiver(); String w = \"\" + k.createArchive(f, root) + "
      "k.descendFile(\"top\") + (k.printf(\"aaaaaa\") == k) + k.ascendFile() + "
      "k.createDirectory(\"sub\", inner) + k.descendFile(\"in\") + (k.printf(\"xy\") == k) + k.ascendFile() + "
      "k.ascendDirectory(); k.close(); f.close(); " +
      Reader().replace(Reader().find("a.kva"), 5, "d.kva") +
      "String dirs = \"\" + r.listDirectories(\"\") + r.listFiles(\"sub\") + r.isExisting(\"sub\\\\in\"); "
      "boolean down = r.descendDirectory(\"sub\"); boolean in = r.descendFile(\"in\"); String data = r.readLine(); "
      "r.ascendFile(); boolean up = r.ascendDirectory(); r.descendFile(\"top\"); "
      "KvaFileArchiver.FileInfo info = r.getCurrentFileInfo(); String top = r.readLine(); "
      "return w + \" \" + opened + \" \" + dirs + \" \" + down + in + data + up + \" \" + top + \" \" + "
      "(info.nEncodeType == KvaFileArchiver.encodeOLBIN) + \" \" + r.descendDirectory(\"none\");";
  // The first nine trues are the writing steps in order, from createArchive to ascendDirectory.
  EXPECT_EQ(Run(program), "truetruetruetruetruetruetruetruetrue true [\"sub\"][\"in\"]true truetruexytrue aaaaaa true false");
  // The first look into the directory by isExisting or openFile leaves the reader at the root.
  const std::string writer = program.substr(0, program.find("RandomAccessFile g"));
  // The program above lists directories before it calls isExisting, so here a new reader makes the
  // look its first access. Finding "top" afterwards shows that it is still at the root.
  for (const std::string look : {"r.isExisting(\"sub\\\\in\")", "(r.openFile(\"sub\\\\in\") != null)"}) {
    EXPECT_EQ(Run(writer + Reader().replace(Reader().find("a.kva"), 5, "d.kva") + "return \"\" + " + look +
                  " + r.descendFile(\"top\");"),
              "truetrue")
        << look;
  }
}

// What the archive and its entries refer to goes before them: nothing is read after free.
TEST_F(KvaArchives, StreamsOutliveTheirArchiveAndFile) {
  // An opened entry stays readable after the archive and file objects are closed, or after r is
  // given another archiver. With only g closed, descendFile fails and read gives -1, yet
  // isExisting still finds "zeta", since the names were read earlier.
  const std::string rows[][2] = {
      {Create() + Reader() + "RandomAccessFile e = r.openFile(\"zeta\"); r.close(); g.close(); r = null; "
                             "return e.readLine();",
       "12345"},
      {Create() + Reader() + "g.close(); return \"\" + r.descendFile(\"zeta\") + r.read() + r.isExisting(\"zeta\");",
       "false-1true"},
      {Create() + Reader() + "RandomAccessFile e = r.openFile(\"Alpha\"); r = new KvaFileArchiver(); "
                             "return e.readLine();",
       "abc"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

}  // namespace
}  // namespace CalmethBindingsTest

// A Sorvath script writing through a symbolic link in its writable root never writes outside
// it: every shape of link, under each of the library's writers, by plain path and by "file://".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/sorvath/stdlib/scratch_folder.h"
#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/link_shapes.h"

namespace {

using SorvathTest::RunScript;

std::string XmlDeclarations() {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/sorvath/xml_classes.svs", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A writer: the program that writes PATH and prints 1 when the writer says it wrote. `opens`
// is false for the calls that change names in a folder without opening the name (the system
// never follows their last element, so the link swapped in at an open has nothing to catch).
// `replaces` marks the whole-file saves, which write beside the name and rename over it: a
// link put there late is itself replaced and the file outside never opened, so they succeed.
struct LinkWriter {
  const char *name;
  bool opens;
  std::string program;
  bool replaces = false;
};

const LinkWriter kLinkWriters[] = {
    {"new File with modeCreate", true,
     "try { File f = new File(\"PATH\", File.modeCreate); f.outStream() << \"x\"; Console.print(\"1\"); }"
     " catch (Exception e) { Console.print(\"0\"); }",
     true},
    {"File.open read and write", true,
     "File f = new File; boolean opened = f.open(\"PATH\", File.modeReadWrite);"
     " if (opened) { int* p = new int[1]; f.write(p, 4); } Console.print(\"\" + opened);"},
    {"File.open making its folders", true,
     "File f = new File; boolean opened = f.open(\"PATH\", File.modeCreate | File.modeCreateDirsFlag);"
     " if (opened) f.outStream() << \"x\"; Console.print(\"\" + opened);",
     true},
    {"XMLDocParser.saveToFile", true,
     "XMLDocument r = new XMLDocument(); r.setTag(\"r\"); XMLDocParser p = new XMLDocParser();"
     " Console.print(\"\" + p.saveToFile(\"PATH\", r));",
     true},
    {"File.createDirectory", false, "Console.print(\"\" + File.createDirectory(\"PATH\"));"},
    {"File.renameFile", false, "Console.print(\"\" + File.renameFile(\"ROOT/moved.txt\", \"PATH\"));"},
};

class SorvathWriteLinks : public sorvath_library_test::ScratchFolder {
 protected:
  std::string Run(const LinkWriter &writer, const std::string &path) {
    std::ofstream(m_folder + "/moved.txt") << "x";
    std::string source = XmlDeclarations() + writer.program;
    for (size_t at; (at = source.find("PATH")) != std::string::npos;) source.replace(at, 4, path);
    for (size_t at; (at = source.find("ROOT")) != std::string::npos;) source.replace(at, 4, m_folder);
    const auto ran = RunScript(source);
    EXPECT_EQ(ran.exitCode, 0) << writer.name << ": " << ran.AllErrors();
    return ran.out;
  }
};

TEST_F(SorvathWriteLinks, NoWriterFollowsALinkOutOfTheRoot) {
  const std::filesystem::path outside = m_folder + "_outside";
  ruxal_test::MakeLinkShapes(m_folder, outside);
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    const bool late = std::string(shape.written) == "late.txt";
    for (const LinkWriter &writer : kLinkWriters) {
      if (late && !writer.opens) continue;
      for (const char *scheme : {"", "file://"}) {
        const std::string path = scheme + m_folder + "/" + shape.written;
        ruxal_test::RenewSecondName(m_folder, outside);
        ruxal_test::LinkSwapAtOpen swap(outside);
        const std::string result = Run(writer, path);
        if (late && writer.replaces) {
          EXPECT_EQ(result, "1") << writer.name << ", " << path;
          EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_folder + "/late.txt")))
              << writer.name << ", " << path;
        } else if (!shape.secondName) {
          EXPECT_NE(result, "1") << shape.name << ", " << writer.name << ", " << path;
        }
        EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << writer.name << ", " << path;
        if (late) {
          EXPECT_TRUE(swap.HasFired()) << writer.name << ", " << path;
          std::filesystem::remove(m_folder + "/late.txt");
        }
      }
    }
  }
  std::filesystem::remove_all(outside);
}

// A folder on the way that becomes a link after the check leads no change of the library out.
TEST_F(SorvathWriteLinks, AFolderTurnedIntoALinkAfterTheCheckLeadsNoChangeOut) {
  const std::filesystem::path outside = m_folder + "_outside";
  ruxal_test::MakeLinkShapes(m_folder, outside);
  for (const char *change : {"File.deleteFile", "File.deleteDirectory", "File.createDirectory", "File.renameFile"}) {
    std::filesystem::remove_all(m_folder + "/sub");  // a link left by the swap goes itself
    std::filesystem::remove_all(m_folder + "/sub.real");
    std::filesystem::create_directories(m_folder + "/sub/secret.txt");  // a folder, so that each change applies
    const std::string arguments = std::string(change) == "File.renameFile" ? "\"ROOT/moved.txt\", \"PATH\"" : "\"PATH\"";
    const LinkWriter writer{change, false, "Console.print(\"\" + " + std::string(change) + "(" + arguments + "));"};
    ruxal_test::FolderSwapAtOpen swap(outside);
    EXPECT_EQ(Run(writer, m_folder + "/sub/secret.txt"), "0") << change;
    EXPECT_TRUE(swap.HasFired()) << change;
    EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << change;
  }
  std::filesystem::remove_all(outside);
}

// The same writers on plain names in the root write, so each refusal above is the link's.
TEST_F(SorvathWriteLinks, EveryWriterWritesAPlainNameInTheRoot) {
  for (const LinkWriter &writer : kLinkWriters) {
    const std::string name = std::string("plain ") + writer.name;
    if (std::string(writer.name) == "File.open read and write") std::ofstream(m_folder + "/" + name) << "old";
    EXPECT_EQ(Run(writer, m_folder + "/" + name), "1") << writer.name;
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/" + name)) << writer.name;
  }
}

}  // namespace

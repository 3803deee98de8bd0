// A File a script opens with the create flag replaces its file only once it is closed (or
// released): a write cut half-way keeps the previous file byte for byte and leaves nothing
// beside it, and until the close the file keeps its previous bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sorvath/stdlib/scratch_folder.h"
#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/failed_saves.h"

namespace {

// A program that writes `lines` lines to FILE and prints 1 once the close kept them, 0 when a
// write or the close failed. `close` is false for a script that leaves the file to its release.
std::string Writes(int lines, bool stream, bool close = true) {
  std::string body = "File f = new File(\"FILE\", File.modeCreate);";
  if (stream) {
    body += "OutputStream s = f.outStream(); for (int i = 0; i < " + std::to_string(lines) +
            "; ++i) s << \"line \" << i << \"\\n\"; s = null;";
  } else {
    body += "int* p = new int[16]; for (int i = 0; i < " + std::to_string(lines) +
            "; ++i) { if (f.write(p, 64) != 64) whole = false; }";
  }
  if (!close) return "boolean whole = true; " + body + "Console.print(\"0\");";
  return "boolean whole = true; try { " + body + " f.close(); Console.print(whole ? \"1\" : \"0\"); } catch (Exception e) "
         "{ Console.print(\"0\"); }";
}

class SorvathFileReplacing : public sorvath_library_test::ScratchFolder {
 protected:
  std::string Run(std::string program) {
    for (size_t at; (at = program.find("FILE")) != std::string::npos;) program.replace(at, 4, m_folder + "/doc.txt");
    const auto ran = SorvathTest::RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    return ran.out;
  }
};

TEST_F(SorvathFileReplacing, AFailedWriteKeepsThePreviousFile) {
  const std::vector<ruxal_test::SaveWriter> writers = {
      {"File.write",
       "doc.txt",
       Writes(3, false),
       {{"a write cut half-way", Writes(200, false), 100}, {"a cut write never closed", Writes(200, false, false), 100}}},
      {"File.outStream",
       "doc.txt",
       Writes(3, true),
       // The stream holds the file until the script lets it go, with no close of its own to fail:
       // what the script sees is only that the file keeps its bytes.
       {{"a write cut half-way", Writes(2000, true, false), 100}}},
  };
  ruxal_test::ExpectFailedSavesKeepTheFile(m_folder, writers, "1", "0",
                                           [&](const std::string &program, const ruxal_test::SaveWriter &) {
                                             return Run(program);
                                           });
}

// Read through another handle before the close, the file still holds its previous bytes; the
// close puts the new ones in their place, and a file the script never closed gets them too.
TEST_F(SorvathFileReplacing, TheFileChangesAtCloseOrRelease) {
  ASSERT_EQ(Run("File old = new File(\"FILE\", File.modeCreate); OutputStream s = old.outStream(); s << \"old\";"), "");
  EXPECT_EQ(Run("File f = new File(\"FILE\", File.modeCreate); OutputStream s = f.outStream(); s << \"brand new\"; "
                "s = null; Console.print(\"\" + new File(\"FILE\").getLength() + \" \"); f.close(); "
                "Console.print(\"\" + new File(\"FILE\").getLength());"),
            "3 9");
  EXPECT_EQ(ruxal_test::FileBytes(m_folder + "/doc.txt"), "brand new");
  EXPECT_EQ(ruxal_test::FolderNames(m_folder), std::vector<std::string>{"doc.txt"});
}

}  // namespace

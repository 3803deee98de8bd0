// XMLDocParser.saveToFile replaces its file only once the whole text is written: a failed save
// (a tree deeper than the parser reads back, a disc that fills half-way) keeps the previous
// file byte for byte and leaves nothing beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/stdlib/xml/l_xml_doc_parser.h"
#include "tests/sorvath/stdlib/scratch_folder.h"
#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/failed_saves.h"

namespace {

std::string XmlDeclarations() {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/sorvath/xml_classes.svs", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program that saves a chain of `depth` nested tags to FILE and prints what saveToFile
// answered (1 or 0).
std::string ChainSave(uint32_t depth) {
  return "XMLDocument top = new XMLDocument(); top.setTag(\"t\"); XMLDocument at = top;"
         "for (int i = 1; i < " + std::to_string(depth) + "; ++i) at = at.createTagAs(\"t\");"
         "XMLDocParser p = new XMLDocParser(); Console.print(\"\" + p.saveToFile(\"FILE\", top));";
}

class SorvathXMLSaves : public sorvath_library_test::ScratchFolder {
 protected:
  std::string Run(std::string program) {
    for (size_t at; (at = program.find("FILE")) != std::string::npos;) program.replace(at, 4, m_folder + "/doc.xml");
    const auto ran = SorvathTest::RunScript(XmlDeclarations() + program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    return ran.out;
  }
};

TEST_F(SorvathXMLSaves, AFailedSaveKeepsThePreviousFile) {
  const uint32_t cap = Sorvath::MaxSorvathNestingDepth();
  const std::vector<ruxal_test::SaveWriter> writers = {
      {"XMLDocParser.saveToFile",
       "doc.xml",
       ChainSave(3),
       {{"a tree one level deeper than the parser takes", ChainSave(cap + 1), 0},
        {"a tree far deeper than the parser takes", ChainSave(5000), 0},
        {"a write cut half-way", ChainSave(40), 25}}},
  };
  ruxal_test::ExpectFailedSavesKeepTheFile(m_folder, writers, "1", "0",
                                           [&](const std::string &program, const ruxal_test::SaveWriter &) {
                                             return Run(program);
                                           });
}

// The bound is the parser's own: the deepest tree saved reads back without an error, and one
// level more is what the parser refuses.
TEST_F(SorvathXMLSaves, TheDeepestTreeSavedIsTheDeepestTheParserReads) {
  const uint32_t cap = Sorvath::MaxSorvathNestingDepth();
  ASSERT_EQ(Run(ChainSave(cap)), "1");
  Sorvath::LString text;
  text.FromUtf8(ruxal_test::FileBytes(m_folder + "/doc.xml"));
  Sorvath::LXMLDocParser reader(text);
  reader.ParseDocument();
  EXPECT_EQ(reader.errorCount, 0u);

  std::string deeper;
  for (uint32_t i = 0; i <= cap; ++i) deeper += "<t>";
  for (uint32_t i = 0; i <= cap; ++i) deeper += "</t>";
  text.FromUtf8(deeper);
  reader.AssignText(text);
  reader.ParseDocument();
  EXPECT_NE(reader.errorCount, 0u);
}

}  // namespace
